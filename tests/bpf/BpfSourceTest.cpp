// The BPF source against the file source on processes of the test's own,
// and its fallbacks: no privilege, an object the verifier refuses, a kernel
// without BTF. Run as root, the suite runs the unprivileged case again
// without capabilities.
#include "tests/bpf/QuietTeam.h"

#include "platform/linux/LinuxSourceChoice.h"
#include "platform/linux/LinuxSystemSource.h"
#include "platform/linux/bpf/BpfSystemSource.h"

#include "broken_walk_loader.h"

#include "platform/internal/SystemSource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantora {
namespace {

using test::CQuietTeam;
using test::QuietOwner;

constexpr bigtime_t kTickSlack = 20000; // /proc truncates to 10 ms ticks

bool without_capabilities()
{
	return getenv("VANTORA_TEST_WITHOUT_CAPABILITIES") != nullptr;
}

class CTemporaryFolder {
public:
	CTemporaryFolder()
	{
		char pattern[] = "/tmp/vantora-bpf-XXXXXX";
		fPath = mkdtemp(pattern) != nullptr ? pattern : "";
	}
	~CTemporaryFolder()
	{
		std::error_code ignored;
		std::filesystem::remove_all(fPath, ignored);
	}
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

// Everything a tick asks a source about one team.
struct TeamReading {
	team_info info;
	team_memory_info memory;
	team_usage_info usage;
	int32 threadCount = -1;
	std::vector<thread_id> threads;
	std::vector<thread_info> threadInfos;
	std::vector<bigtime_t> threadCPUTimes;
	std::vector<image_info> images;
};

status_t read_team(ISystemSource& source, team_id team, TeamReading& reading)
{
	status_t status = source.GetTeamInfo(team, reading.info);
	if (status == B_OK)
		status = source.GetTeamMemory(team, reading.memory);
	if (status == B_OK)
		status = source.GetTeamUsage(team, reading.usage);
	if (status == B_OK)
		status = source.GetTeamThreadCount(team, reading.threadCount);
	if (status == B_OK)
		status = source.ListThreads(team, reading.threads);
	if (status == B_OK)
		status = source.ListImages(team, reading.images);
	reading.threadInfos.resize(reading.threads.size());
	reading.threadCPUTimes.resize(reading.threads.size());
	for (size_t i = 0; status == B_OK && i < reading.threads.size(); i++) {
		status = source.GetThreadInfo(team, reading.threads[i], reading.threadInfos[i]);
		if (status == B_OK)
			status = source.GetThreadCPUTime(-1, reading.threads[i], reading.threadCPUTimes[i]);
	}
	return status;
}

void expect_same_team(const TeamReading& bpf, const TeamReading& files)
{
	EXPECT_EQ(bpf.info.team, files.info.team);
	EXPECT_EQ(bpf.info.parent, files.info.parent);
	EXPECT_EQ(bpf.info.thread_count, files.info.thread_count);
	EXPECT_EQ(bpf.threadCount, files.threadCount);
	EXPECT_EQ(bpf.threadCount, bpf.info.thread_count);
	EXPECT_EQ(bpf.info.area_count, files.info.area_count);
	EXPECT_EQ(bpf.info.image_count, files.info.image_count);
	EXPECT_EQ(bpf.info.uid, files.info.uid);
	EXPECT_EQ(bpf.info.gid, files.info.gid);
	EXPECT_EQ(bpf.info.start_time, files.info.start_time);
	EXPECT_STREQ(bpf.info.args, files.info.args);
	EXPECT_EQ(bpf.memory.resident_size, files.memory.resident_size);
	EXPECT_NEAR(bpf.usage.user_time, files.usage.user_time, kTickSlack);
	EXPECT_NEAR(bpf.usage.kernel_time, files.usage.kernel_time, kTickSlack);
	ASSERT_EQ(bpf.images.size(), files.images.size());
	for (size_t i = 0; i < files.images.size(); i++) {
		SCOPED_TRACE(std::string("image ") + files.images[i].name);
		EXPECT_EQ(bpf.images[i].id, files.images[i].id);
		EXPECT_EQ(bpf.images[i].type, files.images[i].type);
		EXPECT_EQ(bpf.images[i].device, files.images[i].device);
		EXPECT_EQ(bpf.images[i].node, files.images[i].node);
		EXPECT_STREQ(bpf.images[i].name, files.images[i].name);
	}
	ASSERT_EQ(bpf.threads, files.threads);
	for (size_t i = 0; i < files.threads.size(); i++) {
		SCOPED_TRACE("thread " + std::to_string(files.threads[i]));
		const thread_info& bpfThread = bpf.threadInfos[i];
		const thread_info& filesThread = files.threadInfos[i];
		EXPECT_EQ(bpfThread.thread, filesThread.thread);
		EXPECT_EQ(bpfThread.team, filesThread.team);
		EXPECT_STREQ(bpfThread.name, filesThread.name);
		EXPECT_EQ(bpfThread.state, filesThread.state);
		EXPECT_EQ(bpfThread.priority, filesThread.priority);
		EXPECT_NEAR(bpfThread.user_time, filesThread.user_time, kTickSlack);
		EXPECT_NEAR(bpfThread.kernel_time, filesThread.kernel_time, kTickSlack);
		EXPECT_NEAR(bpf.threadCPUTimes[i], files.threadCPUTimes[i], kTickSlack);
	}
}

uint64 runtime_of(std::initializer_list<const CQuietTeam*> teams)
{
	uint64 runtime = 0;
	for (const CQuietTeam* team : teams)
		runtime += team->Runtime();
	return runtime;
}

// A kernel that keeps one team's tasks from the iterator, as some guest
// kernels do with their init.
class CWalkKeepingBack : public CBpfTaskWalk {
public:
	explicit CWalkKeepingBack(team_id team) :
		fTeam(team)
	{
	}

	status_t WalkTasks(std::vector<vantora_task_record>& tasks, std::string& problem) override
	{
		status_t status = CBpfTaskWalk::WalkTasks(tasks, problem);
		std::erase_if(
			tasks, [this](const vantora_task_record& task) { return task.team == fTeam; });
		return status;
	}

private:
	team_id fTeam;
};

class BpfSourceTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (geteuid() != 0 || without_capabilities())
			GTEST_SKIP() << "the task iterators need root";
		fFiles = std::make_shared<CLinuxSystemSource>("/");
		UseWalk(std::make_unique<CBpfTaskWalk>());
	}
	void TearDown() override { end_sampling_ticks(); }

	void UseWalk(std::unique_ptr<CBpfTaskWalk> walk)
	{
		std::string problem;
		// As root with the kernel's BTF there, a source that does not load is
		// a fault, not a machine without the feature.
		ASSERT_EQ(walk->Load(built_task_walk(), problem), B_OK) << problem;
		fBpf = std::make_shared<CBpfSystemSource>(fFiles, std::move(walk));
	}

	// Every value of a tick for `teams`, from both sources, left open for
	// the caller. The sources read a moment apart, and a thread /proc shows
	// asleep may still be on its way off its CPU, where a timer tick taken
	// meanwhile (10 ms of user or kernel time) can turn a split around: a
	// tick counts only when the teams' CPU did not move across both reads,
	// waited for with a bounded retry.
	void ExpectSameTick(std::initializer_list<const CQuietTeam*> teams)
	{
		for (int attempt = 0; attempt < 50; attempt++) {
			uint64 runtime = runtime_of(teams);
			begin_sampling_tick();
			std::vector<std::pair<TeamReading, TeamReading>> readings(teams.size());
			auto reading = readings.begin();
			for (const CQuietTeam* team : teams) {
				SCOPED_TRACE("team " + std::to_string(team->Team()));
				ASSERT_EQ(read_team(*fBpf, team->Team(), reading->first), B_OK);
				ASSERT_EQ(read_team(*fFiles, team->Team(), reading->second), B_OK);
				++reading;
			}
			if (runtime_of(teams) != runtime)
				continue;
			reading = readings.begin();
			for (const CQuietTeam* team : teams) {
				SCOPED_TRACE("team " + std::to_string(team->Team()));
				expect_same_team(reading->first, reading->second);
				++reading;
			}
			return;
		}
		FAIL() << "the quiet teams never kept still across a tick";
	}

	std::shared_ptr<CLinuxSystemSource> fFiles;
	std::shared_ptr<CBpfSystemSource> fBpf;
};

// More distinct executable files than a fixed-size table would hold.
TEST_F(BpfSourceTest, FullTickEqualsTheFileSource)
{
	CTemporaryFolder folder;
	CQuietTeam plain(1, 0, folder.Path());
	CQuietTeam threaded(5, 3, folder.Path());
	CQuietTeam manyImages(2, 80, folder.Path());
	ASSERT_TRUE(plain.Ready() && threaded.Ready() && manyImages.Ready());
	ASSERT_TRUE(plain.WaitAsleep() && threaded.WaitAsleep() && manyImages.WaitAsleep());

	ExpectSameTick({&plain, &threaded, &manyImages});
	std::vector<team_id> teams;
	ASSERT_EQ(fBpf->ListTeams(teams), B_OK);
	for (const CQuietTeam* team : {&plain, &threaded, &manyImages})
		EXPECT_TRUE(std::binary_search(teams.begin(), teams.end(), team->Team()));
	team_info info;
	ASSERT_EQ(fBpf->GetTeamInfo(manyImages.Team(), info), B_OK);
	EXPECT_GT(info.image_count, 80);
	// A kernel thread's team has no address space.
	team_memory_info memory;
	ASSERT_EQ(fBpf->GetTeamMemory(2, memory), B_OK);
	EXPECT_EQ(memory.resident_size, 0u);
	// Nor a command line: its name is stat's, as the files give it.
	team_info kernel, kernelFiles;
	ASSERT_EQ(fBpf->GetTeamInfo(2, kernel), B_OK);
	ASSERT_EQ(fFiles->GetTeamInfo(2, kernelFiles), B_OK);
	EXPECT_EQ(kernel.args[0], '[');
	EXPECT_STREQ(kernel.args, kernelFiles.args);
	EXPECT_TRUE(fBpf->Problem().empty());
}

// Another user's processes are that user's, except where /proc shows a
// process that may not be dumped as root's.
TEST_F(BpfSourceTest, OwnersAreTheFileSources)
{
	struct Case {
		QuietOwner owner;
		uid_t uid;
	};
	for (Case sample : {Case{QuietOwner::kNobody, 65534}, Case{QuietOwner::kNobodyUndumpable, 0}}) {
		SCOPED_TRACE("uid " + std::to_string(sample.uid));
		CTemporaryFolder folder;
		CQuietTeam team(2, 1, folder.Path(), sample.owner);
		ASSERT_TRUE(team.Ready() && team.WaitAsleep());
		ExpectSameTick({&team});
		team_info info;
		ASSERT_EQ(fBpf->GetTeamInfo(team.Team(), info), B_OK);
		EXPECT_EQ(info.uid, sample.uid);
		EXPECT_EQ(info.gid, sample.uid);
	}
}

// A team /proc lists that the walk lacks is listed and answered by the
// files, its threads too, while the walk answers for the others.
TEST_F(BpfSourceTest, TeamsTheWalkLacksAreTheFileSources)
{
	CTemporaryFolder folder;
	CQuietTeam kept(3, 1, folder.Path());
	CQuietTeam shown(1, 0, folder.Path());
	ASSERT_TRUE(kept.Ready() && shown.Ready());
	ASSERT_TRUE(kept.WaitAsleep() && shown.WaitAsleep());
	UseWalk(std::make_unique<CWalkKeepingBack>(kept.Team()));

	ExpectSameTick({&kept, &shown});
	std::vector<team_id> teams;
	ASSERT_EQ(fBpf->ListTeams(teams), B_OK);
	EXPECT_TRUE(std::binary_search(teams.begin(), teams.end(), kept.Team()));
	EXPECT_TRUE(std::binary_search(teams.begin(), teams.end(), shown.Team()));
	for (thread_id thread : kept.Threads()) {
		thread_info info;
		ASSERT_EQ(fBpf->GetThreadInfo(-1, thread, info), B_OK) << thread;
		EXPECT_EQ(info.team, kept.Team());
		EXPECT_EQ(fBpf->GetThreadInfo(shown.Team(), thread, info), B_BAD_THREAD_ID);
	}
	EXPECT_TRUE(fBpf->Problem().empty());
}

// Whatever the kernel keeps from the iterator, every team /proc lists is
// listed and answered; a process may end or start between the listings,
// so a mismatch counts only if no listing of a few ticks agrees.
TEST_F(BpfSourceTest, EveryTeamProcListsIsListed)
{
	std::vector<team_id> wrong;
	for (int attempt = 0; attempt < 20; attempt++) {
		std::vector<team_id> before;
		std::vector<team_id> listed;
		std::vector<team_id> after;
		ASSERT_EQ(fFiles->ListTeams(before), B_OK);
		begin_sampling_tick();
		ASSERT_EQ(fBpf->ListTeams(listed), B_OK);
		ASSERT_EQ(fFiles->ListTeams(after), B_OK);
		wrong.clear();
		for (team_id team : before) {
			if (!std::binary_search(after.begin(), after.end(), team))
				continue;
			team_info info;
			if (!std::binary_search(listed.begin(), listed.end(), team)
				|| (fBpf->GetTeamInfo(team, info) != B_OK && kill(team, 0) == 0))
				wrong.push_back(team);
		}
		if (wrong.empty())
			break;
	}
	EXPECT_TRUE(wrong.empty()) << wrong.size() << " teams missed, the first " << wrong.front();
}

// A mapping count that changes between ticks walks the mappings again; one
// that stays reuses the count.
TEST_F(BpfSourceTest, ImagesFollowTheMappingCount)
{
	CTemporaryFolder folder;
	CQuietTeam team(1, 2, folder.Path());
	ASSERT_TRUE(team.Ready());
	team_info before;
	begin_sampling_tick();
	ASSERT_EQ(fBpf->GetTeamInfo(team.Team(), before), B_OK);

	ASSERT_TRUE(team.MapAnother());
	ASSERT_TRUE(team.WaitAsleep());
	begin_sampling_tick();
	team_info after;
	ASSERT_EQ(fBpf->GetTeamInfo(team.Team(), after), B_OK);
	EXPECT_EQ(after.area_count, before.area_count + 1);
	EXPECT_EQ(after.image_count, before.image_count + 1);
	ExpectSameTick({&team});
}

// A team that runs exec keeps its id and start time but has new arguments
// and images: the walk's memory of them is not the new program's.
TEST_F(BpfSourceTest, ExecGivesNewArgumentsAndImages)
{
	int go[2];
	ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		char byte;
		if (read(go[0], &byte, 1) == 1)
			execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
		_exit(1);
	}
	close(go[0]);
	auto leaf_of_app = [this](team_id team) {
		std::vector<image_info> images;
		EXPECT_EQ(fBpf->ListImages(team, images), B_OK);
		for (const image_info& image : images)
			if (image.type == B_APP_IMAGE)
				return std::filesystem::path(image.name).filename().string();
		return std::string();
	};
	begin_sampling_tick();
	team_info before;
	ASSERT_EQ(fBpf->GetTeamInfo(child, before), B_OK);
	EXPECT_NE(leaf_of_app(child), "sleep");

	char start = 'x';
	ASSERT_EQ(write(go[1], &start, 1), 1);
	close(go[1]);
	// The kernel switches the executable before it lays out the new
	// arguments: the exec is done when both show.
	std::string exe, arguments;
	for (int attempt = 0; attempt < 500
		 && (exe.find("sleep") == std::string::npos || arguments.find("30") == std::string::npos);
		 attempt++) {
		std::error_code ignored;
		exe = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", ignored);
		std::ifstream cmdline("/proc/" + std::to_string(child) + "/cmdline");
		arguments.assign(std::istreambuf_iterator<char>(cmdline), std::istreambuf_iterator<char>());
		usleep(10000);
	}
	ASSERT_NE(exe.find("sleep"), std::string::npos);
	ASSERT_NE(arguments.find("30"), std::string::npos);
	begin_sampling_tick();
	team_info after, files;
	ASSERT_EQ(fBpf->GetTeamInfo(child, after), B_OK);
	ASSERT_EQ(fFiles->GetTeamInfo(child, files), B_OK);
	EXPECT_EQ(after.start_time, before.start_time);
	EXPECT_STREQ(after.args, "sleep 30");
	EXPECT_STREQ(after.args, files.args);
	EXPECT_EQ(after.image_count, files.image_count);
	EXPECT_EQ(leaf_of_app(child), "sleep");
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
}

// The command line is read from the process's memory as /proc/PID/cmdline
// reads it, a title written over the arguments too: up to its first NUL.
TEST_F(BpfSourceTest, ATitleWrittenOverTheArgumentsIsReadAsTheFileReadsIt)
{
	int ready[2];
	ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		// Fields 48 and 49 of stat: where the arguments begin and end. Only
		// calls safe after a fork of a process that may have threads.
		char stat[4096];
		int fd = open("/proc/self/stat", O_RDONLY);
		ssize_t size = fd >= 0 ? read(fd, stat, sizeof(stat) - 1) : -1;
		if (size <= 0)
			_exit(1);
		stat[size] = '\0';
		char* at = strrchr(stat, ')');
		unsigned long start = 0, end = 0;
		for (int index = 2; at != nullptr && index < 49; index++) {
			at = strchr(at + 1, ' ');
			if (at != nullptr && index + 1 == 48)
				start = strtoul(at + 1, nullptr, 10);
			if (at != nullptr && index + 1 == 49)
				end = strtoul(at + 1, nullptr, 10);
		}
		const char title[] = "worker: idle";
		if (end <= start + sizeof(title))
			_exit(1);
		char* arguments = reinterpret_cast<char*>(start);
		memset(arguments, 'x', end - start);
		memcpy(arguments, title, sizeof(title));
		char byte = 'r';
		if (write(ready[1], &byte, 1) != 1)
			_exit(1);
		pause();
		_exit(0);
	}
	close(ready[1]);
	char byte;
	ASSERT_EQ(read(ready[0], &byte, 1), 1);
	close(ready[0]);
	begin_sampling_tick();
	team_info bpf, files;
	ASSERT_EQ(fBpf->GetTeamInfo(child, bpf), B_OK);
	ASSERT_EQ(fFiles->GetTeamInfo(child, files), B_OK);
	EXPECT_STREQ(bpf.args, "worker: idle");
	EXPECT_STREQ(bpf.args, files.args);
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
}

// A program on an overlay maps the layer's file but shows the overlay's
// path, as /proc/PID/exe does: two of them, each on its own overlay of one
// lower folder, are named as the files name them. The overlays are mounted
// in a mount namespace of their own, so no other test sees them come and go.
TEST_F(BpfSourceTest, ProgramsOnOverlaysAreNamedAsTheFilesNameThem)
{
	CTemporaryFolder folder;
	const std::string base = folder.Path();
	std::error_code error;
	for (const char* name : {"lower", "upper-a", "work-a", "a", "upper-b", "work-b", "b"})
		std::filesystem::create_directory(base + "/" + name, error);
	std::filesystem::copy_file("/usr/bin/sleep", base + "/lower/sleep", error);
	ASSERT_FALSE(error) << error.message();
	const std::vector<std::string> points = {base + "/a", base + "/b"};
	int started[2];
	ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
	pid_t holder = fork();
	ASSERT_GE(holder, 0);
	if (holder == 0) {
		// Holds the namespace while the programs run; reports their ids,
		// none where overlays cannot be mounted here.
		pid_t programs[2] = {-1, -1};
		if (unshare(CLONE_NEWNS) == 0
			&& mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0) {
			for (int i = 0; i < 2; i++) {
				const char* side = i == 0 ? "a" : "b";
				std::string options = "lowerdir=" + base + "/lower,upperdir=" + base + "/upper-"
					+ side + ",workdir=" + base + "/work-" + side;
				if (mount("overlay", points[i].c_str(), "overlay", 0, options.c_str()) != 0)
					break;
				programs[i] = fork();
				if (programs[i] == 0) {
					std::string program = points[i] + "/sleep";
					execl(program.c_str(), "sleep", "30", static_cast<char*>(nullptr));
					_exit(1);
				}
			}
		}
		if (write(started[1], programs, sizeof(programs)) != sizeof(programs))
			_exit(1);
		pause();
		_exit(0);
	}
	close(started[1]);
	pid_t programs[2] = {-1, -1};
	bool reported = read(started[0], programs, sizeof(programs)) == sizeof(programs);
	close(started[0]);
	auto cleanUp = [&] {
		for (pid_t program : programs)
			if (program > 0)
				kill(program, SIGKILL);
		kill(holder, SIGKILL);
		waitpid(holder, nullptr, 0);
	};
	if (!reported || programs[0] <= 0 || programs[1] <= 0) {
		cleanUp();
		GTEST_SKIP() << "no overlay filesystem to mount here";
	}
	for (size_t i = 0; i < 2; i++) {
		std::string exe;
		for (int attempt = 0; attempt < 500 && exe != points[i] + "/sleep"; attempt++) {
			exe = std::filesystem::read_symlink(
				"/proc/" + std::to_string(programs[i]) + "/exe", error);
			usleep(10000);
		}
		EXPECT_EQ(exe, points[i] + "/sleep");
	}
	begin_sampling_tick();
	for (size_t i = 0; i < 2; i++) {
		SCOPED_TRACE(points[i]);
		std::vector<image_info> bpf, files;
		ASSERT_EQ(fBpf->ListImages(programs[i], bpf), B_OK);
		ASSERT_EQ(fFiles->ListImages(programs[i], files), B_OK);
		ASSERT_EQ(bpf.size(), files.size());
		for (size_t k = 0; k < files.size(); k++) {
			EXPECT_EQ(bpf[k].type, files[k].type);
			EXPECT_STREQ(bpf[k].name, files[k].name);
		}
		ASSERT_FALSE(bpf.empty());
		EXPECT_EQ(bpf[0].type, B_APP_IMAGE);
		EXPECT_EQ(std::string(bpf[0].name), points[i] + "/sleep");
	}
	cleanUp();
}

// Outside ticks, and for ids that are no team or thread, the answers are
// the file source's.
TEST_F(BpfSourceTest, UnknownIdsAndQueriesOutsideTicks)
{
	team_info info;
	EXPECT_EQ(fBpf->GetTeamInfo(getpid(), info), B_OK);
	begin_sampling_tick();
	EXPECT_EQ(fBpf->GetTeamInfo(-1, info), B_BAD_TEAM_ID);
	EXPECT_EQ(fBpf->GetTeamInfo(INT32_MAX, info), B_BAD_TEAM_ID);
	int32 count;
	EXPECT_EQ(fBpf->GetTeamThreadCount(INT32_MAX, count), B_BAD_TEAM_ID);
	thread_info thread;
	EXPECT_EQ(fBpf->GetThreadInfo(-1, INT32_MAX, thread), B_BAD_THREAD_ID);
	// The main thread named with the wrong team.
	EXPECT_EQ(fBpf->GetThreadInfo(1, getpid(), thread), B_BAD_THREAD_ID);
	bigtime_t cpuTime;
	EXPECT_EQ(fBpf->GetThreadCPUTime(-1, INT32_MAX, cpuTime), B_BAD_THREAD_ID);
	EXPECT_EQ(fBpf->GetThreadCPUTime(1, getpid(), cpuTime), B_BAD_THREAD_ID);
	std::vector<thread_id> threads;
	EXPECT_EQ(fBpf->ListThreads(INT32_MAX, threads), B_BAD_TEAM_ID);
}

// A walk that fails mid-run (here: one never loaded) hands every query to
// the files, saying so once.
TEST(BpfSourceFailure, AFailedWalkFallsBackForTheRestOfTheRun)
{
	auto files = std::make_shared<CLinuxSystemSource>("/");
	CBpfSystemSource source(files, std::make_unique<CBpfTaskWalk>());
	testing::internal::CaptureStderr();
	begin_sampling_tick();
	team_info info;
	std::vector<team_id> teams;
	EXPECT_EQ(source.GetTeamInfo(getpid(), info), B_OK);
	EXPECT_GT(info.area_count, 0);
	begin_sampling_tick();
	EXPECT_EQ(source.ListTeams(teams), B_OK);
	EXPECT_TRUE(std::binary_search(teams.begin(), teams.end(), getpid()));
	end_sampling_ticks();
	std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
	EXPECT_NE(source.Problem().find("not loaded"), std::string::npos);
}

struct Fallback {
	const char* name;
	BpfWalkLoader loader;
	const char* problem; // what the description says
};

// Each failure leaves the file source, silently for auto and with one line
// for bpf; the files still answer.
TEST(BpfSourceFallback, FailuresFallBackToTheFiles)
{
	if (geteuid() != 0 || without_capabilities())
		GTEST_SKIP() << "without privilege every load is refused";
	BpfWalkLoader built = built_task_walk();
	const Fallback cases[] = {
		{"verifier", {vantora_load_broken_walk, built.btfPath}, "BPF load"},
		{"no BTF", {built.load, "/nonexistent/vmlinux"}, "kernel BTF"},
	};
	for (const Fallback& fallback : cases) {
		SCOPED_TRACE(fallback.name);
		testing::internal::CaptureStderr();
		SourceChoice automatic = choose_linux_source("auto", "/", &fallback.loader);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_NE(dynamic_cast<CLinuxSystemSource*>(automatic.source.get()), nullptr);
		EXPECT_NE(automatic.describe().find(fallback.problem), std::string::npos)
			<< automatic.describe();

		testing::internal::CaptureStderr();
		SourceChoice asked = choose_linux_source("bpf", "/", &fallback.loader);
		std::string said = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
		team_info info;
		EXPECT_EQ(asked.source->GetTeamInfo(getpid(), info), B_OK);
	}
}

TEST(BpfSourceChoice, SettingsChooseTheSource)
{
	SourceChoice files = choose_linux_source("files", "/");
	EXPECT_EQ(files.describe(), "files (VANTORA_SOURCE=files)");
	SourceChoice recorded = choose_linux_source("bpf", "/nonexistent-root");
	EXPECT_NE(dynamic_cast<CLinuxSystemSource*>(recorded.source.get()), nullptr);
	if (geteuid() == 0 && !without_capabilities()) {
		SourceChoice automatic = choose_linux_source("auto", "/");
		EXPECT_NE(dynamic_cast<CBpfSystemSource*>(automatic.source.get()), nullptr)
			<< automatic.describe();
		EXPECT_EQ(automatic.describe().rfind("bpf", 0), 0u);
	}
}

// Without capabilities the kernel refuses the load; auto says nothing and
// the files answer everything, within ticks too.
TEST(BpfSourceUnprivileged, RefusedLoadFallsBackSilently)
{
	if (!without_capabilities())
		GTEST_SKIP() << "run by the suite without capabilities";
	CBpfTaskWalk walk;
	std::string problem;
	EXPECT_EQ(walk.Load(built_task_walk(), problem), B_PERMISSION_DENIED) << problem;
	testing::internal::CaptureStderr();
	SourceChoice choice = choose_linux_source("auto", "/");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_NE(dynamic_cast<CLinuxSystemSource*>(choice.source.get()), nullptr);
	EXPECT_NE(choice.describe().find("not permitted"), std::string::npos) << choice.describe();
	begin_sampling_tick();
	team_info info;
	EXPECT_EQ(choice.source->GetTeamInfo(getpid(), info), B_OK);
	EXPECT_GT(info.area_count, 0);
	end_sampling_ticks();
}

} // namespace
} // namespace vantora
