#include "host/overview/OverviewFormat.h"

#include "host/format/SystemText.h"
#include "host/overview/BranchFolderLines.h"
#include "host/overview/HeaderBranches.h"
#include "host/overview/ProcessTable.h"
#include "host/overview/ScreenText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantora::host {

namespace {

const size_t kMinimumWidth = 40;
const size_t kCPUGap = 2;
// A meter is no wider than this however wide the terminal: a longer bar
// reads no better, and the table takes the rest.
const size_t kMeterWidth = 100;
// From this width on the CPUs have a column of their own, beside the other
// meters, with this gap between.
const size_t kMeterGap = 3;
const size_t kTwoMeterColumns = 2 * 60 + kMeterGap;
// Output that is no terminal has no height; its CPUs still take no more.
const size_t kPlainCPULines = 8;

std::string seconds_text(double seconds)
{
	char buffer[32];
	snprintf(buffer, sizeof(buffer), seconds < 10 ? "%.1f s" : "%.0f s", seconds);
	return buffer;
}

// "[|||||     ]", `width` columns in all, the filled part toned by level.
void add_bar(ScreenLine& line, const std::optional<double>& percent, size_t width)
{
	size_t inside = width > 2 ? width - 2 : 0;
	double share = std::clamp(percent.value_or(0) / 100.0, 0.0, 1.0);
	size_t filled = static_cast<size_t>(std::lround(share * static_cast<double>(inside)));
	line.push_back({"["});
	line.push_back({std::string(filled, '|'), level_tone(percent)});
	line.push_back({std::string(inside - filled, ' ') + "]"});
}

std::string clock_time(WallTime time)
{
	time_t seconds = std::chrono::system_clock::to_time_t(time);
	struct tm parts;
	localtime_r(&seconds, &parts);
	char buffer[16];
	strftime(buffer, sizeof(buffer), "%H:%M:%S", &parts);
	return buffer;
}

const char* sort_title(OverviewSort sort)
{
	switch (sort) {
		case OverviewSort::kMemory:
			return "memory";
		case OverviewSort::kThreads:
			return "threads";
		case OverviewSort::kId:
			return "id";
		case OverviewSort::kName:
			return "name";
		case OverviewSort::kCPU:
			break;
	}
	return "CPU";
}

const char* group_sort_title(GroupSort sort)
{
	switch (sort) {
		case GroupSort::kMemory:
			return "memory";
		case GroupSort::kIO:
			return "I/O";
		case GroupSort::kName:
			return "name";
		case GroupSort::kCPU:
			break;
	}
	return "CPU";
}

// A part of the header in its forms, from the whole one to the one of
// fewest words; an empty form leaves the part out.
struct HeaderPart {
	std::vector<std::string> forms;
	size_t form = 0;
};

// The parts in the order `order` gives.
std::string header_text(
	const std::vector<HeaderPart>& parts, const std::vector<size_t>& order, const std::string& gap)
{
	std::string text;
	for (size_t index : order) {
		const HeaderPart& part = parts[index];
		const std::string& shown = part.forms[part.form];
		if (shown.empty())
			continue;
		text += (text.empty() ? "" : gap) + shown;
	}
	return text;
}

// On a narrow terminal the header gives up its words before its figures,
// and its least needed figures before the CPUs and the keys' hint; no part
// is ever cut. The small branches follow the CPUs in the room the rest
// leaves: shortened, then left out, the last first; `inHeader` tells which
// of the frame's branches it shows.
ScreenLine header_line(
	const OverviewFrame& frame, const OverviewView& view, size_t width, std::vector<bool>& inHeader)
{
	enum { kTitle, kClock, kInterval, kCPUs, kSort, kHint };
	std::vector<HeaderPart> parts(kHint + 1);
	parts[kTitle].forms = {"vantora", ""};
	parts[kClock].forms = {clock_time(frame.time), ""};
	std::string interval = seconds_text(view.settings.interval);
	// A tick that overruns the interval stretches it; say so rather than
	// show an interval that is not kept.
	double taken = std::max(frame.tickSeconds, frame.intervalSeconds);
	if (frame.tickSeconds > view.settings.interval
		|| frame.intervalSeconds > view.settings.interval * 1.5) {
		std::string took = seconds_text(taken);
		parts[kInterval].forms = {"interval " + interval + ", ticks take " + took,
			interval + ", ticks take " + took, interval + ", takes " + took, "takes " + took, ""};
	} else {
		parts[kInterval].forms = {"interval " + interval, interval, ""};
	}
	parts[kCPUs].forms
		= {std::to_string(frame.cpuCount) + (frame.cpuCount == 1 ? " CPU" : " CPUs")};
	std::string key
		= view.groups ? group_sort_title(view.groupSort) : sort_title(view.settings.sort);
	if (view.groups ? view.groupReversed : view.reversed)
		parts[kSort].forms
			= {"sort " + key + " (reversed)", "sort " + key + " rev", "by " + key + " rev", ""};
	else
		parts[kSort].forms = {"sort " + key, "by " + key, ""};
	parts[kHint].forms = {"h: keys"};
	std::vector<size_t> order{kTitle, kClock, kInterval, kCPUs};
	std::vector<size_t> branchParts(frame.branches.size(), 0);
	// Laid out with the widest values; shown with this tick's.
	for (size_t i = 0; i < frame.branches.size(); i++) {
		std::vector<std::string> forms = header_forms(frame.branches[i], true);
		if (forms.empty())
			continue;
		forms.emplace_back();
		branchParts[i] = parts.size();
		order.push_back(parts.size());
		parts.push_back({forms});
	}
	order.insert(order.end(), {kSort, kHint});

	std::string gap = "  ";
	auto fits = [&] { return display_width(header_text(parts, order, gap)) <= width; };
	auto shrink = [&](HeaderPart& part, bool wordsOnly) {
		size_t last = part.forms.size() - 1;
		// The empty form goes last, with the figures.
		size_t fewest = wordsOnly && last > 0 && part.forms[last].empty() ? last - 1 : last;
		if (part.form >= fewest)
			return false;
		part.form++;
		return true;
	};
	// The branches take only the room the rest leaves.
	for (size_t part = parts.size(); part-- > kHint + 1;) {
		while (!fits() && shrink(parts[part], false)) { }
	}
	if (!fits())
		gap = " ";
	while (!fits() && shrink(parts[kTitle], false)) { }
	for (size_t part : {kInterval, kSort}) {
		while (!fits() && shrink(parts[part], true)) { }
	}
	for (size_t part : {kClock, kInterval, kSort}) {
		while (!fits() && shrink(parts[part], false)) { }
	}
	inHeader.assign(frame.branches.size(), false);
	for (size_t i = 0; i < frame.branches.size(); i++) {
		if (branchParts[i] == 0)
			continue;
		HeaderPart& part = parts[branchParts[i]];
		inHeader[i] = !part.forms[part.form].empty();
		if (inHeader[i])
			part.forms[part.form] = header_forms(frame.branches[i]).at(part.form);
	}
	return {{header_text(parts, order, gap), Tone::kTitle}};
}

// The filters and what is being typed; none when there is nothing to say.
// The hint of the keys gives way on a narrow terminal.
std::optional<ScreenLine> status_line(
	const OverviewFrame& frame, const OverviewView& view, size_t width)
{
	std::string text, hint, message;
	if (view.prompt == OverviewView::kNamePrompt) {
		text = (view.commandLines ? "command line holds: " : "name holds: ")
			+ visible_text(view.typed) + "_";
		hint = "(Enter keeps, Escape drops)";
	} else if (view.prompt == OverviewView::kUserPrompt) {
		text = "user: " + visible_text(view.typed) + "_";
		hint = "(Enter keeps, empty: all)";
	} else if (view.prompt == OverviewView::kSignalPrompt) {
		// The name follows in the confirmation: the menu needs the width.
		text = std::string("signal to ") + (view.threadsOf >= 0 ? "thread " : "")
			+ std::to_string(view.target) + ":";
		const std::vector<SignalChoice>& choices = signal_choices();
		for (size_t i = 0; i < choices.size(); i++) {
			std::string choice = std::to_string(i + 1) + " " + choices[i].name;
			text += i == view.signalChoice ? " [" + choice + "]" : " " + choice;
		}
		hint = "(Enter, Escape)";
	} else if (view.prompt == OverviewView::kConfirmPrompt) {
		const SignalChoice& choice
			= signal_choices().at(view.signalChoice % signal_choices().size());
		text = std::string("send SIG") + choice.name + " (" + choice.meaning + ") to "
			+ target_name(view) + "? y/n";
	} else if (view.prompt == OverviewView::kNicePrompt) {
		text = "nice level of " + target_name(view) + ", -20 to 19: " + visible_text(view.typed)
			+ "_";
		hint = "(n nicer, N less nice, Enter sets, Escape drops)";
	} else {
		if (!view.nameFilter.empty())
			text += "name holds \"" + visible_text(view.nameFilter) + "\"";
		if (!view.userFilter.empty())
			text += std::string(text.empty() ? "" : "  ") + "user " + visible_text(view.userFilter);
		if (!text.empty())
			hint = "(Escape drops)";
		message = view.message;
		// Said plainly, so that an empty view is not taken for idle groups.
		if (frame.groups && frame.groupsMatching == 0)
			message = "no control groups in the tree  (no add-on publishes /Groups,"
					  " or the system has no cgroup v2)";
	}
	auto joined = [](const std::vector<const std::string*>& parts) {
		std::string line;
		for (const std::string* part : parts) {
			if (!part->empty())
				line += (line.empty() ? "" : "  ") + *part;
		}
		return line;
	};
	std::string line = joined({&text, &hint, &message});
	if (display_width(line) > width)
		line = joined({&text, &message});
	// Then the message's last groups (two spaces part them): none is cut mid-word.
	for (size_t cut;
		 display_width(line) > width && (cut = message.rfind("  ")) != std::string::npos;) {
		message.erase(message.find_last_not_of(' ', cut) + 1);
		line = joined({&text, &message});
	}
	if (line.empty())
		return std::nullopt;
	return ScreenLine{{line, Tone::kTitle}};
}

std::string cpu_label(const std::string& name)
{
	return name.rfind("CPU ", 0) == 0 ? name.substr(4) : name;
}

// CPUs in as many columns of compact bars as the width holds; when `lines`
// cannot hold them so, one block each (or each of a group of CPUs), whose
// height shows the load.
void add_cpu_lines(
	const OverviewFrame& frame, size_t width, size_t lines, std::vector<ScreenLine>& out)
{
	const std::vector<OverviewCPU>& cpus = frame.cpus;
	if (cpus.empty())
		return;
	size_t labelWidth = 0;
	for (const OverviewCPU& cpu : cpus)
		labelWidth = std::max(labelWidth, display_width(cpu_label(cpu.name)));
	const size_t figures = labelWidth + 1 + 1 + 4; // "15 [bar] 100%"
	const size_t smallestCell = figures + 8;
	size_t columns = std::max<size_t>(1, (width + kCPUGap) / (smallestCell + kCPUGap));
	size_t rows = (cpus.size() + columns - 1) / columns;
	if (rows <= lines) {
		// No column left empty, so the bars are as long as the rows allow.
		columns = (cpus.size() + rows - 1) / rows;
		size_t cell = (width - (columns - 1) * kCPUGap) / columns;
		size_t barWidth = cell - figures;
		// Down the columns, as one reads a list.
		for (size_t row = 0; row < rows; row++) {
			ScreenLine line;
			for (size_t column = 0; column < columns; column++) {
				size_t index = column * rows + row;
				if (index >= cpus.size())
					break;
				if (column > 0)
					line.push_back({std::string(kCPUGap, ' ')});
				line.push_back({padded(cpu_label(cpus[index].name), labelWidth, true) + " "});
				add_bar(line, cpus[index].percent, barWidth);
				line.push_back({padded(percent_text(cpus[index].percent, 0), 5, true)});
			}
			out.push_back(std::move(line));
		}
		return;
	}
	// The lowest block for an idle CPU, so that every CPU can be counted.
	static const char* const kBlocks[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
	const size_t blockLabel = 6;
	size_t perLine = width - blockLabel;
	size_t group = (cpus.size() + perLine * lines - 1) / (perLine * lines);
	size_t blocks = (cpus.size() + group - 1) / group;
	std::string label = group > 1 ? "CPU×" + std::to_string(group) : "CPUs";
	for (size_t first = 0; first < blocks; first += perLine) {
		ScreenLine line{{padded(first == 0 ? label : "", blockLabel)}};
		for (size_t block = first; block < std::min(blocks, first + perLine); block++) {
			double sum = 0;
			size_t counted = 0;
			for (size_t i = block * group; i < std::min(cpus.size(), (block + 1) * group); i++) {
				if (cpus[i].percent) {
					sum += *cpus[i].percent;
					counted++;
				}
			}
			std::optional<double> level;
			if (counted > 0)
				level = sum / static_cast<double>(counted);
			size_t height = static_cast<size_t>(
				std::lround(std::clamp(level.value_or(0), 0.0, 100.0) / 100.0 * 7));
			line.push_back({level ? kBlocks[height] : "?", level_tone(level)});
		}
		out.push_back(std::move(line));
	}
}

void add_total_lines(const OverviewFrame& frame, size_t width, std::vector<ScreenLine>& out)
{
	std::string average = padded(percent_text(frame.averagePercent), 7, true);
	ScreenLine cpuLine{{"CPU  "}};
	add_bar(cpuLine, frame.averagePercent, width - 5 - average.size());
	cpuLine.push_back({average});
	out.push_back(std::move(cpuLine));

	std::optional<double> percent;
	if (frame.memoryUsedBytes && frame.memoryTotalBytes && *frame.memoryTotalBytes > 0)
		percent = *frame.memoryUsedBytes / *frame.memoryTotalBytes * 100.0;
	std::string figures
		= " " + bytes_text(frame.memoryUsedBytes) + " of " + bytes_text(frame.memoryTotalBytes);
	ScreenLine memoryLine{{"Mem  "}};
	add_bar(memoryLine, percent, width - 5 - figures.size());
	memoryLine.push_back({figures});
	out.push_back(std::move(memoryLine));

	auto count = [](const std::optional<double>& value) {
		return value ? human_number(*value) : std::string("-");
	};
	out.push_back(
		{{"Processes " + count(frame.teamCount) + "  Threads " + count(frame.threadCount)}});
}

void add_volume_lines(
	const OverviewFrame& frame, size_t width, size_t lines, std::vector<ScreenLine>& out)
{
	if (frame.volumes.empty() || lines < 2)
		return;
	std::vector<std::string> names;
	size_t nameWidth = 6; // "VOLUME"
	for (const OverviewVolume& volume : frame.volumes) {
		names.push_back(visible_text(volume.name));
		nameWidth = std::max(nameWidth, display_width(names.back()));
	}
	const size_t figures = 10 + 10 + 7;
	nameWidth = std::min(nameWidth, std::max<size_t>(8, width / 3));
	size_t barWidth
		= width > nameWidth + 1 + figures + 2 + 6 ? width - nameWidth - 1 - figures - 2 : 0;
	nameWidth++; // a gap before the figures
	out.push_back(
		{{padded("VOLUME", nameWidth) + padded("USED", 10, true) + padded("SIZE", 10, true)
				+ padded("USE", 7, true) + std::string(barWidth > 0 ? barWidth + 2 : 0, ' '),
			Tone::kColumns}});
	for (size_t i = 0; i < frame.volumes.size() && i + 1 < lines; i++) {
		const OverviewVolume& volume = frame.volumes[i];
		ScreenLine line{{padded(cut_to_width(names[i], nameWidth - 1), nameWidth)
			+ padded(bytes_text(volume.usedBytes), 10, true)
			+ padded(bytes_text(volume.capacityBytes), 10, true)
			+ padded(percent_text(volume.usedPercent), 7, true)}};
		if (barWidth > 0) {
			line.push_back({"  "});
			add_bar(line, volume.usedPercent, barWidth);
		}
		out.push_back(std::move(line));
	}
}

// Each branch of the other add-ons in one line of "label value" cells, as
// many as fit; the one the view gives the room to in up to `roomLines`.
void add_branch_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t roomLines, std::vector<ScreenLine>& out)
{
	if (frame.branches.empty())
		return;
	size_t room = view.branch % frame.branches.size();
	for (size_t index = 0; index < frame.branches.size(); index++) {
		const OverviewBranch& branch = frame.branches[index];
		size_t lines = index == room ? std::max<size_t>(roomLines, 1) : 1;
		std::string title = visible_text(branch.name);
		size_t titleWidth = std::min(display_width(title) + 1, width / 4);
		if (has_folders(branch)) {
			add_branch_folder_lines(
				branch, padded(title, titleWidth), titleWidth, width, lines, out);
			continue;
		}
		ScreenLine line{{padded(title, titleWidth), Tone::kColumns}};
		size_t used = titleWidth;
		size_t made = 1;
		for (const OverviewBranchLeaf& leaf : branch.leaves) {
			std::string cell = "  " + visible_text(leaf.label) + " " + visible_text(leaf.value);
			size_t cellWidth = display_width(cell);
			if (used + cellWidth > width && used > titleWidth) {
				if (made == lines)
					break;
				made++;
				out.push_back(line);
				line = {{std::string(titleWidth, ' ')}};
				used = titleWidth;
			}
			line.push_back({cut_to_width(cell, width - used)});
			used += std::min(cellWidth, width - used);
		}
		out.push_back(std::move(line));
	}
}

void add_help_lines(size_t width, std::vector<ScreenLine>& out)
{
	out.push_back({{"Keys", Tone::kColumns}});
	size_t keyWidth = 11;
	for (const auto& [keys, meaning] : overview_keys())
		out.push_back(
			{{padded(keys, keyWidth) + " " + cut_to_width(meaning, width - keyWidth - 1)}});
}

// `right` beside `left`, whose lines are padded to `leftWidth` and a gap.
void add_side_by_side(const std::vector<ScreenLine>& left, size_t leftWidth,
	const std::vector<ScreenLine>& right, std::vector<ScreenLine>& out)
{
	for (size_t i = 0; i < std::max(left.size(), right.size()); i++) {
		ScreenLine line = i < left.size() ? left[i] : ScreenLine();
		if (i < right.size()) {
			size_t used = 0;
			for (const Run& run : line)
				used += display_width(run.text);
			line.push_back({std::string(leftWidth - std::min(leftWidth, used) + kMeterGap, ' ')});
			line.insert(line.end(), right[i].begin(), right[i].end());
		}
		out.push_back(std::move(line));
	}
}

// What must stay in view: the totals, two lines of volumes and a few teams;
// the CPUs take what is left, up to a third of the screen, and give back
// what they do not use. A wide terminal has the CPUs beside the rest of the
// meters, each no wider than a meter reads well.
void add_screen_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t rows, std::vector<ScreenLine>& lines, TableGeometry* geometry)
{
	const size_t totals = 3;
	bool twoColumns = width >= kTwoMeterColumns;
	size_t leftWidth = std::min(kMeterWidth, twoColumns ? (width - kMeterGap) / 2 : width);
	size_t rightWidth = std::min(kMeterWidth, twoColumns ? width - kMeterGap - leftWidth : width);
	size_t volumeLines = frame.volumes.empty() ? 0 : 1 + frame.volumes.size();
	// A line for each branch of the other add-ons, and a few more for the
	// one with the room.
	size_t branchLines = frame.branches.size();
	size_t roomLines = 1;
	size_t teamLines = 0;
	size_t cpuLines = kPlainCPULines;
	size_t left = 0;
	size_t fewestTeams = 1 + (rows >= 20 ? 5 : 3);
	size_t fewestVolumes = std::min<size_t>(volumeLines, 2);
	if (rows != 0) {
		// Beside the CPUs, the totals take no rows of their own.
		size_t above = lines.size() + (twoColumns ? 0 : totals);
		left = rows > above ? rows - above : 0;
		if (branchLines > 0) {
			roomLines = std::max<size_t>(1, std::min<size_t>(4, rows / 8));
			branchLines = std::min(left / 3, branchLines + roomLines - 1);
			left -= branchLines;
			roomLines = branchLines + 1 > frame.branches.size()
				? branchLines + 1 - frame.branches.size()
				: 1;
		}
		if (twoColumns) {
			size_t meterRows = std::max(left - std::min(left, fewestTeams), totals);
			volumeLines = std::min(volumeLines, meterRows - totals);
			cpuLines = std::clamp<size_t>(std::max(totals + volumeLines, rows / 3), 1, meterRows);
		} else {
			size_t spare
				= left > fewestTeams + fewestVolumes ? left - fewestTeams - fewestVolumes : 0;
			cpuLines = std::clamp<size_t>(spare, 1, std::max<size_t>(1, rows / 3));
		}
	}
	std::vector<ScreenLine> cpus, others;
	add_cpu_lines(frame, leftWidth, cpuLines, cpus);
	if (rows != 0) {
		if (twoColumns) {
			left -= std::min(left, std::max(totals + volumeLines, cpus.size()));
		} else {
			left -= std::min(left, cpus.size());
			volumeLines = std::min(
				volumeLines, std::max(fewestVolumes, left - std::min(left, fewestTeams)));
			left -= std::min(left, volumeLines);
		}
		teamLines = std::max<size_t>(left, 1);
	}
	add_total_lines(frame, rightWidth, others);
	add_volume_lines(frame, rightWidth, volumeLines, others);
	if (twoColumns) {
		add_side_by_side(cpus, leftWidth, others, lines);
	} else {
		lines.insert(lines.end(), cpus.begin(), cpus.end());
		lines.insert(lines.end(), others.begin(), others.end());
	}
	size_t beforeBranches = lines.size();
	add_branch_lines(frame, view, width, roomLines, lines);
	// Their room is kept whether they fill it or not, so that the table
	// stays put as their folders come and go busy.
	if (rows != 0)
		lines.resize(beforeBranches + branchLines);
	add_process_lines(frame, view, width, teamLines, lines, geometry);
}

} // namespace

std::vector<ScreenLine> layout_overview(const OverviewFrame& frame, const OverviewView& view,
	size_t columns, size_t rows, TableGeometry* geometry)
{
	size_t width = std::max(columns, kMinimumWidth);
	std::vector<ScreenLine> lines;
	std::vector<bool> inHeader;
	lines.push_back(header_line(frame, view, width, inHeader));
	if (std::optional<ScreenLine> status = status_line(frame, view, width))
		lines.push_back(*status);
	if (view.help)
		add_help_lines(width, lines);
	else if (std::find(inHeader.begin(), inHeader.end(), true) == inHeader.end())
		add_screen_lines(frame, view, width, rows, lines, geometry);
	else {
		// The branches the header shows take no line below the volumes.
		OverviewFrame below = frame;
		below.branches.clear();
		for (size_t i = 0; i < frame.branches.size(); i++) {
			if (!inHeader[i])
				below.branches.push_back(frame.branches[i]);
		}
		add_screen_lines(below, view, width, rows, lines, geometry);
	}
	if (rows != 0 && lines.size() > rows)
		lines.resize(rows);
	return lines;
}

std::vector<std::string> render_overview(const OverviewFrame& frame, const OverviewView& view,
	size_t columns, size_t rows, const TonePalette* tones)
{
	std::vector<std::string> text;
	for (const ScreenLine& line : layout_overview(frame, view, columns, rows))
		text.push_back(line_text(line, tones, columns));
	return text;
}

} // namespace vantora::host
