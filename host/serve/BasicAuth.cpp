#include "host/serve/BasicAuth.h"

#include <crypt.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace vantora::host {

namespace {

// Header values beyond this are no credentials a client would send.
const size_t kMostHeader = 1024;
const size_t kMostRemembered = 64;

int bcrypt_cost(const std::string& hash)
{
	return (hash[4] - '0') * 10 + (hash[5] - '0');
}

std::string hash_of(const std::string& password, const std::string& setting)
{
	auto data = std::make_unique<crypt_data>();
	const char* hashed = crypt_r(password.c_str(), setting.c_str(), data.get());
	return hashed != nullptr && hashed[0] != '*' ? hashed : "";
}

bool same_bytes(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The credentials of a Basic header ("basic" in any case, RFC 7617), or
// false for anything else, a NUL included: the password is compared whole.
bool decode(const std::string& authorization, std::string& user, std::string& password)
{
	const std::string scheme = "basic ";
	if (authorization.size() <= scheme.size() || authorization.size() > kMostHeader
		|| strncasecmp(authorization.c_str(), scheme.c_str(), scheme.size()) != 0)
		return false;
	std::string encoded = authorization.substr(scheme.size());
	encoded.erase(0, encoded.find_first_not_of(' '));
	while (!encoded.empty() && encoded.back() == ' ')
		encoded.pop_back();
	if (encoded.empty() || encoded.size() % 4 != 0)
		return false;
	std::string decoded(encoded.size(), '\0');
	int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
		reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
	if (length < 0)
		return false;
	// EVP_DecodeBlock counts the padding as zero bytes.
	size_t padding = 0;
	for (size_t i = encoded.size(); i > 0 && encoded[i - 1] == '=' && padding < 2; i--)
		padding++;
	decoded.resize(static_cast<size_t>(length) - padding);
	size_t colon = decoded.find(':');
	if (colon == std::string::npos || decoded.find('\0') != std::string::npos)
		return false;
	user = decoded.substr(0, colon);
	password = decoded.substr(colon + 1);
	return true;
}

} // namespace

CBasicAuth::CBasicAuth(std::map<std::string, std::string> users) :
	fUsers(std::move(users))
{
	int cost = 4;
	for (const auto& [name, hash] : fUsers)
		cost = std::max(cost, bcrypt_cost(hash));
	char setting[CRYPT_GENSALT_OUTPUT_SIZE];
	if (crypt_gensalt_rn(
			"$2b$", static_cast<unsigned long>(cost), nullptr, 0, setting, sizeof(setting))
		!= nullptr)
		fDummyHash = hash_of("not a password", setting);
}

bool CBasicAuth::_Remembered(const Digest& digest)
{
	std::lock_guard<std::mutex> hold(fLock);
	bool found = false;
	// Every entry looked at: the time does not tell which matched.
	for (const Digest& accepted : fAccepted)
		found |= CRYPTO_memcmp(accepted.data(), digest.data(), digest.size()) == 0;
	return found;
}

bool CBasicAuth::Allows(const std::string& authorization)
{
	Digest digest{};
	unsigned int size = 0;
	EVP_Digest(
		authorization.data(), authorization.size(), digest.data(), &size, EVP_sha256(), nullptr);
	if (_Remembered(digest))
		return true;
	std::string name, password;
	if (!decode(authorization, name, password))
		return false;
	auto user = fUsers.find(name);
	const std::string& expected = user != fUsers.end() ? user->second : fDummyHash;
	bool allowed = same_bytes(hash_of(password, expected), expected) && user != fUsers.end();
	if (allowed) {
		std::lock_guard<std::mutex> hold(fLock);
		// A bound, so that no one fills memory with accepted variants.
		if (fAccepted.size() < kMostRemembered)
			fAccepted.push_back(digest);
	}
	return allowed;
}

} // namespace vantora::host
