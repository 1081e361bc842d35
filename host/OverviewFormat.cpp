/*
 * Lays out an OverviewFrame as lines of text for the live screen. render_overview writes the
 * heading and then lets the CPU, memory, volume and team sections append to one shared list, each
 * working out its own column widths. Missing values become "-" or an empty bar. The layout assumes
 * at least kMinimumWidth columns; only the last pass cuts the lines to the real width.
 */
#include "OverviewFormat.h"

#include "SystemText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantora::host {

namespace {

const size_t kMinimumWidth = 40;

std::string padded(const std::string& text, size_t width, bool right = false)
{
	return pad_to_width(text, width, right);
}

std::string percent_or_dash(const std::optional<double>& percent)
{
	if (!percent)
		return "-";
	char buffer[32];
	snprintf(buffer, sizeof(buffer), "%.1f%%", *percent);
	return buffer;
}

std::string bytes_or_dash(const std::optional<double>& bytes)
{
	return bytes ? human_bytes(*bytes) : "-";
}

// "[|||||     ]", `width` columns in all.
std::string bar(const std::optional<double>& percent, size_t width)
{
	size_t inside = width > 2 ? width - 2 : 0;
	// The clamp keeps `filled` from exceeding `inside`, whose difference would otherwise wrap
	// around. At width 12 there are 10 cells inside, so 47 percent gives lround(4.7), which is 5
	// filled cells.
	double share = std::clamp(percent.value_or(0) / 100.0, 0.0, 1.0);
	size_t filled = static_cast<size_t>(std::lround(share * static_cast<double>(inside)));
	return "[" + std::string(filled, '|') + std::string(inside - filled, ' ') + "]";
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

void add_cpu_lines(const OverviewFrame& frame, size_t width, std::vector<std::string>& lines)
{
	size_t nameWidth = 7; // "Average"
	for (const OverviewCPU& cpu : frame.cpus)
		nameWidth = std::max(nameWidth, cpu.name.size());
	const size_t barWidth = 12;
	// Name, space, bar, space, and six columns for a percent as long as "100.0%".
	const size_t cellWidth = nameWidth + 1 + barWidth + 1 + 6;
	const size_t gap = 3;
	// The last cell needs no gap after it, so one gap is added before dividing: a 27-column cell
	// at width 80 gives 83 / 30, which is 2 columns. The lower limit of 1 also keeps the next line
	// from dividing by zero.
	size_t columns = std::max<size_t>(1, (width + gap) / (cellWidth + gap));
	size_t rows = (frame.cpus.size() + columns - 1) / columns;
	// Down the columns, as one reads a list.
	for (size_t row = 0; row < rows; row++) {
		std::string line;
		for (size_t column = 0; column < columns; column++) {
			// Five CPUs in 2 columns take 3 rows: the first row shows indexes 0 and 3, the last
			// only 2, as index 5 is past the end.
			size_t index = column * rows + row;
			if (index >= frame.cpus.size())
				break;
			const OverviewCPU& cpu = frame.cpus[index];
			if (!line.empty())
				line += std::string(gap, ' ');
			line += padded(cpu.name, nameWidth) + " " + bar(cpu.percent, barWidth) + " "
				+ padded(percent_or_dash(cpu.percent), 6, true);
		}
		lines.push_back(line);
	}
	// The 8 stands for two spaces and the six-column percent, so this bar fills the line.
	// Comparing before subtracting keeps the unsigned difference from wrapping.
	size_t wideBar = width > nameWidth + 8 ? width - nameWidth - 8 : 10;
	lines.push_back(padded("Average", nameWidth) + " " + bar(frame.averagePercent, wideBar) + " "
		+ padded(percent_or_dash(frame.averagePercent), 6, true));
}

void add_memory_lines(const OverviewFrame& frame, size_t width, std::vector<std::string>& lines)
{
	std::optional<double> percent;
	// A total of zero leaves the percent unset, which avoids a division by zero and shows as "-".
	if (frame.memoryUsedBytes && frame.memoryTotalBytes && *frame.memoryTotalBytes > 0)
		percent = *frame.memoryUsedBytes / *frame.memoryTotalBytes * 100.0;
	std::string figures = bytes_or_dash(frame.memoryUsedBytes) + " of "
		+ bytes_or_dash(frame.memoryTotalBytes) + " (" + percent_or_dash(percent) + ")";
	// The 8 is the length of the "Memory  " label and the 1 the space before the figures. The bar
	// is drawn at most 40 wide.
	size_t barWidth = width > 8 + figures.size() + 1 ? width - 8 - figures.size() - 1 : 10;
	lines.push_back("Memory  " + bar(percent, std::min<size_t>(barWidth, 40)) + " " + figures);
	auto count = [](const std::optional<double>& value) {
		return value ? human_number(*value) : std::string("-");
	};
	lines.push_back("Threads " + count(frame.threadCount) + "   Teams " + count(frame.teamCount));
}

void add_volume_lines(const OverviewFrame& frame, size_t width, std::vector<std::string>& lines)
{
	if (frame.volumes.empty())
		return;
	const size_t figures = 11 + 11 + 8;
	// The 20 covers two spaces and the 18-column bar. At width 80 the name gets 80 - 30 - 20,
	// which is 30 columns; on wide screens it stops at 32.
	size_t nameWidth = width > figures + 20 ? std::min<size_t>(width - figures - 20, 32) : 12;
	lines.push_back("");
	lines.push_back(padded("VOLUME", nameWidth) + padded("USED", 11, true)
		+ padded("CAPACITY", 11, true) + padded("USE", 8, true));
	for (const OverviewVolume& volume : frame.volumes) {
		// Cut before it is padded, so a long name does not push the figures out of their columns.
		lines.push_back(padded(printable(volume.name, nameWidth), nameWidth)
			+ padded(bytes_or_dash(volume.usedBytes), 11, true)
			+ padded(bytes_or_dash(volume.capacityBytes), 11, true)
			+ padded(percent_or_dash(volume.usedPercent), 8, true) + "  "
			+ bar(volume.usedPercent, 18));
	}
}

void add_team_lines(const OverviewFrame& frame, size_t width, std::vector<std::string>& lines)
{
	const size_t figures = 8 + 10 + 8;
	// The 8 is the seven-column id and its space. At width 80 the name gets 45 columns, which
	// leaves the last column free.
	size_t nameWidth = width > 8 + figures + 1 ? width - 8 - figures - 1 : 8;
	lines.push_back("");
	lines.push_back(padded("TEAM", 7, true) + " " + padded("NAME", nameWidth)
		+ padded("CPU", 8, true) + padded("MEMORY", 10, true) + padded("THREADS", 8, true));
	for (const OverviewTeam& team : frame.busiest) {
		lines.push_back(padded(std::to_string(team.id), 7, true) + " "
			+ padded(printable(team.name, nameWidth), nameWidth)
			+ padded(percent_or_dash(team.cpuPercent), 8, true)
			+ padded(bytes_or_dash(team.memoryBytes), 10, true)
			+ padded(team.threads ? human_number(*team.threads) : "-", 8, true));
	}
}

} // namespace

std::string printable(const std::string& text, size_t columns)
{
	// Cutting comes last, so the limit holds for the text as it is shown.
	return cut_to_width(visible_text(text), columns);
}

std::vector<std::string> render_overview(const OverviewFrame& frame, size_t columns)
{
	// A terminal of 30 columns gets the layout for 40, and the pass at the end cuts it to 30.
	size_t width = std::max(columns, kMinimumWidth);
	std::vector<std::string> lines;
	char interval[32];
	snprintf(interval, sizeof(interval), "%.1f s", frame.intervalSeconds);
	lines.push_back("vantora  " + clock_time(frame.time) + "  every " + interval + "  "
		+ std::to_string(frame.cpus.size()) + " CPUs  (Ctrl-C quits)");
	add_cpu_lines(frame, width, lines);
	add_memory_lines(frame, width, lines);
	add_volume_lines(frame, width, lines);
	add_team_lines(frame, width, lines);
	// A line the terminal wrapped would push the frame off the screen.
	for (std::string& line : lines)
		line = printable(line, columns);
	return lines;
}

} // namespace vantora::host
