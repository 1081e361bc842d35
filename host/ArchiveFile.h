// Archive files: which counters the host watches, each with the archive of
// its provider, so that a later run can restore them.
//
// Layout: the 4 bytes "VARC", the file version as a little-endian uint32
// (1), then one flattened BMessage (Message.h) holding, for every counter in
// order, a "counter" message value with its "path" (string) and its
// provider's "archive" (message).
#ifndef VANTORA_HOST_ARCHIVE_FILE_H
#define VANTORA_HOST_ARCHIVE_FILE_H

#include <Message.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace vantora::host {

struct ArchivedCounter {
	std::string path; // the counter's full path, starting with "/"
	BMessage archive; // what its provider's Archive wrote
};

// Writes the counters to `path` atomically: into a temporary file in the
// same folder, synced, then renamed over `path`, so a crash leaves either
// the old file or the new one. On failure `error` names the file and what
// went wrong, and `path` is untouched.
status_t write_archive_file(
	const std::string& path, const std::vector<ArchivedCounter>& counters, std::string& error);

// Reads an archive file, checking the header and every record: a counter
// path and a sound provider archive. On failure `error` names the file and
// what is wrong, and `counters` is untouched.
status_t read_archive_file(
	const std::string& path, std::vector<ArchivedCounter>& counters, std::string& error);

} // namespace vantora::host

#endif
