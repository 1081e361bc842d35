// The unified (v2) control-group tree of a Linux system under a root
// directory: the cgroup2 mount the mount table names, else
// /sys/fs/cgroup when that is one. A group is named by its path from the
// tree's root; its values come from its own files, each of which only
// some controllers and not the root group keep.
#ifndef VANTORA_LINUX_GROUPS_H
#define VANTORA_LINUX_GROUPS_H

#include <OS.h>

#include <mutex>
#include <string>
#include <vector>

namespace vantora {

class CLinuxGroups {
public:
	// `proc` is the root's /proc, where the mount table is.
	CLinuxGroups(std::string root, std::string proc);

	status_t List(const char* parent, std::vector<group_info>& groups);
	status_t Usage(const char* path, group_usage_info& info);

	// "/", or names separated by single "/", none "." or "..": no path
	// may lead out of the tree.
	static bool ValidPath(const char* path);

private:
	// The tree's directory, found on first use; empty without one.
	const std::string& Tree();

	const std::string fRoot;
	const std::string fProc;
	std::once_flag fFound;
	std::string fTree;
};

} // namespace vantora

#endif
