// The API's query values: a depth is taken only from 0 to 64, and a path
// pattern matches a path of its own length alone.
#include "host/serve/ApiQuery.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	size_t split = text.find('\n');
	std::string first = text.substr(0, split);
	std::string second = split == std::string::npos ? std::string() : text.substr(split + 1);
	int depth = -1;
	if (vantora::host::parse_depth(first, depth) && (depth < 0 || depth > 64))
		abort();
	auto patterns = vantora::host::value_patterns({first, second});
	if (patterns.size() != 2)
		abort();
	if (vantora::host::path_matches(patterns[0], patterns[1])
		&& patterns[0].size() != patterns[1].size())
		abort();
	if (!vantora::host::path_matches(patterns[1], patterns[1]))
		abort();
	return 0;
}
