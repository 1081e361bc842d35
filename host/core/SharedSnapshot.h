// One system_info snapshot per sampling tick, shared by every provider the
// tick samples: each provider asks for a snapshot on every sample, and a
// tick over a few hundred teams would otherwise read the kernel's system
// files a few hundred times. Header-only, so that every program with the
// host's CSystemInfo has it without linking the host's library.
#ifndef VANTORA_HOST_SHARED_SNAPSHOT_H
#define VANTORA_HOST_SHARED_SNAPSHOT_H

#include "platform/internal/SystemSource.h"
#include <OS.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>

namespace vantora::host {

class CSharedSnapshot {
public:
	CSharedSnapshot() = default;
	// The ticks it opened end with it: nothing is answered from them later.
	~CSharedSnapshot()
	{
		if (fTicking)
			vantora::end_sampling_ticks();
	}
	CSharedSnapshot(const CSharedSnapshot&) = delete;
	CSharedSnapshot& operator=(const CSharedSnapshot&) = delete;

	// `refresh` takes a fresh snapshot that later calls without it are
	// answered from. Until the first refresh every call asks the kernel.
	status_t Get(system_info* info, bool refresh)
	{
		if (info == nullptr)
			return B_BAD_VALUE;
		std::lock_guard<std::mutex> hold(fLock);
		if (refresh) {
			vantora::begin_sampling_tick();
			fTicking = true;
			fStatus = get_system_info(&fInfo);
		} else if (!fTicking) {
			return get_system_info(info);
		}
		if (fStatus == B_OK)
			_CopyTo(info);
		return fStatus;
	}

private:
	// Only the CPUs in use: the table has room for far more.
	void _CopyTo(system_info* info) const
	{
		size_t cpus = static_cast<size_t>(std::clamp<int32>(fInfo.cpu_count, 0, B_MAX_CPU_COUNT));
		std::memcpy(info, &fInfo, offsetof(system_info, cpu_infos) + cpus * sizeof(cpu_info));
	}

	std::mutex fLock;
	bool fTicking = false;
	status_t fStatus = B_NO_INIT;
	system_info fInfo;
};

} // namespace vantora::host

#endif
