// `vantora record` and `vantora dump` as a user runs them: recorded live and
// dumped back as `watch` prints values; a recorder killed at any moment
// leaves a file whose whole blocks all read; a full disk, a folder that may
// not be written and a second recorder are errors, never a damaged file.
#include "host/record/RecordFolder.h"
#include "host/record/RecordReader.h"

#include "tests/support/Eventually.h"
#include "tests/support/VantoraRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace {

using namespace vantora::test;

// Whole ticks in a file, and its warnings; every block is read.
struct FileCheck {
	size_t blocks = 0;
	size_t ticks = 0;
	size_t damaged = 0;
	std::vector<std::string> warnings;
	bool whole = false; // nothing after the last whole block
};

// Decodes each listed block, so damage inside a block shows too. A failed open is an EXPECT, since
// ASSERT can't be used in a function that returns a value.
FileCheck check_file(const std::string& path)
{
	FileCheck check;
	vantora::host::CRecordReader reader;
	std::string error;
	EXPECT_TRUE(reader.Open(path, error)) << error;
	vantora::host::DecodedBlock block;
	for (const vantora::host::RecordBlock& entry : reader.Blocks()) {
		check.blocks++;
		if (reader.ReadBlock(entry, block))
			check.ticks += block.ticks.size();
		else
			check.damaged++;
	}
	check.warnings = reader.TakeWarnings();
	check.whole = reader.IntactEnd() == reader.Size();
	return check;
}

// The last file that record_files lists, or an empty string when there is none yet, so that tests
// can poll with it.
std::string day_file(const std::string& folder)
{
	std::vector<std::string> files = vantora::host::record_files(folder);
	return files.empty() ? std::string() : files.back();
}

// A recorder in the background, its errors into a file.
class CRecorder {
public:
	// The running number gives each recorder an error file of its own, so two in one scratch
	// folder don't overwrite each other's messages.
	CRecorder(const CScratch& scratch, const std::vector<std::string>& args) :
		fErrors(scratch / ("errors-" + std::to_string(fCount++)))
	{
		int err = open(fErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
		std::vector<std::string> command = {"record"};
		command.insert(command.end(), args.begin(), args.end());
		fPid = spawn_vantora(command, -1, -1, err);
		close(err);
	}
	// Covers a test that ends early on a failed ASSERT; after Stop or Wait, fPid is -1 and nothing
	// is left to do.
	~CRecorder()
	{
		if (fPid > 0)
			Stop(SIGKILL);
	}

	// Returns the exit code, waiting up to 20 seconds. fPid is cleared so that the destructor
	// can't signal an id that may by then belong to another process.
	int Stop(int signal)
	{
		kill(fPid, signal);
		int code = exit_code_within(fPid, 20);
		fPid = -1;
		return code;
	}
	// For a recorder that should end by itself: no signal is sent, and the process is forgotten
	// just as in Stop.
	int Wait(double seconds)
	{
		int code = exit_code_within(fPid, seconds);
		fPid = -1;
		return code;
	}
	pid_t Pid() const { return fPid; }
	std::string Errors() const { return file_text(fErrors); }

private:
	static inline int fCount = 0;
	std::string fErrors;
	pid_t fPid = -1;
};

// Meant for polling while the recorder still writes: a missing or unreadable file counts as not
// yet. Each call opens the file anew and so sees newly closed blocks.
bool has_blocks(const std::string& folder, size_t count)
{
	std::string file = day_file(folder);
	vantora::host::CRecordReader reader;
	std::string error;
	return !file.empty() && reader.Open(file, error) && reader.Blocks().size() >= count;
}

TEST(RecordCommand, RecordsEveryValueAndTeamAndDumpsThemAsWatchPrintsThem)
{
	CScratch scratch;
	std::string folder = scratch / "record";
	// About four ticks a block (0.2 / 0.05), so two closed blocks come soon.
	CRecorder recorder(scratch, {"--dir", folder, "--interval", "0.05", "--block", "0.2"});
	// Read before Stop, which sets Pid() back to -1; the dumps are searched for this id below.
	pid_t pid = recorder.Pid();
	ASSERT_TRUE(eventually([&] { return has_blocks(folder, 2); }, std::chrono::seconds(30)))
		<< recorder.Errors();
	ASSERT_EQ(recorder.Stop(SIGTERM), 0) << recorder.Errors();
	FileCheck check = check_file(day_file(folder));
	EXPECT_TRUE(check.warnings.empty());
	EXPECT_EQ(check.damaged, 0u);
	EXPECT_TRUE(check.whole);

	Outcome text = run_vantora({"dump", folder, "/Total/Team Count"});
	ASSERT_EQ(text.exitCode, 0) << text.err;
	std::vector<std::string> lines = lines_of(text.out);
	// The check counted the ticks of the folder's last file, while this dump is given the whole
	// folder, so more lines than ticks are allowed.
	ASSERT_GE(lines.size(), check.ticks);
	EXPECT_NE(lines[0].find("Z  /Total/Team Count  "), std::string::npos) << lines[0];

	Outcome json = run_vantora({"dump", day_file(folder), "--json"});
	ASSERT_EQ(json.exitCode, 0) << json.err;
	bool team = false, thread = false;
	for (const nlohmann::json& line : json_lines(json.out)) {
		ASSERT_TRUE(line.contains("time") && line.contains("value")) << line.dump();
		std::string path = line["path"];
		team = team || path == "/Teams/" + std::to_string(pid) + "/CPU Usage";
		thread = thread || path.rfind("/Teams/" + std::to_string(pid) + "/Threads/", 0) == 0;
	}
	EXPECT_TRUE(team && thread);

	Outcome teams = run_vantora({"dump", folder, "--teams", "--json"});
	ASSERT_EQ(teams.exitCode, 0) << teams.err;
	bool self = false;
	for (const nlohmann::json& line : json_lines(teams.out)) {
		// The recorder must find itself among the teams: its command line holds "record --dir"
		// because --dir is the first argument given above.
		self = self
			|| (line["id"] == pid
				&& line["command_line"].get<std::string>().find("record --dir")
					!= std::string::npos);
	}
	EXPECT_TRUE(self);

	Outcome csv = run_vantora({"dump", folder, "--csv", "/Total/Memory Usage"});
	ASSERT_EQ(csv.exitCode, 0) << csv.err;
	EXPECT_EQ(lines_of(csv.out)[0],
		"time,path,name,display_name,flags,unit,value,percent,bytes,"
		"flag_names,unit_name");

	// Exit code 1 is for data that can't be had, 2 for an argument that can't be understood.
	// errors-0 belongs to the first recorder made in this process and serves as a file that is no
	// record.
	const std::vector<std::tuple<std::vector<std::string>, int, std::string>> cases = {
		{{"dump", folder, "/Total/Nothing"}, 1, "nothing recorded at path \"/Total/Nothing\""},
		{{"dump", folder, "--from", "soon"}, 2, "is no time"},
		{{"dump", scratch / "missing"}, 1, "No such file or directory"},
		{{"dump", scratch / ("errors-0")}, 1, "not a record file"},
	};
	for (const auto& [args, exitCode, message] : cases) {
		Outcome outcome = run_vantora(args);
		EXPECT_EQ(outcome.exitCode, exitCode) << args.back();
		EXPECT_NE(outcome.err.find(message), std::string::npos) << outcome.err;
	}
	// A time range without ticks is no error, unlike a path that was never recorded: the exit code
	// is 0 and the output empty.
	Outcome later = run_vantora({"dump", folder, "--from", "2999-01-01T00:00:00Z"});
	EXPECT_EQ(later.exitCode, 0);
	EXPECT_EQ(later.out, "");
}

TEST(RecordCommand, ARecorderKilledAtAnyMomentLeavesOnlyWholeBlocksBehindIt)
{
	CScratch scratch;
	std::string folder = scratch / "record";
	// The fixed seed repeats the same delays from run to run. With blocks of about 20 ms, they
	// spread the kills over different points of the writing.
	std::mt19937 random(25);
	std::uniform_int_distribution<int> moment(0, 200);
	size_t blocks = 0;
	for (int run = 0; run < 8; run++) {
		CRecorder recorder(scratch,
			{"--dir", folder, "--select", "/Total", "--interval", "0.005", "--block", "0.02"});
		// Killed once it has closed a block of its own, at a moment after.
		ASSERT_TRUE(eventually([&] { return has_blocks(folder, blocks + 1); }))
			<< recorder.Errors();
		std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
		recorder.Stop(SIGKILL);
		// Counted after the kill, as more blocks may have closed during the sleep; the next
		// recorder has to get past this number.
		blocks = check_file(day_file(folder)).blocks;
	}
	std::string file = day_file(folder);
	ASSERT_FALSE(file.empty());
	FileCheck check = check_file(file);
	EXPECT_GT(check.blocks, 0u);
	EXPECT_EQ(check.damaged, 0u);
	// Each recorder cut what the one before left torn; the last one's may
	// still be there, and is named.
	EXPECT_LE(check.warnings.size(), 1u);
	for (const std::string& warning : check.warnings)
		EXPECT_NE(warning.find("to the end of the file skipped"), std::string::npos) << warning;
}

TEST(RecordCommand, ASecondRecorderAndAFolderThatMayNotBeWrittenAreRefused)
{
	CScratch scratch;
	std::string folder = scratch / "record";
	CRecorder first(scratch, {"--dir", folder, "--select", "/Total", "--interval", "0.05"});
	// The second recorder starts once the first one's file exists, so it is settled which of the
	// two must give way.
	ASSERT_TRUE(eventually([&] { return !day_file(folder).empty(); })) << first.Errors();
	CRecorder second(scratch, {"--dir", folder, "--select", "/Total"});
	EXPECT_EQ(second.Wait(20), 1);
	EXPECT_NE(second.Errors().find("vantora: another recorder (process "
				  + std::to_string(first.Pid()) + ") is recording in " + folder),
		std::string::npos)
		<< second.Errors();
	EXPECT_EQ(first.Stop(SIGTERM), 0);

	// Root writes wherever the mode says not to: a read-only mount refuses
	// it too.
	std::string locked = scratch / "locked";
	ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
	bool mounted
		= geteuid() == 0 && mount("none", locked.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
	if (geteuid() == 0 && !mounted)
		GTEST_SKIP() << "no read-only tmpfs could be mounted";
	CRecorder refused(scratch, {"--dir", locked, "--select", "/Total"});
	EXPECT_EQ(refused.Wait(20), 1);
	EXPECT_NE(refused.Errors().find("vantora: cannot write in " + locked), std::string::npos)
		<< refused.Errors();
	if (mounted)
		umount(locked.c_str());
}

TEST(RecordCommand, AFullDiskStopsTheRecorderWithAnErrorAndAWholeFile)
{
	if (geteuid() != 0)
		GTEST_SKIP() << "mounting a small tmpfs takes root";
	CScratch scratch;
	std::string folder = scratch / "full";
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	if (mount("none", folder.c_str(), "tmpfs", 0, "size=128k") != 0)
		GTEST_SKIP() << "no tmpfs could be mounted: " << strerror(errno);
	// Leaves room for a few blocks only.
	std::string filler = folder + "/filler";
	FILE* file = fopen(filler.c_str(), "wb");
	ASSERT_NE(file, nullptr);
	std::string chunk(4096, 'f');
	// 28 chunks of 4096 bytes take 112 of the 128 KiB and leave at most 16 KiB for the recorder.
	for (int i = 0; i < 28; i++)
		fwrite(chunk.data(), 1, chunk.size(), file);
	// Closing flushes the buffered rest, so the space is taken before the recorder starts.
	fclose(file);

	// Two ticks a block, 2 ms apart, fill the rest quickly; the failing write itself has to end
	// the recorder.
	CRecorder recorder(scratch,
		{"--dir", folder, "--select", "/Total", "--interval", "0.002", "--block", "0.004"});
	int exitCode = recorder.Wait(60);
	std::string errors = recorder.Errors();
	EXPECT_EQ(exitCode, 1);
	EXPECT_NE(errors.find("No space left on device; recording stopped"), std::string::npos)
		<< errors;
	// Read before the unmount, which takes the file with it. The block that didn't fit must leave
	// no partial bytes after the last whole one.
	FileCheck check = check_file(day_file(folder));
	EXPECT_GT(check.blocks, 0u);
	EXPECT_EQ(check.damaged, 0u);
	EXPECT_TRUE(check.warnings.empty());
	EXPECT_TRUE(check.whole);
	umount(folder.c_str());
}

} // namespace
