// Owners' names by user id, each asked of the user database once: a
// listing of thousands of teams has a handful of owners.
#ifndef VANTORA_HOST_CORE_USER_NAMES_H
#define VANTORA_HOST_CORE_USER_NAMES_H

#include <map>
#include <string>

#include <sys/types.h>

namespace vantora::host {

class CUserNames {
public:
	// The user's name; the id in decimal for one the database does not know.
	const std::string& Of(uid_t uid);

private:
	std::map<uid_t, std::string> fNames;
};

} // namespace vantora::host

#endif
