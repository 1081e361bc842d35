// Names that any process can give itself, and file names a user can be
// handed, through every output of the built binary: text keeps them visible
// and on their line, JSON and CSV stay valid.
#include "tests/support/VantoraRun.h"

#include "host/format/SystemText.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace vantora::test;
using vantora::host::valid_utf8;

// Invalid bytes, an escape that clears the screen, a newline and a
// right-to-left override, in the 15 bytes a thread name holds.
const std::string kHostileName = "\xff\xfe\x1b[2J\n\u202E";
const std::string kHostileShown = "\\xFF\\xFE\\x1B[2J\\x0A\\u{202E}";

// A thread of the test's own, named kHostileName while it lives.
class CHostileThread {
public:
	CHostileThread() :
		fThread([this] { Run(); })
	{
		std::unique_lock<std::mutex> lock(fLock);
		fChanged.wait(lock, [this] { return fId != 0; });
		pthread_setname_np(fThread.native_handle(), kHostileName.c_str());
	}
	~CHostileThread()
	{
		{
			std::lock_guard<std::mutex> lock(fLock);
			fDone = true;
		}
		fChanged.notify_all();
		fThread.join();
	}
	std::string Path() const
	{
		return "/Teams/" + std::to_string(getpid()) + "/Threads/" + std::to_string(fId);
	}

private:
	void Run()
	{
		std::unique_lock<std::mutex> lock(fLock);
		fId = gettid();
		fChanged.notify_all();
		fChanged.wait(lock, [this] { return fDone; });
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	pid_t fId = 0;
	bool fDone = false;
	std::thread fThread;
};

bool is_valid_utf8(const std::string& text)
{
	return valid_utf8(text) == text;
}

TEST(CliSystemText, AHostileThreadNameBreaksNoOutput)
{
	CHostileThread thread;
	const std::string team = "/Teams/" + std::to_string(getpid());
	const std::string cpu = thread.Path() + "/CPU Usage";

	Outcome text = run_vantora({"tree", team + "/Threads"});
	ASSERT_EQ(text.exitCode, 0) << text.err;
	EXPECT_EQ(text.out.find('\x1b'), std::string::npos);
	EXPECT_TRUE(is_valid_utf8(text.out));
	bool found = false;
	for (const std::string& line : lines_of(text.out)) {
		// A newline in a name would start a line that is no node.
		EXPECT_EQ(line.find_first_not_of(' '), line.find('/')) << line;
		if (line.find(thread.Path() + "  ") != std::string::npos) {
			EXPECT_NE(line.find("\"" + kHostileShown + "\""), std::string::npos) << line;
			found = true;
		}
	}
	EXPECT_TRUE(found) << text.out;

	Outcome tree = run_vantora({"tree", thread.Path(), "--json"});
	ASSERT_EQ(tree.exitCode, 0) << tree.err;
	nlohmann::json node = nlohmann::json::parse(tree.out, nullptr, false);
	ASSERT_TRUE(node.is_object()) << tree.out;
	EXPECT_EQ(node["display_name"], valid_utf8(kHostileName));

	for (const char* format : {"--json", "--csv"}) {
		Outcome watch = run_vantora({"watch", cpu, "--count", "1", "--interval", "0.05", format});
		ASSERT_EQ(watch.exitCode, 0) << format << ": " << watch.err;
		EXPECT_TRUE(is_valid_utf8(watch.out)) << format;
		if (std::string(format) == "--json") {
			EXPECT_EQ(json_lines(watch.out).size(), 1u) << watch.out;
		}
	}
	Outcome get = run_vantora({"get", cpu, "--json", "--interval", "0.05"});
	ASSERT_EQ(get.exitCode, 0) << get.err;
	EXPECT_EQ(json_lines(get.out).size(), 1u) << get.out;
	// Text names the thread beside its path, visibly.
	Outcome named = run_vantora({"get", cpu, "--interval", "0.05"});
	ASSERT_EQ(named.exitCode, 0) << named.err;
	EXPECT_EQ(named.out.rfind(cpu + "  \"CPU Usage of " + kHostileShown + "\"  ", 0), 0u)
		<< named.out;
}

TEST(CliSystemText, AFileNameReachesNoTerminalRaw)
{
	CScratch scratch;
	std::string hostile = scratch / "\x1b]0;owned\a\x1b[2J";
	Outcome run = run_vantora({"watch", "--load", hostile, "--count", "1"});
	EXPECT_EQ(run.exitCode, 1);
	EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
	EXPECT_NE(run.err.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << run.err;
}

} // namespace
