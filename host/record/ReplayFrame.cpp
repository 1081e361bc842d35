/*
 * Builds an overview frame out of one decoded tick in two passes. The first splits the path of
 * each value and sorts its reading into the totals, the volumes, the branches of other add-ons or
 * a map of figures by team id. The second walks the teams of the tick and joins them to that map,
 * so it has to come after the first. The matching teams are then sorted and cut to the number the
 * query shows.
 */
#include "host/record/ReplayFrame.h"

#include "host/core/TreeLeaves.h"
#include "host/format/ReadingFormat.h"
#include "host/overview/TeamOrder.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace vantora::host {

namespace {

// What the first pass learns of one team; a figure stays empty when the tick holds no value for
// it.
struct TeamFigures {
	std::optional<double> cpuPercent;
	std::optional<double> memoryBytes;
	std::optional<double> threads;
};

} // namespace

OverviewFrame replay_frame(
	const DecodedBlock& block, const DecodedTick& tick, const OverviewQuery& query)
{
	OverviewFrame frame;
	frame.time = WallTime(std::chrono::microseconds(tick.time));
	frame.intervalSeconds = tick.interval / 1e6;
	frame.cpuCount = tick.cpuCount;
	// The cast comes before the product, which is so worked out as a double and cannot overflow an
	// integer.
	if (tick.pageSize > 0)
		frame.memoryTotalBytes = static_cast<double>(tick.maxPages) * tick.pageSize;
	std::map<team_id, TeamFigures> figures;
	// The paths the live overview reads, as it finds them in the tree.
	for (const DecodedValue& value : tick.values) {
		const SeriesKey& key = block.series[value.series];
		std::vector<std::string> path = split_counter_path(key.path);
		Reading reading
			= make_reading(value.raw, key.flags, key.unit, value.interval, tick.pageSize);
		if (path.size() == 3 && path[0] == "Total" && path[1] == "CPU Usage") {
			if (path[2] == "Average")
				frame.averagePercent = reading.percent;
			else
				frame.cpus.push_back({path[2], reading.percent});
		} else if (path.size() == 2 && path[0] == "Total") {
			if (path[1] == "Memory Usage")
				frame.memoryUsedBytes = reading.bytes;
			else if (path[1] == "Thread Count")
				frame.threadCount = reading.value;
			else if (path[1] == "Team Count")
				frame.teamCount = reading.value;
		} else if (path.size() == 3 && path[0] == "Volumes") {
			// A volume's leaves arrive as separate values, so its entry is looked up by name and
			// made by the first of them.
			auto volume = std::find_if(frame.volumes.begin(), frame.volumes.end(),
				[&](const OverviewVolume& held) { return held.name == path[1]; });
			if (volume == frame.volumes.end())
				volume = frame.volumes.insert(frame.volumes.end(), {path[1], {}, {}, {}});
			if (path[2] == "Used Bytes")
				volume->usedBytes = reading.bytes;
			else if (path[2] == "Capacity")
				volume->capacityBytes = reading.bytes;
			else if (path[2] == "Usage (%)")
				volume->usedPercent = reading.percent;
		} else if (path.size() >= 2 && path[0] != "Total" && path[0] != "Volumes"
			&& path[0] != "Teams") {
			// Another add-on's branch, shown as the live overview shows it.
			if (frame.branches.empty() || frame.branches.back().name != path[0])
				frame.branches.push_back({path[0], {}});
			WatchedLeaf leaf;
			leaf.path = key.path;
			leaf.name = key.name;
			leaf.flags = key.flags;
			leaf.unit = key.unit;
			// The first component names the branch and the last is left off: a path split into A,
			// b and c passes on just b, and one of two components passes on none.
			frame.branches.back().leaves.push_back(overview_branch_leaf(
				std::vector<std::string>(path.begin() + 1, path.end() - 1), leaf, reading));
		} else if (path.size() == 3 && path[0] == "Teams") {
			team_id id = id_of(path[1].c_str());
			// A CPU figure that is missing or negative leaves the percentage empty.
			if (path[2] == "CPU Usage" && reading.value && *reading.value >= 0)
				figures[id].cpuPercent = reading.percent;
			else if (path[2] == "Memory Usage")
				figures[id].memoryBytes = reading.bytes;
			else if (path[2] == "Thread Count")
				figures[id].threads = reading.value;
		}
	}
	std::vector<OverviewTeam> teams;
	for (const DecodedTeam& entry : tick.teams) {
		const TeamEntry& recorded = block.teams[entry.team];
		if (!team_matches(recorded.id, recorded.name, recorded.commandLine, &recorded.user, query))
			continue;
		OverviewTeam team;
		team.id = recorded.id;
		team.user = recorded.user;
		team.state = entry.state;
		team.name = recorded.name;
		team.commandLine = recorded.commandLine;
		// Indexing adds an empty entry for a team without values, whose figures so come out empty.
		const TeamFigures& figure = figures[recorded.id];
		team.cpuPercent = figure.cpuPercent;
		team.memoryBytes = figure.memoryBytes;
		team.threads = figure.threads;
		teams.push_back(std::move(team));
	}
	frame.teamsSampled = tick.teams.size();
	// Counted before the cut below, so it can exceed the number of teams in the frame.
	frame.teamsMatching = teams.size();
	std::sort(teams.begin(), teams.end(), [&](const OverviewTeam& a, const OverviewTeam& b) {
		return team_comes_before(a, b, query.sort, query.reversed);
	});
	if (teams.size() > query.shown)
		teams.resize(query.shown);
	frame.teams = std::move(teams);
	return frame;
}

} // namespace vantora::host
