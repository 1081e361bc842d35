// Any web config text is accepted or refused with a message, never half
// taken: a config accepted has only users with bcrypt hashes, and TLS with
// both of its files or none.
#include "host/serve/WebConfig.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::string text(reinterpret_cast<const char*>(data), size);
	vantora::host::WebConfig config;
	std::string error;
	bool accepted = vantora::host::parse_web_config(text, "web.yml", config, error);
	if (accepted != error.empty())
		abort();
	if (!accepted)
		return 0;
	for (const auto& [name, hash] : config.users) {
		if (name.empty() || hash.size() != 60 || hash.compare(0, 2, "$2") != 0)
			abort();
	}
	if (config.certFile.empty() != config.keyFile.empty())
		abort();
	return 0;
}
