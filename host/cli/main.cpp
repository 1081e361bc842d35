// vantora: a system monitor host for counter add-ons.
#include "host/cli/CommandSupport.h"
#include "host/cli/HelpFormatter.h"

#include "host/core/EndingSignals.h"
#include "platform/internal/SystemSource.h"

#include <algorithm>
#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
	using namespace vantora::cli;
	// Before anything can write or start a thread: an ending signal is then
	// taken only between whole lines.
	vantora::host::hold_ending_signals();
	// Named here, so that usage lines show "vantora" and not the path it was started by.
	CLI::App app{"vantora - a live overview of the system, and commands to browse and sample the "
				 "counters of the loaded add-ons. Without a command it shows the live overview.",
		"vantora"};
	app.set_version_flag("--version", [] {
		return "vantora " VANTORA_VERSION "\nsystem source: " + vantora::system_source_description()
			+ loaded_add_ons_text();
	});
	app.require_subcommand(0, 1);
	app.formatter(std::make_shared<CHelpFormatter>());
	CommandBody run;
	add_tree_command(app, run);
	add_get_command(app, run);
	add_watch_command(app, run);
	add_save_command(app, run);
	add_addons_command(app, run);
	add_record_command(app, run);
	add_dump_command(app, run);
	add_replay_command(app, run);
	add_serve_command(app, run);
	// After the commands, which would otherwise take its key list for their help.
	CommandBody overview = add_overview_options(app);

	try {
		app.parse(argc, argv);
	} catch (const CLI::CallForHelp& help) {
		return app.exit(help);
	} catch (const CLI::CallForAllHelp& help) {
		return app.exit(help);
	} catch (const CLI::CallForVersion& version) {
		return app.exit(version);
	} catch (const CLI::ExtrasError& error) {
		// Words left over with no command chosen: the first was meant as one.
		std::vector<std::string> left = app.remaining();
		std::string line = error.what();
		for (int i = 1; i < argc && app.get_subcommands().empty(); i++) {
			if (argv[i][0] != '-' && std::find(left.begin(), left.end(), argv[i]) != left.end()) {
				line = unknown_command_line(app, argv[i]);
				break;
			}
		}
		std::cerr << "vantora: " << line << " (see vantora --help)\n";
		return kExitUsage;
	} catch (const CLI::ParseError& error) {
		std::cerr << "vantora: " << error.what() << " (see vantora --help)\n";
		return kExitUsage;
	}
	if (run && overview_options_given(app)) {
		std::cerr
			<< "vantora: --interval, --count, --teams and --color before a command belong to the "
			   "live overview; give them after the command\n";
		return kExitUsage;
	}
	if (!run)
		run = overview;
	int exitCode;
	try {
		exitCode = run();
		exitCode = output_written() ? exitCode : kExitFailure;
	} catch (const std::exception& error) {
		exitCode = fail(error.what());
	}
	// All is written: one that came meanwhile ends the process as it asked.
	vantora::host::release_ending_signals();
	return exitCode;
}
