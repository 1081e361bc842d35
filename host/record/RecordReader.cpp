/*
 * Opens a record file, or the same bytes held in memory, lists its blocks of ticks and decodes
 * them on request. Open and OpenBytes both end in _Start, which checks the header and fills
 * fBlocks from the index at the end or, when that cannot be used, by walking the blocks. ReadBlock
 * takes an entry of that list and reads the block's header and payload afresh. Damage to blocks is
 * skipped and described in fWarnings, which the caller collects with TakeWarnings.
 */
#include "host/record/RecordReader.h"

#include "host/record/ByteCoding.h"
#include "host/record/SeriesColumns.h"
#include "host/record/TickRows.h"

#include "host/format/ReadingFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantora::host {

namespace {

// How much a scan reads at once while it looks for the next block.
const uint64_t kScanChunk = 1 << 16;

std::string time_text(int64_t microseconds)
{
	return iso_time(WallTime(std::chrono::microseconds(microseconds)));
}

} // namespace

CRecordReader::~CRecordReader()
{
	if (fFd >= 0)
		close(fFd);
}

bool CRecordReader::Open(const std::string& path, std::string& error)
{
	fFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	struct stat status;
	if (fFd < 0 || fstat(fFd, &status) != 0) {
		error = path + ": " + strerror(errno);
		return false;
	}
	if (!S_ISREG(status.st_mode)) {
		error = path + ": not a record file";
		return false;
	}
	// The size is taken at opening, so blocks that a running recorder appends later lie beyond it
	// and are not seen.
	fSize = static_cast<uint64_t>(status.st_size);
	if (!_Start(error)) {
		error = path + ": " + error;
		return false;
	}
	return true;
}

bool CRecordReader::OpenBytes(std::string bytes, std::string& error)
{
	fMemory = std::move(bytes);
	fSize = fMemory.size();
	return _Start(error);
}

bool CRecordReader::_Read(uint64_t offset, uint64_t size, std::string& out)
{
	// Written as a subtraction because offset + size could wrap when both come from damaged data.
	if (offset > fSize || size > fSize - offset)
		return false;
	// Without a descriptor the bytes are those given to OpenBytes.
	if (fFd < 0) {
		out.assign(fMemory, offset, size);
		return true;
	}
	out.resize(size);
	uint64_t done = 0;
	while (done < size) {
		ssize_t got = pread(fFd, out.data() + done, size - done, static_cast<off_t>(offset + done));
		if (got < 0 && errno == EINTR)
			continue;
		// Zero means that the file has become shorter since it was opened; going on would loop
		// forever.
		if (got <= 0)
			return false;
		done += static_cast<uint64_t>(got);
	}
	return true;
}

bool CRecordReader::_Start(std::string& error)
{
	std::string header;
	if (!_Read(0, kFileHeaderSize, header)) {
		error = "not a record file (too short)";
		return false;
	}
	std::string first;
	switch (check_file_header(header, &fVersion)) {
		case FileHeaderCheck::kNotRecord:
			// A damaged header before blocks of ours loses none of them.
			if (!_Read(kFileHeaderSize, kBlockHeaderSize, first) || !parse_block_header(first)) {
				error = "not a record file";
				return false;
			}
			fWarnings.push_back("the file's header is damaged");
			break;
		case FileHeaderCheck::kNewerVersion:
			error = "written by a newer version of the record format";
			return false;
		case FileHeaderCheck::kRecord:
			break;
	}
	// The index moves this to the end of the file, a scan to the end of the last block or trailer
	// that checked out.
	fIntactEnd = kFileHeaderSize;
	fUsedIndex = _ReadIndex();
	if (!fUsedIndex)
		_Scan();
	return true;
}

// Works on locals until everything has checked out, so that a refusal leaves fBlocks as it was for
// _Scan to fill.
bool CRecordReader::_ReadIndex()
{
	std::string bytes;
	// The length test also keeps the subtractions from fSize below from wrapping.
	if (fSize < kFileHeaderSize + kBlockHeaderSize + kTrailerSize
		|| !_Read(fSize - kTrailerSize, kTrailerSize, bytes))
		return false;
	std::optional<uint64_t> indexOffset = parse_trailer(bytes);
	if (!indexOffset || *indexOffset < kFileHeaderSize
		|| *indexOffset > fSize - kTrailerSize - kBlockHeaderSize
		|| !_Read(*indexOffset, kBlockHeaderSize, bytes))
		return false;
	std::optional<BlockHeader> header = parse_block_header(bytes);
	// The index has to end exactly where the trailer begins; a trailer that names some other block
	// is not believed.
	if (!header || header->kind != BlockKind::kIndex
		|| *indexOffset + kBlockHeaderSize + header->storedSize != fSize - kTrailerSize)
		return false;
	std::string stored, raw;
	if (!_Read(*indexOffset + kBlockHeaderSize, header->storedSize, stored)
		|| !unframe_payload(*header, stored, raw))
		return false;
	CByteReader reader(raw);
	uint64_t count = reader.Count();
	std::vector<RecordBlock> blocks;
	uint64_t offset = 0;
	int64_t first = 0;
	for (uint64_t i = 0; i < count && !reader.Failed(); i++) {
		RecordBlock block;
		// Offsets are stored as steps, the first from the start of the file: blocks at 16 and 500
		// are written as 16 and 484.
		uint64_t step = reader.Varint();
		// Each block lies after the one before and ends before the index.
		if (step < (i == 0 ? kFileHeaderSize : kBlockHeaderSize)
			|| step > *indexOffset - offset - kBlockHeaderSize)
			return false;
		offset += step;
		block.offset = offset;
		// Start times are differences too. They are added as unsigned numbers because a stored
		// difference can be any 64-bit value, and signed overflow is undefined.
		first = static_cast<int64_t>(
			static_cast<uint64_t>(first) + static_cast<uint64_t>(reader.Signed()));
		uint64_t span = reader.Varint();
		block.header.firstTime = first;
		block.header.lastTime = static_cast<int64_t>(
			static_cast<uint64_t>(first) + std::min<uint64_t>(span, INT64_MAX));
		block.header.ticks = static_cast<uint32_t>(reader.Varint());
		// Only the offset, the times and the tick count are known from the index; kind and sizes
		// keep their defaults, so ReadBlock has to parse the block's own header.
		blocks.push_back(block);
	}
	if (reader.Failed() || !reader.AtEnd())
		return false;
	fBlocks = std::move(blocks);
	fIntactEnd = fSize;
	return true;
}

// Gives the first offset from `from` on that holds a block's or a trailer's magic, or fSize when
// there is none. Chunks advance by 65536 bytes but are read 3 bytes longer, so a magic that begins
// on a chunk's last byte is still found whole. A hit is only a candidate, which _Scan then puts to
// the checksum.
uint64_t CRecordReader::_NextMagic(uint64_t from)
{
	std::string chunk;
	for (uint64_t start = from; start < fSize; start += kScanChunk) {
		uint64_t size = std::min<uint64_t>(kScanChunk + 3, fSize - start);
		if (!_Read(start, size, chunk))
			return fSize;
		for (size_t i = 0; i + 4 <= chunk.size(); i++) {
			if (memcmp(chunk.data() + i, kBlockMagic, 4) == 0
				|| memcmp(chunk.data() + i, kTrailerMagic, 4) == 0)
				return start + i;
		}
	}
	return fSize;
}

void CRecordReader::_Warn(
	const std::string& what, std::optional<int64_t> from, std::optional<int64_t> to)
{
	std::string range = from ? "from " + time_text(*from) : "from the start of the file";
	range += to ? " to " + time_text(*to) : " to the end of the file";
	fWarnings.push_back(what + " " + range + " skipped");
}

// Steps from block to block by the sizes in their headers, and searches for the next magic where
// neither a block nor a trailer checks out. Payloads are not verified here; a damaged one shows
// only in ReadBlock.
void CRecordReader::_Scan()
{
	uint64_t offset = kFileHeaderSize;
	std::optional<int64_t> lastGood;
	bool damaged = false;
	// A damaged stretch is named by the intact blocks around it; a header
	// inside it that checks out narrows nothing but is said as torn.
	std::optional<int64_t> tornFrom, tornTo;
	std::string bytes;
	// Called when something intact follows, so that a damaged stretch gives one warning however
	// many false magics it held.
	auto endDamage = [&](std::optional<int64_t> next) {
		if (damaged)
			_Warn("damaged data", tornFrom ? tornFrom : lastGood, tornTo ? tornTo : next);
		damaged = false;
		tornFrom.reset();
		tornTo.reset();
	};
	while (offset < fSize) {
		uint64_t left = fSize - offset;
		if (left >= kBlockHeaderSize && _Read(offset, kBlockHeaderSize, bytes)) {
			if (std::optional<BlockHeader> header = parse_block_header(bytes)) {
				uint64_t end = offset + kBlockHeaderSize + header->storedSize;
				if (end <= fSize) {
					if (damaged)
						endDamage(header->firstTime);
					// An index block on the way is stepped over but not listed.
					if (holds_ticks(header->kind)) {
						fBlocks.push_back({offset, *header});
						lastGood = header->lastTime;
					}
					offset = end;
					fIntactEnd = end;
					continue;
				}
				// A block cut short: its own range is what is lost.
				if (!damaged) {
					// Only a header at the start of a damaged stretch sets the range. The block is
					// not listed, and the search goes on inside it, as whole blocks may follow.
					tornFrom = header->firstTime;
					tornTo = header->lastTime;
				}
			}
		}
		if (left >= kTrailerSize && _Read(offset, kTrailerSize, bytes) && parse_trailer(bytes)) {
			// A trailer carries no time, so unless a torn block gave a range, the warning runs to
			// the end of the file.
			endDamage(std::nullopt);
			offset += kTrailerSize;
			fIntactEnd = offset;
			continue;
		}
		damaged = true;
		// One byte on, because the magic at `offset` itself may be the one just refused and would
		// be found again forever.
		offset = _NextMagic(offset + 1);
	}
	// Damage that nothing intact followed, such as a last block that was only partly written.
	if (damaged) {
		if (tornFrom)
			_Warn("a block cut short", tornFrom, tornTo);
		else
			_Warn("damaged data", lastGood, std::nullopt);
	}
}

bool CRecordReader::ReadBlock(
	const RecordBlock& block, DecodedBlock& decoded, const BlockWants& wants)
{
	std::string bytes, error;
	// Kept between calls so that their memory can be used again for the next block.
	std::string& stored = fStored;
	std::string& raw = fRaw;
	std::optional<BlockHeader> header;
	if (_Read(block.offset, kBlockHeaderSize, bytes))
		header = parse_block_header(bytes);
	// The order matters: each step works on what the one before it checked or filled. Comparing
	// the times with the list's entry catches an index that points at a different block.
	bool intact = header && holds_ticks(header->kind) && header->firstTime == block.header.firstTime
		&& header->lastTime == block.header.lastTime
		&& _Read(block.offset + kBlockHeaderSize, header->storedSize, stored)
		&& unframe_payload(*header, stored, raw)
		&& (header->kind == BlockKind::kTickRows ? decode_tick_rows(raw, decoded, error, wants)
												 : decode_series_block(raw, decoded, error, wants))
		&& decoded.ticks.size() == header->ticks;
	if (!intact) {
		// A decoder may have filled part of it before failing; a caller gets all of a block's
		// ticks or none.
		decoded = DecodedBlock();
		_Warn("a damaged block", block.header.firstTime, block.header.lastTime);
	}
	return intact;
}

std::vector<std::string> CRecordReader::TakeWarnings()
{
	std::vector<std::string> taken;
	// The swap leaves fWarnings empty, so each warning is handed out once.
	taken.swap(fWarnings);
	return taken;
}

} // namespace vantora::host
