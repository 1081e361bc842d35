// The volumes of the machine the tests run on, against readings taken here
// without the kits: statvfs, stat and the label ioctl.
#include "platform/linux/LinuxVolumes.h"

#include "platform/internal/SystemSource.h"
#include <Errors.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sched.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantora {
namespace {

constexpr int kSkipped = 77;

struct ChildResult {
	bool skipped = false;
	std::string complaint;
};

// Runs `check` in a child process, which may drop rights or enter a mount
// namespace of its own, and exits with kSkipped when it cannot; the child's
// complaint, if any, comes back.
ChildResult run_in_child(const std::function<std::string()>& check)
{
	int pipeFds[2];
	if (pipe(pipeFds) != 0)
		return {false, "no pipe"};
	pid_t child = fork();
	if (child == 0) {
		close(pipeFds[0]);
		std::string complaint = check();
		if (write(pipeFds[1], complaint.data(), complaint.size()) < 0)
			_exit(2);
		_exit(complaint.empty() ? 0 : 1);
	}
	close(pipeFds[1]);
	std::string complaint;
	char buffer[512];
	ssize_t got;
	while ((got = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
		complaint.append(buffer, static_cast<size_t>(got));
	close(pipeFds[0]);
	int status = 0;
	waitpid(child, &status, 0);
	if (WIFEXITED(status) && WEXITSTATUS(status) == kSkipped)
		return {true, ""};
	if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && complaint.empty()))
		return {false, "the child failed without a word"};
	return {false, complaint};
}

std::string expected_name(const char* mountPoint, const VolumeEntry& entry)
{
	char label[FSLABEL_MAX + 1] = {};
	int fd = open(mountPoint, O_RDONLY | O_DIRECTORY);
	if (fd >= 0) {
		if (ioctl(fd, FS_IOC_GETFSLABEL, label) != 0)
			label[0] = '\0';
		close(fd);
	}
	std::string name = label;
	for (char& c : name)
		c = c == '/' ? '-' : c;
	return name.empty() ? std::string(entry.name) : name;
}

// What every caller, privileged or not, must see of the root volume.
std::string check_root_volume(CLinuxVolumes& volumes)
{
	std::ostringstream complaint;
	std::vector<VolumeEntry> list;
	if (volumes.List(list) != B_OK)
		return "no list";
	const VolumeEntry* root = nullptr;
	for (const VolumeEntry& entry : list) {
		if (std::string(entry.mountPoint) == "/")
			root = &entry;
	}
	if (root == nullptr)
		return "no volume on /";

	struct statvfs before;
	VolumeSpace space;
	struct statvfs after;
	statvfs("/", &before);
	status_t status = volumes.Space(root->device, space);
	statvfs("/", &after);
	if (status != B_OK)
		return "no space for /";
	if (space.capacity != off_t(before.f_blocks * before.f_frsize))
		complaint << "capacity " << space.capacity << " != " << before.f_blocks * before.f_frsize;
	// Other writers move the free space while we look; a percent is plenty.
	off_t freeNow = off_t(after.f_bfree * after.f_frsize);
	if (std::llabs(space.freeBytes - freeNow) > space.capacity / 100)
		complaint << " free " << space.freeBytes << " far from " << freeNow;

	struct stat info;
	struct statfs type;
	stat("/", &info);
	statfs("/", &type);
	// btrfs gives a subvolume an st_dev of its own.
	if (type.f_type != BTRFS_SUPER_MAGIC && info.st_dev <= INT32_MAX
		&& root->device != device_id(info.st_dev))
		complaint << " device " << root->device << " != st_dev " << info.st_dev;
	if (major(info.st_dev) != 0 && !root->persistent)
		complaint << " / on a device but not persistent";
	if (root->name[0] == '\0' || std::string(root->name).find('/') != std::string::npos
		|| root->name != expected_name("/", *root))
		complaint << " name \"" << root->name << "\"";
	return complaint.str();
}

TEST(VolumeLive, RootVolumeMatchesStatvfs)
{
	CLinuxVolumes volumes("/");
	EXPECT_EQ(check_root_volume(volumes), "");

	// And through the kits, as the add-on sees it.
	set_system_source(nullptr);
	BVolume boot;
	ASSERT_EQ(BVolumeRoster().GetBootVolume(&boot), B_OK);
	struct statvfs info;
	ASSERT_EQ(statvfs("/", &info), 0);
	EXPECT_EQ(boot.InitCheck(), B_OK);
	EXPECT_EQ(boot.Capacity(), off_t(info.f_blocks * info.f_frsize));
	EXPECT_EQ(BVolume(boot.Device()), boot);
}

TEST(VolumeLive, SeesTheSameRootVolumeUnprivileged)
{
	if (geteuid() != 0) {
		CLinuxVolumes volumes("/");
		EXPECT_EQ(check_root_volume(volumes), "");
		return;
	}
	ChildResult result = run_in_child([] {
		if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0
			|| setresuid(65534, 65534, 65534) != 0)
			return std::string("could not drop rights");
		CLinuxVolumes volumes("/");
		return check_root_volume(volumes);
	});
	EXPECT_EQ(result.complaint, "");
}

// In a mount namespace of its own, a labelled ext4 image comes and goes
// while one reader watches: the table follows without being made anew.
TEST(VolumeLive, FollowsAMountAndUnmountAsTheyHappen)
{
	char pattern[] = "/tmp/vantora-volume-XXXXXX";
	std::string dir = mkdtemp(pattern);
	std::string image = dir + "/image";
	std::string point = dir + "/point";
	ChildResult result = run_in_child([&] {
		if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
			_exit(kSkipped);
		CLinuxVolumes volumes("/");
		std::vector<VolumeEntry> list;
		if (volumes.List(list) != B_OK)
			return std::string("no list before");
		size_t before = list.size();
		std::string make = "mkfs.ext4 -q -F -L 'my/vol x' " + image + " 4M >/dev/null 2>&1"
			+ " && mkdir " + point + " && mount -o loop " + image + " " + point + " 2>/dev/null";
		if (system(make.c_str()) != 0)
			_exit(kSkipped);

		struct stat info;
		struct statvfs size;
		stat(point.c_str(), &info);
		statvfs(point.c_str(), &size);
		if (volumes.List(list) != B_OK || list.size() != before + 1)
			return std::string("the mount was not seen");
		VolumeEntry entry;
		if (volumes.Get(device_id(info.st_dev), entry) != B_OK)
			return std::string("no volume for the image's st_dev");
		std::ostringstream complaint;
		if (std::string(entry.name) != "my-vol x" || !entry.persistent)
			complaint << "name \"" << entry.name << "\", persistent " << entry.persistent;
		VolumeSpace space;
		if (volumes.Space(entry.device, space) != B_OK
			|| space.capacity != off_t(size.f_blocks * size.f_frsize))
			complaint << " capacity " << space.capacity;

		umount(point.c_str());
		if (volumes.Get(entry.device, entry) != B_DEV_BAD_DRIVE_NUM)
			complaint << " still there after umount";
		return complaint.str();
	});
	std::filesystem::remove_all(dir);
	if (result.skipped)
		GTEST_SKIP() << "no mount namespace, loop device or mkfs.ext4 here";
	EXPECT_EQ(result.complaint, "");
}

} // namespace
} // namespace vantora
