// The BPF source against the file source on processes of the test's own,
// and its fallbacks: no privilege, an object the verifier refuses, a kernel
// without BTF. Run as root, the suite runs the unprivileged case again
// without capabilities.
#include "QuietTeam.h"

#include "platform/linux/LinuxSourceChoice.h"
#include "platform/linux/LinuxSystemSource.h"
#include "platform/linux/bpf/BpfSystemSource.h"

#include "broken_walk.skel.h"

#include <SystemSource.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace vantora {
namespace {

using test::CQuietTeam;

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

class BpfSourceTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (geteuid() != 0 || without_capabilities())
			GTEST_SKIP() << "the task iterators need root";
		auto walk = std::make_unique<CBpfTaskWalk>();
		std::string problem;
		// As root with the kernel's BTF there, a source that does not load is
		// a fault, not a machine without the feature.
		ASSERT_EQ(walk->Load(built_task_walk(), problem), B_OK) << problem;
		fFiles = std::make_shared<CLinuxSystemSource>("/");
		fBpf = std::make_shared<CBpfSystemSource>(fFiles, std::move(walk));
	}
	void TearDown() override { end_sampling_ticks(); }

	// Every value of a tick for `team`, from both sources.
	void ExpectSameTeam(team_id team)
	{
		SCOPED_TRACE("team " + std::to_string(team));
		team_info bpf;
		team_info files;
		ASSERT_EQ(fBpf->GetTeamInfo(team, bpf), B_OK);
		ASSERT_EQ(fFiles->GetTeamInfo(team, files), B_OK);
		EXPECT_EQ(bpf.thread_count, files.thread_count);
		EXPECT_EQ(bpf.area_count, files.area_count);
		EXPECT_EQ(bpf.image_count, files.image_count);
		EXPECT_EQ(bpf.uid, files.uid);
		EXPECT_EQ(bpf.gid, files.gid);
		EXPECT_EQ(bpf.start_time, files.start_time);
		EXPECT_STREQ(bpf.args, files.args);

		team_memory_info bpfMemory;
		team_memory_info filesMemory;
		ASSERT_EQ(fBpf->GetTeamMemory(team, bpfMemory), B_OK);
		ASSERT_EQ(fFiles->GetTeamMemory(team, filesMemory), B_OK);
		EXPECT_EQ(bpfMemory.resident_size, filesMemory.resident_size);

		team_usage_info bpfUsage;
		team_usage_info filesUsage;
		ASSERT_EQ(fBpf->GetTeamUsage(team, bpfUsage), B_OK);
		ASSERT_EQ(fFiles->GetTeamUsage(team, filesUsage), B_OK);
		EXPECT_NEAR(bpfUsage.user_time, filesUsage.user_time, kTickSlack);
		EXPECT_NEAR(bpfUsage.kernel_time, filesUsage.kernel_time, kTickSlack);

		std::vector<thread_id> bpfThreads;
		std::vector<thread_id> filesThreads;
		ASSERT_EQ(fBpf->ListThreads(team, bpfThreads), B_OK);
		ASSERT_EQ(fFiles->ListThreads(team, filesThreads), B_OK);
		EXPECT_EQ(bpfThreads, filesThreads);
		for (thread_id thread : filesThreads) {
			SCOPED_TRACE("thread " + std::to_string(thread));
			thread_info bpfThread;
			thread_info filesThread;
			ASSERT_EQ(fBpf->GetThreadInfo(team, thread, bpfThread), B_OK);
			ASSERT_EQ(fFiles->GetThreadInfo(team, thread, filesThread), B_OK);
			EXPECT_EQ(bpfThread.team, filesThread.team);
			EXPECT_STREQ(bpfThread.name, filesThread.name);
			EXPECT_EQ(bpfThread.state, filesThread.state);
			EXPECT_EQ(bpfThread.priority, filesThread.priority);
			EXPECT_NEAR(bpfThread.user_time, filesThread.user_time, kTickSlack);
			EXPECT_NEAR(bpfThread.kernel_time, filesThread.kernel_time, kTickSlack);
		}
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

	begin_sampling_tick();
	std::vector<team_id> teams;
	ASSERT_EQ(fBpf->ListTeams(teams), B_OK);
	for (const CQuietTeam* team : {&plain, &threaded, &manyImages}) {
		EXPECT_TRUE(std::binary_search(teams.begin(), teams.end(), team->Team()));
		ExpectSameTeam(team->Team());
	}
	team_info info;
	ASSERT_EQ(fBpf->GetTeamInfo(manyImages.Team(), info), B_OK);
	EXPECT_GT(info.image_count, 80);
	// A kernel thread's team has no address space.
	team_memory_info memory;
	ASSERT_EQ(fBpf->GetTeamMemory(2, memory), B_OK);
	EXPECT_EQ(memory.resident_size, 0u);
	EXPECT_TRUE(fBpf->Problem().empty());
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
	ExpectSameTeam(team.Team());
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
	thread_info thread;
	EXPECT_EQ(fBpf->GetThreadInfo(-1, INT32_MAX, thread), B_BAD_THREAD_ID);
	// The main thread named with the wrong team.
	EXPECT_EQ(fBpf->GetThreadInfo(1, getpid(), thread), B_BAD_THREAD_ID);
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
	BpfObjectImage image;
	const char* problem; // what the description says
};

// Each failure leaves the file source, silently for auto and with one line
// for bpf; the files still answer.
TEST(BpfSourceFallback, FailuresFallBackToTheFiles)
{
	if (geteuid() != 0 || without_capabilities())
		GTEST_SKIP() << "without privilege every load is refused";
	size_t size = 0;
	const void* broken = broken_walk__elf_bytes(&size);
	BpfObjectImage built = built_task_walk();
	const Fallback cases[] = {
		{"verifier", {std::span(static_cast<const uint8*>(broken), size), built.btfPath},
			"BPF load"},
		{"no BTF", {built.object, "/nonexistent/vmlinux"}, "kernel BTF"},
	};
	for (const Fallback& fallback : cases) {
		SCOPED_TRACE(fallback.name);
		testing::internal::CaptureStderr();
		SourceChoice automatic = choose_linux_source("auto", "/", &fallback.image);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
		EXPECT_NE(dynamic_cast<CLinuxSystemSource*>(automatic.source.get()), nullptr);
		EXPECT_NE(automatic.describe().find(fallback.problem), std::string::npos)
			<< automatic.describe();

		testing::internal::CaptureStderr();
		SourceChoice asked = choose_linux_source("bpf", "/", &fallback.image);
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
