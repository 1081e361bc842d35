// vantora-serve: the server that `vantora serve` hands over to. Only this
// program links the HTTP, TLS and metrics libraries, so every other command
// starts without loading them.
#include "host/cli/CommandSupport.h"
#include "host/cli/HelpFormatter.h"
#include "host/cli/NumberOptions.h"

#include "host/core/ExitWatchdog.h"
#include "host/record/RecordFolder.h"
#include "host/serve/ListenAddress.h"
#include "host/serve/MemoryReserve.h"
#include "host/serve/ServeServer.h"
#include "platform/internal/PrivateArguments.h"

#include <OS.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>

namespace vantora::cli {

namespace {

struct ServeCommandOptions {
	std::string listen = "127.0.0.1:9631";
	double interval = 5;
	std::vector<std::string> select;
	int topTeams = 20;
	int topPrograms = 20;
	int maxSeriesPerBranch = 200;
	std::string webConfig;
	std::string expose;
	std::vector<std::string> allowHosts;
	bool exposeCommandLines = false;
	std::optional<std::string> historyDir;
};

bool readable_folder(const std::string& path)
{
	struct stat status;
	return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
		&& access(path.c_str(), R_OK | X_OK) == 0;
}

// "HOST:PORT", "[V6]:PORT"; false for anything else.
bool split_listen(const std::string& listen, std::string& host, int& port)
{
	// The last colon separates the port, as an IPv6 address has colons of its own: "[::1]:9631"
	// splits into "[::1]" and "9631", and the brackets are then removed.
	size_t colon = listen.rfind(':');
	if (colon == std::string::npos || colon == 0)
		return false;
	host = listen.substr(0, colon);
	if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
		host = host.substr(1, host.size() - 2);
	const std::string digits = listen.substr(colon + 1);
	// Five digits at most keep stoi from overflowing, and the digit test refuses the signs and
	// spaces it would accept. 99999 gets through here and fails the limit of 65535 below.
	if (digits.empty() || digits.size() > 5
		|| digits.find_first_not_of("0123456789") != std::string::npos)
		return false;
	port = std::stoi(digits);
	return port <= 65535 && !host.empty();
}

// The descriptors the limit leaves free now, before the kits' first tick:
// those a parent left open are no less taken than the program's own.
// Unknown, they bound nothing.
size_t free_descriptors()
{
	team_descriptor_info descriptors;
	if (get_team_descriptor_info(B_CURRENT_TEAM, &descriptors) != B_OK)
		return SIZE_MAX;
	if (descriptors.max_count < descriptors.open_count)
		return 0;
	return static_cast<size_t>(descriptors.max_count - descriptors.open_count);
}

// Each of the library's threads holds an event queue and a descriptor to
// wake it: under a small limit fewer threads leave the kits and the
// connections their room.
size_t thread_budget(size_t wanted, size_t spare)
{
	return std::clamp<size_t>((spare > 32 ? spare - 32 : 0) / 8, 1, wanted);
}

// The connections the server can hold: the kits keep open up to half of
// the free descriptors for the processes' files and a quarter for the
// groups'; of the last quarter, the HTTP threads take theirs and the
// program keeps a few to open what it needs while serving.
size_t connection_budget(size_t wanted, size_t spare, size_t threads)
{
	const size_t taken = 2 * threads + 1 + 32;
	const size_t left = spare / 4 > taken ? spare / 4 - taken : 0;
	return std::max<size_t>(8, std::min(wanted, left));
}

int run_serve(const ServeCommandOptions& options)
{
	// The signals that end the server are taken by this thread alone; one
	// that comes while it starts, or while a tick is stuck, ends it anyway.
	sigset_t ending;
	sigemptyset(&ending);
	sigaddset(&ending, SIGINT);
	sigaddset(&ending, SIGTERM);
	pthread_sigmask(SIG_BLOCK, &ending, nullptr);
	signal(SIGPIPE, SIG_IGN);
	host::CExitWatchdog watchdog(host::kStuckTickPatience);

	host::ServeOptions serve;
	if (!split_listen(options.listen, serve.host, serve.port)) {
		std::cerr << "vantora serve: --listen takes HOST:PORT (\"127.0.0.1:9631\", "
					 "\"[::1]:9631\"), not \""
				  << options.listen << "\"\n";
		return kExitUsage;
	}
	serve.intervalSeconds = options.interval;
	serve.selection.paths = options.select;
	serve.selection.topTeams = static_cast<size_t>(options.topTeams);
	serve.selection.topPrograms = static_cast<size_t>(options.topPrograms);
	serve.selection.maxSeriesPerBranch = static_cast<size_t>(options.maxSeriesPerBranch);
	if (!options.webConfig.empty()) {
		std::string error;
		if (!host::read_web_config(options.webConfig, serve.web, error))
			return fail(error);
		for (const std::string& warning : serve.web.warnings)
			std::cerr << "vantora: warning: " << warning << "\n";
	}
	const bool loopback = host::is_loopback(serve.host);
	if (options.expose.empty())
		serve.exposure = loopback ? host::Exposure::kAll : host::Exposure::kMetrics;
	else
		serve.exposure = options.expose == "all" ? host::Exposure::kAll : host::Exposure::kMetrics;
	serve.allowedHosts = options.allowHosts;
	if (!options.historyDir) {
		// The recorder's own folder, when one has written there.
		const std::string folder = host::default_record_folder();
		if (readable_folder(folder))
			serve.historyFolder = folder;
	} else if (!options.historyDir->empty()) {
		if (!readable_folder(*options.historyDir))
			return fail("--history-dir " + *options.historyDir + ": no folder this user reads");
		serve.historyFolder = *options.historyDir;
	}
	for (const std::string& path : options.select) {
		if (path.empty() || path[0] != '/')
			return fail(
				"--select takes tree paths such as \"/Teams/*/Threads\", not \"" + path + "\"");
	}
	// The port is taken before the kits open their files, so that they
	// cannot leave it none.
	std::string error;
	serve.listener = host::listen_socket(serve.host, serve.port, error);
	if (serve.listener < 0)
		return fail(error);

	// A server that reads every user's processes would otherwise hand any
	// client what each user's command lines hold; chosen before the add-ons
	// name their first teams.
	vantora::keep_arguments_private(
		!options.exposeCommandLines && vantora::reads_other_users_teams());
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	const size_t spare = free_descriptors();
	serve.limits.threads = thread_budget(serve.limits.threads, spare);
	serve.limits.connections
		= connection_budget(serve.limits.connections, spare, serve.limits.threads);
	// Memory short at a bad moment costs a tick or an answer, never the server.
	host::CMemoryReserve reserve;
	host::CServeServer server(tree, serve);
	if (!server.Start(error))
		return fail(error);
	if (!loopback && !serve.web.Tls() && !serve.web.Auth()) {
		std::cerr << "vantora: warning: serving " << serve.host
				  << " without TLS or basic auth: anyone who reaches it reads "
				  << (serve.exposure == host::Exposure::kAll ? "this machine's processes"
															 : "its metrics")
				  << " (see --web-config)\n";
	}
	std::string shown
		= serve.host.find(':') != std::string::npos ? "[" + serve.host + "]" : serve.host;
	std::cout << "vantora: serving " << (serve.web.Tls() ? "https" : "http") << "://" << shown
			  << ":" << server.Port() << "/ (metrics at /metrics)" << std::endl;
	int signal = 0;
	sigwait(&ending, &signal);
	// A stuck tick or request cannot hold the exit past the patience.
	watchdog.Finish(kExitDone);
	server.Stop();
	return kExitDone;
}

void add_serve_options(CLI::App& command, ServeCommandOptions& options)
{
	command
		.add_option("--listen", options.listen,
			"Address and port to listen on (default 127.0.0.1:9631; port 0 takes a free one)")
		->option_text("HOST:PORT");
	add_interval_option(command, options.interval)
		->description("Seconds between two samples (default 5)");
	command
		.add_option("--select", options.select,
			"Tree paths to export: of /Teams, teams always exported and threads exported; of any "
			"other branch, its leaves exported in place of all of them; \"*\" matches any child, "
			"re-resolved at every tick (\"/Teams/*/Threads\", \"/Load/*\")")
		->option_text("PATH");
	command
		.add_option("--top-teams", options.topTeams,
			"Teams exported: the top K by CPU (averaged over a minute) and by memory (default 20); "
			"each top takes a newcomer at most once a place an hour")
		->check(whole_number(1, 100000, "K"));
	command
		.add_option("--top-programs", options.topPrograms,
			"Programs exported: K of them, half the top by CPU and half by memory (default 20), "
			"the rest summed as name=\"other\"")
		->check(whole_number(1, 100000));
	command
		.add_option("--max-series-per-branch", options.maxSeriesPerBranch,
			"Series exported of each branch that has no families of its own (default 200); the "
			"rest are counted in vantora_serve_branch_series_dropped")
		->check(whole_number(0, 1000000));
	command
		.add_option("--web-config", options.webConfig,
			"YAML file as Prometheus exporters take it: tls_server_config (cert_file, key_file) "
			"and basic_auth_users (bcrypt hashes)")
		->option_text("FILE");
	command
		.add_option("--expose", options.expose,
			"What clients without credentials get: \"metrics\" (/metrics alone) or \"all\" (the "
			"API and the page too); default all on loopback, metrics elsewhere")
		->check(CLI::IsMember({"metrics", "all"}));
	command.add_option("--allow-host", options.allowHosts,
		"A name clients may give in the Host header besides localhost, the machine's name and "
		"addresses (repeat for more)");
	command
		.add_option("--history-dir", options.historyDir,
			"A folder of vantora record's files that answers /api/history older than the last "
			"15 minutes (default the recorder's default folder when it can be read; \"\" for "
			"none)")
		->option_text("DIR");
	command.add_flag("--expose-cmdline", options.exposeCommandLines,
		"Let the API and the page show command lines; by default a server that reads every "
		"user's processes (as root, or with the capabilities to) shows a program's name in "
		"their place");
}

} // namespace

} // namespace vantora::cli

int main(int argc, char** argv)
{
	using namespace vantora::cli;
	CLI::App app{kServeDescription, "vantora serve"};
	app.formatter(std::make_shared<CHelpFormatter>());
	ServeCommandOptions options;
	add_serve_options(app, options);
	try {
		app.parse(argc, argv);
	} catch (const CLI::ParseError& error) {
		if (error.get_exit_code() == 0)
			return app.exit(error);
		std::cerr << "vantora: " << error.what() << " (see vantora serve --help)\n";
		return kExitUsage;
	}
	try {
		int exitCode = run_serve(options);
		return output_written() ? exitCode : kExitFailure;
	} catch (const std::exception& error) {
		return fail(error.what());
	}
}
