#include <Path.h>

#include <cstring>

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

// Joins path and leaf textually; separators are collapsed where they meet,
// nothing else is resolved (normalising would need the file system).
status_t BPath::SetTo(const char* path, const char* leaf, bool /*normalize*/)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	if (leaf != nullptr && leaf[0] == '/')
		return fStatus = B_BAD_VALUE;
	BString joined(path);
	while (joined.Length() > 1 && joined.ByteAt(joined.Length() - 1) == '/')
		joined.Truncate(joined.Length() - 1);
	if (leaf != nullptr && leaf[0] != '\0') {
		if (joined != "/")
			joined << '/';
		joined << leaf;
	}
	fPath = joined;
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
	const char* slash = strrchr(text, '/');
	return slash != nullptr ? slash + 1 : text;
}
