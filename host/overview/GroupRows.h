// The group view's rows: the folders of a branch laid out as control groups
// (the tree's /Groups: a folder a group, its subgroups' folders inside),
// with the figures their leaves give, as a tree whose levels keep the
// key's order.
#ifndef VANTORA_HOST_OVERVIEW_GROUP_ROWS_H
#define VANTORA_HOST_OVERVIEW_GROUP_ROWS_H

#include "host/core/BranchLeaves.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantora::host {

// The branch the groups are read from.
extern const char* const kGroupsBranch;

struct OverviewGroup {
	int32 id = -1; // kept while the group lasts, for the selection
	std::string path; // from the root group: "/system.slice/ssh.service"
	std::string name; // the path's last element
	std::optional<double> cpuPercent; // of the whole machine
	std::optional<double> memoryBytes;
	std::optional<double> memoryLimitBytes;
	std::optional<double> readBytes; // a second
	std::optional<double> writtenBytes;
	std::optional<double> processes;
	std::string guides; // before its name, as the team tree's
	bool hasChildren = false;
};

enum class GroupSort { kCPU, kMemory, kIO, kName };

// The groups whose leaves lie in `branch`, in the leaves' order, from this
// tick's readings.
std::vector<OverviewGroup> branch_groups(
	const std::vector<BranchLeaf>& leaves, const std::string& branch);

// Each level in the key's order (the most first for figures, the I/O one
// reads and writes together; names ascending), under its parent group.
// Ties and missing figures fall back to the path, so that rows keep their
// places between ticks.
void order_groups(std::vector<OverviewGroup>& groups, GroupSort sort, bool reversed);

// Whether a team whose group is `teamGroup` is in `group` or below it.
bool in_group(const std::string& teamGroup, const std::string& group);

// Ids that stay with a group's path from one tick to the next, so that the
// selection keeps to its group as figures reorder the rows.
class CGroupIds {
public:
	// Gives each group its id; the paths not among them are forgotten.
	void Assign(std::vector<OverviewGroup>& groups);

private:
	std::map<std::string, int32> fIds;
	int32 fNext = 0;
};

} // namespace vantora::host

#endif
