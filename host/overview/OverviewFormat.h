// The live overview's screen as lines of text, laid out for the terminal's
// size: CPUs in as many columns as fit (one block each when there are
// many), memory, volumes and some teams always in view, the team names
// taking what the figures leave.
#ifndef VANTORA_HOST_OVERVIEW_FORMAT_H
#define VANTORA_HOST_OVERVIEW_FORMAT_H

#include "host/overview/Overview.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/ProcessTable.h"
#include "host/overview/ScreenColor.h"

#include <string>
#include <vector>

namespace vantora::host {

// At most `rows` lines (0: as many as the frame holds) of at most
// `columns` display columns; a narrower terminal gets lines laid out for
// the narrowest width the layout knows, and cut. Names from the system
// are shown by the text rule, so no process can write to the terminal
// through its name.
// `geometry`, where given, is where the table of processes lies.
std::vector<ScreenLine> layout_overview(const OverviewFrame& frame, const OverviewView& view,
	size_t columns, size_t rows, TableGeometry* geometry = nullptr);

// The lines as text, with the sequences of `tones` (none: plain).
std::vector<std::string> render_overview(const OverviewFrame& frame, const OverviewView& view,
	size_t columns, size_t rows, const TonePalette* tones);

} // namespace vantora::host

#endif
