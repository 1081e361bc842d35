// The group view's table: the control groups as a tree, their CPU, memory
// and I/O in the columns the width holds, the selected row marked.
#ifndef VANTORA_HOST_OVERVIEW_GROUP_TABLE_H
#define VANTORA_HOST_OVERVIEW_GROUP_TABLE_H

#include "host/overview/ProcessTable.h"

namespace vantora::host {

// A title, the header and at most `lines` - 2 rows (0: every row of the
// frame).
void add_group_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t lines, std::vector<ScreenLine>& out, TableGeometry* geometry);

} // namespace vantora::host

#endif
