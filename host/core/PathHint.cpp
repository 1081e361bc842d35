#include "host/core/PathHint.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vantora::host {

namespace {

// More words than any counter name holds spaces: a limit on the joins tried.
const size_t kMostWordsJoined = 8;

char ascii_lower(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_but_for_case(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		return ascii_lower(x) == ascii_lower(y);
	});
}

// Insertions, deletions and substitutions from `a` to `b`, ASCII case
// ignored; anything past `limit` is reported as limit + 1.
size_t edit_distance(std::string_view a, std::string_view b, size_t limit)
{
	size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
	if (gap > limit)
		return limit + 1;
	std::vector<size_t> row(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		size_t diagonal = row[0];
		row[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			size_t above = row[j];
			size_t substitution
				= diagonal + (ascii_lower(a[i - 1]) == ascii_lower(b[j - 1]) ? 0 : 1);
			row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
			diagonal = above;
		}
	}
	return std::min(row[b.size()], limit + 1);
}

// Team and thread ids, which are never guessed: a near id is another program.
bool is_id(std::string_view name)
{
	return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// The one name of `names` that `given` most likely meant: equal but for case,
// else within a small edit distance (2, and a third of the name's length).
// None when every name is far, or when two are equally near.
std::optional<std::string> nearest_name(
	std::string_view given, const std::vector<std::string>& names)
{
	std::optional<std::string> best;
	size_t bestDistance = 0;
	bool tied = false;
	for (const std::string& name : names) {
		if (is_id(name) || (best && *best == name))
			continue;
		size_t limit = std::min<size_t>(2, name.size() / 3);
		size_t distance = equal_but_for_case(given, name) ? 0 : edit_distance(given, name, limit);
		if (distance > limit)
			continue;
		if (!best || distance < bestDistance) {
			best = name;
			bestDistance = distance;
			tied = false;
		} else if (distance == bestDistance) {
			tied = true;
		}
	}
	if (tied)
		return std::nullopt;
	return best;
}

struct Correction {
	std::string path; // empty when some component has no near sibling
	std::string reason; // why not, where an id is not running
};

// Why an id below a folder of ids names nothing.
std::string missing_id_reason(const std::vector<std::string>& corrected, std::string_view id)
{
	size_t depth = corrected.size();
	if (depth == 1 && corrected[0] == "Teams")
		return "team " + std::string(id) + " is not running";
	if (depth == 3 && corrected[0] == "Teams" && corrected[2] == "Threads") {
		if (corrected[1] == "*")
			return "no team has a thread " + std::string(id);
		return "team " + corrected[1] + " has no thread " + std::string(id);
	}
	return {};
}

// `path` walked down the tree a level at a time: each component that a node
// there has is kept, one that none has becomes the nearest name there.
Correction corrected_path(CCounterTree& tree, const std::string& path)
{
	if (path.empty() || path[0] != '/')
		return {};
	std::vector<IPerformanceCounter*> level;
	for (long i = 0; i < tree.CountRoots(); i++)
		level.push_back(tree.RootAt(i));
	std::vector<std::string> corrected;
	std::string_view rest(path);
	while (true) {
		while (!rest.empty() && rest[0] == '/')
			rest.remove_prefix(1);
		if (rest.empty())
			break;
		std::string_view given = rest.substr(0, rest.find('/'));
		std::string name;
		size_t taken = 0;
		if (given == "*") {
			name = "*";
			taken = 1;
		} else {
			// Names may hold "/": the longest that the rest begins with.
			std::vector<std::string> names;
			for (IPerformanceCounter* node : level) {
				std::string candidate = node->InternalName();
				if (candidate.size() > taken && rest.substr(0, candidate.size()) == candidate
					&& (rest.size() == candidate.size() || rest[candidate.size()] == '/')) {
					name = candidate;
					taken = candidate.size();
				}
				names.push_back(std::move(candidate));
			}
			if (taken == 0) {
				std::optional<std::string> nearest = nearest_name(given, names);
				if (!nearest)
					return {{}, is_id(given) ? missing_id_reason(corrected, given) : ""};
				name = *nearest;
				taken = given.size();
			}
		}
		corrected.push_back(name);
		rest.remove_prefix(taken);
		// Children are gathered only where the path goes on: below a "*"
		// that is every team's.
		if (rest.find_first_not_of('/') == std::string_view::npos)
			break;
		std::vector<IPerformanceCounter*> below;
		for (IPerformanceCounter* node : level) {
			if (name != "*" && node->InternalName() != name)
				continue;
			for (long i = 0; i < node->CountChildren(); i++) {
				if (IPerformanceCounter* child = node->ChildAt(i))
					below.push_back(child);
			}
		}
		level = std::move(below);
	}
	Correction correction;
	for (const std::string& name : corrected)
		correction.path += "/" + name;
	return correction;
}

std::string did_you_mean(const std::string& path, bool joined)
{
	return "did you mean \"" + path + "\"?" + (joined ? " quote paths with spaces" : "");
}

} // namespace

std::string path_hint(CCounterTree& tree, const std::vector<std::string>& words, size_t index,
	const PathAccepted& accepted)
{
	// The words a split path left behind follow it; a word that begins with
	// "/" is a path of its own.
	std::vector<std::string> candidates{words[index]};
	for (size_t i = index + 1; i < words.size() && i <= index + kMostWordsJoined; i++) {
		if (words[i].empty() || words[i][0] == '/')
			break;
		candidates.push_back(candidates.back() + " " + words[i]);
	}
	for (size_t i = 1; i < candidates.size(); i++) {
		if (accepted(candidates[i]))
			return did_you_mean(candidates[i], true);
	}
	std::string reason;
	for (size_t i = 0; i < candidates.size(); i++) {
		Correction correction = corrected_path(tree, candidates[i]);
		if (i == 0)
			reason = correction.reason;
		if (!correction.path.empty() && correction.path != candidates[i]
			&& accepted(correction.path))
			return did_you_mean(correction.path, i > 0);
	}
	return reason;
}

} // namespace vantora::host
