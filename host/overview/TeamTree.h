// Teams under their parents, as a tree of guides. A team whose parent is
// not among those shown (an orphan the filters left, a parent in another
// PID namespace) heads a tree of its own, as does one that names itself;
// a loop of parents (ids reused mid-walk) is cut at its first team. Levels
// past the 32nd are drawn at its indent.
#ifndef VANTORA_HOST_OVERVIEW_TEAM_TREE_H
#define VANTORA_HOST_OVERVIEW_TEAM_TREE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace vantora::host {

struct TreeRow {
	size_t index; // into the ids given
	std::string guides; // "│  └─ ", empty for the head of a tree
	bool hasChildren = false;
	bool folded = false;
};

// `ids` in the key's order, `parents` alongside; each level keeps that
// order. The children of a team in `folded` are left out, with theirs.
std::vector<TreeRow> tree_rows(const std::vector<int32>& ids, const std::vector<int32>& parents,
	const std::vector<int32>& folded);

} // namespace vantora::host

#endif
