// The machine's load, pressure, disks, interfaces and control groups from
// recorded trees, through the kits.
#include "ProcTree.h"

#include "support/ScriptedSystemSource.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vantora {
namespace {

using test::CInstalledTree;
using test::CTemporaryTree;

// Points the system source at a recorded machine, or at a scripted one, and checks what the public
// kit calls answer against numbers known beforehand. The tests on recorded trees hold a
// CInstalledTree while they ask, since its destructor puts the previous source back. Walks are
// gathered into vectors, so a test compares the order of the entries as well as their names. The
// last test uses a scripted source instead, because that one counts its calls and can show which
// answers a sampling tick reuses.
std::string machine_tree(const char* name = "machine")
{
	return std::string(VANTORA_TEST_FIXTURES) + "/" + name;
}

// Record is deduced from the walking function passed in, so disks and interfaces share this loop.
// Any status but B_OK ends it and is dropped, so a walk that fails midway just gives a shorter
// list.
template <typename Record>
std::vector<std::string> names(status_t (*next)(int32*, Record*))
{
	std::vector<std::string> found;
	int32 cookie = 0;
	Record record;
	while (next(&cookie, &record) == B_OK)
		found.push_back(record.name);
	return found;
}

// Gathers the direct children of parent. The status that stopped the walk goes to end when the
// caller wants it: an empty list alone does not tell a group without children from one that is
// missing or a system without groups.
std::vector<std::string> group_paths(const char* parent, status_t* end = nullptr)
{
	std::vector<std::string> found;
	int32 cookie = 0;
	group_info info;
	status_t status;
	while ((status = get_next_group_info(parent, &cookie, &info)) == B_OK)
		found.push_back(info.path);
	if (end != nullptr)
		*end = status;
	return found;
}

TEST(RecordedMachine, LoadAndPressure)
{
	CInstalledTree tree(machine_tree());
	system_load_info load;
	ASSERT_EQ(get_system_load(&load), B_OK);
	// EXPECT_FLOAT_EQ allows for rounding, as 1.52 has no exact binary form.
	EXPECT_FLOAT_EQ(load.load_average[0], 1.52f);
	EXPECT_FLOAT_EQ(load.load_average[1], 0.98f);
	EXPECT_FLOAT_EQ(load.load_average[2], 0.40f);
	EXPECT_EQ(load.runnable_tasks, 3);
	EXPECT_EQ(load.total_tasks, 412);

	pressure_info pressure;
	ASSERT_EQ(get_pressure_info(B_PRESSURE_IO, &pressure), B_OK);
	EXPECT_EQ(pressure.some_total, 901234);
	EXPECT_EQ(pressure.full_total, 812345);
	EXPECT_TRUE(pressure.has_some && pressure.has_full);
	// The tree has no irq file, as a kernel without IRQ time accounting.
	EXPECT_EQ(get_pressure_info(B_PRESSURE_IRQ, &pressure), B_NOT_SUPPORTED);
	EXPECT_EQ(get_pressure_info(B_PRESSURE_CPU, nullptr), B_BAD_VALUE);
}

TEST(RecordedMachine, DisksAndInterfacesByWalkAndByName)
{
	CInstalledTree tree(machine_tree());
	// A digit at the end does not make a partition: nvme0n1 and dm-0 are listed as disks, while
	// sda1 is refused below.
	EXPECT_EQ(names(get_next_disk_info),
		(std::vector<std::string>{"sda", "sdp", "nvme0n1", "cciss!c0d0", "dm-0"}));
	disk_info disk;
	ASSERT_EQ(get_disk_info("sda", &disk), B_OK);
	// The kernel counts sectors of 512 bytes whatever the disk's own sector size, so 375018
	// sectors are 192009216 bytes.
	EXPECT_EQ(disk.read_bytes, 375018u * 512);
	EXPECT_EQ(disk.written_bytes, 525938u * 512);
	EXPECT_EQ(disk.reads, 5132u);
	EXPECT_EQ(disk.writes, 9014u);
	EXPECT_EQ(disk.busy_milliseconds, 9472u);
	EXPECT_EQ(disk.in_flight, 2u);
	// The kernel writes a slash in a device name as an exclamation mark in sysfs. The kits keep
	// that spelling, and the form with the slash finds nothing.
	ASSERT_EQ(get_disk_info("cciss!c0d0", &disk), B_OK);
	EXPECT_EQ(disk.reads, 1200u);
	// Partitions are not disks of their own; unknown names are no disks.
	EXPECT_EQ(get_disk_info("sda1", &disk), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_disk_info("cciss/c0d0", &disk), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_disk_info(nullptr, &disk), B_BAD_VALUE);

	EXPECT_EQ(names(get_next_network_info),
		(std::vector<std::string>{"lo", "eth0", "eth0.100", "br-1a2b"}));
	network_info interface;
	ASSERT_EQ(get_network_info("br-1a2b", &interface), B_OK);
	// The highest unsigned 64-bit value must come through whole; a signed counter could not hold
	// it.
	EXPECT_EQ(interface.sent_bytes, UINT64_MAX);
	EXPECT_EQ(interface.received_drops, 1u);
	EXPECT_EQ(get_network_info("eth1", &interface), B_ENTRY_NOT_FOUND);
}

TEST(RecordedMachine, GroupsAsATree)
{
	CInstalledTree tree(machine_tree());
	// Only one level is listed: the ssh.service inside system.slice does not show up here.
	EXPECT_EQ(group_paths("/"),
		(std::vector<std::string>{"/init.scope", "/system.slice", "/user.slice"}));
	EXPECT_EQ(
		group_paths("/user.slice"), (std::vector<std::string>{"/user.slice/user 1000.slice"}));
	EXPECT_EQ(group_paths("/user.slice/user 1000.slice"),
		(std::vector<std::string>{"/user.slice/user 1000.slice/app session"}));
	status_t end;
	EXPECT_TRUE(group_paths("/system.slice/ssh.service", &end).empty());
	// B_BAD_VALUE is the ordinary end of a walk, here of a group without children. A malformed
	// path below gives the same status, so the two cannot be told apart by it.
	EXPECT_EQ(end, B_BAD_VALUE);
	EXPECT_TRUE(group_paths("/no.slice", &end).empty());
	EXPECT_EQ(end, B_ENTRY_NOT_FOUND);
	// No path leads out of the tree.
	for (const char* bad : {"", "system.slice", "/..", "/system.slice/../..", "//", "/a//b"}) {
		EXPECT_TRUE(group_paths(bad, &end).empty()) << bad;
		EXPECT_EQ(end, B_BAD_VALUE) << bad;
	}

	group_usage_info usage;
	ASSERT_EQ(get_group_usage_info("/system.slice/ssh.service", &usage), B_OK);
	EXPECT_TRUE(usage.has_cpu && usage.has_memory && usage.has_memory_limit && usage.has_io
		&& usage.has_process_count);
	// The total equals its two parts: 935841 + 468081 = 1403922 microseconds.
	EXPECT_EQ(usage.cpu_time, 1403922);
	EXPECT_EQ(usage.user_time, 935841);
	EXPECT_EQ(usage.kernel_time, 468081);
	EXPECT_EQ(usage.memory_bytes, 7340032u);
	EXPECT_EQ(usage.memory_limit, 536870912u);
	// The bytes of two devices are added up: 1459200 + 40800 = 1500000 read.
	EXPECT_EQ(usage.io_read_bytes, 1459200u + 40800u);
	EXPECT_EQ(usage.io_written_bytes, 314773504u + 4096u);
	EXPECT_EQ(usage.process_count, 3u);
	pressure_info pressure;
	ASSERT_EQ(
		get_group_pressure_info("/system.slice/ssh.service", B_PRESSURE_MEMORY, &pressure), B_OK);
	EXPECT_EQ(pressure.some_total, 345);
	ASSERT_EQ(get_group_pressure_info("/system.slice/ssh.service", B_PRESSURE_IO, &pressure), B_OK);
	EXPECT_EQ(pressure.full_total, 5432);
	EXPECT_EQ(get_group_pressure_info("/system.slice/ssh.service", B_PRESSURE_IRQ, &pressure),
		B_NOT_SUPPORTED);

	ASSERT_EQ(get_group_usage_info("/user.slice/user 1000.slice/app session", &usage), B_OK);
	EXPECT_EQ(usage.memory_limit, UINT64_MAX); // "max"
	// Zero bytes with has_io set means that the group did no I/O, which differs from the figure
	// being unknown.
	EXPECT_TRUE(usage.has_io);
	EXPECT_EQ(usage.io_read_bytes, 0u);
	// This group exists but has no pressure figures, hence B_NOT_SUPPORTED. A group that does not
	// exist gives B_ENTRY_NOT_FOUND, as /gone.scope does below.
	EXPECT_EQ(get_group_pressure_info(
				  "/user.slice/user 1000.slice/app session", B_PRESSURE_MEMORY, &pressure),
		B_NOT_SUPPORTED);

	// The root group keeps no memory.current of its own.
	ASSERT_EQ(get_group_usage_info("/", &usage), B_OK);
	// About 5491 seconds in microseconds, more than 32 bits can hold.
	EXPECT_EQ(usage.cpu_time, 5490718761);
	EXPECT_FALSE(usage.has_memory);
	EXPECT_FALSE(usage.has_process_count);
	ASSERT_EQ(get_group_pressure_info("/", B_PRESSURE_MEMORY, &pressure), B_OK);
	EXPECT_EQ(pressure.some_total, 100);
	EXPECT_EQ(
		get_group_pressure_info("/gone.scope", B_PRESSURE_MEMORY, &pressure), B_ENTRY_NOT_FOUND);

	EXPECT_EQ(get_group_usage_info("/gone.scope", &usage), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_group_usage_info("/../../proc", &usage), B_BAD_VALUE);
}

TEST(RecordedMachine, AGroupThatEndsAfterTheWalkHasNoUsage)
{
	CTemporaryTree copy;
	// The test deletes a group's directory, so it works on a copy and leaves the recording whole.
	std::filesystem::copy(machine_tree(), copy.Root(), std::filesystem::copy_options::recursive);
	// Declared after the copy and so destroyed before it: the previous source is back before the
	// directory is removed.
	CInstalledTree tree(copy.Root());
	ASSERT_EQ(
		group_paths("/system.slice"), (std::vector<std::string>{"/system.slice/ssh.service"}));
	std::filesystem::remove_all(copy.Root() + "/sys/fs/cgroup/system.slice/ssh.service");
	group_usage_info usage;
	EXPECT_EQ(get_group_usage_info("/system.slice/ssh.service", &usage), B_ENTRY_NOT_FOUND);
}

TEST(RecordedMachine, WithoutPressureAccountingOrAUnifiedTree)
{
	CInstalledTree tree(machine_tree("machine-v1"));
	pressure_info pressure;
	// Each resource is tried, so that none of them is answered with zeros where the kernel keeps
	// no figures.
	for (pressure_resource resource :
		{B_PRESSURE_CPU, B_PRESSURE_MEMORY, B_PRESSURE_IO, B_PRESSURE_IRQ})
		EXPECT_EQ(get_pressure_info(resource, &pressure), B_NOT_SUPPORTED) << resource;
	status_t end;
	EXPECT_TRUE(group_paths("/", &end).empty());
	EXPECT_EQ(end, B_NOT_SUPPORTED);
	group_usage_info usage;
	EXPECT_EQ(get_group_usage_info("/", &usage), B_NOT_SUPPORTED);
	// What the tree does have still reads.
	EXPECT_EQ(names(get_next_disk_info), (std::vector<std::string>{"sda"}));
	EXPECT_TRUE(names(get_next_network_info).empty());
}

// Every provider of every disk asks in the same tick: one listing answers.
TEST(MachineQueries, OneListingPerTickAnswersEveryName)
{
	test::CScopedScriptedSource source;
	source->AddDisk("sda").reads = 1;
	source->AddDisk("sdb").reads = 2;
	source->AddInterface("eth0").sent_bytes = 3;
	source->AddGroup("/a").usage.cpu_time = 4;
	disk_info disk;
	network_info interface;
	group_usage_info usage;

	// From here until the next tick begins, the answers come from the first listing of each kind.
	// The three rounds ask for disks six times and the walk goes over them again, yet ListDisks is
	// called once.
	begin_sampling_tick();
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(get_disk_info("sda", &disk), B_OK);
		ASSERT_EQ(get_disk_info("sdb", &disk), B_OK);
		ASSERT_EQ(get_network_info("eth0", &interface), B_OK);
		ASSERT_EQ(get_group_usage_info("/a", &usage), B_OK);
	}
	EXPECT_EQ(names(get_next_disk_info), (std::vector<std::string>{"sda", "sdb"}));
	EXPECT_EQ(source->calls["ListDisks"], 1);
	EXPECT_EQ(source->calls["ListNetworkInterfaces"], 1);
	EXPECT_EQ(source->calls["GetGroupUsage"], 1);

	// A disk that comes is found by the next tick; one that goes is gone.
	source->AddDisk("sdc");
	source->RemoveDisk("sda");
	// The tick's listing was made before sdc came, so sdc stays unknown until the next tick
	// begins.
	EXPECT_EQ(get_disk_info("sdc", &disk), B_ENTRY_NOT_FOUND);
	begin_sampling_tick();
	EXPECT_EQ(get_disk_info("sdc", &disk), B_OK);
	EXPECT_EQ(get_disk_info("sda", &disk), B_ENTRY_NOT_FOUND);
	// The tick is not bound to this test's scope; left open, it would go on answering from what it
	// had read.
	end_sampling_ticks();

	// Outside ticks every question reads afresh.
	int before = source->calls["ListDisks"];
	get_disk_info("sdb", &disk);
	get_disk_info("sdb", &disk);
	EXPECT_EQ(source->calls["ListDisks"], before + 2);
}

} // namespace
} // namespace vantora
