#include "host/core/CounterNamespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Publishes the given folders under one path, every time it is asked.
class CFolderPlugin : public IPerformanceCounterPlugin {
public:
	CFolderPlugin(const char* path, std::vector<const char*> names) :
		fPath(path),
		fNames(std::move(names))
	{
	}

	status_t EnumChildren(IPerformanceCounterNamespace* ns, const char* path, BList* list) override
	{
		if (fPath == path) {
			for (const char* name : fNames)
				append_counter(list, new CPerformanceCounter(ns, path, name, nullptr));
		}
		return B_OK;
	}

private:
	std::string fPath;
	std::vector<const char*> fNames;
};

TEST(CounterNamespace, WarnsOnceOfAPathTwoAddOnsPublish)
{
	CFolderPlugin first("/", {"Total", "Teams"});
	CFolderPlugin twice("/", {"Example", "Example"});
	CFolderPlugin other("/", {"Example", "Total"});
	CFolderPlugin elsewhere("/Example", {"Total"});
	vantora::host::CCounterNamespace ns;
	ns.AddPlugin(&first, "first.so");
	ns.AddPlugin(&twice, "twice.so");
	ns.AddPlugin(&other, "other.so");
	ns.AddPlugin(&elsewhere, "elsewhere.so");
	std::vector<std::string> warnings;
	ns.SetWarningSink([&](const std::string& warning) { warnings.push_back(warning); });

	// Asked again, as a host asks for a gathered folder anew, it stays quiet.
	for (int round = 0; round < 2; round++) {
		CPointerList<IPerformanceCounter> roots(20);
		ASSERT_EQ(ns.EnumChildren("/", &roots), B_OK);
		// Nothing is dropped: the host shows what every add-on gave.
		EXPECT_EQ(roots.CountItems(), 6);
	}
	CPointerList<IPerformanceCounter> below(20);
	ASSERT_EQ(ns.EnumChildren("/Example", &below), B_OK);

	// One add-on that repeats itself is its own matter, not a clash.
	EXPECT_EQ(warnings,
		(std::vector<std::string>{"add-ons twice.so and other.so both publish /Example",
			"add-ons first.so and other.so both publish /Total"}));
}

} // namespace
