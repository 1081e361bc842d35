#include "platform/linux/MountInfo.h"
#include "platform/linux/MountFilesystemTypes.h"

#include <Errors.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vantora {
namespace {

std::string fixture(const char* path)
{
	std::ifstream file(std::string(VANTORA_TEST_FIXTURES) + "/mounts/" + path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

TEST(MountInfo, ReadsEveryFieldOfARecordedTable)
{
	std::vector<MountEntry> mounts;
	ASSERT_EQ(parse_mountinfo(fixture("desktop/proc/self/mountinfo"), mounts), B_OK);
	ASSERT_EQ(mounts.size(), 18u);

	const MountEntry& root = mounts[0];
	EXPECT_EQ(root.mountId, 22u);
	EXPECT_EQ(root.parentId, 1u);
	EXPECT_EQ(root.device, (DeviceNumber{259, 2}));
	EXPECT_EQ(root.root, "/");
	EXPECT_EQ(root.mountPoint, "/");
	EXPECT_EQ(root.options, "rw,relatime");
	EXPECT_EQ(root.fsType, "ext4");
	EXPECT_EQ(root.source, "/dev/nvme0n1p2");

	// Escaped mount points come back as the kernel had them.
	EXPECT_EQ(mounts[7].mountPoint, "/media/user/My Disk");
	EXPECT_EQ(mounts[15].mountPoint, "/mnt/big\tminor");
	EXPECT_EQ(mounts[15].device, (DeviceNumber{8, 524289}));
	// A bind mount repeats the device and shows the directory it binds.
	EXPECT_EQ(mounts[8].device, root.device);
	EXPECT_EQ(mounts[8].root, "/srv/data");
	EXPECT_EQ(mounts[8].mountPoint, "/export/data");
	// No optional fields at all, and a FUSE subtype.
	EXPECT_EQ(mounts[12].fsType, "overlay");
	EXPECT_EQ(mounts[9].fsType, "fuse.sshfs");
}

TEST(MountInfo, TakesOddButValidLines)
{
	std::vector<MountEntry> mounts;
	// Several optional fields, an empty source (two blanks), no trailing
	// newline, a blank line, and a namespace file's root.
	const char* text = "40 22 0:50 / /mnt/a rw shared:1 master:2 propagate_from:3 - tmpfs  rw\n"
					   "\n"
					   "41 22 0:4 net:[4026531993] /run/netns/x rw - nsfs nsfs rw";
	ASSERT_EQ(parse_mountinfo(text, mounts), B_OK);
	ASSERT_EQ(mounts.size(), 2u);
	EXPECT_EQ(mounts[0].fsType, "tmpfs");
	EXPECT_EQ(mounts[0].source, "");
	EXPECT_EQ(mounts[1].root, "net:[4026531993]");
	EXPECT_EQ(mounts[1].mountPoint, "/run/netns/x");

	ASSERT_EQ(parse_mountinfo("", mounts), B_OK);
	EXPECT_TRUE(mounts.empty());
}

TEST(MountInfo, RejectsMalformedLinesWhole)
{
	const char* good = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
	const char* bad[] = {
		"22 1 8:1 / / rw ext4 /dev/sda1 rw", // no separator
		"22 1 8:1 / / rw -", // nothing after it
		"22 1 8:1 / / rw - ext4", // no source
		"22 1 8:1 / / rw - ext4 /dev/sda1 rw extra more", // too much after it
		"22 1 8-1 / / rw - ext4 /dev/sda1 rw", // device without colon
		"22 1 8: / / rw - ext4 /dev/sda1 rw", // no minor
		"22 1 8:99999999999 / / rw - ext4 /dev/sda1 rw", // minor past 32 bits
		"x 1 8:1 / / rw - ext4 /dev/sda1 rw", // id not a number
		"-1 1 8:1 / / rw - ext4 /dev/sda1 rw", // negative id
		"22 1 8:1 / mnt rw - ext4 /dev/sda1 rw", // relative mount point
		"22 1 8:1  / rw - ext4 /dev/sda1 rw", // empty root
		"22 1 8:1 / / rw -  /dev/sda1 rw", // empty type
		"22 1 8:1 / / - ext4 /dev/sda1 rw", // a field short before it
	};
	for (const char* line : bad) {
		std::vector<MountEntry> mounts;
		EXPECT_EQ(parse_mountinfo(std::string(good) + line, mounts), B_BAD_DATA) << line;
		EXPECT_TRUE(mounts.empty()) << line;
	}
}

TEST(MountInfo, UnescapesOnlyTheKernelsOctalEscapes)
{
	struct {
		const char* field;
		const char* text;
	} cases[] = {
		{"/mnt/a\\040b", "/mnt/a b"}, {"/mnt/tab\\011new\\012line", "/mnt/tab\tnew\nline"},
		{"/mnt/back\\134slash", "/mnt/back\\slash"}, {"\\134\\134", "\\\\"},
		{"/mnt/end\\", "/mnt/end\\"}, // cut short
		{"/mnt/x\\04", "/mnt/x\\04"}, {"/mnt/x\\089", "/mnt/x\\089"}, // not octal
		{"/mnt/x\\000y", "/mnt/x\\000y"}, // a NUL would cut the name
		{"/mnt/x\\400", "/mnt/x\\400"}, // past a byte
	};
	for (const auto& c : cases)
		EXPECT_EQ(unescape_mount_field(c.field), c.text) << c.field;
}

TEST(FilesystemTypes, TellsDeviceTypesFromNodevOnes)
{
	CFilesystemTypes types;
	ASSERT_EQ(types.Parse(fixture("desktop/proc/filesystems")), B_OK);
	for (const char* type : {"ext4", "xfs", "btrfs", "vfat", "fuseblk", "squashfs"})
		EXPECT_TRUE(types.NeedsDevice(type)) << type;
	for (const char* type :
		{"proc", "tmpfs", "overlay", "fuse", "fuse.sshfs", "nfs4", "cgroup2", "zfs", "", "ext"})
		EXPECT_FALSE(types.NeedsDevice(type)) << type;

	for (const char* bad : {"nodev\n", "block\text4\n", "\text 4\n", "ext4\n"}) {
		EXPECT_EQ(types.Parse(std::string("\text4\n") + bad), B_BAD_DATA) << bad;
		EXPECT_FALSE(types.NeedsDevice("ext4")) << bad;
	}
}

} // namespace
} // namespace vantora
