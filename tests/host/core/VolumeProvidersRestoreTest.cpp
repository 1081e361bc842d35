// Archives of the volume providers restored through the platform, from the
// real add-on the host loaded.
#include "host/core/AddOnLoader.h"

#include "tests/support/ScriptedSystemSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Turns hand-built archives into volume providers and samples them against a scripted system, so
// that the expected figures are fixed. ArchiveOf makes the archives. One test runs each class on
// the scripted device and on one that was not added; the other takes the device field away and
// expects no object.
const std::string kAddOn = std::string(VANTORA_TEST_ADDON_DIR) + "/vantora_default.so";

class VolumeProvidersRestore : public testing::Test {
protected:
	void SetUp() override
	{
		std::string problem;
		ASSERT_EQ(fLoader.Load(kAddOn, problem), B_OK) << problem;
		// Capacity and free space in bytes: 1024 MiB less 256 MiB leaves 768 MiB used, and 768 /
		// 1024 is 0.75, which gives the three values in the table below.
		fSource->AddVolume(7, "Data", off_t(1) << 30, off_t(1) << 28);
	}

	static BMessage ArchiveOf(const char* className, device_id device)
	{
		BMessage archive;
		archive.AddString("class", className);
		archive.AddString("add_on", "application/x-vnd.vantora_default");
		archive.AddInt32("DATAPROVIDER:DevId", device);
		return archive;
	}

	vantora::test::CScopedScriptedSource fSource;
	vantora::host::CAddOnLoader fLoader;
};

TEST_F(VolumeProvidersRestore, EachClassSamplesItsDeviceOrNothingWhenItIsGone)
{
	const struct {
		const char* className;
		const char* displayName;
		float value;
	} cases[] = {
		{"CVolumeUsageDataProvider", "Usage of Data", 0.75f},
		{"CVolumeCapacityDataProvider", "Capacity of Data", 1024.0f},
		{"CVolumeUsageAbsoluteDataProvider", "Usage of Data", 768.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.className);
		// Device 9 was not added to the script. Restoring must succeed all the same; the absence
		// shows only when a value is asked for.
		for (device_id device : {7, 9}) {
			BMessage archive = ArchiveOf(c.className, device);
			status_t error = B_OK;
			std::unique_ptr<BArchivable> restored(instantiate_object(&archive, &error));
			ASSERT_NE(restored, nullptr) << error;
			auto* provider = dynamic_cast<IDataProvider*>(restored.get());
			ASSERT_NE(provider, nullptr);

			// None of the expected values is -1, so finding it unchanged shows that a failed
			// sample leaves the caller's variable alone.
			float value = -1;
			if (device == 7) {
				EXPECT_TRUE(provider->GetNextValue(value));
				EXPECT_FLOAT_EQ(value, c.value);
				EXPECT_STREQ(provider->DisplayName().String(), c.displayName);
			} else {
				EXPECT_FALSE(provider->GetNextValue(value));
				EXPECT_EQ(value, -1);
			}
		}
	}
}

TEST_F(VolumeProvidersRestore, AnArchiveWithoutItsDeviceIsRefused)
{
	BMessage archive = ArchiveOf("CVolumeCapacityDataProvider", 7);
	// The class and add-on fields stay, so the missing device is the only thing to refuse.
	archive.RemoveName("DATAPROVIDER:DevId");
	status_t error = B_OK;
	EXPECT_EQ(instantiate_object(&archive, &error), nullptr);
	EXPECT_NE(error, B_OK);
}

} // namespace
