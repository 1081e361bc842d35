/*
 * The selection is settled first and the view is then fitted around it, so scrolling follows the
 * selected row.
 */
#include "host/overview/RowSelection.h"

#include "host/overview/Overview.h"

#include <algorithm>

namespace vantora::host {

RowWindow place_selection(const std::vector<int32>& ids, int32 selected, size_t selectedIndex,
	int64 move, size_t top, size_t rows)
{
	RowWindow window;
	if (ids.empty())
		return window;
	const size_t last = ids.size() - 1;
	size_t index = std::min(selectedIndex, last);
	if (selected >= 0) {
		auto found = std::find(ids.begin(), ids.end(), selected);
		if (found != ids.end())
			index = static_cast<size_t>(found - ids.begin());
	}
	// A step is clamped to the distance left before it is applied, since an unsigned index would
	// wrap below 0.
	if (move == kToFirst)
		index = 0;
	else if (move == kToLast)
		index = last;
	else if (move < 0)
		index -= std::min<size_t>(index, static_cast<size_t>(-move));
	else
		index += std::min<size_t>(last - index, static_cast<size_t>(move));
	rows = std::max<size_t>(rows, 1);
	// With 10 ids, 4 rows and top 8, first starts at 6 to keep the last page full; index 2 then
	// pulls it to 2.
	size_t first = std::min(top, ids.size() > rows ? ids.size() - rows : 0);
	if (index < first)
		first = index;
	else if (index >= first + rows)
		first = index - rows + 1;
	window.first = first;
	window.selected = index;
	return window;
}

} // namespace vantora::host
