// What the overview's keys do: the view a person has asked for, changed one
// key at a time, with no terminal involved.
#ifndef VANTORA_HOST_OVERVIEW_KEYS_H
#define VANTORA_HOST_OVERVIEW_KEYS_H

#include "host/overview/OverviewSettings.h"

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
	// Which branch of the other add-ons gets the room below the volumes,
	// counted round the branches there are.
	size_t branch = 0;
	// A filter being typed: the keys go into it until Enter or Escape.
	enum Prompt { kNoPrompt, kNamePrompt, kUserPrompt } prompt = kNoPrompt;
	std::string typed;
	std::string before; // the filter as it was, for Escape
	std::string message; // one line of news for the next frame
};

enum class KeyOutcome {
	kNothing,
	kRedraw, // the same values, shown another way
	kReorder, // the same tick's teams, chosen or sorted anew
	kRefresh, // a tick now
	kReschedule, // the interval changed
	kSaveSettings,
	kQuit,
};

KeyOutcome press_key(OverviewView& view, char key);

// The teams the view asks for, `shown` of them at most.
OverviewQuery view_query(const OverviewView& view, size_t shown);

// The keys, for the help screen and --help.
const std::vector<std::pair<std::string, std::string>>& overview_keys();

} // namespace vantora::host

#endif
