// The names under which teams and threads are shown. Each call asks the
// kernel afresh; none of them fails.
#ifndef VANTORA_PROVIDERS_TEAM_NAMES_H
#define VANTORA_PROVIDERS_TEAM_NAMES_H

#include <OS.h>
#include <String.h>

// The leaf of the team's application image (the last one wins), else its
// whole argument string, else "Team #<id>". Never empty.
BString team_name(team_id team);

// The record's name, else "Thread #<id>". Never empty.
BString thread_name(const thread_info& info);

// As above for a thread the kernel knows; empty for one it does not.
BString thread_name(thread_id thread);

#endif
