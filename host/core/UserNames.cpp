/*
 * Answers from a map filled on first use; the decimal fallback is kept too, and returned
 * references stay valid as the map grows.
 */
#include "host/core/UserNames.h"

#include <pwd.h>

namespace vantora::host {

const std::string& CUserNames::Of(uid_t uid)
{
	auto known = fNames.find(uid);
	if (known != fNames.end())
		return known->second;
	struct passwd entry;
	struct passwd* found = nullptr;
	char buffer[4096];
	std::string name = std::to_string(uid);
	if (getpwuid_r(uid, &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr)
		name = found->pw_name;
	return fNames.emplace(uid, name).first->second;
}

} // namespace vantora::host
