#include "CommandSupport.h"

#include "../Overview.h"
#include "../OverviewFormat.h"
#include "../TerminalScreen.h"
#include "../TickWait.h"

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace vantora::cli {

namespace {

const char* const kOptionNames[] = {"--interval", "--count", "--teams"};

struct OverviewOptions {
	double interval = 1;
	int count = 0; // 0: until interrupted
	int teams = 0; // 0: as many as the terminal shows
};

int run_overview(const OverviewOptions& options)
{
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	host::CSampler sampler;
	host::COverview overview(tree, sampler);
	// Interrupts are held back before the screen changes, so that none
	// finds it changed and not restored.
	host::CTickWait wait(isatty(STDOUT_FILENO) == 1);
	host::CTerminalScreen screen(stdout);

	size_t shown = options.teams > 0 ? static_cast<size_t>(options.teams)
									 : (screen.InPlace() ? screen.Rows() : 10);
	const bigtime_t interval = interval_microseconds(options.interval);
	overview.Start();
	bigtime_t next = sampler.TickTime() + interval;
	host::OverviewFrame frame;
	for (int tick = 0; options.count == 0 || tick < options.count;) {
		host::CTickWait::Result result = wait.Until(next);
		if (result == host::CTickWait::kInterrupted)
			break;
		if (result == host::CTickWait::kResized) {
			if (tick > 0)
				screen.Draw(host::render_overview(frame, screen.Columns()));
			continue;
		}
		frame = overview.Tick(shown);
		std::vector<std::string> lines = host::render_overview(frame, screen.Columns());
		screen.Draw(lines);
		if (options.teams == 0 && screen.InPlace()) {
			size_t above = lines.size() - frame.busiest.size();
			shown = screen.Rows() > above ? screen.Rows() - above : 1;
		}
		tick++;
		// A slow tick is not made up for with a burst of quick ones.
		next = std::max(next + interval, sampler.TickTime());
	}
	return kExitDone;
}

} // namespace

CommandBody add_overview_options(CLI::App& app)
{
	auto options = std::make_shared<OverviewOptions>();
	add_interval_option(app, options->interval)
		->description("Live overview: seconds between two refreshes (default 1)");
	app.add_option(kOptionNames[1], options->count, "Live overview: stop after N refreshes")
		->check(CLI::PositiveNumber);
	app.add_option(kOptionNames[2], options->teams,
		   "Live overview: how many of the busiest teams to show (default: as many as fit, 10 "
		   "when the output is no terminal)")
		->check(CLI::PositiveNumber);
	return [options] { return run_overview(*options); };
}

bool overview_options_given(const CLI::App& app)
{
	return std::any_of(std::begin(kOptionNames), std::end(kOptionNames),
		[&](const char* name) { return app.count(name) > 0; });
}

} // namespace vantora::cli
