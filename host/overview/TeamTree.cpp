#include "host/overview/TeamTree.h"

#include <algorithm>
#include <unordered_map>

namespace vantora::host {

namespace {

// Deeper levels are drawn at this one's indent: the guides of a long chain
// of parents would otherwise grow with its length, for every row of it.
const size_t kDeepestGuides = 32;

struct Visit {
	size_t node;
	std::string lead; // the guides of the levels above
	bool head;
	bool last;
	size_t depth;
};

} // namespace

std::vector<TreeRow> tree_rows(const std::vector<int32>& ids, const std::vector<int32>& parents,
	const std::vector<int32>& folded)
{
	std::unordered_map<int32, size_t> at;
	for (size_t i = 0; i < ids.size(); i++)
		at.emplace(ids[i], i);
	std::vector<std::vector<size_t>> children(ids.size());
	for (size_t i = 0; i < ids.size() && i < parents.size(); i++) {
		auto parent = at.find(parents[i]);
		if (parents[i] != ids[i] && parent != at.end())
			children[parent->second].push_back(i);
	}
	std::vector<bool> seen(ids.size(), false);
	std::vector<TreeRow> rows;
	rows.reserve(ids.size());
	// A stack of its own, not recursion: a chain of parents may be long.
	std::vector<Visit> stack;
	auto walk = [&](size_t head) {
		stack.push_back({head, "", true, true, 0});
		while (!stack.empty()) {
			Visit visit = std::move(stack.back());
			stack.pop_back();
			if (seen[visit.node])
				continue;
			seen[visit.node] = true;
			TreeRow row{visit.node, visit.head ? "" : visit.lead + (visit.last ? "└─ " : "├─ ")};
			std::vector<size_t> below;
			for (size_t child : children[visit.node]) {
				if (!seen[child])
					below.push_back(child);
			}
			row.hasChildren = !below.empty();
			row.folded = row.hasChildren
				&& std::find(folded.begin(), folded.end(), ids[visit.node]) != folded.end();
			rows.push_back(std::move(row));
			if (rows.back().folded) {
				// Out of sight, and no tree of their own either.
				std::vector<size_t> hidden = below;
				while (!hidden.empty()) {
					size_t node = hidden.back();
					hidden.pop_back();
					if (seen[node])
						continue;
					seen[node] = true;
					hidden.insert(hidden.end(), children[node].begin(), children[node].end());
				}
				continue;
			}
			std::string lead = visit.lead;
			if (!visit.head && visit.depth < kDeepestGuides)
				lead += visit.last ? "   " : "│  ";
			for (size_t i = below.size(); i-- > 0;)
				stack.push_back({below[i], lead, false, i + 1 == below.size(), visit.depth + 1});
		}
	};
	// Heads first, in the key's order; then whatever a loop of parents kept
	// from every head.
	for (size_t i = 0; i < ids.size(); i++) {
		if (i >= parents.size() || parents[i] == ids[i] || at.count(parents[i]) == 0)
			walk(i);
	}
	for (size_t i = 0; i < ids.size(); i++) {
		if (!seen[i])
			walk(i);
	}
	return rows;
}

} // namespace vantora::host
