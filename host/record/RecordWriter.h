// Appends ticks to a record file. Ticks gather in an open block held in
// memory, which is compressed, checksummed, written and fsynced when it
// closes: at the latest when it spans a minute, so that a crash loses at
// most that minute. A closed block is never written again. A failed write
// (a full disk) is cut back off the file, which so ends with whole blocks,
// and reported.
#ifndef VANTORA_HOST_RECORD_RECORD_WRITER_H
#define VANTORA_HOST_RECORD_RECORD_WRITER_H

#include "host/record/RecordReader.h"
#include "host/record/SeriesColumns.h"

#include <string>
#include <vector>

namespace vantora::host {

// The longest a block stays open, in microseconds.
const bigtime_t kBlockSpan = 60000000;

class CRecordWriter {
public:
	explicit CRecordWriter(bigtime_t blockSpan = kBlockSpan);
	~CRecordWriter();
	CRecordWriter(const CRecordWriter&) = delete;
	CRecordWriter& operator=(const CRecordWriter&) = delete;

	// Creates `path`, or opens it to append to: its blocks are found for
	// the index, and what a crash left cut short at its end is cut off.
	bool Open(const std::string& path, std::string& error);
	bool IsOpen() const { return fFd >= 0; }
	const std::string& Path() const { return fPath; }

	// Adds a tick to the open block, closing it when it is due.
	bool Append(const RecordedTick& tick, std::string& error);
	// Writes the open block, if it holds any tick, and fsyncs.
	bool CloseBlock(std::string& error);
	// Closes the open block, writes the index and closes the file.
	bool Finish(std::string& error);

private:
	bool _Write(const std::string& bytes, std::string& error);
	bool _Fail(const std::string& what, std::string& error);

	bigtime_t fBlockSpan;
	int fFd = -1;
	std::string fPath;
	uint64_t fEnd = 0;
	CSeriesBlockEncoder fEncoder;
	bigtime_t fOpenFor = 0; // since the open block's first tick
	std::vector<RecordBlock> fBlocks;
};

} // namespace vantora::host

#endif
