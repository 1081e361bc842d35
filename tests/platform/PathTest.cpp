/*
 * Checks how BPath joins a directory with an optional leaf and when it consults the disk. Clean
 * absolute paths are kept as text, while relative, dotted or explicitly normalized ones are
 * resolved against real directories. The last test changes the working directory of the whole
 * process, so it goes back before deleting its temporary tree.
 */
#include <Errors.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

TEST(Path, TakesACleanPathAsWrittenWithoutTheFileSystem)
{
	struct {
		const char* path;
		const char* leaf;
		const char* full;
		const char* leafName;
	} cases[] = {
		{"/boot/apps/Foo", nullptr, "/boot/apps/Foo", "Foo"},
		{"/nowhere/prog (deleted)", nullptr, "/nowhere/prog (deleted)", "prog (deleted)"},
		{"/boot/apps", "Foo", "/boot/apps/Foo", "Foo"},
		{"/", nullptr, "/", ""},
		{"/", "boot", "/boot", "boot"},
		{"/boot", "", "/boot", "boot"},
	};
	for (const auto& c : cases) {
		BPath path;
		ASSERT_EQ(path.SetTo(c.path, c.leaf), B_OK) << c.path;
		EXPECT_STREQ(path.Path(), c.full) << c.path;
		EXPECT_STREQ(path.Leaf(), c.leafName) << c.path;
	}

	BPath copy(BPath("/a/b"));
	BPath assigned;
	assigned = copy;
	EXPECT_STREQ(assigned.Leaf(), "b");
}

TEST(Path, RejectsWhatCannotBeAPath)
{
	BPath path("/a/b");
	// The path starts out valid, so the null results show that a failed SetTo also drops the old
	// value.
	for (const char* bad : {static_cast<const char*>(nullptr), ""}) {
		EXPECT_EQ(path.SetTo(bad), B_BAD_VALUE);
		EXPECT_EQ(path.Path(), nullptr);
		EXPECT_EQ(path.Leaf(), nullptr);
	}
	// A leaf has to be relative to its directory.
	EXPECT_EQ(path.SetTo("/a", "/b"), B_BAD_VALUE);
	EXPECT_EQ(BPath().InitCheck(), B_NO_INIT);
	EXPECT_EQ(BPath().Leaf(), nullptr);
}

TEST(Path, NormalizesRelativeAndDottedPaths)
{
	char pattern[] = "/tmp/vantora-path-XXXXXX";
	std::string dir = mkdtemp(pattern);
	std::filesystem::create_directories(dir + "/sub/deeper");
	// The temporary directory may itself lie behind a symbolic link, so results are compared with
	// its resolved name.
	std::string real = std::filesystem::canonical(dir);
	std::string cwd = std::filesystem::current_path();
	ASSERT_EQ(chdir(dir.c_str()), 0);

	struct {
		std::string path;
		const char* leaf;
		bool normalize;
		std::string full;
	} cases[] = {
		{"sub", nullptr, false, real + "/sub"},
		{"sub/", "file", false, real + "/sub/file"},
		{"./sub//deeper/", nullptr, false, real + "/sub/deeper"},
		{"sub/deeper/..", nullptr, false, real + "/sub"},
		{dir + "/sub/../sub/x", nullptr, false, real + "/sub/x"},
		{dir, "sub", true, real + "/sub"},
	};
	for (const auto& c : cases) {
		BPath path;
		EXPECT_EQ(path.SetTo(c.path.c_str(), c.leaf, c.normalize), B_OK) << c.path;
		EXPECT_EQ(std::string(path.Path() != nullptr ? path.Path() : "(null)"), c.full) << c.path;
	}
	// Only the last component may be absent: "sub/file" above succeeds without existing, but here
	// the directory that should hold the file is missing.
	BPath missing;
	EXPECT_EQ(missing.SetTo("no/such/dir/file"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(missing.SetTo("/no/such/dir", "file", true), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(missing.Path(), nullptr);

	ASSERT_EQ(chdir(cwd.c_str()), 0);
	std::filesystem::remove_all(dir);
}

} // namespace
