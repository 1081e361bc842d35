/*
 * Offers no BPF source: each call yields nullopt and says why in `problem`.
 */
#include "platform/linux/BpfSourceChoice.h"

namespace vantora {

std::optional<SourceChoice> bpf_source_choice(
	const std::shared_ptr<CLinuxSystemSource>&, const BpfWalkLoader*, std::string& problem)
{
	problem = "built without the BPF source";
	return std::nullopt;
}

} // namespace vantora
