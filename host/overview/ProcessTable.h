// The overview's table of processes (or of one process's threads): the
// columns the width holds, a wide terminal's more of them, the tree's
// guides, and the selected row marked.
#ifndef VANTORA_HOST_OVERVIEW_PROCESS_TABLE_H
#define VANTORA_HOST_OVERVIEW_PROCESS_TABLE_H

#include "host/overview/Overview.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/ScreenColor.h"

#include <optional>
#include <vector>

namespace vantora::host {

// Where the table lies on the screen, for the mouse: the header's row and
// its columns (the key each sorts by, where one does), the rows below.
struct TableColumn {
	size_t begin; // display columns, end excluded
	size_t end;
	std::optional<OverviewSort> sort;
	char key = 0; // what a click on the title presses, where no team key sorts by it
};

struct TableGeometry {
	size_t headerRow = 0;
	size_t firstRow = 0;
	size_t rows = 0; // shown
	size_t room = 0; // the rows there is room for
	std::vector<TableColumn> columns;
};

// Whether a table of `width` columns shows the wide table's figures.
bool wide_table(size_t width);

// The header and at most `lines` - 1 rows (0: every row of the frame).
void add_process_lines(const OverviewFrame& frame, const OverviewView& view, size_t width,
	size_t lines, std::vector<ScreenLine>& out, TableGeometry* geometry);

// A row of a table, the selected one in its tone (or marked with ">" where
// the right-aligned first cell leaves room).
void add_table_row(
	ScreenLine line, bool selected, OverviewView::SelectionMark mark, std::vector<ScreenLine>& out);

// A click on the table: on a column's title it sorts by that column (again
// reverses), on a row it selects the row.
KeyOutcome click_table(OverviewView& view, size_t column, size_t row, const TableGeometry& table);

} // namespace vantora::host

#endif
