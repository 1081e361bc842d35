// The group view on a pseudo-terminal, over a recorded machine: `g` shows
// the control groups as a tree, a sort key reorders them, Enter shows a
// group's processes and Escape goes back. Every wait is for a screen state,
// bounded.
#include "tests/support/TerminalSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vantora::test::CTerminalSession;

const std::string kDown = "\033[B";

// The recorded processes, mounts and control groups under one root; the
// slices get memory figures of their own, so that sorting by memory moves
// them.
class CGroupSysroot {
public:
	CGroupSysroot()
	{
		namespace fs = std::filesystem;
		std::string pattern = (fs::temp_directory_path() / "vantora-groups-XXXXXX").string();
		fRoot = mkdtemp(pattern.data());
		const std::string fixtures = VANTORA_TEST_FIXTURES;
		auto options = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
		fs::copy(fixtures + "/proc-tree", fRoot, options);
		fs::copy(fixtures + "/mounts/vm", fRoot, options | fs::copy_options::overwrite_existing);
		fs::copy(fixtures + "/machine/sys", fRoot + "/sys", options);
		std::string groups = fRoot + "/sys/fs/cgroup";
		std::ofstream(groups + "/user.slice/memory.current") << "943718400\n";
		std::ofstream(groups + "/system.slice/memory.current") << "104857600\n";
	}
	~CGroupSysroot() { std::filesystem::remove_all(fRoot); }
	const std::string& Path() const { return fRoot; }

private:
	std::string fRoot;
};

// The rows below the group view's column titles, or the teams'.
std::vector<std::string> rows_below(const std::vector<std::string>& frame, const std::string& title)
{
	std::vector<std::string> rows;
	bool below = false;
	for (const std::string& line : frame) {
		if (below && line.find_first_not_of(' ') != std::string::npos)
			rows.push_back(line);
		below = below || line.find(title) != std::string::npos;
	}
	return rows;
}

// The names in the group view's rows, from the column under "GROUP",
// without the tree's guides.
std::vector<std::string> group_names(const std::vector<std::string>& frame)
{
	size_t column = std::string::npos;
	for (const std::string& line : frame) {
		if (line.find(" GROUP") != std::string::npos)
			column = line.find("GROUP");
	}
	std::vector<std::string> names;
	for (const std::string& row : rows_below(frame, " GROUP")) {
		if (column == std::string::npos || row.size() <= column)
			continue;
		std::string name = row.substr(column);
		size_t start = 0;
		while (start < name.size()
			&& (name[start] == ' ' || static_cast<unsigned char>(name[start]) >= 0x80))
			start++;
		names.push_back(name.substr(start, name.find_last_not_of(' ') + 1 - start));
	}
	return names;
}

TEST(GroupViewOnATerminal, GroupsSortEnterShowsTheirProcessesAndEscapeGoesBack)
{
	CGroupSysroot system;
	CTerminalSession session({"--interval", "0.2"}, 100, 30, system.Path());
	ASSERT_TRUE(session.WaitFor(" NAME")) << session.Out();

	size_t before = session.Out().size();
	session.Send("g");
	ASSERT_TRUE(session.WaitFor("control groups: 6", before)) << session.Out().substr(before);
	before = session.Out().size();
	session.Send("M");
	ASSERT_TRUE(session.WaitFor("sort memory", before)) << session.Out().substr(before);
	ASSERT_TRUE(session.WaitForFrames(session.Out().size(), 2));
	std::vector<std::string> frame = session.LastWholeFrame();
	std::vector<std::string> rows = rows_below(frame, " GROUP");
	EXPECT_EQ(group_names(frame),
		(std::vector<std::string>{"user.slice", "user 1000.slice", "app session", "system.slice",
			"ssh.service", "init.scope"}))
		<< session.Out().substr(before);
	ASSERT_FALSE(rows.empty());
	EXPECT_NE(rows[0].find("900.0 MiB"), std::string::npos) << rows[0];
	EXPECT_NE(rows[1].find("└─ user 1000.slice"), std::string::npos) << rows[1];

	// Two rows down is the group with spaces in its path; 120 is in it.
	session.Send(kDown + kDown);
	before = session.Out().size();
	session.Send("\n");
	ASSERT_TRUE(
		session.WaitFor("processes of group /user.slice/user 1000.slice/app session: 1", before))
		<< session.Out().substr(before);
	ASSERT_TRUE(session.WaitForFrames(session.Out().size(), 2));
	rows = rows_below(session.LastWholeFrame(), " NAME");
	ASSERT_EQ(rows.size(), 1u) << session.Out().substr(before);
	EXPECT_NE(rows[0].find("    120 "), std::string::npos) << rows[0];

	// Back onto the group, then back to every process.
	before = session.Out().size();
	session.Send("\033");
	ASSERT_TRUE(session.WaitFor("control groups: 6", before)) << session.Out().substr(before);
	before = session.Out().size();
	session.Send("g");
	ASSERT_TRUE(session.WaitFor(" NAME", before)) << session.Out().substr(before);
	session.Send("q");
	EXPECT_EQ(session.WaitForExit(), 0);
}

} // namespace
