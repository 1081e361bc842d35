// A branch whose values lie in folders (one per disk, interface, group, …)
// as a line of its own values, if it has any, then a line per busy folder:
// its name, then its values. A folder is busy when one of its rates or
// times is above zero; idle ones are only counted, so that what moves is
// what the screen shows.
#ifndef VANTORA_HOST_OVERVIEW_BRANCH_FOLDER_LINES_H
#define VANTORA_HOST_OVERVIEW_BRANCH_FOLDER_LINES_H

#include "host/overview/Overview.h"
#include "host/overview/ScreenColor.h"

#include <string>
#include <vector>

namespace vantora::host {

bool has_folders(const OverviewBranch& branch);

// At most `lines` lines of at most `width` columns, the first starting
// with `title` (already `titleWidth` wide), the others indented as much.
void add_branch_folder_lines(const OverviewBranch& branch, const std::string& title,
	size_t titleWidth, size_t width, size_t lines, std::vector<ScreenLine>& out);

} // namespace vantora::host

#endif
