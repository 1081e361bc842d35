// The Kernel kit on the running machine, checked against what the process
// and the C library know independently of /proc.
#include "platform/internal/SystemSource.h"
#include <OS.h>

#include "tests/support/Eventually.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bigtime_t clock_microseconds(clockid_t clock)
{
	timespec now;
	clock_gettime(clock, &now);
	return bigtime_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void burn_cpu(bigtime_t microseconds)
{
	bigtime_t end = clock_microseconds(CLOCK_THREAD_CPUTIME_ID) + microseconds;
	volatile uint64 sink = 0;
	while (clock_microseconds(CLOCK_THREAD_CPUTIME_ID) < end)
		sink = sink + 1;
}

// Threads that name themselves, tell their id, and wait to be released.
class CNamedThreads {
public:
	explicit CNamedThreads(int count, bigtime_t burn = 0)
	{
		for (int i = 0; i < count; i++) {
			fThreads.emplace_back([this, i, burn] {
				std::string name = "live-" + std::to_string(i);
				pthread_setname_np(pthread_self(), name.c_str());
				if (burn > 0)
					burn_cpu(burn);
				std::unique_lock<std::mutex> lock(fLock);
				fIds.push_back(gettid());
				fNames.push_back(name);
				fCpuTimes.push_back(clock_microseconds(CLOCK_THREAD_CPUTIME_ID));
				fChanged.notify_all();
				fChanged.wait(lock, [this] { return fReleased; });
			});
		}
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this, count] { return int(fIds.size()) == count; });
	}
	~CNamedThreads() { Release(); }

	void Release()
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fReleased = true;
		}
		fChanged.notify_all();
		for (std::thread& thread : fThreads) {
			if (thread.joinable())
				thread.join();
		}
	}

	std::vector<pid_t> fIds;
	std::vector<std::string> fNames;
	std::vector<bigtime_t> fCpuTimes; // each thread's own CPU clock when it stopped

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	bool fReleased = false;
	std::vector<std::thread> fThreads;
};

size_t count_processes()
{
	size_t processes = 0;
	for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
		std::string name = entry.path().filename();
		processes += std::all_of(name.begin(), name.end(), ::isdigit) ? 1 : 0;
	}
	return processes;
}

int count_loaded_objects()
{
	int count = 0;
	dl_iterate_phdr(
		[](dl_phdr_info*, size_t, void* data) { return ++*static_cast<int*>(data), 0; }, &count);
	return count;
}

TEST(LiveKernel, SystemInfoAgreesWithTheCLibrary)
{
	size_t processesBefore = count_processes();
	system_info before;
	ASSERT_EQ(get_system_info(&before), B_OK);
	size_t processesAfter = count_processes();
	EXPECT_EQ(before.cpu_count, sysconf(_SC_NPROCESSORS_ONLN));
	EXPECT_EQ(before.page_size, sysconf(_SC_PAGESIZE));

	struct sysinfo kernel;
	ASSERT_EQ(sysinfo(&kernel), 0);
	double total = double(kernel.totalram) * kernel.mem_unit;
	EXPECT_NEAR(double(before.max_pages) * before.page_size, total, total * 0.01);
	EXPECT_GT(before.used_pages, 0);
	EXPECT_LT(before.used_pages, before.max_pages);

	// Processes come and go meanwhile: a count taken on either side bounds it.
	EXPECT_GE(size_t(before.used_teams) + 5, std::min(processesBefore, processesAfter));
	EXPECT_LE(size_t(before.used_teams), std::max(processesBefore, processesAfter) + 5);
	EXPECT_GE(before.used_threads, before.used_teams);

	bigtime_t bootTime = clock_microseconds(CLOCK_REALTIME) - clock_microseconds(CLOCK_BOOTTIME);
	EXPECT_NEAR(double(before.boot_time), double(bootTime), 2e6);

	burn_cpu(60000);
	system_info after;
	ASSERT_EQ(get_system_info(&after), B_OK);
	bigtime_t busy = 0;
	for (int32 cpu = 0; cpu < after.cpu_count; cpu++) {
		EXPECT_GE(after.cpu_infos[cpu].active_time, before.cpu_infos[cpu].active_time) << cpu;
		busy += after.cpu_infos[cpu].active_time - before.cpu_infos[cpu].active_time;
	}
	EXPECT_GE(busy, 40000); // 10 ms ticks
}

TEST(LiveKernel, OwnTeamAndItsThreads)
{
	CNamedThreads threads(3);
	team_info team;
	ASSERT_EQ(get_team_info(B_CURRENT_TEAM, &team), B_OK);
	EXPECT_EQ(team.team, getpid());
	EXPECT_EQ(team.parent, getppid());
	team_id parent = -1;
	ASSERT_EQ(get_team_parent(B_CURRENT_TEAM, &parent), B_OK);
	EXPECT_EQ(parent, getppid());
	EXPECT_EQ(team.uid, geteuid());
	EXPECT_EQ(std::string(team.args).rfind(program_invocation_name, 0), 0u) << team.args;
	EXPECT_GE(team.thread_count, 4);
	EXPECT_GT(team.area_count, 0);
	EXPECT_EQ(team.image_count, count_loaded_objects());

	std::vector<thread_info> walked;
	int32 cookie = 0;
	thread_info thread;
	while (get_next_thread_info(B_CURRENT_TEAM, &cookie, &thread) == B_OK)
		walked.push_back(thread);
	EXPECT_EQ(int32(walked.size()), team.thread_count);
	// Ids wrap at the kernel's pid limit, so a thread may hold a lower id
	// than its leader: the leader is found by id, not by place.
	auto leader = std::find_if(
		walked.begin(), walked.end(), [](const thread_info& t) { return t.thread == getpid(); });
	ASSERT_NE(leader, walked.end());
	char ownName[16] = {};
	prctl(PR_GET_NAME, ownName);
	EXPECT_STREQ(leader->name, ownName);
	for (size_t i = 0; i < threads.fIds.size(); i++) {
		auto found = std::find_if(walked.begin(), walked.end(),
			[&](const thread_info& t) { return t.thread == threads.fIds[i]; });
		ASSERT_NE(found, walked.end()) << threads.fNames[i];
		EXPECT_EQ(found->name, threads.fNames[i]);
		EXPECT_EQ(found->team, getpid());
	}

	// By id alone, a thread that leads no group still finds its team.
	ASSERT_EQ(get_thread_info(threads.fIds[1], &thread), B_OK);
	EXPECT_EQ(thread.team, getpid());
	EXPECT_EQ(thread.name, threads.fNames[1]);

	threads.Release();
	EXPECT_TRUE(vantora::test::eventually(
		[&] { return get_thread_info(threads.fIds[1], &thread) == B_BAD_THREAD_ID; }));
	EXPECT_EQ(get_team_info(threads.fIds[1], &team), B_BAD_TEAM_ID);
}

TEST(LiveKernel, CpuTimesMatchTheProcessClocks)
{
	// The scheduler's runtime behind thread times is the thread CPU clock.
	CNamedThreads threads(1, 50000);
	thread_info thread;
	ASSERT_EQ(get_thread_info(threads.fIds[0], &thread), B_OK);
	EXPECT_NEAR(double(thread.user_time + thread.kernel_time), double(threads.fCpuTimes[0]), 2000);
	threads.Release();

	burn_cpu(50000);
	team_usage_info usage;
	ASSERT_EQ(get_team_usage_info(B_CURRENT_TEAM, B_TEAM_USAGE_SELF, &usage), B_OK);
	rusage self;
	getrusage(RUSAGE_SELF, &self);
	double precise = (self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1e6 + self.ru_utime.tv_usec
		+ self.ru_stime.tv_usec;
	// Whole ticks, and the exited thread's time is still counted.
	EXPECT_NEAR(double(usage.user_time + usage.kernel_time), precise, 30000);
	EXPECT_GE(double(usage.user_time + usage.kernel_time), 80000);
}

// utime + stime of /proc/self/task/TID/stat, in ticks; -1 when unreadable.
long long stat_ticks(pid_t thread)
{
	std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	size_t close = text.rfind(')');
	if (close == std::string::npos)
		return -1;
	std::istringstream fields(text.substr(close + 2));
	std::string skipped;
	for (int field = 3; field < 14; field++)
		fields >> skipped;
	long long user = -1, system = -1;
	fields >> user >> system;
	return fields ? user + system : -1;
}

// The kernel scales a thread's stat ticks to the scheduler's run time that
// the CPU time query reads, so a read between two of stat lies within the
// ticks each of user and system time truncates.
TEST(LiveKernel, AThreadsCPUTimeAgreesWithItsStatTicks)
{
	std::atomic<bool> stop{false};
	std::atomic<pid_t> id{0};
	std::thread busy([&] {
		id = gettid();
		while (!stop)
			;
	});
	const long long tick = 1000000 / sysconf(_SC_CLK_TCK);
	// The thread is joined whatever fails.
	EXPECT_TRUE(vantora::test::eventually([&] { return id != 0 && stat_ticks(id) >= 5; }));
	for (int round = 0; round < 3; round++) {
		long long before = stat_ticks(id);
		bigtime_t cpuTime = -1;
		EXPECT_EQ(get_thread_cpu_time(id, &cpuTime), B_OK);
		long long after = stat_ticks(id);
		EXPECT_GE(before, 0);
		EXPECT_GE(cpuTime, before * tick);
		EXPECT_LT(cpuTime, (after + 2) * tick);
	}
	stop = true;
	busy.join();
}

TEST(LiveKernel, AreasCoverWhatTheProcessMapped)
{
	int onStack = 0;
	std::vector<char> onHeap(1 << 20, 1);
	struct Wanted {
		const char* what;
		uint64 address;
		uint32 protection;
		bool found = false;
	} wanted[] = {
		{"stack", reinterpret_cast<uint64>(&onStack), B_READ_AREA | B_WRITE_AREA},
		{"heap", reinterpret_cast<uint64>(onHeap.data()), B_READ_AREA | B_WRITE_AREA},
		{"code", reinterpret_cast<uint64>(&count_loaded_objects), B_READ_AREA | B_EXECUTE_AREA},
	};
	ssize_t cookie = 0;
	area_info area;
	int32 count = 0;
	uint64 resident = 0;
	while (get_next_area_info(B_CURRENT_TEAM, &cookie, &area) == B_OK) {
		count++;
		resident += area.ram_size;
		EXPECT_LE(area.ram_size, area.size);
		for (Wanted& w : wanted) {
			if (w.address >= area.address && w.address < area.address + area.size) {
				w.found = true;
				EXPECT_EQ(area.protection & w.protection, w.protection) << w.what;
			}
		}
	}
	for (const Wanted& w : wanted)
		EXPECT_TRUE(w.found) << w.what;
	EXPECT_GT(count, 0);
	// The heap block was written, so it is resident.
	EXPECT_GE(resident, onHeap.size());
	rusage self;
	getrusage(RUSAGE_SELF, &self);
	EXPECT_LE(resident / 1024, uint64(self.ru_maxrss) + 1024);
}

// Thousands of mappings make smaps larger than the buffer a walk keeps between
// calls; the names must still come from the text that was read.
TEST(LiveKernel, AreasOfAProcessWithThousandsOfMappingsKeepTheirNames)
{
	std::string path = testing::TempDir() + "vantora-many-mappings";
	int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
	ASSERT_GE(fd, 0);
	ASSERT_EQ(ftruncate(fd, 4096), 0);
	// Each maps offset 0, so no two neighbours merge into one area.
	std::vector<void*> mappings;
	for (int i = 0; i < 4000; i++) {
		void* mapping = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
		ASSERT_NE(mapping, MAP_FAILED);
		mappings.push_back(mapping);
	}
	close(fd);
	unlink(path.c_str());

	ssize_t cookie = 0;
	area_info area;
	size_t named = 0;
	while (get_next_area_info(B_CURRENT_TEAM, &cookie, &area) == B_OK) {
		if (std::string(area.name).rfind("vantora-many-mappings", 0) == 0)
			named++;
	}
	for (void* mapping : mappings)
		munmap(mapping, 4096);
	EXPECT_EQ(named, mappings.size());
}

TEST(LiveKernel, ImagesAreTheLoadedObjectsAndTheProgramIsTheApplication)
{
	std::vector<image_info> images;
	int32 cookie = 0;
	image_info image;
	while (get_next_image_info(B_CURRENT_TEAM, &cookie, &image) == B_OK)
		images.push_back(image);
	EXPECT_EQ(int(images.size()), count_loaded_objects());

	std::string program
		= std::filesystem::path(reinterpret_cast<const char*>(getauxval(AT_EXECFN))).filename();
	int applications = 0, systems = 0;
	for (const image_info& found : images) {
		if (found.type == B_APP_IMAGE) {
			applications++;
			EXPECT_EQ(std::filesystem::path(found.name).filename(), program);
			struct stat file;
			ASSERT_EQ(stat(reinterpret_cast<const char*>(getauxval(AT_EXECFN)), &file), 0);
			// Not the device: on btrfs stat(2) gives a subvolume's own.
			EXPECT_EQ(found.node, int64(file.st_ino));
		}
		systems += found.type == B_SYSTEM_IMAGE ? 1 : 0;
	}
	EXPECT_EQ(applications, 1);
	EXPECT_EQ(systems, getauxval(AT_SYSINFO_EHDR) != 0 ? 1 : 0); // the vdso

	// The application alone, without the walk, is the same file.
	image_info app;
	ASSERT_EQ(get_team_app_image(B_CURRENT_TEAM, &app), B_OK);
	EXPECT_EQ(app.type, B_APP_IMAGE);
	EXPECT_GE(app.device, 0);
	for (const image_info& found : images) {
		if (found.type == B_APP_IMAGE) {
			EXPECT_EQ(app.node, found.node);
			EXPECT_STREQ(app.name, found.name);
		}
	}
	EXPECT_EQ(get_team_app_image(-5, &app), B_BAD_TEAM_ID);
	EXPECT_EQ(get_team_app_image(B_CURRENT_TEAM, nullptr), B_BAD_VALUE);
}

void* sleep_forever(void*)
{
	for (;;)
		pause();
}

// A child of three threads beside its leader: the count alone is the
// record's, within a tick and outside one, and neither a thread that leads
// none nor an ended team has one. No assertion returns before the child is
// ended.
TEST(LiveKernel, ATeamsThreadCountAloneIsItsRecords)
{
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		pthread_t thread;
		for (int i = 0; i < 3; i++)
			pthread_create(&thread, nullptr, sleep_forever, nullptr);
		pause();
		_exit(0);
	}
	int32 count = 0;
	EXPECT_TRUE(vantora::test::eventually([&] {
		return get_team_thread_count(child, &count) == B_OK && count == 4;
	})) << count;
	thread_id follower = -1;
	int32 cookie = 0;
	thread_info thread;
	while (get_next_thread_info(child, &cookie, &thread) == B_OK) {
		if (thread.thread != child)
			follower = thread.thread;
	}
	EXPECT_GT(follower, 0);

	for (bool inTick : {false, true}) {
		SCOPED_TRACE(inTick ? "within a tick" : "outside a tick");
		if (inTick) {
			vantora::begin_sampling_tick();
			system_info system;
			EXPECT_EQ(get_system_info(&system), B_OK); // the tick's listing
		}
		team_info team;
		EXPECT_EQ(get_team_info(child, &team), B_OK);
		EXPECT_EQ(get_team_thread_count(child, &count), B_OK);
		EXPECT_EQ(count, team.thread_count);
		EXPECT_EQ(count, 4);
		EXPECT_EQ(get_team_thread_count(follower, &count), B_BAD_TEAM_ID);
	}
	vantora::end_sampling_ticks();
	EXPECT_EQ(get_team_thread_count(child, nullptr), B_BAD_VALUE);

	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	EXPECT_EQ(get_team_thread_count(child, &count), B_BAD_TEAM_ID);
}

// The states a child is put in, each waited for: the kernel changes it a
// moment after the signal.
TEST(LiveKernel, ATeamsStateIsWhatItIsDoing)
{
	team_state state;
	ASSERT_EQ(get_team_state(B_CURRENT_TEAM, &state), B_OK);
	EXPECT_EQ(state, B_TEAM_RUNNING); // reading its own record
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		pause();
		_exit(0);
	}
	auto reaches = [&](team_state wanted) {
		return vantora::test::eventually(
			[&] { return get_team_state(child, &state) == B_OK && state == wanted; });
	};
	EXPECT_TRUE(reaches(B_TEAM_SLEEPING)) << state;
	kill(child, SIGSTOP);
	EXPECT_TRUE(reaches(B_TEAM_STOPPED)) << state;
	kill(child, SIGKILL);
	siginfo_t ended;
	waitid(P_PID, child, &ended, WEXITED | WNOWAIT);
	EXPECT_TRUE(reaches(B_TEAM_ZOMBIE)) << state;
	waitpid(child, nullptr, 0);
	EXPECT_EQ(get_team_state(child, &state), B_BAD_TEAM_ID);
	EXPECT_EQ(get_team_state(B_CURRENT_TEAM, nullptr), B_BAD_VALUE);
}

TEST(LiveKernel, ATeamsDescriptorsAreThoseOpenAndItsSoftLimit)
{
	team_descriptor_info before;
	ASSERT_EQ(get_team_descriptor_info(B_CURRENT_TEAM, &before), B_OK);
	int opened[3];
	for (int& fd : opened)
		fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
	team_descriptor_info after;
	ASSERT_EQ(get_team_descriptor_info(B_CURRENT_TEAM, &after), B_OK);
	for (int fd : opened)
		close(fd);
	EXPECT_EQ(after.open_count, before.open_count + 3);
	struct rlimit limit;
	ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
	EXPECT_EQ(after.max_count,
		limit.rlim_cur > rlim_t(INT32_MAX) ? INT32_MAX : static_cast<int32>(limit.rlim_cur));
	EXPECT_EQ(get_team_descriptor_info(-5, &after), B_BAD_TEAM_ID);
	EXPECT_EQ(get_team_descriptor_info(B_CURRENT_TEAM, nullptr), B_BAD_VALUE);
}

TEST(LiveKernel, ATeamThatEndsIsAZombieThenGone)
{
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		pause();
		_exit(0);
	}
	std::vector<team_id> ids;
	int32 cookie = 0;
	team_info team;
	while (get_next_team_info(&cookie, &team) == B_OK)
		ids.push_back(team.team);
	EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
	EXPECT_NE(std::find(ids.begin(), ids.end(), getpid()), ids.end());
	EXPECT_NE(std::find(ids.begin(), ids.end(), child), ids.end());

	kill(child, SIGKILL);
	siginfo_t ended;
	waitid(P_PID, child, &ended, WEXITED | WNOWAIT); // a zombie until reaped
	ASSERT_EQ(get_team_info(child, &team), B_OK);
	EXPECT_EQ(team.args[0], '[');
	EXPECT_EQ(team.area_count, 0);
	EXPECT_EQ(team.image_count, 0);

	waitpid(child, nullptr, 0);
	EXPECT_EQ(get_team_info(child, &team), B_BAD_TEAM_ID);
	team_usage_info usage;
	EXPECT_EQ(get_team_usage_info(child, B_TEAM_USAGE_SELF, &usage), B_BAD_TEAM_ID);
}

} // namespace
