/*
 * Chooses between the file source and the BPF one, and pairs the choice with a text saying why.
 * The file source is built first in every case, since it is handed to the BPF source and is also
 * what remains when that cannot be had.
 */
#include "platform/linux/LinuxSourceChoice.h"

#include "platform/linux/BpfSourceChoice.h"
#include "platform/linux/LinuxSystemSource.h"

#include <cstdio>

namespace vantora {

namespace {

SourceChoice files_because(std::shared_ptr<ISystemSource> files, const std::string& why)
{
	std::string description = "files (" + why + ")";
	// The lambda holds its own copy of the text, so it outlives this call.
	return {std::move(files), [description] { return description; }};
}

} // namespace

SourceChoice choose_linux_source(std::string_view setting, const std::string& root)
{
	return choose_linux_source(setting, root, nullptr);
}

SourceChoice choose_linux_source(
	std::string_view setting, const std::string& root, const BpfWalkLoader* loader)
{
	auto files = std::make_shared<CLinuxSystemSource>(root);
	bool asked = setting == "bpf";
	if (setting == "files")
		return files_because(files, "VANTORA_SOURCE=files");
	if (!asked && !setting.empty() && setting != "auto") {
		fprintf(stderr, "vantora: VANTORA_SOURCE=%.*s is none of auto, bpf, files; using auto\n",
			static_cast<int>(setting.size()), setting.data());
	}
	std::string problem;
	// BPF would walk the running kernel's tasks, not those recorded under another root, so it is
	// not even tried there.
	if (root != "/")
		problem = "a system recorded under " + root + " has no task list to walk";
	else if (std::optional<SourceChoice> bpf = bpf_source_choice(files, loader, problem))
		return *bpf;
	if (asked)
		fprintf(stderr, "vantora: no BPF source (%s); reading the system from its files\n",
			problem.c_str());
	return files_because(files, "BPF: " + problem);
}

} // namespace vantora
