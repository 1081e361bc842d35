#include <Path.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A path that is relative, has "." or ".." components, doubled or trailing
// slashes cannot stand as it is.
bool needs_normalizing(const std::string& path)
{
	if (path[0] != '/')
		return true;
	if (path.size() > 1 && path.back() == '/')
		return true;
	size_t start = 1;
	while (start <= path.size()) {
		size_t slash = path.find('/', start);
		size_t length = (slash == std::string::npos ? path.size() : slash) - start;
		std::string_view component(path.data() + start, length);
		if (component.empty() || component == "." || component == "..")
			return true;
		if (slash == std::string::npos)
			break;
		start = slash + 1;
	}
	return false;
}

// Absolute, with links and dots resolved. The directory must exist; the
// leaf need not, unless it is "." or "..".
status_t normalize_path(const std::string& path, std::string& normalized)
{
	std::string trimmed = path;
	while (trimmed.size() > 1 && trimmed.back() == '/')
		trimmed.pop_back();
	size_t slash = trimmed.rfind('/');
	std::string directory = slash == std::string::npos ? "." : trimmed.substr(0, slash + 1);
	std::string leaf = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
	if (leaf == "." || leaf == ".." || leaf.empty()) {
		directory = trimmed;
		leaf.clear();
	}
	char resolved[PATH_MAX];
	if (realpath(directory.c_str(), resolved) == nullptr)
		return B_ENTRY_NOT_FOUND;
	normalized = resolved;
	if (!leaf.empty()) {
		if (normalized != "/")
			normalized += '/';
		normalized += leaf;
	}
	return B_OK;
}

} // namespace

BPath::BPath() :
	fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize) :
	fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const BPath& other) = default;

BPath::~BPath() = default;

BPath& BPath::operator=(const BPath& other) = default;

status_t BPath::InitCheck() const
{
	return fStatus;
}

// A path that needs no normalizing is taken as written, without touching
// the file system: an image's path may name a file of another mount
// namespace, or one that is gone.
status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;
	std::string joined(path);
	if (leaf != nullptr && leaf[0] != '\0') {
		if (joined.back() != '/')
			joined += '/';
		joined += leaf;
	}
	if (normalize || needs_normalizing(joined)) {
		std::string normalized;
		status_t status = normalize_path(joined, normalized);
		if (status != B_OK)
			return fStatus = status;
		joined = normalized;
	}
	fPath = joined.c_str();
	return fStatus = B_OK;
}

void BPath::Unset()
{
	fPath = "";
	fStatus = B_NO_INIT;
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.String() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	const char* text = fPath.String();
	return strrchr(text, '/') + 1;
}
