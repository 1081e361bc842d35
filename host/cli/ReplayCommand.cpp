/*
 * Shows recorded ticks in the live overview's layout and moves through them by key or by playback.
 * The timeline holds the position, and each draw builds its frame anew from the current block and
 * tick, so a key has only to move the timeline or change the view. A key goes to the open time
 * prompt first, then to the replay's own moves, then to the overview's handler. Warnings met on
 * the way are gathered while the screen is in use and printed after it is gone.
 */
#include "host/cli/CommandSupport.h"
#include "host/cli/NumberOptions.h"

#include "host/core/TickWait.h"
#include "host/format/SystemText.h"
#include "host/overview/OverviewFormat.h"
#include "host/overview/OverviewKeys.h"
#include "host/overview/TerminalKeys.h"
#include "host/overview/TerminalScreen.h"
#include "host/record/RecordFolder.h"
#include "host/record/RecordTime.h"
#include "host/record/ReplayFrame.h"
#include "host/record/ReplayTimeline.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

namespace vantora::cli {

namespace {

// In microseconds, the unit of the ticks' times.
const int64_t kMinute = 60000000;
const int64_t kHour = 60 * kMinute;
const char kReplayKeys[] = "arrows , . tick  [ ] minute  { } hour  g go to  space play";

struct ReplayOptions {
	std::string source;
	std::string at;
	int teams = 0;
	std::string color = "auto";
};

int64_t wall_microseconds()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The recorded day and time, which the overview's header gives only as a
// time of day.
std::string recorded_time(int64_t time)
{
	// Whole seconds are enough for the text. localtime_r gives the time in the zone of whoever
	// replays, not of the recording machine, and %Z names that zone.
	time_t seconds = static_cast<time_t>(time / 1000000);
	struct tm parts;
	localtime_r(&seconds, &parts);
	char text[64];
	strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S %Z", &parts);
	return text;
}

// A time being typed after g, until Enter or Escape; a time of day is one
// of the day shown.
struct TimePrompt {
	bool open = false;
	std::string typed;
};

// Takes a key into the prompt; true when it was the prompt's.
bool prompt_key(host::CReplayTimeline& timeline, TimePrompt& prompt, char key, std::string& news)
{
	if (!prompt.open)
		return false;
	if (key == host::kKeyEnter) {
		prompt.open = false;
		// "03:00" is on the day shown.
		std::optional<int64_t> time = host::parse_record_time(prompt.typed, timeline.Tick().time);
		if (time)
			timeline.Seek(*time);
		else
			news = "\"" + host::visible_text(prompt.typed) + "\" is no time";
	} else if (key == host::kKeyEscape) {
		prompt.open = false;
	} else if (key == host::kKeyBackspace) {
		if (!prompt.typed.empty())
			prompt.typed.pop_back();
	} else if (static_cast<unsigned char>(key) >= 0x20) {
		// The cast in the condition lets bytes from 0x80 up through, which are negative where char
		// is signed, so UTF-8 text can be typed.
		prompt.typed += key;
	}
	// An open prompt takes every key, even a control byte it ignores, so a space typed here does
	// not start playback.
	return true;
}

// What a key does to the position; false for a key of the view's.
bool move_key(host::CReplayTimeline& timeline, char key, bool& playing)
{
	int64_t now = timeline.Tick().time;
	switch (key) {
		case host::kKeyLeft:
		case ',':
		case '<':
			timeline.Step(false);
			return true;
		case host::kKeyRight:
		case '.':
		case '>':
			timeline.Step(true);
			return true;
		case '[':
			// The jump is in recorded time, not in ticks: from 03:00:30 it asks for 02:59:30,
			// whether the ticks lie 1 s or 10 s apart.
			timeline.Seek(now - kMinute);
			return true;
		case ']':
			timeline.Seek(now + kMinute);
			return true;
		case '{':
			timeline.Seek(now - kHour);
			return true;
		case '}':
			timeline.Seek(now + kHour);
			return true;
		case ' ':
			playing = !playing;
			return true;
	}
	return false;
}

// The line under the header: where the replay is, or the time being typed.
std::string replay_line(
	const host::CReplayTimeline& timeline, const TimePrompt& prompt, bool playing)
{
	if (prompt.open)
		return "go to: " + host::visible_text(prompt.typed)
			+ "_  (03:00, yesterday 03:00, an ISO time; Enter goes, Escape drops)";
	return "recorded " + recorded_time(timeline.Tick().time) + (playing ? "  playing" : "  paused")
		+ "   " + kReplayKeys;
}

int run_replay(const ReplayOptions& options)
{
	std::string source = options.source.empty() ? host::default_record_folder() : options.source;
	int64_t at = INT64_MAX; // the latest tick
	if (!options.at.empty()) {
		// A time of day is read against the clock here, while the prompt reads it against the tick
		// shown.
		std::optional<int64_t> parsed = host::parse_record_time(options.at, wall_microseconds());
		if (!parsed) {
			std::cerr
				<< "vantora replay: \"" << host::visible_text(options.at)
				<< "\" is no time (\"03:00\", \"yesterday 03:00\", \"2026-03-01T03:00:00Z\")\n";
			return kExitUsage;
		}
		at = *parsed;
	}
	host::CReplayTimeline timeline;
	std::string error;
	if (!timeline.Open(source, error))
		return fail(error);
	// The first draw reads the current tick at once, so a seek that finds none has to end the run
	// here.
	if (!timeline.Seek(at)) {
		for (const std::string& warning : timeline.TakeWarnings())
			fail(warning);
		return fail(source + ": no tick could be read");
	}
	std::vector<std::string> warnings = timeline.TakeWarnings();

	host::OverviewView view;
	bool keysWanted = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
	host::CTickWait wait(isatty(STDOUT_FILENO) == 1);
	if (keysWanted)
		wait.WatchTerminal(STDIN_FILENO);
	const char* term = getenv("TERM");
	int exitCode = kExitDone;
	{
		// The enclosing block ends before the warnings are printed, so that the destructors of
		// keys and screen have run by then.
		host::CTerminalScreen screen(stdout, term);
		host::CTerminalKeys keys(keysWanted ? STDIN_FILENO : -1);
		screen.UseColor(
			host::color_wanted(host::color_of(options.color).value_or(host::ColorMode::kAuto),
				screen.InPlace(), getenv("NO_COLOR"), term));
		bool playing = false;
		TimePrompt prompt;
		std::string news; // shown once in place of where the replay is
		auto draw = [&] {
			size_t fit = screen.InPlace() ? screen.Rows() : 10;
			size_t shown = options.teams > 0 ? std::min<size_t>(options.teams, fit) : fit;
			// Without a screen the 10 is only a default: --teams 50 shows up to 50 there, while on
			// a screen of 24 rows it is cut to 24.
			if (!screen.InPlace() && options.teams > 0)
				shown = options.teams;
			host::OverviewFrame frame = host::replay_frame(
				timeline.Block(), timeline.Tick(), host::view_query(view, shown));
			view.message = news.empty() ? replay_line(timeline, prompt, playing) : news;
			news.clear();
			// The wait during playback reads this, so a tick covering 10 s stays up for 10 s. The
			// 1 replaces a missing interval, which would make playback run without a pause.
			view.settings.interval = frame.intervalSeconds > 0 ? frame.intervalSeconds : 1;
			screen.Draw(host::render_overview(frame, view, screen.Columns(),
				screen.InPlace() ? screen.Rows() : 0, screen.Tones()));
		};
		draw();
		// Without a terminal to take keys, the one frame is the answer.
		while (keysWanted && output_written()) {
			// Counted from now on each round, so a wake-up by key starts the wait afresh. While
			// paused nothing is due, and the wait of one hour ends in no more than a redraw.
			bigtime_t next = host::steady_microseconds()
				+ (playing ? static_cast<bigtime_t>(view.settings.interval * 1e6) : 3600000000LL);
			host::CTickWait::Result result = wait.Until(next);
			if (result == host::CTickWait::kInterrupted)
				break;
			if (result == host::CTickWait::kStopAsked) {
				keys.Suspend();
				screen.Suspend();
				// The terminal is given back first because SIGSTOP cannot be caught; after the
				// process is continued, the lines below take it again.
				kill(getpid(), SIGSTOP);
			}
			if (result == host::CTickWait::kStopAsked || result == host::CTickWait::kContinued) {
				keys.Resume();
				screen.Resume();
			}
			// Playback goes on only as long as Step returns true; otherwise the replay falls back
			// to paused.
			if (result == host::CTickWait::kTimeUp && playing)
				playing = timeline.Step(true);
			bool quit = false;
			if (result == host::CTickWait::kInput) {
				for (const host::TerminalKey& typed : keys.Read()) {
					// The replay's own keys are a byte each; the overview's others
					// (moves, the mouse) change nothing in a replay.
					if (typed.code > 0xff)
						continue;
					char key = static_cast<char>(typed.code);
					if (prompt_key(timeline, prompt, key, news))
						continue;
					// While the overview's own prompt or help is open, keys such as g, the space
					// and the brackets go to it instead.
					bool ours = view.prompt == host::OverviewView::kNoPrompt && !view.help;
					if (ours && key == 'g') {
						// Drops what was typed last time. The g itself does not land in the
						// prompt, since prompt_key ran while it was still closed.
						prompt = {true, ""};
						continue;
					}
					if (ours && move_key(timeline, key, playing))
						continue;
					// Only a quit is acted on. The outcomes that would send a signal, renice or
					// save settings in the live overview are dropped here, while a change to the
					// view shows in the draw below, which queries with it again.
					quit = quit || host::press_key(view, key) == host::KeyOutcome::kQuit;
				}
			}
			if (quit)
				break;
			for (std::string& warning : timeline.TakeWarnings())
				warnings.push_back(std::move(warning));
			draw();
		}
		// Needed after the loop as well: without keys the loop's condition stops at keysWanted and
		// never asks about the output.
		if (!output_written())
			exitCode = kExitFailure;
	}
	for (const std::string& warning : warnings)
		fail(warning);
	return exitCode;
}

} // namespace

void add_replay_command(CLI::App& app, CommandBody& run)
{
	auto options = std::make_shared<ReplayOptions>();
	CLI::App* command = app.add_subcommand("replay",
		"The live overview fed from a record, at a time of it; keys step through the ticks");
	command->add_option("source", options->source,
		"A folder of `vantora record`, or one of its files (default: the recorder's folder)");
	command->add_option("--at", options->at,
		"Start at this time: \"03:00\", \"yesterday 03:00\", \"2026-03-01\" or an ISO time "
		"(default: the latest tick)");
	command->add_option("--teams", options->teams, "How many processes to show at most")
		->check(whole_number(1, 1000000));
	command->add_option("--color", options->color, "Colour: auto, always or never")
		->check(CLI::IsMember({"auto", "always", "never"}));
	command->footer(std::string("Keys: ") + kReplayKeys
		+ "; and the live overview's: sorts, filters, command lines, h for all of them.");
	// The options are shared with the stored body, since parsing fills them after this function
	// has returned and the replay runs later.
	command->callback([options, &run] { run = [options] { return run_replay(*options); }; });
}

} // namespace vantora::cli
