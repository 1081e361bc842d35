// Archives of the system-wide providers restored through the platform, from
// the real add-on the host loaded, and archived again unchanged.
#include "host/core/AddOnLoader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The fixture loads the add-on before each test, and the archives are then built by hand and given
// to instantiate_object. One test takes a table of classes, checks each restored object through
// the provider interfaces and archives it again to compare the fields. The other leaves out a
// field and expects an error instead of an object. No value is sampled here.
const std::string kAddOn = std::string(VANTORA_TEST_ADDON_DIR) + "/vantora_default.so";

class SystemProvidersRestore : public testing::Test {
protected:
	void SetUp() override
	{
		std::string problem;
		ASSERT_EQ(fLoader.Load(kAddOn, problem), B_OK) << problem;
	}

	vantora::host::CAddOnLoader fLoader;
};

TEST_F(SystemProvidersRestore, EachClassComesBackAsItWasArchived)
{
	// The index counts from 0 and the display name from 1, so 3 reads "CPU 4"; -1 stands for the
	// average. A -2 never reaches an archive, it only tells the loop to leave the field out.
	const struct {
		const char* className;
		int32 cpu; // -2: no CPU field
		const char* displayName;
	} cases[] = {
		{"CCPUDataProvider", 3, "CPU 4"},
		{"CCPUDataProvider", -1, "Average CPU Usage"},
		{"CMemoryDataProvider", -2, "Memory Usage"},
		{"CThreadCountDataProvider", -2, "Thread Count"},
		{"CTeamCountDataProvider", -2, "Team Count"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.displayName);
		BMessage archive;
		archive.AddString("class", c.className);
		archive.AddString("add_on", "application/x-vnd.vantora_default");
		if (c.cpu != -2)
			archive.AddInt32("DATAPROVIDER:CpuNum", c.cpu);

		status_t error = B_OK;
		// The unique_ptr frees the object even when an ASSERT returns early; the provider and cpu
		// pointers below only look at the same object.
		std::unique_ptr<BArchivable> restored(instantiate_object(&archive, &error));
		ASSERT_NE(restored, nullptr) << error;
		auto* provider = dynamic_cast<IDataProvider*>(restored.get());
		ASSERT_NE(provider, nullptr);
		EXPECT_STREQ(provider->DisplayName().String(), c.displayName);
		if (c.cpu != -2) {
			auto* cpu = dynamic_cast<ICPUDataProvider*>(provider);
			ASSERT_NE(cpu, nullptr);
			EXPECT_EQ(cpu->CPUNum(), c.cpu);
		}

		BMessage again;
		ASSERT_EQ(restored->Archive(&again), B_OK);
		const char* text = nullptr;
		EXPECT_EQ(again.FindString("class", &text), B_OK);
		EXPECT_STREQ(text, c.className);
		EXPECT_EQ(again.FindString("add_on", &text), B_OK);
		EXPECT_STREQ(text, "application/x-vnd.vantora_default");
		// A field added or dropped on the way would change the count: three names for the CPU
		// rows, two for the others.
		EXPECT_EQ(again.CountNames(B_ANY_TYPE), archive.CountNames(B_ANY_TYPE));
	}
}

TEST_F(SystemProvidersRestore, CPUArchiveWithoutItsIndexIsRefused)
{
	BMessage archive;
	archive.AddString("class", "CCPUDataProvider");
	archive.AddString("add_on", "application/x-vnd.vantora_default");
	// Set to B_OK first, so that the B_BAD_DATA checked below can only come from the call.
	status_t error = B_OK;
	EXPECT_EQ(instantiate_object(&archive, &error), nullptr);
	EXPECT_EQ(error, B_BAD_DATA);
}

} // namespace
