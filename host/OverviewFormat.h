// The live overview's screen as lines of text, fitted to a width.
#ifndef VANTORA_HOST_OVERVIEW_FORMAT_H
#define VANTORA_HOST_OVERVIEW_FORMAT_H

#include "Overview.h"

#include <string>
#include <vector>

namespace vantora::host {

// Laid out for `columns` (at least 40), every line cut to fit them. Names
// from the system are shown without control characters, so no process can
// write to the terminal through its name.
std::vector<std::string> render_overview(const OverviewFrame& frame, size_t columns);

// `text` shown by the system text rule, cut to at most `columns` display
// columns.
std::string printable(const std::string& text, size_t columns);

} // namespace vantora::host

#endif
