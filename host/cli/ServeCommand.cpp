/*
 * Hands the `serve` command over to a separate server program. Parsing keeps the words after
 * `serve` uninterpreted and stores a call in `run`. When that runs, the server's path is derived
 * from this program's own location and execv replaces the process, so control returns only on
 * failure.
 */
#include "host/cli/Commands.h"

#include "host/cli/CommandSupport.h"

#include "platform/internal/AppPath.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace vantora::cli {

namespace {

// The server program lies beside this one, wherever the installation went.
std::string server_program()
{
	BPath app;
	if (get_app_path(&app) != B_OK)
		return {};
	return (std::filesystem::path(app.Path()).parent_path() / "vantora-serve").string();
}

int hand_over(const std::vector<std::string>& arguments)
{
	std::string program = server_program();
	if (program.empty())
		return fail("serve: the server program is not found: this program's own path is unknown");
	// The pointers refer into `program` and `arguments`, so neither string may change before
	// execv, which also needs the closing null.
	std::vector<char*> argv;
	argv.push_back(program.data());
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);
	execv(program.c_str(), argv.data());
	return fail("serve: cannot run the server program " + program + ": " + strerror(errno));
}

} // namespace

void add_serve_command(CLI::App& app, CommandBody& run)
{
	CLI::App* command = app.add_subcommand("serve", kServeDescription);
	// Everything after "serve", --help included, is the server program's.
	command->prefix_command();
	command->set_help_flag();
	command->callback([command, &run] {
		std::vector<std::string> arguments = command->remaining();
		run = [arguments] { return hand_over(arguments); };
	});
}

} // namespace vantora::cli
