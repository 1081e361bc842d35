// The frame of the record file: its header, the blocks' frames and the
// trailer that points at the index. A frame's fields are covered by a
// checksum of their own, so that a block whose payload is damaged still
// names its time range, and its payload by another.
#ifndef VANTORA_HOST_RECORD_BLOCK_FRAME_H
#define VANTORA_HOST_RECORD_BLOCK_FRAME_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantora::host {

// Version 1 files hold blocks of tick rows only; they are read still.
const uint32_t kRecordFormatVersion = 2;
const size_t kFileHeaderSize = 16;
const size_t kBlockHeaderSize = 48;
const size_t kTrailerSize = 16;
// No block of ours decodes to more; a frame that says so is damaged.
const uint32_t kMaxBlockBytes = 64u << 20;

// A block's ticks laid out tick after tick (the first version's), or series
// by series.
enum class BlockKind : uint8_t { kTickRows = 1, kIndex = 2, kTickSeries = 3 };

inline bool holds_ticks(BlockKind kind)
{
	return kind == BlockKind::kTickRows || kind == BlockKind::kTickSeries;
}
enum class BlockCompression : uint8_t { kNone = 0, kZstd = 1 };

struct BlockHeader {
	BlockKind kind = BlockKind::kTickSeries;
	BlockCompression compression = BlockCompression::kNone;
	int64_t firstTime = 0; // microseconds since the epoch
	int64_t lastTime = 0;
	uint32_t ticks = 0;
	uint32_t rawSize = 0;
	uint32_t storedSize = 0;
	uint64_t payloadChecksum = 0;
};

std::string file_header();
// Whether `bytes` (kFileHeaderSize of them) begin a record file that this
// version reads, and which version it is.
enum class FileHeaderCheck { kRecord, kNotRecord, kNewerVersion };
FileHeaderCheck check_file_header(std::string_view bytes, uint32_t* version = nullptr);

// A block framed: header and payload, the payload zstd-compressed when
// `compress` and it helps. False when zstd fails.
bool frame_block(BlockKind kind, int64_t firstTime, int64_t lastTime, uint32_t ticks,
	std::string_view raw, bool compress, std::string& framed);
// The header at the start of `bytes` (kBlockHeaderSize of them), when its
// magic and checksum hold and its sizes are sane.
std::optional<BlockHeader> parse_block_header(std::string_view bytes);
// The payload's bytes as they were framed; false when the checksum or the
// decompression fails.
bool unframe_payload(const BlockHeader& header, std::string_view stored, std::string& raw);

std::string trailer(uint64_t indexOffset);
// The index block's offset named by a trailer (kTrailerSize bytes).
std::optional<uint64_t> parse_trailer(std::string_view bytes);

// The magics a scan looks for after damage.
extern const char kBlockMagic[4];
extern const char kTrailerMagic[4];

} // namespace vantora::host

#endif
