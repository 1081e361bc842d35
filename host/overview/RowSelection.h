// Which rows of a list are in view and which one is selected: the selected
// row stays with its id when the list's order changes, and the view moves
// the least that keeps it in sight.
#ifndef VANTORA_HOST_OVERVIEW_ROW_SELECTION_H
#define VANTORA_HOST_OVERVIEW_ROW_SELECTION_H

#include <SupportDefs.h>

#include <cstddef>
#include <vector>

namespace vantora::host {

struct RowWindow {
	size_t first = 0; // the first row in view
	size_t selected = 0;
};

// `ids` in the order shown. The selection is `selected` where the list
// holds it, else the row at `selectedIndex` (the last row past the end);
// then `move` rows on (kToFirst and kToLast of Overview.h: the ends). The
// view of `rows` rows starts at `top` where the selection lets it.
RowWindow place_selection(const std::vector<int32>& ids, int32 selected, size_t selectedIndex,
	int64 move, size_t top, size_t rows);

} // namespace vantora::host

#endif
