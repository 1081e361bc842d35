// The volume branch on this machine, against statvfs of each mount point.
#include "plugin/DefaultPlugin.h"
#include "tests/support/PluginNamespace.h"

#include "platform/internal/SystemSource.h"
#include <VolumeRoster.h>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <string>

namespace {

// The leaves for used space and capacity are compared in this unit, while statvfs figures are kept
// in bytes.
const double kMiB = 1048576.0;
// Room for what other processes write between the readings.
const double kUsedSlack = 64 * kMiB;

using vantora::test::CPluginNamespace;

struct Space {
	double capacity;
	double used;
};

// Both counts are in units of f_frsize and become doubles before the product, so a large volume
// can't overflow. With 1000 blocks of 4096 bytes and 400 free, used is 600 * 4096 = 2457600. A
// failed statvfs is reported but doesn't end the test.
Space space_of(const char* mountPoint)
{
	struct statvfs fs { };
	EXPECT_EQ(statvfs(mountPoint, &fs), 0) << mountPoint;
	return {double(fs.f_blocks) * double(fs.f_frsize),
		double(fs.f_blocks - fs.f_bfree) * double(fs.f_frsize)};
}

// The leaf order this test relies on is 0 for used, 1 for capacity and 2 for the used fraction.
float sample(IPerformanceCounter* volumeNode, long leaf)
{
	float value = -1;
	EXPECT_TRUE(volumeNode->ChildAt(leaf)->DataProvider()->GetNextValue(value))
		<< volumeNode->ChildAt(leaf)->Path();
	return value;
}

// A node doesn't show its device directly, so the id is read from the archive of its capacity
// leaf's provider. A provider that can't be archived gives -1.
device_id device_of(IPerformanceCounter* volumeNode)
{
	BMessage archive;
	auto* provider = dynamic_cast<BArchivable*>(volumeNode->ChildAt(1)->DataProvider());
	int32 device = -1;
	if (provider == nullptr || provider->Archive(&archive, true) != B_OK)
		return -1;
	archive.FindInt32("DATAPROVIDER:DevId", &device);
	return device;
}

TEST(VolumeLive, EveryPersistentVolumeAgreesWithStatvfs)
{
	BVolumeRoster roster;
	BVolume boot;
	ASSERT_EQ(roster.GetBootVolume(&boot), B_OK);

	int persistent = 0;
	BVolume volume;
	roster.Rewind();
	while (roster.GetNextVolume(&volume) == B_OK)
		persistent += volume.IsPersistent() ? 1 : 0;

	CDefaultPlugin plugin;
	CPluginNamespace ns(&plugin);
	CPointerList<IPerformanceCounter> volumes(20);
	plugin.EnumChildren(&ns, "/Volumes", &volumes);
	// Asserted rather than expected, since the loop below takes one node per persistent volume for
	// granted.
	ASSERT_EQ(volumes.CountItems(), persistent);

	int bootNodes = 0;
	for (int32 i = 0; i < volumes.CountItems(); i++) {
		auto* node = static_cast<IPerformanceCounter*>(volumes.ItemAt(i));
		ASSERT_GE(node->CountChildren(), 3) << node->Path();
		char name[B_FILE_NAME_LENGTH];
		device_id device = device_of(node);
		BVolume own(device);
		ASSERT_EQ(own.GetName(name), B_OK) << node->Path();
		EXPECT_STREQ(node->Name(), name);
		bootNodes += device == boot.Device() ? 1 : 0;

		vantora::VolumeEntry entry;
		ASSERT_EQ(vantora::system_source().GetVolume(device, entry), B_OK);
		// Used space may move while the counters are read, so it is measured on both sides of
		// them. With 1000 MiB before and 1010 after, readings from 936 to 1074 MiB pass.
		Space before = space_of(entry.mountPoint);
		float used = sample(node, 0);
		float capacity = sample(node, 1);
		float fraction = sample(node, 2);
		Space after = space_of(entry.mountPoint);

		// Capacity gets no slack: the same bytes rounded to float must match exactly.
		EXPECT_EQ(capacity, static_cast<float>(before.capacity / kMiB)) << entry.mountPoint;
		double low = std::min(before.used, after.used) - kUsedSlack;
		double high = std::max(before.used, after.used) + kUsedSlack;
		EXPECT_GE(used * kMiB, low) << entry.mountPoint;
		EXPECT_LE(used * kMiB, high) << entry.mountPoint;
		// The byte bounds become fractions of the capacity; 1e-6 absorbs float rounding.
		EXPECT_GE(fraction, low / before.capacity - 1e-6) << entry.mountPoint;
		EXPECT_LE(fraction, high / before.capacity + 1e-6) << entry.mountPoint;
	}
	// A root on an overlay or in memory is no persistent volume.
	EXPECT_EQ(bootNodes, boot.IsPersistent() ? 1 : 0);
}

} // namespace
