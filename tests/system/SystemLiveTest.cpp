// The kits' machine totals on this machine, against the test's own reading
// of the same kernel files over the same interval: bytes a dd writes to a
// disk, bytes sent over loopback, and the CPU of a busy child in a control
// group the test makes.
#include "addons/system/GroupDataProvider.h"

#include "tests/support/Eventually.h"

#include "platform/internal/SystemSource.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const uint64 kMiB = 1 << 20;

// name -> {sectors written}: diskstats' seventh number after the name.
std::map<std::string, uint64> written_sectors()
{
	std::map<std::string, uint64> sectors;
	std::ifstream file("/proc/diskstats");
	std::string line;
	while (std::getline(file, line)) {
		std::istringstream fields(line);
		std::string major, minor, name;
		uint64 values[7] = {};
		fields >> major >> minor >> name;
		for (uint64& value : values)
			fields >> value;
		std::replace(name.begin(), name.end(), '/', '!');
		sectors[name] = values[6];
	}
	return sectors;
}

std::map<std::string, uint64> kit_written_bytes()
{
	std::map<std::string, uint64> bytes;
	int32 cookie = 0;
	disk_info disk;
	while (get_next_disk_info(&cookie, &disk) == B_OK)
		bytes[disk.name] = disk.written_bytes;
	return bytes;
}

TEST(SystemLive, DiskBytesWrittenByDd)
{
	std::string file = testing::TempDir() + "vantora-dd-" + std::to_string(getpid());
	std::map<std::string, uint64> kitBefore = kit_written_bytes();
	std::map<std::string, uint64> ownBefore = written_sectors();
	std::string command = "dd if=/dev/zero of='" + file
		+ "' bs=1M count=32 oflag=direct conv=fsync status=none 2>/dev/null";
	int status = system(command.c_str());
	std::map<std::string, uint64> kitAfter = kit_written_bytes();
	std::map<std::string, uint64> ownAfter = written_sectors();
	std::filesystem::remove(file);
	if (status != 0)
		GTEST_SKIP() << "dd with direct I/O failed in " << testing::TempDir()
					 << " (a filesystem without O_DIRECT?)";
	bool seen = false;
	for (const auto& [name, after] : kitAfter) {
		uint64 kit = after - kitBefore[name];
		uint64 own = (ownAfter[name] - ownBefore[name]) * 512;
		// The two readings are a few microseconds apart: what others write
		// in between is small beside 32 MiB.
		EXPECT_NEAR(double(kit), double(own), 4.0 * kMiB) << name;
		seen = seen || kit >= 32 * kMiB;
	}
	if (!seen)
		GTEST_SKIP() << "no whole disk counted the write (the folder is on no block device)";
}

uint64 own_loopback_received()
{
	std::ifstream file("/proc/net/dev");
	std::string line;
	while (std::getline(file, line)) {
		size_t colon = line.find(':');
		if (colon == std::string::npos)
			continue;
		std::string name = line.substr(0, colon);
		name.erase(0, name.find_first_not_of(' '));
		if (name == "lo")
			return std::stoull(line.substr(colon + 1));
	}
	return 0;
}

// Sends `bytes` to itself over a TCP connection on 127.0.0.1.
void loopback_transfer(size_t bytes)
{
	int listener = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(listener, 1), 0);
	ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
	std::thread receiver([listener, bytes] {
		int connection = accept(listener, nullptr, nullptr);
		std::string buffer(65536, '\0');
		size_t total = 0;
		while (total < bytes) {
			ssize_t got = read(connection, buffer.data(), buffer.size());
			if (got <= 0)
				break;
			total += static_cast<size_t>(got);
		}
		close(connection);
	});
	int sender = socket(AF_INET, SOCK_STREAM, 0);
	ASSERT_EQ(connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
	std::string chunk(65536, 'x');
	for (size_t sent = 0; sent < bytes;) {
		ssize_t put = write(sender, chunk.data(), chunk.size());
		ASSERT_GT(put, 0);
		sent += static_cast<size_t>(put);
	}
	close(sender);
	receiver.join();
	close(listener);
}

TEST(SystemLive, LoopbackBytesOfATransfer)
{
	network_info before, after;
	ASSERT_EQ(get_network_info("lo", &before), B_OK);
	uint64 ownBefore = own_loopback_received();
	loopback_transfer(16 * kMiB);
	ASSERT_EQ(get_network_info("lo", &after), B_OK);
	uint64 ownAfter = own_loopback_received();
	uint64 kit = after.received_bytes - before.received_bytes;
	EXPECT_GE(kit, 16 * kMiB);
	// Others' loopback traffic between the two readings is small beside it.
	EXPECT_NEAR(double(kit), double(ownAfter - ownBefore), 2.0 * kMiB);
	// Loopback sends what it receives.
	EXPECT_NEAR(double(after.sent_bytes - before.sent_bytes), double(kit), 2.0 * kMiB);
}

// A unified control-group tree this process may make groups in, or empty.
std::string writable_group_tree()
{
	std::ifstream mounts("/proc/self/mountinfo");
	std::string line;
	while (std::getline(mounts, line)) {
		size_t dash = line.find(" - ");
		if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0)
			continue;
		std::istringstream fields(line);
		std::string id, parent, device, root, mountPoint;
		fields >> id >> parent >> device >> root >> mountPoint;
		if (access(mountPoint.c_str(), W_OK) == 0)
			return mountPoint;
	}
	return {};
}

bigtime_t child_cpu_time(pid_t child)
{
	clockid_t clock;
	timespec time{};
	if (clock_getcpuclockid(child, &clock) != 0 || clock_gettime(clock, &time) != 0)
		return -1;
	return static_cast<bigtime_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

TEST(SystemLive, AGroupCountsTheCPUOfItsBusyChild)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "making a control group needs root";
	std::string tree = writable_group_tree();
	if (tree.empty())
		GTEST_SKIP() << "no writable cgroup2 mount";
	std::string name = "vantora-test-" + std::to_string(getpid());
	std::string directory = tree + "/" + name;
	ASSERT_TRUE(std::filesystem::create_directory(directory)) << directory;
	std::string path = "/" + name;

	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		volatile uint64 spin = 0;
		for (;;)
			spin = spin + 1;
	}
	std::ofstream(directory + "/cgroup.procs") << child << std::flush;
	group_usage_info start;
	ASSERT_EQ(get_group_usage_info(path.c_str(), &start), B_OK);
	bigtime_t childStart = child_cpu_time(child);
	ASSERT_TRUE(start.has_cpu);
	// The group counts what its tasks use from the move on.
	EXPECT_TRUE(
		vantora::test::eventually([&] { return child_cpu_time(child) - childStart >= 300000; }));
	group_usage_info end;
	ASSERT_EQ(get_group_usage_info(path.c_str(), &end), B_OK);
	bigtime_t childUsed = child_cpu_time(child) - childStart;
	bigtime_t groupUsed = end.cpu_time - start.cpu_time;
	EXPECT_NEAR(double(groupUsed), double(childUsed), 0.2 * double(childUsed));
	if (end.has_process_count) {
		EXPECT_EQ(end.process_count, 1u);
	}

	// Its provider gives values while the group lives, none once it is gone.
	CGroupDataProvider provider(path.c_str(), CGroupDataProvider::kCPUUsage);
	float value;
	EXPECT_FALSE(provider.GetNextValue(value));
	EXPECT_TRUE(vantora::test::eventually([&] { return provider.GetNextValue(value); }));
	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	EXPECT_TRUE(vantora::test::eventually([&] { return std::filesystem::remove(directory); }));
	EXPECT_FALSE(provider.GetNextValue(value));
	EXPECT_EQ(get_group_usage_info(path.c_str(), &end), B_ENTRY_NOT_FOUND);
}

// Within ticks a group's files stay open and are found by the order of the
// last tick: in any order, after a removal and a re-creation and after a
// tick that left groups out, each group still gives its own figures.
TEST(SystemLive, KeptGroupsAnswerForThemselvesAcrossTicks)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "making a control group needs root";
	std::string tree = writable_group_tree();
	if (tree.empty())
		GTEST_SKIP() << "no writable cgroup2 mount";
	std::string top = "/vantora-test-kept-" + std::to_string(getpid());
	std::vector<std::string> paths;
	for (int i = 0; i < 4; i++)
		paths.push_back(top + "/group" + std::to_string(i));
	for (const std::string& path : paths)
		ASSERT_TRUE(std::filesystem::create_directories(tree + path)) << path;

	// Only the busy child's group uses CPU time.
	const size_t busy = 2;
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		volatile uint64 spin = 0;
		for (;;)
			spin = spin + 1;
	}
	std::ofstream(tree + paths[busy] + "/cgroup.procs") << child << std::flush;
	group_usage_info usage;
	EXPECT_TRUE(vantora::test::eventually([&] {
		return get_group_usage_info(paths[busy].c_str(), &usage) == B_OK && usage.cpu_time > 0;
	}));

	// Each group's status, and whether its CPU time is the busy one's.
	auto tick = [&](const std::vector<size_t>& order) {
		vantora::begin_sampling_tick();
		std::string seen;
		for (size_t i : order) {
			status_t status = get_group_usage_info(paths[i].c_str(), &usage);
			pressure_info pressure;
			get_group_pressure_info(paths[i].c_str(), B_PRESSURE_MEMORY, &pressure);
			seen += std::to_string(i)
				+ (status != B_OK            ? "-"
						: usage.cpu_time > 0 ? "busy"
											 : "idle")
				+ " ";
		}
		return seen;
	};
	EXPECT_EQ(tick({0, 1, 2, 3}), "0idle 1idle 2busy 3idle ");
	EXPECT_EQ(tick({0, 1, 2, 3}), "0idle 1idle 2busy 3idle ");
	EXPECT_EQ(tick({3, 1, 2, 0}), "3idle 1idle 2busy 0idle ");
	ASSERT_TRUE(std::filesystem::remove(tree + paths[1]));
	EXPECT_EQ(tick({0, 1, 2, 3}), "0idle 1- 2busy 3idle ");
	ASSERT_TRUE(std::filesystem::create_directory(tree + paths[1]));
	EXPECT_EQ(tick({2, 1, 0, 3}), "2busy 1idle 0idle 3idle ");
	EXPECT_EQ(tick({0, 2}), "0idle 2busy ");
	EXPECT_EQ(tick({3, 2, 1, 0}), "3idle 2busy 1idle 0idle ");
	vantora::end_sampling_ticks();

	kill(child, SIGKILL);
	waitpid(child, nullptr, 0);
	for (const std::string& path : paths)
		EXPECT_TRUE(
			vantora::test::eventually([&] { return std::filesystem::remove(tree + path); }));
	std::filesystem::remove(tree + top);
}

} // namespace
