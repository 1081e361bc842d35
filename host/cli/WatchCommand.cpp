#include "host/cli/CommandSupport.h"
#include "host/cli/NumberOptions.h"

#include "host/core/ExitWatchdog.h"
#include "host/core/TickWait.h"
#include "host/format/ArchiveFile.h"
#include "host/format/ReadingFormat.h"
#include "host/format/SystemText.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <memory>

namespace vantora::cli {

namespace {

struct WatchOptions {
	std::vector<std::string> paths;
	std::string load; // an archive file instead of paths
	double interval = 1;
	int count = 0; // 0: until interrupted
	bool json = false;
	bool csv = false;
	host::CsvReader csvReader = host::CsvReader::kProgram;
};

host::LineFormat line_format(const WatchOptions& options)
{
	return options.json ? host::LineFormat::kJson
		: options.csv   ? host::LineFormat::kCsv
						: host::LineFormat::kText;
}

// Lines are written a block at a time: a tick of every thread's line
// held whole would be megabytes kept for the run, for no fewer copies.
const size_t kWrittenBlock = 64 * 1024;

void write_lines(host::CReadingLines& lines)
{
	fwrite(lines.Text().data(), 1, lines.Text().size(), stdout);
	lines.Clear();
}

// One line per leaf of one tick.
void print_tick(
	host::CSampler& sampler, std::vector<host::WatchedLeaf>& leaves, host::CReadingLines& lines)
{
	lines.Clear();
	lines.BeginTick(std::chrono::system_clock::now());
	for (size_t i = 0; i < leaves.size(); i++) {
		lines.Add(i, sampler.Sample(leaves[i]));
		if (lines.Text().size() >= kWrittenBlock)
			write_lines(lines);
	}
	write_lines(lines);
}

int watch_leaves(
	const WatchOptions& options, host::CSampler& sampler, std::vector<host::WatchedLeaf>& leaves)
{
	host::CReadingLines lines(leaves, line_format(options), true, options.csvReader);
	if (options.csv)
		std::cout << host::csv_header() << '\n';

	host::CTickWait wait;
	host::CExitWatchdog watchdog(host::kStuckTickPatience);
	const bigtime_t interval = interval_microseconds(options.interval);
	// A CPU time or a rate is a difference: its starting point comes one
	// interval before the first line. When every leaf is a level, or every
	// difference has a value at once, the first line is now.
	bigtime_t next = host::steady_microseconds();
	sampler.BeginTick();
	if (host::prime_differences(sampler, leaves))
		next = sampler.TickTime() + interval;
	for (int tick = 0; options.count == 0 || tick < options.count; tick++) {
		if (wait.Until(next) == host::CTickWait::kInterrupted)
			break;
		sampler.BeginTick();
		print_tick(sampler, leaves, lines);
		if (!output_written()) {
			watchdog.Finish(kExitFailure);
			return kExitFailure;
		}
		// A slow tick is not made up for with a burst of quick ones.
		next = std::max(next + interval, sampler.TickTime());
	}
	watchdog.Finish(kExitDone);
	return kExitDone;
}

// Re-creates the providers stored in an archive file; they need the
// add-ons loaded, and are deleted before those are unloaded.
bool restore_leaves(const std::string& file, std::vector<std::unique_ptr<IDataProvider>>& restored,
	std::vector<host::WatchedLeaf>& leaves)
{
	std::vector<host::ArchivedCounter> counters;
	std::string error;
	if (host::read_archive_file(file, counters, error) != B_OK) {
		fail(error);
		return false;
	}
	for (host::ArchivedCounter& counter : counters) {
		std::string why;
		std::unique_ptr<IDataProvider> provider = restore_provider(counter.archive, why);
		if (!provider) {
			fail(file + ": \"" + host::quoted_name(counter.path) + "\" cannot be restored: " + why);
			return false;
		}
		restored.push_back(std::move(provider));
		IDataProvider* kept = restored.back().get();
		host::WatchedLeaf leaf = host::watched_leaf(counter.path, kept);
		leaf.displayName = kept->DisplayName().String();
		leaves.push_back(leaf);
	}
	if (leaves.empty()) {
		fail(file + ": holds no values");
		return false;
	}
	return true;
}

int run_watch(const WatchOptions& options)
{
	if (options.paths.empty() == options.load.empty()) {
		std::cerr << "vantora watch: give either paths or --load FILE\n";
		return kExitUsage;
	}
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	// Gathered within a tick, each team's facts are read once for all of
	// its nodes and names.
	host::CSampler sampler;
	sampler.BeginTick();
	std::vector<std::unique_ptr<IDataProvider>> restored;
	std::vector<host::WatchedLeaf> leaves;
	bool selected = options.load.empty() ? select_watched_leaves(tree, options.paths, leaves)
										 : restore_leaves(options.load, restored, leaves);
	if (!selected)
		return kExitFailure;
	return watch_leaves(options, sampler, leaves);
}

} // namespace

void add_watch_command(CLI::App& app, CommandBody& run)
{
	auto options = std::make_shared<WatchOptions>();
	CLI::App* command
		= app.add_subcommand("watch", "Sample values at every tick, a line per value and tick");
	CLI::Option* paths = command->add_option("path", options->paths,
		"Paths of the values, resolved once at the start; a component \"*\" matches every "
		"child there (\"/Teams/*/CPU Usage\")");
	command
		->add_option("--load", options->load,
			"Watch the values stored by `vantora save` in this file instead")
		->option_text("FILE")
		->excludes(paths);
	add_interval_option(*command, options->interval);
	command->add_option("--count", options->count, "Stop after N ticks (default: until Ctrl-C)")
		->check(whole_number(1, INT32_MAX));
	CLI::Option* json = command->add_flag("--json", options->json,
		"A JSON object per value and tick: time and the fields of `get --json`");
	CLI::Option* csv = command->add_flag("--csv", options->csv,
		"CSV with a header: time, path, name, display_name, flags, unit, "
		"value, percent, bytes, flag_names, unit_name");
	json->excludes(csv);
	command->callback([options, &run] {
		run = [options] {
			if (isatty(STDOUT_FILENO) == 1)
				options->csvReader = host::CsvReader::kTerminal;
			return run_watch(*options);
		};
	});
}

} // namespace vantora::cli
