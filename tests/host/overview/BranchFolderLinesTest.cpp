// A branch with folders on the overview: its own values first, then a line
// per busy folder, what does not fit or does not move counted at the end.
#include "host/overview/BranchFolderLines.h"

#include "host/format/SystemText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vantora::host::OverviewBranch;
using vantora::host::OverviewBranchLeaf;
using vantora::host::ScreenLine;

// Checks the lines a branch with folders gets for a given width and a limit on their number. leaf
// builds the values, an empty folder marking one of the branch's own, and texts flattens the lines
// that add_branch_folder_lines appends into plain strings to compare.
OverviewBranchLeaf leaf(const char* folder, const char* name, const char* value, bool busy)
{
	OverviewBranchLeaf made;
	made.folder = folder;
	made.name = name;
	made.value = value;
	made.busy = busy;
	return made;
}

std::vector<std::string> texts(const std::vector<ScreenLine>& lines)
{
	std::vector<std::string> out;
	for (const ScreenLine& line : lines) {
		std::string text;
		// The runs of a line are joined in order and only their text is kept.
		for (const auto& run : line)
			text += run.text;
		out.push_back(text);
	}
	return out;
}

TEST(BranchFolderLines, OwnValuesThenBusyFoldersThenWhatIsLeftCounted)
{
	// sda is the one idle folder and three are busy. One line leaves room for the total only, so
	// all four are counted; three lines show two busy folders and count "1 more busy, 1 idle".
	OverviewBranch disks{"Disks",
		{leaf("", "Total", "3", false), leaf("sda", "Read", "0 KiB", false),
			leaf("sda", "Busy", "0.0%", false), leaf("nvme0n1", "Read", "8 KiB", true),
			leaf("nvme0n1", "Busy", "4.0%", true), leaf("sdb", "Read", "2 KiB", true),
			leaf("cciss!c0d0", "Read", "1 KiB", true)}};
	ASSERT_TRUE(vantora::host::has_folders(disks));
	struct Case {
		size_t lines;
		std::vector<std::string> shown;
	} cases[] = {
		// The folders' names as wide as the widest shown.
		{1, {"Disks   Total 3  (3 more busy, 1 idle)"}},
		{3,
			{"Disks          Total 3", "      nvme0n1  Read 8 KiB  Busy 4.0%",
				"      sdb      Read 2 KiB  (1 more busy, 1 idle)"}},
		{9,
			{"Disks             Total 3", "      nvme0n1     Read 8 KiB  Busy 4.0%",
				"      sdb         Read 2 KiB", "      cciss!c0d0  Read 1 KiB  (1 idle)"}},
	};
	for (const Case& c : cases) {
		std::vector<ScreenLine> lines;
		vantora::host::add_branch_folder_lines(disks, "Disks ", 6, 80, c.lines, lines);
		EXPECT_EQ(texts(lines), c.shown) << c.lines;
	}

	// With no values of its own and no busy folder, the branch still gets one line, holding its
	// label and the count.
	OverviewBranch idle{"Network", {leaf("eth0", "Sent", "0 KiB", false)}};
	std::vector<ScreenLine> lines;
	vantora::host::add_branch_folder_lines(idle, "Network ", 8, 80, 4, lines);
	EXPECT_EQ(texts(lines), std::vector<std::string>{"Network   (1 idle)"});
	EXPECT_FALSE(
		vantora::host::has_folders(OverviewBranch{"Load", {leaf("", "1 min", "1", false)}}));
}

TEST(BranchFolderLines, ANarrowTerminalCutsValuesNotTheCount)
{
	OverviewBranch network{"Network",
		{leaf("eth0", "Received Bytes", "12.00 KiB", true),
			leaf("eth0", "Sent Bytes", "3.00 KiB", true), leaf("lo", "Sent", "0 KiB", false)}};
	std::vector<ScreenLine> lines;
	// The first value alone takes 34 columns with its label and folder, and the count with its gap
	// needs 10 more, so 40 columns cannot hold both whole.
	vantora::host::add_branch_folder_lines(network, "Net ", 4, 40, 2, lines);
	ASSERT_EQ(lines.size(), 1u);
	std::string line = texts(lines)[0];
	EXPECT_THAT(line, testing::EndsWith("(1 idle)"));
	EXPECT_LE(vantora::host::display_width(line), 40u);
}

} // namespace
