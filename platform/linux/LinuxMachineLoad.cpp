// The machine-wide totals of the Linux source: load, pressure, disks and
// network interfaces.
#include "platform/linux/DiskStats.h"
#include "platform/linux/KeptSystemFile.h"
#include "platform/linux/LinuxSystemSource.h"
#include "platform/linux/LoadAvg.h"
#include "platform/linux/NetDev.h"
#include "platform/linux/Pressure.h"
#include "platform/linux/TextFields.h"

#include <time.h>

#include <algorithm>

namespace vantora {

// Answers the machine-wide queries: the clock, load, pressure, disks and network interfaces. The
// file-based ones take one path: a kept system file is read into scratch text, a parser turns that
// into an intermediate record, and only then is the caller's result filled. The first failing
// step's status is returned, except that an absent pressure file becomes B_NOT_SUPPORTED. After a
// failure the load or pressure record is as the caller left it, while the disk and interface lists
// are empty, having been cleared first.
bigtime_t CLinuxSystemSource::SystemTime()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Seconds are widened before the multiplication, and the nanoseconds lose their last three
	// digits: 12 s and 345678901 ns give 12345678.
	return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

status_t CLinuxSystemSource::GetSystemLoad(system_load_info& info)
{
	CScratchText scratch;
	LoadAvg load;
	status_t status = fLoadAvg->Read(scratch.Text(), ReadMode::kOneShot);
	if (status == B_OK)
		status = parse_loadavg(scratch.Text(), load);
	if (status != B_OK)
		return status;
	info = system_load_info();
	// The cast comes before the division, which would otherwise drop the fraction: 157 hundredths
	// give 1.57, not 1.
	for (size_t i = 0; i < 3; i++)
		info.load_average[i] = static_cast<float>(load.hundredths[i]) / 100;
	// Capped while still 64 bits wide, so that a huge count cannot turn negative in the int32.
	info.runnable_tasks = static_cast<int32>(std::min<uint64>(load.runnable, INT32_MAX));
	info.total_tasks = static_cast<int32>(std::min<uint64>(load.tasks, INT32_MAX));
	return B_OK;
}

status_t CLinuxSystemSource::GetPressure(pressure_resource resource, pressure_info& info)
{
	CScratchText scratch;
	PressureTotals totals;
	// The resource is itself the index, so it must lie from 0 to B_PRESSURE_IRQ, the array's last
	// slot.
	status_t status = fPressure[resource]->Read(scratch.Text(), ReadMode::kOneShot);
	// Without the accounting the file is absent, or refuses to be read.
	if (status == B_ENTRY_NOT_FOUND)
		return B_NOT_SUPPORTED;
	if (status == B_OK)
		status = parse_pressure(scratch.Text(), totals);
	if (status != B_OK)
		return status;
	info = pressure_from_totals(totals);
	return B_OK;
}

status_t CLinuxSystemSource::ListDisks(std::vector<disk_info>& disks)
{
	disks.clear();
	CScratchText scratch;
	std::vector<DiskStat> stats;
	status_t status = fDiskStats->Read(scratch.Text(), ReadMode::kToEnd);
	if (status == B_OK)
		status = parse_diskstats(scratch.Text(), stats);
	if (status != B_OK)
		return status;
	// Trims the list in place, so it has to come before the reserve and the loop.
	keep_whole_disks(stats);
	disks.reserve(stats.size());
	for (const DiskStat& stat : stats) {
		disk_info& disk = disks.emplace_back();
		copy_utf8(disk.name, stat.name);
		disk.reads = stat.reads;
		disk.writes = stat.writes;
		// Sectors of 512 bytes whatever the device's own; a wrap past 64
		// bits is a wrap like the counter's.
		disk.read_bytes = stat.sectorsRead * 512;
		disk.written_bytes = stat.sectorsWritten * 512;
		disk.busy_milliseconds = stat.busyMilliseconds;
		// A figure of the moment, unlike the running totals above, so it can fall between two
		// reads.
		disk.in_flight = stat.inFlight;
	}
	return B_OK;
}

status_t CLinuxSystemSource::ListNetworkInterfaces(std::vector<network_info>& interfaces)
{
	interfaces.clear();
	CScratchText scratch;
	std::vector<NetDevEntry> entries;
	status_t status = fNetDev->Read(scratch.Text(), ReadMode::kToEnd);
	if (status == B_OK)
		status = parse_net_dev(scratch.Text(), entries);
	if (status != B_OK)
		return status;
	interfaces.reserve(entries.size());
	for (const NetDevEntry& entry : entries) {
		network_info& info = interfaces.emplace_back();
		copy_utf8(info.name, entry.name);
		info.received_bytes = entry.receivedBytes;
		info.received_packets = entry.receivedPackets;
		info.received_errors = entry.receivedErrors;
		info.received_drops = entry.receivedDrops;
		info.sent_bytes = entry.sentBytes;
		info.sent_packets = entry.sentPackets;
		info.sent_errors = entry.sentErrors;
		info.sent_drops = entry.sentDrops;
	}
	return B_OK;
}

} // namespace vantora
