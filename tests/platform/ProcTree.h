// A /proc tree for one test: the recorded fixture, or a temporary one
// written by the test (for what git cannot hold, such as unreadable
// files), installed as the system source for the test's scope.
#ifndef VANTORA_TESTS_PROC_TREE_H
#define VANTORA_TESTS_PROC_TREE_H

#include "platform/linux/LinuxSystemSource.h"

#include "platform/internal/SystemSource.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace vantora::test {

inline std::string recorded_tree()
{
	return std::string(VANTORA_TEST_FIXTURES) + "/proc-tree";
}

class CInstalledTree {
public:
	explicit CInstalledTree(const std::string& root) :
		fPrevious(set_system_source(std::make_shared<CLinuxSystemSource>(root)))
	{
	}
	~CInstalledTree() { set_system_source(fPrevious); }

private:
	std::shared_ptr<ISystemSource> fPrevious;
};

class CTemporaryTree {
public:
	CTemporaryTree()
	{
		std::string pattern
			= (std::filesystem::temp_directory_path() / "proc-tree-XXXXXX").string();
		EXPECT_NE(mkdtemp(pattern.data()), nullptr);
		fRoot = pattern;
	}
	~CTemporaryTree()
	{
		std::error_code ignored;
		std::filesystem::remove_all(fRoot, ignored);
	}

	const std::string& Root() const { return fRoot; }

	// Writes proc/<path> under the root, with the given permission bits.
	void Write(const std::string& path, const std::string& text, mode_t mode = 0644)
	{
		std::filesystem::path file = std::filesystem::path(fRoot) / "proc" / path;
		std::filesystem::create_directories(file.parent_path());
		std::ofstream(file, std::ios::binary) << text;
		chmod(file.c_str(), mode);
	}

	// Copies the recorded tree's proc/<path> (a file or a directory).
	void Copy(const std::string& path)
	{
		std::filesystem::path target = std::filesystem::path(fRoot) / "proc" / path;
		std::filesystem::create_directories(target.parent_path());
		std::filesystem::copy(std::filesystem::path(recorded_tree()) / "proc" / path, target,
			std::filesystem::copy_options::recursive
				| std::filesystem::copy_options::copy_symlinks);
	}

private:
	std::string fRoot;
};

} // namespace vantora::test

#endif
