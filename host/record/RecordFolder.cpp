/*
 * Chooses the recorder's folder, names and lists its day files, removes old ones and locks the
 * folder against a second recorder. Days are counted in UTC from the epoch; day_file_name and
 * day_of_file_name turn them into names and back, so order and age come from the names and not
 * from file times. make_record_folder has to come before CFolderLock::Take, which creates the lock
 * file but not the folder.
 */
#include "host/record/RecordFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vantora::host {

namespace {

const char kPrefix[] = "vantora-";
const char kSuffix[] = ".vrec";
const char kLockName[] = "recorder.lock";
const int64_t kMicrosecondsPerDay = 86400LL * 1000000;

} // namespace

std::string default_record_folder()
{
	if (geteuid() == 0)
		return "/var/lib/vantora";
	const char* state = getenv("XDG_STATE_HOME");
	// A relative XDG_STATE_HOME is passed over as if it were unset.
	if (state != nullptr && state[0] == '/')
		return std::string(state) + "/vantora";
	const char* home = getenv("HOME");
	return std::string(home != nullptr ? home : ".") + "/.local/state/vantora";
}

// Plain division rounds toward zero and would put -1 microsecond on day 0; here it gives -(0 /
// day) - 1 = -1. Exactly one day before the epoch gives -1 as well.
int64_t day_of_time(int64_t time)
{
	// Rounded down for times before the epoch too.
	return time >= 0 ? time / kMicrosecondsPerDay : -((-time - 1) / kMicrosecondsPerDay) - 1;
}

std::string day_file_name(int64_t time)
{
	using namespace std::chrono;
	year_month_day date{sys_days{days{day_of_time(time)}}};
	char name[64];
	snprintf(name, sizeof(name), "%s%04d-%02u-%02u%s", kPrefix, static_cast<int>(date.year()),
		static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), kSuffix);
	return name;
}

int64_t day_of_file_name(const std::string& name)
{
	int year = 0;
	unsigned month = 0, day = 0;
	int used = 0;
	size_t expected = strlen(kPrefix) + 10 + strlen(kSuffix);
	// sscanf also takes numbers shorter than their width, so %n must confirm that all ten
	// characters were used: "2026-3-1xx" has the right length but stops after 8.
	if (name.size() != expected || name.compare(0, strlen(kPrefix), kPrefix) != 0
		|| name.compare(name.size() - strlen(kSuffix), std::string::npos, kSuffix) != 0
		|| sscanf(name.c_str() + strlen(kPrefix), "%4d-%2u-%2u%n", &year, &month, &day, &used) != 3
		|| used != 10)
		return -1;
	using namespace std::chrono;
	year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
	// Refuses dates that match the pattern but do not exist, such as 2026-02-30.
	if (!date.ok())
		return -1;
	return sys_days(date).time_since_epoch().count();
}

std::vector<std::string> record_files(const std::string& folder)
{
	std::vector<std::pair<int64_t, std::string>> found;
	std::error_code error;
	// A folder that cannot be opened gives an empty list, since `error` is not passed on.
	for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
		std::string name = entry.path().filename().string();
		int64_t day = day_of_file_name(name);
		if (day >= 0 && entry.is_regular_file(error))
			found.emplace_back(day, entry.path().string());
	}
	std::sort(found.begin(), found.end());
	std::vector<std::string> files;
	files.reserve(found.size());
	for (auto& [day, path] : found)
		files.push_back(std::move(path));
	return files;
}

void remove_old_days(
	const std::string& folder, int64_t today, int64_t keepDays, std::vector<std::string>& problems)
{
	for (const std::string& path : record_files(folder)) {
		int64_t day = day_of_file_name(std::filesystem::path(path).filename().string());
		// Today counts among the days kept: with today 100 and keepDays 7, day 94 stays and day 93
		// goes. A file dated in the future has a negative age and stays.
		if (today - day < keepDays)
			continue;
		if (unlink(path.c_str()) != 0)
			problems.push_back("cannot remove " + path + ": " + strerror(errno));
	}
}

bool make_record_folder(const std::string& folder, std::string& error)
{
	std::error_code failure;
	std::filesystem::create_directories(folder, failure);
	// The return value would not do as a test, as it is false for a folder that was already there.
	if (failure) {
		error = "cannot create " + folder + ": " + failure.message();
		return false;
	}
	return true;
}

CFolderLock::~CFolderLock()
{
	// Closing the descriptor releases the lock. The lock file stays, since removing it could let
	// two recorders lock different files under the same name.
	if (fFd >= 0)
		close(fFd);
}

bool CFolderLock::Take(const std::string& folder, std::string& error)
{
	std::string path = folder + "/" + kLockName;
	// Opened without O_TRUNC, because the file may hold the pid of a running recorder, which is
	// read below. O_CLOEXEC keeps a program started from here from inheriting the descriptor and
	// holding the lock on.
	fFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
	if (fFd < 0) {
		error = "cannot write in " + folder + ": " + strerror(errno);
		return false;
	}
	if (flock(fFd, LOCK_EX | LOCK_NB) != 0) {
		// Saved first, since pread may overwrite errno. The pid only serves the message; it is
		// flock that decides whether the folder is taken.
		int cause = errno;
		char holder[32] = {};
		ssize_t got = pread(fFd, holder, sizeof(holder) - 1, 0);
		std::string pid = got > 0 ? std::string(holder, strcspn(holder, "\n")) : std::string();
		error = cause == EWOULDBLOCK
			? "another recorder" + (pid.empty() ? std::string() : " (process " + pid + ")")
				+ " is recording in " + folder
			: "cannot lock " + path + ": " + strerror(cause);
		close(fFd);
		fFd = -1;
		return false;
	}
	// Written only with the lock held, so a refused recorder cannot overwrite the holder's pid.
	std::string pid = std::to_string(getpid()) + "\n";
	if (ftruncate(fFd, 0) != 0 || pwrite(fFd, pid.data(), pid.size(), 0) < 0) {
		error = "cannot write " + path + ": " + strerror(errno);
		return false;
	}
	return true;
}

} // namespace vantora::host
