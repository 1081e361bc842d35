/*
 * Records ticks of counters and processes into one file a day until interrupted. run_record
 * prepares the folder, its lock, the counter tree and the selection, and a failure in any of these
 * ends the run before a tick is taken. record_ticks then samples, changes files when the day
 * changes, and appends; an error from the writer stops the recording.
 */
#include "host/cli/CommandSupport.h"
#include "host/cli/NumberOptions.h"

#include "host/core/ExitWatchdog.h"
#include "host/core/TickWait.h"
#include "host/record/RecordFolder.h"
#include "host/record/RecordSampler.h"
#include "host/record/RecordWriter.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace vantora::cli {

namespace {

struct RecordOptions {
	// Empty means host::default_record_folder().
	std::string folder;
	double interval = 10;
	int keep = 14;
	double blockSeconds = 60;
	std::vector<std::string> select;
};

int64_t wall_microseconds()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Days are counted back from the clock's today, not from the tick's day. A file that cannot be
// removed is only reported, and the recording goes on.
void remove_old(const RecordOptions& options, const std::string& folder)
{
	if (options.keep == 0)
		return;
	std::vector<std::string> problems;
	host::remove_old_days(folder, host::day_of_time(wall_microseconds()), options.keep, problems);
	for (const std::string& problem : problems)
		fail(problem);
}

// Records until interrupted; the file's day follows each tick's.
int record_ticks(const RecordOptions& options, const std::string& folder,
	host::CRecordSampler& sampler, host::CExitWatchdog& watchdog)
{
	host::CTickWait wait;
	host::CRecordWriter writer(interval_microseconds(options.blockSeconds));
	const bigtime_t interval = interval_microseconds(options.interval);
	std::string error;
	// The shared way out for writer errors: it reports, tells the watchdog the run is over, and
	// yields the exit code to return.
	auto stop = [&](const std::string& message) {
		fail(message + "; recording stopped");
		watchdog.Finish(kExitFailure);
		return kExitFailure;
	};
	sampler.Start();
	// With a 10 s interval, a tick due at 100 s and done at 103 s is followed by one at 110 s;
	// done at 125 s, it is followed by one due at once.
	bigtime_t next = host::steady_microseconds() + interval;
	while (wait.Until(next) != host::CTickWait::kInterrupted) {
		host::RecordedTick tick = sampler.Tick();
		std::string path = folder + "/" + host::day_file_name(tick.time);
		// Holds on the first tick, when no file is open yet, and on the first tick of another day.
		// The old file is finished before the new one is opened, and only then are old days
		// removed.
		if (writer.Path() != path || !writer.IsOpen()) {
			if (!writer.Finish(error))
				return stop(error);
			if (!writer.Open(path, error))
				return stop(error);
			remove_old(options, folder);
		}
		if (!writer.Append(tick, error))
			return stop(error);
		// A slow tick is not made up for with a burst of quick ones.
		next = std::max(next + interval, host::steady_microseconds());
	}
	// An interrupt still finishes the open file, and a failure to do so makes the run a failure.
	if (!writer.Finish(error))
		return stop(error);
	watchdog.Finish(kExitDone);
	return kExitDone;
}

int run_record(const RecordOptions& options)
{
	std::string folder = options.folder.empty() ? host::default_record_folder() : options.folder;
	std::string error;
	if (!host::make_record_folder(folder, error))
		return fail(error);
	// Lives until record_ticks has returned, so the lock covers the writing as well as the removal
	// of old files.
	host::CFolderLock lock;
	if (!lock.Take(folder, error))
		return fail(error);
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	host::CRecordSampler sampler(tree, options.select);
	if (!sampler.CheckSelection(error))
		return fail(error);
	host::CExitWatchdog watchdog(host::kStuckTickPatience);
	return record_ticks(options, folder, sampler, watchdog);
}

} // namespace

void add_record_command(CLI::App& app, CommandBody& run)
{
	auto options = std::make_shared<RecordOptions>();
	CLI::App* command = app.add_subcommand("record",
		"Record every value of the loaded add-ons and the processes running, into a file a day, "
		"until Ctrl-C or SIGTERM");
	command->add_option("--dir", options->folder,
		"The folder of the files (default: /var/lib/vantora as root, else "
		"$XDG_STATE_HOME/vantora)");
	command->add_option("--interval", options->interval, "Seconds between two ticks (default 10)")
		->check(finite_number(0.001, 86400));
	command
		->add_option("--keep", options->keep,
			"Remove the day files older than this many days (default 14; 0 keeps every one)")
		->check(whole_number(0, 100000));
	command
		->add_option("--block", options->blockSeconds,
			"Seconds a block of ticks stays open at most, which is what a crash can lose "
			"(default 60)")
		->check(finite_number(0.001, 60));
	command->add_option("--select", options->select,
		"Record only these paths and what lies below them; a component \"*\" matches every "
		"child there");
	// Parsing only stores the body in run; the shared options keep the parsed values alive until
	// it is called.
	command->callback([options, &run] { run = [options] { return run_record(*options); }; });
}

} // namespace vantora::cli
