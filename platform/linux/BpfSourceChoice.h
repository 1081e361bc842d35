// The BPF source, where the build has it and the kernel loads its programs.
// The build picks the file that defines it: the BPF source's own, or one
// that says it was left out.
#ifndef VANTORA_BPF_SOURCE_CHOICE_H
#define VANTORA_BPF_SOURCE_CHOICE_H

#include "platform/linux/LinuxSourceChoice.h"

#include <memory>
#include <optional>
#include <string>

namespace vantora {

class CLinuxSystemSource;

// The BPF source over `files`, with the programs of `loader` (null: the
// built ones); none, with `problem` saying why, when it cannot be had.
std::optional<SourceChoice> bpf_source_choice(const std::shared_ptr<CLinuxSystemSource>& files,
	const BpfWalkLoader* loader, std::string& problem);

} // namespace vantora

#endif
