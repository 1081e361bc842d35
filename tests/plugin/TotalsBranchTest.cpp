// "/Total" and "/Total/CPU Usage" against a scripted system.
#include "plugin/DefaultPlugin.h"
#include "providers/SystemDataProviders.h"

#include "tests/support/PluginNamespace.h"
#include "tests/support/ScriptedSystemSource.h"
#include "tests/support/TestSystemInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace {

using vantora::test::CPluginNamespace;

IPerformanceCounter* node_at(BList& list, int32 index)
{
	return static_cast<IPerformanceCounter*>(list.ItemAt(index));
}

// Each node's name and its CPU provider's index; the node must carry one.
std::vector<std::pair<std::string, long>> cpu_nodes(BList& list)
{
	// Built from what the plug-in put in the list, so one comparison with expected_cpu_nodes
	// checks names, order, length and provider indexes together.
	std::vector<std::pair<std::string, long>> nodes;
	for (int32 i = 0; i < list.CountItems(); i++) {
		auto* cpu = dynamic_cast<CCPUDataProvider*>(node_at(list, i)->DataProvider());
		// -99 is neither a CPU index nor the average's -1, so a node whose provider is missing or
		// of another class fails the comparison instead of crashing here.
		nodes.emplace_back(node_at(list, i)->Name(), cpu != nullptr ? cpu->CPUNum() : -99);
	}
	return nodes;
}

std::vector<std::pair<std::string, long>> expected_cpu_nodes(int32 count)
{
	// For a count of 4 this gives "CPU 1" with index 0 up to "CPU 4" with index 3, then "Average"
	// with -1. For 0 only the average is left.
	std::vector<std::pair<std::string, long>> nodes;
	for (int32 i = 0; i < count; i++)
		nodes.emplace_back("CPU " + std::to_string(i + 1), i);
	nodes.emplace_back("Average", -1);
	return nodes;
}

class TotalsBranch : public testing::Test {
protected:
	// The script is shared by the whole process, so it is cleared here to keep one test's settings
	// out of the next.
	void SetUp() override { vantora::test::system_info_script() = {}; }

	vantora::test::CScopedScriptedSource fSource;
	CDefaultPlugin fPlugin;
	// Declared after fPlugin because it is built with the plug-in's address and must not outlive
	// it.
	CPluginNamespace fNamespace{&fPlugin};
	CPointerList<IPerformanceCounter> fList{20};
};

TEST_F(TotalsBranch, TotalHoldsTheFolderAndTheThreeCountersInOrder)
{
	ASSERT_EQ(fPlugin.EnumChildren(&fNamespace, "/Total", &fList), B_OK);
	const struct {
		const char* path;
		const std::type_info* provider; // null: a folder
	} expected[] = {
		{"/Total/CPU Usage", nullptr},
		{"/Total/Memory Usage", &typeid(CMemoryDataProvider)},
		{"/Total/Thread Count", &typeid(CThreadCountDataProvider)},
		{"/Total/Team Count", &typeid(CTeamCountDataProvider)},
	};
	ASSERT_EQ(fList.CountItems(), 4);
	for (int32 i = 0; i < 4; i++) {
		IPerformanceCounter* node = node_at(fList, i);
		EXPECT_STREQ(node->Path(), expected[i].path);
		IDataProvider* provider = node->DataProvider();
		if (expected[i].provider == nullptr) {
			EXPECT_EQ(provider, nullptr);
		} else {
			// The null test has to come first, since typeid of a dereferenced null pointer throws.
			// The comparison asks for the exact class; a derived one would not pass.
			EXPECT_TRUE(provider != nullptr && typeid(*provider) == *expected[i].provider)
				<< expected[i].path;
		}
	}
	EXPECT_STREQ(node_at(fList, 0)->Name(), "CPU Usage");
}

TEST_F(TotalsBranch, OneNodePerCPUThenTheAverage)
{
	// 15 takes the names into two digits: the node at index 9 must be "CPU 10". The average always
	// sits at index count, right behind the last CPU.
	for (int32 count : {1, 4, 15}) {
		SCOPED_TRACE(count);
		fSource->SetCPUs(std::vector<bigtime_t>(count, 1000));
		CPointerList<IPerformanceCounter> list(20);
		ASSERT_EQ(fPlugin.EnumChildren(&fNamespace, "/Total/CPU Usage", &list), B_OK);
		EXPECT_EQ(cpu_nodes(list), expected_cpu_nodes(count));
		EXPECT_STREQ(node_at(list, count)->Path(), "/Total/CPU Usage/Average");
		if (count == 15) {
			EXPECT_STREQ(node_at(list, 9)->Path(), "/Total/CPU Usage/CPU 10");
		}
	}
}

TEST_F(TotalsBranch, OnlyTheAverageWithoutAUsableCount)
{
	const struct {
		const char* what;
		int32 cpuCount;
		status_t status;
	} cases[] = {
		{"no CPUs", 0, B_OK},
		{"negative count", -3, B_OK},
		// A failed query leaves a record that holds no count to trust.
		{"failed query", 4, B_ERROR},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The failed query leaves a plausible 4 in the record, so only its status can tell the
		// plug-in to ignore the count. All three cases must still return B_OK with the average
		// alone.
		fSource->System().cpu_count = c.cpuCount;
		fSource->systemStatus = c.status;
		CPointerList<IPerformanceCounter> list(20);
		ASSERT_EQ(fPlugin.EnumChildren(&fNamespace, "/Total/CPU Usage", &list), B_OK);
		EXPECT_EQ(cpu_nodes(list), expected_cpu_nodes(0));
	}
}

TEST_F(TotalsBranch, CPUFolderGathersItsNodesThroughTheNamespace)
{
	fSource->SetCPUs({10, 20});
	fPlugin.EnumChildren(&fNamespace, "/Total", &fList);
	IPerformanceCounter* folder = node_at(fList, 0);
	// Two CPUs and the average make three children, with the average at index 2. Stopping here on
	// a wrong count keeps ChildAt(2) from being used on a missing node.
	ASSERT_EQ(folder->CountChildren(), 3);
	EXPECT_STREQ(folder->ChildAt(0)->Path(), "/Total/CPU Usage/CPU 1");
	EXPECT_STREQ(folder->ChildAt(2)->Path(), "/Total/CPU Usage/Average");
}

TEST_F(TotalsBranch, EachCallGivesProvidersOfTheirOwn)
{
	// The first provider starts at 100 and the second at 150; both are read at 170, giving 70 and
	// 20. A single provider shared by both lists would give 0 on the second read, as the first had
	// just moved its starting point.
	fSource->SetCPUs({100});
	CPointerList<IPerformanceCounter> first(20);
	fPlugin.EnumChildren(&fNamespace, "/Total/CPU Usage", &first);
	fSource->SetCPUs({150});
	CPointerList<IPerformanceCounter> second(20);
	fPlugin.EnumChildren(&fNamespace, "/Total/CPU Usage", &second);
	fSource->SetCPUs({170});

	float earlier = 0, later = 0;
	ASSERT_TRUE(node_at(first, 0)->DataProvider()->GetNextValue(earlier));
	ASSERT_TRUE(node_at(second, 0)->DataProvider()->GetNextValue(later));
	EXPECT_EQ(earlier, 70.0f);
	EXPECT_EQ(later, 20.0f);
}

} // namespace
