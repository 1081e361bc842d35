// Small branches of the other add-ons in the header line: a branch of a
// few short values (its own, and those of folders one level down) reads as
// one part there ("Load 1 min 0.52 5 min 0.58 15 min 0.59", more compact
// where the room is short: "Load 0.52/0.58/0.59"), whatever add-on publishes
// it, and gives back the line it would take below the volumes. Where the
// header has no room for it, it keeps its line.
#ifndef VANTORA_HOST_OVERVIEW_HEADER_BRANCHES_H
#define VANTORA_HOST_OVERVIEW_HEADER_BRANCHES_H

#include "host/overview/Overview.h"

#include <string>
#include <vector>

namespace vantora::host {

// Whether the branch is small enough for the header.
bool fits_header(const OverviewBranch& branch);

// The branch's forms for the header, from the whole one to the shortest:
// each value after its name; each folder's values (or the branch's own)
// joined by "/"; only the first of each. Empty for a branch that does not
// fit. `widest`: each value as wide as a value may be, so that whether a
// form fits does not change with the values, nor the screen with it.
std::vector<std::string> header_forms(const OverviewBranch& branch, bool widest = false);

} // namespace vantora::host

#endif
