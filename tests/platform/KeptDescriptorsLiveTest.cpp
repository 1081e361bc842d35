// Team memory and mapping counts on the running machine against smaps, and
// the descriptors sampling ticks keep: what an ended process leaves, what a
// new process under the same id gives, and the bound on how many are kept.
#include "tests/platform/ProcTree.h"

#include "platform/internal/SystemSource.h"
#include <OS.h>

#include <gtest/gtest.h>

#include <linux/sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace vantora {
namespace {

constexpr size_t kMiB = 1 << 20;

// The child's part: touch `bytes` of fresh memory, tell the parent, wait
// to be killed. Only system calls, as a raw clone leaves the C library's
// locks as they were.
[[noreturn]] void be_quiet_child(int ready, size_t bytes)
{
	void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (block != MAP_FAILED)
		memset(block, 1, bytes);
	char done = 1;
	(void)!write(ready, &done, 1);
	for (;;)
		pause();
}

bool has_application_image(team_id team)
{
	int32 cookie = 0;
	image_info image;
	while (get_next_image_info(team, &cookie, &image) == B_OK) {
		if (image.type == B_APP_IMAGE)
			return true;
	}
	return false;
}

// A process of the test's own that holds `bytes` resident and does nothing;
// `id`, when given, is the pid it must have (root only: clone3's set_tid).
class CQuietChild {
public:
	explicit CQuietChild(size_t bytes, pid_t id = 0)
	{
		int fds[2];
		if (pipe(fds) != 0)
			return;
		if (id == 0) {
			fPid = fork();
		} else {
			clone_args args{};
			args.exit_signal = SIGCHLD;
			args.set_tid = reinterpret_cast<uint64>(&id);
			args.set_tid_size = 1;
			fPid = static_cast<pid_t>(syscall(SYS_clone3, &args, sizeof(args)));
		}
		if (fPid == 0)
			be_quiet_child(fds[1], bytes);
		close(fds[1]);
		char done;
		if (fPid < 0 || read(fds[0], &done, 1) != 1)
			End();
		close(fds[0]);
	}
	~CQuietChild() { End(); }

	pid_t Pid() const { return fPid; }

	void End()
	{
		if (fPid <= 0)
			return;
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
		fPid = -1;
	}

private:
	pid_t fPid = -1;
};

std::string read_text(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// What smaps says, read here without the kits: the Rss sum, the mappings
// (without x86_64's [vsyscall]) and the executable files among them, once
// each, and the vdso.
struct SmapsView {
	uint64 residentKiB = 0;
	int32 areas = 0;
	int32 images = 0;
};

SmapsView read_smaps(pid_t pid)
{
	SmapsView view;
	std::istringstream lines(read_text("/proc/" + std::to_string(pid) + "/smaps"));
	std::set<std::tuple<std::string, unsigned long, std::string>> files;
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		std::string first, perms, offset, device, path;
		unsigned long inode = 0;
		fields >> first;
		if (first == "Rss:") {
			uint64 kib = 0;
			fields >> kib;
			view.residentKiB += kib;
			continue;
		}
		if (first.find('-') == std::string::npos || first.back() == ':')
			continue;
		fields >> perms >> offset >> device >> inode;
		std::getline(fields >> std::ws, path);
		if (path == "[vsyscall]")
			continue;
		view.areas++;
		bool file = !path.empty() && path[0] == '/' && perms[2] == 'x';
		if (file || path == "[vdso]")
			files.emplace(device, inode, inode == 0 ? path : std::string());
	}
	view.images = static_cast<int32>(files.size());
	return view;
}

uint64 status_kib(pid_t pid, const std::string& key)
{
	std::istringstream lines(read_text("/proc/" + std::to_string(pid) + "/status"));
	std::string line;
	while (std::getline(lines, line)) {
		if (line.rfind(key + ":", 0) == 0)
			return std::stoull(line.substr(key.size() + 1));
	}
	return 0;
}

TEST(LiveKernel, TeamMemoryAndCountsAgreeWithSmaps)
{
	CQuietChild child(8 * kMiB);
	ASSERT_GT(child.Pid(), 0);
	// The kernel folds its per-CPU counts of resident pages in batches: a
	// process that just ran may show a few pages less until they are.
	team_memory_info memory{};
	SmapsView smaps;
	for (int attempt = 0; attempt < 100; attempt++) {
		smaps = read_smaps(child.Pid());
		ASSERT_EQ(get_team_memory_info(child.Pid(), &memory), B_OK);
		if (memory.resident_size == smaps.residentKiB * 1024)
			break;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	EXPECT_EQ(memory.resident_size, smaps.residentKiB * 1024);
	EXPECT_EQ(memory.resident_size, status_kib(child.Pid(), "VmRSS") * 1024);
	EXPECT_GE(memory.resident_size, 8 * kMiB);

	team_info team;
	ASSERT_EQ(get_team_info(child.Pid(), &team), B_OK);
	EXPECT_EQ(team.area_count, smaps.areas);
	EXPECT_EQ(team.image_count, smaps.images);
	EXPECT_GT(team.image_count, 0);
}

// The machine's own /proc, with its descriptors counted.
class KeptDescriptors : public testing::Test {
protected:
	KeptDescriptors() :
		fSource(std::make_shared<CLinuxSystemSource>("/")),
		fPrevious(set_system_source(fSource))
	{
	}
	~KeptDescriptors() override
	{
		end_sampling_ticks();
		set_system_source(fPrevious);
	}

	// What a tick reads of a team: its record, its usage and its memory.
	void SampleTeam(team_id team)
	{
		team_info info;
		team_usage_info usage;
		team_memory_info memory;
		EXPECT_EQ(get_team_info(team, &info), B_OK);
		EXPECT_EQ(get_team_usage_info(team, B_TEAM_USAGE_SELF, &usage), B_OK);
		EXPECT_EQ(get_team_memory_info(team, &memory), B_OK);
	}

	std::shared_ptr<CLinuxSystemSource> fSource;
	std::shared_ptr<ISystemSource> fPrevious;
};

TEST_F(KeptDescriptors, KeptWithinTicksClosedWhenUnusedAndOutsideTicks)
{
	CQuietChild child(kMiB);
	ASSERT_GT(child.Pid(), 0);
	SampleTeam(child.Pid());
	EXPECT_EQ(fSource->KeptDescriptors(), 0u);

	begin_sampling_tick();
	SampleTeam(child.Pid());
	// stat, cmdline, maps and statm, then the thread's stat and schedstat.
	EXPECT_EQ(fSource->KeptDescriptors(), 4u);
	thread_info thread;
	ASSERT_EQ(get_thread_info(child.Pid(), &thread), B_OK);
	EXPECT_EQ(fSource->KeptDescriptors(), 6u);

	// A tick that does not ask for the team keeps its files; the tick
	// after it closes them.
	team_usage_info usage;
	begin_sampling_tick();
	ASSERT_EQ(get_team_usage_info(B_CURRENT_TEAM, B_TEAM_USAGE_SELF, &usage), B_OK);
	EXPECT_EQ(fSource->KeptDescriptors(), 7u);
	begin_sampling_tick();
	ASSERT_EQ(get_team_usage_info(B_CURRENT_TEAM, B_TEAM_USAGE_SELF, &usage), B_OK);
	EXPECT_EQ(fSource->KeptDescriptors(), 1u);

	end_sampling_ticks();
	ASSERT_EQ(get_team_usage_info(B_CURRENT_TEAM, B_TEAM_USAGE_SELF, &usage), B_OK);
	EXPECT_EQ(fSource->KeptDescriptors(), 0u);
}

TEST_F(KeptDescriptors, AnEndedProcessIsDroppedAndItsIdsNewOneReadAfresh)
{
	CQuietChild first(kMiB);
	pid_t id = first.Pid();
	ASSERT_GT(id, 0);
	begin_sampling_tick();
	SampleTeam(id);
	team_info before;
	ASSERT_EQ(get_team_info(id, &before), B_OK);
	EXPECT_TRUE(has_application_image(id));
	first.End();

	// 10 ms ticks of start time tell the two apart.
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	CQuietChild second(64 * kMiB, id);
	if (second.Pid() == id) {
		begin_sampling_tick();
		team_info after;
		team_memory_info memory;
		ASSERT_EQ(get_team_info(id, &after), B_OK);
		ASSERT_EQ(get_team_memory_info(id, &memory), B_OK);
		EXPECT_GT(after.start_time, before.start_time);
		EXPECT_GE(memory.resident_size, 64 * kMiB);
		// Its mappings too, not the ended one's empty address space.
		EXPECT_TRUE(has_application_image(id));
		EXPECT_EQ(fSource->KeptDescriptors(), 4u);
		second.End();
	} else {
		std::cout << "[ NOTE     ] no second process under pid " << id
				  << " (needs root): only the ended one is checked\n";
	}

	begin_sampling_tick();
	team_info gone;
	team_memory_info memory;
	EXPECT_EQ(get_team_info(id, &gone), B_BAD_TEAM_ID);
	EXPECT_EQ(get_team_memory_info(id, &memory), B_BAD_TEAM_ID);
	EXPECT_EQ(fSource->KeptDescriptors(), 0u);
}

// A thread that leads no group has a statm of its own, and is no team: not
// outside ticks, not within one whose listing (leaders only) was taken,
// also once its statm descriptor is kept.
TEST_F(KeptDescriptors, AThreadThatLeadsNoGroupHasNoTeamMemory)
{
	std::promise<pid_t> started;
	std::promise<void> done;
	std::thread thread([&] {
		started.set_value(gettid());
		done.get_future().wait();
	});
	pid_t id = started.get_future().get();
	team_memory_info memory;
	EXPECT_EQ(get_team_memory_info(id, &memory), B_BAD_TEAM_ID);
	system_info info;
	for (int tick = 0; tick < 3; tick++) {
		SCOPED_TRACE(tick);
		begin_sampling_tick();
		ASSERT_EQ(get_system_info(&info), B_OK);
		for (int query = 0; query < 2; query++)
			EXPECT_EQ(get_team_memory_info(id, &memory), B_BAD_TEAM_ID);
		EXPECT_EQ(get_team_memory_info(B_CURRENT_TEAM, &memory), B_OK);
	}
	done.set_value();
	thread.join();
}

// Once the tick's listing holds the team and its statm descriptor is kept,
// statm alone is read, and the stat descriptor closes; a new process under
// the id of one that ended is read afresh.
TEST_F(KeptDescriptors, AListedTeamsMemoryIsItsStatmAloneAndAReusedIdIsReadAfresh)
{
	CQuietChild first(kMiB);
	pid_t id = first.Pid();
	ASSERT_GT(id, 0);
	system_info info;
	team_memory_info memory;
	auto tick = [&] {
		begin_sampling_tick();
		EXPECT_EQ(get_system_info(&info), B_OK);
		return get_team_memory_info(id, &memory);
	};
	for (int i = 0; i < 3; i++)
		ASSERT_EQ(tick(), B_OK);
	EXPECT_EQ(fSource->KeptDescriptors(), 1u);
	first.End();

	CQuietChild second(64 * kMiB, id);
	if (second.Pid() == id) {
		ASSERT_EQ(tick(), B_OK);
		EXPECT_GE(memory.resident_size, 64 * kMiB);
		second.End();
	} else {
		std::cout << "[ NOTE     ] no second process under pid " << id
				  << " (needs root): only the ended one is checked\n";
	}
	EXPECT_EQ(tick(), B_BAD_TEAM_ID);
}

// The descriptors this process holds, the listing's own left out.
size_t open_descriptor_count()
{
	std::filesystem::directory_iterator listing("/proc/self/fd");
	return static_cast<size_t>(std::distance(listing, std::filesystem::directory_iterator())) - 1;
}

// Run in a process of its own: the limit stays lowered.
[[noreturn]] void sample_every_team_under_a_small_limit()
{
	// More teams than the bound holds, however quiet the machine.
	std::vector<std::unique_ptr<CQuietChild>> children;
	for (int i = 0; i < 24; i++)
		children.push_back(std::make_unique<CQuietChild>(kMiB));
	// A hard limit of 64 cannot be raised: no more than half of what the
	// test's own files leave free may be kept.
	rlimit limit{64, 64};
	setrlimit(RLIMIT_NOFILE, &limit);
	const size_t most = (64 - open_descriptor_count()) / 2;
	auto source = std::make_shared<CLinuxSystemSource>("/");
	set_system_source(source);
	begin_sampling_tick();
	int32 cookie = 0;
	team_info team;
	int teams = 0;
	while (get_next_team_info(&cookie, &team) == B_OK) {
		team_memory_info memory;
		teams += get_team_memory_info(team.team, &memory) == B_OK ? 1 : 0;
	}
	const size_t cap = source->KeptDescriptorCap();
	bool bounded = source->KeptDescriptors() == cap && cap > 0 && cap <= most;
	// Ended here: _exit runs no destructor, and a child left running
	// would hold the test's pipe open.
	children.clear();
	_exit(bounded && teams > 24 ? 0 : 1);
}

TEST_F(KeptDescriptors, UnderASmallLimitNoMoreThanHalfOfTheFreeIsKept)
{
	EXPECT_EXIT(sample_every_team_under_a_small_limit(), testing::ExitedWithCode(0), "");
}

// The descriptor table, as the kernel sizes it.
size_t descriptor_table_size()
{
	std::string status = read_text("/proc/self/status");
	size_t at = status.find("FDSize:");
	return at == std::string::npos ? 0 : std::stoul(status.substr(at + 7));
}

// Run in a process of its own, whose table holds only what it inherited.
[[noreturn]] void make_a_source_in_a_small_table()
{
	size_t before = descriptor_table_size();
	auto source = std::make_shared<CLinuxSystemSource>("/");
	size_t cap = source->KeptDescriptorCap();
	size_t after = descriptor_table_size();
	fprintf(stderr, "table of %zu, then %zu, for %zu kept\n", before, after, cap);
	_exit(after > cap ? 0 : 1);
}

// Grown step by step while the host's threads run, each step would wait
// for an RCU grace period: the table holds what may be kept from the start.
TEST_F(KeptDescriptors, TheDescriptorTableHoldsWhatMayBeKeptFromTheStart)
{
	EXPECT_EXIT(make_a_source_in_a_small_table(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vantora
