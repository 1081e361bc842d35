// The parsers of the machine's own files: pressure, diskstats, net/dev and
// a control group's cpu.stat, io.stat and one-value files.
#include "platform/linux/CgroupCpuStat.h"
#include "platform/linux/CgroupIoStat.h"
#include "platform/linux/CgroupValue.h"
#include "platform/linux/DiskStats.h"
#include "platform/linux/NetDev.h"
#include "platform/linux/Pressure.h"
#include "platform/linux/ProcCgroup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantora {
namespace {

std::string fixture(const std::string& path)
{
	std::ifstream file(std::string(VANTORA_TEST_FIXTURES) + "/machine/" + path);
	EXPECT_TRUE(file.good()) << path;
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

TEST(Pressure, ReadsTheTotalsOfEitherLine)
{
	struct Case {
		const char* text;
		uint64 some;
		uint64 full;
		bool hasSome;
		bool hasFull;
	} cases[] = {
		{"some avg10=0.12 avg60=0.64 avg300=2.42 total=25830724\n"
		 "full avg10=0.00 avg60=0.00 avg300=0.00 total=7\n",
			25830724, 7, true, true},
		// irq's file: "full" alone.
		{"full avg10=0.00 avg60=0.00 avg300=0.00 total=12\n", 0, 12, false, true},
		{"some total=18446744073709551615", UINT64_MAX, 0, true, false},
	};
	for (const Case& c : cases) {
		PressureTotals totals;
		ASSERT_EQ(parse_pressure(c.text, totals), B_OK) << c.text;
		EXPECT_EQ(totals.someMicroseconds, c.some) << c.text;
		EXPECT_EQ(totals.fullMicroseconds, c.full) << c.text;
		EXPECT_EQ(totals.hasSome, c.hasSome) << c.text;
		EXPECT_EQ(totals.hasFull, c.hasFull) << c.text;
	}
	PressureTotals totals;
	for (const char* bad : {"", "\n", "some avg10=0.00\n", "some total=x\n",
			 "some total=1\nsome total=2\n", "half total=1\n", "some total=1 total=2\n"})
		EXPECT_EQ(parse_pressure(bad, totals), B_BAD_DATA) << bad;
}

TEST(DiskStats, ReadsEveryKernelsLineLength)
{
	std::vector<DiskStat> disks;
	ASSERT_EQ(parse_diskstats(fixture("proc/diskstats"), disks), B_OK);
	ASSERT_EQ(disks.size(), 13u);
	// 11 fields (before 4.18), 15 (discards), 17 (flushes) are all read.
	const DiskStat& sda = disks[3];
	EXPECT_EQ(sda.name, "sda");
	EXPECT_EQ(sda.reads, 5132u);
	EXPECT_EQ(sda.sectorsRead, 375018u);
	EXPECT_EQ(sda.writes, 9014u);
	EXPECT_EQ(sda.sectorsWritten, 525938u);
	EXPECT_EQ(sda.inFlight, 2u);
	EXPECT_EQ(sda.busyMilliseconds, 9472u);
	EXPECT_EQ(disks[7].name, "nvme0n1");
	EXPECT_EQ(disks[7].busyMilliseconds, 624372u);
	// "/" in the kernel's name reads as /sys/block spells it.
	EXPECT_EQ(disks[9].name, "cciss!c0d0");

	for (const char* bad : {"8 0 sda 1 2 3\n", "8 0 sda 1 2 3 4 5 6 7 8 9 10 x\n",
			 "8 x sda 1 2 3 4 5 6 7 8 9 10 11\n", "8 0 sda 1 2 3 4 5 6 7 8 9 10 11 -1\n"}) {
		EXPECT_EQ(parse_diskstats(bad, disks), B_BAD_DATA) << bad;
		EXPECT_TRUE(disks.empty());
	}
}

TEST(DiskStats, KeepsWholeDisksOnly)
{
	std::vector<DiskStat> disks;
	ASSERT_EQ(parse_diskstats(fixture("proc/diskstats"), disks), B_OK);
	keep_whole_disks(disks);
	std::vector<std::string> names;
	for (const DiskStat& disk : disks)
		names.push_back(disk.name);
	// No loop, ram, zram or floppy; no partition of a listed disk; sdp's
	// partition is sdp1, a device mapper's name ends in a digit of its own.
	EXPECT_EQ(names, (std::vector<std::string>{"sda", "sdp", "nvme0n1", "cciss!c0d0", "dm-0"}));

	// A partition whose disk is not listed is all there is of that device.
	disks = {{"sdb1"}, {"nvme1n1p3"}, {"md0"}, {"mmcblk0"}, {"mmcblk0p1"}, {"loop"}};
	keep_whole_disks(disks);
	names.clear();
	for (const DiskStat& disk : disks)
		names.push_back(disk.name);
	EXPECT_EQ(names, (std::vector<std::string>{"sdb1", "nvme1n1p3", "md0", "mmcblk0", "loop"}));
}

TEST(NetDev, ReadsEveryInterfaceWhateverItsName)
{
	std::vector<NetDevEntry> interfaces;
	ASSERT_EQ(parse_net_dev(fixture("proc/net/dev"), interfaces), B_OK);
	ASSERT_EQ(interfaces.size(), 4u);
	const NetDevEntry& eth0 = interfaces[1];
	EXPECT_EQ(eth0.name, "eth0");
	EXPECT_EQ(eth0.receivedBytes, 98765432u);
	EXPECT_EQ(eth0.receivedPackets, 81234u);
	EXPECT_EQ(eth0.receivedErrors, 2u);
	EXPECT_EQ(eth0.receivedDrops, 7u);
	EXPECT_EQ(eth0.sentBytes, 12345678u);
	EXPECT_EQ(eth0.sentPackets, 45678u);
	EXPECT_EQ(eth0.sentErrors, 1u);
	EXPECT_EQ(eth0.sentDrops, 3u);
	// A name with a dot, and one with a dash whose colon touches a number.
	EXPECT_EQ(interfaces[2].name, "eth0.100");
	EXPECT_EQ(interfaces[2].sentBytes, 2048u);
	EXPECT_EQ(interfaces[3].name, "br-1a2b");
	EXPECT_EQ(interfaces[3].receivedBytes, 18446744073709551000u);
	EXPECT_EQ(interfaces[3].sentBytes, UINT64_MAX);

	std::string header = "h1\nh2\n";
	for (std::string bad : {"eth0: 1 2 3\n", "eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 x\n",
			 "eth0: 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n",
			 ": 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n",
			 "eth0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"}) {
		EXPECT_EQ(parse_net_dev(header + bad, interfaces), B_BAD_DATA) << bad;
		EXPECT_TRUE(interfaces.empty());
	}
	// The headers alone: no interface, which is no error.
	EXPECT_EQ(parse_net_dev(header, interfaces), B_OK);
	EXPECT_TRUE(interfaces.empty());
}

TEST(CgroupFiles, ReadTheirValues)
{
	CgroupCpuStat cpu;
	ASSERT_EQ(
		parse_cgroup_cpu_stat(fixture("sys/fs/cgroup/system.slice/ssh.service/cpu.stat"), cpu),
		B_OK);
	EXPECT_EQ(cpu.usageMicroseconds, 1403922u);
	EXPECT_EQ(cpu.userMicroseconds, 935841u);
	EXPECT_EQ(cpu.systemMicroseconds, 468081u);
	for (const char* bad :
		{"", "user_usec 1\n", "usage_usec x\n", "usage_usec 1\nusage_usec 2\n", "usage_usec 1 2\n"})
		EXPECT_EQ(parse_cgroup_cpu_stat(bad, cpu), B_BAD_DATA) << bad;

	CgroupIoStat io;
	// Summed over the devices.
	ASSERT_EQ(
		parse_cgroup_io_stat(fixture("sys/fs/cgroup/system.slice/ssh.service/io.stat"), io), B_OK);
	EXPECT_EQ(io.readBytes, 1459200u + 40800u);
	EXPECT_EQ(io.writtenBytes, 314773504u + 4096u);
	// Before the group's first I/O the file is empty.
	ASSERT_EQ(parse_cgroup_io_stat("", io), B_OK);
	EXPECT_EQ(io.readBytes, 0u);
	for (const char* bad : {"8 rbytes=1\n", "8:0 rbytes\n", "8:0 rbytes=x\n", "x:0 rbytes=1\n"})
		EXPECT_EQ(parse_cgroup_io_stat(bad, io), B_BAD_DATA) << bad;

	struct Case {
		const char* text;
		status_t status;
		uint64 value;
	} values[] = {{"536870912\n", B_OK, 536870912}, {"max\n", B_OK, UINT64_MAX}, {"0", B_OK, 0},
		{"", B_BAD_DATA, 0}, {"12 13\n", B_BAD_DATA, 0}, {"1\n2\n", B_BAD_DATA, 0},
		{"-1\n", B_BAD_DATA, 0}, {"maximum\n", B_BAD_DATA, 0}};
	for (const Case& c : values) {
		uint64 value = 0;
		EXPECT_EQ(parse_cgroup_value(c.text, value), c.status) << c.text;
		if (c.status == B_OK) {
			EXPECT_EQ(value, c.value) << c.text;
		}
	}
}

TEST(ProcCgroup, TakesTheUnifiedTreesLine)
{
	struct Case {
		const char* text;
		status_t status;
		const char* path;
		bool removed;
	} cases[] = {
		{"0::/system.slice/ssh.service\n", B_OK, "/system.slice/ssh.service", false},
		{"0::/\n", B_OK, "/", false},
		// Beside first-version hierarchies; a space and a ':' are the path's.
		{"4:memory:/user.slice\n1:name=systemd:/x\n0::/user.slice/app session:2\n", B_OK,
			"/user.slice/app session:2", false},
		// A group removed under an ending task.
		{"0::/system.slice/gone.service (deleted)\n", B_OK, "/system.slice/gone.service", true},
		// A host with first-version hierarchies only, and one with none.
		{"12:cpu,cpuacct:/user.slice\n1:name=systemd:/\n", B_NOT_SUPPORTED, "", false},
		{"", B_NOT_SUPPORTED, "", false},
		// A name holding a line end splits its line; no path is made up.
		{"0::/a\nb\n", B_BAD_DATA, "", false},
		{"0::/a\n0::/b\n", B_BAD_DATA, "", false},
		{"0::relative\n", B_BAD_DATA, "", false},
		{"x::/a\n", B_BAD_DATA, "", false},
		{"0:/a\n", B_BAD_DATA, "", false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		ProcCgroup group;
		EXPECT_EQ(parse_proc_cgroup(c.text, group), c.status);
		if (c.status == B_OK) {
			EXPECT_EQ(group.path, c.path);
			EXPECT_EQ(group.removed, c.removed);
		}
	}
}

} // namespace
} // namespace vantora
