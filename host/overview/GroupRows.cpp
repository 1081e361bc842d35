/*
 * Turns a branch's flat list of leaf readings into rows of control groups, one per folder path,
 * and lays them out as a tree. Ids have to be given between the two steps: branch_groups leaves
 * each id at -1, CGroupIds::Assign fills it in from the path, and order_groups then finds parents
 * by those ids. The path ties the steps together, serving as the key for merging leaves, keeping
 * ids and finding parents.
 */
#include "host/overview/GroupRows.h"

#include "host/overview/TeamTree.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace vantora::host {

const char* const kGroupsBranch = "Groups";

std::vector<OverviewGroup> branch_groups(
	const std::vector<BranchLeaf>& leaves, const std::string& branch)
{
	std::vector<OverviewGroup> groups;
	std::unordered_map<std::string, size_t> at;
	for (const BranchLeaf& leaf : leaves) {
		// A leaf directly under the branch has no folder, so it belongs to no group.
		if (leaf.branch != branch || leaf.between.empty())
			continue;
		std::string path;
		for (const std::string& component : leaf.between)
			path += "/" + component;
		// If the path is already known, emplace keeps the old index, so a group's leaves need not
		// be adjacent. The map holds its own copy of the path, which leaves the local one free to
		// be moved from.
		auto [found, added] = at.emplace(path, groups.size());
		if (added) {
			OverviewGroup& group = groups.emplace_back();
			group.path = std::move(path);
			group.name = leaf.between.back();
		}
		OverviewGroup& group = groups[found->second];
		const std::string& name = leaf.owned.leaf.name;
		const Reading& reading = leaf.reading;
		if (name == "CPU Usage")
			group.cpuPercent = reading.percent;
		else if (name == "Memory Usage")
			group.memoryBytes = reading.bytes;
		else if (name == "Memory Limit")
			group.memoryLimitBytes = reading.bytes;
		else if (name == "IO Read Bytes")
			group.readBytes = reading.bytes;
		else if (name == "IO Written Bytes")
			group.writtenBytes = reading.bytes;
		else if (name == "Processes")
			group.processes = reading.value;
	}
	return groups;
}

namespace {

// A single missing figure counts as zero; only when both are missing is there no sum, which keeps
// "unknown" apart from "idle".
std::optional<double> io_of(const OverviewGroup& group)
{
	if (!group.readBytes && !group.writtenBytes)
		return std::nullopt;
	return group.readBytes.value_or(0) + group.writtenBytes.value_or(0);
}

bool group_comes_before(
	const OverviewGroup& a, const OverviewGroup& b, GroupSort sort, bool reversed)
{
	// A missing figure counts as -1, below a real zero: it sorts last, or first when reversed.
	// Equal figures go by path in both directions.
	auto figure = [&](const std::optional<double>& left, const std::optional<double>& right) {
		double x = left.value_or(-1), y = right.value_or(-1);
		if (x != y)
			return reversed ? x < y : x > y;
		return a.path < b.path;
	};
	switch (sort) {
		case GroupSort::kCPU:
			return figure(a.cpuPercent, b.cpuPercent);
		case GroupSort::kMemory:
			return figure(a.memoryBytes, b.memoryBytes);
		case GroupSort::kIO:
			return figure(io_of(a), io_of(b));
		case GroupSort::kName:
			break;
	}
	if (a.name != b.name)
		return reversed ? a.name > b.name : a.name < b.name;
	return a.path < b.path;
}

// "/a/b" is under "/a"; a top group ("/a") under none, "".
std::string parent_path(const std::string& path)
{
	size_t slash = path.rfind('/');
	return slash == 0 || slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

void order_groups(std::vector<OverviewGroup>& groups, GroupSort sort, bool reversed)
{
	// This sorts all groups together, whatever their depth; tree_rows then places them under their
	// parents from that order.
	std::sort(groups.begin(), groups.end(), [&](const OverviewGroup& a, const OverviewGroup& b) {
		return group_comes_before(a, b, sort, reversed);
	});
	std::unordered_map<std::string, int32> ids;
	for (const OverviewGroup& group : groups)
		ids.emplace(group.path, group.id);
	std::vector<int32> order, parents;
	order.reserve(groups.size());
	parents.reserve(groups.size());
	for (const OverviewGroup& group : groups) {
		order.push_back(group.id);
		auto parent = ids.find(parent_path(group.path));
		// A folder without leaves of its own has no row, so "/a/b" gets parent -1 when "/a" is not
		// listed.
		parents.push_back(parent == ids.end() ? -1 : parent->second);
	}
	std::vector<OverviewGroup> ordered;
	ordered.reserve(groups.size());
	for (TreeRow& place : tree_rows(order, parents, {})) {
		// The place's index refers to the sorted list, which is why groups must stay in that order
		// until the loop ends.
		OverviewGroup& group = groups[place.index];
		group.guides = std::move(place.guides);
		group.hasChildren = place.hasChildren;
		ordered.push_back(std::move(group));
	}
	groups = std::move(ordered);
}

bool in_group(const std::string& teamGroup, const std::string& group)
{
	if (group == "/")
		return true;
	// The prefix must end at a path boundary: "/a" holds "/a" and "/a/b", but not "/ab".
	return teamGroup.compare(0, group.size(), group) == 0
		&& (teamGroup.size() == group.size() || teamGroup[group.size()] == '/');
}

void CGroupIds::Assign(std::vector<OverviewGroup>& groups)
{
	// Only paths seen in this call are carried over, so a group that vanishes and returns gets a
	// new id.
	std::map<std::string, int32> kept;
	for (OverviewGroup& group : groups) {
		auto held = fIds.find(group.path);
		if (held != fIds.end())
			group.id = held->second;
		else {
			group.id = fNext;
			fNext = fNext == INT32_MAX ? 0 : fNext + 1;
		}
		kept.emplace(group.path, group.id);
	}
	fIds = std::move(kept);
}

} // namespace vantora::host
