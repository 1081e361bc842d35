// A tick as the page and scripts read it: one JSON object, sent whole on the
// stream at every tick.
#ifndef VANTORA_HOST_SERVE_TICK_EVENT_H
#define VANTORA_HOST_SERVE_TICK_EVENT_H

#include "host/serve/ServedTick.h"

#include <nlohmann/json.hpp>

namespace vantora::host {

// time, interval, cpus, average, memory, threads, teams, volumes, and the
// `shownTeams` busiest teams with the threads followed for them.
nlohmann::ordered_json tick_event(const ServedTick& tick, size_t shownTeams);

} // namespace vantora::host

#endif
