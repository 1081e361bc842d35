#include "host/cli/CommandSupport.h"

#include "host/core/TickWait.h"
#include "host/format/ReadingFormat.h"

#include <cstdio>
#include <iostream>
#include <memory>

namespace vantora::cli {

namespace {

struct GetOptions {
	std::vector<std::string> paths;
	double interval = 1;
	bool json = false;
};

int run_get(const GetOptions& options)
{
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	// Gathered within a tick, each team's facts are read once for all of
	// its nodes and names.
	host::CSampler sampler;
	sampler.BeginTick();
	std::vector<host::WatchedLeaf> leaves;
	if (!select_watched_leaves(tree, options.paths, leaves))
		return kExitFailure;

	// A CPU time or a rate is a difference: a leaf without a value has just
	// taken its starting point, and every leaf is read again an interval on,
	// so that the values describe one moment.
	sampler.BeginTick();
	std::vector<host::Reading> readings = host::sample_leaves(sampler, leaves);
	if (host::needs_second_sample(leaves, readings)) {
		host::CTickWait wait;
		if (wait.Until(sampler.TickTime() + interval_microseconds(options.interval))
			== host::CTickWait::kInterrupted)
			return fail("interrupted");
		sampler.BeginTick();
		readings = host::sample_leaves(sampler, leaves);
	}
	host::CReadingLines lines(
		leaves, options.json ? host::LineFormat::kJson : host::LineFormat::kText, false);
	for (size_t i = 0; i < leaves.size(); i++)
		lines.Add(i, readings[i]);
	fwrite(lines.Text().data(), 1, lines.Text().size(), stdout);
	return kExitDone;
}

} // namespace

void add_get_command(CLI::App& app, CommandBody& run)
{
	auto options = std::make_shared<GetOptions>();
	CLI::App* command = app.add_subcommand("get", "Sample values once and print them");
	command
		->add_option("path", options->paths,
			"Paths of the values; a component \"*\" matches every child there")
		->required();
	add_interval_option(*command, options->interval)
		->description("Seconds over which CPU time and rates are measured (default 1)");
	command->add_flag("--json", options->json,
		"Print one JSON object per value: path, name, display_name, flags, flag_names, unit, "
		"unit_name, value "
		"(null when there is none) and, where they apply, percent, bytes, interval");
	command->callback([options, &run] { run = [options] { return run_get(*options); }; });
}

} // namespace vantora::cli
