// The programs' names and kinds, but one reads a task the iterator may not
// have given: the verifier must refuse the object.
#include "vmlinux.h"

#include <bpf/bpf_helpers.h>

char LICENSE[] SEC("license") = "GPL";

SEC("iter/task")
int team_tasks(struct bpf_iter__task* ctx)
{
	struct task_struct* task = ctx->task;
	int thread = task->pid;
	bpf_seq_write(ctx->meta->seq, &thread, sizeof(thread));
	return 0;
}

SEC("iter/task_vma")
int team_images(struct bpf_iter__task_vma* ctx)
{
	return ctx->vma ? 0 : 1;
}
