/*
 * Prints recorded ticks as text, JSON or CSV. run_dump turns the time bounds into microseconds,
 * picks the files whose day can matter and hands them one by one to a single CDumper, which
 * carries the path answers, the matches and the CSV header state from file to file. For each file
 * the dumper skips blocks outside the bounds, decodes the others and prints their ticks through
 * _Values or _Teams. Only after the last file can run_dump tell which paths matched nothing.
 */
#include "host/cli/CommandSupport.h"

#include "host/core/PathPattern.h"
#include "host/format/ReadingFormat.h"
#include "host/format/SystemText.h"
#include "host/record/RecordFolder.h"
#include "host/record/RecordReader.h"
#include "host/record/RecordTime.h"

#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace vantora::cli {

namespace {

struct DumpOptions {
	std::string source; // a folder of day files, or one file
	std::string from;
	std::string to;
	std::vector<std::string> paths;
	bool json = false;
	bool csv = false;
	bool teams = false;
};

int64_t wall_microseconds()
{
	using namespace std::chrono;
	return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

host::WallTime wall_time(int64_t microseconds)
{
	return host::WallTime(std::chrono::microseconds(microseconds));
}

class CDumper {
public:
	CDumper(const DumpOptions& options, int64_t from, int64_t to) :
		fOptions(options),
		fFrom(from),
		fTo(to)
	{
		for (const std::string& path : options.paths) {
			fPatterns.emplace_back(path);
			// What every path it takes begins with: its components up to the
			// first "*".
			std::string prefix;
			for (const std::string& component : fPatterns.back().Components()) {
				if (component == "*")
					break;
				prefix += "/" + component;
			}
			fPrefixes.push_back(prefix);
		}
		fMatched.assign(fPatterns.size(), false);
	}

	// False when the file could not be read at all.
	bool DumpFile(const std::string& path);
	const std::vector<bool>& Matched() const { return fMatched; }

private:
	// Whether the paths given take `path`, asked once a path.
	bool _Selected(std::string_view path);
	void _Values(const host::DecodedBlock& block, const host::DecodedTick& tick);
	void _Teams(const host::DecodedBlock& block, const host::DecodedTick& tick);

	// Held by reference, so the options must outlive the dumper.
	const DumpOptions& fOptions;
	int64_t fFrom;
	int64_t fTo;
	// A folder stands for everything recorded below it.
	std::vector<host::CPathPattern> fPatterns;
	std::vector<std::string> fPrefixes;
	// One flag for each path given, in the same order, as run_dump reads them by index.
	std::vector<bool> fMatched;
	// With std::equal_to<> this lets `find` take a string_view without building a string for each
	// lookup. A string and a view of the same text have the same hash.
	struct TextHash {
		using is_transparent = void;
		size_t operator()(std::string_view text) const
		{
			return std::hash<std::string_view>()(text);
		}
	};
	std::unordered_map<std::string, bool, TextHash, std::equal_to<>> fSelected;
	bool fHeaderDone = false;
};

bool CDumper::_Selected(std::string_view path)
{
	auto known = fSelected.find(path);
	if (known != fSelected.end())
		return known->second;
	std::vector<std::string> components = host::split_counter_path(std::string(path));
	bool selected = false;
	// The loop does not stop at the first match, since each pattern that covers the path needs its
	// flag set, or run_dump would report it as not recorded. Answering later calls from fSelected
	// is enough because the flags are never cleared.
	for (size_t i = 0; i < fPatterns.size(); i++) {
		if (fPatterns[i].Covers(components)) {
			fMatched[i] = true;
			selected = true;
		}
	}
	fSelected.emplace(std::string(path), selected);
	return selected;
}

void CDumper::_Values(const host::DecodedBlock& block, const host::DecodedTick& tick)
{
	// The whole tick is collected before a line is printed, because aligned_labels needs to see
	// all leaves at once.
	std::vector<host::WatchedLeaf> leaves;
	std::vector<host::Reading> readings;
	for (const host::DecodedValue& value : tick.values) {
		// The index refers to the series table of the same block, so a tick must be passed
		// together with the block it was decoded from.
		const host::SeriesKey& key = block.series[value.series];
		host::WatchedLeaf leaf;
		leaf.path = key.path;
		leaf.name = key.name;
		leaf.displayName = key.displayName;
		leaf.flags = key.flags;
		leaf.unit = key.unit;
		leaves.push_back(leaf);
		readings.push_back(
			host::make_reading(value.raw, key.flags, key.unit, value.interval, tick.pageSize));
	}
	host::WallTime time = wall_time(tick.time);
	std::string stamp = host::iso_time(time);
	std::vector<std::string> labels;
	if (!fOptions.json && !fOptions.csv)
		labels = host::aligned_labels(leaves);
	for (size_t i = 0; i < leaves.size(); i++) {
		if (fOptions.json) {
			nlohmann::ordered_json line;
			// An ordered_json keeps the order of insertion, so the time leads the line.
			line["time"] = stamp;
			line.update(host::reading_json(leaves[i], readings[i]));
			std::cout << line.dump() << '\n';
		} else if (fOptions.csv) {
			std::cout << host::csv_row(time, leaves[i], readings[i]) << '\n';
		} else {
			std::cout << stamp << "  " << labels[i] << "  "
					  << host::reading_text(leaves[i], readings[i]) << '\n';
		}
	}
}

void CDumper::_Teams(const host::DecodedBlock& block, const host::DecodedTick& tick)
{
	std::string stamp = host::iso_time(wall_time(tick.time));
	for (const host::DecodedTeam& entry : tick.teams) {
		const host::TeamEntry& team = block.teams[entry.team];
		// The state is a single character, made a string so that it can be cleaned like the other
		// texts.
		std::string state(1, entry.state);
		if (fOptions.json) {
			nlohmann::ordered_json line;
			line["time"] = stamp;
			line["id"] = team.id;
			line["start"] = host::iso_time(wall_time(team.startTime));
			// dump() throws on a string that is not valid UTF-8, so recorded texts are converted
			// first.
			line["user"] = host::valid_utf8(team.user);
			line["state"] = host::valid_utf8(state);
			line["name"] = host::valid_utf8(team.name);
			line["command_line"] = host::valid_utf8(team.commandLine);
			std::cout << line.dump() << '\n';
		} else {
			std::cout << stamp << "  " << team.id << "  "
					  << host::iso_time(wall_time(team.startTime)) << "  "
					  << host::visible_text(team.user) << "  " << host::visible_text(state) << "  "
					  << host::visible_text(team.name) << "  "
					  << host::visible_text(team.commandLine) << '\n';
		}
	}
}

bool CDumper::DumpFile(const std::string& path)
{
	host::CRecordReader reader;
	std::string error;
	if (!reader.Open(path, error)) {
		fail(error);
		return false;
	}
	// Printed once for the whole run and only after a file has opened, so several files make one
	// table.
	if (fOptions.csv && !fHeaderDone) {
		std::cout << host::csv_header() << '\n';
		fHeaderDone = true;
	}
	auto warn = [&] {
		for (const std::string& warning : reader.TakeWarnings())
			fail(path + ": " + warning);
	};
	warn();
	host::BlockWants wants;
	wants.values = !fOptions.teams;
	wants.teams = fOptions.teams;
	if (!fPatterns.empty()) {
		// This call is also what fills fMatched, so a path counts as matched only when the reader
		// asks about it.
		wants.paths = [this](std::string_view path) { return _Selected(path); };
		wants.prefixes = fPrefixes;
	}
	host::DecodedBlock block;
	for (const host::RecordBlock& entry : reader.Blocks()) {
		// Keeps a block that overlaps the bounds at all. One from 10:00 to 10:05 is read for a
		// start of 10:03, and its earlier ticks are dropped one by one below. Both bounds are
		// inclusive.
		if (entry.header.lastTime < fFrom || entry.header.firstTime > fTo)
			continue;
		if (!reader.ReadBlock(entry, block, wants)) {
			// An unreadable block costs only its own ticks: its warnings are reported and the next
			// block is tried.
			warn();
			continue;
		}
		for (const host::DecodedTick& tick : block.ticks) {
			if (tick.time < fFrom || tick.time > fTo)
				continue;
			if (fOptions.teams)
				_Teams(block, tick);
			else
				_Values(block, tick);
		}
		// Checked after each block read, so a failed write ends a long file early; the false
		// result becomes kExitFailure in run_dump.
		if (!output_written())
			return false;
	}
	return true;
}

int run_dump(const DumpOptions& options)
{
	// Taken once, so both bounds are parsed against the same moment.
	int64_t now = wall_microseconds();
	int64_t from = INT64_MIN, to = INT64_MAX;
	for (auto [text, bound] : {std::pair{&options.from, &from}, std::pair{&options.to, &to}}) {
		// A bound not given keeps its extreme value, which stands for no limit.
		if (text->empty())
			continue;
		std::optional<int64_t> parsed = host::parse_record_time(*text, now);
		if (!parsed) {
			std::cerr
				<< "vantora dump: \"" << host::visible_text(*text)
				<< "\" is no time (\"03:00\", \"yesterday 03:00\", \"2026-03-01T03:00:00Z\")\n";
			return kExitUsage;
		}
		*bound = *parsed;
	}
	struct stat status;
	if (stat(options.source.c_str(), &status) != 0)
		return fail(options.source + ": " + strerror(errno));
	std::vector<std::string> files;
	if (S_ISDIR(status.st_mode)) {
		for (const std::string& file : host::record_files(options.source)) {
			// A file holds its day's ticks; a clock set back may put a few in
			// the day before.
			int64_t day = host::day_of_file_name(std::filesystem::path(file).filename().string());
			// An open bound takes any day without working one out from its extreme value. A start
			// on day 20000 still lets in the file of day 19999, and DumpFile then checks the ticks
			// themselves.
			if ((from == INT64_MIN || day >= host::day_of_time(from) - 1)
				&& (to == INT64_MAX || day <= host::day_of_time(to) + 1))
				files.push_back(file);
		}
		// Asks about the folder rather than `files`: record files that all lie outside the bounds
		// are not an error here.
		if (host::record_files(options.source).empty())
			return fail("no record files in " + options.source);
	} else {
		files.push_back(options.source);
	}
	CDumper dumper(options, from, to);
	int exitCode = kExitDone;
	for (const std::string& file : files) {
		if (!dumper.DumpFile(file))
			exitCode = kExitFailure;
	}
	for (size_t i = 0; i < options.paths.size(); i++) {
		// With --teams no values are requested, so an unmatched path is no failure.
		if (!dumper.Matched()[i] && !options.teams) {
			fail("nothing recorded at path \"" + options.paths[i] + "\"");
			exitCode = kExitFailure;
		}
	}
	return exitCode;
}

} // namespace

void add_dump_command(CLI::App& app, CommandBody& run)
{
	// The parser writes into the options after this function has returned. The callback and the
	// stored body each hold a share, which keeps them alive until the command has run.
	auto options = std::make_shared<DumpOptions>();
	CLI::App* command = app.add_subcommand(
		"dump", "Print recorded values as `watch` prints them, a line per value and tick");
	command
		->add_option("source", options->source, "A folder of `vantora record`, or one of its files")
		->required();
	command->add_option("path", options->paths,
		"Only these paths and what lies below them; a component \"*\" matches every child there");
	command->add_option("--from", options->from,
		"From this time: \"03:00\", \"yesterday 03:00\", \"2026-03-01\" or an ISO time");
	command->add_option("--to", options->to, "Up to this time, in the same forms");
	CLI::Option* json = command->add_flag("--json", options->json,
		"A JSON object per value and tick: time and the fields of `get --json`");
	CLI::Option* csv
		= command->add_flag("--csv", options->csv, "CSV with a header, as `watch --csv` writes it");
	json->excludes(csv);
	// Teams have a text and a JSON form but no CSV one, so --teams excludes only --csv.
	command
		->add_flag("--teams", options->teams,
			"The teams instead: id, start time, user, state, name and command line")
		->excludes(csv);
	command->callback([options, &run] { run = [options] { return run_dump(*options); }; });
}

} // namespace vantora::cli
