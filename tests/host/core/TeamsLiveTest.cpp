// /Teams of the real add-on on this machine, against the test's own
// process and threads and its own reading of /proc.
#include "host/core/AddOnLoader.h"
#include "host/core/CounterNamespace.h"

#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <OS.h>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace {

// Compares the /Teams branch of the counter namespace with what the kernel tells about the same
// processes. The fixture loads the add-on, registers its plugin and finds the /Teams root. One
// test checks the listed ids against two readings of /proc, the other goes down from this process
// to its threads and samples their counters. CTestThreads supplies the threads to look for and has
// to be constructed before the thread folder is read. Processes come and go meanwhile, so the
// comparisons leave room for that.
const std::string kAddOn = std::string(VANTORA_TEST_ADDON_DIR) + "/vantora_default.so";

// Entries whose names are all digits are the process ids. Given an error_code, the iterator's
// constructor does not throw, so a /proc that cannot be opened yields an empty set.
std::set<int32> proc_process_ids()
{
	std::set<int32> ids;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
		std::string name = entry.path().filename().string();
		// all_of is true of an empty name, on which stoi would throw, hence the first check. The
		// lambda takes unsigned char because isdigit is undefined for negative values.
		if (!name.empty()
			&& std::all_of(name.begin(), name.end(), [](unsigned char c) { return isdigit(c); }))
			ids.insert(std::stoi(name));
	}
	return ids;
}

// "VmRSS:	   12345 kB"
double proc_own_rss_kilobytes()
{
	std::ifstream status("/proc/self/status");
	std::string key;
	// Reads word by word. After any other key the rest of the line is skipped, so that the next
	// word is a key again; -1 is returned when no such line turns up.
	while (status >> key) {
		if (key == "VmRSS:") {
			double kilobytes = -1;
			status >> kilobytes;
			return kilobytes;
		}
		status.ignore(4096, '\n');
	}
	return -1;
}

// Searches the direct children only. A null node gives null, so the result of a failed lookup can
// be passed straight in.
IPerformanceCounter* child_named(IPerformanceCounter* node, const std::string& internalName)
{
	for (long i = 0; node != nullptr && i < node->CountChildren(); i++) {
		IPerformanceCounter* child = node->ChildAt(i);
		if (child != nullptr && internalName == child->InternalName())
			return child;
	}
	return nullptr;
}

// Counts the calling thread's CPU time alone, so it stands still while that thread sleeps. 2 s and
// 500000000 ns give 2500000.
bigtime_t own_thread_cpu_microseconds()
{
	timespec now{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return now.tv_sec * 1000000LL + now.tv_nsec / 1000;
}

// Two named threads of this process: one that spins and one that waits.
class CTestThreads {
public:
	CTestThreads()
	{
		fBusy = std::thread([this] {
			// The name is set before the id is stored: once the constructor sees an id other than
			// 0, the name is in place too. Linux allows 15 characters, and both names fit.
			pthread_setname_np(pthread_self(), "vantora-busy");
			fBusyId = static_cast<thread_id>(syscall(SYS_gettid));
			while (!fStop) {
				fBusyTime = own_thread_cpu_microseconds();
			}
		});
		fIdle = std::thread([this] {
			pthread_setname_np(pthread_self(), "vantora-idle");
			fIdleId = static_cast<thread_id>(syscall(SYS_gettid));
			while (!fStop)
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
		});
		// Worked for a few clock ticks before the first sample, so that the
		// first sample already finds a starting point above zero.
		while (fBusyId == 0 || fIdleId == 0 || fBusyTime < 50000)
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}

	~CTestThreads()
	{
		// Has to come before the joins, as both loops end only on this flag. Destroying a
		// std::thread that is still joinable would terminate the process.
		fStop = true;
		fBusy.join();
		fIdle.join();
	}

	thread_id BusyId() const { return fBusyId; }
	thread_id IdleId() const { return fIdleId; }

private:
	// Atomic because one thread writes these while another reads them. An id of 0 means that its
	// thread has not started its work yet.
	std::atomic<bool> fStop{false};
	std::atomic<thread_id> fBusyId{0};
	std::atomic<thread_id> fIdleId{0};
	std::atomic<bigtime_t> fBusyTime{0};
	std::thread fBusy;
	std::thread fIdle;
};

class TeamsLive : public testing::Test {
protected:
	void SetUp() override
	{
		vantora::test::system_info_script() = {};
		team_info info;
		if (get_team_info(getpid(), &info) == B_NOT_SUPPORTED)
			GTEST_SKIP() << "this platform does not read the system's state yet";
		std::string problem;
		ASSERT_EQ(fLoader.Load(kAddOn, problem), B_OK) << problem;
		fNamespace.AddPlugin(fLoader.AddOns()[0].plugin);
		fNamespace.EnumChildren("/", &fRoots);
		// Keeps the root whose path is exactly /Teams. Without one fTeams stays null, and the
		// assertion below stops the test before its body uses the pointer.
		for (int32 i = 0; i < fRoots.CountItems(); i++) {
			auto* root = static_cast<IPerformanceCounter*>(fRoots.ItemAt(i));
			if (std::string(root->Path()) == "/Teams")
				fTeams = root;
		}
		ASSERT_NE(fTeams, nullptr);
	}

	// Samples twice, `pause` apart; the second value.
	static float SecondSample(IDataProvider* provider, std::chrono::milliseconds pause)
	{
		float value = -1;
		// The first call must give no value: usage is a difference between two readings, and this
		// one only sets the starting point. EXPECT is used because ASSERT cannot stand in a
		// function that returns a value.
		EXPECT_FALSE(provider->GetNextValue(value)) << provider->DisplayName().String();
		std::this_thread::sleep_for(pause);
		EXPECT_TRUE(provider->GetNextValue(value)) << provider->DisplayName().String();
		return value;
	}

	vantora::host::CAddOnLoader fLoader;
	vantora::host::CCounterNamespace fNamespace;
	CPointerList<IPerformanceCounter> fRoots{20};
	IPerformanceCounter* fTeams = nullptr;
};

TEST_F(TeamsLive, ListsEveryProcessInAscendingOrder)
{
	// The order matters: one reading of /proc before the count and one after it bracket the
	// listing in time.
	std::set<int32> before = proc_process_ids();
	long count = fTeams->CountChildren();
	std::set<int32> after = proc_process_ids();

	std::set<int32> listed;
	// Lies below any process id, so the first child passes the comparison. Since each id must be
	// greater than the last, a duplicate fails as well.
	int32 previous = -1;
	for (long i = 0; i < count; i++) {
		int32 id = std::stoi(fTeams->ChildAt(i)->InternalName());
		EXPECT_GT(id, previous);
		EXPECT_GT(std::string(fTeams->ChildAt(i)->Name()).size(), 0u) << id;
		previous = id;
		listed.insert(id);
		// Listed, so it lived at some moment of the walk: in a listing on
		// either side, or started and ended between them.
		if (before.count(id) == 0 && after.count(id) == 0) {
			EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(id))) << id;
		}
	}
	// Whatever lived all along was listed.
	for (int32 id : before) {
		if (after.count(id) != 0) {
			EXPECT_EQ(listed.count(id), 1u) << id;
		}
	}
}

TEST_F(TeamsLive, ShowsThisProcessWithItsThreadsAndTheirUsage)
{
	CTestThreads threads;
	IPerformanceCounter* team = child_named(fTeams, std::to_string(getpid()));
	ASSERT_NE(team, nullptr);
	// The link leads to the running executable, whose file name the team must carry as its name;
	// the process id is only the internal name.
	std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
	EXPECT_EQ(team->Name(), program);

	IPerformanceCounter* folder = child_named(team, "Threads");
	ASSERT_NE(folder, nullptr);
	IPerformanceCounter* busy = child_named(folder, std::to_string(threads.BusyId()));
	IPerformanceCounter* idle = child_named(folder, std::to_string(threads.IdleId()));
	ASSERT_NE(busy, nullptr);
	ASSERT_NE(idle, nullptr);
	EXPECT_STREQ(busy->Name(), "vantora-busy");
	EXPECT_STREQ(idle->Name(), "vantora-idle");
	// On Linux the main thread has the same id as its process, so the folder must hold that id
	// too.
	EXPECT_NE(child_named(folder, std::to_string(getpid())), nullptr);

	float threadCount = -1;
	ASSERT_TRUE(child_named(team, "Thread Count")->DataProvider()->GetNextValue(threadCount));
	// Both test threads run until the end of this test, so the two counts can be compared exactly.
	EXPECT_EQ(threadCount, static_cast<float>(folder->CountChildren()));

	float kilobytes = -1;
	double rss = proc_own_rss_kilobytes();
	ASSERT_TRUE(child_named(team, "Memory Usage")->DataProvider()->GetNextValue(kilobytes));
	// The two readings are taken a moment apart, so a quarter either way is allowed: with 20000
	// kB, anything from 15000 to 25000 passes.
	EXPECT_NEAR(kilobytes, rss, rss * 0.25);
	float images = -1;
	ASSERT_TRUE(child_named(team, "Image Count")->DataProvider()->GetNextValue(images));
	EXPECT_GE(images, 3); // the program, the C library, the loader at least

	// The busy thread keeps spinning through the 200 ms pause, so its own share and its team's
	// must both come out above zero.
	EXPECT_GT(SecondSample(
				  child_named(busy, "CPU Usage")->DataProvider(), std::chrono::milliseconds(200)),
		0);
	EXPECT_GT(SecondSample(
				  child_named(team, "CPU Usage")->DataProvider(), std::chrono::milliseconds(200)),
		0);
}

} // namespace
