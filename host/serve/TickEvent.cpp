/*
 * Copies a tick, section by section, into one JSON object whose keys keep the order in which they
 * are assigned. It only reads the tick and keeps no state of its own. A missing measurement
 * becomes null instead of losing its key, so a reader can tell "not measured" from zero and finds
 * the same keys at every tick. Lists keep the tick's order, which the busiest teams depend on:
 * they are simply the front of a list already sorted by CPU.
 */
#include "host/serve/TickEvent.h"

#include "host/core/Reading.h"
#include "host/format/JsonObject.h"

#include <DataProvider.h>

#include <optional>
#include <string>

namespace vantora::host {

namespace {

nlohmann::ordered_json optional_json(std::optional<double> value)
{
	// Both arms are spelled out as JSON because the conditional operator needs one type for the
	// two; nullptr gives a JSON null.
	return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

} // namespace

nlohmann::ordered_json tick_event(const ServedTick& tick, size_t shownTeams)
{
	// Filled in place, never from braced lists, whose temporaries allocate
	// as they are destroyed, and each object made whole before its first key
	// (see JsonRelease.h).
	nlohmann::ordered_json event = json_object(13);
	event["sequence"] = tick.sequence;
	event["time"] = iso_time(tick.time);
	event["interval"] = tick.intervalSeconds;
	// ordered_json keeps its members in a vector, so adding a key to event may move the earlier
	// ones. Each such reference is therefore used up before the next key of event is set.
	nlohmann::ordered_json& cpus = event["cpus"] = nlohmann::ordered_json::array();
	for (const ServedCPU& cpu : tick.cpus) {
		nlohmann::ordered_json& shown = cpus.emplace_back(nlohmann::ordered_json::object());
		shown["name"] = cpu.name;
		shown["percent"] = optional_json(cpu.percent);
	}
	event["average"] = optional_json(tick.averagePercent);
	nlohmann::ordered_json& memory = event["memory"] = nlohmann::ordered_json::object();
	memory["used_bytes"] = optional_json(tick.memoryUsedBytes);
	memory["total_bytes"] = optional_json(tick.memoryTotalBytes);
	event["threads"] = optional_json(tick.threadCount);
	event["teams"] = optional_json(tick.teamCount);
	nlohmann::ordered_json& volumes = event["volumes"] = nlohmann::ordered_json::array();
	for (const ServedVolume& volume : tick.volumes) {
		nlohmann::ordered_json& shown = volumes.emplace_back(nlohmann::ordered_json::object());
		shown["name"] = volume.name;
		shown["used_bytes"] = optional_json(volume.usedBytes);
		shown["capacity_bytes"] = optional_json(volume.capacityBytes);
		shown["used_ratio"] = optional_json(volume.usedRatio);
	}
	nlohmann::ordered_json& busiest = event["busiest"] = nlohmann::ordered_json::array();
	// Either bound may end the loop: 3 teams with shownTeams at 10 give 3 entries, and shownTeams
	// at 0 gives an empty array.
	for (size_t i = 0; i < tick.teams.size() && i < shownTeams; i++) {
		const ServedTeam& team = tick.teams[i];
		// The 6 counts the keys set below, thread_list included, and has to follow them when one
		// is added.
		nlohmann::ordered_json& shown = busiest.emplace_back(json_object(6));
		shown["id"] = team.id;
		shown["name"] = team.name;
		shown["cpu_percent"] = optional_json(team.cpuPercent);
		shown["memory_bytes"] = optional_json(team.memoryBytes);
		shown["threads"] = optional_json(team.threads);
		// Stays an empty array, not null, for a team whose threads were not sampled.
		nlohmann::ordered_json& threads = shown["thread_list"] = nlohmann::ordered_json::array();
		for (const ServedThread& thread : team.threadList) {
			nlohmann::ordered_json& shownThread
				= threads.emplace_back(nlohmann::ordered_json::object());
			shownThread["id"] = thread.id;
			shownThread["name"] = thread.name;
			shownThread["cpu_percent"] = optional_json(thread.cpuPercent);
		}
	}
	// The other branches' exported leaves as the page shows them: a size in
	// bytes, a time or share as a percentage, a rate per second.
	nlohmann::ordered_json& branches = event["branches"] = nlohmann::ordered_json::array();
	for (const ServedBranchLeaf& leaf : tick.branchLeaves) {
		std::string path;
		// Joins the names without a leading slash: "a" and "b" give "a/b", and a leaf directly
		// under its branch gets an empty path. The leaf's own name is sent apart from it.
		for (const std::string& component : leaf.between)
			path += (path.empty() ? "" : "/") + component;
		nlohmann::ordered_json& shown = branches.emplace_back(nlohmann::ordered_json::object());
		shown["branch"] = leaf.branch;
		shown["path"] = path;
		shown["name"] = leaf.name;
		shown["value"] = optional_json(leaf.value);
		shown["percent"] = optional_json(leaf.percent);
		// Tells the reader how to label the value; nothing is converted here, since sizes are
		// already held in bytes whichever of these units the leaf was declared in.
		shown["bytes"] = leaf.unit == DATA_PROVIDER_UNIT_KB || leaf.unit == DATA_PROVIDER_UNIT_MB
			|| leaf.unit == DATA_PROVIDER_UNIT_PAGES;
		shown["per_second"] = is_rate(leaf.flags);
	}
	nlohmann::ordered_json& health = event["health"] = nlohmann::ordered_json::object();
	health["tick_seconds"] = tick.health.tickSeconds;
	health["late_seconds"] = tick.health.lateSeconds;
	// A running count, unlike the two times before it, which describe this tick alone.
	health["overruns"] = tick.health.overruns;
	health["teams_sampled"] = tick.health.teamsSampled;
	return event;
}

} // namespace vantora::host
