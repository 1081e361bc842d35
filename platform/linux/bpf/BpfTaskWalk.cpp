#include "platform/linux/bpf/BpfTaskWalk.h"

#include "task_walk_loader.h"

#include <bpf/bpf.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantora {

namespace {

constexpr char kKernelBtf[] = "/sys/kernel/btf/vmlinux";

std::string failure(const char* what, int error)
{
	return std::string(what) + ": " + strerror(error);
}

// Reads an iterator to its end; its records are whole, so a short tail
// means the walk broke off. They are read a block at a time and appended:
// a buffer grown ahead of the reads and zeroed would keep twice the walk's
// records resident.
template <typename Record>
status_t read_records(int link, std::vector<Record>& records, std::string& problem)
{
	if (link < 0) {
		problem = "BPF iterator: not loaded";
		return B_NO_INIT;
	}
	int fd = bpf_iter_create(link);
	if (fd < 0) {
		problem = failure("BPF iterator", errno);
		return B_ERROR;
	}
	records.clear();
	char block[64 * 1024];
	size_t held = 0;
	for (;;) {
		ssize_t got = read(fd, block + held, sizeof(block) - held);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0) {
			int error = errno;
			close(fd);
			if (got < 0) {
				problem = failure("BPF iterator read", error);
				return B_ERROR;
			}
			break;
		}
		held += static_cast<size_t>(got);
		size_t whole = held / sizeof(Record);
		size_t before = records.size();
		records.resize(before + whole);
		memcpy(static_cast<void*>(records.data() + before), block, whole * sizeof(Record));
		held -= whole * sizeof(Record);
		memmove(block, block + whole * sizeof(Record), held);
	}
	if (held != 0) {
		problem = "BPF iterator: a record cut short";
		return B_ERROR;
	}
	return B_OK;
}

} // namespace

BpfWalkLoader built_task_walk()
{
	return {vantora_load_task_walk, kKernelBtf};
}

CBpfTaskWalk::~CBpfTaskWalk()
{
	for (int fd : {fTasks, fTasksProgram, fImagesProgram}) {
		if (fd >= 0)
			close(fd);
	}
}

status_t CBpfTaskWalk::Load(const BpfWalkLoader& loader, std::string& problem)
{
	// The kernel relocates the programs against its BTF; a kernel without
	// one is told apart here.
	struct stat btf;
	if (stat(loader.btfPath.c_str(), &btf) != 0) {
		problem = failure("kernel BTF", errno);
		return B_NOT_SUPPORTED;
	}
	int result = loader.load(&fTasksProgram, &fImagesProgram);
	if (result != 0) {
		problem = failure("BPF load", -result);
		return result == -EPERM || result == -EACCES ? B_PERMISSION_DENIED : B_ERROR;
	}
	fTasks = bpf_link_create(fTasksProgram, 0, BPF_TRACE_ITER, nullptr);
	if (fTasks < 0) {
		problem = failure("BPF attach", errno);
		return B_ERROR;
	}
	return B_OK;
}

status_t CBpfTaskWalk::WalkTasks(std::vector<vantora_task_record>& tasks, std::string& problem)
{
	return read_records(fTasks, tasks, problem);
}

// A team's walk is a link of its own, filtered in the kernel, so a tick
// that needs few teams' mappings does not walk everyone's.
status_t CBpfTaskWalk::WalkImages(
	team_id team, std::vector<vantora_image_record>& images, std::string& problem)
{
	if (fImagesProgram < 0) {
		problem = "BPF iterator: not loaded";
		return B_NO_INIT;
	}
	union bpf_iter_link_info info;
	memset(&info, 0, sizeof(info));
	if (team > 0)
		info.task.pid = static_cast<__u32>(team);
	LIBBPF_OPTS(bpf_link_create_opts, options, .iter_info = &info, .iter_info_len = sizeof(info));
	int link = bpf_link_create(fImagesProgram, 0, BPF_TRACE_ITER, &options);
	if (link < 0) {
		int error = errno;
		problem = failure("BPF attach", error);
		// A team that ended since the task walk.
		return error == ESRCH || error == ENOENT ? B_BAD_TEAM_ID : B_ERROR;
	}
	status_t status = read_records(link, images, problem);
	close(link);
	return status;
}

} // namespace vantora
