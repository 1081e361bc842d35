#include "host/overview/OverviewKeys.h"

#include "host/overview/TerminalKeys.h"

#include <algorithm>
#include <iterator>

namespace vantora::host {

namespace {

// The steps of + and -, in seconds.
const double kIntervals[] = {0.1, 0.2, 0.5, 1, 2, 3, 5, 10, 30, 60};

double next_interval(double now, bool longer)
{
	if (longer) {
		for (double step : kIntervals) {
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
		filter = view.before;
		view.prompt = OverviewView::kNoPrompt;
		return KeyOutcome::kReorder;
	}
	if (key == kKeyBackspace) {
		if (view.typed.empty())
			return KeyOutcome::kNothing;
		// A whole UTF-8 character goes.
		size_t end = view.typed.size() - 1;
		while (end > 0 && (static_cast<unsigned char>(view.typed[end]) & 0xc0) == 0x80)
			end--;
		view.typed.erase(end);
	} else if (static_cast<unsigned char>(key) >= 0x20) {
		view.typed += key;
	} else {
		return KeyOutcome::kNothing;
	}
	filter = view.typed;
	return KeyOutcome::kReorder;
}

void start_prompt(OverviewView& view, OverviewView::Prompt prompt)
{
	view.prompt = prompt;
	view.before = prompted_filter(view);
	view.typed = view.before;
}

} // namespace

KeyOutcome press_key(OverviewView& view, char key)
{
	if (view.prompt != OverviewView::kNoPrompt)
		return prompt_key(view, key);
	view.message.clear();
	if (view.help && key != 'q') {
		view.help = false;
		return KeyOutcome::kRedraw;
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
		case '+':
		case '-': {
			double interval = next_interval(view.settings.interval, key == '+');
			if (interval == view.settings.interval)
				return KeyOutcome::kNothing;
			view.settings.interval = interval;
			return KeyOutcome::kReschedule;
		}
		case 'v':
			view.branch++;
			return KeyOutcome::kRedraw;
		case ' ':
			return KeyOutcome::kRefresh;
		case 'W':
			return KeyOutcome::kSaveSettings;
		case kKeyEscape:
			if (view.nameFilter.empty() && view.userFilter.empty())
				return KeyOutcome::kNothing;
			view.nameFilter.clear();
			view.userFilter.clear();
			return KeyOutcome::kReorder;
		default:
			return KeyOutcome::kNothing;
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
	return query;
}

const std::vector<std::pair<std::string, std::string>>& overview_keys()
{
	static const std::vector<std::pair<std::string, std::string>> keys = {
		{"q, Ctrl-C", "quit"},
		{"h, ?", "these keys (any key goes back)"},
		{"P M T N A", "sort by CPU, memory, threads, id, name; again reverses"},
		{"/", "show only teams whose name holds the text typed (Enter keeps it)"},
		{"u", "show only one user's teams (an empty name shows all)"},
		{"Escape", "drop both filters"},
		{"c", "the whole command line in place of the name"},
		{"1", "a team's CPU of the machine, or of one CPU as top shows it"},
		{"v", "the next branch of another add-on gets the room below the volumes"},
		{"+ -", "a longer or a shorter interval"},
		{"space", "refresh now"},
		{"W", "write these settings as the defaults to the config file"},
	};
	return keys;
}

} // namespace vantora::host
