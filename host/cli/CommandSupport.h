// What the commands share: loading the add-ons, reporting on stderr, and
// options they all read the same way.
#ifndef VANTORA_HOST_CLI_COMMAND_SUPPORT_H
#define VANTORA_HOST_CLI_COMMAND_SUPPORT_H

#include "host/cli/Commands.h"

#include "host/core/CounterTree.h"
#include "host/core/Sampler.h"

#include <memory>
#include <string>
#include <vector>

namespace vantora::cli {

// Loads the add-ons into `tree`; what went wrong, and later every path two
// add-ons both publish, goes to stderr.
bool load_counter_tree(host::CCounterTree& tree);

// "vantora: <message>" on stderr, shown by the system text rule, and the
// same for a hint when there is one, on the line after; returns kExitFailure.
int fail(const std::string& message, const std::string& hint = {});

// Flushes standard output. False once a write to it has failed (a full disk,
// a reader that has gone while SIGPIPE is ignored): reported on stderr the
// first time, and the command then ends with kExitFailure.
bool output_written();

// The leaves of `paths` (see select_leaves), ready to be sampled and shown;
// a path that names nothing is reported with its hint.
bool select_watched_leaves(host::CCounterTree& tree, const std::vector<std::string>& paths,
	std::vector<host::WatchedLeaf>& leaves);

// Re-creates the provider an archive describes; null, with why not in words
// an add-on's developer can act on, when it cannot be.
std::unique_ptr<IDataProvider> restore_provider(BMessage& archive, std::string& why);

// Adds `--interval S` (seconds, more than 0) to a command.
CLI::Option* add_interval_option(CLI::App& command, double& seconds);

bigtime_t interval_microseconds(double seconds);

} // namespace vantora::cli

#endif
