// A program whose file name is hostile is shown by one name everywhere:
// the tree's, escaped by each output's own rule, under both system sources.
#include "tests/support/LoopbackHttp.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace vantora::test;

struct HostileName {
	std::string file;
	std::string shown; // in text
	std::string json; // as JSON decodes it
	std::string metric; // as Prometheus's text writes a label's value
};

const HostileName kNames[] = {
	{"x\ny", "x\\x0Ay", "x\ny", "x\\ny"},
	{"a\x1b[31mb", "a\\x1B[31mb", "a\x1b[31mb", "a\x1b[31mb"},
	{"bell\a", "bell\\x07", "bell\a", "bell\a"},
	{"\u202Egpj.exe", "\\u{202E}gpj.exe", "\u202Egpj.exe", "\u202Egpj.exe"},
	// In a label, a backslash is escaped once by the label's own rule (so that
	// no two names give one value) and once more by the exposition format.
	{"q\"\\", "q\"\\", "q\"\\", "q\\\"\\\\\\\\"},
};

// A sleeping copy of sleep under a hostile name.
class CNamedSleeper {
public:
	CNamedSleeper(const CScratch& scratch, const std::string& name)
	{
		std::string path = scratch / name;
		std::filesystem::copy_file("/bin/sleep", path);
		fPid = fork();
		if (fPid == 0) {
			execl(path.c_str(), path.c_str(), "60", nullptr);
			_exit(127);
		}
		// Named once exec has run: its maps show the copy.
		for (int attempt = 0; attempt < 500 && !Named(path); attempt++)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	~CNamedSleeper()
	{
		kill(fPid, SIGKILL);
		waitpid(fPid, nullptr, 0);
	}
	pid_t Pid() const { return fPid; }

private:
	bool Named(const std::string& path) const
	{
		std::error_code error;
		return std::filesystem::read_symlink("/proc/" + std::to_string(fPid) + "/exe", error)
			== path;
	}

	pid_t fPid = -1;
};

Outcome run_with(const char* source, const std::vector<std::string>& args)
{
	setenv("VANTORA_SOURCE", source, 1);
	Outcome outcome = run_vantora(args);
	unsetenv("VANTORA_SOURCE");
	return outcome;
}

std::string metrics_of(const char* source, const std::vector<std::string>& selected)
{
	CScratch scratch;
	std::vector<std::string> args = {"serve", "--listen", "127.0.0.1:0", "--interval", "0.05"};
	for (const std::string& path : selected)
		args.insert(args.end(), {"--select", path});
	int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	setenv("VANTORA_SOURCE", source, 1);
	pid_t pid = spawn_vantora(args, -1, out);
	unsetenv("VANTORA_SOURCE");
	close(out);
	std::string metrics;
	for (int attempt = 0; attempt < 500 && metrics.empty(); attempt++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		std::string said = file_text(scratch / "out");
		size_t at = said.find("http://127.0.0.1:");
		if (at == std::string::npos || said.find('/', at + 17) == std::string::npos)
			continue;
		auto response = vantora::test::http_get(std::atoi(said.c_str() + at + 17), "/metrics");
		if (response && response->status == 200
			&& response->body.find("vantora_team_threads{") != std::string::npos)
			metrics = response->body;
	}
	kill(pid, SIGTERM);
	exit_code_within(pid, 20);
	return metrics;
}

TEST(CliHostileNames, EveryOutputShowsTheOneName)
{
	CScratch scratch;
	std::vector<std::unique_ptr<CNamedSleeper>> sleepers;
	std::vector<std::string> selected;
	for (const HostileName& name : kNames) {
		sleepers.push_back(std::make_unique<CNamedSleeper>(scratch, name.file));
		selected.push_back("/Teams/" + std::to_string(sleepers.back()->Pid()));
	}
	std::vector<std::string> memory;
	for (const std::string& team : selected)
		memory.push_back(team + "/Memory Usage");
	std::vector<std::string> get = {"get", "--json"};
	get.insert(get.end(), memory.begin(), memory.end());
	std::vector<std::string> watch = {"watch", "--count", "1", "--interval", "0.01"};
	watch.insert(watch.end(), memory.begin(), memory.end());
	// CSV keeps the names as they are, except on a terminal, where they are
	// shown as text is.
	std::vector<std::string> csv = watch;
	csv.push_back("--csv");
	std::string csvFile = run_vantora(csv).out;
	std::string csvTerminal = run_on_terminal(csv).out;
	EXPECT_EQ(csvTerminal.find_first_of("\x1b\a"), std::string::npos);
	// A field as CSV writes it.
	auto field = [](const std::string& text) {
		if (text.find_first_of(",\"\r\n") == std::string::npos)
			return "," + text + ",";
		std::string quoted = ",\"";
		for (char c : text)
			quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
		return quoted + "\",";
	};
	for (const HostileName& name : kNames) {
		SCOPED_TRACE(name.shown);
		EXPECT_NE(csvFile.find(field("Mem Usage of " + name.json)), std::string::npos);
		EXPECT_NE(csvTerminal.find(field("Mem Usage of " + name.shown)), std::string::npos);
	}

	for (const char* source : {"bpf", "files"}) {
		SCOPED_TRACE(source);
		Outcome overview = run_with(source, {"--count", "1", "--teams", "100000"});
		std::vector<nlohmann::json> values = json_lines(run_with(source, get).out);
		std::string watched = run_with(source, watch).out;
		std::string tree = run_with(source, {"tree", "/Teams"}).out;
		std::string metrics = metrics_of(source, selected);
		ASSERT_EQ(values.size(), std::size(kNames));
		for (size_t i = 0; i < std::size(kNames); i++) {
			const HostileName& name = kNames[i];
			const std::string team = std::to_string(sleepers[i]->Pid());
			SCOPED_TRACE(name.shown);

			EXPECT_NE(
				tree.find("\n  " + selected[i] + "  [" + team + "]  \"" + name.shown + "\"\n"),
				std::string::npos);
			EXPECT_EQ(values[i]["display_name"], "Mem Usage of " + name.json);
			EXPECT_NE(watched.find("\"Mem Usage of " + name.shown + "\""), std::string::npos)
				<< watched;

			bool inOverview = false;
			for (const std::string& line : lines_of(overview.out)) {
				std::string row = line.substr(0, line.find_last_not_of(' ') + 1);
				inOverview = inOverview
					|| (row.find(" " + team + " ") < 8 && row.size() >= name.shown.size()
						&& row.compare(
							   row.size() - name.shown.size(), std::string::npos, name.shown)
							== 0);
			}
			EXPECT_TRUE(inOverview) << "team " << team << " in the overview";

			// Other labels may follow the name.
			EXPECT_NE(metrics.find("vantora_team_threads{team=\"" + team + "\",name=\""
						  + name.metric + "\""),
				std::string::npos);
		}
	}
}

} // namespace
