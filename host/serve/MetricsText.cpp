/*
 * Turns one served tick, the number of open streams and the request counts into the text a
 * Prometheus scrape reads. metrics_text() declares families in a CFamilies and fills them with
 * samples; add_branch_families() adds those named after branch leaves once the system, team and
 * program families hold their names. CFamilies::Text() then counts the samples, appends that count
 * as a family of its own and serializes the lot, which empties the families, so it has to come
 * last. Nothing is kept here between calls: the running sums arrive with the tick.
 */
#include "host/serve/MetricsText.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include "host/format/SystemText.h"
#include "host/serve/BranchMetrics.h"
#include "host/serve/LabelValue.h"

#include "platform/internal/SystemSource.h"

#include <chrono>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <set>

namespace vantora::host {

// Has to match what TextSerializer writes: 0.0.4 is the version of the Prometheus text format, by
// which a scraper chooses its parser.
const char* const kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

typedef std::vector<ClientMetric::Label> Labels;

// Keeps families in the order they were added. A reference from Add() can be filled until Text()
// is called, even after further calls of Add(), which lets one loop fill several families side by
// side.
class CFamilies {
public:
	// Does not look for an equal name. A name used twice would make the exposition invalid, so a
	// caller whose names come from data asks Has() first.
	MetricFamily& Add(const std::string& name, MetricType type, std::string help)
	{
		fFamilies.push_back({name, std::move(help), type, {}});
		return fFamilies.back();
	}

	// Finds a family without samples too: a name is taken from its Add() on, whether or not the
	// tick had a value for it.
	bool Has(const std::string& name) const
	{
		for (const MetricFamily& family : fFamilies) {
			if (family.name == name)
				return true;
		}
		return false;
	}

	// A value that the tick did not give leaves no sample.
	static void Put(MetricFamily& family, std::optional<double> value, Labels labels = {})
	{
		if (!value)
			return;
		ClientMetric metric;
		metric.label = std::move(labels);
		// The serializer reads the member that fits the family's type, so a counter's value stored
		// in the gauge would be written as 0. Histograms cannot go through here; metrics_text()
		// builds its one by hand.
		if (family.type == MetricType::Counter)
			metric.counter.value = *value;
		else
			metric.gauge.value = *value;
		family.metric.push_back(std::move(metric));
	}

	std::string Text()
	{
		// Starts at 1 because the count is taken before its own family is added. With one gauge
		// family of two samples and one histogram of three buckets, the result is 1 + 2 + (3 + 2)
		// = 8.
		size_t series = 1; // this family's own sample
		for (const MetricFamily& family : fFamilies) {
			for (const ClientMetric& metric : family.metric) {
				// A histogram's buckets, sum and count are a series each.
				series += family.type == MetricType::Histogram ? metric.histogram.bucket.size() + 2
															   : 1;
			}
		}
		Put(Add("vantora_serve_series_exported", MetricType::Gauge,
				"Samples in this exposition, this one included."),
			static_cast<double>(series));
		// Serialize() takes a vector, so the families are moved over from the deque, sparing a
		// copy of their labels and samples. What stays behind is moved-from and not to be read.
		std::vector<MetricFamily> all(
			std::make_move_iterator(fFamilies.begin()), std::make_move_iterator(fFamilies.end()));
		return prometheus::TextSerializer().Serialize(all);
	}

private:
	// A deque, so that the families being filled stay where they are.
	std::deque<MetricFamily> fFamilies;
};

std::string team_label(team_id id)
{
	return std::to_string(id);
}

// Takes the labels by value, so the caller's set stays without a mode and can serve the next
// family.
Labels with_mode(Labels labels, const char* mode)
{
	labels.push_back({"mode", mode});
	return labels;
}

// The leaves of the branches without families of their own, named by the
// documented rule; after the server's own families, which keep their names.
void add_branch_families(CFamilies& families, const ServedTick& tick)
{
	// Both maps are keyed by family name. The first holds only families added by this function,
	// which tells them apart from those Has() finds; the second holds the path labels already used
	// in each.
	std::map<std::string, MetricFamily*> made;
	std::map<std::string, std::set<std::string>> paths;
	for (const ServedBranchLeaf& leaf : tick.branchLeaves) {
		BranchFamilyName name = branch_family_name(leaf);
		auto family = made.find(name.family);
		if (family == made.end()) {
			// The name belongs to a family added before this function ran. Its leaves are left
			// out, since mixing them in would give that family samples of another meaning.
			if (families.Has(name.family))
				continue;
			// The first leaf of a family settles its type and help text for the leaves that
			// follow. The time flag is tested before the counter, so a leaf with both is described
			// in CPU seconds.
			bool time = (leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0;
			std::string help = "\"" + valid_utf8(leaf.name) + "\" of the branch /"
				+ valid_utf8(leaf.branch) + " of the counter tree"
				+ (time                ? ", in CPU seconds summed since the server started."
						: name.counter ? ", a rate summed back into its counter since the server "
										 "started; rate() gives it per second."
									   : ".");
			family = made.emplace(name.family,
							 &families.Add(name.family,
								 name.counter ? MetricType::Counter : MetricType::Gauge, help))
						 .first;
		}
		std::string path = branch_path_label(leaf);
		// The first leaf with a path wins. A second sample with the same name and labels would be
		// a duplicate series, which the exposition must not contain.
		if (!paths[name.family].insert(path).second)
			continue;
		Labels labels;
		// A leaf with nothing between gets no path label, yet its path was still recorded above,
		// so a second such leaf with the same path is dropped as well.
		if (!leaf.between.empty())
			labels.push_back({"path", path});
		CFamilies::Put(*family->second,
			name.counter ? std::optional<double>(leaf.summed) : leaf.value, std::move(labels));
	}
}

} // namespace

std::string metrics_text(const ServedTick& tick, size_t streams, const RequestCounts& requests)
{
	CFamilies families;

	MetricFamily& cpuBusy = families.Add("vantora_cpu_busy_seconds_total", MetricType::Counter,
		"Busy time of one CPU in seconds of that CPU, summed from /Total/CPU Usage/CPU n since "
		"the server started; rate() is the CPU's busy share (0 to 1).");
	// This reference and those like it below stay valid while more families are added.
	for (const ServedCPU& cpu : tick.cpus)
		CFamilies::Put(cpuBusy, cpu.busySeconds, {{"cpu", cpu.label}});
	CFamilies::Put(families.Add("vantora_cpus_busy_seconds_total", MetricType::Counter,
					   "Busy time of all CPUs in CPU seconds: /Total/CPU Usage/Average multiplied "
					   "back by the CPU count; rate() is the number of CPUs kept busy."),
		tick.allBusySeconds);
	CFamilies::Put(families.Add("vantora_cpus", MetricType::Gauge,
					   "CPUs in /Total/CPU Usage, from the server's start on."),
		static_cast<double>(tick.cpus.size()));
	CFamilies::Put(families.Add("vantora_memory_used_bytes", MetricType::Gauge,
					   "Used memory in bytes: /Total/Memory Usage (pages) times the page size."),
		tick.memoryUsedBytes);
	CFamilies::Put(families.Add("vantora_memory_total_bytes", MetricType::Gauge,
					   "Memory the system has, in bytes."),
		tick.memoryTotalBytes);
	CFamilies::Put(families.Add("vantora_threads", MetricType::Gauge,
					   "Threads on the system: /Total/Thread Count."),
		tick.threadCount);
	CFamilies::Put(families.Add("vantora_teams", MetricType::Gauge,
					   "Teams (processes) on the system: /Total/Team Count."),
		tick.teamCount);

	MetricFamily& volumeUsed = families.Add("vantora_volume_used_bytes", MetricType::Gauge,
		"Used space of a volume in bytes: /Volumes/V/Used Bytes (MiB) times 2^20.");
	MetricFamily& volumeCapacity = families.Add("vantora_volume_capacity_bytes", MetricType::Gauge,
		"Capacity of a volume in bytes: /Volumes/V/Capacity (MiB) times 2^20.");
	MetricFamily& volumeRatio = families.Add("vantora_volume_used_ratio", MetricType::Gauge,
		"Used fraction of a volume, 0 to 1: /Volumes/V/Usage (%).");
	// The three families are declared before the loop because the text format wants the samples of
	// a family together: one pass over the volumes appends to each of them in turn.
	for (const ServedVolume& volume : tick.volumes) {
		CFamilies::Put(volumeUsed, volume.usedBytes, {{"volume", volume.label}});
		CFamilies::Put(volumeCapacity, volume.capacityBytes, {{"volume", volume.label}});
		CFamilies::Put(volumeRatio, volume.usedRatio, {{"volume", volume.label}});
	}

	MetricFamily& teamCPU = families.Add("vantora_team_cpu_seconds_total", MetricType::Counter,
		"CPU time of a team in CPU seconds by mode (user, system), summed from /Teams/T/CPU "
		"Usage (per CPU, multiplied back by the CPU count) from the team's first sample; rate() "
		"is the CPUs it keeps busy. Only the top teams by CPU and by memory and the selected ones "
		"are exported.");
	MetricFamily& teamMemory = families.Add("vantora_team_memory_bytes", MetricType::Gauge,
		"Resident memory of a team in bytes: /Teams/T/Memory Usage (KiB) times 1024.");
	MetricFamily& teamThreads = families.Add(
		"vantora_team_threads", MetricType::Gauge, "Threads of a team: /Teams/T/Thread Count.");
	MetricFamily& threadCPU = families.Add("vantora_thread_cpu_seconds_total", MetricType::Counter,
		"CPU time of a selected thread in CPU seconds, summed from "
		"/Teams/T/Threads/H/CPU Usage (per CPU, multiplied back by the CPU count).");
	for (const ServedTeam& team : tick.teams) {
		// Leaves out the team's threads too, so a selected thread is exported only when its team
		// is.
		if (!team.exported)
			continue;
		// Shared by the team's families. The CPU family adds a mode to a copy: a team with 3 user
		// and 1 system seconds gives two samples, 3 with mode="user" and 1 with mode="system".
		Labels labels{{"team", team_label(team.id)}, {"name", team.label}, {"user", team.user}};
		CFamilies::Put(teamCPU, team.userSeconds, with_mode(labels, "user"));
		CFamilies::Put(teamCPU, team.systemSeconds, with_mode(labels, "system"));
		CFamilies::Put(teamMemory, team.memoryBytes, labels);
		CFamilies::Put(teamThreads, team.threads, labels);
		for (const ServedThread& thread : team.threadList) {
			// Here the label "name" is the thread's, not the team's; the team is told by its id,
			// which joins these series to the team's own.
			if (thread.selected) {
				CFamilies::Put(threadCPU, thread.cpuSeconds,
					{{"team", team_label(team.id)}, {"thread", std::to_string(thread.id)},
						{"name", thread.label}});
			}
		}
	}

	MetricFamily& programCPU = families.Add("vantora_program_cpu_seconds_total",
		MetricType::Counter,
		"CPU time of every team of a program in CPU seconds by mode, the ended ones included. A "
		"program is its executable file (the label executable, DEVICE:INODE, or \"name\" where "
		"the file is unknown); the top programs by CPU and by memory are exported, "
		"the rest summed as name=\"other\",executable=\"other\".");
	MetricFamily& programMemory = families.Add("vantora_program_memory_bytes", MetricType::Gauge,
		"Resident memory of a program's running teams in bytes.");
	MetricFamily& programTeams
		= families.Add("vantora_program_teams", MetricType::Gauge, "Running teams of a program.");
	MetricFamily& programThreads = families.Add("vantora_program_threads", MetricType::Gauge,
		"Threads of a program's running teams, of those whose count the tick sampled.");
	MetricFamily& programStart = families.Add("vantora_program_oldest_start_time_seconds",
		MetricType::Gauge, "When a program's oldest running team started, since the epoch.");
	for (const ServedProgram& program : tick.programs) {
		// Two programs of the same name stay separate series through the executable label.
		Labels labels{{"name", program.label}, {"executable", program.executable}};
		CFamilies::Put(programCPU, program.userSeconds, with_mode(labels, "user"));
		CFamilies::Put(programCPU, program.systemSeconds, with_mode(labels, "system"));
		CFamilies::Put(programMemory, program.memoryBytes, labels);
		// Converted counts are not optional, so a program without running teams still leaves a
		// sample of 0 here and in the threads family.
		CFamilies::Put(programTeams, static_cast<double>(program.teams), labels);
		CFamilies::Put(programThreads, static_cast<double>(program.threads), labels);
		CFamilies::Put(programStart, program.oldestStart, labels);
	}

	// Without team states the family is not declared at all, rather than showing zeros that nobody
	// counted.
	if (tick.teamStates) {
		MetricFamily& states = families.Add("vantora_teams_by_state", MetricType::Gauge,
			"Teams (processes) on the system by what their main thread is doing.");
		// kNames and teams are parallel: the count at index i belongs to the state named at index
		// i, so their orders must change together.
		for (size_t i = 0; i < TeamStates::kNames.size(); i++) {
			CFamilies::Put(states, static_cast<double>(tick.teamStates->teams[i]),
				{{"state", TeamStates::kNames[i]}});
		}
	}

	// Comes after the families above so that Has() finds their names and they win over a branch
	// leaf of the same name.
	add_branch_families(families, tick);

	const ServedProcess& process = tick.process;
	CFamilies::Put(families.Add("process_cpu_seconds_total", MetricType::Counter,
					   "User and system CPU time of the server, in seconds."),
		process.cpuSeconds);
	CFamilies::Put(families.Add("process_resident_memory_bytes", MetricType::Gauge,
					   "Resident memory of the server, in bytes."),
		process.residentBytes);
	CFamilies::Put(
		families.Add("process_open_fds", MetricType::Gauge, "Descriptors the server has open."),
		process.openDescriptors);
	CFamilies::Put(families.Add("process_max_fds", MetricType::Gauge,
					   "The limit on the server's open descriptors."),
		process.maxDescriptors);
	CFamilies::Put(families.Add("process_start_time_seconds", MetricType::Gauge,
					   "When the server started, in seconds since the epoch."),
		process.startTime);
	// The facts are in the labels, and the constant 1 lets a query multiply another series by this
	// one to attach them.
	CFamilies::Put(families.Add("vantora_build_info", MetricType::Gauge,
					   "Always 1: the server's version and where it reads the system from."),
		1.0, {{"version", VANTORA_VERSION}, {"source", system_source_description()}});

	const ServeHealth& health = tick.health;
	if (tick.finished) {
		// The duration is converted to seconds as a double, which keeps the fraction: 1500 ms past
		// the epoch gives 1.5.
		CFamilies::Put(families.Add("vantora_serve_last_tick_time_seconds", MetricType::Gauge,
						   "When the last tick finished, in seconds since the epoch; "
						   "time() - this is how stale the values are."),
			std::chrono::duration<double>(tick.finished->time_since_epoch()).count());
	}
	{
		MetricFamily& durations = families.Add("vantora_serve_tick_seconds", MetricType::Histogram,
			"How long ticks took to sample, since the server started.");
		const TickDurations& ticks = tick.tickDurations;
		ClientMetric metric;
		metric.histogram.sample_count = ticks.count;
		metric.histogram.sample_sum = ticks.sum;
		// Buckets are cumulative in this format, so atMost[i] has to include the ticks of all
		// smaller bounds. Ticks of 1, 2 and 5 seconds against bounds of 2 and 4 would give 2 and
		// 2, then 3 for infinity.
		for (size_t i = 0; i < TickDurations::kBounds.size(); i++)
			metric.histogram.bucket.push_back({ticks.atMost[i], TickDurations::kBounds[i]});
		// Holds every tick, so it equals sample_count. Being in the list, it is also counted by
		// Text() as a series.
		metric.histogram.bucket.push_back({ticks.count, std::numeric_limits<double>::infinity()});
		durations.metric.push_back(std::move(metric));
	}
	CFamilies::Put(families.Add("vantora_serve_tick_duration_seconds", MetricType::Gauge,
					   "How long the last tick took to sample."),
		health.tickSeconds);
	CFamilies::Put(families.Add("vantora_serve_tick_late_seconds", MetricType::Gauge,
					   "How much later than planned the last tick began."),
		health.lateSeconds);
	CFamilies::Put(families.Add("vantora_serve_ticks_total", MetricType::Counter,
					   "Ticks since the server started."),
		static_cast<double>(health.ticks));
	CFamilies::Put(families.Add("vantora_serve_tick_overruns_total", MetricType::Counter,
					   "Ticks that took longer than the interval."),
		static_cast<double>(health.overruns));
	CFamilies::Put(families.Add("vantora_serve_teams_sampled", MetricType::Gauge,
					   "Teams sampled at the last tick."),
		static_cast<double>(health.teamsSampled));
	CFamilies::Put(families.Add("vantora_serve_teams_exported", MetricType::Gauge,
					   "Teams exported at the last tick."),
		static_cast<double>(health.teamsExported));
	MetricFamily& dropped = families.Add("vantora_serve_branch_series_dropped", MetricType::Gauge,
		"Leaves of a branch left out of this exposition by the cap on each branch's series "
		"(--max-series-per-branch).");
	// Goes through label_value() so that two branches whose names differ only in invalid bytes
	// keep separate series.
	for (const auto& [branch, count] : tick.branchSeriesDropped)
		CFamilies::Put(dropped, static_cast<double>(count), {{"branch", label_value(branch)}});
	CFamilies::Put(families.Add("vantora_serve_streams", MetricType::Gauge,
					   "Page streams (/api/stream) open now."),
		static_cast<double>(streams));
	MetricFamily& answered = families.Add("vantora_serve_requests_total", MetricType::Counter,
		"Requests answered since the server started, by path (\"other\" for any not served) "
		"and status.");
	// The key pairs a path with a status, so one path has a series for each status it was answered
	// with: ("other", 404) counted 3 times becomes path="other",status="404" with the value 3.
	for (const auto& [request, count] : requests) {
		CFamilies::Put(answered, static_cast<double>(count),
			{{"path", request.first}, {"status", std::to_string(request.second)}});
	}
	return families.Text();
}

} // namespace vantora::host
