/*
 * One mutex guards the whole table; both ways of learning make room before they insert, under the
 * same lock.
 */
#include "platform/linux/ThreadTeams.h"

namespace vantora {

namespace {

// Far above the threads of a busy machine, small in memory.
constexpr size_t kMaxThreads = 1 << 17;

} // namespace

// The caller must hold fLock. Threads already in the table are counted again, so relearning them
// can clear it early; a list longer than the limit still goes in whole.
void CThreadTeams::_MakeRoom(size_t more)
{
	if (fTeams.size() + more > kMaxThreads)
		fTeams.clear();
}

void CThreadTeams::Learn(team_id team, const std::vector<thread_id>& threads)
{
	std::lock_guard<std::mutex> hold(fLock);
	_MakeRoom(threads.size());
	for (thread_id thread : threads)
		fTeams[thread] = team;
}

void CThreadTeams::Learn(team_id team, thread_id thread)
{
	std::lock_guard<std::mutex> hold(fLock);
	_MakeRoom(1);
	fTeams[thread] = team;
}

void CThreadTeams::Forget(thread_id thread)
{
	std::lock_guard<std::mutex> hold(fLock);
	fTeams.erase(thread);
}

team_id CThreadTeams::Find(thread_id thread) const
{
	std::lock_guard<std::mutex> hold(fLock);
	auto found = fTeams.find(thread);
	return found == fTeams.end() ? -1 : found->second;
}

} // namespace vantora
