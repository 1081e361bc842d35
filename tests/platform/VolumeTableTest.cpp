/*
 * Checks how mount tables become volumes, using recorded or hand-written mount data and a scripted
 * probe in place of real filesystems. CLinuxVolumes takes a root path and owns its probe; List,
 * Get and Space answer from the proc files below that root, and tests change those files or the
 * probe between calls to see what is read anew. Later tests call build_volume_table,
 * CVolumeDeviceIds and volume_name directly. Ids follow the st_dev encoding where it fits a
 * non-negative 32-bit number, and the table gives out others where it does not.
 */
#include "platform/linux/VolumeTable.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/VolumeDeviceIds.h"
#include "platform/linux/VolumeName.h"

#include <Errors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace vantora {
namespace {

const std::string kDesktop = std::string(VANTORA_TEST_FIXTURES) + "/mounts/desktop";

struct ProbedVolume {
	// Total blocks, free blocks and block size, in that order: {1000, 250, 4096} is a volume of
	// 4096000 bytes with 1024000 free.
	VolumeStats stats;
	std::string label;
};

// Sizes and labels by path; a path it does not know cannot be probed.
class CScriptedProbe : public IVolumeProbe {
public:
	std::map<std::string, ProbedVolume> volumes;
	// Paths given to Stats, in order and including those that failed. Label does not add to it, so
	// its size counts Stats calls alone.
	std::vector<std::string> asked;

	status_t Stats(const std::string& path, VolumeStats& stats) override
	{
		asked.push_back(path);
		auto found = volumes.find(path);
		if (found == volumes.end())
			return B_ENTRY_NOT_FOUND;
		stats = found->second.stats;
		return B_OK;
	}
	std::string Label(const std::string& path) override
	{
		auto found = volumes.find(path);
		return found != volumes.end() ? found->second.label : "";
	}
};

// Every device-backed mount point of the desktop tree answers, with 1000
// blocks of 4 KiB, 250 of them free, except the empty one.
std::unique_ptr<CScriptedProbe> desktop_probe()
{
	auto probe = std::make_unique<CScriptedProbe>();
	for (const char* point : {"/", "/boot/efi", "/media/user/My Disk", "/snap/core/1", "/mnt/usb",
			 "/mnt/big\tminor", "/mnt/empty", "/mnt/backup", "/export/data"})
		probe->volumes[kDesktop + point] = {{1000, 250, 4096}, ""};
	// Still backed by a device and still answering, but with no blocks: this is the case that must
	// come out as not persistent.
	probe->volumes[kDesktop + "/mnt/empty"].stats.blocks = 0;
	probe->volumes[kDesktop + "/mnt/backup"].label = "Backup/2024";
	return probe;
}

// Gives the first entry at a mount point, or null. Where two mounts share a point, as at /mnt/usb,
// the second needs a loop of its own. The pointer goes into the vector and is void once that is
// refilled.
const VolumeEntry* find_entry(const std::vector<VolumeEntry>& volumes, const char* mountPoint)
{
	for (const VolumeEntry& volume : volumes) {
		if (std::string(volume.mountPoint) == mountPoint)
			return &volume;
	}
	return nullptr;
}

TEST(LinuxVolumes, ListsADesktopsMountTableOncePerDevice)
{
	auto owned = desktop_probe();
	// Taken before the move: the volumes object owns the probe afterwards, and this reference is
	// the test's way to see what was asked. It must not be used once volumes is gone.
	CScriptedProbe& probe = *owned;
	CLinuxVolumes volumes(kDesktop, std::move(owned));
	std::vector<VolumeEntry> list;
	ASSERT_EQ(volumes.List(list), B_OK);
	// 18 mounts, the root's bind mount folded into the root.
	ASSERT_EQ(list.size(), 17u);
	EXPECT_EQ(find_entry(list, "/export/data"), nullptr);

	struct {
		const char* mountPoint;
		const char* name;
		bool persistent;
	} expected[] = {
		{"/", "nvme0n1p2", true}, // unlabelled root: its device
		{"/boot/efi", "efi", true},
		{"/media/user/My Disk", "My Disk", true}, // escaped, fuseblk
		{"/snap/core/1", "1", true},
		{"/mnt/big\tminor", "big\tminor", true},
		{"/mnt/backup", "Backup-2024", true}, // label with "/"
		{"/mnt/empty", "empty", false}, // no blocks
		{"/proc", "proc", false},
		{"/dev", "dev", false},
		{"/dev/shm", "shm", false},
		{"/sys/fs/cgroup", "cgroup", false},
		{"/home/user/remote", "remote", false}, // fuse.sshfs
		{"/mnt/nfs", "nfs", false},
		{"/var/lib/docker/overlay2/abc/merged", "merged", false},
	};
	for (const auto& e : expected) {
		const VolumeEntry* entry = find_entry(list, e.mountPoint);
		ASSERT_NE(entry, nullptr) << e.mountPoint;
		EXPECT_STREQ(entry->name, e.name) << e.mountPoint;
		EXPECT_EQ(entry->persistent, e.persistent) << e.mountPoint;
		EXPECT_GE(entry->device, 0) << e.mountPoint;
	}
	// Major 259 is 0x103, shifted left by 8 bits, with minor 2 in the low byte.
	EXPECT_EQ(list[0].device, 0x10302); // 259:2 as st_dev
	EXPECT_TRUE(find_entry(list, "/snap/core/1")->readOnly);
	EXPECT_FALSE(list[0].readOnly);
	// The minor past 2^19 would be negative as st_dev: it comes from the table.
	EXPECT_EQ(find_entry(list, "/mnt/big\tminor")->device, INT32_MAX);
	// Filesystems without a device are never probed: statvfs could hang there.
	for (const std::string& path : probe.asked)
		EXPECT_EQ(path.find("/mnt/nfs"), std::string::npos) << path;

	// At /mnt/usb the xfs (8:49) mounted over the ext4 (8:33) hides it.
	int atUsb = 0;
	for (const VolumeEntry& entry : list) {
		if (std::string(entry.mountPoint) == "/mnt/usb") {
			atUsb++;
			EXPECT_STREQ(entry.name, "usb");
			// 0x831 is 8:49, the mount on top. The ext4 beneath is still listed, under the same
			// name, but does not count as persistent because its path leads to the other
			// filesystem.
			EXPECT_EQ(entry.persistent, entry.device == 0x831) << entry.device;
		}
	}
	EXPECT_EQ(atUsb, 2);

	VolumeSpace space;
	ASSERT_EQ(volumes.Space(list[0].device, space), B_OK);
	// The probe speaks in blocks and VolumeSpace in bytes, so both figures are multiplied by the
	// block size.
	EXPECT_EQ(space.capacity, 1000 * 4096);
	EXPECT_EQ(space.freeBytes, 250 * 4096);
	VolumeEntry entry;
	ASSERT_EQ(volumes.Get(list[0].device, entry), B_OK);
	EXPECT_STREQ(entry.name, "nvme0n1p2");
	EXPECT_EQ(volumes.Get(12345, entry), B_DEV_BAD_DRIVE_NUM);
	EXPECT_EQ(volumes.Space(12345, space), B_DEV_BAD_DRIVE_NUM);
}

TEST(LinuxVolumes, EachMountedZfsDatasetIsAPersistentVolume)
{
	const std::string zfs = std::string(VANTORA_TEST_FIXTURES) + "/mounts/zfs";
	auto owned = std::make_unique<CScriptedProbe>();
	CScriptedProbe& probe = *owned;
	// The network mount /mnt/nas is left out on purpose; the loop at the end checks that it was
	// not even asked for.
	for (const char* point : {"/", "/boot", "/boot/efi", "/home", "/home/user", "/var/lib/docker"})
		probe.volumes[zfs + point] = {{1000, 250, 4096}, ""};
	CLinuxVolumes volumes(zfs, std::move(owned));
	std::vector<VolumeEntry> list;
	ASSERT_EQ(volumes.List(list), B_OK);

	struct {
		const char* mountPoint;
		const char* name;
		bool persistent;
	} expected[] = {
		{"/", "debian", true}, // the root dataset, rpool/ROOT/debian
		{"/boot", "boot", true},
		{"/boot/efi", "efi", true},
		{"/home", "home", true},
		{"/home/user", "user", true},
		{"/var/lib/docker", "docker", true},
		{"/run", "run", false},
		{"/tmp", "tmp", false},
		{"/mnt/nas", "nas", false},
	};
	for (const auto& e : expected) {
		const VolumeEntry* entry = find_entry(list, e.mountPoint);
		ASSERT_NE(entry, nullptr) << e.mountPoint;
		EXPECT_STREQ(entry->name, e.name) << e.mountPoint;
		EXPECT_EQ(entry->persistent, e.persistent) << e.mountPoint;
	}
	for (const std::string& path : probe.asked)
		EXPECT_EQ(path.find("/mnt/nas"), std::string::npos) << path;
}

TEST(LinuxVolumes, NeverMeasuresAHiddenMountThroughItsPath)
{
	auto probe = desktop_probe();
	// Figures unlike the other volumes' 1000 blocks of 4096, so that 7 * 512 = 3584 can only have
	// come from asking this path.
	probe->volumes[kDesktop + "/mnt/usb"] = {{7, 1, 512}, ""};
	CLinuxVolumes volumes(kDesktop, std::move(probe));
	std::vector<VolumeEntry> list;
	ASSERT_EQ(volumes.List(list), B_OK);
	int measured = 0;
	for (const VolumeEntry& entry : list) {
		if (std::string(entry.mountPoint) != "/mnt/usb")
			continue;
		VolumeSpace space;
		// Both mounts have the path /mnt/usb, and a probe there sees only the upper one. The lower
		// one must therefore report an error, not the 3584 bytes that belong to its neighbour.
		status_t status = volumes.Space(entry.device, space);
		if (status == B_OK) {
			EXPECT_EQ(space.capacity, 7 * 512);
			EXPECT_EQ(entry.device, 0x831); // 8:49, the xfs on top
			measured++;
		} else {
			EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
			EXPECT_EQ(entry.device, 0x821); // 8:33, the ext4 beneath
		}
	}
	EXPECT_EQ(measured, 1);
}

TEST(LinuxVolumes, KeepsTheOnlyDeviceOfThisMachine)
{
	const std::string root = std::string(VANTORA_TEST_FIXTURES) + "/mounts/vm";
	auto probe = std::make_unique<CScriptedProbe>();
	// The probe gives /proc and /dev the same large size as the root. Having blocks is thus not
	// enough to make a volume persistent, and vda alone remains.
	for (const char* point : {"/", "/proc", "/dev", "/dev/shm", "/opt/tools"})
		probe->volumes[root + point] = {{66053021, 61906789, 4096}, ""};
	CLinuxVolumes volumes(root, std::move(probe));
	std::vector<VolumeEntry> list;
	ASSERT_EQ(volumes.List(list), B_OK);
	std::vector<std::string> persistent;
	for (const VolumeEntry& entry : list) {
		if (entry.persistent)
			persistent.push_back(entry.name);
	}
	EXPECT_EQ(persistent, std::vector<std::string>{"vda"});
	VolumeEntry entry;
	ASSERT_EQ(volumes.Get(65024, entry), B_OK); // 254:0
	EXPECT_STREQ(entry.mountPoint, "/");
}

// A recorded tree in a temporary directory, whose files a test rewrites.
class CRecordedTree {
public:
	// Leaves /proc/self/mountinfo unwritten, so a test has to write one before its first query
	// that should succeed.
	CRecordedTree()
	{
		char pattern[] = "/tmp/vantora-mounts-XXXXXX";
		fRoot = mkdtemp(pattern);
		std::filesystem::create_directories(fRoot + "/proc/self");
		Write("/proc/filesystems", "\text4\nnodev\ttmpfs\n");
	}
	~CRecordedTree() { std::filesystem::remove_all(fRoot); }
	const std::string& Root() const { return fRoot; }
	// Replaces the whole file. The stream is a temporary, closed at the end of the statement, so
	// the text is on file before the next query reads it.
	void Write(const char* path, const std::string& text) { std::ofstream(fRoot + path) << text; }

private:
	std::string fRoot;
};

TEST(LinuxVolumes, FollowsTheTableAndKeepsIdsWhileMounted)
{
	CRecordedTree tree;
	auto owned = std::make_unique<CScriptedProbe>();
	CScriptedProbe& probe = *owned;
	for (const char* point : {"/", "/a", "/b"})
		probe.volumes[tree.Root() + point] = {{100, 10, 1024}, ""};
	CLinuxVolumes volumes(tree.Root(), std::move(owned));
	const std::string root = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";
	// Minors 600000 and 700000 lie past 2^19 = 524288, where the st_dev encoding turns negative.
	// Both disks therefore get ids from the table, which has to remember them across rebuilds; an
	// encoded id would be stable by itself.
	const std::string bigA = "2 1 8:600000 / /a rw - ext4 /dev/sdx rw\n";
	const std::string bigB = "3 1 8:700000 / /b rw - ext4 /dev/sdy rw\n";

	tree.Write("/proc/self/mountinfo", root + bigA);
	VolumeEntry a;
	std::vector<VolumeEntry> list;
	ASSERT_EQ(volumes.List(list), B_OK);
	ASSERT_EQ(list.size(), 2u);
	// A copy, because the list is filled again below while this id is still needed for comparison.
	a = list[1];
	EXPECT_STREQ(a.name, "a");

	// An unchanged table is not built again: nothing is probed.
	size_t probes = probe.asked.size();
	ASSERT_EQ(volumes.List(list), B_OK);
	EXPECT_EQ(probe.asked.size(), probes);

	// /b comes; /a keeps its id.
	tree.Write("/proc/self/mountinfo", bigB + root + bigA);
	ASSERT_EQ(volumes.List(list), B_OK);
	ASSERT_EQ(list.size(), 3u);
	// /b is now listed first, so the id has to follow the device and not its position in the
	// table.
	EXPECT_EQ(list[2].device, a.device);
	EXPECT_NE(list[0].device, a.device);
	EXPECT_GE(list[0].device, 0);
	device_id b = list[0].device;

	// /a goes: its id is gone with it.
	tree.Write("/proc/self/mountinfo", root + bigB);
	VolumeEntry entry;
	// No List call comes between the write and this Get: a lookup by id notices the changed table
	// by itself.
	EXPECT_EQ(volumes.Get(a.device, entry), B_DEV_BAD_DRIVE_NUM);
	ASSERT_EQ(volumes.Get(b, entry), B_OK);
	EXPECT_STREQ(entry.name, "b");

	// A malformed table fails the queries and leaves no stale volume...
	tree.Write("/proc/self/mountinfo", root + "garbage\n");
	EXPECT_EQ(volumes.List(list), B_BAD_DATA);
	EXPECT_EQ(volumes.Get(b, entry), B_BAD_DATA);
	// ...and so does a missing or malformed /proc/filesystems.
	tree.Write("/proc/self/mountinfo", root);
	// A line without the leading tab is malformed, since the tab is what separates the nodev
	// column from the type.
	tree.Write("/proc/filesystems", "ext4\n");
	EXPECT_EQ(volumes.List(list), B_BAD_DATA);
	std::filesystem::remove(tree.Root() + "/proc/filesystems");
	EXPECT_EQ(volumes.List(list), B_ENTRY_NOT_FOUND);
	// Once mended, it all comes back.
	tree.Write("/proc/filesystems", "\text4\n");
	ASSERT_EQ(volumes.List(list), B_OK);
	EXPECT_EQ(list.size(), 1u);
	EXPECT_TRUE(list[0].persistent);

	std::filesystem::remove(tree.Root() + "/proc/self/mountinfo");
	EXPECT_EQ(volumes.List(list), B_ENTRY_NOT_FOUND);
	// Back as it was before: the volumes are too.
	tree.Write("/proc/self/mountinfo", root);
	ASSERT_EQ(volumes.List(list), B_OK);
	EXPECT_EQ(list.size(), 1u);
}

// The mount table stays the same throughout while the probe's answers change, which shows that
// Space measures at each call and does not repeat figures from when the table was built.
TEST(LinuxVolumes, ReportsSizesThatDoNotAddUpAsErrors)
{
	CRecordedTree tree;
	tree.Write("/proc/self/mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
	auto owned = std::make_unique<CScriptedProbe>();
	CScriptedProbe& probe = *owned;
	probe.volumes[tree.Root() + "/"] = {{100, 10, 1024}, ""};
	CLinuxVolumes volumes(tree.Root(), std::move(owned));
	VolumeSpace space;
	ASSERT_EQ(volumes.Space(0x801, space), B_OK);

	// 2^60 blocks of 2^12 bytes make 2^72, beyond a 64-bit off_t. That has to be an error, as a
	// wrapped product would look like a real size.
	probe.volumes[tree.Root() + "/"].stats = {uint64(1) << 60, 0, 4096};
	EXPECT_EQ(volumes.Space(0x801, space), B_BAD_DATA);
	// More free blocks than blocks, 200 of 100, is not an error: the free space is held down to
	// the capacity.
	probe.volumes[tree.Root() + "/"].stats = {100, 200, 1024};
	ASSERT_EQ(volumes.Space(0x801, space), B_OK);
	EXPECT_EQ(space.freeBytes, space.capacity);
	probe.volumes.clear();
	EXPECT_EQ(volumes.Space(0x801, space), B_ENTRY_NOT_FOUND);
}

TEST(LinuxVolumes, CutsALongLabelToAFileName)
{
	CRecordedTree tree;
	tree.Write("/proc/self/mountinfo", "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n");
	auto probe = std::make_unique<CScriptedProbe>();
	// 254 bytes, then an é that the limit of 255 would split.
	probe->volumes[tree.Root() + "/"] = {{100, 10, 1024}, std::string(254, 'a') + "\xc3\xa9"};
	CLinuxVolumes volumes(tree.Root(), std::move(probe));
	VolumeEntry entry;
	ASSERT_EQ(volumes.Get(0x801, entry), B_OK);
	// The label is 254 + 2 = 256 bytes. The two-byte character goes as a whole, leaving 254 bytes
	// and not 255 with half a character at the end.
	EXPECT_EQ(std::string(entry.name), std::string(254, 'a'));
}

// One mountinfo line as a record. A root of "/" means that the whole filesystem is mounted;
// anything else, such as "/sub", is a bind mount of a directory inside it.
MountEntry mount(uint32 id, uint32 parent, DeviceNumber device, const char* root, const char* point,
	const char* type = "ext4", const char* source = "/dev/sda1")
{
	return MountEntry{id, parent, device, root, point, "rw", type, source};
}

// One device mounted in several places yields one volume, and these cases fix the order of
// preference: visible before hidden, then the whole filesystem before a part, then the shorter
// mount point. In the last case the tmpfs on /x covers /x/y, so the bind mount on /b wins although
// it shows only /sub.
TEST(VolumeTable, ChoosesTheBestViewOfADevice)
{
	CFilesystemTypes types;
	ASSERT_EQ(types.Parse("\text4\n"), B_OK);
	CScriptedProbe probe;
	for (const char* point : {"/", "/a", "/b", "/data", "/x", "/x/y", "/long/path"})
		probe.volumes[point] = {{10, 5, 1}, ""};
	DeviceNumber disk{8, 1};

	struct {
		const char* what;
		std::vector<MountEntry> mounts;
		const char* chosen;
	} cases[] = {
		{"the whole filesystem over a bind mount listed first",
			{mount(1, 0, {8, 0}, "/", "/"), mount(2, 1, disk, "/sub", "/a"),
				mount(3, 1, disk, "/", "/long/path")},
			"/long/path"},
		{"the shortest mount point among whole mounts",
			{mount(1, 0, {8, 0}, "/", "/"), mount(2, 1, disk, "/", "/long/path"),
				mount(3, 1, disk, "/", "/data")},
			"/data"},
		{"a visible bind mount over a hidden whole one",
			{mount(1, 0, {8, 0}, "/", "/"), mount(2, 1, disk, "/", "/x/y"),
				mount(3, 1, {0, 40}, "/", "/x", "tmpfs", "tmpfs"), mount(4, 1, disk, "/sub", "/b")},
			"/b"},
	};
	for (const auto& c : cases) {
		// Made anew for each case, so that no id given out in one can affect the next.
		CVolumeDeviceIds ids;
		std::vector<VolumeRecord> table = build_volume_table(c.mounts, types, probe, ids, "/");
		const VolumeRecord* found = nullptr;
		for (const VolumeRecord& record : table) {
			// 0x801 is 8:1, the disk under test; the root volume in these cases is 8:0, which is
			// 0x800.
			if (record.device == 0x801)
				found = &record;
		}
		ASSERT_NE(found, nullptr) << c.what;
		EXPECT_EQ(found->mountPoint, c.chosen) << c.what;
		EXPECT_TRUE(found->persistent) << c.what;
	}
}

TEST(VolumeTable, TellsHiddenMountsByTheirRelations)
{
	CFilesystemTypes types;
	ASSERT_EQ(types.Parse("\text4\n"), B_OK);
	// Left empty, so no path can be measured. Whether a mount is reachable must follow from the
	// ids, parents and mount points alone.
	CScriptedProbe probe;
	struct {
		const char* what;
		std::vector<MountEntry> mounts;
		std::vector<bool> reachable;
	} cases[] = {
		// A pivoted root comes after the mounts on it, as on this machine.
		{"children listed before their parent",
			{mount(22, 28, {0, 21}, "/", "/proc"), mount(28, 1, {8, 0}, "/", "/")}, {true, true}},
		{"a directory mounted over a mount below it",
			{mount(1, 0, {8, 0}, "/", "/"), mount(2, 1, {8, 1}, "/", "/mnt/usb"),
				mount(3, 1, {0, 40}, "/", "/mnt"), mount(4, 2, {8, 2}, "/", "/mnt/usb/in")},
			{true, false, true, false}},
		{"mounted again on the same directory",
			{mount(1, 0, {8, 0}, "/", "/"), mount(2, 1, {8, 1}, "/", "/m"),
				mount(3, 2, {8, 2}, "/", "/m")},
			{true, false, true}},
		{"a mount on a mount below it is fine",
			{mount(1, 0, {8, 0}, "/", "/"), mount(2, 1, {8, 1}, "/", "/m"),
				mount(3, 2, {8, 2}, "/", "/m/n")},
			{true, true, true}},
		{"parents that form a cycle",
			{mount(1, 2, {8, 0}, "/", "/a"), mount(2, 1, {8, 1}, "/", "/b"),
				mount(3, 3, {8, 2}, "/", "/")},
			{true, true, true}},
	};
	// The devices within a case all differ, so nothing is folded and record i belongs to mount i.
	// In the second case mount 3 on /mnt hides mount 2 on /mnt/usb, and mount 4 is lost along with
	// its parent 2. In the last, 1 and 2 are each other's parent and 3 is its own, so following
	// parents must still come to an end.
	for (const auto& c : cases) {
		CVolumeDeviceIds ids;
		std::vector<VolumeRecord> table = build_volume_table(c.mounts, types, probe, ids, "/");
		// Must stop the test on a mismatch, since the loop below indexes reachable by the table's
		// size.
		ASSERT_EQ(table.size(), c.reachable.size()) << c.what;
		for (size_t i = 0; i < table.size(); i++)
			EXPECT_EQ(table[i].reachable, c.reachable[i]) << c.what << ", mount " << i;
	}
}

TEST(VolumeDeviceIds, AreNonNegativeDistinctAndStable)
{
	EXPECT_EQ(encode_device_number({254, 0}), 65024u);
	// The low byte of the minor stays at the bottom and the rest moves up by 12 bits: 0x45, then 8
	// << 8 = 0x800, then 0x12300 << 12 = 0x12300000.
	EXPECT_EQ(encode_device_number({8, 0x12345}), 0x12300845u);
	EXPECT_EQ(encode_device_number({4095, 0xfffff}), 0xffffffffu);
	// Major bits above the lowest twelve move up by 32, so 4096 = 2^12 lands at 2^44, too large
	// for a device_id.
	EXPECT_EQ(encode_device_number({4096, 0}), uint64(1) << 44);

	CVolumeDeviceIds ids;
	std::vector<DeviceNumber> mounted
		= {{8, 1}, {8, 1u << 19}, {4096, 1}, {0xffffffff, 0xffffffff}};
	// 8:1 keeps its encoding, 0x801. The other three encode to 0x80000000 or more, which would be
	// negative or not fit, so they get ids from the table.
	std::vector<device_id> first = ids.Assign(mounted);
	EXPECT_EQ(first[0], 0x801);
	for (device_id id : first)
		EXPECT_GE(id, 0);
	EXPECT_EQ(std::set<device_id>(first.begin(), first.end()).size(), first.size());

	// The same devices in another order, with a newcomer: same ids.
	std::vector<device_id> again
		= ids.Assign({{0xffffffff, 0xffffffff}, {9, 9}, {8, 1u << 19}, {4096, 1}, {8, 1}});
	EXPECT_EQ(again[0], first[3]);
	EXPECT_EQ(again[2], first[1]);
	EXPECT_EQ(again[3], first[2]);
	EXPECT_EQ(again[4], first[0]);

	// A device whose own encoding is an id the table gave away is mapped
	// too, rather than share it.
	device_id given = first[1];
	// Undoes the encoding to find the device that would naturally have this id: the major from
	// bits 8 to 19, the minor from the low byte and the bits above 19. An id of 0x7fffffff, for
	// instance, splits into 4095:0x7ffff.
	DeviceNumber owner{static_cast<uint32>((given >> 8) & 0xfff),
		static_cast<uint32>((given & 0xff) | ((uint32(given) >> 12) & ~0xffu))};
	ASSERT_EQ(encode_device_number(owner), uint64(given));
	std::vector<device_id> crowded = ids.Assign({{8, 1u << 19}, owner});
	// The device that already held the id keeps it while it stays mounted; the newcomer has to
	// give way, even though the id is its own encoding.
	EXPECT_EQ(crowded[0], given);
	EXPECT_NE(crowded[1], given);
	EXPECT_GE(crowded[1], 0);
}

// A label wins even on the root, and a "/" in it becomes "-". Without one, the last part of the
// mount point is used. "/" has no such part, so there the last part of the source serves:
// /dev/mapper/vg-root gives vg-root.
TEST(VolumeName, FollowsLabelThenMountPointThenDevice)
{
	struct {
		const char* label;
		const char* mountPoint;
		const char* source;
		const char* name;
	} cases[] = {
		{"Data", "/mnt/disk", "/dev/sdb1", "Data"},
		{"my/vol x", "/mnt/disk", "/dev/sdb1", "my-vol x"},
		{"", "/mnt/disk", "/dev/sdb1", "disk"},
		{"", "/media/user/My Disk", "/dev/sdb1", "My Disk"},
		{"", "/", "/dev/vda", "vda"},
		{"", "/", "/dev/mapper/vg-root", "vg-root"},
		{"System", "/", "/dev/vda", "System"},
	};
	for (const auto& c : cases)
		EXPECT_EQ(volume_name(c.label, c.mountPoint, c.source), c.name) << c.name;
}

} // namespace
} // namespace vantora
