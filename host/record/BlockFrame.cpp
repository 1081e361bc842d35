/*
 * Builds and checks the byte layout of a record file: a 16-byte header, blocks of a 48-byte header
 * and a payload, and a 16-byte trailer holding the index's offset. The builders put an XXH32 after
 * the fields it covers, and the parsers recompute it over the same bytes before they use any
 * field. A block is written by frame_block and read by parse_block_header followed by
 * unframe_payload, which needs the parsed header for the sizes, the compression and the payload's
 * checksum.
 */
#include "host/record/BlockFrame.h"

#include "host/record/ByteCoding.h"

#include <xxhash.h>
#include <zstd.h>

#include <cstring>

namespace vantora::host {

const char kBlockMagic[4] = {'V', 'B', 'L', 'K'};
const char kTrailerMagic[4] = {'V', 'T', 'R', 'L'};

namespace {

const char kFileMagic[8] = {'V', 'A', 'N', 'T', 'R', 'E', 'C', '\n'};
// Fast, and small blocks gain little from a higher level.
const int kZstdLevel = 3;

uint32_t header_checksum(std::string_view bytes)
{
	return XXH32(bytes.data(), bytes.size(), 0);
}

} // namespace

std::string file_header()
{
	std::string header(kFileMagic, sizeof(kFileMagic));
	put_fixed32(header, kRecordFormatVersion);
	put_fixed32(header, header_checksum(header));
	return header;
}

// The version is looked at only once the checksum holds, so a damaged version number gives
// kNotRecord and not kNewerVersion. `version` is written only when the result is kRecord.
FileHeaderCheck check_file_header(std::string_view bytes, uint32_t* version)
{
	if (bytes.size() < kFileHeaderSize || memcmp(bytes.data(), kFileMagic, sizeof(kFileMagic)) != 0
		|| fixed32_at(bytes.data() + 12) != header_checksum(bytes.substr(0, 12)))
		return FileHeaderCheck::kNotRecord;
	uint32_t found = fixed32_at(bytes.data() + 8);
	if (found == 0)
		return FileHeaderCheck::kNotRecord;
	if (found > kRecordFormatVersion)
		return FileHeaderCheck::kNewerVersion;
	if (version != nullptr)
		*version = found;
	return FileHeaderCheck::kRecord;
}

bool frame_block(BlockKind kind, int64_t firstTime, int64_t lastTime, uint32_t ticks,
	std::string_view raw, bool compress, std::string& framed)
{
	std::string stored;
	BlockCompression compression = BlockCompression::kNone;
	if (compress) {
		// ZSTD_compress writes into memory sized beforehand; the bound covers the worst case for
		// this input, and the string is cut to the real size afterwards.
		stored.resize(ZSTD_compressBound(raw.size()));
		size_t size
			= ZSTD_compress(stored.data(), stored.size(), raw.data(), raw.size(), kZstdLevel);
		if (ZSTD_isError(size))
			return false;
		stored.resize(size);
		compression = BlockCompression::kZstd;
	}
	// Compression that saves nothing is dropped: 100 raw bytes that come out as 100 or more are
	// stored raw and marked kNone. An empty payload ends up here too.
	if (compression == BlockCompression::kNone || stored.size() >= raw.size()) {
		stored.assign(raw);
		compression = BlockCompression::kNone;
	}
	framed.assign(kBlockMagic, sizeof(kBlockMagic));
	framed += static_cast<char>(kind);
	framed += static_cast<char>(compression);
	// Two zero bytes of padding put the first time at offset 8.
	framed.append(2, '\0');
	put_fixed64(framed, static_cast<uint64_t>(firstTime));
	put_fixed64(framed, static_cast<uint64_t>(lastTime));
	put_fixed32(framed, ticks);
	put_fixed32(framed, static_cast<uint32_t>(raw.size()));
	put_fixed32(framed, static_cast<uint32_t>(stored.size()));
	// Exactly 36 bytes are in `framed` here: 4 of magic, 2 for kind and compression, 2 of padding,
	// two times of 8 and three numbers of 4. parse_block_header relies on these offsets, so a
	// field added above moves them all. The payload's checksum comes after, at 40, and is not
	// covered by this one.
	put_fixed32(framed, header_checksum(framed));
	put_fixed64(framed, XXH3_64bits(stored.data(), stored.size()));
	framed += stored;
	return true;
}

std::optional<BlockHeader> parse_block_header(std::string_view bytes)
{
	if (bytes.size() < kBlockHeaderSize || memcmp(bytes.data(), kBlockMagic, 4) != 0
		|| fixed32_at(bytes.data() + 36) != header_checksum(bytes.substr(0, 36)))
		return std::nullopt;
	BlockHeader header;
	uint8_t kind = static_cast<uint8_t>(bytes[4]);
	uint8_t compression = static_cast<uint8_t>(bytes[5]);
	// The test takes the kinds to be consecutive, from 1 to 3; a kind added after the last one is
	// refused here until the upper bound is raised.
	if (kind < static_cast<uint8_t>(BlockKind::kTickRows)
		|| kind > static_cast<uint8_t>(BlockKind::kTickSeries))
		return std::nullopt;
	if (compression > static_cast<uint8_t>(BlockCompression::kZstd))
		return std::nullopt;
	header.kind = static_cast<BlockKind>(kind);
	header.compression = static_cast<BlockCompression>(compression);
	header.firstTime = static_cast<int64_t>(fixed64_at(bytes.data() + 8));
	header.lastTime = static_cast<int64_t>(fixed64_at(bytes.data() + 16));
	header.ticks = fixed32_at(bytes.data() + 24);
	header.rawSize = fixed32_at(bytes.data() + 28);
	header.storedSize = fixed32_at(bytes.data() + 32);
	header.payloadChecksum = fixed64_at(bytes.data() + 40);
	// The cap on the sizes also bounds the memory that a reader sets aside for the payload.
	if (header.rawSize > kMaxBlockBytes || header.storedSize > kMaxBlockBytes
		|| header.lastTime < header.firstTime)
		return std::nullopt;
	return header;
}

bool unframe_payload(const BlockHeader& header, std::string_view stored, std::string& raw)
{
	// The checksum is over the bytes as stored, so damage is found before zstd gets to see them.
	if (stored.size() != header.storedSize
		|| XXH3_64bits(stored.data(), stored.size()) != header.payloadChecksum)
		return false;
	if (header.compression == BlockCompression::kNone) {
		if (header.rawSize != header.storedSize)
			return false;
		raw.assign(stored);
		return true;
	}
	// The size that zstd noted in its own frame must agree with the header. Its special values for
	// an unknown size and for an error are larger than any 32-bit number, so they fail this
	// comparison too.
	unsigned long long size = ZSTD_getFrameContentSize(stored.data(), stored.size());
	if (size != header.rawSize)
		return false;
	raw.resize(header.rawSize);
	size_t made = ZSTD_decompress(raw.data(), raw.size(), stored.data(), stored.size());
	return !ZSTD_isError(made) && made == header.rawSize;
}

std::string trailer(uint64_t indexOffset)
{
	std::string bytes(kTrailerMagic, sizeof(kTrailerMagic));
	put_fixed64(bytes, indexOffset);
	put_fixed32(bytes, header_checksum(bytes));
	return bytes;
}

// The offset is returned as it was written; the caller has to check that it lies within its file,
// as _ReadIndex does.
std::optional<uint64_t> parse_trailer(std::string_view bytes)
{
	if (bytes.size() < kTrailerSize || memcmp(bytes.data(), kTrailerMagic, 4) != 0
		|| fixed32_at(bytes.data() + 12) != header_checksum(bytes.substr(0, 12)))
		return std::nullopt;
	return fixed64_at(bytes.data() + 4);
}

} // namespace vantora::host
