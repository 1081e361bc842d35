#include "host/record/RecordWriter.h"

#include "host/record/ByteCoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vantora::host {

namespace {

// A block larger than this closes early: the reader holds one at a time.
const size_t kBlockBytes = 16u << 20;

// The file's entry in its folder survives a power loss only once the
// folder is synced too.
void sync_folder(const std::string& path)
{
	std::string folder = std::filesystem::path(path).parent_path().string();
	int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (fd >= 0) {
		fsync(fd);
		close(fd);
	}
}

} // namespace

CRecordWriter::CRecordWriter(bigtime_t blockSpan) :
	fBlockSpan(blockSpan)
{
}

CRecordWriter::~CRecordWriter()
{
	if (fFd >= 0)
		close(fFd);
}

bool CRecordWriter::_Fail(const std::string& what, std::string& error)
{
	error = "cannot " + what + " " + fPath + ": " + strerror(errno);
	return false;
}

bool CRecordWriter::Open(const std::string& path, std::string& error)
{
	fPath = path;
	fEncoder.Reset();
	fBlocks.clear();
	fFd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
	struct stat status;
	if (fFd < 0 || fstat(fFd, &status) != 0)
		return _Fail("open", error);
	if (status.st_size < static_cast<off_t>(kFileHeaderSize)) {
		// New, or cut short before its header was whole.
		if (ftruncate(fFd, 0) != 0)
			return _Fail("write", error);
		fEnd = 0;
		if (!_Write(file_header(), error))
			return false;
		sync_folder(path);
		return true;
	}
	CRecordReader reader;
	if (!reader.Open(path, error)) {
		close(fFd);
		fFd = -1;
		error += "; move it away to record here";
		return false;
	}
	fBlocks = reader.Blocks();
	fEnd = reader.IntactEnd();
	// An older version's file takes this version's blocks once its header
	// says so; its older readers then refuse it rather than take the new
	// blocks for damage.
	if (reader.Version() != 0 && reader.Version() < kRecordFormatVersion) {
		std::string header = file_header();
		if (pwrite(fFd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())
			|| fsync(fFd) != 0)
			return _Fail("write", error);
	}
	// Bytes after the last whole block are one that a crash cut short:
	// never closed, so cutting them rewrites nothing.
	if (fEnd < reader.Size() && ftruncate(fFd, static_cast<off_t>(fEnd)) != 0)
		return _Fail("write", error);
	return true;
}

bool CRecordWriter::_Write(const std::string& bytes, std::string& error)
{
	size_t done = 0;
	while (done < bytes.size()) {
		ssize_t written = pwrite(
			fFd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(fEnd + done));
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			if (written == 0)
				errno = ENOSPC;
			int cause = errno;
			// The file keeps only whole blocks.
			if (ftruncate(fFd, static_cast<off_t>(fEnd)) == 0)
				fsync(fFd);
			errno = cause;
			return _Fail("write", error);
		}
		done += static_cast<size_t>(written);
	}
	if (fsync(fFd) != 0) {
		int cause = errno;
		if (ftruncate(fFd, static_cast<off_t>(fEnd)) == 0)
			fsync(fFd);
		errno = cause;
		return _Fail("write", error);
	}
	fEnd += bytes.size();
	return true;
}

bool CRecordWriter::Append(const RecordedTick& tick, std::string& error)
{
	// On the steady clock: a clock set back keeps no block open longer.
	if (fEncoder.Ticks() > 0)
		fOpenFor += tick.interval;
	else
		fOpenFor = 0;
	fEncoder.Add(tick);
	// Closed when the next tick would lie past the span.
	if (fOpenFor + tick.interval >= fBlockSpan || fEncoder.Size() >= kBlockBytes)
		return CloseBlock(error);
	return true;
}

bool CRecordWriter::CloseBlock(std::string& error)
{
	if (fEncoder.Ticks() == 0)
		return true;
	// Its parts are compressed each on its own, so that a reader takes only
	// those it needs.
	std::string payload, framed;
	if (!fEncoder.Finish(payload)
		|| !frame_block(BlockKind::kTickSeries, fEncoder.FirstTime(), fEncoder.LastTime(),
			fEncoder.Ticks(), payload, false, framed)) {
		error = "cannot compress a block for " + fPath;
		return false;
	}
	RecordBlock block;
	block.offset = fEnd;
	block.header.firstTime = fEncoder.FirstTime();
	block.header.lastTime = fEncoder.LastTime();
	block.header.ticks = fEncoder.Ticks();
	fEncoder.Reset();
	if (!_Write(framed, error))
		return false;
	fBlocks.push_back(block);
	return true;
}

bool CRecordWriter::Finish(std::string& error)
{
	if (fFd < 0)
		return true;
	bool done = CloseBlock(error);
	if (done) {
		std::string index;
		put_varint(index, fBlocks.size());
		uint64_t offset = 0;
		int64_t first = 0;
		for (const RecordBlock& block : fBlocks) {
			put_varint(index, block.offset - offset);
			put_signed(index, block.header.firstTime - first);
			put_varint(
				index, static_cast<uint64_t>(block.header.lastTime - block.header.firstTime));
			put_varint(index, block.header.ticks);
			offset = block.offset;
			first = block.header.firstTime;
		}
		std::string framed;
		uint64_t indexOffset = fEnd;
		done
			= frame_block(BlockKind::kIndex, fBlocks.empty() ? 0 : fBlocks.front().header.firstTime,
				  fBlocks.empty() ? 0 : fBlocks.back().header.lastTime, 0, index, false, framed)
			&& _Write(framed + trailer(indexOffset), error);
	}
	close(fFd);
	fFd = -1;
	return done;
}

} // namespace vantora::host
