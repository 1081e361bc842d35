/*
 * Samples watched providers tick by tick and turns their raw values into readings. BeginTick()
 * must come first: it fixes the snapshot and the one time that every Sample() of the tick measures
 * its interval to. Each leaf carries its own starting point in lastSample, so one sampler can
 * serve many lists of leaves.
 */
#include "host/core/Sampler.h"

#include "framework/SystemInfo.h"
#include "host/core/CounterTree.h"

#include <algorithm>
#include <chrono>

namespace vantora::host {

WatchedLeaf watched_leaf(const std::string& path, IDataProvider* provider)
{
	WatchedLeaf leaf;
	leaf.path = path;
	std::vector<std::string> components = split_counter_path(path);
	if (!components.empty())
		leaf.name = components.back();
	leaf.provider = provider;
	leaf.flags = provider->Flags();
	leaf.unit = provider->Unit();
	return leaf;
}

WatchedLeaf watched_leaf(IPerformanceCounter* node)
{
	// The leaf borrows the node's provider and must not be used after that provider is gone.
	WatchedLeaf leaf = watched_leaf(node->Path(), node->DataProvider());
	leaf.name = node->InternalName();
	return leaf;
}

bigtime_t steady_microseconds()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

CSampler::CSampler(std::function<bigtime_t()> clock) :
	fClock(std::move(clock))
{
}

bool CSampler::BeginTick()
{
	// A non-null second argument asks the host's CSystemInfo for a fresh
	// snapshot that the providers then share.
	long long refresh = 0;
	fSnapshotStatus = CSystemInfo::CreateInstance()->GetSystemInfo(&fSnapshot, &refresh);
	fTickTime = fClock();
	return HasSnapshot();
}

Reading CSampler::Sample(WatchedLeaf& leaf)
{
	float value = 0;
	bool sampled = leaf.provider->GetNextValue(value);
	bigtime_t interval = 0;
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0 || is_rate(leaf.flags)) {
		// Ticks at 1,000,000 and 3,000,000 give an interval of 2,000,000, of which a CPU time of
		// 500,000 is 25 %. With no starting point the interval stays 0, and a CPU time gets no
		// percentage.
		if (sampled && leaf.lastSample >= 0)
			interval = fTickTime - leaf.lastSample;
		// With the system readable, a CPU-time or rate provider that answers
		// nothing has just taken its starting point; without, it kept the
		// one it had.
		if (sampled || HasSnapshot())
			leaf.lastSample = fTickTime;
	}
	std::optional<float> raw;
	if (sampled)
		raw = value;
	return make_reading(
		raw, leaf.flags, leaf.unit, interval, HasSnapshot() ? fSnapshot.page_size : 0);
}

double CSampler::CPUSeconds(const Reading& reading) const
{
	if (!reading.value || *reading.value <= 0 || !HasSnapshot())
		return 0;
	// The value is per CPU: 500,000 microseconds on 4 CPUs are 2 CPU seconds.
	return *reading.value * std::max<int32>(fSnapshot.cpu_count, 1) / 1e6;
}

std::vector<Reading> sample_leaves(CSampler& sampler, std::vector<WatchedLeaf>& leaves)
{
	std::vector<Reading> readings;
	readings.reserve(leaves.size());
	for (WatchedLeaf& leaf : leaves)
		readings.push_back(sampler.Sample(leaf));
	return readings;
}

bool needs_second_sample(
	const std::vector<WatchedLeaf>& leaves, const std::vector<Reading>& readings)
{
	for (size_t i = 0; i < leaves.size() && i < readings.size(); i++) {
		bool time = (leaves[i].flags & DATA_PROVIDER_FLAG_TIME) != 0;
		if (!readings[i].value || (time && readings[i].intervalSeconds == 0))
			return true;
	}
	return false;
}

bool prime_differences(CSampler& sampler, std::vector<WatchedLeaf>& leaves)
{
	bool again = false;
	// No early exit once `again` is true: every difference still has to take its starting point in
	// this tick.
	for (WatchedLeaf& leaf : leaves) {
		if ((leaf.flags & DATA_PROVIDER_FLAG_ABSOLUTE) != 0)
			continue;
		Reading reading = sampler.Sample(leaf);
		bool time = (leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0;
		again = again || !reading.value || (time && reading.intervalSeconds == 0);
	}
	return again;
}

} // namespace vantora::host
