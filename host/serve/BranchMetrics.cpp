/*
 * Builds a leaf's metric name and path label from the leaf alone. branch_family_name joins the
 * snake-cased names, picks a suffix from unit and flags, and has with_suffix add only what is
 * lacking. Values are not converted here; `counter` tells the caller that they are to be summed.
 */
#include "host/serve/BranchMetrics.h"

#include "host/serve/LabelValue.h"

#include "host/core/Reading.h"

#include <DataProvider.h>

namespace vantora::host {

namespace {

bool ends_with(const std::string& text, const std::string& end)
{
	return text.size() >= end.size()
		&& text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// `suffix` after `family`, without the words of it that `family` already
// ends with.
std::string with_suffix(const std::string& family, const std::string& suffix)
{
	// Tries the longest beginning of the suffix first, cutting at each "_": for a family ending in
	// "_read_bytes" and the suffix "_bytes_total", "_bytes" matches and only "_total" is added.
	for (size_t at = suffix.size(); at > 0; at = suffix.rfind('_', at - 1)) {
		if (ends_with(family, suffix.substr(0, at)))
			return family + suffix.substr(at);
	}
	return family + suffix;
}

} // namespace

std::string snake_case(const std::string& name)
{
	std::string snake;
	bool gap = false;
	for (unsigned char c : name) {
		bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
		if (!word) {
			gap = true;
			continue;
		}
		// The "_" waits for the next letter or digit, so none leads or trails: "% Busy (avg)"
		// gives "busy_avg".
		if (gap && !snake.empty())
			snake += '_';
		gap = false;
		snake += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
	}
	return snake.empty() ? "_" : snake;
}

BranchFamilyName branch_family_name(const ServedBranchLeaf& leaf)
{
	BranchFamilyName name;
	name.family = "vantora_" + snake_case(leaf.branch) + "_" + snake_case(leaf.name);
	bool size = leaf.unit == DATA_PROVIDER_UNIT_KB || leaf.unit == DATA_PROVIDER_UNIT_MB
		|| leaf.unit == DATA_PROVIDER_UNIT_PAGES;
	bool share = (leaf.flags & DATA_PROVIDER_FLAG_PERCENT) != 0;
	std::string suffix;
	// Tested first: the time flag decides the suffix whatever the unit or the other flags say.
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0) {
		name.counter = true;
		suffix = "_seconds_total";
	} else if (is_rate(leaf.flags)) {
		name.counter = true;
		suffix = size ? "_bytes_total" : share ? "_seconds_total" : "_total";
	} else if (size) {
		suffix = "_bytes";
	} else if (share) {
		suffix = "_ratio";
	}
	name.family = with_suffix(name.family, suffix);
	return name;
}

std::string branch_path_label(const ServedBranchLeaf& leaf)
{
	std::string label;
	for (const std::string& component : leaf.between) {
		if (!label.empty())
			label += '/';
		for (char c : label_value(component)) {
			// Keeps a "/" inside a name apart from the separator: "a/b" then "c" gives "a\/b/c".
			if (c == '/')
				label += '\\';
			label += c;
		}
	}
	return label;
}

} // namespace vantora::host
