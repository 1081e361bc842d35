// The vantora subcommands. Each adds itself to the command line and runs
// when chosen; exit codes: 0 done, 1 failure, 2 bad usage.
#ifndef VANTORA_HOST_CLI_COMMANDS_H
#define VANTORA_HOST_CLI_COMMANDS_H

#include <CLI/CLI.hpp>

#include <functional>

namespace vantora::cli {

enum ExitCode { kExitDone = 0, kExitFailure = 1, kExitUsage = 2 };

// Sets `run` to the command's body when the subcommand is chosen.
typedef std::function<int()> CommandBody;

void add_tree_command(CLI::App& app, CommandBody& run);

} // namespace vantora::cli

#endif
