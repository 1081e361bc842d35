#include "host/serve/AuthBackoff.h"

#include <algorithm>

namespace vantora::host {

namespace {

// A person who mistypes gets a few tries free; a guesser soon gets one
// attempt every half minute.
const int kFreeFailures = 3;
const bigtime_t kFirstWait = 250000;
const bigtime_t kLongestWait = 30000000;
// A client quiet this long starts afresh, and the table holds at most so
// many: beyond, the quiet ones go first.
const bigtime_t kForgetAfter = 600000000;
const size_t kMostClients = 4096;

} // namespace

bigtime_t CAuthBackoff::Wait(const std::string& client, bigtime_t now)
{
	std::lock_guard<std::mutex> hold(fLock);
	auto found = fClients.find(client);
	if (found == fClients.end() || found->second.until <= now)
		return 0;
	return found->second.until - now;
}

void CAuthBackoff::Failed(const std::string& client, bigtime_t now)
{
	std::lock_guard<std::mutex> hold(fLock);
	if (fClients.size() >= kMostClients && fClients.count(client) == 0) {
		for (auto it = fClients.begin(); it != fClients.end();) {
			if (now - it->second.last > kForgetAfter || it->second.until <= now)
				it = fClients.erase(it);
			else
				++it;
		}
		// Every entry busy: one client more is not remembered.
		if (fClients.size() >= kMostClients)
			return;
	}
	Record& record = fClients[client];
	if (now - record.last > kForgetAfter)
		record = Record();
	record.failures++;
	record.last = now;
	if (record.failures > kFreeFailures) {
		int doublings = std::min(record.failures - kFreeFailures - 1, 20);
		record.until = now + std::min(kLongestWait, kFirstWait << doublings);
	}
}

void CAuthBackoff::Succeeded(const std::string& client)
{
	std::lock_guard<std::mutex> hold(fLock);
	fClients.erase(client);
}

} // namespace vantora::host
