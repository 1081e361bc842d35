// How the leaves of a branch without families of its own are named in
// /metrics, a rule that depends on the leaf's path and provider alone, so
// that a series keeps its name from scrape to scrape:
// - the family is vantora_<branch>_<leaf name>, each in snake case (letters
//   and digits lower-cased, every other run of characters one "_"), with
//   the unit's suffix: "_bytes" for sizes (KB, MB and pages made bytes),
//   "_ratio" for fractions (0 to 1), "_seconds_total" for CPU times, which
//   are summed into a counter of CPU seconds; a rate per second (is_rate in
//   Reading.h) is summed back into the counter it was made from, growth
//   since the server's first sample, with "_bytes_total" for sizes,
//   "_seconds_total" for a share of time (seconds busy or stalled) and
//   "_total" for other counts, so that rate() gives it again; other values
//   are gauges as the provider gives them; a suffix the leaf's name already
//   ends with is not repeated ("Read Bytes" gives read_bytes_total);
// - the path components between the branch and the leaf's name, the ids
//   and names that tell sibling leaves apart, are the label "path", joined
//   with "/", each a label value (LabelValue.h) whose "/" is escaped with
//   "\";
// - a family whose name one of the server's own families has, or that two
//   leaves of one path would share, keeps the first leaf only.
#ifndef VANTORA_HOST_SERVE_BRANCH_METRICS_H
#define VANTORA_HOST_SERVE_BRANCH_METRICS_H

#include "host/serve/ServedTick.h"

#include <string>
#include <vector>

namespace vantora::host {

// "Read Bytes" gives "read_bytes".
std::string snake_case(const std::string& name);

struct BranchFamilyName {
	std::string family;
	bool counter = false; // a CPU time or a rate, summed
};

BranchFamilyName branch_family_name(const ServedBranchLeaf& leaf);
// The label value naming the leaf among its family's; empty when the leaf
// lies right below its branch.
std::string branch_path_label(const ServedBranchLeaf& leaf);

} // namespace vantora::host

#endif
