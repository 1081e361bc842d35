#include "host/serve/WebConfig.h"

#include <yaml-cpp/yaml.h>

#include <fstream>
#include <iterator>

namespace vantora::host {

namespace {

std::string beside(const std::string& file, const std::string& path)
{
	if (path.empty() || path[0] == '/')
		return path;
	size_t slash = file.rfind('/');
	return slash == std::string::npos ? path : file.substr(0, slash + 1) + path;
}

bool is_bcrypt(const std::string& hash)
{
	return hash.size() == 60 && hash[0] == '$' && hash[1] == '2'
		&& (hash[2] == 'a' || hash[2] == 'b' || hash[2] == 'y') && hash[3] == '$';
}

// A mapping with at least one entry, each key a plain string.
bool check_mapping(
	const YAML::Node& node, const std::string& where, const std::string& file, std::string& error)
{
	if (!node.IsMap() || node.size() == 0) {
		error = file + ": " + where + " must be a mapping with at least one entry";
		return false;
	}
	for (const auto& entry : node) {
		if (!entry.first.IsScalar() || entry.first.Scalar().empty()) {
			error = file + ": " + where + " has a key that is not a name";
			return false;
		}
	}
	return true;
}

bool text_value(const YAML::Node& node, const std::string& where, const std::string& file,
	std::string& value, std::string& error)
{
	// A quoted "" or a YAML null are both no value at all.
	if (!node.IsScalar() || node.Scalar().empty() || node.Tag() == "tag:yaml.org,2002:null") {
		error = file + ": " + where + " must be a text";
		return false;
	}
	value = node.Scalar();
	return true;
}

bool parse_tls(
	const YAML::Node& tls, const std::string& file, WebConfig& config, std::string& error)
{
	if (!check_mapping(tls, "tls_server_config", file, error))
		return false;
	for (const auto& entry : tls) {
		const std::string key = entry.first.Scalar();
		const std::string where = "tls_server_config." + key;
		std::string value;
		if (key != "cert_file" && key != "key_file") {
			error = file + ": " + where + " is not supported (only cert_file and key_file)";
			return false;
		}
		if (!text_value(entry.second, where, file, value, error))
			return false;
		(key == "cert_file" ? config.certFile : config.keyFile) = beside(file, value);
	}
	if (config.certFile.empty() || config.keyFile.empty()) {
		error = file + ": tls_server_config needs both cert_file and key_file";
		return false;
	}
	return true;
}

bool parse_users(
	const YAML::Node& users, const std::string& file, WebConfig& config, std::string& error)
{
	if (!check_mapping(users, "basic_auth_users", file, error))
		return false;
	for (const auto& entry : users) {
		const std::string name = entry.first.Scalar();
		const std::string where = "basic_auth_users." + name;
		std::string hash;
		if (name.find(':') != std::string::npos) {
			error = file + ": " + where + ": a user name cannot hold ':'";
			return false;
		}
		if (!text_value(entry.second, where, file, hash, error))
			return false;
		if (!is_bcrypt(hash)) {
			error = file + ": " + where + " is not a bcrypt hash";
			return false;
		}
		config.users[name] = hash;
	}
	return true;
}

} // namespace

bool parse_web_config(
	const std::string& text, const std::string& file, WebConfig& config, std::string& error)
{
	config = WebConfig();
	try {
		YAML::Node root = YAML::Load(text);
		if (root.IsNull())
			return true;
		if (!root.IsMap()) {
			error = file + ": not a YAML mapping";
			return false;
		}
		for (const auto& entry : root) {
			const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : "?";
			if (key == "tls_server_config") {
				if (!parse_tls(entry.second, file, config, error))
					return false;
			} else if (key == "basic_auth_users") {
				if (!parse_users(entry.second, file, config, error))
					return false;
			} else {
				error = file + ": " + key + " is not supported (only tls_server_config and "
					+ "basic_auth_users)";
				return false;
			}
		}
	} catch (const YAML::Exception& problem) {
		error = file + ": " + problem.what();
		return false;
	}
	return true;
}

bool read_web_config(const std::string& file, WebConfig& config, std::string& error)
{
	std::ifstream in(file, std::ios::binary);
	std::string text(std::istreambuf_iterator<char>(in), {});
	if (!in.eof() && !in) {
		error = "cannot read the web config " + file;
		return false;
	}
	if (!parse_web_config(text, file, config, error))
		return false;
	if (config.Tls()
		&& !read_tls_files(config.certFile, config.keyFile, config.tls, config.warnings, error)) {
		error = file + ": " + error;
		return false;
	}
	return true;
}

} // namespace vantora::host
