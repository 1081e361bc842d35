#include "host/core/PathHint.h"

#include "host/core/NearestName.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vantora::host {

namespace {

// More words than any counter name holds spaces: a limit on the joins tried.
const size_t kMostWordsJoined = 8;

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

// Why a top-level name is in no tree: which add-ons were loaded, from where.
std::string unpublished_branch_reason(CCounterTree& tree, std::string_view name)
{
	std::string loaded;
	for (const LoadedAddOn& addOn : tree.Loader().AddOns())
		loaded
			+= (loaded.empty() ? "" : ", ") + std::filesystem::path(addOn.path).filename().string();
	std::string folders;
	for (const std::string& folder : CAddOnLoader::SearchPath())
		folders += (folders.empty() ? "" : ":") + folder;
	return "no loaded add-on publishes \"/" + std::string(name)
		+ "\"; loaded: " + (loaded.empty() ? "none" : loaded) + ", from " + folders
		+ " (VANTORA_ADDON_PATH sets the folders)";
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
				if (!nearest && corrected.empty())
					return {{}, unpublished_branch_reason(tree, given)};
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
