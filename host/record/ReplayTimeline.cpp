/*
 * Merges the block indexes of one or more record files into a single list sorted by time, and
 * keeps a position in it as an entry number and a tick number. Open fills the list, Seek sets the
 * position and Step moves it, which fails until a block has been loaded. Both reach blocks through
 * _Load, which replaces the held block only when the new one reads.
 */
#include "host/record/ReplayTimeline.h"

#include "host/record/RecordFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantora::host {

bool CReplayTimeline::Open(const std::string& source, std::string& error)
{
	struct stat status;
	if (stat(source.c_str(), &status) != 0) {
		error = source + ": " + strerror(errno);
		return false;
	}
	std::vector<std::string> files
		= S_ISDIR(status.st_mode) ? record_files(source) : std::vector<std::string>{source};
	for (const std::string& file : files) {
		auto reader = std::make_unique<CRecordReader>();
		std::string problem;
		if (!reader->Open(file, problem)) {
			fWarnings.push_back(problem);
			continue;
		}
		for (std::string& warning : reader->TakeWarnings())
			fWarnings.push_back(file + ": " + warning);
		// The number stored is the place the reader takes in fReaders below, so this has to run
		// before the reader is moved in.
		for (const RecordBlock& block : reader->Blocks())
			fEntries.push_back({fReaders.size(), block});
		fPaths.push_back(file);
		fReaders.push_back(std::move(reader));
	}
	std::stable_sort(fEntries.begin(), fEntries.end(), [](const Entry& a, const Entry& b) {
		return a.block.header.firstTime < b.block.header.firstTime;
	});
	if (fEntries.empty()) {
		error = files.empty() ? "no record files in " + source : source + ": no ticks recorded";
		return false;
	}
	return true;
}

bool CReplayTimeline::_Load(size_t entry)
{
	const Entry& wanted = fEntries[entry];
	CRecordReader& reader = *fReaders[wanted.file];
	// Decoded aside, so that a failure leaves the held block and the position as they were. A
	// block without ticks counts as a failure, since Tick() needs one.
	DecodedBlock block;
	bool read = reader.ReadBlock(wanted.block, block) && !block.ticks.empty();
	for (std::string& warning : reader.TakeWarnings())
		fWarnings.push_back(fPaths[wanted.file] + ": " + warning);
	if (!read)
		return false;
	fBlock = std::move(block);
	fEntry = entry;
	fLoaded = true;
	return true;
}

bool CReplayTimeline::Seek(int64_t time)
{
	// With first times 100, 200 and 300, a time of 250 finds the third entry and starts at the
	// second; a time of 50 starts at the first.
	auto after = std::upper_bound(fEntries.begin(), fEntries.end(), time,
		[](int64_t wanted, const Entry& entry) { return wanted < entry.block.header.firstTime; });
	size_t start
		= after == fEntries.begin() ? 0 : static_cast<size_t>(after - fEntries.begin()) - 1;
	// A damaged block gives way to the next one, then to those before.
	bool found = false;
	for (size_t entry = start; !found && entry < fEntries.size(); entry++)
		found = _Load(entry);
	// The test comes before the decrement, so this begins just below the start and ends with entry
	// 0.
	for (size_t entry = start; !found && entry-- > 0;)
		found = _Load(entry);
	if (!found)
		return false;
	fTick = 0;
	while (fTick + 1 < fBlock.ticks.size() && fBlock.ticks[fTick + 1].time <= time)
		fTick++;
	return true;
}

bool CReplayTimeline::Step(bool forward)
{
	if (!fLoaded)
		return false;
	if (forward && fTick + 1 < fBlock.ticks.size()) {
		fTick++;
		return true;
	}
	if (!forward && fTick > 0) {
		fTick--;
		return true;
	}
	// fEntry changes only when a block loads, so running out of entries leaves the position where
	// it was.
	for (size_t entry = fEntry; forward ? entry + 1 < fEntries.size() : entry > 0;) {
		entry = forward ? entry + 1 : entry - 1;
		if (_Load(entry)) {
			fTick = forward ? 0 : fBlock.ticks.size() - 1;
			return true;
		}
	}
	return false;
}

std::vector<std::string> CReplayTimeline::TakeWarnings()
{
	std::vector<std::string> taken;
	taken.swap(fWarnings);
	return taken;
}

} // namespace vantora::host
