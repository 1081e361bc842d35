/* What the task iterators hand up, one fixed record per task or per
 * mapping; shared by the BPF programs and the source that reads them, so
 * plain C with the kernel's fixed-width types. */
#ifndef VANTORA_LINUX_BPF_TASK_RECORDS_H
#define VANTORA_LINUX_BPF_TASK_RECORDS_H

#ifndef __VMLINUX_H__
#include <linux/types.h>
#endif

#define VANTORA_TASK_NAME_LENGTH 16

struct vantora_task_record {
	__s32 thread;
	__s32 team;
	__s32 parent; /* the real parent's group, 0 outside the reader's namespace */
	__u32 flags; /* PF_* */
	__u32 state; /* __state */
	__u32 exit_state;
	__s32 nice;
	__s32 group_threads; /* the group's live threads */
	__s32 map_count; /* the group's mappings; -1 without an address space */
	__u32 owner_uid; /* the owner /proc shows */
	__u32 owner_gid;
	__u64 runtime; /* ns on a CPU */
	__u64 user; /* ns, ticks' share */
	__u64 system;
	__u64 ended_runtime; /* the group's ended threads */
	__u64 ended_user;
	__u64 ended_system;
	/* What /proc last showed (its split never goes back); 0 where the
	 * kernel keeps none */
	__u64 shown_user;
	__u64 shown_system;
	__u64 group_shown_user;
	__u64 group_shown_system;
	__u64 start_boottime; /* ns since boot */
	__u64 exec_id; /* grows with each exec */
	/* Where the arguments lie in the process's memory, and the end of its
	 * environment (0 until exec has laid both out); 0 without an address
	 * space */
	__u64 arg_start;
	__u64 arg_end;
	__u64 env_end;
	char name[VANTORA_TASK_NAME_LENGTH];
};

#define VANTORA_IMAGE_VDSO 0x1
#define VANTORA_IMAGE_APP 0x2 /* the file /proc/PID/exe names */
#define VANTORA_IMAGE_UNSURE 0x4 /* its path may not be its mount and dentry's */

/* An executable file mapping, or the vdso (device and inode 0), in the
 * order of the team's mappings. A mapped file's path is the kernel's pair
 * of mount and dentry, and one pair prints one path wherever it is mapped:
 * their addresses only tell which mappings share a path. */
struct vantora_image_record {
	__s32 team;
	__u32 device; /* the kernel's dev_t: major << 20 | minor */
	__u64 inode;
	__u64 start; /* the mapping's first address */
	__u64 mount;
	__u64 dentry;
	__u32 flags; /* VANTORA_IMAGE_* */
	__u32 reserved;
};

#endif
