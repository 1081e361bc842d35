// What the overview's actions do to a process: the signal chosen, or a
// nice level, through the kits; what came of it is the view's message, and
// a refusal is news, never an end.
#ifndef VANTORA_HOST_OVERVIEW_ACTIONS_H
#define VANTORA_HOST_OVERVIEW_ACTIONS_H

#include "host/overview/OverviewKeys.h"

namespace vantora::host {

void send_chosen_signal(OverviewView& view);
// A process's every thread (Linux keeps a nice level per thread); in the
// thread view, the selected thread alone.
void renice_target(OverviewView& view);

} // namespace vantora::host

#endif
