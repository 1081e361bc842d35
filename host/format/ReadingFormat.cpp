/*
 * Turns a leaf's reading into text, a JSON object or a CSV row. The free functions build a whole
 * result per call, while CReadingLines works out in its constructor what stays the same for a
 * leaf, so that a tick appends little more than the stamp and the numbers. A tick calls BeginTick,
 * then Add for each leaf to print; the caller takes Text and then calls Clear, since nothing here
 * empties the buffer by itself. JSON is built in two places, by reading_json and by Add, so a
 * change to the fields has to be made in both.
 */
#include "host/format/ReadingFormat.h"

#include "host/format/JsonObject.h"
#include "host/format/NodeFormat.h"
#include "host/format/NumberText.h"
#include "host/format/SystemText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantora::host {

namespace {

void append_percent(std::string& out, double percent)
{
	append_fixed(out, percent, 1);
	out += '%';
}

// Decides whether a leaf's JSON has a "percent" field at all. It depends on the flags and not on
// the reading, so the field stays, as null, on a tick without a percent.
bool shows_percent(uint32 flags)
{
	return (flags & (DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT)) != 0;
}

bool shows_bytes(uint32 unit)
{
	return unit == DATA_PROVIDER_UNIT_KB || unit == DATA_PROVIDER_UNIT_MB
		|| unit == DATA_PROVIDER_UNIT_PAGES;
}

// The limit lies below 2^53 (about 9.0e15), past which a double no longer holds every integer.
// 1e15 itself already gets decimals.
bool whole(double value)
{
	return std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15;
}

void append_human_number(std::string& out, double value)
{
	append_fixed(out, value, whole(value) ? 0 : 2);
}

void append_human_bytes(std::string& out, double bytes)
{
	static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
	size_t unit = 0;
	double scaled = bytes;
	// Scaling stops at the last unit, so larger amounts stay in PiB, and fabs lets negative ones
	// scale too. 1536 is divided once and gives "1.5 KiB"; 512 is not divided and gives "512 B".
	while (std::fabs(scaled) >= 1024 && unit + 1 < std::size(kUnits)) {
		scaled /= 1024;
		unit++;
	}
	append_fixed(out, scaled, unit == 0 ? 0 : 1);
	out += ' ';
	out += kUnits[unit];
}

// RFC 4180: a field holding a separator, quote or line break is quoted.
std::string csv_field(const std::string& raw, CsvReader reader)
{
	std::string text = reader == CsvReader::kTerminal ? visible_text(raw) : valid_utf8(raw);
	if (text.find_first_of(",\"\r\n") == std::string::npos)
		return text;
	std::string quoted = "\"";
	// A quote inside the field is doubled: a,"b" becomes "a,""b""".
	for (char c : text) {
		if (c == '"')
			quoted += '"';
		quoted += c;
	}
	return quoted + "\"";
}

// A value that is not finite counts as absent. Without that test a CSV field would get
// append_json_number's "null" instead of staying empty.
void append_optional(std::string& out, const std::optional<double>& value, const char* none)
{
	if (value && std::isfinite(*value))
		append_json_number(out, *value);
	else
		out += none;
}

// The fields of a leaf's JSON object that every tick repeats, without the
// braces.
std::string fixed_json_fields(const WatchedLeaf& leaf)
{
	nlohmann::ordered_json json;
	json["path"] = valid_utf8(leaf.path);
	json["name"] = valid_utf8(leaf.name);
	json["display_name"] = valid_utf8(leaf.displayName);
	json["flags"] = leaf.flags;
	json["flag_names"] = flag_name_list(leaf.flags);
	json["unit"] = leaf.unit;
	json["unit_name"] = unit_name(leaf.unit);
	std::string text = json.dump();
	// The outer braces go, so that Add can put the time before these fields and the numbers after
	// them within one pair of its own.
	return text.substr(1, text.size() - 2);
}

} // namespace

std::string human_bytes(double bytes)
{
	std::string text;
	append_human_bytes(text, bytes);
	return text;
}

std::string human_number(double value)
{
	std::string text;
	append_human_number(text, value);
	return text;
}

std::string iso_time(WallTime time)
{
	using namespace std::chrono;
	auto sinceEpoch = duration_cast<milliseconds>(time.time_since_epoch()).count();
	time_t seconds = static_cast<time_t>(sinceEpoch / 1000);
	struct tm parts;
	gmtime_r(&seconds, &parts);
	char buffer[40];
	size_t length = strftime(buffer, sizeof(buffer), "%Y-%m-%dT%H:%M:%S", &parts);
	// strftime has no fractions of a second, so the milliseconds are added behind its text: 1250
	// ms after the epoch gives "1970-01-01T00:00:01.250Z".
	snprintf(
		buffer + length, sizeof(buffer) - length, ".%03dZ", static_cast<int>(sinceEpoch % 1000));
	return buffer;
}

std::vector<std::string> aligned_labels(const std::vector<WatchedLeaf>& leaves)
{
	// Each label is made once, padded in place: a watch of every thread's
	// leaf makes tens of thousands before its first line.
	std::vector<std::string> paths, names;
	std::vector<size_t> pathWidths, nameWidths;
	paths.reserve(leaves.size());
	names.reserve(leaves.size());
	pathWidths.reserve(leaves.size());
	nameWidths.reserve(leaves.size());
	size_t pathWidth = 0, nameWidth = 0;
	for (const WatchedLeaf& leaf : leaves) {
		paths.push_back(visible_text(leaf.path));
		// A leaf with no name worth showing still gets an empty entry, so that paths, names and
		// both width lists share one index.
		names.emplace_back();
		if (!leaf.displayName.empty() && leaf.displayName != leaf.name) {
			std::string& name = names.back();
			name += '"';
			name += cut_to_width(visible_text(leaf.displayName), kLabelNameColumns);
			name += '"';
		}
		// Widths are display columns, not bytes, and are kept because the padding needs them
		// again: beside a path of 8 columns, one of 5 gets 3 spaces.
		pathWidths.push_back(display_width(paths.back()));
		nameWidths.push_back(display_width(names.back()));
		pathWidth = std::max(pathWidth, pathWidths.back());
		nameWidth = std::max(nameWidth, nameWidths.back());
	}
	std::vector<std::string> labels(leaves.size());
	for (size_t i = 0; i < leaves.size(); i++) {
		std::string& label = labels[i];
		// Room for the separator a line puts after it too.
		size_t bytes = paths[i].size() + (pathWidth - pathWidths[i]) + 2;
		if (nameWidth > 0)
			bytes += 2 + names[i].size() + (nameWidth - nameWidths[i]);
		label.reserve(bytes);
		label += paths[i];
		label.append(pathWidth - pathWidths[i], ' ');
		// When no leaf has a name to show, the whole column is left out, its two spaces included.
		if (nameWidth > 0) {
			label += "  ";
			label += names[i];
			label.append(nameWidth - nameWidths[i], ' ');
		}
	}
	return labels;
}

void append_reading_text(std::string& out, const WatchedLeaf& leaf, const Reading& reading)
{
	// The order of the tests matters: a missing value hides everything else, and a percent
	// replaces the raw value, which is shown only when there is no percent.
	if (!reading.value) {
		out += "no value";
		return;
	}
	if (reading.percent) {
		append_percent(out, *reading.percent);
		return;
	}
	append_human_number(out, *reading.value);
	// A time leaf without a percent ends here, so its unit and bytes are not printed.
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0) {
		out += " us of CPU time";
		return;
	}
	const char* unit = unit_name(leaf.unit);
	if (leaf.unit != DATA_PROVIDER_UNIT_NONE) {
		out += ' ';
		out += unit;
	}
	if (reading.bytes) {
		// "1.5 MiB (1.5 MiB)" would say nothing new.
		std::string bytes = human_bytes(*reading.bytes);
		// The byte text is added only when it ended up in another unit. For a MiB leaf "2.0 MiB"
		// is dropped and "2.0 GiB" is kept; "pages" never occurs in a byte text, so page counts
		// always get theirs.
		if (bytes.find(unit) == std::string::npos) {
			out += " (";
			out += bytes;
			out += ')';
		}
	}
}

std::string reading_text(const WatchedLeaf& leaf, const Reading& reading)
{
	std::string text;
	append_reading_text(text, leaf, reading);
	return text;
}

nlohmann::ordered_json reading_json(const WatchedLeaf& leaf, const Reading& reading)
{
	// An object from the start: see node_json.
	nlohmann::ordered_json json = json_object(12);
	json["path"] = valid_utf8(leaf.path);
	json["name"] = valid_utf8(leaf.name);
	json["display_name"] = valid_utf8(leaf.displayName);
	json["flags"] = leaf.flags;
	json["flag_names"] = flag_name_list(leaf.flags);
	json["unit"] = leaf.unit;
	json["unit_name"] = unit_name(leaf.unit);
	json["value"] = reading.value ? nlohmann::ordered_json(*reading.value) : nullptr;
	if (shows_percent(leaf.flags))
		json["percent"] = reading.percent ? nlohmann::ordered_json(*reading.percent) : nullptr;
	if (shows_bytes(leaf.unit))
		json["bytes"] = reading.bytes ? nlohmann::ordered_json(*reading.bytes) : nullptr;
	// Unlike percent and bytes, the interval is left out and not set to null when the reading has
	// no percent.
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0 && reading.percent)
		json["interval"] = reading.intervalSeconds;
	return json;
}

std::string csv_header()
{
	// The order must match what CReadingLines writes: path to unit come from a leaf's head, value,
	// percent and bytes from Add, and the last two from the tail.
	return "time,path,name,display_name,flags,unit,value,percent,bytes,flag_names,unit_name";
}

std::string csv_row(
	WallTime time, const WatchedLeaf& leaf, const Reading& reading, CsvReader reader)
{
	// CReadingLines keeps pointers to the leaves, so this copy has to outlive `line`. BeginTick
	// must come before Add, or the time field would be empty.
	std::vector<WatchedLeaf> one{leaf};
	CReadingLines line(one, LineFormat::kCsv, true, reader);
	line.BeginTick(time);
	line.Add(0, reading);
	std::string row = line.Text();
	row.pop_back(); // its line's end
	return row;
}

CReadingLines::CReadingLines(
	const std::vector<WatchedLeaf>& leaves, LineFormat format, bool stamped, CsvReader reader) :
	fFormat(format),
	fStamped(stamped)
{
	std::vector<std::string> labels;
	// Only text needs labels, and they are made for all leaves together because the padding
	// depends on the widest one.
	if (format == LineFormat::kText)
		labels = aligned_labels(leaves);
	fLeaves.reserve(leaves.size());
	for (size_t i = 0; i < leaves.size(); i++) {
		const WatchedLeaf& leaf = leaves[i];
		Fixed fixed;
		fixed.leaf = &leaf;
		fixed.percent = shows_percent(leaf.flags);
		fixed.bytes = shows_bytes(leaf.unit);
		switch (format) {
			case LineFormat::kText:
				fixed.head = std::move(labels[i]);
				// aligned_labels reserved room for these two spaces.
				fixed.head += "  ";
				break;
			case LineFormat::kJson:
				fixed.head = fixed_json_fields(leaf) + ",\"value\":";
				break;
			case LineFormat::kCsv:
				fixed.head = csv_field(leaf.path, reader) + "," + csv_field(leaf.name, reader) + ","
					+ csv_field(leaf.displayName, reader) + "," + std::to_string(leaf.flags) + ","
					+ std::to_string(leaf.unit) + ",";
				// No quoting is needed here: flag names are joined by "|", and no unit name holds
				// a comma or a quote.
				fixed.tail = "," + flag_names(leaf.flags) + "," + unit_name(leaf.unit);
				break;
		}
		fLeaves.push_back(std::move(fixed));
	}
}

void CReadingLines::BeginTick(WallTime time)
{
	fStamp = iso_time(time);
}

void CReadingLines::Add(size_t index, const Reading& reading)
{
	// The index is not checked; it must be the leaf's position in the vector given to the
	// constructor.
	const Fixed& fixed = fLeaves[index];
	switch (fFormat) {
		case LineFormat::kText:
			if (fStamped) {
				fText += fStamp;
				fText += "  ";
			}
			fText += fixed.head;
			append_reading_text(fText, *fixed.leaf, reading);
			break;
		case LineFormat::kJson:
			fText += '{';
			if (fStamped) {
				fText += "\"time\":\"";
				fText += fStamp;
				fText += "\",";
			}
			fText += fixed.head;
			append_optional(fText, reading.value, "null");
			if (fixed.percent) {
				fText += ",\"percent\":";
				append_optional(fText, reading.percent, "null");
			}
			if (fixed.bytes) {
				fText += ",\"bytes\":";
				append_optional(fText, reading.bytes, "null");
			}
			if ((fixed.leaf->flags & DATA_PROVIDER_FLAG_TIME) != 0 && reading.percent) {
				fText += ",\"interval\":";
				append_json_number(fText, reading.intervalSeconds);
			}
			fText += '}';
			break;
		case LineFormat::kCsv:
			// The stamp is written without asking fStamped, because csv_header always has a time
			// column.
			fText += fStamp;
			fText += ',';
			fText += fixed.head;
			append_optional(fText, reading.value, "");
			fText += ',';
			append_optional(fText, reading.percent, "");
			fText += ',';
			append_optional(fText, reading.bytes, "");
			fText += fixed.tail;
			break;
	}
	fText += '\n';
}

} // namespace vantora::host
