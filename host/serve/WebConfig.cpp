/*
 * Reads the YAML file that sets up TLS and passwords, and checks Basic credentials against the
 * users it named. read_web_config fills a WebConfig and treats an unknown key as an error instead
 * of ignoring it. CBasicAuth decodes an Authorization header and hashes its password with bcrypt,
 * which is slow by design, so accepted headers are remembered and let through without hashing
 * again.
 */
#include "host/serve/WebConfig.h"

#include <crypt.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cstring>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace vantora::host {

namespace {

// Takes a relative path from the config file's folder: "/etc/v/web.yml" and "tls.crt" give
// "/etc/v/tls.crt". An empty path stays empty, so that read_tls still finds it missing.
std::string beside(const std::string& file, const std::string& path)
{
	if (path.empty() || path[0] == '/')
		return path;
	size_t slash = file.rfind('/');
	return slash == std::string::npos ? path : file.substr(0, slash + 1) + path;
}

bool is_bcrypt(const std::string& hash)
{
	// The size test comes first and makes the indexing valid. Only length and prefix are checked,
	// not the cost or the salt.
	return hash.size() == 60 && hash[0] == '$' && hash[1] == '2'
		&& (hash[2] == 'a' || hash[2] == 'b' || hash[2] == 'y') && hash[3] == '$';
}

bool read_tls(const YAML::Node& tls, const std::string& file, WebConfig& config, std::string& error)
{
	for (const auto& entry : tls) {
		std::string key = entry.first.as<std::string>();
		if (key == "cert_file")
			config.certFile = beside(file, entry.second.as<std::string>());
		else if (key == "key_file")
			config.keyFile = beside(file, entry.second.as<std::string>());
		else {
			error = file + ": tls_server_config." + key + " is not supported (only cert_file and "
				+ "key_file)";
			return false;
		}
	}
	// Checked after the loop because the keys may come in either order; an empty section ends here
	// too.
	if (config.certFile.empty() || config.keyFile.empty()) {
		error = file + ": tls_server_config needs both cert_file and key_file";
		return false;
	}
	for (const std::string& path : {config.certFile, config.keyFile}) {
		if (access(path.c_str(), R_OK) != 0) {
			error = file + ": cannot read " + path + ": " + strerror(errno);
			return false;
		}
	}
	return true;
}

} // namespace

bool read_web_config(const std::string& file, WebConfig& config, std::string& error)
{
	// Drops whatever the caller's object held. After a failure it may be partly filled.
	config = WebConfig();
	try {
		YAML::Node root = YAML::LoadFile(file);
		// An empty file is valid and leaves the defaults: no certificate and no users.
		if (root.IsNull())
			return true;
		if (!root.IsMap()) {
			error = file + ": not a YAML mapping";
			return false;
		}
		for (const auto& entry : root) {
			std::string key = entry.first.as<std::string>();
			if (key == "tls_server_config") {
				if (!read_tls(entry.second, file, config, error))
					return false;
			} else if (key == "basic_auth_users") {
				for (const auto& user : entry.second) {
					std::string name = user.first.as<std::string>();
					std::string hash = user.second.as<std::string>();
					if (!is_bcrypt(hash)) {
						error = file + ": the password of \"" + name + "\" is not a bcrypt hash";
						return false;
					}
					config.users[name] = hash;
				}
			} else {
				error = file + ": " + key + " is not supported (only tls_server_config and "
					+ "basic_auth_users)";
				return false;
			}
		}
	} catch (const YAML::BadFile&) {
		// BadFile derives from YAML::Exception, so its handler has to come first.
		error = "cannot read the web config " + file;
		return false;
	} catch (const YAML::Exception& problem) {
		// Also reached when a key or value cannot be converted to a string, since as() throws.
		error = file + ": " + problem.what();
		return false;
	}
	return true;
}

// The users do not change after this, so they are read without the lock and a remembered header
// stays valid.
CBasicAuth::CBasicAuth(std::map<std::string, std::string> users) :
	fUsers(std::move(users))
{
}

bool CBasicAuth::Allows(const std::string& authorization)
{
	const std::string scheme = "Basic ";
	if (authorization.compare(0, scheme.size(), scheme) != 0 || authorization.size() > 1024)
		return false;
	{
		// Held only for the lookup, so that threads do not wait for each other's hashing.
		std::lock_guard<std::mutex> hold(fLock);
		if (fAccepted.count(authorization) != 0)
			return true;
	}
	std::string encoded = authorization.substr(scheme.size());
	std::string decoded(encoded.size(), '\0');
	// Decoding yields 3 bytes for every 4 characters, so a buffer of the encoded size is large
	// enough. Malformed input gives a negative length.
	int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(decoded.data()),
		reinterpret_cast<const unsigned char*>(encoded.data()), static_cast<int>(encoded.size()));
	if (length < 0 || static_cast<size_t>(length) < 2)
		return false;
	// EVP_DecodeBlock counts the padding as zero bytes.
	size_t padding = 0;
	for (size_t i = encoded.size(); i > 0 && encoded[i - 1] == '=' && padding < 2; i--)
		padding++;
	// "YTo=" decodes to 3 bytes with one padding character, which leaves the 2 bytes "a:".
	decoded.resize(static_cast<size_t>(length) - padding);
	// The first colon ends the name; later ones belong to the password.
	size_t colon = decoded.find(':');
	if (colon == std::string::npos)
		return false;
	auto user = fUsers.find(decoded.substr(0, colon));
	if (user == fUsers.end())
		return false;
	std::string password = decoded.substr(colon + 1);
	// On the heap because the structure is large for a thread's stack, and zeroed by make_unique,
	// as crypt_r requires before its first use.
	auto data = std::make_unique<crypt_data>();
	// The stored hash doubles as the setting, since it carries the cost and salt to hash with.
	const char* hashed = crypt_r(password.c_str(), user->second.c_str(), data.get());
	// The length test keeps the comparison within both strings, including when crypt_r returns a
	// short failure marker. CRYPTO_memcmp takes the same time wherever the bytes differ.
	if (hashed == nullptr || strlen(hashed) != user->second.size()
		|| CRYPTO_memcmp(hashed, user->second.data(), user->second.size()) != 0)
		return false;
	// Once the set is full, further valid headers are still allowed but are hashed at every
	// request.
	std::lock_guard<std::mutex> hold(fLock);
	// A bound, so that no one fills memory with accepted variants.
	if (fAccepted.size() < 64)
		fAccepted.insert(authorization);
	return true;
}

} // namespace vantora::host
