// Another user's processes are that user's in the overview, under both
// system sources: in its USER column and for its `u` filter.
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace vantora::test;

// A sleep of its own, run as `uid` (as after an exec: dumpable).
class CSleeper {
public:
	explicit CSleeper(uid_t uid)
	{
		fPid = fork();
		if (fPid == 0) {
			if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)
				_exit(126);
			execl("/bin/sleep", "sleep", "60", nullptr);
			_exit(127);
		}
		// Once exec has run its owner is the one /proc shows.
		for (int attempt = 0; attempt < 500 && !Execed(); attempt++)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	~CSleeper()
	{
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}
	std::string Row() const
	{
		std::string id = std::to_string(fPid);
		return std::string(7 - std::min<size_t>(id.size(), 7), ' ') + id + " ";
	}

private:
	bool Execed() const
	{
		return file_text("/proc/" + std::to_string(fPid) + "/comm") == "sleep\n";
	}

	pid_t fPid = -1;
};

TEST(CliOwners, TheOverviewShowsAndFiltersAnotherUsersTeams)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "a process of another user needs root to start";
	CSleeper nobody(65534);
	CSleeper root(0);
	for (const char* source : {"bpf", "files"}) {
		SCOPED_TRACE(source);
		setenv("VANTORA_SOURCE", source, 1);
		// Every team, where the screen holds only the busiest.
		std::string plain = run_vantora({"--count", "1", "--teams", "100000"}).out;
		EXPECT_NE(plain.find("\n" + nobody.Row() + "nobody "), std::string::npos);
		EXPECT_NE(plain.find("\n" + root.Row() + "root "), std::string::npos);
		enum { kFirstFrame, kTyped, kFiltered, kQuit } step = kFirstFrame;
		size_t filteredFrom = std::string::npos;
		Outcome run = run_on_terminal({"--interval", "0.2", "--teams", "100000"},
			[&](const std::string& out, int terminal, pid_t) {
				auto type = [terminal](const char* keys) {
					EXPECT_EQ(
						write(terminal, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
				};
				if (step == kFirstFrame && out.find("NAME") != std::string::npos) {
					type("unobody\r");
					step = kTyped;
				} else if (step == kTyped && out.find("user nobody") != std::string::npos) {
					filteredFrom = out.find("user nobody");
					step = kFiltered;
				} else if (step == kFiltered && out.find("NAME", filteredFrom) != std::string::npos
					&& out.find("user nobody", filteredFrom + 1) != std::string::npos) {
					type("q");
					step = kQuit;
				}
			});
		unsetenv("VANTORA_SOURCE");
		ASSERT_EQ(step, kQuit);
		std::string filtered = run.out.substr(filteredFrom);
		EXPECT_NE(filtered.find(nobody.Row() + "nobody "), std::string::npos);
		EXPECT_EQ(filtered.find(root.Row()), std::string::npos);
	}
}

} // namespace
