/*
 * Words the help for an option's value and the one-line answer to a mistyped command, both taken
 * from what is registered with the parser.
 */
#include "host/cli/HelpFormatter.h"

#include "host/core/NearestName.h"

namespace vantora::cli {

std::string CHelpFormatter::make_option_opts(const CLI::Option* option) const
{
	// A flag takes nothing.
	if (option->get_type_name().empty() && option->get_option_text().empty())
		return {};
	std::string text;
	if (!option->get_positional()) {
		std::string takes = option->get_option_text();
		if (takes.empty()) {
			std::string typed = option->get_type_name();
			// CLI11 puts a validator's description after a colon, so "FLOAT:SECONDS (0.001 to
			// 86400)" gives "SECONDS (0.001 to 86400)"; a type without a colon shows as VALUE.
			size_t colon = typed.rfind(':');
			takes = colon == std::string::npos ? "VALUE" : typed.substr(colon + 1);
		}
		text = " " + takes;
	}
	if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
		text += " ...";
	return text;
}

std::string unknown_command_line(const CLI::App& app, const std::string& word)
{
	std::vector<std::string> names;
	// An empty filter returns every subcommand, not just those parsed.
	for (const CLI::App* command : app.get_subcommands({}))
		names.push_back(command->get_name());
	std::string line = "\"" + word + "\" is not a command";
	if (std::optional<std::string> meant = host::nearest_name(word, names))
		return line + "; did you mean \"" + *meant + "\"?";
	std::string list;
	for (const std::string& name : names)
		list += (list.empty() ? "" : ", ") + name;
	return line + "; the commands are " + list;
}

} // namespace vantora::cli
