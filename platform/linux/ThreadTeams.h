// The team each thread was last seen in, so that a thread asked for by its
// id alone is looked for where it lived: /proc/TGID/task/TID exists exactly
// while TID is a thread of TGID, so a stale entry is caught by the open
// that fails, and no read of the thread's status is needed to learn its
// team. Bounded: past a limit the whole table is forgotten and learned
// again.
#ifndef VANTORA_LINUX_THREAD_TEAMS_H
#define VANTORA_LINUX_THREAD_TEAMS_H

#include <OS.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace vantora {

class CThreadTeams {
public:
	void Learn(team_id team, const std::vector<thread_id>& threads);
	void Learn(team_id team, thread_id thread);
	void Forget(thread_id thread);
	// -1 when the thread has not been seen.
	team_id Find(thread_id thread) const;

private:
	void _MakeRoom(size_t more);

	mutable std::mutex fLock;
	std::unordered_map<thread_id, team_id> fTeams;
};

} // namespace vantora

#endif
