// Which Linux source reads the system, chosen once at start from
// VANTORA_SOURCE: "files" reads /proc and the rest as files; "bpf" and
// "auto" (the default) read the task list through the kernel's task
// iterators where they load and verify, else the files. Only "bpf" says on
// standard error, in one line, that it could not be had.
#ifndef VANTORA_LINUX_SOURCE_CHOICE_H
#define VANTORA_LINUX_SOURCE_CHOICE_H

#include "platform/internal/SystemSource.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vantora {

struct BpfWalkLoader;

struct SourceChoice {
	std::shared_ptr<ISystemSource> source;
	// Which source answers and why; it may change once, when the BPF source
	// fails and hands over to the files.
	std::function<std::string()> describe;
};

SourceChoice choose_linux_source(std::string_view setting, const std::string& root);
// The same with BPF programs of the caller's (null: the built ones).
SourceChoice choose_linux_source(
	std::string_view setting, const std::string& root, const BpfWalkLoader* loader);

} // namespace vantora

#endif
