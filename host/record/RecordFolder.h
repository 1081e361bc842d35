// The recorder's folder: one file a day (named by its UTC date), the lock
// that keeps a second recorder out, and the removal of old days.
#ifndef VANTORA_HOST_RECORD_RECORD_FOLDER_H
#define VANTORA_HOST_RECORD_RECORD_FOLDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace vantora::host {

// /var/lib/vantora for root, else $XDG_STATE_HOME/vantora (or
// ~/.local/state/vantora).
std::string default_record_folder();

// "vantora-2026-03-01.vrec" for a time in microseconds since the epoch.
std::string day_file_name(int64_t time);
// The day a file name stands for, as days since the epoch; -1 for a name
// that is not a day file's.
int64_t day_of_file_name(const std::string& name);
int64_t day_of_time(int64_t time);

// The folder's day files, oldest first.
std::vector<std::string> record_files(const std::string& folder);

// Removes the day files more than `keepDays` days older than `today`;
// what could not be removed goes into `problems`.
void remove_old_days(
	const std::string& folder, int64_t today, int64_t keepDays, std::vector<std::string>& problems);

// Creates the folder (and those above it) when missing.
bool make_record_folder(const std::string& folder, std::string& error);

// Held while a recorder runs; a second one on the folder is refused.
class CFolderLock {
public:
	CFolderLock() = default;
	~CFolderLock();
	CFolderLock(const CFolderLock&) = delete;
	CFolderLock& operator=(const CFolderLock&) = delete;

	bool Take(const std::string& folder, std::string& error);

private:
	int fFd = -1;
};

} // namespace vantora::host

#endif
