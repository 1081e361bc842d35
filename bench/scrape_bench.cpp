// What a scrape's text costs at 400 series: the exposition made by the
// server's serializer, and gzipped, against a floor that writes the same
// lines with std::to_chars into one reserved string. The server makes the
// text and the gzip once a tick, for every client that asks.
#include "host/serve/GzipBody.h"
#include "host/serve/MetricsText.h"

#include <benchmark/benchmark.h>

#include <charconv>

namespace {

using vantora::host::ServedTick;

// 16 CPUs, 4 volumes, 55 teams and 20 programs with "other": with the
// server's own families, some 400 series.
ServedTick tick_of_400_series()
{
	ServedTick tick;
	tick.sequence = 100;
	for (int i = 0; i < 16; i++)
		tick.cpus.push_back({"CPU " + std::to_string(i + 1), std::to_string(i), 12.5, 1234.5 * i});
	for (int i = 0; i < 4; i++)
		tick.volumes.push_back(
			{"volume" + std::to_string(i), "volume" + std::to_string(i), 1e9 * i, 2e12, 0.25});
	// Ids run from 1000 to 1000 + 54 * 37 = 2998 without a repeat, so each team has a label set of
	// its own, while the user names cycle through three.
	for (int i = 0; i < 55; i++) {
		vantora::host::ServedTeam team;
		team.id = 1000 + i * 37;
		team.label = team.name = "program-" + std::to_string(i);
		team.user = "user" + std::to_string(i % 3);
		team.cpuPercent = 1.5 * i;
		team.userSeconds = 100.25 * i;
		team.systemSeconds = 10.5 * i;
		team.memoryBytes = 1048576.0 * i;
		team.threads = i % 7 + 1;
		team.exported = true;
		tick.teams.push_back(team);
	}
	for (int i = 0; i < 21; i++) {
		vantora::host::ServedProgram program;
		program.label = i < 20 ? "program-" + std::to_string(i) : "other";
		program.executable = i < 20 ? "65024:" + std::to_string(1000000 + i) : "other";
		program.userSeconds = 500.5 * i;
		program.systemSeconds = 50.5 * i;
		program.memoryBytes = 4194304.0 * i;
		program.teams = i + 1;
		program.threads = 3 * i + 1;
		program.oldestStart = 1.7e9 + i;
		tick.programs.push_back(program);
	}
	tick.teamStates = vantora::host::TeamStates{};
	return tick;
}

void BM_MetricsText(benchmark::State& state)
{
	ServedTick tick = tick_of_400_series();
	for (auto _ : state)
		benchmark::DoNotOptimize(vantora::host::metrics_text(tick, 0));
	// Made once more outside the timed loop, so that counting its bytes and lines adds nothing to
	// the measured time.
	const std::string text = vantora::host::metrics_text(tick, 0);
	size_t series = 0;
	// Each step lands just past a newline, so the text must end with one: otherwise find gives
	// npos, which wraps to 0 when 1 is added, and the walk starts over. For "# a\nb 1\n" it visits
	// offsets 0 and 4, counts one series and stops at 8.
	for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
		if (text[line] != '#')
			series++;
	}
	state.counters["bytes"] = static_cast<double>(text.size());
	state.counters["series"] = static_cast<double>(series);
}
BENCHMARK(BM_MetricsText);

void BM_MetricsGzip(benchmark::State& state)
{
	// The text is ready before the loop, so only the compression is timed. The bytes counter here
	// is the compressed size, where BM_MetricsText gives the plain one.
	const std::string text = vantora::host::metrics_text(tick_of_400_series(), 0);
	for (auto _ : state)
		benchmark::DoNotOptimize(vantora::host::gzip_text(text));
	state.counters["bytes"] = static_cast<double>(vantora::host::gzip_text(text).size());
}
BENCHMARK(BM_MetricsGzip);

// The floor: the same team and program lines, numbers by std::to_chars,
// no families, HELP or escaping.
void BM_FloorText(benchmark::State& state)
{
	ServedTick tick = tick_of_400_series();
	for (auto _ : state) {
		// A fresh string in each pass keeps its allocation in the measured cost; the reserve
		// spares regrowth while the text fits in 64 KiB.
		std::string out;
		out.reserve(64 * 1024);
		char number[32];
		auto put = [&](const char* name, const std::string& labels, double value) {
			out += name;
			out += '{';
			out += labels;
			out += "} ";
			// The shortest form of a double takes at most 24 characters, so the buffer holds it
			// and the error code can be left unread. No terminator is written, hence the append by
			// range.
			auto end = std::to_chars(number, number + sizeof number, value).ptr;
			out.append(number, end);
			out += '\n';
		};
		for (const auto& team : tick.teams) {
			std::string labels = "team=\"" + std::to_string(team.id) + "\",name=\"" + team.label
				+ "\",user=\"" + team.user + "\"";
			put("vantora_team_cpu_seconds_total", labels + ",mode=\"user\"", team.userSeconds);
			put("vantora_team_cpu_seconds_total", labels + ",mode=\"system\"", team.systemSeconds);
			// Dereferenced unchecked, as the threads are below: tick_of_400_series sets both for
			// every team.
			put("vantora_team_memory_bytes", labels, *team.memoryBytes);
			put("vantora_team_threads", labels, *team.threads);
		}
		// Six lines per program, 21 * 6 = 126, after the teams' 55 * 4 = 220: 346 lines a pass.
		for (const auto& program : tick.programs) {
			std::string labels
				= "name=\"" + program.label + "\",executable=\"" + program.executable + "\"";
			put("vantora_program_cpu_seconds_total", labels + ",mode=\"user\"",
				program.userSeconds);
			put("vantora_program_cpu_seconds_total", labels + ",mode=\"system\"",
				program.systemSeconds);
			put("vantora_program_memory_bytes", labels, program.memoryBytes);
			put("vantora_program_teams", labels, static_cast<double>(program.teams));
			put("vantora_program_threads", labels, static_cast<double>(program.threads));
			put("vantora_program_oldest_start_time_seconds", labels, *program.oldestStart);
		}
		benchmark::DoNotOptimize(out);
	}
}
BENCHMARK(BM_FloorText);

} // namespace
