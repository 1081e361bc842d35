// Numbers appended to a line without a stream, a locale or an allocation
// of their own.
#ifndef VANTORA_HOST_NUMBER_TEXT_H
#define VANTORA_HOST_NUMBER_TEXT_H

#include <cstdint>
#include <string>

namespace vantora::host {

// The shortest text that reads back as `value`, as JSON writes a number
// that is not a whole one: "48.86", "2.0", "-0.0", "1e+20"; "null" where it
// is not finite.
void append_json_number(std::string& out, double value);
// `value` rounded to `decimals` places: "12.50".
void append_fixed(std::string& out, double value, int decimals);
void append_integer(std::string& out, int64_t value);

} // namespace vantora::host

#endif
