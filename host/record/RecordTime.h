// The times the record's commands take: "03:00" (today, local time),
// "yesterday 03:00", "2026-03-01" (its local midnight), or an ISO time
// ("2026-03-01T03:00:00", local; with "Z" or "+01:00", as it says).
#ifndef VANTORA_HOST_RECORD_RECORD_TIME_H
#define VANTORA_HOST_RECORD_RECORD_TIME_H

#include <cstdint>
#include <optional>
#include <string>

namespace vantora::host {

// Microseconds since the epoch; none for a text that is no such time.
// `now` (microseconds since the epoch) says which day "today" is.
std::optional<int64_t> parse_record_time(const std::string& text, int64_t now);

} // namespace vantora::host

#endif
