// A tick as Prometheus reads it: the text exposition format (0.0.4),
// written by prometheus-cpp's serializer from families built afresh at
// every tick, so that a series whose team or thread ended is simply absent.
#ifndef VANTORA_HOST_SERVE_METRICS_TEXT_H
#define VANTORA_HOST_SERVE_METRICS_TEXT_H

#include "host/serve/ServedTick.h"

#include <string>

namespace vantora::host {

// The content type Prometheus asks for with this format.
extern const char* const kMetricsContentType;

// Every family of the tick, with HELP and TYPE; `streams` is the number of
// page streams open now.
std::string metrics_text(const ServedTick& tick, size_t streams);

} // namespace vantora::host

#endif
