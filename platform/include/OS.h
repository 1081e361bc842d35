// The Kernel kit's queries and their records.
#ifndef VANTORA_OS_H
#define VANTORA_OS_H

#include <StorageDefs.h>
#include <SupportDefs.h>

#define B_OS_NAME_LENGTH 32
// Room for every CPU the kernel may bring online; more are clamped.
#define B_MAX_CPU_COUNT 1024
#define B_CURRENT_TEAM 0

typedef struct {
	bigtime_t active_time; // busy microseconds since boot
} cpu_info;

typedef struct {
	bigtime_t boot_time; // microseconds since the epoch
	int32 cpu_count;
	int32 page_size; // bytes
	int32 max_pages;
	int32 used_pages;
	int32 used_threads;
	int32 used_teams;
	cpu_info cpu_infos[B_MAX_CPU_COUNT];
} system_info;

typedef struct {
	team_id team;
	// 0 where the parent lies outside the caller's view: the first team, or
	// one whose parent another PID namespace holds.
	team_id parent;
	int32 thread_count;
	// -1 where the team's mappings may not be read (another user's process
	// as an ordinary user), or were not asked for (get_team_info_etc): the
	// counts are unknown, not 0.
	int32 image_count;
	int32 area_count;
	uid_t uid;
	gid_t gid;
	bigtime_t start_time; // microseconds since boot; tells a reused id apart
	char args[B_PATH_NAME_LENGTH];
} team_info;

enum { B_TEAM_USAGE_SELF = 0, B_TEAM_USAGE_CHILDREN = -1 };

typedef struct {
	bigtime_t user_time;
	bigtime_t kernel_time;
} team_usage_info;

typedef struct {
	uint64 resident_size; // bytes of the team's memory that are in RAM
} team_memory_info;

// What a team is doing, as its main thread tells.
typedef enum {
	B_TEAM_RUNNING = 1,
	B_TEAM_SLEEPING,
	B_TEAM_DISK_WAIT, // in a wait that nothing interrupts
	B_TEAM_STOPPED, // by a signal or a tracer
	B_TEAM_ZOMBIE // ended, not yet waited for
} team_state;

typedef struct {
	int32 open_count; // descriptors open now
	int32 max_count; // the limit on them (the soft one)
} team_descriptor_info;

typedef enum {
	B_THREAD_RUNNING = 1,
	B_THREAD_READY,
	B_THREAD_RECEIVING,
	B_THREAD_ASLEEP,
	B_THREAD_SUSPENDED,
	B_THREAD_WAITING
} thread_state;

typedef struct {
	thread_id thread;
	team_id team;
	char name[B_OS_NAME_LENGTH];
	thread_state state;
	// 10 is normal; higher is more urgent. Linux's nice levels map one to
	// one: nice n is 10 - n, so its lowest levels (nice 10 to 19) lie below 1.
	int32 priority;
	bigtime_t user_time;
	bigtime_t kernel_time;
} thread_info;

enum { B_READ_AREA = 1, B_WRITE_AREA = 2, B_EXECUTE_AREA = 4 };

typedef struct {
	area_id area; // 1 for the team's first area, in address order
	char name[B_OS_NAME_LENGTH];
	uint64 address;
	uint64 size;
	uint32 protection;
	team_id team;
	uint64 ram_size; // resident bytes
} area_info;

typedef enum { B_APP_IMAGE = 1, B_LIBRARY_IMAGE, B_ADD_ON_IMAGE, B_SYSTEM_IMAGE } image_type;

typedef struct {
	image_id id;
	image_type type;
	device_id device; // the volume the file lies on, -1 when unknown
	int64 node; // the file's inode
	char name[B_PATH_NAME_LENGTH];
} image_info;

status_t get_system_info(system_info* info);

status_t get_team_info(team_id team, team_info* info);
status_t get_next_team_info(int32* cookie, team_info* info);
// What get_team_info_etc reads beside the rest of the record: the image and
// area counts, which cost a read of every mapping of the team.
enum { B_TEAM_INFO_COUNTS = 1 };
// get_team_info's record; without B_TEAM_INFO_COUNTS in `flags` its image
// and area counts are -1 and the team's mappings are not read.
status_t get_team_info_etc(team_id team, team_info* info, uint32 flags);
status_t get_next_team_info_etc(int32* cookie, team_info* info, uint32 flags);
// The same walk handing out ids alone, where each team's record would cost
// a read of its mappings.
status_t get_next_team_id(int32* cookie, team_id* team);
status_t get_team_usage_info(team_id team, int32 who, team_usage_info* info);
// The team's resident record: one small read, where a walk of its areas
// costs one record per area.
status_t get_team_memory_info(team_id team, team_memory_info* info);
// team_info's thread_count without the rest of the record, whose mappings
// cost far more to count.
status_t get_team_thread_count(team_id team, int32* count);
// From the record the team's usage reads, shared within a tick.
status_t get_team_state(team_id team, team_state* state);
status_t get_team_descriptor_info(team_id team, team_descriptor_info* info);
// team_info's parent without the rest of the record: from the record the
// team's usage reads, shared within a tick.
status_t get_team_parent(team_id team, team_id* parent);

// As the caller's privileges allow: B_PERMISSION_DENIED where they do not,
// B_BAD_TEAM_ID or B_BAD_THREAD_ID for one that has ended, B_NOT_ALLOWED
// where the system read is not the running one (a recorded tree).
// A signal to a team's main thread is the team's.
status_t send_signal(thread_id thread, uint32 signal);
// SIGKILL to the team.
status_t kill_team(team_id team);
// On thread_info's scale; B_BAD_VALUE for a priority no nice level has.
// B_OK, not the old priority, on success: a priority may be negative.
status_t set_thread_priority(thread_id thread, int32 priority);

status_t get_thread_info(thread_id thread, thread_info* info);
// thread_info's user_time + kernel_time, in microseconds, without the rest
// of the record: the scheduler's total alone is one small read.
status_t get_thread_cpu_time(thread_id thread, bigtime_t* cpuTime);
status_t get_next_thread_info(team_id team, int32* cookie, thread_info* info);

status_t get_next_area_info(team_id team, ssize_t* cookie, area_info* info);
status_t get_next_image_info(team_id team, int32* cookie, image_info* info);
// The team's application image alone, without the record of every image,
// whose mappings cost far more to read.
status_t get_team_app_image(team_id team, image_info* info);

// Besides processes: what the machine as a whole waits on, and where its
// bytes go. Raw kernel totals since boot (or since a device or group came);
// rates are the caller's to make.

// Microseconds on a clock that only runs forward, for the time between two
// samples.
bigtime_t system_time(void);

typedef struct {
	float load_average[3]; // runnable tasks over 1, 5 and 15 minutes
	int32 runnable_tasks;
	int32 total_tasks; // kernel threads included
} system_load_info;

status_t get_system_load(system_load_info* info);

typedef enum {
	B_PRESSURE_CPU = 0,
	B_PRESSURE_MEMORY,
	B_PRESSURE_IO,
	B_PRESSURE_IRQ
} pressure_resource;

// Time during which some (or all non-idle) tasks were stalled on the
// resource, in microseconds. A kind the kernel does not report for the
// resource (irq has no "some") is false in has_some or has_full.
typedef struct {
	bigtime_t some_total;
	bigtime_t full_total;
	bool has_some;
	bool has_full;
} pressure_info;

// B_NOT_SUPPORTED where the kernel keeps no pressure accounting for the
// resource: not a failure, nothing to show.
status_t get_pressure_info(pressure_resource resource, pressure_info* info);

#define B_DISK_NAME_LENGTH 32

// A whole disk; partitions, RAM disks, loop devices and floppies are left
// out, as their I/O is a disk's or no device's. A "/" in the kernel's name
// reads "!" as in /sys/block (cciss!c0d0), so the name is one path element.
typedef struct {
	char name[B_DISK_NAME_LENGTH];
	uint64 reads; // completed
	uint64 writes; // completed
	uint64 read_bytes;
	uint64 written_bytes;
	uint64 busy_milliseconds; // time with at least one I/O in flight
	uint64 in_flight; // I/Os under way now
} disk_info;

// Walks the disks in the kernel's order; B_BAD_VALUE past the last.
status_t get_next_disk_info(int32* cookie, disk_info* info);
// B_ENTRY_NOT_FOUND when no disk has the name (any more).
status_t get_disk_info(const char* name, disk_info* info);

#define B_NETWORK_NAME_LENGTH 32

typedef struct {
	char name[B_NETWORK_NAME_LENGTH];
	uint64 received_bytes;
	uint64 received_packets;
	uint64 received_errors;
	uint64 received_drops;
	uint64 sent_bytes;
	uint64 sent_packets;
	uint64 sent_errors;
	uint64 sent_drops;
} network_info;

// Walks the interfaces of the caller's network namespace; B_BAD_VALUE past
// the last.
status_t get_next_network_info(int32* cookie, network_info* info);
// B_ENTRY_NOT_FOUND when no interface has the name (any more).
status_t get_network_info(const char* name, network_info* info);

// A control group, named by its path from the root group ("/" itself,
// "/system.slice/ssh.service").
typedef struct {
	char path[B_PATH_NAME_LENGTH];
	char name[B_FILE_NAME_LENGTH]; // the path's last element
} group_info;

// Walks the groups directly below `parent` ("/" for the top ones), by
// name. B_NOT_SUPPORTED without a unified (v2) control-group tree,
// B_PERMISSION_DENIED when the parent's subgroups may not be listed,
// B_ENTRY_NOT_FOUND for a parent that is no group (any more), B_BAD_VALUE
// past the last.
status_t get_next_group_info(const char* parent, int32* cookie, group_info* info);

// A value the group's controllers do not keep (the memory controller is
// off for it, the root group has no memory.current) is false in its has_
// field and 0.
typedef struct {
	bigtime_t cpu_time; // microseconds, user and kernel
	bigtime_t user_time;
	bigtime_t kernel_time;
	uint64 memory_bytes;
	uint64 memory_limit; // UINT64_MAX: none
	uint64 io_read_bytes; // over every device
	uint64 io_written_bytes;
	uint64 process_count; // tasks, as the pids controller counts them
	bool has_cpu;
	bool has_memory;
	bool has_memory_limit;
	bool has_io;
	bool has_process_count;
} group_usage_info;

// B_ENTRY_NOT_FOUND for a group that has ended or never was;
// B_PERMISSION_DENIED when its files may not be read.
status_t get_group_usage_info(const char* path, group_usage_info* info);
// The group's own stall totals for the resource: apart from its usage, as
// each costs the kernel a pass over every CPU to gather. B_NOT_SUPPORTED
// where the group keeps none; otherwise get_group_usage_info's statuses.
status_t get_group_pressure_info(const char* path, pressure_resource resource, pressure_info* info);
// The group the team is in, named as get_next_group_info names it.
// B_NOT_SUPPORTED without a unified (v2) tree, B_BAD_TEAM_ID for a team
// that has ended, B_ENTRY_NOT_FOUND when its group has been removed (the
// team is ending) or lies outside the caller's view of the tree,
// B_BUFFER_OVERFLOW when `size` bytes cannot hold the path.
status_t get_team_group(team_id team, char* path, size_t size);

#endif
