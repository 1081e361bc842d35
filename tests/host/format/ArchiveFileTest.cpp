/*
 * Checks that provider archives saved to a file come back equal, and that a file which is not
 * sound is refused with a message giving its path and the reason. The fixture gives each test a
 * temporary folder of its own. Files come from write_archive_file, or from file_bytes and Store
 * when they have to be damaged in a chosen place. Several tests list the folder after a save to
 * see what it left there. Calls that might block or be ended by a signal run in a forked child,
 * whose exit code carries the result.
 */
#include "host/format/ArchiveFile.h"
#include "host/core/CounterTree.h"

#include <Archivable.h>

#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using vantora::host::ArchivedCounter;
using vantora::host::read_archive_file;
using vantora::host::write_archive_file;

namespace fs = std::filesystem;

// Flatten fills the buffer it is given and does not enlarge it, so the string gets its full size
// beforehand.
std::string flatten(const BMessage& message)
{
	std::string bytes(static_cast<size_t>(message.FlattenedSize()), '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
	return bytes;
}

// The file's layout, written by hand to damage it in chosen places.
std::string file_bytes(const BMessage& records, uint32 version = 1)
{
	// Four bytes of magic, the version as 32 bits with the lowest byte first, then the flattened
	// message. Version 1 is written as 01 00 00 00, whatever the byte order of the machine.
	std::string bytes = "VARC";
	for (int shift = 0; shift < 32; shift += 8)
		bytes.push_back(static_cast<char>((version >> shift) & 0xff));
	return bytes + flatten(records);
}

// The archives made here are stored and read back but not instantiated, so the class name need not
// belong to a real provider.
ArchivedCounter counter(const char* path, const char* className)
{
	ArchivedCounter result;
	result.path = path;
	result.archive.AddString("class", className);
	result.archive.AddString("add_on", "application/x-vnd.vantora_default");
	return result;
}

class ArchiveFile : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp replaces the six X in place, so it needs a writable string, which afterwards
		// holds the folder's real name.
		std::string pattern = (fs::temp_directory_path() / "archive-file-test.XXXXXX").string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
	}
	void TearDown() override
	{
		// With an error_code a failed removal does not throw, and it does not fail the test. If
		// SetUp could not make the folder, fFolder is empty and nothing is removed.
		std::error_code ignored;
		fs::remove_all(fFolder, ignored);
	}

	std::string PathOf(const char* name) const { return (fFolder / name).string(); }

	std::string Store(const char* name, const std::string& bytes) const
	{
		std::string path = PathOf(name);
		// The stream is a temporary that closes at the end of this statement, so the bytes are
		// written out before the path is returned. An existing file is truncated first.
		std::ofstream(path, std::ios::binary) << bytes;
		return path;
	}

	std::string Load(const std::string& path) const
	{
		// Binary mode and iterators keep zero bytes and line ends as they are. A file that cannot
		// be opened gives an empty string.
		std::ifstream in(path, std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}

	// Everything in the folder, to see that no temporary file stays behind.
	std::vector<std::string> Entries() const
	{
		std::vector<std::string> names;
		for (const auto& entry : fs::directory_iterator(fFolder))
			names.push_back(entry.path().filename().string());
		// The iterator promises no order, so the names are sorted to be compared with a fixed
		// list.
		std::sort(names.begin(), names.end());
		return names;
	}

	fs::path fFolder;
};

TEST_F(ArchiveFile, RestoresEveryProviderOfTheRealAddOnEqualToItsOriginal)
{
	vantora::host::CCounterTree tree;
	std::vector<std::string> problems;
	ASSERT_TRUE(tree.Load(problems)) << (problems.empty() ? "" : problems[0]);

	// This process is the one team sure to be running for the whole test.
	std::vector<std::string> branches
		= {"/Total", "/Volumes", "/Teams/" + std::to_string(getpid())};
	// Borrowed pointers, compared at the end; the tree they were taken from lives until then.
	std::vector<IDataProvider*> originals;
	std::vector<ArchivedCounter> counters;
	for (const std::string& branch : branches) {
		IPerformanceCounter* node = tree.Find(branch);
		ASSERT_NE(node, nullptr) << branch;
		tree.ForEachLeaf(node, [&](IPerformanceCounter* leaf) {
			auto* archivable = dynamic_cast<BArchivable*>(leaf->DataProvider());
			// An ASSERT in here leaves only the lambda, not the test. It comes before both
			// push_back calls, so a leaf that fails is missing from both lists and their indices
			// still match.
			ASSERT_NE(archivable, nullptr) << leaf->Path();
			ArchivedCounter counter;
			counter.path = leaf->Path();
			ASSERT_EQ(archivable->Archive(&counter.archive), B_OK) << leaf->Path();
			counters.push_back(counter);
			originals.push_back(leaf->DataProvider());
		});
	}
	ASSERT_FALSE(counters.empty());

	std::string path = PathOf("watched.varc"), error;
	ASSERT_EQ(write_archive_file(path, counters, error), B_OK) << error;
	std::vector<ArchivedCounter> restored;
	ASSERT_EQ(read_archive_file(path, restored, error), B_OK) << error;
	ASSERT_EQ(restored.size(), counters.size());
	// Records must come back in the order they were written, so index i pairs each one with its
	// original.
	for (size_t i = 0; i < restored.size(); i++) {
		SCOPED_TRACE(restored[i].path);
		EXPECT_EQ(restored[i].path, counters[i].path);
		status_t status = B_ERROR;
		std::unique_ptr<BArchivable> object(instantiate_object(&restored[i].archive, &status));
		ASSERT_NE(object, nullptr) << status_text(status);
		auto* provider = dynamic_cast<IDataProvider*>(object.get());
		ASSERT_NE(provider, nullptr);
		EXPECT_TRUE(provider->Equal(originals[i]));
	}
}

TEST_F(ArchiveFile, ReplacesTheFileAndLeavesNothingElseBehind)
{
	std::string path = PathOf("watched.varc"), error;
	ASSERT_EQ(
		write_archive_file(path, {counter("/Total/Memory Usage", "CMemoryDataProvider")}, error),
		B_OK)
		<< error;
	// Two records replace one, so the size and paths read back below show that the old content is
	// gone and nothing was appended to it.
	ASSERT_EQ(write_archive_file(path,
				  {counter("/Total/Thread Count", "CThreadCountDataProvider"),
					  counter("/Total/Team Count", "CTeamCountDataProvider")},
				  error),
		B_OK)
		<< error;
	EXPECT_EQ(Entries(), std::vector<std::string>{"watched.varc"});

	std::vector<ArchivedCounter> restored;
	ASSERT_EQ(read_archive_file(path, restored, error), B_OK) << error;
	ASSERT_EQ(restored.size(), 2u);
	EXPECT_EQ(restored[1].path, "/Total/Team Count");
	const char* className;
	ASSERT_EQ(restored[1].archive.FindString("class", &className), B_OK);
	EXPECT_STREQ(className, "CTeamCountDataProvider");

	// No records at all still make a valid file. The list holds two entries from the read before,
	// so finding it empty shows that a read replaces the caller's list.
	ASSERT_EQ(write_archive_file(path, {}, error), B_OK) << error;
	ASSERT_EQ(read_archive_file(path, restored, error), B_OK) << error;
	EXPECT_TRUE(restored.empty());
}

TEST_F(ArchiveFile, AFailedWriteLeavesTheOldFileAsItWas)
{
	std::string path = PathOf("watched.varc"), error;
	ASSERT_EQ(
		write_archive_file(path, {counter("/Total/Memory Usage", "CMemoryDataProvider")}, error),
		B_OK);
	std::string before = Load(path);

	// The second path lacks its leading slash, which makes the whole save fail although the first
	// record is sound. Messages count records from 1, hence "record 2".
	EXPECT_EQ(write_archive_file(path,
				  {counter("/Total/Memory Usage", "CMemoryDataProvider"),
					  counter("Total", "CMemoryDataProvider")},
				  error),
		B_BAD_VALUE);
	EXPECT_NE(error.find(path), std::string::npos) << error;
	EXPECT_NE(error.find("record 2"), std::string::npos) << error;
	EXPECT_EQ(Load(path), before);
	EXPECT_EQ(Entries(), std::vector<std::string>{"watched.varc"});

	std::string unreachable = PathOf("missing/watched.varc");
	EXPECT_EQ(write_archive_file(unreachable, {}, error), B_ENTRY_NOT_FOUND);
	EXPECT_NE(error.find(unreachable), std::string::npos) << error;
	// PathOf("") already ends in a slash, so this target names a folder and no file in it.
	EXPECT_EQ(write_archive_file(PathOf("") + "/", {}, error), B_BAD_VALUE);
	EXPECT_EQ(Entries(), std::vector<std::string>{"watched.varc"});
}

TEST_F(ArchiveFile, RefusesDamagedFilesNamingThemAndWhatIsWrong)
{
	// The messages below have one thing wrong each, so that the reason reported can be traced to
	// it.
	const BMessage sound = counter("/x", "CX").archive;
	BMessage noPath, relativePath, damagedArchive;
	noPath.AddMessage("archive", &sound);
	relativePath.AddString("path", "Total/Memory Usage");
	relativePath.AddMessage("archive", &sound);
	damagedArchive.AddString("path", "/Total/Memory Usage");
	damagedArchive.AddData("archive", B_MESSAGE_TYPE, "garbage", 7);
	// Wraps a record the way the file keeps it, as a message under the name "counter".
	auto records = [](const BMessage& record) {
		BMessage all;
		all.AddMessage("counter", &record);
		return all;
	};
	BMessage notRecords, garbageRecord;
	notRecords.AddInt32("counter", 1);
	garbageRecord.AddData("counter", B_MESSAGE_TYPE, "garbage", 7);
	// Sound in its layout; only the path inside its record is relative. It therefore serves as the
	// relative path case, and with its first byte changed as the wrong magic case.
	std::string valid = file_bytes(records(relativePath));

	struct Case {
		const char* label;
		std::string bytes;
		status_t expected;
		const char* reason;
	} cases[] = {
		{"empty", "", B_BAD_DATA, "not an archive file"},
		{"wrong magic", "XARC" + valid.substr(4), B_BAD_DATA, "not an archive file"},
		{"unknown version", file_bytes(BMessage(), 2), B_NOT_SUPPORTED, "version 2"},
		{"trailing byte", file_bytes(BMessage()) + "x", B_BAD_DATA, "damaged"},
		{"counters not records", file_bytes(notRecords), B_BAD_DATA, "not records"},
		{"record not a message", file_bytes(garbageRecord), B_BAD_DATA, "record 1: damaged"},
		{"record without a path", file_bytes(records(noPath)), B_BAD_DATA,
			"record 1: no counter path"},
		{"relative path", valid, B_BAD_DATA, "record 1: no counter path"},
		{"damaged provider archive", file_bytes(records(damagedArchive)), B_BAD_DATA,
			"record 1 (/Total/Memory Usage): no sound provider archive"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.label);
		std::string path = Store("damaged.varc", c.bytes), error;
		// Goes in with one element, to show below that a refused file leaves the caller's list
		// untouched.
		std::vector<ArchivedCounter> counters(1);
		EXPECT_EQ(read_archive_file(path, counters, error), c.expected);
		// Searching backwards from position 0 can match only there, so the message has to begin
		// with the path.
		EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
		EXPECT_NE(error.find(c.reason), std::string::npos) << error;
		EXPECT_EQ(counters.size(), 1u);
	}
}

TEST_F(ArchiveFile, RefusesEveryTruncationOfAValidFile)
{
	std::string path = PathOf("watched.varc"), error;
	ASSERT_EQ(write_archive_file(path,
				  {counter("/Total/Memory Usage", "CMemoryDataProvider"),
					  counter("/Total/Team Count", "CTeamCountDataProvider")},
				  error),
		B_OK);
	std::string bytes = Load(path);
	// Runs from 0 to one byte short of the whole, so the cuts fall in the magic, in the version
	// and throughout the message. The full length would be a valid file.
	for (size_t length = 0; length < bytes.size(); length++) {
		std::string truncated = Store("truncated.varc", bytes.substr(0, length));
		std::vector<ArchivedCounter> counters;
		EXPECT_NE(read_archive_file(truncated, counters, error), B_OK) << length << " bytes";
		EXPECT_TRUE(counters.empty());
	}
}

TEST_F(ArchiveFile, RefusesWhatIsNoArchiveFileToRead)
{
	std::vector<ArchivedCounter> counters;
	std::string error, missing = PathOf("missing.varc");
	EXPECT_EQ(read_archive_file(missing, counters, error), B_ENTRY_NOT_FOUND);
	EXPECT_NE(error.find(missing), std::string::npos) << error;
	EXPECT_EQ(read_archive_file(fFolder.string(), counters, error), B_BAD_VALUE);
	EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

	// Sparse: large without costing the disk anything.
	std::string huge = PathOf("huge.varc");
	std::ofstream(huge, std::ios::binary) << "VARC";
	// Grows the file from 4 bytes to 64 MiB, 67108864 bytes. The message must give the size as the
	// reason.
	fs::resize_file(huge, 64 << 20);
	EXPECT_EQ(read_archive_file(huge, counters, error), B_BAD_DATA);
	EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST_F(ArchiveFile, AFIFOIsRefusedWithoutWaitingForAWriter)
{
	std::string fifo = PathOf("fifo.varc");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// Opening a FIFO to read normally blocks until a writer opens it, and none comes here, so the
	// call is made in a child that can be given up.
	pid_t child = fork();
	if (child == 0) {
		alarm(10); // a read that blocks ends here rather than hanging the suite
		std::vector<ArchivedCounter> counters;
		std::string error;
		bool refused = read_archive_file(fifo, counters, error) == B_BAD_VALUE
			&& error.find("not a regular file") != std::string::npos;
		// _exit ends the child without running the test program's exit handlers a second time. 0
		// means refused, and for the right reason.
		_exit(refused ? 0 : 1);
	}
	// Longer than the child's alarm of 10 s, so a blocked read ends by SIGALRM and shows as a
	// wrong exit code.
	EXPECT_EQ(vantora::test::exit_code_within(child, 20), 0);
}

TEST_F(ArchiveFile, ASaveReplacesOnlyARegularFileAndWritesThroughALink)
{
	const std::vector<ArchivedCounter> counters
		= {counter("/Total/Memory Usage", "CMemoryDataProvider")};
	std::string error;

	std::string fifo = PathOf("fifo");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	fs::create_directory(PathOf("folder"));
	std::vector<std::string> refused = {fifo, PathOf("folder")};
	// A device node, where this user may make one (/dev/null's numbers).
	std::string device = PathOf("device");
	// Making a device node usually takes privileges. If it fails, the FIFO and the folder are
	// still tested.
	if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0)
		refused.push_back(device);
	for (const std::string& target : refused) {
		struct stat before, after;
		// lstat looks at the target itself. The same mode and inode number afterwards show that no
		// new file was put in its place.
		ASSERT_EQ(lstat(target.c_str(), &before), 0);
		EXPECT_EQ(write_archive_file(target, counters, error), B_BAD_VALUE) << target;
		EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
		ASSERT_EQ(lstat(target.c_str(), &after), 0);
		EXPECT_EQ(after.st_mode, before.st_mode) << target;
		EXPECT_EQ(after.st_ino, before.st_ino) << target;
	}

	std::string file = Store("file", "old");
	std::string link = PathOf("link");
	// The link's target is relative, so it is resolved from the folder that holds the link and
	// leads to the file stored above.
	fs::create_symlink("file", link);
	ASSERT_EQ(write_archive_file(link, counters, error), B_OK) << error;
	// A rename onto the link's own path would have left a regular file here. Reading through the
	// other name then shows that the data reached the file behind the link.
	EXPECT_TRUE(fs::is_symlink(link));
	std::vector<ArchivedCounter> restored;
	ASSERT_EQ(read_archive_file(file, restored, error), B_OK) << error;
	EXPECT_EQ(restored.size(), 1u);

	fs::create_symlink("nowhere", PathOf("dangling"));
	// A link to nothing is an error: the save must neither replace the link nor create the file it
	// points to.
	EXPECT_EQ(write_archive_file(PathOf("dangling"), counters, error), B_ENTRY_NOT_FOUND);
	EXPECT_TRUE(fs::is_symlink(PathOf("dangling")));
	EXPECT_FALSE(fs::exists(PathOf("nowhere")));
	for (const std::string& name : Entries())
		EXPECT_NE(name[0], '.') << "a temporary file was left: " << name;
}

TEST_F(ArchiveFile, AnExistingFileKeepsItsModeAndANewOneFollowsTheUmask)
{
	const std::vector<ArchivedCounter> counters
		= {counter("/Total/Memory Usage", "CMemoryDataProvider")};
	std::string error, existing = Store("existing", "old");
	// A save puts a new file in the old one's place, so the old mode has to be carried over to it
	// or it would be lost.
	ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
	ASSERT_EQ(write_archive_file(existing, counters, error), B_OK) << error;

	// Takes write from the group and everything from others: 0666 without 027 is 0640.
	mode_t previous = umask(027);
	std::string fresh = PathOf("fresh");
	status_t written = write_archive_file(fresh, counters, error);
	// The umask belongs to the whole process, so it is put back before an assertion can return and
	// leave it to later tests.
	umask(previous);
	ASSERT_EQ(written, B_OK) << error;

	struct stat info;
	ASSERT_EQ(stat(existing.c_str(), &info), 0);
	// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
	EXPECT_EQ(info.st_mode & 07777, 0640u);
	ASSERT_EQ(stat(fresh.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ArchiveFile, ASaveEndedBySIGTERMLeavesNoTemporaryFile)
{
	std::string path = Store("watched.varc", "old");
	pid_t child = fork();
	if (child == 0) {
		std::string error;
		// The signal comes with the temporary file complete, before the rename.
		write_archive_file(path, {counter("/Total/Memory Usage", "CMemoryDataProvider")}, error,
			[] { raise(SIGTERM); });
		// Reached only if the signal did not end the process; the 0 then fails the check in the
		// parent.
		_exit(0);
	}
	// SIGTERM is 15, so 143 is expected. It shows that the signal, though held back during the
	// save, was not lost.
	EXPECT_EQ(vantora::test::exit_code_within(child, 20), 128 + SIGTERM);
	EXPECT_EQ(Entries(), std::vector<std::string>{"watched.varc"});
	// Held back until the save was whole: the file is the new one.
	std::vector<ArchivedCounter> restored;
	std::string error;
	EXPECT_EQ(read_archive_file(path, restored, error), B_OK) << error;
}

} // namespace
