/*
 * Registers the options of the live overview on the given app and runs it: the config file's
 * defaults are laid under the options, then a loop samples, ranks and draws the processes until a
 * count, a quit key, an interrupt or failed output ends it. One OverviewView carries settings,
 * filters and selection between key handling, queries and drawing. A new sample is taken only when
 * the wait's time is up; keys and other wake-ups work on the last frame. The order of declarations
 * in run_overview matters, since destructors run in reverse and restore the terminal before held
 * warnings are printed.
 */
#include "host/cli/CommandSupport.h"
#include "host/cli/NumberOptions.h"

#include "host/core/ExitWatchdog.h"
#include "host/core/TickWait.h"
#include "host/core/UserNames.h"
#include "host/format/SystemText.h"
#include "host/overview/Overview.h"
#include "host/overview/OverviewActions.h"
#include "host/overview/OverviewFormat.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/TerminalKeys.h"
#include "host/overview/TerminalScreen.h"

#include <climits>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

namespace vantora::cli {

namespace {

// The first frame follows the starting sample after this, not after a
// whole interval: its CPU values cover this window.
const bigtime_t kPrimingWindow = 200000;

// add_overview_options picks most of these by index, so a name put in the middle shifts the
// indexes used there.
const char* const kOptionNames[] = {"--interval", "--count", "--teams", "--color", "--sort",
	"--user", "--pid", "--filter", "--tree", "--threads"};

struct OverviewOptions {
	double interval = 1;
	int count = 0; // 0: until interrupted
	int teams = 0; // 0: as many as the terminal shows
	std::string color = "auto";
	std::string sort;
	std::string user;
	std::string pids;
	std::string filter;
	bool tree = false;
	bool threads = false;
	// Kept to ask whether the option was given: the value alone cannot tell the default 1 from a
	// typed 1, and only a typed one may override the config file.
	CLI::Option* intervalOption = nullptr;
	CLI::Option* colorOption = nullptr;
};

// The names top and htop users know, beside the config file's.
std::optional<host::OverviewSort> sort_key(const std::string& name)
{
	std::string key;
	for (char c : name)
		key += static_cast<char>(tolower(static_cast<unsigned char>(c)));
	const std::pair<const char*, host::OverviewSort> aliases[] = {
		{"%cpu", host::OverviewSort::kCPU},
		{"percent_cpu", host::OverviewSort::kCPU},
		{"mem", host::OverviewSort::kMemory},
		{"%mem", host::OverviewSort::kMemory},
		{"percent_mem", host::OverviewSort::kMemory},
		{"res", host::OverviewSort::kMemory},
		{"nlwp", host::OverviewSort::kThreads},
		{"pid", host::OverviewSort::kId},
		{"command", host::OverviewSort::kName},
		{"comm", host::OverviewSort::kName},
	};
	// The name is in lower case by now, so "%CPU" and "%cpu" both sort by CPU; a name not listed
	// goes on to host::sort_of.
	for (const auto& [alias, sort] : aliases) {
		if (key == alias)
			return sort;
	}
	return host::sort_of(key);
}

// A user named, or a uid: its name as the table shows it.
std::optional<std::string> user_of(const std::string& given)
{
	// Digits alone are taken as a uid, even if a user has such a name; anything else, an empty
	// name included, must be known to getpwnam.
	if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos) {
		unsigned long uid = strtoul(given.c_str(), nullptr, 10);
		// The highest 32-bit value is (uid_t)-1, which is no user's id. What strtoul returns on
		// overflow, ULONG_MAX, is turned down here too.
		if (uid > UINT32_MAX - 1)
			return std::nullopt;
		host::CUserNames names;
		return names.Of(static_cast<uid_t>(uid));
	}
	if (getpwnam(given.c_str()) == nullptr)
		return std::nullopt;
	return given;
}

// "1,2,3": every id of the option's value.
std::optional<std::vector<team_id>> ids_of(const std::string& value)
{
	std::vector<team_id> ids;
	size_t at = 0;
	while (at < value.size()) {
		// For "12,7" the first part ends at 2 and the next starts at 3; with no comma left the end
		// is the size, and the step past it ends the loop. "1,,2" fails on its empty part, while
		// an empty value gives an empty list.
		size_t end = std::min(value.find(',', at), value.size());
		std::string part = value.substr(at, end - at);
		at = end + 1;
		char* stop = nullptr;
		// strtol reports overflow through errno and does not clear it on success, so an older
		// error would otherwise turn down a good id.
		errno = 0;
		long id = strtol(part.c_str(), &stop, 10);
		if (part.empty() || *stop != '\0' || errno != 0 || id <= 0 || id > INT32_MAX)
			return std::nullopt;
		ids.push_back(static_cast<team_id>(id));
	}
	return ids;
}

// The config file's defaults, under the options given; false with a
// message for an option that names nothing there is.
bool starting_view(const OverviewOptions& options, host::OverviewView& view)
{
	std::vector<std::string> problems;
	// Loaded before any option is looked at, so that the options below override it. Problems in
	// the file are printed but do not stop the run.
	host::load_settings(host::settings_path(), view.settings, problems);
	for (const std::string& problem : problems)
		std::cerr << "vantora: " << problem << " (left out)\n";
	if (options.intervalOption->count() > 0)
		view.settings.interval = options.interval;
	if (options.colorOption->count() > 0)
		view.settings.color = host::color_of(options.color).value_or(host::ColorMode::kAuto);
	if (!options.sort.empty()) {
		std::optional<host::OverviewSort> sort = sort_key(options.sort);
		if (!sort) {
			fail("--sort: \"" + host::visible_text(options.sort)
				+ "\" is no key (cpu, memory, threads, id or name)");
			return false;
		}
		view.settings.sort = *sort;
	}
	if (!options.user.empty()) {
		std::optional<std::string> user = user_of(options.user);
		if (!user) {
			fail("--user: no user \"" + host::visible_text(options.user) + "\"");
			return false;
		}
		view.userFilter = *user;
	}
	std::optional<std::vector<team_id>> ids = ids_of(options.pids);
	if (!ids) {
		fail("--pid: process ids are whole numbers above 0, separated by commas");
		return false;
	}
	view.ids = *ids;
	view.nameFilter = options.filter;
	view.tree = options.tree;
	return true;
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
	// The sink holds this object's address, so a copy would collect nothing and print the same
	// warnings a second time.
	CHeldWarnings(const CHeldWarnings&) = delete;
	CHeldWarnings& operator=(const CHeldWarnings&) = delete;

private:
	std::vector<std::string> fHeld;
};

int run_overview(const OverviewOptions& options)
{
	host::OverviewView view;
	// Wrong options end the run here, before the tree is loaded or the terminal is touched.
	if (!starting_view(options, view))
		return kExitUsage;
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
	// Keys need a terminal on both sides; with either one redirected, the loop runs on time and
	// signals alone.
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
	if (keys.Active()) {
		view.selectionMark
			= screen.Tones() != nullptr ? host::OverviewView::kToned : host::OverviewView::kMarked;
		// Clicks and the wheel, where the terminal reports them.
		screen.ReportMouse(true);
	}

	// The table's room, as the last layout found it; the screen's height
	// until there is one.
	size_t room = 0;
	auto shown = [&]() -> size_t {
		// With room for 20 rows, --teams 5 asks for 5 and --teams 50 for 20. Output not drawn in
		// place has no height to fit: there --teams 50 asks for 50, and without the option it is
		// 10.
		size_t fit = screen.InPlace() ? (room > 0 ? room : screen.Rows()) : 10;
		return options.teams > 0
			? std::min<size_t>(options.teams, screen.InPlace() ? fit : SIZE_MAX)
			: fit;
	};
	auto query = [&] {
		host::OverviewQuery asked = host::view_query(view, shown());
		asked.details = host::wide_table(screen.Columns());
		return asked;
	};
	host::OverviewFrame frame;
	host::TableGeometry table;
	auto draw = [&] {
		size_t rows = screen.InPlace() ? screen.Rows() : 0;
		std::vector<host::ScreenLine> lines
			= host::layout_overview(frame, view, screen.Columns(), rows, &table);
		// A table of another height than asked for is chosen again for it.
		if (screen.InPlace() && table.room > 0 && table.room != room) {
			// Set before query() is called, because shown() reads it. The frame is then ranked for
			// the true height and laid out once more; should the height differ yet again, the next
			// draw picks that up.
			room = table.room;
			overview.Rank(query(), frame);
			host::follow_frame(view, frame);
			lines = host::layout_overview(frame, view, screen.Columns(), rows, &table);
		}
		view.pageRows = std::max<size_t>(table.room, 1);
		std::vector<std::string> text;
		text.reserve(lines.size());
		for (const host::ScreenLine& line : lines)
			text.push_back(host::line_text(line, screen.Tones(), screen.Columns()));
		screen.Draw(text);
	};
	auto interval = [&] { return interval_microseconds(view.settings.interval); };

	overview.Start();
	// With an interval of 1 s the first frame comes after 0.2 s; with one of 0.05 s it comes after
	// 0.05 s.
	bigtime_t next = sampler.TickTime() + std::min(interval(), kPrimingWindow);
	bool ticked = false;
	// The count grows only at the end of a sampled tick, so key presses and stops do not use up
	// --count.
	for (int tick = 0; options.count == 0 || tick < options.count;) {
		host::CTickWait::Result result = wait.Until(next);
		if (result == host::CTickWait::kInterrupted)
			break;
		if (result == host::CTickWait::kStopAsked) {
			// Stopped as the shell expects, with its terminal as it was.
			keys.Suspend();
			screen.Suspend();
			// SIGSTOP cannot be caught, so the terminal has to be restored before it. The call
			// returns once the process is continued, and the resume below takes the terminal back.
			kill(getpid(), SIGSTOP);
		}
		if (result == host::CTickWait::kStopAsked || result == host::CTickWait::kContinued) {
			keys.Resume();
			screen.Resume();
		}
		if (result == host::CTickWait::kInput) {
			bool quit = false, refresh = false, reorder = false;
			for (const host::TerminalKey& key : keys.Read()) {
				host::KeyOutcome outcome;
				// The geometry is the one the last draw filled in, so a click is matched against
				// the rows the user sees.
				if (key.code == host::kMouseClick)
					outcome = host::click_table(view, key.column, key.row, table);
				else
					outcome = host::press_key(view, key.code);
				switch (outcome) {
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
						// Counted from the last sample, not from now: going from 10 s to 1 s, 4 s
						// after a sample, makes the next tick due at once.
						next = sampler.TickTime() + interval();
						break;
					case host::KeyOutcome::kSaveSettings: {
						std::string path = host::settings_path(), error;
						view.message = host::save_settings(path, view.settings, error)
							? "defaults written to " + path
							: "not written: " + error;
						break;
					}
					case host::KeyOutcome::kSignal:
						host::send_chosen_signal(view);
						break;
					case host::KeyOutcome::kRenice:
						host::renice_target(view);
						break;
					// Nothing is needed here: once there is a frame, a wake-up that does not quit
					// ends in a draw below.
					case host::KeyOutcome::kRedraw:
					case host::KeyOutcome::kNothing:
						break;
				}
				// A move is made before the next key moves on from it.
				if (reorder && ticked) {
					overview.Rank(query(), frame);
					host::follow_frame(view, frame);
					reorder = false;
				}
			}
			if (quit)
				break;
			// A deadline already past, so the next tick does not wait out the interval; the value
			// 0 also marks that tick as early.
			if (refresh)
				next = 0;
		}
		// Only an elapsed deadline leads to a new sample. Other wake-ups redraw the last frame,
		// and before the first tick there is none to draw.
		if (result != host::CTickWait::kTimeUp) {
			if (ticked)
				draw();
			continue;
		}
		// Read before the deadline is replaced: a tick asked for by key has no regular deadline to
		// add to, so the next one is counted from its sample.
		bool early = next == 0;
		bool first = !ticked;
		frame = overview.Tick(query());
		// --threads: the first process chosen, once it is known.
		if (first && options.threads && view.threadsOf < 0 && frame.selected >= 0) {
			// The frame was ranked without threadsOf, so it is ranked again at once; later ticks
			// have it in their query from the start.
			view.threadsOf = frame.selected;
			overview.Rank(query(), frame);
		}
		host::follow_frame(view, frame);
		ticked = true;
		draw();
		if (!output_written()) {
			watchdog.Finish(kExitFailure);
			return kExitFailure;
		}
		// With a 1 s interval, a tick due at 10 s and sampled at 10.1 s puts the next at 11 s, so
		// small delays do not add up. One sampled at 13.5 s puts it at 13.5 s, and the ticks
		// missed are dropped.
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
	// The parser writes into these fields after this function has returned, and the returned body
	// reads them later still, so both share ownership.
	auto options = std::make_shared<OverviewOptions>();
	options->intervalOption
		= add_interval_option(app, options->interval)
			  ->description(
				  "Live overview: seconds between two refreshes (default 1, or the config "
				  "file's)");
	// The check starts at 1, so a count of 0 can only mean that the option was not given. The same
	// holds for --teams below.
	app.add_option(kOptionNames[1], options->count,
		   "Live overview: stop after N refreshes; on a terminal the last frame stays")
		->check(whole_number(1, INT32_MAX));
	app.add_option(kOptionNames[2], options->teams,
		   "Live overview: how many processes to show at most (default: as many as fit, 10 when "
		   "the output is no terminal)")
		->check(whole_number(1, 1000000));
	app.add_option(kOptionNames[4], options->sort,
		   "Live overview: sort by cpu, memory, threads, id or name (also top's and htop's "
		   "names: pid, %cpu, %mem, command)")
		->option_text("KEY");
	app.add_option(kOptionNames[5], options->user,
		   "Live overview: only the processes of this user, by name or uid")
		->option_text("NAME|UID");
	app.add_option(kOptionNames[6], options->pids,
		   "Live overview: only these processes, ids separated by commas")
		->option_text("ID,...");
	app.add_option(kOptionNames[7], options->filter,
		   "Live overview: only the processes whose name holds PART")
		->option_text("PART");
	app.add_flag(
		kOptionNames[8], options->tree, "Live overview: processes under their parents, as a tree");
	app.add_flag(kOptionNames[9], options->threads,
		"Live overview: the threads of the first process shown (with --pid, of that one)");
	options->colorOption
		= app.add_option(kOptionNames[3], options->color,
				 "Live overview: colour by level: auto (on a terminal, unless NO_COLOR is set), "
				 "always or never; never where TERM is unset or dumb")
			  ->check(CLI::IsMember({"auto", "always", "never"}))
			  ->option_text("auto|always|never");
	std::string keys = "Keys of the live overview:";
	// Pads the key to 12 columns: one of 5 characters gets 7 spaces, one of 12 or more gets a
	// single space.
	for (const auto& [key, meaning] : host::overview_keys())
		keys += "\n  " + key + std::string(key.size() < 12 ? 12 - key.size() : 1, ' ') + meaning;
	keys += "\nDefaults for interval, sort, color and cpu-share come from "
			"$XDG_CONFIG_HOME/vantora/config (key = value), written by W.";
	app.footer(keys);
	return [options] { return run_overview(*options); };
}

// CLI11 throws when asked to count an option that was never registered, so the app must be one
// that add_overview_options has been called on.
bool overview_options_given(const CLI::App& app)
{
	return std::any_of(std::begin(kOptionNames), std::end(kOptionNames),
		[&](const char* name) { return app.count(name) > 0; });
}

} // namespace vantora::cli
