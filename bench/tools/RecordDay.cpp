// A day of a busy machine's record, made up: what bench/record-dump reads.
//   record_day FILE [TEAMS THREADS [TICKS]]
// writes TICKS ticks of ten seconds (default a day: 8640) of TEAMS teams of
// THREADS threads each (default 1000 4), with every leaf the tree shows of
// them and of the totals, while processes come and go: some of the teams end
// and others take their place (the first, id 1000, lives all day), and at
// each tick a score of short-lived ones is seen once. The values move as a machine's do; the same
// seed gives the same file.
#include "host/record/RecordWriter.h"

#include "framework/DataProvider.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace vantora::host;

const int64_t kStart = 1767225600000000; // 2026-01-01T00:00:00Z
const bigtime_t kStep = 10000000;
const int kCPUs = 12;
// Teams seen at one tick only, as a churn of a few a second leaves them.
const int kShortLived = 20;

typedef std::shared_ptr<const SeriesKey> Key;

Key make_key(const std::string& path, const std::string& displayName, uint32 flags, uint32 unit)
{
	std::string name = path.substr(path.rfind('/') + 1);
	return std::make_shared<const SeriesKey>(SeriesKey{path, name, displayName, flags, unit});
}

struct Team {
	TeamEntry entry;
	Key cpu, memory, threads, areas, images;
	std::vector<Key> threadCPU;
	float resident = 0;
};

class CDay {
public:
	CDay(int teams, int threads) :
		fThreads(threads)
	{
		for (int cpu = 0; cpu < kCPUs; cpu++) {
			fTotals.push_back(make_key("/Total/CPU Usage/CPU " + std::to_string(cpu + 1),
				"CPU Usage", DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT, 0));
		}
		fTotals.push_back(make_key("/Total/CPU Usage/Average", "CPU Usage",
			DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT, 0));
		fTotals.push_back(make_key("/Total/Memory Usage", "Memory Usage",
			DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_PAGES));
		fTotals.push_back(make_key("/Total/Thread Count", "Thread Count", 0, 0));
		fTotals.push_back(make_key("/Total/Team Count", "Team Count", 0, 0));
		for (const char* leaf : {"Used Bytes", "Capacity", "Usage (%)"})
			fTotals.push_back(make_key(std::string("/Volumes/Data/") + leaf, leaf, 0, 0));
		for (const char* leaf : {"1 min", "5 min", "15 min"})
			fTotals.push_back(make_key(std::string("/Load/") + leaf, leaf, 0, 0));
		for (int i = 0; i < teams; i++)
			fTeams.push_back(_MakeTeam(0, 1));
	}

	RecordedTick Tick(int t)
	{
		RecordedTick tick;
		tick.time = kStart + t * kStep + static_cast<int64_t>(fRandom() % 2000);
		tick.interval = t == 0 ? 0 : kStep + static_cast<bigtime_t>(fRandom() % 2000) - 1000;
		tick.cpuCount = kCPUs;
		tick.pageSize = 4096;
		tick.maxPages = 8 << 20;
		// A team in two hundred ends at a tick, another starts, but the
		// first lives all day; the tree lists them by id.
		for (size_t i = 1; i < fTeams.size(); i++) {
			if (fRandom() % 200 == 0)
				fTeams[i] = _MakeTeam(tick.time, fThreads);
		}
		std::sort(fTeams.begin(), fTeams.end(),
			[](const Team& a, const Team& b) { return a.entry.id < b.entry.id; });
		std::vector<Team> passing;
		for (int i = 0; i < kShortLived; i++)
			passing.push_back(_MakeTeam(tick.time, 1));
		for (const Key& key : fTotals)
			tick.values.push_back({key, _Busy(key->flags, tick.interval), tick.interval});
		for (std::vector<Team>* group : {&fTeams, &passing}) {
			for (Team& team : *group)
				_AddTeam(team, tick);
		}
		return tick;
	}

private:
	Team _MakeTeam(int64_t start, int threads)
	{
		Team team;
		team.entry.id = fNextId++;
		team.entry.startTime = start;
		team.entry.user = fNextId % 3 == 0 ? "root" : "www-data";
		team.entry.name = "worker-" + std::to_string(fNextId % 97);
		team.entry.commandLine = "/usr/lib/service/" + team.entry.name + " --config /etc/service/"
			+ std::to_string(fNextId % 13) + ".conf --threads " + std::to_string(threads);
		team.entry.state = 'S';
		std::string folder = "/Teams/" + std::to_string(team.entry.id);
		const std::string& name = team.entry.name;
		team.cpu = make_key(folder + "/CPU Usage", "CPU Usage of " + name,
			DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT, 0);
		team.memory = make_key(folder + "/Memory Usage", "Memory Usage of " + name,
			DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_KB);
		team.threads = make_key(folder + "/Thread Count", "Thread Count of " + name, 0, 0);
		team.areas = make_key(folder + "/Area Count", "Area Count of " + name, 0, 0);
		team.images = make_key(folder + "/Image Count", "Image Count of " + name, 0, 0);
		for (int i = 0; i < threads; i++) {
			std::string thread = std::to_string(team.entry.id + (i == 0 ? 0 : 100000 + fNextId++));
			team.threadCPU.push_back(make_key(folder + "/Threads/" + thread + "/CPU Usage",
				"CPU Usage of " + name, DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT, 0));
		}
		team.resident = static_cast<float>(2000 + fRandom() % 200000);
		return team;
	}

	// Mostly idle, now and then busy, in whole microseconds as CPU time is.
	float _Busy(uint32 flags, bigtime_t interval)
	{
		if ((flags & DATA_PROVIDER_FLAG_TIME) == 0)
			return static_cast<float>(fRandom() % 1000);
		if (fRandom() % 8 != 0)
			return 0;
		return static_cast<float>(fRandom() % (interval > 0 ? interval : 1) / 10000 * 10000);
	}

	void _AddTeam(Team& team, RecordedTick& tick)
	{
		tick.teams.push_back(team.entry);
		bigtime_t interval = tick.interval;
		tick.values.push_back({team.cpu, _Busy(team.cpu->flags, interval), interval});
		if (fRandom() % 4 == 0)
			team.resident += static_cast<float>(static_cast<int>(fRandom() % 64) - 32) * 4;
		tick.values.push_back({team.memory, team.resident, 0});
		tick.values.push_back({team.threads, static_cast<float>(team.threadCPU.size()), 0});
		tick.values.push_back({team.areas, 40.0f + static_cast<float>(team.entry.id % 20), 0});
		tick.values.push_back({team.images, 8.0f + static_cast<float>(team.entry.id % 5), 0});
		for (const Key& thread : team.threadCPU)
			tick.values.push_back({thread, _Busy(thread->flags, interval), interval});
	}

	int fThreads;
	std::mt19937 fRandom{2026};
	int32 fNextId = 1000;
	std::vector<Key> fTotals;
	std::vector<Team> fTeams;
};

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2 && argc != 4 && argc != 5) {
		fprintf(stderr, "usage: record_day FILE [TEAMS THREADS [TICKS]]\n");
		return 2;
	}
	int teams = argc > 2 ? atoi(argv[2]) : 1000;
	int threads = argc > 3 ? atoi(argv[3]) : 4;
	int ticks = argc > 4 ? atoi(argv[4]) : 8640;
	CDay day(teams, threads);
	CRecordWriter writer;
	std::string error;
	if (!writer.Open(argv[1], error)) {
		fprintf(stderr, "record_day: %s\n", error.c_str());
		return 1;
	}
	for (int t = 0; t < ticks; t++) {
		if (!writer.Append(day.Tick(t), error)) {
			fprintf(stderr, "record_day: %s\n", error.c_str());
			return 1;
		}
	}
	if (!writer.Finish(error)) {
		fprintf(stderr, "record_day: %s\n", error.c_str());
		return 1;
	}
	return 0;
}
