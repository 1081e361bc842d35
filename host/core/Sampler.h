// The host's sampling tick: one shared snapshot per tick, and each watched
// provider's reading with the interval its CPU time or rate covers.
#ifndef VANTORA_HOST_SAMPLER_H
#define VANTORA_HOST_SAMPLER_H

#include "host/core/Reading.h"

#include "framework/Plugin.h"

#include <OS.h>

#include <functional>
#include <string>
#include <vector>

namespace vantora::host {

// A provider the host samples tick after tick (the node's, or one restored
// from an archive), with what it needs to turn CPU time into a percentage.
struct WatchedLeaf {
	std::string path;
	std::string name;
	std::string displayName; // the provider's, when the command shows it
	IDataProvider* provider = nullptr; // not owned
	uint32 flags = 0;
	uint32 unit = 0;
	bigtime_t lastSample = -1; // tick of a difference's starting point; -1 none
};

WatchedLeaf watched_leaf(IPerformanceCounter* node);
WatchedLeaf watched_leaf(const std::string& path, IDataProvider* provider);

// Microseconds of a clock that never goes back.
bigtime_t steady_microseconds();

class CSampler {
public:
	explicit CSampler(std::function<bigtime_t()> clock = steady_microseconds);

	// Takes the tick's snapshot, which the providers sampled until the next
	// tick share; false when the system could not be read.
	bool BeginTick();
	bigtime_t TickTime() const { return fTickTime; }
	// The tick's snapshot; valid when BeginTick returned true.
	const system_info& Snapshot() const { return fSnapshot; }
	bool HasSnapshot() const { return fSnapshotStatus == B_OK; }

	Reading Sample(WatchedLeaf& leaf);
	// A CPU-time reading (per CPU of those it covers) as CPU seconds; a
	// negative one (a total that shrank) is none.
	double CPUSeconds(const Reading& reading) const;

private:
	std::function<bigtime_t()> fClock;
	bigtime_t fTickTime = 0;
	status_t fSnapshotStatus = B_NO_INIT;
	system_info fSnapshot;
};

// One tick's readings of `leaves`, in their order.
std::vector<Reading> sample_leaves(CSampler& sampler, std::vector<WatchedLeaf>& leaves);

// A leaf that answers nothing at its first sample has just taken its
// starting point (a CPU time, a rate since the previous sample, whatever its
// kind), and a CPU time is a percentage only over an interval the sampler
// saw: either needs a second sample. True when one of `readings`, those of
// `leaves`, does.
bool needs_second_sample(
	const std::vector<WatchedLeaf>& leaves, const std::vector<Reading>& readings);

// The starting points of the leaves that are differences (CPU times,
// rates), for a front-end that samples every leaf again from the next tick
// on: a level answers when it is read, and reading it now too would be a
// read for nothing. True when one of them needs a second sample.
bool prime_differences(CSampler& sampler, std::vector<WatchedLeaf>& leaves);

} // namespace vantora::host

#endif
