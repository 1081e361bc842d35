/*
 * Loads the task walk and, if that works, joins it with the file source in a BPF source, paired
 * with a function that describes it; a failed load gives no choice.
 */
#include "platform/linux/BpfSourceChoice.h"

#include "platform/linux/LinuxSystemSource.h"
#include "platform/linux/bpf/BpfSystemSource.h"

namespace vantora {

std::optional<SourceChoice> bpf_source_choice(const std::shared_ptr<CLinuxSystemSource>& files,
	const BpfWalkLoader* loader, std::string& problem)
{
	auto walk = std::make_unique<CBpfTaskWalk>();
	BpfWalkLoader built = built_task_walk();
	if (walk->Load(loader != nullptr ? *loader : built, problem) != B_OK)
		return std::nullopt;
	auto bpf = std::make_shared<CBpfSystemSource>(files, std::move(walk));
	// Weak, so the description does not keep the source alive; it asks for the problem at each
	// call, so a later failure shows.
	std::weak_ptr<CBpfSystemSource> watched = bpf;
	return SourceChoice{bpf, [watched] {
							auto source = watched.lock();
							std::string failed = source ? source->Problem() : std::string();
							return failed.empty() ? std::string("bpf (the kernel's task iterators)")
												  : "files (the BPF source failed: " + failed + ")";
						}};
}

} // namespace vantora
