// The kernel's query of the executable mappings against the text of maps,
// on the test's own process: the same mappings with the same fields and
// paths, odd names included; and a process without an address space.
#include "platform/linux/MappedImages.h"
#include "platform/linux/MapsQuery.h"
#include "platform/linux/ProcFiles.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantora {
namespace {

// An executable mapping of a file named with a newline and a bracket,
// removed while mapped: maps writes "\012" and " (deleted)".
class COddlyNamedMapping {
public:
	COddlyNamedMapping()
	{
		fPath = (std::filesystem::temp_directory_path() / "maps query\nlib (x).so").string();
		int fd = open(fPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		if (fd < 0)
			return;
		if (ftruncate(fd, 4096) == 0)
			fAddress = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
		close(fd);
		unlink(fPath.c_str());
	}
	~COddlyNamedMapping()
	{
		if (fAddress != MAP_FAILED)
			munmap(fAddress, 4096);
	}
	bool Mapped() const { return fAddress != MAP_FAILED; }

private:
	std::string fPath;
	void* fAddress = MAP_FAILED;
};

TEST(MapsQuery, GivesTheExecutableMappingsOfTheMapsText)
{
	COddlyNamedMapping odd;
	// A temporary folder mounted noexec refuses the mapping; the rest stands.
	if (!odd.Mapped())
		std::cout << "[ NOTE     ] no executable mapping of a temporary file\n";
	int fd = open_file(AT_FDCWD, "/proc/self/maps");
	ASSERT_GE(fd, 0);
	std::string names;
	std::vector<MapEntry> queried;
	status_t status = query_executable_mappings(fd, names, queried);
	std::string text;
	ASSERT_EQ(read_descriptor(fd, text, ReadMode::kToEnd), B_OK);
	close(fd);
	if (status == B_NOT_SUPPORTED)
		GTEST_SKIP() << "the kernel has no query of mappings (before Linux 6.11)";
	ASSERT_EQ(status, B_OK);

	std::vector<MapEntry> all, executable;
	ASSERT_EQ(parse_maps(text, all), B_OK);
	for (const MapEntry& entry : all) {
		if ((entry.protection & B_EXECUTE_AREA) != 0)
			executable.push_back(entry);
	}
	ASSERT_EQ(queried.size(), executable.size());
	bool oddSeen = false;
	for (size_t i = 0; i < queried.size(); i++) {
		const MapEntry& a = queried[i];
		const MapEntry& b = executable[i];
		EXPECT_EQ(a.start, b.start);
		EXPECT_EQ(a.end, b.end);
		EXPECT_EQ(a.protection, b.protection);
		EXPECT_EQ(a.offset, b.offset);
		EXPECT_EQ(a.major, b.major);
		EXPECT_EQ(a.minor, b.minor);
		EXPECT_EQ(a.inode, b.inode);
		EXPECT_EQ(a.path, b.path);
		oddSeen = oddSeen || a.path.ends_with("maps query\\012lib (x).so (deleted)");
	}
	EXPECT_EQ(oddSeen, odd.Mapped());
	EXPECT_EQ(mapped_images(queried).size(), mapped_images(all).size());
}

TEST(MapsQuery, AProcessWithoutAnAddressSpaceHasNoMappingToGive)
{
	pid_t child = fork();
	ASSERT_GE(child, 0);
	if (child == 0) {
		pause();
		_exit(0);
	}
	int fd = open_file(AT_FDCWD, ("/proc/" + std::to_string(child) + "/maps").c_str());
	ASSERT_GE(fd, 0);
	kill(child, SIGKILL);
	siginfo_t ended;
	waitid(P_PID, child, &ended, WEXITED | WNOWAIT); // a zombie until reaped
	std::string names;
	std::vector<MapEntry> entries;
	status_t status = query_executable_mappings(fd, names, entries);
	close(fd);
	if (status != B_NOT_SUPPORTED) {
		EXPECT_EQ(status, B_ENTRY_NOT_FOUND);
	}
	EXPECT_TRUE(entries.empty());

	// The kits then find no image, as from its empty maps.
	int32 cookie = 0;
	image_info image;
	EXPECT_NE(get_next_image_info(child, &cookie, &image), B_OK);
	waitpid(child, nullptr, 0);
}

} // namespace
} // namespace vantora
