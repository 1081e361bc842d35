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
	int32 thread_count;
	// -1 where the team's mappings may not be read (another user's process
	// as an ordinary user): the counts are unknown, not 0.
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
	int32 priority; // 10 is normal; higher is more urgent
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

status_t get_thread_info(thread_id thread, thread_info* info);
status_t get_next_thread_info(team_id team, int32* cookie, thread_info* info);

status_t get_next_area_info(team_id team, ssize_t* cookie, area_info* info);
status_t get_next_image_info(team_id team, int32* cookie, image_info* info);
// The team's application image alone, without the record of every image,
// whose mappings cost far more to read.
status_t get_team_app_image(team_id team, image_info* info);

#endif
