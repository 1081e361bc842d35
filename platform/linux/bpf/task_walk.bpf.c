// The task list and the executable mappings in one pass each. Every field
// is read through CO-RE, so the programs load on any kernel with BTF and
// the read-only cast (Linux 6.2 and later).
#include "vmlinux.h"

#include "platform/linux/bpf/TaskRecords.h"

#include <bpf/bpf_core_read.h>
#include <bpf/bpf_helpers.h>

char LICENSE[] SEC("license") = "GPL";

// The iterator's task and mapping are read through a read-only cast: the
// verifier then asks no trust of each pointer read from them (one search
// of every kernel type a read), and a read that faults gives 0.
extern void* bpf_rdonly_cast(const void* object, __u32 btf_id) __ksym;
#define READ_ONLY(pointer, type) ((type*)bpf_rdonly_cast(pointer, bpf_core_type_id_kernel(type)))

#define VM_EXEC 0x4
#define PF_KTHREAD 0x00200000
#define MMF_DUMPABLE_MASK 0x3
#define SUID_DUMP_USER 1

// Where a kernel keeps dumpability with the exec state, not in the
// address space's flags: a flavour of its own, so that the programs build
// against kernels that have none and tell at load time which one runs.
enum task_dumpable___exec { TASK_DUMPABLE_OWNER___exec = 1 };
struct task_exec_state___exec {
	enum task_dumpable___exec dumpable;
};
struct task_struct___exec {
	struct task_exec_state___exec* exec_state;
};

static bool dumpable(struct task_struct* task, struct mm_struct* mm)
{
	struct task_struct___exec* exec = (struct task_struct___exec*)task;
	if (bpf_core_field_exists(exec->exec_state))
		return BPF_CORE_READ(exec, exec_state, dumpable) == TASK_DUMPABLE_OWNER___exec;
	if (!mm)
		return true;
	// The first word of the flags, whether a bare word or a bitmap.
	unsigned long flags = 0;
	bpf_core_read(&flags, sizeof(flags), &mm->flags);
	return (flags & MMF_DUMPABLE_MASK) == SUID_DUMP_USER;
}

// As /proc's task_dump_owner: a process that may not be dumped shows as
// root's.
static void owner_of(struct task_struct* task, struct mm_struct* mm, struct vantora_task_record* r)
{
	const struct cred* cred = task->cred;
	r->owner_uid = cred->euid.val;
	r->owner_gid = cred->egid.val;
	if ((r->flags & PF_KTHREAD) || !dumpable(task, mm)) {
		r->owner_uid = 0;
		r->owner_gid = 0;
	}
}

// A task's id as the reader's PID namespace numbers it, as its /proc
// does: 0 for a task outside that namespace.
static int id_seen_by_reader(struct pid* pid)
{
	struct task_struct* reader = bpf_get_current_task_btf();
	struct pid* own = BPF_CORE_READ(reader, thread_pid);
	unsigned int level = BPF_CORE_READ(own, level);
	if (!pid || BPF_CORE_READ(pid, level) < level)
		return 0;
	struct upid mine = {};
	struct upid its = {};
	__u64 offset = bpf_core_field_offset(struct pid, numbers) + level * sizeof(struct upid);
	bpf_probe_read_kernel(&mine, sizeof(mine), (char*)own + offset);
	bpf_probe_read_kernel(&its, sizeof(its), (char*)pid + offset);
	return its.ns == mine.ns ? its.nr : 0;
}

// Plain loads of the task the iterator holds, where a helper's copy costs
// a call a field.
SEC("iter/task")
int team_tasks(struct bpf_iter__task* ctx)
{
	if (!ctx->task)
		return 0;
	struct task_struct* task = READ_ONLY(ctx->task, struct task_struct);
	struct vantora_task_record r = {};
	r.thread = id_seen_by_reader(task->thread_pid);
	r.team = id_seen_by_reader(task->group_leader->thread_pid);
	if (!r.thread || !r.team)
		return 0;
	// /proc's ppid: the real parent (not a tracer), while the task lives.
	struct task_struct* parent = task->real_parent;
	r.parent = parent ? id_seen_by_reader(parent->group_leader->thread_pid) : 0;
	r.flags = task->flags;
	r.state = task->__state;
	r.exit_state = task->exit_state;
	r.nice = task->static_prio - 120;
	r.runtime = task->se.sum_exec_runtime;
	r.user = task->utime;
	r.system = task->stime;
	r.start_boottime = task->start_boottime;
	r.exec_id = task->self_exec_id;
	struct signal_struct* signal = task->signal;
	r.group_threads = signal->nr_threads;
	r.ended_runtime = signal->sum_sched_runtime;
	r.ended_user = signal->utime;
	r.ended_system = signal->stime;
	if (bpf_core_field_exists(task->prev_cputime)) {
		r.shown_user = task->prev_cputime.utime;
		r.shown_system = task->prev_cputime.stime;
		r.group_shown_user = signal->prev_cputime.utime;
		r.group_shown_system = signal->prev_cputime.stime;
	}
	struct mm_struct* mm = task->mm;
	r.map_count = mm ? mm->map_count : -1;
	if (mm) {
		r.arg_start = mm->arg_start;
		r.arg_end = mm->arg_end;
		r.env_end = mm->env_end;
	}
	owner_of(task, mm, &r);
	BPF_CORE_READ_STR_INTO(&r.name, task, comm);
	bpf_seq_write(ctx->meta->seq, &r, sizeof(r));
	return 0;
}

// A file reached through a mount of no namespace (an overlay's layer, a
// mount lazily detached) may be shown by another path than its own: an
// overlay's file maps the layer's file but shows its own path.
static bool in_a_namespace(struct vfsmount* mnt)
{
	struct mount* mount = (struct mount*)((char*)mnt - bpf_core_field_offset(struct mount, mnt));
	unsigned long ns = (unsigned long)BPF_CORE_READ(mount, mnt_ns);
	return ns != 0 && ns < (unsigned long)-4095;
}

SEC("iter/task_vma")
int team_images(struct bpf_iter__task_vma* ctx)
{
	if (!ctx->vma || !ctx->task)
		return 0;
	struct vm_area_struct* vma = READ_ONLY(ctx->vma, struct vm_area_struct);
	struct task_struct* task = READ_ONLY(ctx->task, struct task_struct);
	// Most mappings are data, dismissed by their flags alone.
	if (!(vma->vm_flags & VM_EXEC))
		return 0;
	struct vantora_image_record r = {};
	r.team = id_seen_by_reader(task->group_leader->thread_pid);
	if (!r.team)
		return 0;
	r.start = vma->vm_start;
	struct file* file = vma->vm_file;
	struct mm_struct* mm = vma->vm_mm;
	if (file) {
		struct inode* inode = file->f_inode;
		r.inode = inode->i_ino;
		r.device = inode->i_sb->s_dev;
		struct vfsmount* mnt = file->f_path.mnt;
		r.mount = (__u64)mnt;
		r.dentry = (__u64)file->f_path.dentry;
		if (!in_a_namespace(mnt))
			r.flags |= VANTORA_IMAGE_UNSURE;
		struct file* exe = mm->exe_file;
		if (exe && (__u64)exe->f_path.mnt == r.mount && (__u64)exe->f_path.dentry == r.dentry)
			r.flags |= VANTORA_IMAGE_APP;
	} else {
		unsigned long vdso = (unsigned long)mm->context.vdso;
		if (!vdso || r.start != vdso)
			return 0;
		r.flags |= VANTORA_IMAGE_VDSO;
	}
	bpf_seq_write(ctx->meta->seq, &r, sizeof(r));
	return 0;
}
