// The vantora subcommands. Each adds itself to the command line and runs
// when chosen; exit codes: 0 done, 1 failure, 2 bad usage.
#ifndef VANTORA_HOST_CLI_COMMANDS_H
#define VANTORA_HOST_CLI_COMMANDS_H

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace vantora::cli {

enum ExitCode { kExitDone = 0, kExitFailure = 1, kExitUsage = 2 };

// Sets `run` to the command's body when the subcommand is chosen.
typedef std::function<int()> CommandBody;

void add_tree_command(CLI::App& app, CommandBody& run);
void add_get_command(CLI::App& app, CommandBody& run);
void add_watch_command(CLI::App& app, CommandBody& run);
void add_save_command(CLI::App& app, CommandBody& run);
void add_addons_command(CLI::App& app, CommandBody& run);
// A line "add-on: <file> <version>" for each add-on the search path loads.
std::string loaded_add_ons_text();
void add_record_command(CLI::App& app, CommandBody& run);
void add_dump_command(CLI::App& app, CommandBody& run);
void add_replay_command(CLI::App& app, CommandBody& run);
// `vantora serve` hands its arguments over to the server program beside
// the command, which parses them.
void add_serve_command(CLI::App& app, CommandBody& run);
constexpr const char* kServeDescription
	= "Serve the counters over HTTP: Prometheus metrics at /metrics, JSON at /api/, a live page "
	  "at /";

// The main job, the live overview, takes its options on the command itself
// and runs when no subcommand is given.
CommandBody add_overview_options(CLI::App& app);
// Whether any of them was given: no subcommand takes them.
bool overview_options_given(const CLI::App& app);

} // namespace vantora::cli

#endif
