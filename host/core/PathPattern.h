// A counter path in which a component "*" stands for any one name: the one
// matcher behind every command's, the server's and the selection's patterns.
#ifndef VANTORA_HOST_CORE_PATH_PATTERN_H
#define VANTORA_HOST_CORE_PATH_PATTERN_H

#include <string>
#include <vector>

namespace vantora::host {

class CPathPattern {
public:
	explicit CPathPattern(const std::string& pattern);

	const std::vector<std::string>& Components() const { return fComponents; }
	bool IsWild() const { return fWild; }

	// Whether the component at `depth` takes `name` there.
	bool TakesAt(size_t depth, const std::string& name) const;
	// Whether the pattern names exactly `path`'s components.
	bool Matches(const std::vector<std::string>& path) const;
	// Whether `path` is what the pattern names or lies below it.
	bool Covers(const std::vector<std::string>& path) const;

private:
	bool _Takes(const std::vector<std::string>& path) const;

	std::vector<std::string> fComponents;
	bool fWild = false;
};

} // namespace vantora::host

#endif
