// The name a user most likely meant by one that names nothing.
#ifndef VANTORA_HOST_NEAREST_NAME_H
#define VANTORA_HOST_NEAREST_NAME_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora::host {

// Team and thread ids, which are never guessed: a near id is another program.
bool is_id(std::string_view name);

// The one name of `names` that `given` most likely meant: equal but for case,
// else within a small edit distance (2, and a third of the name's length).
// None when every name is far, or when two are equally near.
std::optional<std::string> nearest_name(
	std::string_view given, const std::vector<std::string>& names);

} // namespace vantora::host

#endif
