// Reads a record file: finds its blocks from the index in its tail, or by a
// scan of the whole file when there is none (a recorder that was killed
// wrote none), and decodes them one at a time. Damaged bytes are passed
// over with one warning per damaged stretch, naming the time it covers;
// every intact block before and after still reads. Nothing in the file is
// trusted: every length and count is checked before it is used.
#ifndef VANTORA_HOST_RECORD_RECORD_READER_H
#define VANTORA_HOST_RECORD_RECORD_READER_H

#include "host/record/BlockFrame.h"
#include "host/record/DecodedBlock.h"

#include <string>
#include <vector>

namespace vantora::host {

struct RecordBlock {
	uint64_t offset = 0;
	BlockHeader header; // from the index: only the time range and the tick count
};

class CRecordReader {
public:
	CRecordReader() = default;
	~CRecordReader();
	CRecordReader(const CRecordReader&) = delete;
	CRecordReader& operator=(const CRecordReader&) = delete;

	// False, with `error`, when the file cannot be read or is no record.
	bool Open(const std::string& path, std::string& error);
	bool OpenBytes(std::string bytes, std::string& error);

	// The blocks of ticks in file order.
	const std::vector<RecordBlock>& Blocks() const { return fBlocks; }
	bool UsedIndex() const { return fUsedIndex; }
	// Where the last whole block or trailer ends: what follows is a block cut
	// short by a crash, or bytes that are none of ours.
	uint64_t IntactEnd() const { return fIntactEnd; }
	uint64_t Size() const { return fSize; }
	// The format version its header names; 0 when the header is damaged.
	uint32_t Version() const { return fVersion; }

	// Decodes one block, keeping what `wants` asks for; false, with a
	// warning, when it is damaged.
	bool ReadBlock(const RecordBlock& block, DecodedBlock& decoded, const BlockWants& wants = {});

	// The warnings found since the last call, one a damaged stretch.
	std::vector<std::string> TakeWarnings();

private:
	bool _Start(std::string& error);
	bool _Read(uint64_t offset, uint64_t size, std::string& out);
	bool _ReadIndex();
	void _Scan();
	// The next offset after `from` where a block or trailer may begin.
	uint64_t _NextMagic(uint64_t from);
	void _Warn(const std::string& what, std::optional<int64_t> from, std::optional<int64_t> to);

	int fFd = -1;
	std::string fMemory;
	uint64_t fSize = 0;
	uint32_t fVersion = 0;
	std::vector<RecordBlock> fBlocks;
	bool fUsedIndex = false;
	uint64_t fIntactEnd = 0;
	std::vector<std::string> fWarnings;
	// A block's bytes, kept from one to the next.
	std::string fStored;
	std::string fRaw;
};

} // namespace vantora::host

#endif
