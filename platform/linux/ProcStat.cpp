#include "platform/linux/ProcStat.h"

#include "platform/linux/TextFields.h"

#include <algorithm>

namespace vantora {

namespace {

// user nice system idle iowait irq softirq steal guest guest_nice. Guest
// time is already part of user and nice (kernel/sched/cputime.c), and idle
// and iowait are not work.
status_t parse_cpu_times(std::string_view rest, uint64& active)
{
	constexpr bool kIsActive[] = {true, true, true, false, false, true, true, true};
	active = 0;
	size_t count = 0;
	for (std::string_view field = next_field(rest); !field.empty(); field = next_field(rest)) {
		uint64 ticks;
		if (!parse_uint64(field, ticks))
			return B_BAD_DATA;
		if (count < std::size(kIsActive) && kIsActive[count])
			active += ticks;
		count++;
	}
	// Kernels before 2.6.11 stop after softirq or earlier; four is the least.
	return count >= 4 ? B_OK : B_BAD_DATA;
}

} // namespace

status_t parse_proc_stat(std::string_view text, ProcStat& stat)
{
	stat = ProcStat();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view label = next_field(line);
		if (label == "btime") {
			if (!parse_uint64(next_field(line), stat.bootTime))
				return B_BAD_DATA;
			continue;
		}
		if (label.size() <= 3 || label.substr(0, 3) != "cpu")
			continue;
		uint64 number;
		CpuTicks cpu;
		if (!parse_uint64(label.substr(3), number) || number > UINT32_MAX
			|| parse_cpu_times(line, cpu.active) != B_OK)
			return B_BAD_DATA;
		cpu.number = static_cast<uint32>(number);
		stat.cpus.push_back(cpu);
	}
	if (stat.cpus.empty())
		return B_BAD_DATA;
	auto byNumber = [](const CpuTicks& a, const CpuTicks& b) { return a.number < b.number; };
	if (!std::is_sorted(stat.cpus.begin(), stat.cpus.end(), byNumber))
		std::sort(stat.cpus.begin(), stat.cpus.end(), byNumber);
	auto sameNumber = [](const CpuTicks& a, const CpuTicks& b) { return a.number == b.number; };
	if (std::adjacent_find(stat.cpus.begin(), stat.cpus.end(), sameNumber) != stat.cpus.end())
		return B_BAD_DATA;
	return B_OK;
}

} // namespace vantora
