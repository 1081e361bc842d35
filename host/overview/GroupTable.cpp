/*
 * Draws the group rows of a frame as text lines: a title, a header, then one line per group. The
 * columns are chosen once from the width, and the header, the cells and the geometry all walk that
 * same list, so they stay aligned. The name comes last and takes the width the figures leave.
 */
#include "host/overview/GroupTable.h"

#include "host/format/ReadingFormat.h"
#include "host/format/SystemText.h"
#include "host/overview/ScreenText.h"

#include <algorithm>
#include <functional>

namespace vantora::host {

namespace {

// Below this width reads and writes share one column, and the processes
// give way to the name.
const size_t kSplitIOWidth = 70;

// One figure column; its width leaves out the space that follows it on the screen.
struct GroupColumn {
	const char* title;
	size_t width;
	char key; // the key sorting by it, 0 for none
	std::function<std::string(const OverviewGroup&)> cell;
};

std::string rate_text(const std::optional<double>& bytes)
{
	return bytes ? human_bytes(*bytes) + "/s" : "-";
}

// The column list depends on the width and settings alone, not on the groups' figures, so columns
// do not come and go as readings change.
std::vector<GroupColumn> group_columns(
	const OverviewFrame& frame, const OverviewView& view, size_t width)
{
	bool oneCPU = view.settings.sharesOfOneCPU;
	int32 cpus = frame.cpuCount;
	std::vector<GroupColumn> columns;
	// The reading is a share of the whole machine, so 25% on 4 CPUs shows as 100% of one CPU. The
	// cell captures copies because it is called after this function has returned.
	columns.push_back({oneCPU ? "CPU%" : "MACH%", 6, 'P', [=](const OverviewGroup& group) {
						   std::optional<double> cpu = group.cpuPercent;
						   if (cpu && oneCPU)
							   *cpu *= cpus;
						   return percent_text(cpu);
					   }});
	columns.push_back({"MEMORY", 10, 'M',
		[](const OverviewGroup& group) { return bytes_text(group.memoryBytes); }});
	if (wide_table(width)) {
		columns.push_back({"LIMIT", 10, 0,
			[](const OverviewGroup& group) { return bytes_text(group.memoryLimitBytes); }});
	}
	if (width >= kSplitIOWidth) {
		columns.push_back({"READ", 10, 'I',
			[](const OverviewGroup& group) { return rate_text(group.readBytes); }});
		columns.push_back({"WRITE", 10, 'I',
			[](const OverviewGroup& group) { return rate_text(group.writtenBytes); }});
		columns.push_back({"PROCS", 5, 0, [](const OverviewGroup& group) {
							   return group.processes ? human_number(*group.processes)
													  : std::string("-");
						   }});
	} else {
		// The sum is shown as soon as either figure is known; the dash means both are missing.
		columns.push_back({"I/O", 10, 'I', [](const OverviewGroup& group) {
							   if (!group.readBytes && !group.writtenBytes)
								   return std::string("-");
							   return rate_text(
								   group.readBytes.value_or(0) + group.writtenBytes.value_or(0));
						   }});
	}
	return columns;
}

} // namespace

void add_group_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t lines, std::vector<ScreenLine>& out, TableGeometry* geometry)
{
	std::vector<GroupColumn> columns = group_columns(frame, view, width);
	size_t figures = 0;
	for (const GroupColumn& column : columns)
		figures += column.width + 1;
	// Each column takes its width plus one space: at width 60 without LIMIT the figures take 7 +
	// 11 + 11 = 29 and the name gets 31. The min keeps the unsigned subtraction from wrapping on a
	// narrow screen, where the name gets 0.
	size_t nameWidth = width - std::min(width, figures);

	std::string title = "control groups: " + std::to_string(frame.groupsMatching)
		+ "  (Enter: a group's processes, Escape: back)";
	out.push_back({{padded(title, width), Tone::kTitle}});
	if (lines > 0)
		lines--;
	std::string header;
	for (const GroupColumn& column : columns)
		header += padded(column.title, column.width, true) + " ";
	out.push_back({{header + padded("GROUP", nameWidth), Tone::kColumns}});
	if (geometry != nullptr) {
		// Rows are indexes into `out`, which may already hold lines from above the table.
		geometry->headerRow = out.size() - 1;
		geometry->firstRow = out.size();
		geometry->columns.clear();
		size_t at = 0;
		for (const GroupColumn& column : columns) {
			// The span runs up to but not including its end and takes in the space after the
			// column, so neighbouring spans leave no gap: 0 to 7, then 7 to 18.
			geometry->columns.push_back({at, at + column.width + 1, std::nullopt, column.key});
			at += column.width + 1;
		}
		geometry->columns.push_back({at, at + nameWidth, std::nullopt, 'A'});
	}

	size_t shown = 0;
	for (const OverviewGroup& group : frame.groupRows) {
		// The title is already taken off `lines`, and the + 1 stands for the header: 10 lines
		// leave 9 here, hence 8 rows.
		if (lines != 0 && shown + 1 >= lines)
			break;
		std::string text;
		for (const GroupColumn& column : columns)
			text += padded(column.cell(group), column.width, true) + " ";
		text += padded(group.guides + visible_text(group.name), nameWidth);
		// The selected index counts from the start of the full list while groupRows starts at
		// firstShown: with 20 and 23, the fourth row is marked.
		add_table_row(
			{{text}}, frame.firstShown + shown == frame.selectedIndex, view.selectionMark, out);
		shown++;
	}
	if (geometry != nullptr) {
		geometry->rows = shown;
		geometry->room = lines == 0 ? frame.groupRows.size() : lines - 1;
	}
	if (frame.groupRows.empty())
		out.push_back({{"no control groups to show"}});
}

} // namespace vantora::host
