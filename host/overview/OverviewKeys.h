// What the overview's keys do: the view a person has asked for, changed one
// key at a time, with no terminal involved.
#ifndef VANTORA_HOST_OVERVIEW_KEYS_H
#define VANTORA_HOST_OVERVIEW_KEYS_H

#include "host/overview/OverviewSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace vantora::host {

struct OverviewView {
	OverviewSettings settings;
	bool reversed = false;
	std::string nameFilter;
	std::string userFilter;
	bool commandLines = false; // the whole command line in place of the name
	bool help = false;
	// How the selected row is shown: not at all where no person moves it,
	// in a tone of its own, or marked with ">" on a screen without colour.
	enum SelectionMark { kHidden, kToned, kMarked } selectionMark = kHidden;
	// Which branch of the other add-ons gets the room below the volumes,
	// counted round the branches there are.
	size_t branch = 0;
	std::vector<team_id> ids; // only these teams when not empty
	bool tree = false;
	std::vector<team_id> folded;
	team_id threadsOf = -1; // the thread view's team
	// The group view in place of the teams, sorted by its own key; or the
	// teams narrowed to the group `groupOf` (that row's id `groupOfId`).
	bool groups = false;
	GroupSort groupSort = GroupSort::kCPU;
	bool groupReversed = false;
	std::string groupOf;
	int32 groupOfId = -1;

	// The selected row as the last frame showed it, and its place; once a
	// person has moved it, it keeps to its id, before that to its place.
	// The rows in view from `top`; a move asked for and not yet made.
	// `pageRows` rows are in view.
	int32 shownSelected = -1;
	bool holdSelection = false;
	size_t selectedIndex = 0;
	size_t top = 0;
	int64 move = 0;
	size_t pageRows = 10;
	// What the last frame showed of the selected row, for the actions.
	std::string selectedName;
	std::optional<int32> selectedNice;
	bigtime_t selectedStart = -1; // a team's; -1 in the thread view
	std::string selectedGroup; // the selected group's path, in the group view

	// A filter being typed (the keys go into it until Enter or Escape), a
	// signal being chosen and confirmed, a nice level being typed.
	enum Prompt {
		kNoPrompt,
		kNamePrompt,
		kUserPrompt,
		kSignalPrompt,
		kConfirmPrompt,
		kNicePrompt
	} prompt
		= kNoPrompt;
	std::string typed;
	std::string before; // the filter as it was, for Escape
	// The action asked for: of the selected team (or thread, in the thread
	// view), the signal chosen from signal_choices(), the nice level.
	int32 target = -1;
	// The target team's start when it was chosen: an id the system has
	// handed to another process since is not acted on.
	bigtime_t targetStart = -1;
	size_t signalChoice = 0;
	std::string message; // one line of news for the next frame
};

struct SignalChoice {
	int number;
	const char* name; // without "SIG"
	const char* meaning;
};

// "process 1234 (name)", or "thread ...": the action's target in words.
std::string target_name(const OverviewView& view);

// The signal menu, SIGTERM first.
const std::vector<SignalChoice>& signal_choices();

enum class KeyOutcome {
	kNothing,
	kRedraw, // the same values, shown another way
	kReorder, // the same tick's teams, chosen or sorted anew
	kRefresh, // a tick now
	kReschedule, // the interval changed
	kSaveSettings,
	kSignal, // send the chosen signal to the target
	kRenice, // give the target the typed nice level
	kQuit,
};

// `key` a byte, or a key of TerminalKeys.h.
KeyOutcome press_key(OverviewView& view, int key);
// The nice level typed; none when it is no level from -20 to 19.
std::optional<int32> typed_nice(const OverviewView& view);
// The frame's selection kept as the view's: the next query starts from it.
void follow_frame(OverviewView& view, const OverviewFrame& frame);

// The teams the view asks for, `shown` of them at most.
OverviewQuery view_query(const OverviewView& view, size_t shown);

// The keys, for the help screen and --help.
const std::vector<std::pair<std::string, std::string>>& overview_keys();

} // namespace vantora::host

#endif
