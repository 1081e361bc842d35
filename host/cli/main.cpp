// vantora: a system monitor host for counter add-ons.
#include "host/cli/CommandSupport.h"

#include "platform/internal/SystemSource.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
	using namespace vantora::cli;
	// Named here, so that usage lines show "vantora" and not the path it was started by.
	CLI::App app{"vantora - a live overview of the system, and commands to browse and sample the "
				 "counters of the loaded add-ons. Without a command it shows the live overview.",
		"vantora"};
	app.set_version_flag("--version", [] {
		return "vantora " VANTORA_VERSION "\nsystem source: "
			+ vantora::system_source_description();
	});
	app.require_subcommand(0, 1);
	CommandBody run;
	CommandBody overview = add_overview_options(app);
	add_tree_command(app, run);
	add_get_command(app, run);
	add_watch_command(app, run);
	add_save_command(app, run);
	add_serve_command(app, run);

	try {
		app.parse(argc, argv);
	} catch (const CLI::CallForHelp& help) {
		return app.exit(help);
	} catch (const CLI::CallForAllHelp& help) {
		return app.exit(help);
	} catch (const CLI::CallForVersion& version) {
		return app.exit(version);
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
	try {
		int exitCode = run();
		return output_written() ? exitCode : kExitFailure;
	} catch (const std::exception& error) {
		return fail(error.what());
	}
}
