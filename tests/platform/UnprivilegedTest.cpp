// What an ordinary user sees: other users' processes fail cleanly where
// their files may not be read, and the own process still works. Run as
// root, the suite runs these and the live checks again as nobody.
#include "tests/platform/ProcTree.h"

#include "platform/internal/SystemSource.h"
#include <OS.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace vantora {
namespace {

using test::CInstalledTree;
using test::CTemporaryTree;

constexpr const char* kForeignTeam = "VANTORA_TEST_FOREIGN_TEAM";

constexpr uid_t kNobody = 65534;

std::string own_program()
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
	return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

// Whether uid/gid 65534 may search every folder down to `path` and open it
// as `mode` asks: a clone inside a private home or a 0700 temporary folder
// keeps it out.
bool nobody_reaches(const std::string& path, int mode)
{
	pid_t child = fork();
	if (child == 0) {
		bool dropped = setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0
			&& setresuid(kNobody, kNobody, kNobody) == 0;
		_exit(dropped && access(path.c_str(), mode) == 0 ? 0 : 1);
	}
	int status = 0;
	return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
		&& WEXITSTATUS(status) == 0;
}

// Runs this test program as uid/gid 65534 with `filter`; its output and
// exit status.
int run_as_nobody(const std::string& self, const std::string& filter, std::string& output)
{
	int pipeFds[2];
	if (pipe(pipeFds) != 0)
		return -1;
	pid_t child = fork();
	if (child == 0) {
		dup2(pipeFds[1], STDOUT_FILENO);
		dup2(pipeFds[1], STDERR_FILENO);
		close(pipeFds[0]);
		std::string foreign = std::to_string(getppid());
		setenv(kForeignTeam, foreign.c_str(), 1);
		std::string filterArgument = "--gtest_filter=" + filter;
		execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
			self.c_str(), filterArgument.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
		_exit(127);
	}
	close(pipeFds[1]);
	char buffer[4096];
	ssize_t got;
	while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
		output.append(buffer, static_cast<size_t>(got));
	close(pipeFds[0]);
	int status = 0;
	if (child < 0 || waitpid(child, &status, 0) != child)
		return -1;
	return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(AsRoot, LiveAndPermissionChecksPassForAnOrdinaryUser)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "already unprivileged: the checks ran as they are";
	std::string self = own_program();
	ASSERT_FALSE(self.empty());
	for (const auto& [path, mode] :
		{std::pair{self, X_OK}, std::pair{test::recorded_tree(), R_OK | X_OK}}) {
		if (!nobody_reaches(path, mode))
			GTEST_SKIP() << "an ordinary user (uid 65534) cannot reach " << path
						 << ": a folder above it is private; clone elsewhere to run these as one";
	}
	std::string output;
	int status = run_as_nobody(self, "LiveKernel.*:Unprivileged.*", output);
	EXPECT_EQ(status, 0) << output;
	EXPECT_NE(output.find("PASSED"), std::string::npos) << output;
}

TEST(Unprivileged, AnotherUsersProcessHasMemoryButUnknownAreaAndImageCounts)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "root may read everything; rerun as nobody";
	const char* named = getenv(kForeignTeam);
	team_id foreign = named != nullptr ? atoi(named) : 1;
	team_info team;
	ASSERT_EQ(get_team_info(foreign, &team), B_OK);
	if (team.uid == geteuid())
		GTEST_SKIP() << "team " << foreign << " is this user's";

	EXPECT_EQ(team.area_count, -1);
	EXPECT_EQ(team.image_count, -1);
	EXPECT_GE(team.thread_count, 1);
	EXPECT_NE(team.args[0], '\0');
	team_usage_info usage;
	EXPECT_EQ(get_team_usage_info(foreign, B_TEAM_USAGE_SELF, &usage), B_OK);
	// Its memory comes from a record every user may read.
	team_memory_info memory;
	ASSERT_EQ(get_team_memory_info(foreign, &memory), B_OK);
	EXPECT_GT(memory.resident_size, 0u);
	int32 cookie = 0;
	thread_info thread;
	EXPECT_EQ(get_next_thread_info(foreign, &cookie, &thread), B_OK);

	ssize_t areaCookie = 0;
	area_info area;
	EXPECT_EQ(get_next_area_info(foreign, &areaCookie, &area), B_PERMISSION_DENIED);
	cookie = 0;
	image_info image;
	EXPECT_EQ(get_next_image_info(foreign, &cookie, &image), B_PERMISSION_DENIED);

	// Within a tick the image walk after the record is refused as well.
	begin_sampling_tick();
	ASSERT_EQ(get_team_info(foreign, &team), B_OK);
	EXPECT_EQ(team.image_count, -1);
	cookie = 0;
	EXPECT_EQ(get_next_image_info(foreign, &cookie, &image), B_PERMISSION_DENIED);
	end_sampling_ticks();

	// The own process is still whole.
	ASSERT_EQ(get_team_info(B_CURRENT_TEAM, &team), B_OK);
	EXPECT_GT(team.area_count, 0);
	EXPECT_GT(team.image_count, 0);
}

TEST(Unprivileged, UnreadableMapsGiveUnknownCountsAndRefuseTheWalks)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "root may read everything; rerun as nobody";
	CTemporaryTree tree;
	tree.Copy("120");
	tree.Write("120/maps", "", 0);
	tree.Write("120/smaps", "", 0);
	CInstalledTree installed(tree.Root());

	team_info team;
	ASSERT_EQ(get_team_info(120, &team), B_OK);
	EXPECT_STREQ(team.args, "sleep 1000");
	EXPECT_EQ(team.area_count, -1);
	EXPECT_EQ(team.image_count, -1);
	ssize_t areaCookie = 0;
	area_info area;
	EXPECT_EQ(get_next_area_info(120, &areaCookie, &area), B_PERMISSION_DENIED);
	int32 cookie = 0;
	image_info image;
	EXPECT_EQ(get_next_image_info(120, &cookie, &image), B_PERMISSION_DENIED);
}

} // namespace
} // namespace vantora
