/*
 * Lays out the process and thread tables as lines of toned text and turns a mouse click on them
 * back into a key or a move. add_process_lines picks the table by what the frame holds, a Layout
 * sets the column widths, and the rows stop at the lines given. The same widths fill a
 * TableGeometry, by which click_table tells a title from a row, so the geometry has to be that of
 * the lines on screen. CPU figures come as shares of the machine and are scaled by cpuCount where
 * the settings ask for it.
 */
#include "host/overview/ProcessTable.h"

#include "host/format/SystemText.h"
#include "host/overview/GroupTable.h"
#include "host/overview/ScreenText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantora::host {

namespace {

const size_t kWideTable = 120;

// What a column of the process table shows.
enum class Field { kId, kParent, kUser, kState, kNice, kCPU, kMemory, kThreads, kStart, kTime };

// `width` leaves out the one blank that follows each column. `field` and not the title tells which
// column it is, as the CPU title changes with the settings. An empty `sort` marks a column the
// table is not sorted by.
struct Column {
	const char* title;
	size_t width;
	bool right;
	std::optional<OverviewSort> sort;
	Field field = Field::kId;
};

// "mm:ss.hh" as top's TIME+, "hhh:mm" once it is past 100 minutes.
std::string cpu_time_text(const std::optional<double>& seconds)
{
	if (!seconds)
		return "-";
	char buffer[32];
	// 83.5 seconds give "1:23.50". From 100 minutes on, hours come in: 6000 seconds give "1h40".
	double minutes = std::floor(*seconds / 60);
	if (minutes < 100)
		snprintf(buffer, sizeof(buffer), "%.0f:%05.2f", minutes, *seconds - minutes * 60);
	else
		snprintf(buffer, sizeof(buffer), "%.0fh%02.0f", std::floor(minutes / 60),
			std::fmod(minutes, 60));
	return buffer;
}

// The time of day for a process of today, else the day: "09:41", "Dec30".
std::string start_text(bigtime_t startTime, const OverviewFrame& frame)
{
	if (startTime < 0 || frame.bootTime <= 0)
		return "-";
	// Both are in microseconds, startTime counted from boot, so the sum over 1000000 is the start
	// in seconds.
	time_t started = static_cast<time_t>((frame.bootTime + startTime) / 1000000);
	time_t now = std::chrono::system_clock::to_time_t(frame.time);
	struct tm parts;
	localtime_r(&started, &parts);
	char buffer[16];
	// Goes by age, not by date: a start less than 86400 seconds ago shows its time even if it was
	// yesterday evening.
	strftime(buffer, sizeof(buffer), now - started < 86400 ? "%H:%M" : "%b%d", &parts);
	return buffer;
}

std::string nice_text(const std::optional<int32>& nice)
{
	return nice ? std::to_string(*nice) : "-";
}

// The tree's guides, the name (or command line) and a folded subtree's mark.
std::string name_text(const OverviewTeam& team, bool commandLine)
{
	return team.guides + visible_text(commandLine ? team.commandLine : team.name)
		+ (team.folded ? " [+]" : "");
}

struct Layout {
	std::vector<Column> columns;
	size_t nameWidth = 0;
	bool commandColumn = false; // the name, then the command line
	size_t nameColumn = 0; // of nameWidth, the name's before the command line
};

// The name takes what the figures leave; on a narrow terminal the thread
// count and then the user give way, so the name keeps a readable width. A
// wide one shows the parent, nice level, start and CPU time, and the
// command line beside the name.
Layout team_layout(const OverviewView& view, size_t width)
{
	const char* cpuTitle = view.settings.sharesOfOneCPU ? "CPU%" : "MACH%";
	bool wide = wide_table(width);
	Layout layout;
	layout.columns.push_back({"PID", 7, true, OverviewSort::kId, Field::kId});
	if (wide)
		layout.columns.push_back({"PPID", 7, true, std::nullopt, Field::kParent});
	layout.columns.push_back({"USER", 9, false, std::nullopt, Field::kUser});
	layout.columns.push_back({"S", 1, false, std::nullopt, Field::kState});
	if (wide)
		layout.columns.push_back({"NI", 3, true, std::nullopt, Field::kNice});
	layout.columns.push_back({cpuTitle, 6, true, OverviewSort::kCPU, Field::kCPU});
	layout.columns.push_back({"MEMORY", 10, true, OverviewSort::kMemory, Field::kMemory});
	layout.columns.push_back({"THR", 4, true, OverviewSort::kThreads, Field::kThreads});
	if (wide) {
		layout.columns.push_back({"START", 5, true, std::nullopt, Field::kStart});
		layout.columns.push_back({"TIME+", 9, true, std::nullopt, Field::kTime});
	}
	// Counted anew at each call, so the test for the user column sees the room that the thread
	// count has freed.
	auto figures = [&] {
		size_t used = 0;
		for (const Column& column : layout.columns)
			used += column.width + 1;
		return used;
	};
	auto drop = [&](Field field) {
		std::erase_if(layout.columns, [&](const Column& column) { return column.field == field; });
	};
	// The narrow table's figures take 43 columns, so at 80 the name gets 37. Below 59 the thread
	// count goes, leaving 38, and below 50 the user too, leaving 28.
	if (width < figures() + 16)
		drop(Field::kThreads);
	if (width < figures() + 12)
		drop(Field::kUser);
	layout.nameWidth = width - std::min(width, figures());
	layout.commandColumn = wide && !view.commandLines;
	return layout;
}

// The name's column before the command line: as wide as the tree's
// deepest name needs, within half the room.
size_t name_column(const OverviewFrame& frame, const Layout& layout)
{
	// At least 12. With 49 columns for the name cell, half is 24, so a longest name of 30 gets 24
	// and one of 8 gets 12.
	size_t widest = 12;
	for (const OverviewTeam& team : frame.teams)
		widest = std::max(widest, display_width(name_text(team, false)));
	return std::min(widest, std::max<size_t>(layout.nameWidth / 2, 12));
}

// `cpu` is an argument of its own because the caller may have scaled it; team.cpuPercent would
// still be the machine's share.
std::string cell_text(Field field, const OverviewTeam& team, const std::optional<double>& cpu,
	const OverviewFrame& frame)
{
	switch (field) {
		case Field::kId:
			return std::to_string(team.id);
		case Field::kParent:
			return team.parent >= 0 ? std::to_string(team.parent) : "-";
		case Field::kUser:
			return visible_text(team.user);
		case Field::kState:
			return std::string(1, team.state);
		case Field::kNice:
			return nice_text(team.nice);
		case Field::kCPU:
			return percent_text(cpu);
		case Field::kMemory:
			return bytes_text(team.memoryBytes);
		case Field::kThreads:
			return team.threads ? human_number(*team.threads) : "-";
		case Field::kStart:
			return start_text(team.startTime, frame);
		case Field::kTime:
			return cpu_time_text(team.cpuSeconds);
	}
	return "-";
}

std::string line_of(const Layout& layout, const std::vector<std::string>& texts)
{
	std::string line;
	for (size_t i = 0; i < layout.columns.size() && i < texts.size(); i++) {
		const Column& column = layout.columns[i];
		line += padded(texts[i], column.width, column.right) + " ";
	}
	return line;
}

// The text of the name's cell: the tree's guides, then the name or
// command line; in a wide table the command line follows a name column.
std::string name_cell(const OverviewTeam& team, const OverviewView& view, const Layout& layout)
{
	std::string cell = name_text(team, view.commandLines);
	if (!layout.commandColumn)
		return padded(cell, layout.nameWidth);
	// Together as wide as nameWidth: of 49 columns, 24 for the name, a blank and 24 for the
	// command line.
	return padded(cell, layout.nameColumn) + " "
		+ padded(visible_text(team.commandLine),
			layout.nameWidth - std::min(layout.nameWidth, layout.nameColumn + 1));
}

} // namespace

void add_table_row(
	ScreenLine line, bool selected, OverviewView::SelectionMark mark, std::vector<ScreenLine>& out)
{
	// Overrides the tone of every run, that of a busy CPU figure as well.
	if (selected && mark == OverviewView::kToned) {
		for (Run& run : line)
			run.tone = Tone::kSelected;
	} else if (selected && mark == OverviewView::kMarked && !line.empty() && !line[0].text.empty()
		&& line[0].text[0] == ' ') {
		// Replaces the blank before a right-aligned id, so no column shifts. An id that fills its
		// 7 places leaves no blank, and the row then stays unmarked rather than lose a digit.
		line[0].text[0] = '>';
	}
	out.push_back(std::move(line));
}

namespace {

void add_geometry(const Layout& layout, size_t headerRow, TableGeometry* geometry)
{
	if (geometry == nullptr)
		return;
	geometry->headerRow = headerRow;
	geometry->firstRow = headerRow + 1;
	geometry->columns.clear();
	size_t at = 0;
	for (const Column& column : layout.columns) {
		// The ranges are half open and include the blank, so they touch: PID is 0 to 8 and the
		// next column starts at 8. The name takes the rest, with the command line beside it.
		geometry->columns.push_back({at, at + column.width + 1, column.sort});
		at += column.width + 1;
	}
	geometry->columns.push_back({at, at + layout.nameWidth, OverviewSort::kName});
}

void add_thread_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t lines, std::vector<ScreenLine>& out, TableGeometry* geometry)
{
	Layout layout;
	const char* cpuTitle = view.settings.sharesOfOneCPU ? "CPU%" : "MACH%";
	layout.columns = {{"TID", 7, true, OverviewSort::kId, Field::kId},
		{"S", 1, false, std::nullopt, Field::kState}, {"NI", 3, true, std::nullopt, Field::kNice},
		{cpuTitle, 6, true, OverviewSort::kCPU, Field::kCPU},
		{"TIME+", 9, true, std::nullopt, Field::kTime}};
	size_t figures = 0;
	for (const Column& column : layout.columns)
		figures += column.width + 1;
	layout.nameWidth = width - std::min(width, figures);
	std::string title = "threads of process " + std::to_string(frame.threadsOf);
	if (!frame.threadsOfName.empty())
		title += " (" + visible_text(frame.threadsOfName) + ")";
	title += ": " + std::to_string(frame.threadsMatching) + "  (Escape: back to the processes)";
	out.push_back({{padded(title, width), Tone::kTitle}});
	if (lines > 0)
		lines--;
	std::vector<std::string> header;
	for (const Column& column : layout.columns)
		header.push_back(column.title);
	out.push_back({{line_of(layout, header) + padded("NAME", layout.nameWidth), Tone::kColumns}});
	add_geometry(layout, out.size() - 1, geometry);
	size_t shown = 0;
	for (const OverviewThread& thread : frame.threads) {
		if (lines != 0 && shown + 1 >= lines)
			break;
		std::optional<double> cpu = thread.cpuPercent;
		if (cpu && view.settings.sharesOfOneCPU)
			*cpu *= frame.cpuCount;
		ScreenLine line{
			{line_of(layout,
				 {std::to_string(thread.id), std::string(1, thread.state), nice_text(thread.nice),
					 percent_text(cpu), cpu_time_text(thread.cpuSeconds)})
				+ padded(visible_text(thread.name), layout.nameWidth)}};
		add_table_row(std::move(line), frame.firstShown + shown == frame.selectedIndex,
			view.selectionMark, out);
		shown++;
	}
	if (geometry != nullptr) {
		// `rows` counts the rows drawn, `room` those that would fit; without a limit the room is
		// what the frame holds.
		geometry->rows = shown;
		geometry->room = lines == 0 ? frame.threads.size() : lines - 1;
	}
	if (frame.threads.empty())
		out.push_back({{"the process has ended"}});
}

// The letter of the key that sorts by `sort`.
char sort_letter(OverviewSort sort)
{
	// Must agree with the cases of press_key, since click_table sends the letter there as if it
	// had been typed.
	switch (sort) {
		case OverviewSort::kMemory:
			return 'M';
		case OverviewSort::kThreads:
			return 'T';
		case OverviewSort::kId:
			return 'N';
		case OverviewSort::kName:
			return 'A';
		case OverviewSort::kCPU:
			break;
	}
	return 'P';
}

} // namespace

KeyOutcome click_table(OverviewView& view, size_t column, size_t row, const TableGeometry& table)
{
	if (view.prompt != OverviewView::kNoPrompt || view.help)
		return KeyOutcome::kNothing;
	if (row == table.headerRow) {
		for (const TableColumn& cell : table.columns) {
			// Going through press_key makes a second click on a title reverse the order, as the
			// key does. Where a column has no sort, its own key is sent if it has one.
			if (column >= cell.begin && column < cell.end && (cell.sort || cell.key != 0))
				return press_key(view, cell.sort ? sort_letter(*cell.sort) : cell.key);
		}
		return KeyOutcome::kNothing;
	}
	if (row < table.firstRow || row >= table.firstRow + table.rows)
		return KeyOutcome::kNothing;
	// The row becomes a distance from the selection: with top 20, firstRow 5 and a click on row 8
	// the index is 23, and from selectedIndex 21 the move is 2. It replaces a pending move instead
	// of adding to it.
	size_t index = view.top + (row - table.firstRow);
	view.move = static_cast<int64>(index) - static_cast<int64>(view.selectedIndex);
	view.holdSelection = true;
	view.message.clear();
	return KeyOutcome::kReorder;
}

bool wide_table(size_t width)
{
	return width >= kWideTable;
}

void add_process_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t lines, std::vector<ScreenLine>& out, TableGeometry* geometry)
{
	if (frame.threadsOf >= 0) {
		add_thread_lines(frame, view, width, lines, out, geometry);
		return;
	}
	if (frame.groups) {
		add_group_lines(frame, view, width, lines, out, geometry);
		return;
	}
	if (!frame.groupOf.empty()) {
		out.push_back(
			{{padded("processes of group " + visible_text(frame.groupOf) + ": "
					  + std::to_string(frame.teamsMatching) + "  (Escape: back to the groups)",
				  width),
				Tone::kTitle}});
		if (lines > 0)
			lines--;
	}
	Layout layout = team_layout(view, width);
	layout.nameColumn = name_column(frame, layout);
	std::vector<std::string> header;
	for (const Column& column : layout.columns)
		header.push_back(column.title);
	std::string nameTitle = view.commandLines ? "COMMAND" : "NAME";
	if (layout.commandColumn)
		nameTitle = padded("NAME", layout.nameColumn) + " COMMAND";
	out.push_back(
		{{line_of(layout, header) + padded(nameTitle, layout.nameWidth), Tone::kColumns}});
	add_geometry(layout, out.size() - 1, geometry);
	size_t shown = 0;
	for (const OverviewTeam& team : frame.teams) {
		// The header uses one of the lines, so 10 leave 9 rows; 0 sets no limit.
		if (lines != 0 && shown + 1 >= lines)
			break;
		std::optional<double> cpu = team.cpuPercent;
		// Scales a copy. With 4 CPUs, 12.5% of the machine becomes 50% of one, where the tone
		// below sets in, so a process may stand out in one mode and not in the other.
		if (cpu && view.settings.sharesOfOneCPU)
			*cpu *= frame.cpuCount;
		// Only a busy process stands out.
		Tone busy = cpu && *cpu >= 50 ? level_tone(cpu) : Tone::kPlain;
		// Starts with an empty run because the cells are added to the last one. The CPU figure
		// gets a run of its own for its tone, and the blank after it opens the next run for the
		// cells that follow.
		ScreenLine line{{""}};
		for (const Column& column : layout.columns) {
			std::string cell
				= padded(cell_text(column.field, team, cpu, frame), column.width, column.right);
			if (column.field == Field::kCPU) {
				line.push_back({cell, busy});
				line.push_back({" "});
			} else {
				line.back().text += cell + " ";
			}
		}
		line.back().text += name_cell(team, view, layout);
		add_table_row(std::move(line), frame.firstShown + shown == frame.selectedIndex,
			view.selectionMark, out);
		shown++;
	}
	if (geometry != nullptr) {
		geometry->rows = shown;
		geometry->room = lines == 0 ? frame.teams.size() : lines - 1;
	}
	// Comes after the geometry, so it is no row to click. With nothing sampled, an empty list says
	// nothing about the filters.
	if (frame.teams.empty() && frame.teamsSampled > 0)
		out.push_back({{"no process matches"}});
}

} // namespace vantora::host
