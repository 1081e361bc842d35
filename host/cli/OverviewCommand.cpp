#include "host/cli/CommandSupport.h"
#include "host/cli/NumberOptions.h"

#include "host/core/ExitWatchdog.h"
#include "host/core/TickWait.h"
#include "host/overview/Overview.h"
#include "host/overview/OverviewFormat.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/TerminalKeys.h"
#include "host/overview/TerminalScreen.h"

#include <climits>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace vantora::cli {

namespace {

// The first frame follows the starting sample after this, not after a
// whole interval: its CPU values cover this window.
const bigtime_t kPrimingWindow = 200000;

const char* const kOptionNames[] = {"--interval", "--count", "--teams", "--color"};

struct OverviewOptions {
	double interval = 1;
	int count = 0; // 0: until interrupted
	int teams = 0; // 0: as many as the terminal shows
	std::string color = "auto";
	CLI::Option* intervalOption = nullptr;
	CLI::Option* colorOption = nullptr;
};

// The config file's defaults, under the options given.
host::OverviewView starting_view(const OverviewOptions& options)
{
	host::OverviewView view;
	std::vector<std::string> problems;
	host::load_settings(host::settings_path(), view.settings, problems);
	for (const std::string& problem : problems)
		std::cerr << "vantora: " << problem << " (left out)\n";
	if (options.intervalOption->count() > 0)
		view.settings.interval = options.interval;
	if (options.colorOption->count() > 0)
		view.settings.color = host::color_of(options.color).value_or(host::ColorMode::kAuto);
	return view;
}

// Holds the namespace's warnings while the screen is in use: declared
// before the screen, it prints them after the terminal is restored.
class CHeldWarnings {
public:
	explicit CHeldWarnings(host::CCounterTree& tree)
	{
		tree.Namespace()->SetWarningSink(
			[this](const std::string& warning) { fHeld.push_back(warning); });
	}
	~CHeldWarnings()
	{
		for (const std::string& warning : fHeld)
			fail(warning);
	}
	CHeldWarnings(const CHeldWarnings&) = delete;
	CHeldWarnings& operator=(const CHeldWarnings&) = delete;

private:
	std::vector<std::string> fHeld;
};

int run_overview(const OverviewOptions& options)
{
	host::OverviewView view = starting_view(options);
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	CHeldWarnings warnings(tree);
	host::CSampler sampler;
	host::COverview overview(tree, sampler);
	// Signals are held back before the terminal changes, so that none finds
	// it changed and not restored.
	bool keysWanted = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
	host::CTickWait wait(isatty(STDOUT_FILENO) == 1);
	if (keysWanted)
		wait.WatchTerminal(STDIN_FILENO);
	const char* term = getenv("TERM");
	host::CTerminalScreen screen(stdout, term);
	host::CTerminalKeys keys(keysWanted ? STDIN_FILENO : -1);
	// Runs only while the main thread is stuck in a read, not using either.
	host::CExitWatchdog watchdog(host::kStuckTickPatience, [&] {
		keys.Suspend();
		screen.Suspend();
	});
	if (options.count > 0)
		screen.KeepLastFrame();
	screen.UseColor(
		host::color_wanted(view.settings.color, screen.InPlace(), getenv("NO_COLOR"), term));

	auto shown = [&]() -> size_t {
		size_t fit = screen.InPlace() ? screen.Rows() : 10;
		return options.teams > 0
			? std::min<size_t>(options.teams, screen.InPlace() ? fit : SIZE_MAX)
			: fit;
	};
	host::OverviewFrame frame;
	auto draw = [&] {
		screen.Draw(host::render_overview(
			frame, view, screen.Columns(), screen.InPlace() ? screen.Rows() : 0, screen.Tones()));
	};
	auto interval = [&] { return interval_microseconds(view.settings.interval); };

	overview.Start();
	bigtime_t next = sampler.TickTime() + std::min(interval(), kPrimingWindow);
	bool ticked = false;
	for (int tick = 0; options.count == 0 || tick < options.count;) {
		host::CTickWait::Result result = wait.Until(next);
		if (result == host::CTickWait::kInterrupted)
			break;
		if (result == host::CTickWait::kStopAsked) {
			// Stopped as the shell expects, with its terminal as it was.
			keys.Suspend();
			screen.Suspend();
			kill(getpid(), SIGSTOP);
		}
		if (result == host::CTickWait::kStopAsked || result == host::CTickWait::kContinued) {
			keys.Resume();
			screen.Resume();
		}
		if (result == host::CTickWait::kInput) {
			bool quit = false, refresh = false, reorder = false;
			for (char key : keys.Read()) {
				switch (host::press_key(view, key)) {
					case host::KeyOutcome::kQuit:
						quit = true;
						break;
					case host::KeyOutcome::kReorder:
						reorder = true;
						break;
					case host::KeyOutcome::kRefresh:
						refresh = true;
						break;
					case host::KeyOutcome::kReschedule:
						next = sampler.TickTime() + interval();
						break;
					case host::KeyOutcome::kSaveSettings: {
						std::string path = host::settings_path(), error;
						view.message = host::save_settings(path, view.settings, error)
							? "defaults written to " + path
							: "not written: " + error;
						break;
					}
					case host::KeyOutcome::kRedraw:
					case host::KeyOutcome::kNothing:
						break;
				}
			}
			if (quit)
				break;
			if (refresh)
				next = 0;
			else if (reorder && ticked)
				overview.Rank(host::view_query(view, shown()), frame);
		}
		if (result != host::CTickWait::kTimeUp) {
			if (ticked)
				draw();
			continue;
		}
		bool early = next == 0;
		frame = overview.Tick(host::view_query(view, shown()));
		ticked = true;
		draw();
		if (!output_written()) {
			watchdog.Finish(kExitFailure);
			return kExitFailure;
		}
		tick++;
		// A slow tick is not made up for with a burst of quick ones.
		next = early ? sampler.TickTime() + interval()
					 : std::max(next + interval(), sampler.TickTime());
	}
	watchdog.Finish(kExitDone);
	return kExitDone;
}

} // namespace

CommandBody add_overview_options(CLI::App& app)
{
	auto options = std::make_shared<OverviewOptions>();
	options->intervalOption
		= add_interval_option(app, options->interval)
			  ->description(
				  "Live overview: seconds between two refreshes (default 1, or the config "
				  "file's)");
	app.add_option(kOptionNames[1], options->count,
		   "Live overview: stop after N refreshes; on a terminal the last frame stays")
		->check(whole_number(1, INT32_MAX));
	app.add_option(kOptionNames[2], options->teams,
		   "Live overview: how many teams to show at most (default: as many as fit, 10 when "
		   "the output is no terminal)")
		->check(whole_number(1, 1000000));
	options->colorOption
		= app.add_option(kOptionNames[3], options->color,
				 "Live overview: colour by level: auto (on a terminal, unless NO_COLOR is set), "
				 "always or never; never where TERM is unset or dumb")
			  ->check(CLI::IsMember({"auto", "always", "never"}))
			  ->option_text("auto|always|never");
	std::string keys = "Keys of the live overview:";
	for (const auto& [key, meaning] : host::overview_keys())
		keys += "\n  " + key + std::string(key.size() < 12 ? 12 - key.size() : 1, ' ') + meaning;
	keys += "\nDefaults for interval, sort, color and cpu-share come from "
			"$XDG_CONFIG_HOME/vantora/config (key = value), written by W.";
	app.footer(keys);
	return [options] { return run_overview(*options); };
}

bool overview_options_given(const CLI::App& app)
{
	return std::any_of(std::begin(kOptionNames), std::end(kOptionNames),
		[&](const char* name) { return app.count(name) > 0; });
}

} // namespace vantora::cli
