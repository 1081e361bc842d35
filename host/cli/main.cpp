// vantora: a system monitor host for counter add-ons.
#include "Commands.h"

#include <iostream>

int main(int argc, char** argv)
{
	CLI::App app{"vantora - browse and sample the counters of the loaded add-ons"};
	app.require_subcommand(0, 1);
	vantora::cli::CommandBody run;
	vantora::cli::add_tree_command(app, run);

	try {
		app.parse(argc, argv);
	} catch (const CLI::CallForHelp& help) {
		return app.exit(help);
	} catch (const CLI::CallForAllHelp& help) {
		return app.exit(help);
	} catch (const CLI::ParseError& error) {
		app.exit(error);
		return vantora::cli::kExitUsage;
	}
	if (!run) {
		// Until the live overview exists, the main job shows the top of the tree.
		char program[] = "vantora";
		char tree[] = "tree";
		char depth[] = "--depth";
		char two[] = "2";
		char* defaults[] = {program, tree, depth, two};
		app.parse(4, defaults);
	}
	return run();
}
