// What makes teams one program: the executable file they run (its device
// and inode, as the kits' image record of the team's application gives
// them), so that a program is not merged with another that displays alike,
// nor split by a name that changes. A team whose file cannot be told (a
// kernel thread, one whose mappings may not be read, one that ended first)
// is of the program its name makes.
#ifndef VANTORA_HOST_SERVE_PROGRAM_KEY_H
#define VANTORA_HOST_SERVE_PROGRAM_KEY_H

#include <OS.h>

#include <string>
#include <tuple>

namespace vantora::host {

struct ProgramKey {
	std::string executable; // "DEVICE:INODE"; empty where unknown
	std::string name; // the team's name, where the file is unknown

	bool operator<(const ProgramKey& other) const
	{
		return std::tie(executable, name) < std::tie(other.executable, other.name);
	}
};

ProgramKey program_key(team_id team, const std::string& name);

} // namespace vantora::host

#endif
