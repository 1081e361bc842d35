// What to say after a path from the command line that names nothing: the
// path the user most likely meant, or why none is offered.
#ifndef VANTORA_HOST_PATH_HINT_H
#define VANTORA_HOST_PATH_HINT_H

#include "host/core/CounterTree.h"

#include <functional>
#include <string>
#include <vector>

namespace vantora::host {

// Whether a path names what the command wants (a value, any node).
typedef std::function<bool(const std::string& path)> PathAccepted;

// A hint for `words[index]`, a path that `accepted` refused:
// - did you mean "P"? quote paths with spaces: it and the words after it,
//   joined by spaces, give P (the shell split a path that was not quoted);
// - did you mean "P"?: P differs only in components that are miscased or a
//   letter or two off, each the one nearest sibling there;
// - "team T is not running", "team T has no thread H": ids are never guessed;
// - "" when nothing near is found.
// A component "*" matches every child there, as in the commands.
std::string path_hint(CCounterTree& tree, const std::vector<std::string>& words, size_t index,
	const PathAccepted& accepted);

} // namespace vantora::host

#endif
