// Small branches of other add-ons in the header: which fit, their forms,
// and that one the header shows takes no line below the volumes while one
// it has no room for keeps its line.
#include "host/overview/HeaderBranches.h"
#include "host/overview/OverviewFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vantora::host::OverviewBranch;
using vantora::host::OverviewBranchLeaf;

OverviewBranchLeaf leaf(const char* folder, const char* value, const char* name = "V")
{
	OverviewBranchLeaf made;
	made.folder = folder;
	made.name = name;
	made.value = value;
	return made;
}

const OverviewBranch kLoad{
	"Load", {leaf("", "1.52", "1 min"), leaf("", "0.98", "5 min"), leaf("", "0.40", "15 min")}};
const OverviewBranch kPressure{"Pressure",
	{leaf("CPU", "3.0%", "Some"), leaf("CPU", "0.0%", "Full"), leaf("Memory", "1.0%", "Some"),
		leaf("Memory", "0.5%", "Full"), leaf("IO", "2.0%", "Some"), leaf("IO", "1.5%", "Full")}};

TEST(HeaderBranches, OnlyAFewShortValuesAtMostOneFolderDownFit)
{
	struct Case {
		const char* what;
		OverviewBranch branch;
		std::vector<std::string> forms;
	} cases[] = {
		{"own values", kLoad,
			{"Load 1 min 1.52 5 min 0.98 15 min 0.40", "Load 1.52/0.98/0.40", "Load 1.52"}},
		{"a folder each", kPressure,
			{"Pressure CPU Some 3.0% Full 0.0% Memory Some 1.0% Full 0.5% IO Some 2.0% Full 1.5%",
				"Pressure CPU 3.0%/0.0% Memory 1.0%/0.5% IO 2.0%/1.5%",
				"Pressure CPU 3.0% Memory 1.0% IO 2.0%"}},
		{"one value", {"Up", {leaf("", "3 d", "Time")}}, {"Up Time 3 d", "Up 3 d"}},
		{"bytes a second", {"Net", {leaf("eth0", "148.3 KiB/s")}}, {}},
		{"two folders down", {"Disks", {leaf("sda/part", "1")}}, {}},
		{"many values",
			{"Many",
				{leaf("", "1"), leaf("", "2"), leaf("", "3"), leaf("", "4"), leaf("", "5"),
					leaf("", "6"), leaf("", "7")}},
			{}},
		{"none", {"Empty", {}}, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(vantora::host::header_forms(c.branch), c.forms);
	}
}

TEST(HeaderBranches, TheHeaderTakesABranchWhereItHasRoomAndItsLineGoes)
{
	vantora::host::OverviewFrame frame;
	frame.cpuCount = 2;
	frame.branches = {kLoad, kPressure};
	vantora::host::OverviewView view;
	auto screen = [&](size_t columns) {
		return vantora::host::render_overview(frame, view, columns, 30, nullptr);
	};
	auto lines_starting = [](const std::vector<std::string>& lines, const std::string& start) {
		size_t count = 0;
		for (const std::string& line : lines)
			count += line.rfind(start, 0) == 0 ? 1 : 0;
		return count;
	};

	// Wide: both whole in the header, neither below it.
	std::vector<std::string> wide = screen(220);
	EXPECT_NE(wide[0].find("Load 1 min 1.52 5 min 0.98"), std::string::npos) << wide[0];
	EXPECT_NE(wide[0].find("Pressure CPU Some 3.0% Full 0.0%"), std::string::npos) << wide[0];
	EXPECT_EQ(lines_starting(wide, "Load"), 0u);
	EXPECT_EQ(lines_starting(wide, "Pressure"), 0u);

	// The header's own words stay; the last branch gives way first, and
	// what fits is judged by the widest values, so that the screen does not
	// change as they do.
	std::vector<std::string> middle = screen(100);
	EXPECT_EQ(middle[0].rfind("vantora  ", 0), 0u) << middle[0];
	EXPECT_NE(middle[0].find("Load 1.52/0.98/0.40  sort"), std::string::npos) << middle[0];
	EXPECT_EQ(middle[0].find("Pressure"), std::string::npos) << middle[0];
	EXPECT_EQ(lines_starting(middle, "Pressure"), 1u);
	std::vector<std::string> shorter = screen(80);
	EXPECT_NE(shorter[0].find("Load 1.52  sort"), std::string::npos) << shorter[0];

	std::vector<std::string> narrow = screen(60);
	EXPECT_EQ(narrow[0].find("Load"), std::string::npos) << narrow[0];
	EXPECT_EQ(lines_starting(narrow, "Load"), 1u);
	EXPECT_EQ(lines_starting(narrow, "Pressure"), 1u);
}

} // namespace
