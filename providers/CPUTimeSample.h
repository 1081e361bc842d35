// What the team and thread CPU providers share: the number of CPUs from the
// host's snapshot, a record's total CPU time, and the time used since the
// previous sample spread over the CPUs.
#ifndef VANTORA_PROVIDERS_CPU_TIME_SAMPLE_H
#define VANTORA_PROVIDERS_CPU_TIME_SAMPLE_H

#include <SupportDefs.h>

// What a CPU provider stores while it has no starting point. A total of 0 is
// a starting point like any other: under the kernel's 10 ms accounting many
// idle teams and threads have used none yet.
const bigtime_t kNoStartingPoint = -1;

// False when the snapshot fails or counts no CPU, which nothing could be
// divided by.
bool snapshot_cpu_count(int32& cpuCount);

// user + kernel; false for negative times or a sum past 64 bits, which no
// sound record holds.
bool cpu_time_total(bigtime_t user, bigtime_t kernel, bigtime_t& total);

// (total - previous) / cpuCount in whole microseconds, truncated; 0 when the
// total went backwards, as it does when a newer team or thread took the id.
// Both totals are 0 or more and cpuCount is positive.
float cpu_time_per_cpu(bigtime_t total, bigtime_t previous, int32 cpuCount);

#endif
