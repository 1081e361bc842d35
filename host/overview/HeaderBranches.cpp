/*
 * Writes a small branch as one piece of header text, in up to three forms of falling length. A
 * branch must first pass fits_header; its leaves are then grouped by folder, and the forms are
 * built side by side from those groups.
 */
#include "host/overview/HeaderBranches.h"

#include "host/format/SystemText.h"

#include <algorithm>

namespace vantora::host {

namespace {

// More values, or longer ones (bytes a second), need a line of their own.
const size_t kMostLeaves = 6;
const size_t kLongestValue = 7;

struct ValueGroup {
	std::string folder; // empty for the branch's own values
	std::vector<std::string> names;
	std::vector<std::string> values;
};

// Only neighbouring leaves are grouped, so the leaves of a folder must follow each other to share
// a group. A group is created together with its first value and is never empty, which header_forms
// relies on.
std::vector<ValueGroup> value_groups(const OverviewBranch& branch, bool widest)
{
	std::vector<ValueGroup> groups;
	for (const OverviewBranchLeaf& leaf : branch.leaves) {
		if (groups.empty() || groups.back().folder != leaf.folder)
			groups.push_back({leaf.folder, {}, {}});
		groups.back().names.push_back(visible_text(leaf.name));
		groups.back().values.push_back(
			widest ? std::string(kLongestValue, '0') : visible_text(leaf.value));
	}
	return groups;
}

} // namespace

bool fits_header(const OverviewBranch& branch)
{
	// The fit is judged by the real values, even when header_forms is asked for the widest.
	if (branch.leaves.empty() || branch.leaves.size() > kMostLeaves)
		return false;
	return std::all_of(
		branch.leaves.begin(), branch.leaves.end(), [](const OverviewBranchLeaf& leaf) {
			return leaf.folder.find('/') == std::string::npos
				&& display_width(leaf.value) <= kLongestValue;
		});
}

std::vector<std::string> header_forms(const OverviewBranch& branch, bool widest)
{
	if (!fits_header(branch))
		return {};
	std::vector<ValueGroup> groups = value_groups(branch, widest);
	std::string name = visible_text(branch.name);
	std::string named = name, joined = name, firsts = name;
	for (const ValueGroup& group : groups) {
		// A folder "eth0" with rx 1 and tx 2 adds " eth0 rx 1 tx 2", " eth0 1/2" and " eth0 1" to
		// the three forms.
		std::string lead = " " + (group.folder.empty() ? "" : visible_text(group.folder) + " ");
		named += lead;
		joined += lead;
		for (size_t i = 0; i < group.values.size(); i++) {
			named += (i == 0 ? "" : " ") + group.names[i] + " " + group.values[i];
			joined += (i == 0 ? "" : "/") + group.values[i];
		}
		firsts += lead + group.values.front();
	}
	std::vector<std::string> forms{named, joined};
	// With one value in each group the two forms are equal, so the shorter is left out.
	if (firsts != joined)
		forms.push_back(firsts);
	return forms;
}

} // namespace vantora::host
