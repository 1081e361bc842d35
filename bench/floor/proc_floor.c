/*
 * The floor of a full sampling tick: the kernel files that the tick's
 * values come from, each read once per pass, with nothing on top. The
 * processes, threads and volumes are listed once before the first pass, as
 * the host walks its tree once; each pass then reads
 *   /proc/stat, /proc/meminfo, /proc/loadavg and the /proc listing;
 *   per process its stat (CPU time, thread count), maps (area and image
 *   counts) and smaps (resident memory);
 *   per thread its task stat and schedstat (CPU time);
 *   per persistent volume one statvfs.
 * Usage: proc_floor PASSES; prints each pass's CPU time in seconds.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

struct list {
	char** items;
	size_t count;
	size_t room;
};

static void add(struct list* list, const char* text)
{
	if (list->count == list->room) {
		list->room = list->room ? list->room * 2 : 256;
		list->items = realloc(list->items, list->room * sizeof(char*));
		if (list->items == NULL)
			exit(1);
	}
	list->items[list->count++] = strdup(text);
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

static size_t read_file(int folder, const char* path)
{
	int fd = openat(folder, path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return 0;
	size_t total = 0;
	ssize_t got;
	while ((got = read(fd, buffer, sizeof(buffer))) > 0)
		total += (size_t)got;
	close(fd);
	return total;
}

static size_t count_processes(void)
{
	DIR* proc = opendir("/proc");
	size_t count = 0;
	struct dirent* entry;
	if (proc == NULL)
		return 0;
	while ((entry = readdir(proc)) != NULL)
		count += numeric(entry->d_name);
	closedir(proc);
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

static double cpu_seconds(void)
{
	struct timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
	int passes = argc > 1 ? atoi(argv[1]) : 1;
	int proc = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	struct list processes = {0}, threads = {0}, volumes = {0};
	DIR* listing = opendir("/proc");
	struct dirent* entry;
	char path[1024];
	if (proc < 0 || listing == NULL)
		return 1;
	while ((entry = readdir(listing)) != NULL) {
		if (!numeric(entry->d_name))
			continue;
		add(&processes, entry->d_name);
		snprintf(path, sizeof(path), "/proc/%s/task", entry->d_name);
		DIR* tasks = opendir(path);
		struct dirent* task;
		while (tasks != NULL && (task = readdir(tasks)) != NULL) {
			if (!numeric(task->d_name))
				continue;
			snprintf(path, sizeof(path), "%s/task/%s", entry->d_name, task->d_name);
			add(&threads, path);
		}
		if (tasks != NULL)
			closedir(tasks);
	}
	closedir(listing);
	list_volumes(&volumes);
	printf("processes %zu threads %zu volumes %zu\n", processes.count, threads.count,
		volumes.count);

	for (int pass = 0; pass < passes; pass++) {
		double start = cpu_seconds();
		size_t bytes = 0;
		bytes += read_file(proc, "stat");
		bytes += read_file(proc, "meminfo");
		bytes += read_file(proc, "loadavg");
		bytes += count_processes();
		for (size_t i = 0; i < processes.count; i++) {
			static const char* const files[] = {"stat", "maps", "smaps"};
			for (size_t f = 0; f < 3; f++) {
				snprintf(path, sizeof(path), "%s/%s", processes.items[i], files[f]);
				bytes += read_file(proc, path);
			}
		}
		for (size_t i = 0; i < threads.count; i++) {
			snprintf(path, sizeof(path), "%s/stat", threads.items[i]);
			bytes += read_file(proc, path);
			snprintf(path, sizeof(path), "%s/schedstat", threads.items[i]);
			bytes += read_file(proc, path);
		}
		for (size_t i = 0; i < volumes.count; i++) {
			struct statvfs space;
			if (statvfs(volumes.items[i], &space) == 0)
				bytes += space.f_bsize > 0;
		}
		printf("pass %.6f %zu\n", cpu_seconds() - start, bytes);
	}
	return 0;
}
