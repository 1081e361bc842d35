// The paths maps shows for the files a walk of the mappings found, each
// asked once of one mapping of it (PROCMAP_QUERY at its address, in the
// process that maps it): one path stands for every mapping of the same
// mount and dentry. Kept for one walk only: a freed dentry's address may
// be another file's later.
#ifndef VANTORA_LINUX_BPF_MAPPED_PATHS_H
#define VANTORA_LINUX_BPF_MAPPED_PATHS_H

#include "platform/linux/bpf/TaskRecords.h"

#include <SupportDefs.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace vantora {

// The kernel's dev_t, as the walk gives it: 12 bits of major above 20 of
// minor.
inline uint32 kernel_major(uint32 device)
{
	return device >> 20;
}

inline uint32 kernel_minor(uint32 device)
{
	return device & 0xfffff;
}

class CMappedPaths {
public:
	// `proc`: a descriptor of /proc, which the teams' maps are opened in.
	explicit CMappedPaths(int proc);
	~CMappedPaths();
	CMappedPaths(const CMappedPaths&) = delete;
	CMappedPaths& operator=(const CMappedPaths&) = delete;

	// The path of `record`'s file, as maps writes it, valid while this
	// lives; false where it cannot be asked (the process ended, the kernel
	// has no such query) or the mapping there is no longer the record's.
	bool Find(const vantora_image_record& record, std::string_view& path);

private:
	int _MapsOf(int32 team);

	int fProc;
	int32 fTeam = -1;
	int fMaps = -1; // fTeam's
	std::map<std::pair<uint64, uint64>, std::string> fPaths; // by mount and dentry
	std::string fScratch;
};

} // namespace vantora

#endif
