#include "host/core/PathPattern.h"

#include "host/core/CounterTree.h"

#include <algorithm>

namespace vantora::host {

CPathPattern::CPathPattern(const std::string& pattern) :
	fComponents(split_counter_path(pattern)),
	fWild(std::find(fComponents.begin(), fComponents.end(), "*") != fComponents.end())
{
}

bool CPathPattern::TakesAt(size_t depth, const std::string& name) const
{
	return depth < fComponents.size() && (fComponents[depth] == "*" || fComponents[depth] == name);
}

// Reads `path` at every index of the pattern, so a caller must first check that `path` is at least
// as long.
bool CPathPattern::_Takes(const std::vector<std::string>& path) const
{
	for (size_t i = 0; i < fComponents.size(); i++) {
		if (!TakesAt(i, path[i]))
			return false;
	}
	return true;
}

bool CPathPattern::Matches(const std::vector<std::string>& path) const
{
	return path.size() == fComponents.size() && _Takes(path);
}

bool CPathPattern::Covers(const std::vector<std::string>& path) const
{
	return path.size() >= fComponents.size() && _Takes(path);
}

} // namespace vantora::host
