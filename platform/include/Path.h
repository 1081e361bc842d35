// A path in the file system.
#ifndef VANTORA_PATH_H
#define VANTORA_PATH_H

#include <String.h>
#include <SupportDefs.h>

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const BPath& other);
	~BPath();

	BPath& operator=(const BPath& other);

	status_t InitCheck() const;
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	void Unset();

	const char* Path() const; // null when not initialised
	const char* Leaf() const; // null when not initialised; "" for "/"

private:
	BString fPath;
	status_t fStatus;
};

#endif
