// A process that reads more of the system than its user could may keep the
// other users' arguments to itself: a command line can carry what its owner
// tells no one (a password, a token, a file name), while the program's name
// is what every user sees anyway.
#ifndef VANTORA_PRIVATE_ARGUMENTS_H
#define VANTORA_PRIVATE_ARGUMENTS_H

#include <OS.h>

namespace vantora {

// True when this process passes the kernel's checks on other users'
// processes: root, or the capabilities the BPF source runs with.
bool reads_other_users_teams();

// From now on team records carry each program's name in `args`, not its
// arguments: the first argument's last path part, or a kernel thread's
// "[name]" as it was.
void keep_arguments_private(bool kept);
bool arguments_kept_private();

// What a team record holds under the choice above.
void apply_private_arguments(team_info& info);

} // namespace vantora

#endif
