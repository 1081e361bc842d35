// --help in the words of the commands, not of the parser: an option shows
// what it takes ("--interval SECONDS (0.001 to 86400)"), never its C++ type.
#ifndef VANTORA_HOST_CLI_HELP_FORMATTER_H
#define VANTORA_HOST_CLI_HELP_FORMATTER_H

#include <CLI/CLI.hpp>

namespace vantora::cli {

class CHelpFormatter : public CLI::Formatter {
public:
	// What the option takes: its option_text when set, else its last
	// validator's description, else VALUE; "..." after one taking many.
	std::string make_option_opts(const CLI::Option* option) const override;
};

// A command line's first word that names no command, in one line: the
// command most likely meant, or the commands there are.
std::string unknown_command_line(const CLI::App& app, const std::string& word);

} // namespace vantora::cli

#endif
