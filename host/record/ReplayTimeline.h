// The ticks of a record in time order, across the day files of a folder,
// one block decoded at a time: what a replay steps through. Damaged blocks
// are passed over, with their warnings kept for the caller.
#ifndef VANTORA_HOST_RECORD_REPLAY_TIMELINE_H
#define VANTORA_HOST_RECORD_REPLAY_TIMELINE_H

#include "host/record/RecordReader.h"

#include <memory>
#include <string>
#include <vector>

namespace vantora::host {

class CReplayTimeline {
public:
	// A day file, or every day file of a folder; false, with `error`, when
	// none can be read.
	bool Open(const std::string& source, std::string& error);

	// Moves to the last tick at or before `time`, or the first tick when
	// all are later; false when no block reads.
	bool Seek(int64_t time);
	// One tick later (`forward`) or earlier; false at either end, where it
	// stays.
	bool Step(bool forward);

	const DecodedBlock& Block() const { return fBlock; }
	const DecodedTick& Tick() const { return fBlock.ticks[fTick]; }

	std::vector<std::string> TakeWarnings();

private:
	struct Entry {
		size_t file;
		RecordBlock block;
	};

	bool _Load(size_t entry);

	std::vector<std::string> fPaths;
	std::vector<std::unique_ptr<CRecordReader>> fReaders;
	std::vector<Entry> fEntries; // by their first tick's time
	size_t fEntry = 0;
	size_t fTick = 0;
	bool fLoaded = false;
	DecodedBlock fBlock;
	std::vector<std::string> fWarnings;
};

} // namespace vantora::host

#endif
