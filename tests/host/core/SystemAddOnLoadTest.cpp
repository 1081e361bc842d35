// The system add-on as the host meets it: the file its own build made,
// loaded as the host loads it, walked over a recorded machine, and its
// archives restored through the kit by its signature.
#include "host/core/AddOnLoader.h"
#include "host/core/CounterNamespace.h"

#include "tests/platform/ProcTree.h"
#include "tests/support/ScriptedSystemSource.h"

#include <Archivable.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kAddOn = std::string(VANTORA_TEST_ADDON_DIR) + "/vantora_system.so";

class SystemAddOnLoad : public testing::Test {
protected:
	void SetUp() override
	{
		std::string problem;
		// A fatal failure in SetUp keeps the test body from running, so the bodies can take
		// AddOns()[0] without checking that it exists.
		ASSERT_EQ(fLoader.Load(kAddOn, problem), B_OK) << problem;
		fNamespace.AddPlugin(fLoader.AddOns()[0].plugin);
	}

	// The names keep the order in which they were published, so the comparisons check order too. A
	// path that names nothing must still answer B_OK, with an empty list.
	std::vector<std::string> Children(const char* path)
	{
		CPointerList<IPerformanceCounter> nodes(20);
		EXPECT_EQ(fNamespace.EnumChildren(path, &nodes), B_OK);
		std::vector<std::string> names;
		for (int32 i = 0; i < nodes.CountItems(); i++)
			names.push_back(static_cast<IPerformanceCounter*>(nodes.ItemAt(i))->Name());
		return names;
	}

	// The loader stands before the namespace so that it is destroyed after it, as the namespace
	// holds the loader's plugin.
	vantora::host::CAddOnLoader fLoader;
	vantora::host::CCounterNamespace fNamespace;
};

using Names = std::vector<std::string>;

TEST_F(SystemAddOnLoad, NamesItselfAndItsVersion)
{
	EXPECT_EQ(fLoader.AddOns()[0].signature, "application/x-vnd.vantora-system");
	EXPECT_EQ(fLoader.AddOns()[0].version, VANTORA_TEST_VERSION);
}

TEST_F(SystemAddOnLoad, PublishesTheRecordedMachine)
{
	// SetUp has already loaded the add-on, so the names must come from what it reads when a path
	// is listed, not from the moment of loading.
	vantora::test::CInstalledTree tree(std::string(VANTORA_TEST_FIXTURES) + "/machine");
	EXPECT_EQ(Children("/"), (Names{"Load", "Pressure", "Disks", "Network", "Groups"}));
	EXPECT_EQ(Children("/Load"), (Names{"1 min", "5 min", "15 min"}));
	// No irq branch, and only the resources the kernel accounts.
	EXPECT_EQ(Children("/Pressure"), (Names{"CPU", "Memory", "IO"}));
	EXPECT_EQ(Children("/Pressure/IO"), (Names{"Some", "Full"}));
	// The kernel writes a "/" in a device name as "!", which leaves the name a single step of the
	// path.
	EXPECT_EQ(Children("/Disks"), (Names{"sda", "sdp", "nvme0n1", "cciss!c0d0", "dm-0"}));
	EXPECT_EQ(Children("/Disks/cciss!c0d0"),
		(Names{"Read Bytes", "Written Bytes", "Busy", "Reads", "Writes"}));
	EXPECT_TRUE(Children("/Disks/sda1").empty());
	EXPECT_EQ(Children("/Network"), (Names{"lo", "eth0", "eth0.100", "br-1a2b"}));
	EXPECT_EQ(Children("/Network/br-1a2b"),
		(Names{"Received Bytes", "Sent Bytes", "Received Errors", "Sent Errors", "Drops"}));
	EXPECT_EQ(Children("/Groups"), (Names{"init.scope", "system.slice", "user.slice"}));
	const Names leaves = {"CPU Usage", "Memory Usage", "Memory Limit", "IO Read Bytes",
		"IO Written Bytes", "Processes", "Memory Pressure"};
	// A group lists its own leaves first and the groups inside it after them.
	Names slice = leaves;
	slice.push_back("user 1000.slice");
	EXPECT_EQ(Children("/Groups/user.slice"), slice);
	EXPECT_EQ(Children("/Groups/user.slice/user 1000.slice/app session"), leaves);
	EXPECT_TRUE(Children("/Groups/gone.scope").empty());
	// A ".." must not climb to the parent group and list that.
	EXPECT_TRUE(Children("/Groups/user.slice/..").empty());
	EXPECT_TRUE(Children("/Elsewhere").empty());
}

TEST_F(SystemAddOnLoad, ASavedLeafIsRestoredByItsSignature)
{
	vantora::test::CScopedScriptedSource source;
	source->AddDisk("sda");
	CPointerList<IPerformanceCounter> leaves(20);
	ASSERT_EQ(fNamespace.EnumChildren("/Disks/sda", &leaves), B_OK);
	ASSERT_EQ(leaves.CountItems(), 5);
	// Item 2 is "Busy", after "Read Bytes" and "Written Bytes" in the published order.
	IDataProvider* busy = static_cast<IPerformanceCounter*>(leaves.ItemAt(2))->DataProvider();
	// A cast across from one base to another, which gives null if the provider cannot be archived.
	auto* archivable = dynamic_cast<BArchivable*>(busy);
	ASSERT_NE(archivable, nullptr);
	BMessage archive;
	ASSERT_EQ(archivable->Archive(&archive), B_OK);
	// The kit finds the class through what the archive holds, the add-on's signature included; the
	// caller owns the new object.
	std::unique_ptr<BArchivable> restored(instantiate_object(&archive));
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(busy->Equal(dynamic_cast<IDataProvider*>(restored.get())));
}

} // namespace
