/*
 * Turns one key at a time into a changed view and a KeyOutcome that tells the caller how much work
 * must follow, from a redraw to a signal. press_key offers the key to an open prompt first, then
 * to the help screen, the moves of the selection, the group view and last the general keys.
 * Nothing is sent, reniced or saved here. view_query turns the view into a query, and follow_frame
 * takes the selected row back from a frame, which the keys that act on a row rely on.
 */
#include "host/overview/OverviewKeys.h"

#include "host/format/SystemText.h"
#include "host/overview/TerminalKeys.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <iterator>

namespace vantora::host {

namespace {

// The steps of + and -, in seconds.
const double kIntervals[] = {0.1, 0.2, 0.5, 1, 2, 3, 5, 10, 30, 60};

// Finds the nearest step beyond `now`, which need not be a step itself, as the config file takes
// other values too. From 0.7, longer gives 1 and shorter gives 0.5; past either end `now` comes
// back unchanged.
double next_interval(double now, bool longer)
{
	if (longer) {
		for (double step : kIntervals) {
			// The margin of 0.01% keeps a value that equals a step but for rounding from choosing
			// that same step again.
			if (step > now * 1.0001)
				return step;
		}
		return now;
	}
	for (auto step = std::rbegin(kIntervals); step != std::rend(kIntervals); ++step) {
		if (*step < now * 0.9999)
			return *step;
	}
	return now;
}

KeyOutcome change_interval(OverviewView& view, bool longer)
{
	double interval = next_interval(view.settings.interval, longer);
	if (interval == view.settings.interval)
		return KeyOutcome::kNothing;
	view.settings.interval = interval;
	return KeyOutcome::kReschedule;
}

KeyOutcome sort_by(OverviewView& view, OverviewSort sort)
{
	if (view.settings.sort == sort)
		view.reversed = !view.reversed;
	else {
		view.settings.sort = sort;
		view.reversed = false;
	}
	return KeyOutcome::kReorder;
}

// Returns a reference into the view, so a write through it changes the live filter. Any prompt
// other than kUserPrompt gives the name filter, so it is meant for the two filter prompts.
std::string& prompted_filter(OverviewView& view)
{
	return view.prompt == OverviewView::kUserPrompt ? view.userFilter : view.nameFilter;
}

// Filters follow the typing, so the list narrows as one types.
KeyOutcome prompt_key(OverviewView& view, char key)
{
	std::string& filter = prompted_filter(view);
	if (key == kKeyEnter) {
		view.prompt = OverviewView::kNoPrompt;
		return KeyOutcome::kRedraw;
	}
	if (key == kKeyEscape) {
		// The filter has followed each key, so Escape has to put back what start_prompt saved and
		// have the list chosen anew. Enter finds its filter already in force and only redraws.
		filter = view.before;
		view.prompt = OverviewView::kNoPrompt;
		return KeyOutcome::kReorder;
	}
	if (key == kKeyBackspace) {
		if (view.typed.empty())
			return KeyOutcome::kNothing;
		// A whole UTF-8 character goes.
		size_t end = view.typed.size() - 1;
		// Bytes of the form 10xxxxxx continue a character, so the loop backs up to its first byte:
		// for the bytes c3 a9 it steps from a9 to c3, and both go.
		while (end > 0 && (static_cast<unsigned char>(view.typed[end]) & 0xc0) == 0x80)
			end--;
		view.typed.erase(end);
	} else if (static_cast<unsigned char>(key) >= 0x20) {
		// The cast in the test matters where char is signed: bytes from 0x80 up would be negative
		// there and be dropped as control bytes.
		view.typed += key;
	} else {
		return KeyOutcome::kNothing;
	}
	filter = view.typed;
	return KeyOutcome::kReorder;
}

void start_prompt(OverviewView& view, OverviewView::Prompt prompt)
{
	// Must come first, as prompted_filter picks the filter by view.prompt. The text then starts as
	// the current filter, so typing extends it.
	view.prompt = prompt;
	view.before = prompted_filter(view);
	view.typed = view.before;
}

} // namespace

namespace {

// The moves of the selection; a page is the rows in view.
std::optional<int64> move_of(const OverviewView& view, int key)
{
	int64 page = static_cast<int64>(std::max<size_t>(view.pageRows, 1));
	switch (key) {
		case kKeyUp:
			return -1;
		case kKeyDown:
			return 1;
		case kMouseWheelUp:
			return -3;
		case kMouseWheelDown:
			return 3;
		case kKeyPageUp:
			return -page;
		case kKeyPageDown:
			return page;
		case kKeyHome:
			return kToFirst;
		case kKeyEnd:
			return kToLast;
		default:
			return std::nullopt;
	}
}

// Moves add up until follow_frame clears them: two Downs and a page of 10 become one move of 12.
// kToFirst and kToLast are marks, not distances, so next to one of them the later move replaces
// the earlier.
KeyOutcome move_by(OverviewView& view, int64 move)
{
	if (move == kToFirst || move == kToLast || view.move == kToFirst || view.move == kToLast)
		view.move = move;
	else
		view.move += move;
	// From now on the selection keeps to its team.
	view.holdSelection = true;
	return KeyOutcome::kReorder;
}

KeyOutcome signal_key(OverviewView& view, int key)
{
	const std::vector<SignalChoice>& choices = signal_choices();
	if (key == kKeyEscape) {
		view.prompt = OverviewView::kNoPrompt;
		return KeyOutcome::kRedraw;
	}
	if (key == kKeyUp || key == kKeyDown) {
		size_t count = choices.size();
		// Up adds count - 1 because the index is unsigned and 0 - 1 would wrap: with 9 choices, Up
		// on 0 gives (0 + 8) % 9 = 8, the last.
		view.signalChoice = (view.signalChoice + (key == kKeyUp ? count - 1 : 1)) % count;
		return KeyOutcome::kRedraw;
	}
	if (key >= '1' && key < '1' + static_cast<int>(choices.size()))
		view.signalChoice = static_cast<size_t>(key - '1');
	else if (key != kKeyEnter)
		return KeyOutcome::kNothing;
	view.prompt = OverviewView::kConfirmPrompt;
	return KeyOutcome::kRedraw;
}

KeyOutcome confirm_key(OverviewView& view, int key)
{
	view.prompt = OverviewView::kNoPrompt;
	if (key == 'y' || key == 'Y')
		return KeyOutcome::kSignal;
	view.message = "nothing sent";
	return KeyOutcome::kRedraw;
}

KeyOutcome nice_key(OverviewView& view, int key)
{
	if (key == kKeyEscape) {
		view.prompt = OverviewView::kNoPrompt;
		return KeyOutcome::kRedraw;
	}
	if (key == kKeyEnter) {
		view.prompt = OverviewView::kNoPrompt;
		if (typed_nice(view))
			return KeyOutcome::kRenice;
		view.message = "a nice level is a whole number from -20 to 19";
		return KeyOutcome::kRedraw;
	}
	// n is nicer (gives way), N less nice.
	if (key == 'n' || key == 'N') {
		// Counts from the typed level if it is valid, else from the level last shown for the row,
		// else from 0. A lone "-" therefore falls back, and the clamp holds 19 at 19.
		int32 now = typed_nice(view).value_or(view.selectedNice.value_or(0));
		view.typed = std::to_string(std::clamp(now + (key == 'n' ? 1 : -1), -20, 19));
	} else if (key == kKeyBackspace) {
		if (!view.typed.empty())
			view.typed.pop_back();
	} else if ((key >= '0' && key <= '9') || (key == '-' && view.typed.empty())) {
		if (view.typed.size() < 3)
			view.typed += static_cast<char>(key);
	} else {
		return KeyOutcome::kNothing;
	}
	return KeyOutcome::kRedraw;
}

// The selected row is the target, as the last frame showed it.
bool take_target(OverviewView& view)
{
	// Copied, so that a later frame which moves the selection leaves the target as it was. Without
	// a selected row the result is false.
	view.target = view.shownSelected;
	view.targetStart = view.selectedStart;
	return view.target >= 0;
}

KeyOutcome fold_key(OverviewView& view, int key)
{
	if (view.shownSelected < 0)
		return KeyOutcome::kNothing;
	auto found = std::find(view.folded.begin(), view.folded.end(), view.shownSelected);
	if (key == '-' && found == view.folded.end())
		view.folded.push_back(view.shownSelected);
	else if (key == '+' && found != view.folded.end())
		view.folded.erase(found);
	else
		return KeyOutcome::kNothing;
	return KeyOutcome::kReorder;
}

KeyOutcome sort_groups_by(OverviewView& view, GroupSort sort)
{
	// Has to be worked out before groupSort is overwritten: the same sort again flips the order,
	// another one starts unreversed.
	view.groupReversed = view.groupSort == sort && !view.groupReversed;
	view.groupSort = sort;
	return KeyOutcome::kReorder;
}

// Another list in place of the one shown: its selection starts at the top,
// or on the row `selected` where that is not -1.
KeyOutcome switch_list(OverviewView& view, int32 selected = -1)
{
	// With -1, view_query asks by place, and the zeros below make that the first row. A pending
	// move was meant for the list left behind, so it is dropped.
	view.shownSelected = selected;
	view.holdSelection = selected >= 0;
	view.selectedIndex = 0;
	view.top = 0;
	view.move = 0;
	return KeyOutcome::kReorder;
}

// The group view's own keys; the ones that act on a process do nothing
// there, as its rows are no processes.
std::optional<KeyOutcome> group_view_key(OverviewView& view, int key)
{
	// Returning nullopt sends the key on to the general switch of press_key; kNothing uses it up.
	// A key added to that switch stays dead in the group view until it is listed here.
	switch (key) {
		case 'P':
			return sort_groups_by(view, GroupSort::kCPU);
		case 'M':
			return sort_groups_by(view, GroupSort::kMemory);
		case 'I':
			return sort_groups_by(view, GroupSort::kIO);
		case 'A':
			return sort_groups_by(view, GroupSort::kName);
		case kKeyEnter:
			if (view.shownSelected < 0 || view.selectedGroup.empty())
				return KeyOutcome::kNothing;
			view.groups = false;
			view.groupOf = view.selectedGroup;
			view.groupOfId = view.shownSelected;
			return switch_list(view);
		case 'g':
		case kKeyEscape:
			view.groups = false;
			return switch_list(view);
		case 'q':
		case 'h':
		case '?':
		case '1':
		case 'v':
		case ' ':
		case 'W':
			return std::nullopt;
		case '+':
		case '-':
			// Handled here rather than passed on, as press_key would fold a process where
			// view.tree is set.
			return change_interval(view, key == '+');
		default:
			return KeyOutcome::kNothing;
	}
}

} // namespace

KeyOutcome press_key(OverviewView& view, int key)
{
	switch (view.prompt) {
		case OverviewView::kNamePrompt:
		case OverviewView::kUserPrompt:
			// A code above 0xff is no byte of text, and the cast would cut it down to an unrelated
			// one.
			return key <= 0xff ? prompt_key(view, static_cast<char>(key)) : KeyOutcome::kNothing;
		case OverviewView::kSignalPrompt:
			return signal_key(view, key);
		case OverviewView::kConfirmPrompt:
			return confirm_key(view, key);
		case OverviewView::kNicePrompt:
			return nice_key(view, key);
		case OverviewView::kNoPrompt:
			break;
	}
	view.message.clear();
	if (view.help && key != 'q') {
		view.help = false;
		return KeyOutcome::kRedraw;
	}
	if (std::optional<int64> move = move_of(view, key))
		return move_by(view, *move);
	if (view.groups) {
		if (std::optional<KeyOutcome> outcome = group_view_key(view, key))
			return *outcome;
	}
	switch (key) {
		case 'q':
			return KeyOutcome::kQuit;
		case 'h':
		case '?':
			view.help = true;
			return KeyOutcome::kRedraw;
		case 'P':
			return sort_by(view, OverviewSort::kCPU);
		case 'M':
			return sort_by(view, OverviewSort::kMemory);
		case 'T':
			return sort_by(view, OverviewSort::kThreads);
		case 'N':
			return sort_by(view, OverviewSort::kId);
		case 'A':
			return sort_by(view, OverviewSort::kName);
		case '/':
			start_prompt(view, OverviewView::kNamePrompt);
			return KeyOutcome::kRedraw;
		case 'u':
			start_prompt(view, OverviewView::kUserPrompt);
			return KeyOutcome::kRedraw;
		case 'c':
			view.commandLines = !view.commandLines;
			return KeyOutcome::kReorder;
		case '1':
			view.settings.sharesOfOneCPU = !view.settings.sharesOfOneCPU;
			return KeyOutcome::kRedraw;
		case 't':
			view.tree = !view.tree;
			return KeyOutcome::kReorder;
		case '+':
		case '-': {
			// In the tree they fold and unfold the selected process.
			if (view.tree && view.threadsOf < 0)
				return fold_key(view, key);
			return change_interval(view, key == '+');
		}
		case 'H':
		case kKeyEnter:
			if (view.threadsOf >= 0 || !take_target(view))
				return KeyOutcome::kNothing;
			view.threadsOf = view.target;
			// The held id is a process's and would mean nothing among thread ids, so the thread
			// list starts by place, at its first row.
			view.holdSelection = false;
			view.selectedIndex = 0;
			view.top = 0;
			return KeyOutcome::kReorder;
		case 'k':
			if (!take_target(view))
				return KeyOutcome::kNothing;
			view.prompt = OverviewView::kSignalPrompt;
			view.signalChoice = 0;
			return KeyOutcome::kRedraw;
		case 'r':
			if (!take_target(view))
				return KeyOutcome::kNothing;
			view.prompt = OverviewView::kNicePrompt;
			view.typed = view.selectedNice ? std::to_string(*view.selectedNice) : "";
			return KeyOutcome::kRedraw;
		case 'v':
			view.branch++;
			return KeyOutcome::kRedraw;
		case 'g':
			if (view.threadsOf >= 0)
				return KeyOutcome::kNothing;
			view.groups = true;
			// Back from a group's processes onto that group.
			if (!view.groupOf.empty()) {
				view.groupOf.clear();
				return switch_list(view, view.groupOfId);
			}
			return switch_list(view);
		case ' ':
			return KeyOutcome::kRefresh;
		case 'W':
			return KeyOutcome::kSaveSettings;
		case kKeyEscape:
			// Out of the thread view first, back on its process; then the
			// filters go.
			if (view.threadsOf >= 0) {
				view.shownSelected = view.threadsOf;
				view.holdSelection = true;
				view.threadsOf = -1;
				return KeyOutcome::kReorder;
			}
			// Leaving a group's processes is what g already does. Here groups is false and no
			// threads are shown, so the inner call ends in that case and goes no deeper.
			if (!view.groupOf.empty())
				return press_key(view, 'g');
			if (view.nameFilter.empty() && view.userFilter.empty())
				return KeyOutcome::kNothing;
			view.nameFilter.clear();
			view.userFilter.clear();
			return KeyOutcome::kReorder;
		default:
			return KeyOutcome::kNothing;
	}
}

std::optional<int32> typed_nice(const OverviewView& view)
{
	const char* begin = view.typed.data();
	const char* end = begin + view.typed.size();
	int32 nice = 0;
	// from_chars skips no blanks and takes no plus sign. It stops at the first character it cannot
	// use, so stop != end turns down text like "5-", while "-" alone is an error.
	auto [stop, error] = std::from_chars(begin, end, nice);
	if (view.typed.empty() || error != std::errc() || stop != end || nice < -20 || nice > 19)
		return std::nullopt;
	return nice;
}

void follow_frame(OverviewView& view, const OverviewFrame& frame)
{
	view.selectedIndex = frame.selectedIndex;
	view.top = frame.firstShown;
	// The frame has made the move, so it is cleared, or the next query would ask for it again.
	view.move = 0;
	view.shownSelected = frame.selected;
	// Emptied first, so that a row that is gone leaves no name, nice level or group behind for the
	// actions.
	view.selectedName.clear();
	view.selectedNice.reset();
	view.selectedStart = -1;
	view.selectedGroup.clear();
	// The frame's rows begin at firstShown: selectedIndex 23 with firstShown 20 is row 3. min
	// keeps the unsigned difference from wrapping, and the checks against size() below cover a
	// frame without rows.
	size_t at = frame.selectedIndex - std::min(frame.selectedIndex, frame.firstShown);
	if (frame.groups) {
		if (at < frame.groupRows.size())
			view.selectedGroup = frame.groupRows[at].path;
	} else if (frame.threadsOf >= 0 && at < frame.threads.size()) {
		view.selectedName = frame.threads[at].name;
		view.selectedNice = frame.threads[at].nice;
	} else if (frame.threadsOf < 0 && at < frame.teams.size()) {
		view.selectedName = frame.teams[at].name;
		view.selectedNice = frame.teams[at].nice;
		view.selectedStart = frame.teams[at].startTime;
	}
}

OverviewQuery view_query(const OverviewView& view, size_t shown)
{
	OverviewQuery query;
	query.shown = shown;
	query.sort = view.settings.sort;
	query.reversed = view.reversed;
	query.nameFilter = view.nameFilter;
	query.matchCommandLine = view.commandLines;
	query.user = view.userFilter;
	query.ids = view.ids;
	query.tree = view.tree;
	query.folded = view.folded;
	query.threadsOf = view.threadsOf;
	query.groups = view.groups;
	query.groupSort = view.groupSort;
	query.groupReversed = view.groupReversed;
	query.groupOf = view.groupOf;
	query.selected = view.holdSelection ? view.shownSelected : -1;
	query.selectedIndex = view.selectedIndex;
	query.top = view.top;
	query.move = view.move;
	return query;
}

std::string target_name(const OverviewView& view)
{
	std::string text = (view.threadsOf >= 0 ? "thread " : "process ") + std::to_string(view.target);
	if (!view.selectedName.empty())
		text += " (" + visible_text(view.selectedName) + ")";
	return text;
}

const std::vector<SignalChoice>& signal_choices()
{
	// Built once and kept, so the references handed out stay valid. The order is part of the keys:
	// signal_key maps the digit 1 to the first entry, and k starts on it.
	static const std::vector<SignalChoice> choices = {
		{SIGTERM, "TERM", "ask to end"},
		{SIGKILL, "KILL", "end at once"},
		{SIGHUP, "HUP", "hang up (many daemons reload)"},
		{SIGINT, "INT", "interrupt, as Ctrl-C"},
		{SIGQUIT, "QUIT", "quit with a core dump"},
		{SIGSTOP, "STOP", "stop"},
		{SIGCONT, "CONT", "go on after a stop"},
		{SIGUSR1, "USR1", "user signal 1"},
		{SIGUSR2, "USR2", "user signal 2"},
	};
	return choices;
}

const std::vector<std::pair<std::string, std::string>>& overview_keys()
{
	// Text for people only; press_key does not read it, so a changed key has to be changed here
	// too.
	static const std::vector<std::pair<std::string, std::string>> keys = {
		{"q, Ctrl-C", "quit"},
		{"h, ?", "these keys (any key goes back)"},
		{"Up Down", "select a process; PgUp PgDn Home End move further; a click selects"},
		{"P M T N A", "sort by CPU, memory, threads, id, name; again reverses; or click a title"},
		{"t", "the tree: each process under its parent"},
		{"- +", "in the tree, fold or unfold the selected process's children"},
		{"H, Enter", "the selected process's threads (Escape goes back)"},
		{"g",
			"control groups as a tree: P M I A sort by CPU, memory, I/O, name;"
			" Enter shows a group's processes; g or Escape goes back"},
		{"k", "send the selected process a signal (SIGTERM first, then asked to confirm)"},
		{"r", "renice the selected process: type a nice level, or n (nicer) and N"},
		{"/", "show only processes whose name holds the text typed (Enter keeps it)"},
		{"u", "show only one user's processes (an empty name shows all)"},
		{"Escape", "back from the threads or a group's processes, else drop both filters"},
		{"c", "the whole command line in place of the name"},
		{"1", "CPU% of one CPU as top shows it (up to 100% per CPU), or MACH% of the machine"},
		{"v", "the next branch of another add-on gets the room below the volumes"},
		{"+ -", "outside the tree, a longer or a shorter interval"},
		{"space", "refresh now"},
		{"W", "write these settings as the defaults to the config file"},
	};
	return keys;
}

} // namespace vantora::host
