/*
 * Gathers the accepted names once, in the constructor, and brings each request's name to the same
 * form, so the last step is a plain comparison. Allows takes off brackets or port first, accepts a
 * literal address without consulting fNames, and only then searches the list.
 */
#include "host/serve/HostCheck.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace vantora::host {

namespace {

std::string lower(std::string text)
{
	std::transform(text.begin(), text.end(), text.begin(),
		[](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	// A final dot marks a fully qualified name: "Example.COM." and "example.com" become equal.
	if (!text.empty() && text.back() == '.')
		text.pop_back();
	return text;
}

bool port_text(const std::string& text)
{
	return !text.empty() && text.size() <= 5
		&& text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

CHostCheck::CHostCheck(const std::string& listenHost, const std::vector<std::string>& allowed)
{
	fNames.push_back("localhost");
	fNames.push_back(lower(listenHost));
	// Zeroed, and one byte longer than gethostname is told, so a truncated name still ends in a
	// NUL.
	char name[256] = {};
	if (gethostname(name, sizeof(name) - 1) == 0 && name[0] != '\0')
		fNames.push_back(lower(name));
	for (const std::string& host : allowed)
		fNames.push_back(lower(host));
}

bool CHostCheck::Allows(const std::string& host) const
{
	if (host.empty())
		return true;
	std::string name = host;
	if (name.front() == '[') {
		size_t end = name.find(']');
		if (end == std::string::npos)
			return false;
		std::string rest = name.substr(end + 1);
		if (!rest.empty() && (rest[0] != ':' || !port_text(rest.substr(1))))
			return false;
		in6_addr v6;
		return inet_pton(AF_INET6, name.substr(1, end - 1).c_str(), &v6) == 1;
	}
	// An IPv6 address without brackets fails here: "::1" leaves ":1" as its port.
	size_t colon = name.find(':');
	if (colon != std::string::npos) {
		if (!port_text(name.substr(colon + 1)))
			return false;
		name.resize(colon);
	}
	in_addr v4;
	if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
		return true;
	name = lower(name);
	// ":80" leaves an empty name, which is refused even if the listen host was empty too.
	return !name.empty() && std::find(fNames.begin(), fNames.end(), name) != fNames.end();
}

} // namespace vantora::host
