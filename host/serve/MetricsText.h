// A tick as Prometheus reads it: the text exposition format (0.0.4),
// written by prometheus-cpp's serializer from families built afresh at
// every tick, so that a series whose team or thread ended is simply absent.
#ifndef VANTORA_HOST_SERVE_METRICS_TEXT_H
#define VANTORA_HOST_SERVE_METRICS_TEXT_H

#include "host/serve/ServedTick.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace vantora::host {

// The content type Prometheus asks for with this format.
extern const char* const kMetricsContentType;

// Requests answered since the server started, by path (those served, and
// "other" for the rest, so that a scan of paths makes no series) and status.
using RequestCounts = std::map<std::pair<std::string, int>, uint64_t>;

// Every family of the tick, with HELP and TYPE; `streams` is the number of
// page streams open now.
std::string metrics_text(
	const ServedTick& tick, size_t streams, const RequestCounts& requests = {});

} // namespace vantora::host

#endif
