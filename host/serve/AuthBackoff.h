// Slows down guessing, one client address at a time: after a few failed
// attempts a client must wait, longer after each, before its next attempt
// is even checked; other clients are never made to wait.
#ifndef VANTORA_HOST_SERVE_AUTH_BACKOFF_H
#define VANTORA_HOST_SERVE_AUTH_BACKOFF_H

#include <SupportDefs.h>

#include <map>
#include <mutex>
#include <string>

namespace vantora::host {

class CAuthBackoff {
public:
	// 0 when `client` may try now, else the microseconds it must wait.
	bigtime_t Wait(const std::string& client, bigtime_t now);
	void Failed(const std::string& client, bigtime_t now);
	void Succeeded(const std::string& client);

private:
	struct Record {
		int failures = 0;
		bigtime_t until = 0; // no attempt checked before
		bigtime_t last = 0;
	};

	std::mutex fLock;
	std::map<std::string, Record> fClients;
};

} // namespace vantora::host

#endif
