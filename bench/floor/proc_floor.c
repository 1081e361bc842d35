/*
 * The floor of a full sampling tick: the cheapest exact way to read the
 * values a tick gives, with nothing on top. The processes, threads and
 * volumes are listed once before the first pass, as the host walks its tree
 * once; each pass then reads /proc/stat, /proc/meminfo, /proc/loadavg, the
 * /proc listing and one statvfs per persistent volume, and per process and
 * thread what the mode names:
 *   cheapest  per process stat (CPU time, thread count), statm (resident
 *             memory) and maps (area and image counts); per thread its
 *             schedstat (CPU time). Descriptors are kept from pass to pass
 *             and re-read with pread from offset 0 under the tick's cap (the
 *             soft descriptor limit raised to the hard one, less 1024, or
 *             half of a limit of 2048 or less); past it files are opened,
 *             read and closed.
 *   smaps     what the tick once read: per process stat, maps and smaps, per
 *             thread stat and schedstat, every file opened, read and closed.
 *   records   a team record per process and nothing per thread: its stat,
 *             cmdline and maps, descriptors kept as for cheapest; what the
 *             overview sorted by thread count cannot read less of, as the
 *             count comes with the record's area and image counts.
 * Usage: proc_floor MODE PASSES [PIDS-FILE]; with a file of pids (one a
 * line) only those processes and their threads are read. Prints what it
 * read, then each pass's CPU time in seconds.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

struct file {
	char* path; /* relative to /proc */
	int fd; /* kept descriptor, or -1 */
	int whole; /* a one-record file: the first short read is its end */
};

struct list {
	struct file* items;
	size_t count;
	size_t room;
};

static void add(struct list* list, const char* path)
{
	if (list->count == list->room) {
		list->room = list->room ? list->room * 2 : 256;
		list->items = realloc(list->items, list->room * sizeof(struct file));
		if (list->items == NULL)
			exit(1);
	}
	list->items[list->count].path = strdup(path);
	list->items[list->count].fd = -1;
	list->items[list->count].whole = strstr(path, "maps") == NULL;
	list->count++;
}

static int numeric(const char* name)
{
	if (*name == '\0')
		return 0;
	for (; *name; name++) {
		if (!isdigit((unsigned char)*name))
			return 0;
	}
	return 1;
}

static char buffer[1 << 16];
static int proc = -1;
static size_t kept = 0, cap = 0;

/* The whole file from offset 0; a kept descriptor is opened on first use
 * while there is room under the cap. */
static size_t read_file(struct file* file, int keep)
{
	int fd = file->fd;
	int opened = 0;
	if (fd < 0) {
		fd = openat(proc, file->path, O_RDONLY | O_CLOEXEC);
		if (fd < 0)
			return 0;
		opened = 1;
	}
	size_t total = 0;
	ssize_t got;
	while ((got = pread(fd, buffer, sizeof(buffer), (off_t)total)) > 0) {
		total += (size_t)got;
		if (file->whole && (size_t)got < sizeof(buffer))
			break;
	}
	if (opened && keep && kept < cap) {
		file->fd = fd;
		kept++;
	} else if (opened) {
		close(fd);
	}
	return total;
}

static size_t read_once(const char* path)
{
	struct file file = {(char*)path, -1, 1};
	return read_file(&file, 0);
}

static size_t count_processes(void)
{
	DIR* listing = opendir("/proc");
	size_t count = 0;
	struct dirent* entry;
	if (listing == NULL)
		return 0;
	while ((entry = readdir(listing)) != NULL)
		count += numeric(entry->d_name);
	closedir(listing);
	return count;
}

/* "36 25 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw": the mount
 * point is field 5, the source the second field after "-". */
static void list_volumes(struct list* volumes)
{
	FILE* table = fopen("/proc/self/mountinfo", "r");
	char line[4096];
	if (table == NULL)
		return;
	while (fgets(line, sizeof(line), table) != NULL) {
		char* fields[16];
		int count = 0, dash = -1;
		for (char* token = strtok(line, " \n"); token != NULL && count < 16;
			 token = strtok(NULL, " \n")) {
			if (strcmp(token, "-") == 0 && dash < 0)
				dash = count;
			fields[count++] = token;
		}
		if (count > 4 && dash > 0 && dash + 2 < count && strncmp(fields[dash + 2], "/dev/", 5) == 0)
			add(volumes, fields[4]);
	}
	fclose(table);
}

static int wanted(const char* pid, const char* pids)
{
	if (pids == NULL)
		return 1;
	size_t length = strlen(pid);
	for (const char* at = pids; (at = strstr(at, pid)) != NULL; at++) {
		if ((at == pids || at[-1] == '\n') && (at[length] == '\n' || at[length] == '\0'))
			return 1;
	}
	return 0;
}

static char* read_pids(const char* path)
{
	FILE* file = fopen(path, "r");
	if (file == NULL)
		return NULL;
	static char text[1 << 20];
	size_t length = fread(text, 1, sizeof(text) - 1, file);
	fclose(file);
	text[length] = '\0';
	return text;
}

static void raise_limit(void)
{
	struct rlimit limit;
	if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
		return;
	if (limit.rlim_max > limit.rlim_cur) {
		limit.rlim_cur = limit.rlim_max;
		setrlimit(RLIMIT_NOFILE, &limit);
	}
	getrlimit(RLIMIT_NOFILE, &limit);
	cap = limit.rlim_cur > 2048 ? (size_t)limit.rlim_cur - 1024 : (size_t)(limit.rlim_cur / 2);
	if (cap > (1 << 17))
		cap = 1 << 17;
}

static double cpu_seconds(void)
{
	struct timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
	static const char* const modes[][4] = {{"cheapest", "stat", "statm", "maps"},
		{"smaps", "stat", "maps", "smaps"}, {"records", "stat", "cmdline", "maps"}};
	const char* const* team_files = NULL;
	for (size_t m = 0; argc >= 3 && m < sizeof(modes) / sizeof(modes[0]); m++) {
		if (strcmp(argv[1], modes[m][0]) == 0)
			team_files = modes[m] + 1;
	}
	if (team_files == NULL) {
		fprintf(stderr, "usage: proc_floor cheapest|smaps|records PASSES [PIDS-FILE]\n");
		return 2;
	}
	int cheapest = strcmp(argv[1], "smaps") != 0;
	int records = strcmp(argv[1], "records") == 0;
	int passes = atoi(argv[2]);
	const char* pids = argc > 3 ? read_pids(argv[3]) : NULL;
	struct list teams = {0}, threads = {0}, volumes = {0};
	char path[1024];
	size_t processes = 0, tasks = 0;
	proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	DIR* listing = opendir("/proc");
	struct dirent* entry;
	if (proc < 0 || listing == NULL)
		return 1;
	if (cheapest)
		raise_limit();
	while ((entry = readdir(listing)) != NULL) {
		if (!numeric(entry->d_name) || !wanted(entry->d_name, pids))
			continue;
		processes++;
		for (int f = 0; f < 3; f++) {
			snprintf(path, sizeof(path), "%s/%s", entry->d_name, team_files[f]);
			add(&teams, path);
		}
		if (records)
			continue;
		snprintf(path, sizeof(path), "/proc/%s/task", entry->d_name);
		DIR* listed = opendir(path);
		struct dirent* task;
		while (listed != NULL && (task = readdir(listed)) != NULL) {
			if (!numeric(task->d_name))
				continue;
			tasks++;
			if (!cheapest) {
				snprintf(path, sizeof(path), "%s/task/%s/stat", entry->d_name, task->d_name);
				add(&threads, path);
			}
			snprintf(path, sizeof(path), "%s/task/%s/schedstat", entry->d_name, task->d_name);
			add(&threads, path);
		}
		if (listed != NULL)
			closedir(listed);
	}
	closedir(listing);
	list_volumes(&volumes);
	printf("processes %zu threads %zu volumes %zu\n", processes, tasks, volumes.count);
	if (cheapest)
		printf("kept %zu of %zu files\n",
			teams.count + threads.count < cap ? teams.count + threads.count : cap,
			teams.count + threads.count);

	for (int pass = 0; pass < passes; pass++) {
		double start = cpu_seconds();
		size_t bytes = 0;
		bytes += read_once("stat");
		bytes += read_once("meminfo");
		bytes += read_once("loadavg");
		bytes += count_processes();
		/* A team's files, then its threads', as a tick asks for them. */
		for (size_t i = 0; i < teams.count; i++)
			bytes += read_file(&teams.items[i], cheapest);
		for (size_t i = 0; i < threads.count; i++)
			bytes += read_file(&threads.items[i], cheapest);
		for (size_t i = 0; i < volumes.count; i++) {
			struct statvfs space;
			if (statvfs(volumes.items[i].path, &space) == 0)
				bytes += space.f_bsize > 0;
		}
		printf("pass %.6f %zu\n", cpu_seconds() - start, bytes);
	}
	return 0;
}
