// The task iterators, loaded from a BPF object and attached once; each walk
// makes a fresh iterator from a link and reads it to its end. Nothing is
// pinned: only this process can read what the programs write.
#ifndef VANTORA_LINUX_BPF_TASK_WALK_H
#define VANTORA_LINUX_BPF_TASK_WALK_H

#include "TaskRecords.h"

#include <OS.h>

#include <span>
#include <string>
#include <vector>

struct bpf_link;
struct bpf_object;
struct bpf_program;

namespace vantora {

struct BpfObjectImage {
	std::span<const uint8> object; // an ELF BPF object with team_tasks and team_images
	std::string btfPath; // the kernel's BTF, for CO-RE
};

// The object built with the project, against the running kernel's BTF.
BpfObjectImage built_task_walk();

class CBpfTaskWalk {
public:
	CBpfTaskWalk() = default;
	virtual ~CBpfTaskWalk();
	CBpfTaskWalk(const CBpfTaskWalk&) = delete;
	CBpfTaskWalk& operator=(const CBpfTaskWalk&) = delete;

	// Opens, verifies and attaches; on failure `problem` says what failed.
	status_t Load(const BpfObjectImage& image, std::string& problem);

	// Virtual so that tests can stand for a kernel that keeps tasks back.
	virtual status_t WalkTasks(std::vector<vantora_task_record>& tasks, std::string& problem);
	// One team's executable mappings, or every team's when `team` is -1.
	status_t WalkImages(
		team_id team, std::vector<vantora_image_record>& images, std::string& problem);

private:
	bpf_object* fObject = nullptr;
	bpf_program* fImages = nullptr;
	bpf_link* fTasks = nullptr;
};

} // namespace vantora

#endif
