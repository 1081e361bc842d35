// `vantora addons`: which add-ons are loaded, their versions and folders;
// `vantora --version` names them too.
#include "host/cli/CommandSupport.h"
#include "host/core/AddOnLoader.h"

#include <filesystem>
#include <iostream>

namespace vantora::cli {

namespace {

std::string add_on_name(const host::LoadedAddOn& addOn)
{
	return std::filesystem::path(addOn.path).filename().string();
}

std::string add_on_version(const host::LoadedAddOn& addOn)
{
	return addOn.version.empty() ? "(no version)" : addOn.version;
}

int run_addons()
{
	host::CAddOnLoader loader;
	std::vector<std::string> problems;
	loader.LoadAll(host::CAddOnLoader::SearchPath(), problems);
	// Problems are only reported: the value fail returns is dropped, so the command still succeeds
	// when at least one add-on was loaded.
	for (const std::string& problem : problems)
		fail(problem);
	for (const host::LoadedAddOn& addOn : loader.AddOns()) {
		std::cout << add_on_name(addOn) << "  " << add_on_version(addOn) << "  "
				  << (addOn.signature.empty() ? "(no signature)" : addOn.signature) << "  "
				  << std::filesystem::path(addOn.path).parent_path().string() << '\n';
	}
	return loader.AddOns().empty() ? kExitFailure : kExitDone;
}

} // namespace

void add_addons_command(CLI::App& app, CommandBody& run)
{
	CLI::App* command = app.add_subcommand(
		"addons", "List the loaded add-ons: file, version, signature and folder, one a line");
	// Choosing the subcommand only stores the body for the caller to run later. `run` is captured
	// by reference, so it must still exist when the command line is parsed.
	command->callback([&run] { run = run_addons; });
}

std::string loaded_add_ons_text()
{
	host::CAddOnLoader loader;
	std::vector<std::string> problems;
	loader.LoadAll(host::CAddOnLoader::SearchPath(), problems);
	// Each entry starts with a line break, so the text can be put straight after a version line.
	// Problems are collected but not printed here, and an empty list still gives a line.
	std::string text;
	for (const host::LoadedAddOn& addOn : loader.AddOns())
		text += "\nadd-on: " + add_on_name(addOn) + " " + add_on_version(addOn);
	return text.empty() ? "\nadd-on: none found" : text;
}

} // namespace vantora::cli
