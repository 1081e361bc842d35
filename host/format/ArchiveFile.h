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

#include <functional>
#include <string>
#include <vector>

namespace vantora::host {

struct ArchivedCounter {
	std::string path; // the counter's full path, starting with "/"
	BMessage archive; // what its provider's Archive wrote
};

// Writes the counters to `path` atomically: into a temporary file in the
// same folder, synced, then renamed over `path`, so a crash leaves either
// the old file or the new one. A symbolic link is written through to its
// file; a target that exists and is no regular file (a device, a FIFO, a
// folder) is refused; an existing file keeps its mode, a new one follows the
// umask. SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while the temporary file
// exists, so none leaves it behind. On failure `error` names the file and
// what went wrong, and `path` is untouched. `beforeRename`, when given, runs
// with the temporary file complete (tests stop a save there).
status_t write_archive_file(const std::string& path, const std::vector<ArchivedCounter>& counters,
	std::string& error, const std::function<void()>& beforeRename = {});

// Reads an archive file, never waiting for a FIFO's writer or a device;
// checking the header and every record: a counter
// path and a sound provider archive. On failure `error` names the file and
// what is wrong, and `counters` is untouched.
status_t read_archive_file(
	const std::string& path, std::vector<ArchivedCounter>& counters, std::string& error);

} // namespace vantora::host

#endif
