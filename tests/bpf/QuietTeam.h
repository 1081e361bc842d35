// A process of the test's own that keeps still: its threads sleep, its
// mappings change only when the test asks. Before it reports ready it has
// used some CPU, so that its times are not all zero.
#ifndef VANTORA_TESTS_QUIET_TEAM_H
#define VANTORA_TESTS_QUIET_TEAM_H

#include <OS.h>

#include <string>
#include <vector>

namespace vantora::test {

// Who the team runs as: the test's own user, or nobody (65534) once its
// files are mapped, either as after an exec (dumpable) or as a bare
// setuid leaves it (not dumpable: /proc shows it as root's).
enum class QuietOwner { kTest, kNobody, kNobodyUndumpable };

class CQuietTeam {
public:
	// `threads` in all; `files` executable files mapped, each its own,
	// written into `folder`.
	CQuietTeam(
		int threads, int files, const std::string& folder, QuietOwner owner = QuietOwner::kTest);
	~CQuietTeam();
	CQuietTeam(const CQuietTeam&) = delete;
	CQuietTeam& operator=(const CQuietTeam&) = delete;

	team_id Team() const { return fPid; }
	bool Ready() const { return fReady; }
	// Maps one more executable file; true once it is mapped (not for a
	// team of nobody, which may not open the folder).
	bool MapAnother();
	// Waits (a few seconds at most) until every thread sleeps, so that a
	// state read twice reads the same.
	bool WaitAsleep() const;
	// The nanoseconds its threads have run: what changes whenever any of
	// them takes a CPU, even one /proc already shows asleep.
	uint64 Runtime() const;
	std::vector<thread_id> Threads() const;

private:
	pid_t fPid = -1;
	int fCommands = -1;
	int fReplies = -1;
	bool fReady = false;
};

} // namespace vantora::test

#endif
