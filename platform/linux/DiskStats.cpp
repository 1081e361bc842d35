#include "platform/linux/DiskStats.h"

#include "platform/linux/TextFields.h"

#include <algorithm>
#include <unordered_set>

namespace vantora {

namespace {

constexpr size_t kFirstFields = 11;

bool is_digit(char c)
{
	return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text)
{
	return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// "ram0", "zram1", "loop7", "fd0".
bool is_virtual_device(std::string_view name)
{
	for (std::string_view prefix : {"ram", "zram", "loop", "fd"}) {
		if (name.substr(0, prefix.size()) == prefix && all_digits(name.substr(prefix.size())))
			return true;
	}
	return false;
}

// The disk a partition's name derives from: digits after a name that ends
// in a letter, "p" and digits after one that ends in a digit.
std::string_view partition_parent(std::string_view name)
{
	size_t end = name.size();
	while (end > 0 && is_digit(name[end - 1]))
		end--;
	if (end == 0 || end == name.size())
		return {};
	if (name[end - 1] == 'p' && end >= 2 && is_digit(name[end - 2]))
		return name.substr(0, end - 1);
	return name.substr(0, end);
}

} // namespace

status_t parse_diskstats(std::string_view text, std::vector<DiskStat>& disks)
{
	disks.clear();
	while (!text.empty()) {
		std::string_view line = next_line(text);
		std::string_view majorField = next_field(line);
		if (majorField.empty())
			continue;
		uint64 major, minor;
		std::string_view minorField = next_field(line);
		std::string_view name = next_field(line);
		uint64 fields[kFirstFields];
		bool good
			= parse_uint64(majorField, major) && parse_uint64(minorField, minor) && !name.empty();
		for (uint64& field : fields)
			good = good && parse_uint64(next_field(line), field);
		// Further fields, as many as the kernel's version prints, must be
		// numbers too.
		for (std::string_view more = next_field(line); good && !more.empty();
			 more = next_field(line)) {
			uint64 ignored;
			good = parse_uint64(more, ignored);
		}
		if (!good) {
			disks.clear();
			return B_BAD_DATA;
		}
		DiskStat& disk = disks.emplace_back();
		disk.name = name;
		std::replace(disk.name.begin(), disk.name.end(), '/', '!');
		disk.reads = fields[0];
		disk.sectorsRead = fields[2];
		disk.writes = fields[4];
		disk.sectorsWritten = fields[6];
		disk.inFlight = fields[8];
		disk.busyMilliseconds = fields[9];
	}
	return B_OK;
}

void keep_whole_disks(std::vector<DiskStat>& disks)
{
	std::unordered_set<std::string_view> names;
	for (const DiskStat& disk : disks)
		names.insert(disk.name);
	// Decided before anything moves: the set looks into the names.
	std::vector<bool> keep;
	keep.reserve(disks.size());
	for (const DiskStat& disk : disks) {
		std::string_view parent = partition_parent(disk.name);
		keep.push_back(
			!is_virtual_device(disk.name) && (parent.empty() || names.count(parent) == 0));
	}
	size_t kept = 0;
	for (size_t i = 0; i < disks.size(); i++) {
		if (!keep[i])
			continue;
		if (kept != i)
			disks[kept] = std::move(disks[i]);
		kept++;
	}
	disks.resize(kept);
}

} // namespace vantora
