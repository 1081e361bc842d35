/*
 * Answers questions about teams and threads from the system source, singly or by walk. The walks
 * keep their id listings in per-thread IdWalk state, one for each function, so different walks can
 * interleave on a thread. Team, usage and thread records are remembered for the sampling tick; the
 * full team walk and the thread walk fill the same memos that get_team_info and get_thread_info
 * read. A CTeamWalkScope narrows its thread's team walks to one team through sWalkScope.
 */
#include "platform/internal/TickMemo.h"
#include "platform/kernel/CurrentTeam.h"
#include "platform/kernel/IdWalk.h"

#include "platform/internal/PrivateArguments.h"
#include "platform/internal/SystemSource.h"
#include "platform/internal/TeamWalkScope.h"
#include "platform/internal/ThreadLocal.h"
#include <OS.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using vantora::resolve_team;

namespace {

// The team a scope narrows this thread's team walks to: a plain value,
// whose first use registers no destructor.
thread_local std::optional<team_id> sWalkScope;

// The teams a walk hands out: every one, or the scope's.
status_t list_teams(vantora::ISystemSource& source, std::vector<int32>& ids)
{
	status_t status = source.ListTeams(ids);
	if (status != B_OK || !sWalkScope || ids.empty())
		return status;
	// The search needs ids in ascending order, as does the walk's own lookup. A scope team that is
	// not listed gives way to the first id, so the walk still has a team to offer: with 1, 40 and
	// 73 listed, scope 40 leaves 40 and scope 50 leaves 1.
	team_id only = std::binary_search(ids.begin(), ids.end(), *sWalkScope) ? *sWalkScope : ids[0];
	ids.assign(1, only);
	return B_OK;
}

// A tick remembers every team's record: its args keep the room they need,
// not the whole field's kilobyte.
class CTeamInfoMemo {
public:
	// True means the tick already has an answer, which may be a remembered failure; info is
	// written only when that status is B_OK.
	bool Find(const void* scope, team_id team, team_info& info, status_t& status)
	{
		Compact compact;
		if (!fMemo.Find(scope, team, compact, status))
			return false;
		if (status == B_OK)
			compact.Restore(info);
		return true;
	}

	void Remember(const void* scope, team_id team, const team_info& info, status_t status)
	{
		fMemo.Remember(scope, team, status == B_OK ? Compact(info) : Compact(), status);
	}

	template <typename Query>
	status_t Get(const void* scope, team_id team, team_info& info, Query query)
	{
		status_t status;
		if (Find(scope, team, info, status))
			return status;
		status = query(info);
		Remember(scope, team, info, status);
		return status;
	}

private:
	static constexpr size_t kArgs = offsetof(team_info, args);
	static constexpr size_t kAfterArgs = kArgs + sizeof(team_info::args);

	// A team_info split at args: the bytes before and after are kept raw, and args only up to its
	// first NUL. With "app one" the string holds 7 characters instead of the whole field. The raw
	// copies need team_info to stay a plain, trivially copyable struct.
	struct Compact {
		Compact() = default;
		explicit Compact(const team_info& info) :
			args(info.args, strnlen(info.args, sizeof(info.args)))
		{
			// The bytes around args, however many fields lie on either side
			// (none after it, where args comes last).
			const char* bytes = reinterpret_cast<const char*>(&info);
			std::copy_n(bytes, head.size(), head.begin());
			std::copy_n(bytes + kAfterArgs, tail.size(), tail.begin());
		}

		void Restore(team_info& info) const
		{
			char* bytes = reinterpret_cast<char*>(&info);
			std::copy(head.begin(), head.end(), bytes);
			// Zeroed first, since the copy below brings no terminator and info may still carry a
			// longer text from an earlier call.
			memset(info.args, 0, sizeof(info.args));
			memcpy(info.args, args.data(), args.size());
			std::copy(tail.begin(), tail.end(), bytes + kAfterArgs);
		}

		std::array<char, kArgs> head{};
		std::string args;
		std::array<char, sizeof(team_info) - kAfterArgs> tail{};
	};

	vantora::CTickMemo<Compact> fMemo;
};

// Several providers of one team ask for its record in the same tick.
CTeamInfoMemo sTeamInfoMemo;
vantora::CTickMemo<team_usage_info> sTeamUsageMemo;
// A host naming each thread it was just handed by a walk.
vantora::CTickMemo<thread_info> sThreadInfoMemo;

} // namespace

status_t get_team_info(team_id team, team_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	team = resolve_team(team);
	vantora::ISystemSource& source = vantora::system_source();
	return sTeamInfoMemo.Get(&source, team, *info, [&](team_info& record) {
		status_t status = source.GetTeamInfo(team, record);
		// Applied before the memo takes the record, so later answers from it carry the shortened
		// arguments too.
		vantora::apply_private_arguments(record);
		return status;
	});
}

status_t get_next_team_info(int32* cookie, team_info* info)
{
	if (cookie == nullptr || info == nullptr)
		return B_BAD_VALUE;
	static vantora::CThreadLocal<vantora::IdWalk> sWalks;
	vantora::IdWalk* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	// What the walk read answers the same tick's later questions of a team
	// (a host taking the record of each team it was just handed).
	return walk->Next(
		0, cookie, [&](std::vector<int32>& ids) { return list_teams(source, ids); },
		[&](int32 id) {
			status_t status = source.GetTeamInfo(id, *info);
			vantora::apply_private_arguments(*info);
			// Failures are remembered too: the walk skips such an id, and get_team_info then gives
			// the same status for the rest of the tick.
			sTeamInfoMemo.Remember(&source, id, *info, status);
			return status;
		});
}

status_t get_team_info_etc(team_id team, team_info* info, uint32 flags)
{
	if ((flags & B_TEAM_INFO_COUNTS) != 0)
		return get_team_info(team, info);
	if (info == nullptr)
		return B_BAD_VALUE;
	team = resolve_team(team);
	vantora::ISystemSource& source = vantora::system_source();
	status_t status;
	if (sTeamInfoMemo.Find(&source, team, *info, status)) {
		if (status == B_OK) {
			// The remembered record came from a full query; its counts are blanked because the
			// caller did not ask for them.
			info->image_count = -1;
			info->area_count = -1;
		}
		return status;
	}
	// Not remembered: a host asks it once a team (when it first holds it),
	// and a tick's record of every team would weigh more than the tick
	// saves.
	return source.GetTeamInfoWithoutCounts(team, *info);
}

status_t get_next_team_info_etc(int32* cookie, team_info* info, uint32 flags)
{
	if ((flags & B_TEAM_INFO_COUNTS) != 0)
		return get_next_team_info(cookie, info);
	if (cookie == nullptr || info == nullptr)
		return B_BAD_VALUE;
	static vantora::CThreadLocal<vantora::IdWalk> sWalks;
	vantora::IdWalk* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	// Nothing goes into sTeamInfoMemo here: a record without counts would later answer
	// get_team_info as if it were full.
	return walk->Next(
		0, cookie, [&](std::vector<int32>& ids) { return list_teams(source, ids); },
		[&](int32 id) { return source.GetTeamInfoWithoutCounts(id, *info); });
}

status_t get_next_team_id(int32* cookie, team_id* team)
{
	if (cookie == nullptr || team == nullptr)
		return B_BAD_VALUE;
	static vantora::CThreadLocal<vantora::IdWalk> sWalks;
	vantora::IdWalk* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	// The query accepts every id, so no team is skipped, and one that ended after the listing was
	// read can still be handed out.
	return walk->Next(
		0, cookie, [&](std::vector<int32>& ids) { return list_teams(source, ids); },
		[&](int32 id) {
			*team = id;
			return B_OK;
		});
}

status_t get_team_usage_info(team_id team, int32 who, team_usage_info* info)
{
	if (info == nullptr || who != B_TEAM_USAGE_SELF)
		return B_BAD_VALUE;
	team = resolve_team(team);
	vantora::ISystemSource& source = vantora::system_source();
	return sTeamUsageMemo.Get(&source, team, *info,
		[&](team_usage_info& record) { return source.GetTeamUsage(team, record); });
}

status_t get_team_memory_info(team_id team, team_memory_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	team = resolve_team(team);
	return vantora::system_source().GetTeamMemory(team, *info);
}

status_t get_team_thread_count(team_id team, int32* count)
{
	if (count == nullptr)
		return B_BAD_VALUE;
	team = resolve_team(team);
	return vantora::system_source().GetTeamThreadCount(team, *count);
}

status_t get_team_state(team_id team, team_state* state)
{
	if (state == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetTeamState(resolve_team(team), *state);
}

status_t get_team_descriptor_info(team_id team, team_descriptor_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetTeamDescriptors(resolve_team(team), *info);
}

status_t get_team_parent(team_id team, team_id* parent)
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetTeamParent(resolve_team(team), *parent);
}

status_t get_thread_info(thread_id thread, thread_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	vantora::ISystemSource& source = vantora::system_source();
	return sThreadInfoMemo.Get(&source, thread, *info,
		[&](thread_info& record) { return source.GetThreadInfo(-1, thread, record); });
}

status_t get_thread_cpu_time(thread_id thread, bigtime_t* cpuTime)
{
	if (cpuTime == nullptr)
		return B_BAD_VALUE;
	return vantora::system_source().GetThreadCPUTime(-1, thread, *cpuTime);
}

status_t get_next_thread_info(team_id team, int32* cookie, thread_info* info)
{
	if (cookie == nullptr || info == nullptr)
		return B_BAD_VALUE;
	team = resolve_team(team);
	static vantora::CThreadLocal<vantora::IdWalk> sWalks;
	vantora::IdWalk* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	// The resolved team is the walk's owner, so turning to another team lists afresh. The cookie
	// is an id, not an index, and survives that: after thread 200 it is 201, and with 203 next in
	// the new listing the walk goes on there.
	return walk->Next(
		team, cookie, [&](std::vector<int32>& ids) { return source.ListThreads(team, ids); },
		[&](int32 id) {
			status_t status = source.GetThreadInfo(team, id, *info);
			// Keyed by thread id alone, as get_thread_info looks it up without knowing the team.
			sThreadInfoMemo.Remember(&source, id, *info, status);
			return status;
		});
}

namespace vantora {

CTeamWalkScope::CTeamWalkScope(team_id team) :
	fOuter(sWalkScope)
{
	// fOuter already holds the previous scope, so scopes can nest. A walk under way sees the new
	// scope only when it lists again, such as at cookie 0 or in a new tick.
	sWalkScope = resolve_team(team);
}

CTeamWalkScope::~CTeamWalkScope()
{
	// Scopes must end on the thread that opened them and in reverse order, or a stale scope would
	// be put back.
	sWalkScope = fOuter;
}

} // namespace vantora
