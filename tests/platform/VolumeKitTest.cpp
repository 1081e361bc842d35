/*
 * Drives the volume classes against a scripted source, so each test fixes which volumes exist,
 * their sizes and whether they persist. A test installs the source, adds volumes, then reads them
 * back through a roster walk or a volume made from a device id. Removing an entry midway plays an
 * unmount, which objects already made must notice on their next call.
 */
#include "tests/support/ScriptedSystemSource.h"

#include <Errors.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantora {
namespace {

using test::CScopedScriptedSource;

TEST(VolumeRoster, WalksEveryVolumeOnceAndStartsOverOnRewind)
{
	CScopedScriptedSource source;
	source->AddVolume(3, "System", 1 << 30, 1 << 28, true, "/");
	// A volume without any capacity is still walked; only its persistence differs.
	source->AddVolume(7, "proc", 0, 0, false, "/proc");
	source->AddVolume(9, "Data", 2 << 20, 1 << 20, true, "/data");

	BVolumeRoster roster;
	BVolume volume;
	std::vector<std::string> seen;
	while (roster.GetNextVolume(&volume) == B_OK) {
		char name[B_FILE_NAME_LENGTH];
		ASSERT_EQ(volume.GetName(name), B_OK);
		// The sign carries the persistence, so one comparison below covers names, order and flag.
		seen.push_back(std::string(name) + (volume.IsPersistent() ? "+" : "-"));
	}
	EXPECT_EQ(seen, (std::vector<std::string>{"System+", "proc-", "Data+"}));
	EXPECT_EQ(roster.GetNextVolume(&volume), B_BAD_VALUE);
	// Five calls so far, three that gave a volume and two that failed, cost a single listing: the
	// walk runs over a list fetched once.
	EXPECT_EQ(source->calls["ListVolumes"], 1);

	roster.Rewind();
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	EXPECT_EQ(volume.Device(), 3);
	EXPECT_EQ(roster.GetNextVolume(nullptr), B_BAD_VALUE);

	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);
	EXPECT_EQ(boot.Device(), 3);
	// The roster found this volume a moment ago, so the failure below shows that it looks the boot
	// volume up anew.
	source->RemoveVolume(3);
	EXPECT_EQ(roster.GetBootVolume(&boot), B_ENTRY_NOT_FOUND);
}

TEST(VolumeRoster, SkipsAVolumeUnmountedDuringTheWalk)
{
	CScopedScriptedSource source;
	source->AddVolume(1, "A", 100, 0);
	source->AddVolume(2, "B", 100, 0);
	source->AddVolume(3, "C", 100, 0);
	BVolumeRoster roster;
	BVolume volume;
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	// The walk has begun, so its list may still hold 2. The roster has to pass over the dead entry
	// and give 3, not end the walk with an error.
	source->RemoveVolume(2);
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	EXPECT_EQ(volume.Device(), 3);
	EXPECT_EQ(roster.GetNextVolume(&volume), B_BAD_VALUE);
}

TEST(Volume, GivesSizesAndCopiesByDevice)
{
	CScopedScriptedSource source;
	source->AddVolume(5, "Data", off_t(1) << 30, off_t(1) << 28);

	BVolume volume(5);
	ASSERT_EQ(volume.InitCheck(), B_OK);
	EXPECT_EQ(volume.Device(), 5);
	EXPECT_EQ(volume.Capacity(), off_t(1) << 30);
	EXPECT_EQ(volume.FreeBytes(), off_t(1) << 28);

	BVolume copy(volume);
	BVolume assigned;
	assigned = volume;
	// Emptying the original shows that the copies hold the device themselves.
	volume.Unset();
	for (const BVolume* other : {&copy, &assigned}) {
		EXPECT_EQ(other->InitCheck(), B_OK);
		EXPECT_EQ(other->Device(), 5);
		EXPECT_EQ(other->Capacity(), off_t(1) << 30);
	}
	EXPECT_TRUE(copy == assigned);
	EXPECT_TRUE(copy != volume);
	EXPECT_EQ(volume.InitCheck(), B_NO_INIT);
	EXPECT_EQ(volume.Device(), -1);
}

TEST(Volume, FailsCleanlyForAnUnknownOrVanishedDevice)
{
	CScopedScriptedSource source;
	source->AddVolume(5, "Data", 1000, 100);
	char name[B_FILE_NAME_LENGTH] = "stale";

	for (device_id device : {-1, 42}) {
		BVolume unknown(device);
		EXPECT_NE(unknown.InitCheck(), B_OK) << device;
		EXPECT_LT(unknown.Capacity(), 0) << device;
		EXPECT_LT(unknown.FreeBytes(), 0) << device;
		EXPECT_NE(unknown.GetName(name), B_OK) << device;
		EXPECT_STREQ(name, "") << device;
		EXPECT_FALSE(unknown.IsPersistent()) << device;
	}

	BVolume volume(5);
	ASSERT_EQ(volume.InitCheck(), B_OK);
	source->RemoveVolume(5);
	// InitCheck sees it go, so a caller never takes an error for a size.
	EXPECT_EQ(volume.InitCheck(), B_DEV_BAD_DRIVE_NUM);
	EXPECT_EQ(volume.Capacity(), B_DEV_BAD_DRIVE_NUM);
	EXPECT_EQ(volume.FreeBytes(), B_DEV_BAD_DRIVE_NUM);
	// The loop above left the buffer empty, so without new text the check for an emptied name
	// would prove nothing.
	strcpy(name, "stale");
	EXPECT_EQ(volume.GetName(name), B_DEV_BAD_DRIVE_NUM);
	EXPECT_STREQ(name, "");
	// The id outlives the mount, which is what lets the same object work again below.
	EXPECT_EQ(volume.Device(), 5);

	// Mounted again under the same id, it is the same volume.
	source->AddVolume(5, "Data", 1000, 100);
	EXPECT_EQ(volume.InitCheck(), B_OK);
	EXPECT_EQ(BVolume().GetName(nullptr), B_BAD_VALUE);
}

} // namespace
} // namespace vantora
