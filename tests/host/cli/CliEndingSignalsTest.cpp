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
	for (int run = 0; run < 30; run++) {
		const int signal = signals[run % 5];
		const int delay = microseconds(random);
		SCOPED_TRACE("seed " + std::to_string(seed) + ", " + strsignal(signal) + " after "
			+ std::to_string(delay) + " us");
		std::string out = scratch / ("out-" + std::to_string(run));
		int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
		ASSERT_GE(outFd, 0);
		pid_t pid = spawn_vantora(
			{"watch", "--json", "--interval", "0.01", "/Teams/*/Memory Usage"}, -1, outFd);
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

} // namespace
