#include "host/serve/TickEvent.h"

#include "host/core/Reading.h"

#include <DataProvider.h>

#include <optional>
#include <string>

namespace vantora::host {

namespace {

nlohmann::ordered_json optional_json(std::optional<double> value)
{
	return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json tick_event(const ServedTick& tick, size_t shownTeams)
{
	nlohmann::ordered_json event;
	event["sequence"] = tick.sequence;
	event["time"] = iso_time(tick.time);
	event["interval"] = tick.intervalSeconds;
	nlohmann::ordered_json cpus = nlohmann::ordered_json::array();
	for (const ServedCPU& cpu : tick.cpus)
		cpus.push_back({{"name", cpu.name}, {"percent", optional_json(cpu.percent)}});
	event["cpus"] = cpus;
	event["average"] = optional_json(tick.averagePercent);
	event["memory"] = {{"used_bytes", optional_json(tick.memoryUsedBytes)},
		{"total_bytes", optional_json(tick.memoryTotalBytes)}};
	event["threads"] = optional_json(tick.threadCount);
	event["teams"] = optional_json(tick.teamCount);
	nlohmann::ordered_json volumes = nlohmann::ordered_json::array();
	for (const ServedVolume& volume : tick.volumes) {
		volumes.push_back({{"name", volume.name}, {"used_bytes", optional_json(volume.usedBytes)},
			{"capacity_bytes", optional_json(volume.capacityBytes)},
			{"used_ratio", optional_json(volume.usedRatio)}});
	}
	event["volumes"] = volumes;
	nlohmann::ordered_json busiest = nlohmann::ordered_json::array();
	for (size_t i = 0; i < tick.teams.size() && i < shownTeams; i++) {
		const ServedTeam& team = tick.teams[i];
		nlohmann::ordered_json threads = nlohmann::ordered_json::array();
		for (const ServedThread& thread : team.threadList) {
			threads.push_back({{"id", thread.id}, {"name", thread.name},
				{"cpu_percent", optional_json(thread.cpuPercent)}});
		}
		busiest.push_back(
			{{"id", team.id}, {"name", team.name}, {"cpu_percent", optional_json(team.cpuPercent)},
				{"memory_bytes", optional_json(team.memoryBytes)},
				{"threads", optional_json(team.threads)}, {"thread_list", threads}});
	}
	event["busiest"] = busiest;
	// The other branches' exported leaves as the page shows them: a size in
	// bytes, a time or share as a percentage, a rate per second.
	nlohmann::ordered_json branches = nlohmann::ordered_json::array();
	for (const ServedBranchLeaf& leaf : tick.branchLeaves) {
		std::string path;
		for (const std::string& component : leaf.between)
			path += (path.empty() ? "" : "/") + component;
		bool bytes = leaf.unit == DATA_PROVIDER_UNIT_KB || leaf.unit == DATA_PROVIDER_UNIT_MB
			|| leaf.unit == DATA_PROVIDER_UNIT_PAGES;
		branches.push_back({{"branch", leaf.branch}, {"path", path}, {"name", leaf.name},
			{"value", optional_json(leaf.value)}, {"percent", optional_json(leaf.percent)},
			{"bytes", bytes}, {"per_second", is_rate(leaf.flags)}});
	}
	event["branches"] = branches;
	event["health"]
		= {{"tick_seconds", tick.health.tickSeconds}, {"late_seconds", tick.health.lateSeconds},
			{"overruns", tick.health.overruns}, {"teams_sampled", tick.health.teamsSampled}};
	return event;
}

} // namespace vantora::host
