// Inside a PID namespace with its own /proc, every command shows the
// namespace's processes by the namespace's ids, once each, under both
// system sources, and the totals count what it shows.
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>

namespace {

using namespace vantora::test;

// Runs `vantora args` as the first process of a new PID namespace, beside
// two sleeping processes of its own, through `as` (a command that runs the
// rest, or nothing); its standard output, or nothing when the namespace
// cannot be made.
bool run_in_namespace(const std::string& source, const std::vector<std::string>& args,
	std::string& out, const std::string& as = "")
{
	CScratch scratch;
	std::string command = "sleep 60 & sleep 60 & exec " + as + " env VANTORA_SOURCE=" + source
		+ " '" + kVantora + "'";
	for (const std::string& arg : args)
		command += " '" + arg + "'";
	std::vector<std::string> argv
		= {"unshare", "--pid", "--fork", "--mount-proc", "sh", "-c", command};
	std::vector<char*> pointers;
	for (std::string& arg : argv)
		pointers.push_back(arg.data());
	pointers.push_back(nullptr);
	int outFd = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	pid_t pid = fork();
	if (pid == 0) {
		int none = open("/dev/null", O_RDWR);
		dup2(none, 0);
		dup2(outFd, 1);
		dup2(none, 2);
		execvp("unshare", pointers.data());
		_exit(127);
	}
	close(outFd);
	int code = exit_code_within(pid, 20);
	out = file_text(scratch / "out");
	return code == 0;
}

class CliPidNamespace : public testing::Test {
protected:
	void SetUp() override
	{
		std::string out;
		if (geteuid() != 0)
			GTEST_SKIP() << "a PID namespace with its own /proc needs root";
		if (!run_in_namespace("files", {"--version"}, out))
			GTEST_SKIP() << "unshare cannot make a PID namespace here";
	}
};

const std::set<int> kNamespaceTeams = {1, 2, 3}; // vantora and the two sleeps

TEST_F(CliPidNamespace, EveryCommandShowsTheNamespacesTeamsAndCountsThem)
{
	for (const char* source : {"bpf", "files"}) {
		SCOPED_TRACE(source);
		std::string out;
		ASSERT_TRUE(run_in_namespace(source,
			{"get", "--json", "/Total/Team Count", "/Total/Thread Count", "/Teams/*/Thread Count"},
			out));
		std::set<int> teams;
		double teamCount = -1, threadCount = -1, threads = 0;
		for (const nlohmann::json& line : json_lines(out)) {
			std::string path = line["path"];
			if (path == "/Total/Team Count") {
				teamCount = line["value"];
			} else if (path == "/Total/Thread Count") {
				threadCount = line["value"];
			} else {
				teams.insert(std::stoi(path.substr(7)));
				threads += line["value"].get<double>();
			}
		}
		EXPECT_EQ(teams, kNamespaceTeams);
		EXPECT_EQ(teamCount, 3);
		EXPECT_EQ(threadCount, threads);

		ASSERT_TRUE(run_in_namespace(source, {"tree", "--json", "/Teams"}, out));
		std::set<int> listed;
		const nlohmann::json tree = nlohmann::json::parse(out);
		for (const nlohmann::json& team : tree["children"])
			listed.insert(std::stoi(team["name"].get<std::string>()));
		EXPECT_EQ(listed, kNamespaceTeams);

		ASSERT_TRUE(run_in_namespace(source, {"--count", "1"}, out));
		EXPECT_NE(out.find("Processes 3 "), std::string::npos) << out;
		std::istringstream lines(out.substr(out.find("ID USER")));
		std::set<int> shown;
		std::string line;
		std::getline(lines, line);
		for (int id; lines >> id && std::getline(lines, line);)
			shown.insert(id);
		EXPECT_EQ(shown, kNamespaceTeams) << out;
	}
}

// Under hidepid=2 another user sees only its own processes, and the
// totals count those alone.
TEST_F(CliPidNamespace, HiddenProcessesAreLeftOutOfTheTotals)
{
	const std::string asNobody = "sh -c 'mount -o remount,hidepid=2 /proc && exec \"$0\" \"$@\"' "
								 "setpriv --reuid 65534 --regid 65534 --clear-groups";
	for (const char* source : {"bpf", "files"}) {
		SCOPED_TRACE(source);
		std::string out;
		ASSERT_TRUE(run_in_namespace(source,
			{"get", "--json", "/Total/Team Count", "/Total/Thread Count", "/Teams/*/Thread Count"},
			out, asNobody));
		std::vector<nlohmann::json> lines = json_lines(out);
		ASSERT_EQ(lines.size(), 3u) << out;
		EXPECT_EQ(lines[0]["value"], 1);
		EXPECT_EQ(lines[2]["path"], "/Teams/1/Thread Count");
		EXPECT_EQ(lines[1]["value"], lines[2]["value"]);
	}
}

} // namespace
