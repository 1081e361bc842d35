// The task iterators, loaded once and the task walk attached once; each
// walk makes a fresh iterator from a link and reads it to its end. Nothing
// is pinned: only this process can read what the programs write.
#ifndef VANTORA_LINUX_BPF_TASK_WALK_H
#define VANTORA_LINUX_BPF_TASK_WALK_H

#include "platform/linux/bpf/TaskRecords.h"

#include <OS.h>

#include <string>
#include <vector>

namespace vantora {

struct BpfWalkLoader {
	// Verifies and loads team_tasks and team_images (descriptors the
	// caller's); 0 or a negative errno.
	int (*load)(int* tasks, int* images);
	std::string btfPath; // the kernel's BTF, which the kernel relocates them against
};

// The programs built with the project.
BpfWalkLoader built_task_walk();

class CBpfTaskWalk {
public:
	CBpfTaskWalk() = default;
	virtual ~CBpfTaskWalk();
	CBpfTaskWalk(const CBpfTaskWalk&) = delete;
	CBpfTaskWalk& operator=(const CBpfTaskWalk&) = delete;

	// Loads and attaches; on failure `problem` says what failed.
	status_t Load(const BpfWalkLoader& loader, std::string& problem);

	// Virtual so that tests can stand for a kernel that keeps tasks back.
	virtual status_t WalkTasks(std::vector<vantora_task_record>& tasks, std::string& problem);
	// One team's executable mappings, or every team's when `team` is -1.
	status_t WalkImages(
		team_id team, std::vector<vantora_image_record>& images, std::string& problem);

private:
	int fTasksProgram = -1;
	int fImagesProgram = -1;
	int fTasks = -1; // the task walk's link
};

} // namespace vantora

#endif
