// What one tick of `vantora serve` measured, as every reader sees it: built
// by the sampling thread, then shared read-only, so any number of scrapes
// and pages cost no sampling and all see the same values.
#ifndef VANTORA_HOST_SERVE_SERVED_TICK_H
#define VANTORA_HOST_SERVE_SERVED_TICK_H

#include "host/format/ReadingFormat.h"

#include <SupportDefs.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vantora::host {

struct ServedCPU {
	std::string name; // "CPU 1"
	std::string label; // "1"
	std::optional<double> percent;
	double busySeconds = 0; // accumulated since the server started
};

struct ServedVolume {
	std::string name;
	std::string label; // its name as a label value
	std::optional<double> usedBytes;
	std::optional<double> capacityBytes;
	std::optional<double> usedRatio;
};

struct ServedThread {
	thread_id id = -1;
	std::string name;
	std::string label; // its name as a label value
	std::optional<double> cpuPercent;
	double cpuSeconds = 0;
	bool selected = false; // exported: named by --select
};

struct ServedTeam {
	team_id id = -1;
	std::string name;
	std::string label; // its name as a label value
	std::string user; // its owner's name, as a label value; empty where unknown
	std::optional<double> cpuPercent;
	double cpuSeconds = 0; // accumulated from the team's first sample
	double userSeconds = 0; // of cpuSeconds, in user and in system mode
	double systemSeconds = 0;
	std::optional<double> memoryBytes;
	std::optional<double> threads;
	bool exported = false; // in /metrics this tick
	bool selected = false; // named by --select
	std::vector<ServedThread> threadList; // sampled for the page or --select
};

// A program is its executable file: teams of one file are one program,
// whatever they are called, and two files that display alike are two.
struct ServedProgram {
	std::string label; // its name as a label value; "other" for the rest
	// What tells apart programs that display alike: "DEVICE:INODE" of the
	// file, "name" where the file is unknown, "other" for the rest.
	std::string executable;
	double userSeconds = 0; // since it was first seen, its ended teams' included
	double systemSeconds = 0;
	double memoryBytes = 0;
	int64_t teams = 0;
	int64_t threads = 0; // of the teams whose count was sampled
	std::optional<double> oldestStart; // seconds since the epoch
};

// A leaf of a branch that has no families of its own, as /metrics exports
// it: its value in base units (bytes for sizes, 0 to 1 for fractions).
struct ServedBranchLeaf {
	std::string branch;
	std::vector<std::string> between; // its path between the branch and its name
	std::string name;
	uint32 flags = 0;
	uint32 unit = 0;
	std::optional<double> value;
	std::optional<double> percent; // as the host shows it, for a time or a share
	double summed = 0; // for a CPU time or a rate: BranchLeaf::summed
};

struct ServeHealth {
	uint64_t ticks = 0;
	uint64_t overruns = 0; // ticks that took longer than the interval
	double tickSeconds = 0; // the last tick's sampling time
	double lateSeconds = 0; // how much later than planned it began
	size_t teamsSampled = 0;
	size_t teamsExported = 0;
};

// The server's own process, as every exporter names its families.
struct ServedProcess {
	std::optional<double> cpuSeconds;
	std::optional<double> residentBytes;
	std::optional<double> openDescriptors;
	std::optional<double> maxDescriptors;
	std::optional<double> startTime; // seconds since the epoch
};

// How long the ticks took since the server started, as a histogram.
struct TickDurations {
	static constexpr std::array<double, 6> kBounds{0.01, 0.05, 0.1, 0.5, 1, 5}; // seconds
	std::array<uint64_t, kBounds.size()> atMost{}; // ticks that took at most each bound
	uint64_t count = 0;
	double sum = 0;

	void Observe(double seconds);
};

// The system's teams by what they are doing, in the order of team_state.
struct TeamStates {
	static constexpr std::array<const char*, 5> kNames{
		"running", "sleeping", "disk_wait", "stopped", "zombie"};
	std::array<int64_t, kNames.size()> teams{};
};

struct ServedTick {
	uint64_t sequence = 0;
	WallTime time;
	double intervalSeconds = 0; // since the previous tick
	std::vector<ServedCPU> cpus;
	std::optional<double> averagePercent;
	double allBusySeconds = 0; // every CPU's, summed
	std::optional<double> memoryUsedBytes;
	std::optional<double> memoryTotalBytes;
	std::optional<double> threadCount;
	std::optional<double> teamCount;
	std::vector<ServedVolume> volumes;
	std::vector<ServedTeam> teams; // by CPU, the busiest first; every team held
	// The top programs by CPU and by memory of the tick, then "other", the
	// rest summed: its counters carry what the rest used while they were
	// in it, so that the sums over all programs keep adding up.
	std::vector<ServedProgram> programs;
	std::vector<ServedBranchLeaf> branchLeaves; // the exported ones, branch by branch
	// By branch: its leaves left out of /metrics by the cap on its series.
	std::map<std::string, size_t> branchSeriesDropped;
	ServeHealth health;
	ServedProcess process;
	TickDurations tickDurations;
	std::optional<TeamStates> teamStates;
	std::optional<WallTime> finished; // when the tick's sampling ended
	// The readings of the tick, as `get --json` gives them.
	nlohmann::ordered_json readings = nlohmann::ordered_json::array();
};

} // namespace vantora::host

#endif
