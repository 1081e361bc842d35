#include "platform/linux/bpf/BpfSystemSource.h"

#include "platform/linux/bpf/MappedPaths.h"

#include "platform/linux/CommandLine.h"
#include "platform/linux/KernelUnits.h"
#include "platform/linux/MappedImages.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStatm.h"
#include "platform/linux/TaskStat.h"
#include "platform/linux/TextFields.h"
#include "platform/linux/ThreadFacts.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace vantora {

namespace {

constexpr uint32 kIdleState = 0x402; // TASK_IDLE: uninterruptible, not counted as load

// The teams of a tick whose images the files list, each on its own, before
// one walk of every team's mappings lists the rest.
constexpr size_t kImagesListedAlone = 64;

// The letter /proc shows, from the lowest reported state bit set.
char state_letter(const vantora_task_record& task)
{
	static const char kLetters[] = "RSDTtXZPI";
	if (task.state == kIdleState)
		return 'I';
	uint32 state = (task.state | task.exit_state) & 0x7f;
	int index = state == 0 ? 0 : 32 - __builtin_clz(state);
	return kLetters[index];
}

struct SharedTime {
	uint64 user;
	uint64 system;
};

// As the kernel shares a runtime between user and system time for /proc:
// in the ratio of the ticks each got (all of it user time when no tick fell
// in the kernel), but never less of either than /proc showed last.
SharedTime shared_time(
	uint64 runtime, uint64 user, uint64 system, uint64 shownUser, uint64 shownSystem)
{
	if (shownUser + shownSystem >= runtime)
		return {shownUser, shownSystem};
	uint64 kernel;
	if (system == 0)
		kernel = 0;
	else if (user == 0)
		kernel = runtime;
	else
		kernel = std::min(runtime,
			static_cast<uint64>(
				static_cast<unsigned __int128>(system) * runtime / (user + system)));
	kernel = std::max(kernel, shownSystem);
	uint64 userTime = runtime - kernel;
	if (userTime < shownUser) {
		userTime = shownUser;
		kernel = runtime - userTime;
	}
	return {userTime, kernel};
}

// Bytes of the process's memory at `address`; how many were read, -1 where
// it may not be read so.
ssize_t read_memory(team_id team, uint64 address, char* bytes, size_t size)
{
	iovec local = {bytes, size};
	iovec remote = {reinterpret_cast<void*>(address), size};
	return process_vm_readv(team, &local, 1, &remote, 1, 0);
}

// The first `limit` bytes of the command line as /proc/PID/cmdline gives
// them, read where the walk says the arguments lie: one call for their
// last byte and the arguments, where the file costs an open, a read and a
// close. False where the memory may not be read (no right to trace the
// process, or it ended).
bool read_command_line(const vantora_task_record& leader, size_t limit, std::string& cmdline)
{
	cmdline.clear();
	// Empty, as the file reads, before exec has laid the arguments out.
	if (leader.env_end == 0 || leader.arg_start >= leader.arg_end)
		return true;
	char last = '\0';
	cmdline.resize(std::min(static_cast<size_t>(leader.arg_end - leader.arg_start), limit));
	iovec local[] = {{&last, 1}, {cmdline.data(), cmdline.size()}};
	iovec remote[] = {{reinterpret_cast<void*>(leader.arg_end - 1), 1},
		{reinterpret_cast<void*>(leader.arg_start), cmdline.size()}};
	ssize_t got = process_vm_readv(leader.team, local, 2, remote, 2, 0);
	if (got <= 1)
		return false;
	cmdline.resize(static_cast<size_t>(got - 1));
	if (last == '\0')
		return true;
	// A title written over the arguments (their last byte no longer their
	// end) is read up to its first NUL, within a page.
	size_t size = std::min(static_cast<size_t>(page_size()), limit);
	if (size > cmdline.size()) {
		cmdline.resize(size);
		got = read_memory(leader.team, leader.arg_start, cmdline.data(), cmdline.size());
		if (got < 0)
			return false;
		cmdline.resize(static_cast<size_t>(got));
	}
	size_t end = cmdline.find('\0');
	if (end != std::string::npos)
		cmdline.resize(end + 1);
	return true;
}

// The arguments as the file source gives them: the command line, or for
// those without one the name the kernel shows in stat, which for kernel
// threads is longer than the task's own; stat is read only for those.
void read_args(int proc, const vantora_task_record& leader, char (&args)[B_PATH_NAME_LENGTH])
{
	team_id team = leader.team;
	char path[64];
	std::string cmdline;
	snprintf(path, sizeof(path), "%d/cmdline", team);
	if (!read_command_line(leader, sizeof(args), cmdline)
		&& read_file(proc, path, cmdline, ReadMode::kOneShot, sizeof(args)) != B_OK)
		cmdline.clear();
	if (cmdline.find_first_not_of('\0') != std::string::npos) {
		copy_utf8(args, team_args(cmdline, ""));
		return;
	}
	std::string statText;
	TaskStat stat;
	snprintf(path, sizeof(path), "%d/stat", team);
	if (read_file(proc, path, statText, ReadMode::kOneShot) != B_OK
		|| parse_task_stat(statText, stat) != B_OK)
		return;
	copy_utf8(args, team_args(cmdline, stat.name));
}

} // namespace

CBpfSystemSource::KnownImage::KnownImage(const image_info& image) :
	type(image.type),
	device(image.device),
	node(image.node),
	name(image.name, strnlen(image.name, sizeof(image.name)))
{
}

image_info CBpfSystemSource::KnownImage::Record(image_id id) const
{
	image_info image;
	memset(&image, 0, sizeof(image));
	image.id = id;
	image.type = type;
	image.device = device;
	image.node = node;
	copy_utf8(image.name, name);
	return image;
}

CBpfSystemSource::CBpfSystemSource(
	std::shared_ptr<ISystemSource> files, std::unique_ptr<CBpfTaskWalk> walk) :
	fFiles(std::move(files)),
	fWalk(std::move(walk)),
	fProcDirectory(open("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC)),
	fKept(true)
{
}

CBpfSystemSource::~CBpfSystemSource()
{
	if (fProcDirectory >= 0)
		close(fProcDirectory);
}

std::string CBpfSystemSource::Problem() const
{
	std::lock_guard<std::mutex> hold(fLock);
	return fProblem;
}

void CBpfSystemSource::_Fail(const std::string& problem)
{
	fProblem = problem;
	fFailed = true;
	fprintf(
		stderr, "vantora: %s; reading the system from its files from now on\n", problem.c_str());
}

bool CBpfSystemSource::_Walked()
{
	uint64 tick = sampling_tick();
	if (fFailed || tick == 0)
		return false;
	if (tick == fTick)
		return true;
	std::string problem;
	if (fWalk->WalkTasks(fTasks, problem) != B_OK) {
		_Fail(problem);
		return false;
	}
	fTick = tick;
	fImagesWalked = false;
	fImageAsks = 0;
	fTeams.clear();
	fThreads.clear();
	fTeamIds.clear();
	std::sort(fTasks.begin(), fTasks.end(),
		[](const vantora_task_record& a, const vantora_task_record& b) {
			return a.thread < b.thread;
		});
	for (size_t index = 0; index < fTasks.size(); index++) {
		const vantora_task_record& task = fTasks[index];
		fThreads[task.thread] = index;
		Team& team = fTeams[task.team];
		if (task.thread == task.team)
			team.leader = index;
		team.threads.push_back(task.thread);
		team.runtime += task.runtime;
		team.user += task.user;
		team.system += task.system;
	}
	// A group whose leader is not listed (reaped, its threads ending) is no
	// team, as /proc does not list it either.
	for (auto entry = fTeams.begin(); entry != fTeams.end();) {
		Team& team = entry->second;
		const vantora_task_record& leader = fTasks[team.leader];
		if (leader.thread != entry->first) {
			entry = fTeams.erase(entry);
			continue;
		}
		team.runtime += leader.ended_runtime;
		team.user += leader.ended_user;
		team.system += leader.ended_system;
		fTeamIds.push_back(entry->first);
		++entry;
	}
	std::sort(fTeamIds.begin(), fTeamIds.end());
	_ListHidden();
	for (auto known = fKnown.begin(); known != fKnown.end();)
		known = fTeams.count(known->first) != 0 ? std::next(known) : fKnown.erase(known);
	return true;
}

// A kernel may keep tasks from the iterator that /proc shows (a guest
// kernel's init with all its threads, here): /proc's listing, read once a
// tick after the walk, tells which. A process started between the two is
// among them too, and the files answer for it just as well.
void CBpfSystemSource::_ListHidden()
{
	std::vector<team_id> listed;
	if (fFiles->ListTeams(listed) != B_OK)
		listed.clear();
	fHidden.clear();
	std::set_difference(listed.begin(), listed.end(), fTeamIds.begin(), fTeamIds.end(),
		std::back_inserter(fHidden));
	fListed.clear();
	std::set_union(fTeamIds.begin(), fTeamIds.end(), fHidden.begin(), fHidden.end(),
		std::back_inserter(fListed));
}

bool CBpfSystemSource::_Answers(team_id team)
{
	return _Walked() && !std::binary_search(fHidden.begin(), fHidden.end(), team);
}

CBpfSystemSource::Known* CBpfSystemSource::_Know(team_id team, const vantora_task_record& leader)
{
	Known& known = fKnown[team];
	// A reused id is a new team; one that ran exec has new arguments and
	// images.
	if (!known.named || known.startBoottime != leader.start_boottime
		|| known.execId != leader.exec_id) {
		known = Known();
		known.startBoottime = leader.start_boottime;
		known.execId = leader.exec_id;
		known.named = true;
	}
	if (!known.argsLaidOut) {
		char args[B_PATH_NAME_LENGTH] = {};
		read_args(fProcDirectory, leader, args);
		known.args.assign(args, strnlen(args, sizeof(args)));
		known.argsLaidOut = leader.map_count < 0 || leader.arg_start != 0;
	}
	return &known;
}

status_t CBpfSystemSource::_Images(
	team_id team, const vantora_task_record& leader, const Known*& known)
{
	// A front-end naming the few teams it shows has them listed by the
	// files; a walk of every team's mappings is for a tick that asks many.
	if (!fImagesWalked && ++fImageAsks > kImagesListedAlone)
		_WalkImages();
	Known* teamKnown = _Know(team, leader);
	known = teamKnown;
	if (teamKnown->listed && teamKnown->mapCount == leader.map_count)
		return B_OK;
	// What the walk could not tell, the files list.
	teamKnown->images.clear();
	teamKnown->listed = false;
	fImageRecords.clear();
	// Without an address space there is nothing to list.
	if (leader.map_count >= 0) {
		status_t status = fFiles->ListImages(team, fImageRecords);
		if (status != B_OK)
			return status;
	}
	teamKnown->images.reserve(fImageRecords.size());
	for (const image_info& image : fImageRecords)
		teamKnown->images.emplace_back(image);
	teamKnown->mapCount = leader.map_count;
	teamKnown->listed = true;
	return B_OK;
}

// One walk of everyone's mappings costs less than a link per team once
// more than a few teams need theirs.
void CBpfSystemSource::_WalkImages()
{
	fImagesWalked = true;
	std::vector<team_id> stale;
	for (team_id team : fTeamIds) {
		const vantora_task_record& leader = fTasks[fTeams[team].leader];
		const Known* known = _Know(team, leader);
		if (leader.map_count >= 0 && (!known->listed || known->mapCount != leader.map_count))
			stale.push_back(team);
	}
	if (stale.empty())
		return;
	bool everyone = stale.size() * 4 > fTeamIds.size();
	std::vector<team_id> walks = everyone ? std::vector<team_id>{-1} : stale;
	CMappedPaths paths(fProcDirectory);
	// Not kept: a walk of everyone's mappings comes once, at the start.
	std::vector<vantora_image_record> records;
	for (team_id walk : walks) {
		std::string problem;
		status_t status = fWalk->WalkImages(walk, records, problem);
		if (status == B_BAD_TEAM_ID)
			continue;
		if (status != B_OK) {
			_Fail(problem);
			return;
		}
		// Each team's records together, in the order of its mappings.
		std::stable_sort(records.begin(), records.end(),
			[](const vantora_image_record& a, const vantora_image_record& b) {
				return a.team < b.team;
			});
		const vantora_image_record* first = records.data();
		const vantora_image_record* last = first + records.size();
		for (team_id team : (everyone ? stale : std::vector<team_id>{walk})) {
			const vantora_image_record* begin = std::lower_bound(first, last, team,
				[](const vantora_image_record& record, team_id id) { return record.team < id; });
			const vantora_image_record* end = std::find_if(
				begin, last, [team](const auto& record) { return record.team != team; });
			// A team without records has ended since, or maps nothing the
			// walk could tell: the files answer for it.
			if (begin != end)
				_Remember(fKnown[team], fTasks[fTeams[team].leader].map_count, begin, end, paths);
		}
	}
}

void CBpfSystemSource::_Remember(Known& known, int32 mapCount, const vantora_image_record* begin,
	const vantora_image_record* end, CMappedPaths& paths)
{
	std::vector<MapEntry> entries(static_cast<size_t>(end - begin));
	bool app = false;
	for (size_t i = 0; i < entries.size(); i++) {
		const vantora_image_record& record = begin[i];
		MapEntry& entry = entries[i];
		if ((record.flags & VANTORA_IMAGE_VDSO) != 0) {
			entry.path = "[vdso]";
		} else {
			if ((record.flags & VANTORA_IMAGE_UNSURE) != 0 || !paths.Find(record, entry.path))
				return;
			entry.protection = B_READ_AREA | B_EXECUTE_AREA;
		}
		entry.start = record.start;
		entry.major = kernel_major(record.device);
		entry.minor = kernel_minor(record.device);
		entry.inode = record.inode;
		app = app || (record.flags & VANTORA_IMAGE_APP) != 0;
	}
	// A process always maps its executable: one whose mapping was not told
	// apart is the files' to judge.
	if (!app)
		return;
	known.images.clear();
	for (const MapEntry* entry : mapped_images(entries)) {
		const vantora_image_record& record = begin[entry - entries.data()];
		bool isApp = (record.flags & VANTORA_IMAGE_APP) != 0;
		std::string path = isApp ? _AppPath(record.team, entry->path) : std::string();
		known.images.emplace_back(image_record(0, *entry, isApp, path));
	}
	known.mapCount = mapCount;
	known.listed = true;
}

// The exe link is read only for the rare path with a newline.
std::string CBpfSystemSource::_AppPath(team_id team, std::string_view written)
{
	std::string link;
	if (written.find("\\012") == std::string_view::npos || fProcDirectory < 0)
		return link;
	char path[32];
	snprintf(path, sizeof(path), "%d/exe", static_cast<int>(team));
	if (read_link(fProcDirectory, path, link) != B_OK || maps_form(link) != written)
		link.clear();
	return link;
}

status_t CBpfSystemSource::GetSystemInfo(system_info& info)
{
	return fFiles->GetSystemInfo(info);
}

status_t CBpfSystemSource::ListTeams(std::vector<team_id>& teams)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Walked()) {
			teams = fListed;
			return B_OK;
		}
	}
	return fFiles->ListTeams(teams);
}

bool CBpfSystemSource::_Record(team_id team, team_info& info, status_t& status)
{
	if (!_Answers(team))
		return false;
	auto found = fTeams.find(team);
	if (found == fTeams.end()) {
		status = B_BAD_TEAM_ID;
		return true;
	}
	const vantora_task_record& leader = fTasks[found->second.leader];
	memset(&info, 0, sizeof(info));
	info.team = team;
	info.parent = leader.parent;
	info.thread_count = leader.group_threads;
	info.area_count = -1;
	info.image_count = -1;
	info.uid = leader.owner_uid;
	info.gid = leader.owner_gid;
	info.start_time = ticks_to_microseconds(nanoseconds_to_ticks(leader.start_boottime));
	const std::string& args = _Know(team, leader)->args;
	memcpy(info.args, args.data(), std::min(args.size(), sizeof(info.args) - 1));
	status = B_OK;
	return true;
}

status_t CBpfSystemSource::GetTeamInfo(team_id team, team_info& info)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		status_t status;
		if (_Record(team, info, status)) {
			if (status != B_OK)
				return status;
			const vantora_task_record& leader = fTasks[fTeams[team].leader];
			const Known* known = nullptr;
			status_t listed = _Images(team, leader, known);
			info.area_count = std::max(leader.map_count, 0);
			// As the files count what they may not read.
			info.image_count = listed == B_OK ? static_cast<int32>(known->images.size()) : -1;
			return B_OK;
		}
	}
	return fFiles->GetTeamInfo(team, info);
}

status_t CBpfSystemSource::GetTeamInfoWithoutCounts(team_id team, team_info& info)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		status_t status;
		if (_Record(team, info, status))
			return status;
	}
	return fFiles->GetTeamInfoWithoutCounts(team, info);
}

status_t CBpfSystemSource::GetTeamUsage(team_id team, team_usage_info& info)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			const Team& record = found->second;
			const vantora_task_record& leader = fTasks[record.leader];
			SharedTime time = shared_time(record.runtime, record.user, record.system,
				leader.group_shown_user, leader.group_shown_system);
			info.user_time = nanoseconds_to_microseconds(time.user);
			info.kernel_time = nanoseconds_to_microseconds(time.system);
			return B_OK;
		}
	}
	return fFiles->GetTeamUsage(team, info);
}

// statm, one small read of a kept descriptor within a tick, is what the
// file source answers with.
// statm alone: the walk has told that the team is there, and a kept
// descriptor of an ended process fails rather than read its successor.
// Without an address space (kernel threads, zombies) statm reads 0.
status_t CBpfSystemSource::GetTeamMemory(team_id team, team_memory_info& info)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team) && fProcDirectory >= 0) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			if (fTasks[found->second.leader].map_count < 0) {
				info.resident_size = 0;
				return B_OK;
			}
			char path[32];
			snprintf(path, sizeof(path), "%d/statm", team);
			uint64 pages = 0;
			status_t status = with_process_files(fKept, team, [&](CProcessFiles& files) {
				files.Open(ProcFile::kStatm, fProcDirectory, path);
				status_t result = files.Read(ProcFile::kStatm, fText, ReadMode::kOneShot);
				return result == B_OK ? parse_statm_resident(fText, pages) : result;
			});
			if (status != B_OK)
				return status == B_ENTRY_NOT_FOUND ? B_BAD_TEAM_ID : status;
			uint64 size = static_cast<uint64>(page_size());
			info.resident_size = pages > UINT64_MAX / size ? UINT64_MAX : pages * size;
			return B_OK;
		}
	}
	return fFiles->GetTeamMemory(team, info);
}

status_t CBpfSystemSource::GetTeamThreadCount(team_id team, int32& count)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			count = fTasks[found->second.leader].group_threads;
			return B_OK;
		}
	}
	return fFiles->GetTeamThreadCount(team, count);
}

status_t CBpfSystemSource::GetTeamState(team_id team, team_state& state)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			state = team_state_of(state_letter(fTasks[found->second.leader]));
			return B_OK;
		}
	}
	return fFiles->GetTeamState(team, state);
}

status_t CBpfSystemSource::GetTeamDescriptors(team_id team, team_descriptor_info& info)
{
	return fFiles->GetTeamDescriptors(team, info);
}

status_t CBpfSystemSource::GetTeamParent(team_id team, team_id& parent)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			parent = fTasks[found->second.leader].parent;
			return B_OK;
		}
	}
	return fFiles->GetTeamParent(team, parent);
}

status_t CBpfSystemSource::SendSignal(thread_id thread, int signal)
{
	return fFiles->SendSignal(thread, signal);
}

status_t CBpfSystemSource::SetThreadPriority(thread_id thread, int32 priority)
{
	return fFiles->SetThreadPriority(thread, priority);
}

status_t CBpfSystemSource::ListThreads(team_id team, std::vector<thread_id>& threads)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			threads = found->second.threads;
			return B_OK;
		}
	}
	return fFiles->ListThreads(team, threads);
}

// A kernel thread's name in /proc may be longer than its task's (a
// worker's names its work queue): those come from the files whole, as do
// the threads of teams the walk lacks.
status_t CBpfSystemSource::GetThreadInfo(team_id team, thread_id thread, thread_info& info)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fThreads.find(thread);
			if (found == fThreads.end()) {
				// Only a team the walk lacks holds threads it lacks.
				if (team > 0 || fHidden.empty())
					return B_BAD_THREAD_ID;
			} else {
				const vantora_task_record& task = fTasks[found->second];
				if (team > 0 && task.team != team)
					return B_BAD_THREAD_ID;
				if ((task.flags & kKernelThreadFlag) == 0) {
					memset(&info, 0, sizeof(info));
					info.thread = thread;
					info.team = task.team;
					copy_utf8(info.name,
						std::string_view(task.name, strnlen(task.name, sizeof(task.name))));
					info.state = thread_state_of(state_letter(task));
					info.priority = thread_priority(task.nice);
					// The file source splits in the ratio of the ticks stat shows.
					SharedTime time = shared_time(
						task.runtime, task.user, task.system, task.shown_user, task.shown_system);
					split_times(nanoseconds_to_ticks(time.user), nanoseconds_to_ticks(time.system),
						false, task.runtime, info);
					return B_OK;
				}
			}
		}
	}
	return fFiles->GetThreadInfo(team, thread, info);
}

// A kernel thread's time is the walk's as well: only its name differs.
status_t CBpfSystemSource::GetThreadCPUTime(team_id team, thread_id thread, bigtime_t& cpuTime)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fThreads.find(thread);
			if (found != fThreads.end()) {
				const vantora_task_record& task = fTasks[found->second];
				if (team > 0 && task.team != team)
					return B_BAD_THREAD_ID;
				cpuTime = nanoseconds_to_microseconds(task.runtime);
				return B_OK;
			}
			// Only a team the walk lacks holds threads it lacks.
			if (team > 0 || fHidden.empty())
				return B_BAD_THREAD_ID;
		}
	}
	return fFiles->GetThreadCPUTime(team, thread, cpuTime);
}

status_t CBpfSystemSource::ListAreas(team_id team, std::vector<area_info>& areas)
{
	return fFiles->ListAreas(team, areas);
}

status_t CBpfSystemSource::ListImages(team_id team, std::vector<image_info>& images)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (_Answers(team)) {
			auto found = fTeams.find(team);
			if (found == fTeams.end())
				return B_BAD_TEAM_ID;
			const Known* known = nullptr;
			status_t status = _Images(team, fTasks[found->second.leader], known);
			if (status != B_OK)
				return status;
			images.clear();
			images.reserve(known->images.size());
			for (const KnownImage& kept : known->images)
				images.push_back(kept.Record(static_cast<image_id>(images.size() + 1)));
			return B_OK;
		}
	}
	return fFiles->ListImages(team, images);
}

status_t CBpfSystemSource::GetTeamAppImage(team_id team, image_info& image)
{
	return fFiles->GetTeamAppImage(team, image);
}

status_t CBpfSystemSource::ListVolumes(std::vector<VolumeEntry>& volumes)
{
	return fFiles->ListVolumes(volumes);
}

status_t CBpfSystemSource::GetVolume(device_id device, VolumeEntry& volume)
{
	return fFiles->GetVolume(device, volume);
}

status_t CBpfSystemSource::GetVolumeSpace(device_id device, VolumeSpace& space)
{
	return fFiles->GetVolumeSpace(device, space);
}

// What the task walk does not see is the files' to answer.
bigtime_t CBpfSystemSource::SystemTime()
{
	return fFiles->SystemTime();
}

status_t CBpfSystemSource::GetSystemLoad(system_load_info& info)
{
	return fFiles->GetSystemLoad(info);
}

status_t CBpfSystemSource::GetPressure(pressure_resource resource, pressure_info& info)
{
	return fFiles->GetPressure(resource, info);
}

status_t CBpfSystemSource::ListDisks(std::vector<disk_info>& disks)
{
	return fFiles->ListDisks(disks);
}

status_t CBpfSystemSource::ListNetworkInterfaces(std::vector<network_info>& interfaces)
{
	return fFiles->ListNetworkInterfaces(interfaces);
}

status_t CBpfSystemSource::ListGroups(const char* parent, std::vector<group_info>& groups)
{
	return fFiles->ListGroups(parent, groups);
}

status_t CBpfSystemSource::GetGroupUsage(const char* path, group_usage_info& info)
{
	return fFiles->GetGroupUsage(path, info);
}

status_t CBpfSystemSource::GetGroupPressure(
	const char* path, pressure_resource resource, pressure_info& info)
{
	return fFiles->GetGroupPressure(path, resource, info);
}

status_t CBpfSystemSource::GetTeamGroup(team_id team, std::string& path)
{
	return fFiles->GetTeamGroup(team, path);
}

} // namespace vantora
