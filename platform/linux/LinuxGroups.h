// The unified (v2) control-group tree of a Linux system under a root
// directory: the cgroup2 mount the mount table names, else
// /sys/fs/cgroup when that is one. A group is named by its path from the
// tree's root; its values come from its own files, each of which only
// some controllers and not the root group keep. Within sampling ticks, on
// the kernel's own tree, a group's descriptors stay open from one tick to
// the next and are re-read from offset 0; a removed group's fail with
// ENODEV, and a group not asked for in a tick has its descriptors closed.
// A controller's files come and go with the group's cgroup.controllers,
// so a kept group looks for the files it lacked only when that changed.
#ifndef VANTORA_LINUX_GROUPS_H
#define VANTORA_LINUX_GROUPS_H

#include "platform/internal/TickMemo.h"
#include <OS.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantora {

class CLinuxGroups {
public:
	// `proc` is the root's /proc, where the mount table is.
	CLinuxGroups(std::string root, std::string proc);
	~CLinuxGroups();
	CLinuxGroups(const CLinuxGroups&) = delete;
	CLinuxGroups& operator=(const CLinuxGroups&) = delete;

	status_t List(const char* parent, std::vector<group_info>& groups);
	status_t Usage(const char* path, group_usage_info& info);
	// B_NOT_SUPPORTED where the group keeps no such file.
	status_t Pressure(const char* path, pressure_resource resource, pressure_info& info);

	// "/", or names separated by single "/", none "." or "..": no path
	// may lead out of the tree.
	static bool ValidPath(const char* path);

	// How many groups' descriptors are kept, for tests.
	size_t KeptCount();

	static constexpr size_t kFileCount = 9;

private:
	static constexpr int kUnopened = -1;
	static constexpr int kAbsent = -2; // the group lacked the file when last looked for
	static constexpr uint64 kLookAgainTicks = 16;
	// A group's files, and its directory while they are being opened;
	// `tick` the last that read them, 0 for none (outside ticks, or just
	// opened).
	struct GroupFiles {
		GroupFiles() { std::fill(std::begin(files), std::end(files), kUnopened); }
		// How many of its descriptors are open.
		size_t Open() const;
		void CloseDirectory();
		void Close();

		int directory = -1;
		int files[kFileCount];
		int controllers = kUnopened; // cgroup.controllers
		uint64 controllersHash = 0;
		// Within `tick`: its lacking files are looked for again.
		bool lookAgain = false;
		uint64 tick = 0;
		// The group asked for after this one in the last tick; table
		// nodes stay where they are until erased.
		std::pair<const std::string, GroupFiles>* next = nullptr;
	};
	using Kept = std::pair<const std::string, GroupFiles>;

	// Where a group is; its directory's path is made only to open a file.
	struct GroupPlace {
		const std::string& tree;
		const char* path; // valid
		std::string Directory() const;
	};

	// The tree's directory, found on first use; empty without one.
	const std::string& Tree();
	// One file through `group`'s descriptor, opened in its directory when it
	// is not open; B_OK with `present` false for a file the group lacks.
	static status_t ReadFile(
		GroupFiles& group, const GroupPlace& place, size_t index, std::string& text, bool& present);
	static status_t ReadUsage(GroupFiles& group, const GroupPlace& place, group_usage_info& info);
	static status_t ReadPressure(GroupFiles& group, const GroupPlace& place,
		pressure_resource resource, pressure_info& info);
	// Whether the group's controllers differ from when last read (or could
	// not be read); the first read notes them.
	static bool ControllersChanged(GroupFiles& group, const GroupPlace& place);
	// `query(group, place)` on the group's kept files within a tick of
	// the kernel's tree, else on files opened for it alone; once more on
	// fresh ones when kept ones turn out to be of a removed group.
	template <typename Query>
	status_t Access(const char* path, Query query);
	// Closes what the previous tick did not use, on entering a new one.
	void Follow(uint64 tick);
	// The kept files of `path`, or null: the group last asked for and the
	// one that followed it in the last tick are tried before the table, as
	// a group's usage and pressure are asked for one after the other, and
	// a tick asks in the order of the last.
	Kept* Locate(std::string_view path);
	// Closes a kept group's files and drops it.
	void Forget(Kept* kept);

	const std::string fRoot;
	const std::string fProc;
	std::once_flag fFound;
	std::string fTree;
	bool fKernelTree = false; // a cgroup2 filesystem, not a recorded tree

	std::mutex fLock;
	std::unordered_map<std::string, GroupFiles, CStringViewHash, std::equal_to<>> fKept;
	Kept* fLast = nullptr;
	size_t fAsked = 0; // kept groups asked for in fTick
	uint64 fTick = 0;
	size_t fKeptFds = 0;
	size_t fCap = 0; // descriptors
};

} // namespace vantora

#endif
