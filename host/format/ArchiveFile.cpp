/*
 * Saves counters with their archived providers to one file and loads them back. A save runs
 * encode, finds the real target, writes a temporary file beside it and renames that over the
 * target, so the path shows either the old content or the whole new one. A load bounds the size,
 * reads the bytes into memory and lets decode check header and records in turn. encode and decode
 * report a bare problem text, which the two public functions pass to fail to put the path before
 * it.
 */
#include "host/format/ArchiveFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vantora::host {

namespace {

// A file is these four bytes, the version as four bytes, then one flattened message.
const char kMagic[4] = {'V', 'A', 'R', 'C'};
const uint32 kFileVersion = 1;
const size_t kHeaderSize = sizeof(kMagic) + sizeof(uint32);
// Far beyond any real set of counters: refuses to swallow a stray huge file.
const off_t kMaxFileSize = 16 << 20;

// Part of the file format: the message holds one "counter" message per record, each with a path
// and an archive. Renaming a field makes files already saved unreadable.
const char* const kCounterField = "counter";
const char* const kPathField = "path";
const char* const kArchiveField = "archive";

// Keeps only a coarse kind; a full disk, for one, becomes B_IO_ERROR. The exact cause survives in
// the text fail_errno builds.
status_t status_for_errno(int code)
{
	switch (code) {
		case ENOENT:
		case ENOTDIR:
			return B_ENTRY_NOT_FOUND;
		case EACCES:
		case EPERM:
		case EROFS:
			return B_PERMISSION_DENIED;
		case ENOMEM:
			return B_NO_MEMORY;
		default:
			return B_IO_ERROR;
	}
}

status_t fail(std::string& error, const std::string& file, const std::string& what, status_t status)
{
	error = file + ": " + what;
	return status;
}

// Takes the error number as an argument, so a caller can save errno before cleaning up.
status_t fail_errno(std::string& error, const std::string& file, const std::string& doing, int code)
{
	return fail(
		error, file, doing + ": " + std::generic_category().message(code), status_for_errno(code));
}

bool is_counter_path(const std::string& path)
{
	// A NUL inside the path is refused because encode stores it through c_str(), which would cut
	// it there and name another counter.
	return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos;
}

std::string record_name(size_t index, const std::string& counterPath = {})
{
	// Counted from one for the reader: index 0 is "record 1".
	std::string name = "record " + std::to_string(index + 1);
	if (!counterPath.empty())
		name += " (" + counterPath + ")";
	return name;
}

// Closes what it holds, so that no early return leaks a descriptor.
class CFileDescriptor {
public:
	explicit CFileDescriptor(int fd) :
		fFD(fd)
	{
	}
	~CFileDescriptor() { Close(); }

	CFileDescriptor(const CFileDescriptor&) = delete;
	CFileDescriptor& operator=(const CFileDescriptor&) = delete;

	int Get() const { return fFD; }
	// 0, or -1 with errno set: a failed close may be the first sign that
	// the data did not reach the disk.
	int Close()
	{
		int result = fFD >= 0 ? close(fFD) : 0;
		// Forgetting the descriptor makes a second Close, such as the destructor's, do nothing;
		// otherwise it could close a number that has since been given to another file.
		fFD = -1;
		return result;
	}

private:
	int fFD;
};

bool write_all(int fd, const char* data, size_t size)
{
	// write may take only a part: if 60 of 100 bytes go out, the next round offers the remaining
	// 40.
	while (size > 0) {
		ssize_t written = write(fd, data, size);
		if (written < 0) {
			if (errno == EINTR)
				continue;
			return false;
		}
		data += written;
		size -= static_cast<size_t>(written);
	}
	return true;
}

void append_uint32(std::string& bytes, uint32 value)
{
	// Lowest byte first whatever the machine's own order: 1 is stored as 01 00 00 00.
	for (int shift = 0; shift < 32; shift += 8)
		bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Undoes append_uint32, starting from the highest byte. The caller makes sure four bytes lie at
// `offset`; the unsigned char cast keeps a byte of 0x80 or more from spreading its sign over the
// others.
uint32 uint32_at(const std::string& bytes, size_t offset)
{
	uint32 value = 0;
	for (int i = 3; i >= 0; i--)
		value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
	return value;
}

status_t encode(
	const std::vector<ArchivedCounter>& counters, std::string& bytes, std::string& problem)
{
	BMessage all;
	for (size_t i = 0; i < counters.size(); i++) {
		const ArchivedCounter& counter = counters[i];
		if (!is_counter_path(counter.path)) {
			problem = record_name(i) + ": \"" + counter.path + "\" is not a counter path";
			return B_BAD_VALUE;
		}
		BMessage record;
		status_t status = record.AddString(kPathField, counter.path.c_str());
		if (status == B_OK)
			status = record.AddMessage(kArchiveField, &counter.archive);
		if (status == B_OK)
			status = all.AddMessage(kCounterField, &record);
		if (status != B_OK) {
			problem = record_name(i, counter.path) + ": cannot be stored: " + status_text(status);
			return status;
		}
	}
	ssize_t size = all.FlattenedSize();
	// A negative size is a status code, so it must be caught before the cast to size_t.
	if (size < 0) {
		problem = std::string("cannot be stored: ") + status_text(static_cast<status_t>(size));
		return static_cast<status_t>(size);
	}
	bytes.assign(kMagic, sizeof(kMagic));
	append_uint32(bytes, kFileVersion);
	// Makes room for Flatten to write right behind the header: a message of 100 bytes gives 108,
	// filled from byte 8 on.
	bytes.resize(kHeaderSize + static_cast<size_t>(size));
	return all.Flatten(bytes.data() + kHeaderSize, size);
}

// Appends records as it goes, so a failure halfway leaves the earlier ones in `counters`;
// read_archive_file passes a list of its own for that reason.
status_t decode(
	const std::string& bytes, std::vector<ArchivedCounter>& counters, std::string& problem)
{
	// The length is tested first, so neither memcmp nor uint32_at reads past the end.
	if (bytes.size() < kHeaderSize || memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
		problem = "not an archive file";
		return B_BAD_DATA;
	}
	uint32 version = uint32_at(bytes, sizeof(kMagic));
	if (version != kFileVersion) {
		problem = "archive file version " + std::to_string(version)
			+ " is not supported (this build reads version " + std::to_string(kFileVersion) + ")";
		return B_NOT_SUPPORTED;
	}
	BMessage all;
	status_t status = all.Unflatten(
		bytes.data() + kHeaderSize, static_cast<ssize_t>(bytes.size() - kHeaderSize));
	if (status != B_OK) {
		problem = std::string("damaged: ") + status_text(status);
		return B_BAD_DATA;
	}
	type_code type = B_MESSAGE_TYPE;
	int32 count = 0;
	// A save of no counters has no such field; GetInfo then fails, the loop is skipped and the
	// result is an empty list.
	if (all.GetInfo(kCounterField, &type, &count) == B_OK && type != B_MESSAGE_TYPE) {
		problem = "damaged: the counters are not records";
		return B_BAD_DATA;
	}
	for (int32 i = 0; i < count; i++) {
		size_t index = static_cast<size_t>(i);
		BMessage record;
		const char* path;
		if (all.FindMessage(kCounterField, i, &record) != B_OK) {
			problem = record_name(index) + ": damaged";
			return B_BAD_DATA;
		}
		if (record.FindString(kPathField, &path) != B_OK || !is_counter_path(path)) {
			problem = record_name(index) + ": no counter path";
			return B_BAD_DATA;
		}
		ArchivedCounter counter;
		counter.path = path;
		status = record.FindMessage(kArchiveField, &counter.archive);
		if (status != B_OK) {
			problem = record_name(index, counter.path)
				+ ": no sound provider archive: " + status_text(status);
			return B_BAD_DATA;
		}
		counters.push_back(std::move(counter));
	}
	return B_OK;
}

// The signals that end a command, held back while a temporary file exists;
// one that came meanwhile strikes once the mask is put back.
class CEndingSignalsHeld {
public:
	CEndingSignalsHeld()
	{
		sigset_t ending;
		sigemptyset(&ending);
		for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
			sigaddset(&ending, signal);
		pthread_sigmask(SIG_BLOCK, &ending, &fPrevious);
	}
	// Puts back the saved mask instead of unblocking the four signals, so those the caller already
	// held back stay held.
	~CEndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &fPrevious, nullptr); }

	CEndingSignalsHeld(const CEndingSignalsHeld&) = delete;
	CEndingSignalsHeld& operator=(const CEndingSignalsHeld&) = delete;

private:
	sigset_t fPrevious;
};

// Where a save lands: the file a symbolic link leads to, and the mode the
// new file gets.
status_t save_target(
	const std::string& path, std::string& resolved, mode_t& mode, std::string& error)
{
	resolved = path;
	struct stat info;
	if (lstat(path.c_str(), &info) != 0) {
		if (errno != ENOENT)
			return fail_errno(error, path, "cannot look at it", errno);
		// umask can only be read by setting it, so it is put back at once. A new file gets the
		// usual mode: a mask of 022 gives 0644.
		mode_t mask = umask(0);
		umask(mask);
		mode = 0666 & ~mask;
		return B_OK;
	}
	// Renaming over the link itself would replace the link and leave the file behind it unchanged,
	// so the save goes to the file it leads to.
	if (S_ISLNK(info.st_mode)) {
		std::error_code code;
		std::filesystem::path real = std::filesystem::canonical(path, code);
		if (code)
			return fail(error, path, "a symbolic link that leads to no file", B_ENTRY_NOT_FOUND);
		resolved = real.string();
		if (stat(resolved.c_str(), &info) != 0)
			return fail_errno(error, path, "cannot look at it", errno);
	}
	// A rename would put a plain file in the place of a device or FIFO.
	if (!S_ISREG(info.st_mode))
		return fail(error, path, "exists and is not a regular file; not replaced", B_BAD_VALUE);
	// An existing file keeps its permission bits; set-user-ID and the like are dropped.
	mode = info.st_mode & 0777;
	return B_OK;
}

} // namespace

status_t write_archive_file(const std::string& path, const std::vector<ArchivedCounter>& counters,
	std::string& error, const std::function<void()>& beforeRename)
{
	if (!std::filesystem::path(path).has_filename())
		return fail(error, path, "no file name", B_BAD_VALUE);
	// Encoded before the disk is touched, so counters that cannot be stored leave no trace there.
	std::string bytes, problem;
	status_t status = encode(counters, bytes, problem);
	if (status != B_OK)
		return fail(error, path, problem, status);
	std::string resolved;
	mode_t mode = 0600; // save_target sets it; the value only quiets a false warning
	status = save_target(path, resolved, mode, error);
	if (status != B_OK)
		return status;
	std::filesystem::path target(resolved);

	// Same folder as the target, so the rename never crosses filesystems.
	std::filesystem::path folder = target.parent_path();
	// A bare name such as "saved" has an empty parent, which means the current folder.
	if (folder.empty())
		folder = ".";
	std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
	// Must come before mkostemp: a signal that ended the program between the two would leave the
	// temporary file behind. It lasts until the function returns, past the rename and both
	// unlinks.
	CEndingSignalsHeld held;
	// mkostemp writes the name it chose into `temporary`, which the unlinks and the rename then
	// use. It creates the file with mode 0600, hence the fchmod below.
	CFileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
	if (file.Get() < 0)
		return fail_errno(error, path, "cannot create a temporary file beside it", errno);
	// The data is synced before the rename, so that a crash cannot leave the target's name on
	// content that never reached the disk. The chain stops at the first failure, whose errno is
	// the one reported.
	if (!write_all(file.Get(), bytes.data(), bytes.size()) || fchmod(file.Get(), mode) != 0
		|| fsync(file.Get()) != 0 || file.Close() != 0) {
		// Saved first, as unlink may change errno.
		int code = errno;
		unlink(temporary.c_str());
		return fail_errno(error, path, "cannot write " + temporary, code);
	}
	// At this point the new file is complete and closed, while the target still has its old
	// content.
	if (beforeRename)
		beforeRename();
	if (rename(temporary.c_str(), resolved.c_str()) != 0) {
		int code = errno;
		unlink(temporary.c_str());
		return fail_errno(error, path, "cannot replace it", code);
	}
	// Makes the rename itself durable. Best effort: the new file is already
	// in place, and some filesystems cannot sync a folder.
	CFileDescriptor folderFD(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (folderFD.Get() >= 0)
		fsync(folderFD.Get());
	return B_OK;
}

status_t read_archive_file(
	const std::string& path, std::vector<ArchivedCounter>& counters, std::string& error)
{
	// Not blocking: opening a FIFO would otherwise wait for a writer. Only a
	// regular file is read, so the flag changes nothing after the check.
	CFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
	if (file.Get() < 0)
		return fail_errno(error, path, "cannot open", errno);
	struct stat info;
	if (fstat(file.Get(), &info) != 0)
		return fail_errno(error, path, "cannot read", errno);
	if (!S_ISREG(info.st_mode))
		return fail(error, path, "not a regular file", B_BAD_VALUE);
	// Checked before the buffer is allocated, since the size decides how much memory is taken.
	if (info.st_size > kMaxFileSize) {
		return fail(error, path,
			"too large for an archive file (" + std::to_string(info.st_size) + " bytes)",
			B_BAD_DATA);
	}
	std::string bytes(static_cast<size_t>(info.st_size), '\0');
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t got = read(file.Get(), bytes.data() + done, bytes.size() - done);
		if (got < 0 && errno == EINTR)
			continue;
		if (got < 0)
			return fail_errno(error, path, "cannot read", errno);
		if (got == 0)
			break;
		done += static_cast<size_t>(got);
	}
	// A file that shrank meanwhile is judged by what was there.
	bytes.resize(done);

	// Decoded into a local list and swapped in only on success, so a failed read leaves the
	// caller's counters as they were; a good one replaces them and does not add to them.
	std::vector<ArchivedCounter> read;
	std::string problem;
	status_t status = decode(bytes, read, problem);
	if (status != B_OK)
		return fail(error, path, problem, status);
	counters.swap(read);
	return B_OK;
}

} // namespace vantora::host
