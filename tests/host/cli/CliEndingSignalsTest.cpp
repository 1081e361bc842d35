// A signal that ends a command, at any moment from its start: the output
// ends on a whole line, with every line before it written.
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <thread>

namespace {

using namespace vantora::test;

// Started as a shell started from a terminal starts it, whatever this
// process ignores (a client library may ignore SIGPIPE), or with `ignored`
// ignored, as nohup starts it.
pid_t spawn_with(const std::vector<std::string>& args, int out, int ignored = 0)
{
	struct sigaction defaults = {}, previous[NSIG];
	const int signals[] = {SIGHUP, SIGQUIT, SIGTERM, SIGINT, SIGPIPE};
	for (int signal : signals) {
		defaults.sa_handler = signal == ignored ? SIG_IGN : SIG_DFL;
		sigaction(signal, &defaults, &previous[signal]);
	}
	pid_t pid = spawn_vantora(args, -1, out);
	for (int signal : signals)
		sigaction(signal, &previous[signal], nullptr);
	return pid;
}

// Many lines a tick, so that a tick takes several writes to go out.
TEST(CliEndingSignals, AJsonWatchEndsOnWholeTicksWhateverTheMoment)
{
	const int signals[] = {SIGHUP, SIGQUIT, SIGTERM, SIGINT, SIGPIPE};
	std::random_device seeds;
	const unsigned seed = seeds();
	std::mt19937 random(seed);
	// From before main runs to some ticks in.
	std::uniform_int_distribution<int> microseconds(0, 120000);
	CScratch scratch;
	for (int run = 0; run < 20; run++) {
		const int signal = signals[run % 5];
		const int delay = microseconds(random);
		SCOPED_TRACE("seed " + std::to_string(seed) + ", " + strsignal(signal) + " after "
			+ std::to_string(delay) + " us");
		std::string out = scratch / ("out-" + std::to_string(run));
		int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		ASSERT_GE(outFd, 0);
		pid_t pid
			= spawn_with({"watch", "--json", "--interval", "0.01", "/Teams/*/Memory Usage"}, outFd);
		close(outFd);
		ASSERT_GT(pid, 0);
		std::this_thread::sleep_for(std::chrono::microseconds(delay));
		kill(pid, signal);
		EXPECT_NE(exit_code_within(pid, 20), -1);

		std::string text = file_text(out);
		if (text.empty())
			continue;
		EXPECT_EQ(text.back(), '\n') << "a cut last line";
		std::map<std::string, size_t> linesPerTick;
		for (const nlohmann::json& line : json_lines(text)) {
			ASSERT_TRUE(line.contains("time"));
			linesPerTick[line["time"].get<std::string>()]++;
		}
		for (const auto& [time, lines] : linesPerTick)
			EXPECT_EQ(lines, linesPerTick.begin()->second) << "the tick of " << time;
	}
}

// A signal ignored by who started it (nohup's SIGHUP) ends nothing.
TEST(CliEndingSignals, OneIgnoredAtTheStartStaysIgnored)
{
	CScratch scratch;
	int out = open((scratch / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	ASSERT_GE(out, 0);
	pid_t pid = spawn_with(
		{"watch", "--count", "20", "--interval", "0.02", "/Total/Team Count"}, out, SIGHUP);
	close(out);
	// Sent until the command has written its first line, and once more.
	for (int attempt = 0; attempt < 1000 && file_text(scratch / "out").empty(); attempt++) {
		kill(pid, SIGHUP);
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	kill(pid, SIGHUP);
	EXPECT_EQ(exit_code_within(pid, 20), 0);
	EXPECT_EQ(lines_of(file_text(scratch / "out")).size(), 20u);
}

} // namespace
