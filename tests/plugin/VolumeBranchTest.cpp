/*
 * Checks how the plug-in turns the scripted volumes into nodes under "/Volumes", and how each node
 * yields leaves that sample its volume. A test fills the source, enumerates "/Volumes" into the
 * fixture's list, then asks a node for its children, which sends the request through the recording
 * namespace and back to the plug-in. The namespace counts requests by path, which shows when and
 * how often a node asks. Nodes gather their children late, so changes made to the source between
 * enumeration and the first look at the children matter.
 */
#include "plugin/DefaultPlugin.h"
#include "plugin/VolumeCounter.h"
#include "providers/VolumeDataProviders.h"

#include "tests/support/ScriptedSystemSource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vantora::test::CScopedScriptedSource;
using vantora::test::CScriptedSystemSource;

// The shift is done in off_t, so sizes multiplied from it are off_t as well and not int.
const off_t kMiB = off_t(1) << 20;

// Hands requests back to the plug-in, as the host's namespace does, and adds
// one child "Extra" under each volume node, standing for other plug-ins.
class CRecordingNamespace : public IPerformanceCounterNamespace {
public:
	explicit CRecordingNamespace(IPerformanceCounterPlugin* plugin) :
		fPlugin(plugin)
	{
	}
	status_t EnumChildren(const char* path, BList* list) override
	{
		// Counted before anything else, so a request shows up even if the plug-in adds nothing for
		// it.
		calls[path]++;
		// The closing slash keeps the "/Volumes" request itself free of an extra node. "Extra"
		// goes in before the plug-in is asked, so leaves added by the forwarded call would land
		// behind it; the tests expect the volume's leaves ahead of it.
		if (std::string(path).starts_with("/Volumes/"))
			append_counter(list, new CPerformanceCounter(this, path, "Extra", nullptr));
		return fPlugin->EnumChildren(this, path, list);
	}

	std::map<std::string, int> calls;

private:
	IPerformanceCounterPlugin* fPlugin;
};

IPerformanceCounter* node_at(BList& list, int32 index)
{
	return static_cast<IPerformanceCounter*>(list.ItemAt(index));
}

std::vector<std::string> paths_of(BList& list)
{
	std::vector<std::string> paths;
	for (int32 i = 0; i < list.CountItems(); i++)
		paths.push_back(node_at(list, i)->Path());
	return paths;
}

std::vector<std::string> child_paths(IPerformanceCounter* node)
{
	std::vector<std::string> paths;
	for (long i = 0; i < node->CountChildren(); i++)
		paths.push_back(node->ChildAt(i)->Path());
	return paths;
}

float sample(IPerformanceCounter* leaf)
{
	// A helper that returns a value cannot use ASSERT, so a refused sample is reported and the
	// caller goes on with whatever is in value, -1 if the provider left it alone.
	float value = -1;
	EXPECT_TRUE(leaf->DataProvider()->GetNextValue(value)) << leaf->Path();
	return value;
}

class VolumeBranch : public testing::Test {
protected:
	CScopedScriptedSource fSource;
	CDefaultPlugin fPlugin;
	// Members are destroyed in reverse order, so the list goes first, then this namespace, then
	// the plug-in it points to.
	CRecordingNamespace fNamespace{&fPlugin};
	CPointerList<IPerformanceCounter> fList{20};

	// A failing ASSERT leaves only this helper, not the test that called it, so the tests check
	// the list themselves before relying on it.
	void Enumerate() { ASSERT_EQ(fPlugin.EnumChildren(&fNamespace, "/Volumes", &fList), B_OK); }
};

TEST_F(VolumeBranch, OneNodePerPersistentVolumeInRosterOrder)
{
	fSource->AddVolume(3, "System", 4 * kMiB, 0);
	// The volume that is not persistent stands between two that are, so the plug-in must skip it
	// and carry on rather than stop there.
	fSource->AddVolume(4, "shm", 4 * kMiB, 0, false);
	fSource->AddVolume(5, "Data", 8 * kMiB, 0);
	Enumerate();
	EXPECT_EQ(paths_of(fList), (std::vector<std::string>{"/Volumes/System", "/Volumes/Data"}));
	for (int32 i = 0; i < fList.CountItems(); i++) {
		EXPECT_NE(dynamic_cast<CVolumePerformaceCounter*>(node_at(fList, i)), nullptr);
		EXPECT_EQ(node_at(fList, i)->DataProvider(), nullptr);
	}
	EXPECT_STREQ(node_at(fList, 1)->Name(), "Data");
	// Nothing is asked of a volume node before its children are wanted.
	EXPECT_EQ(fNamespace.calls.count("/Volumes/Data"), 0u);
}

TEST_F(VolumeBranch, NothingWhenNoVolumeIsPersistent)
{
	Enumerate();
	EXPECT_EQ(fList.CountItems(), 0);
	fSource->AddVolume(4, "shm", 4 * kMiB, 0, false);
	Enumerate();
	EXPECT_EQ(fList.CountItems(), 0);
}

TEST_F(VolumeBranch, AVolumeNodeGathersItsThreeLeavesOnce)
{
	// Of 8 MiB, 2 are free, so the leaves must give 6 used, 8 capacity and 6 / 8 = 0.75. The usage
	// is a fraction even though its leaf is named "Usage (%)".
	fSource->AddVolume(5, "Data", 8 * kMiB, 2 * kMiB);
	Enumerate();
	IPerformanceCounter* data = node_at(fList, 0);
	const std::vector<std::string> expected = {"/Volumes/Data/Used Bytes", "/Volumes/Data/Capacity",
		"/Volumes/Data/Usage (%)", "/Volumes/Data/Extra"};
	EXPECT_EQ(child_paths(data), expected);
	// The second walk must find the same four children, neither doubled nor fetched again, which
	// the call count of 1 confirms.
	EXPECT_EQ(child_paths(data), expected);
	EXPECT_EQ(fNamespace.calls["/Volumes/Data"], 1);

	EXPECT_NE(
		dynamic_cast<CVolumeUsageAbsoluteDataProvider*>(data->ChildAt(0)->DataProvider()), nullptr);
	EXPECT_NE(
		dynamic_cast<CVolumeCapacityDataProvider*>(data->ChildAt(1)->DataProvider()), nullptr);
	EXPECT_NE(dynamic_cast<CVolumeUsageDataProvider*>(data->ChildAt(2)->DataProvider()), nullptr);
	EXPECT_FLOAT_EQ(sample(data->ChildAt(0)), 6.0f);
	EXPECT_FLOAT_EQ(sample(data->ChildAt(1)), 8.0f);
	EXPECT_FLOAT_EQ(sample(data->ChildAt(2)), 0.75f);
	EXPECT_EQ(data->ChildAt(2)->DataProvider()->DisplayName(), "Usage of Data");
}

TEST_F(VolumeBranch, NamesAreUsedAsTheyStand)
{
	// An empty name leaves the path ending in a slash, and its leaf path must not gain a second
	// one. A slash inside a name is not escaped, so "a/b" looks like two levels.
	const struct {
		const char* name;
		const char* path;
		const char* firstLeaf;
	} cases[] = {
		{"", "/Volumes/", "/Volumes/Used Bytes"},
		{"a/b", "/Volumes/a/b", "/Volumes/a/b/Used Bytes"},
		{"My Disk", "/Volumes/My Disk", "/Volumes/My Disk/Used Bytes"},
	};
	for (const auto& c : cases) {
		// A source for each case keeps the roster at one volume, although device 5 is used every
		// time.
		CScopedScriptedSource source;
		source->AddVolume(5, c.name, 8 * kMiB, 0);
		CPointerList<IPerformanceCounter> list(20);
		fPlugin.EnumChildren(&fNamespace, "/Volumes", &list);
		ASSERT_EQ(list.CountItems(), 1) << c.name;
		EXPECT_STREQ(node_at(list, 0)->Path(), c.path);
		EXPECT_STREQ(node_at(list, 0)->ChildAt(0)->Path(), c.firstLeaf);
	}
}

// Each node and each leaf holds its own volume: nodes of the same name keep
// their devices apart, and the leaves outlive the roster's volume object.
TEST_F(VolumeBranch, VolumesOfTheSameNameStayApart)
{
	fSource->AddVolume(5, "Disk", 8 * kMiB, 0);
	fSource->AddVolume(6, "Disk", 16 * kMiB, 0);
	Enumerate();
	ASSERT_EQ(paths_of(fList), (std::vector<std::string>{"/Volumes/Disk", "/Volumes/Disk"}));
	// Child 1 is the capacity. The paths are identical, so only the sizes 8 and 16 show which
	// device a leaf reads.
	EXPECT_FLOAT_EQ(sample(node_at(fList, 0)->ChildAt(1)), 8.0f);
	EXPECT_FLOAT_EQ(sample(node_at(fList, 1)->ChildAt(1)), 16.0f);
	EXPECT_FALSE(node_at(fList, 0)->ChildAt(1)->DataProvider()->Equal(
		node_at(fList, 1)->ChildAt(1)->DataProvider()));
}

TEST_F(VolumeBranch, AVolumeUnmountedUnderTheTreeGoesSilent)
{
	fSource->AddVolume(5, "Data", 8 * kMiB, 0);
	Enumerate();
	IPerformanceCounter* data = node_at(fList, 0);
	// The volume goes after its node was made but before the children are first asked for, so the
	// leaves have to be built for a device that is already gone.
	fSource->RemoveVolume(5);
	// Its node keeps its leaves; they give nothing.
	ASSERT_EQ(data->CountChildren(), 4);
	// Stops before the fourth child, "Extra", which has no provider to call.
	for (long i = 0; i < 3; i++) {
		float value = -1;
		EXPECT_FALSE(data->ChildAt(i)->DataProvider()->GetNextValue(value)) << i;
		EXPECT_EQ(value, -1);
	}
}

// The volume vanishes between the persistence test and the name lookup.
class CNameLosingSource : public CScriptedSystemSource {
public:
	status_t GetVolume(device_id device, vantora::VolumeEntry& volume) override
	{
		// Setting the volume and testing its persistence come first.
		if (++fLookups > 2)
			return B_DEV_BAD_DRIVE_NUM;
		return CScriptedSystemSource::GetVolume(device, volume);
	}

private:
	int fLookups = 0;
};

TEST_F(VolumeBranch, AVolumeWhoseNameCannotBeReadGetsAnEmptyName)
{
	auto source = std::make_shared<CNameLosingSource>();
	source->AddVolume(5, "Data", 8 * kMiB, 0);
	auto previous = vantora::set_system_source(source);
	Enumerate();
	// Put back before the checks, because a failing ASSERT_EQ would return and leave this source
	// in place for later tests.
	vantora::set_system_source(previous);
	ASSERT_EQ(fList.CountItems(), 1);
	EXPECT_STREQ(node_at(fList, 0)->Name(), "");
	EXPECT_STREQ(node_at(fList, 0)->Path(), "/Volumes/");
}

} // namespace
