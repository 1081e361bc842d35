#include "BpfTaskWalk.h"

#include "task_walk.skel.h"

#include <bpf/bpf.h>
#include <bpf/libbpf.h>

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

// The verifier's log and libbpf's warnings are no business of the
// monitor's screen; what failed is told by the caller, once.
int quiet(enum libbpf_print_level, const char*, va_list)
{
	return 0;
}

// Reads an iterator to its end; its records are whole, so a short tail
// means the walk broke off.
template <typename Record>
status_t read_records(bpf_link* link, std::vector<Record>& records, std::string& problem)
{
	if (link == nullptr) {
		problem = "BPF iterator: not loaded";
		return B_NO_INIT;
	}
	int fd = bpf_iter_create(bpf_link__fd(link));
	if (fd < 0) {
		problem = failure("BPF iterator", errno);
		return B_ERROR;
	}
	records.clear();
	size_t bytes = 0;
	for (;;) {
		if (records.size() * sizeof(Record) < bytes + 4096)
			records.resize(records.size() * 2 + 4096 / sizeof(Record) + 1);
		ssize_t got = read(fd, reinterpret_cast<char*>(records.data()) + bytes,
			records.size() * sizeof(Record) - bytes);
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
		bytes += static_cast<size_t>(got);
	}
	if (bytes % sizeof(Record) != 0) {
		problem = "BPF iterator: a record cut short";
		return B_ERROR;
	}
	records.resize(bytes / sizeof(Record));
	return B_OK;
}

} // namespace

BpfObjectImage built_task_walk()
{
	size_t size = 0;
	const void* bytes = task_walk__elf_bytes(&size);
	return {std::span(static_cast<const uint8*>(bytes), size), kKernelBtf};
}

CBpfTaskWalk::~CBpfTaskWalk()
{
	bpf_link__destroy(fTasks);
	bpf_object__close(fObject);
}

status_t CBpfTaskWalk::Load(const BpfObjectImage& image, std::string& problem)
{
	// libbpf would fall back to its own search for a BTF; a kernel without
	// one is told apart here.
	struct stat btf;
	if (stat(image.btfPath.c_str(), &btf) != 0) {
		problem = failure("kernel BTF", errno);
		return B_NOT_SUPPORTED;
	}
	libbpf_set_print(quiet);
	// libbpf reads the running kernel's BTF for the iterators' attach
	// points anyway; naming that file again would have it parsed twice.
	LIBBPF_OPTS(bpf_object_open_opts, options, .object_name = "task_walk",
		.btf_custom_path = image.btfPath == kKernelBtf ? nullptr : image.btfPath.c_str());
	fObject = bpf_object__open_mem(image.object.data(), image.object.size(), &options);
	long result = libbpf_get_error(fObject);
	if (result != 0) {
		fObject = nullptr;
		problem = failure("BPF object", static_cast<int>(-result));
		return B_ERROR;
	}
	result = bpf_object__load(fObject);
	if (result != 0) {
		problem = failure("BPF load", static_cast<int>(-result));
		return result == -EPERM || result == -EACCES ? B_PERMISSION_DENIED : B_ERROR;
	}
	bpf_program* tasks = bpf_object__find_program_by_name(fObject, "team_tasks");
	fImages = bpf_object__find_program_by_name(fObject, "team_images");
	if (tasks == nullptr || fImages == nullptr) {
		problem = "BPF object: a program is missing";
		return B_ERROR;
	}
	fTasks = bpf_program__attach_iter(tasks, nullptr);
	result = libbpf_get_error(fTasks);
	if (result != 0) {
		fTasks = nullptr;
		problem = failure("BPF attach", static_cast<int>(-result));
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
	if (fImages == nullptr) {
		problem = "BPF iterator: not loaded";
		return B_NO_INIT;
	}
	union bpf_iter_link_info info;
	memset(&info, 0, sizeof(info));
	if (team > 0)
		info.task.pid = static_cast<__u32>(team);
	LIBBPF_OPTS(bpf_iter_attach_opts, options, .link_info = &info, .link_info_len = sizeof(info));
	bpf_link* link = bpf_program__attach_iter(fImages, &options);
	long result = libbpf_get_error(link);
	if (result != 0) {
		int error = static_cast<int>(-result);
		problem = failure("BPF attach", error);
		// A team that ended since the task walk.
		return error == ESRCH || error == ENOENT ? B_BAD_TEAM_ID : B_ERROR;
	}
	status_t status = read_records(link, images, problem);
	bpf_link__destroy(link);
	return status;
}

} // namespace vantora
