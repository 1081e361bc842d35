#include "host/format/ReadingFormat.h"

#include "host/format/NodeFormat.h"
#include "host/format/SystemText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vantora::host {

namespace {

std::string printed(const char* format, double value)
{
	char buffer[64];
	snprintf(buffer, sizeof(buffer), format, value);
	return buffer;
}

std::string percent_text(double percent)
{
	return printed("%.1f%%", percent);
}

// RFC 4180: a field holding a separator, quote or line break is quoted.
std::string csv_field(const std::string& raw)
{
	std::string text = valid_utf8(raw);
	if (text.find_first_of(",\"\r\n") == std::string::npos)
		return text;
	std::string quoted = "\"";
	for (char c : text) {
		if (c == '"')
			quoted += '"';
		quoted += c;
	}
	return quoted + "\"";
}

std::string optional_number(const std::optional<double>& value)
{
	// The shortest text that reads back as the same number.
	return value ? nlohmann::json(*value).dump() : std::string();
}

bool shows_percent(uint32 flags)
{
	return (flags & DATA_PROVIDER_FLAG_TIME) != 0
		|| ((flags & DATA_PROVIDER_FLAG_PERCENT) != 0
			&& (flags & DATA_PROVIDER_FLAG_ABSOLUTE) != 0);
}

bool shows_bytes(uint32 unit)
{
	return unit == DATA_PROVIDER_UNIT_KB || unit == DATA_PROVIDER_UNIT_MB
		|| unit == DATA_PROVIDER_UNIT_PAGES;
}

} // namespace

std::string human_bytes(double bytes)
{
	static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
	size_t unit = 0;
	double scaled = bytes;
	while (std::fabs(scaled) >= 1024 && unit + 1 < std::size(kUnits)) {
		scaled /= 1024;
		unit++;
	}
	return printed(unit == 0 ? "%.0f" : "%.1f", scaled) + " " + kUnits[unit];
}

std::string human_number(double value)
{
	if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
		return printed("%.0f", value);
	return printed("%.2f", value);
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
	snprintf(
		buffer + length, sizeof(buffer) - length, ".%03dZ", static_cast<int>(sinceEpoch % 1000));
	return buffer;
}

std::vector<std::string> aligned_labels(const std::vector<WatchedLeaf>& leaves)
{
	std::vector<std::string> paths, names;
	size_t pathWidth = 0, nameWidth = 0;
	for (const WatchedLeaf& leaf : leaves) {
		paths.push_back(visible_text(leaf.path));
		names.emplace_back();
		if (!leaf.displayName.empty() && leaf.displayName != leaf.name)
			names.back()
				= "\"" + cut_to_width(visible_text(leaf.displayName), kLabelNameColumns) + "\"";
		pathWidth = std::max(pathWidth, display_width(paths.back()));
		nameWidth = std::max(nameWidth, display_width(names.back()));
	}
	std::vector<std::string> labels;
	for (size_t i = 0; i < leaves.size(); i++) {
		labels.push_back(pad_to_width(paths[i], pathWidth));
		if (nameWidth > 0)
			labels.back() += "  " + pad_to_width(names[i], nameWidth);
	}
	return labels;
}

std::string reading_text(const WatchedLeaf& leaf, const Reading& reading)
{
	if (!reading.value)
		return "no value";
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0) {
		if (reading.percent)
			return percent_text(*reading.percent);
		return human_number(*reading.value) + " us of CPU time";
	}
	if (reading.percent)
		return percent_text(*reading.percent);
	std::string text = human_number(*reading.value);
	if (leaf.unit != DATA_PROVIDER_UNIT_NONE)
		text += std::string(" ") + unit_name(leaf.unit);
	if (reading.bytes) {
		// "1.5 MiB (1.5 MiB)" would say nothing new.
		std::string bytes = human_bytes(*reading.bytes);
		if (bytes.find(unit_name(leaf.unit)) == std::string::npos)
			text += " (" + bytes + ")";
	}
	return text;
}

nlohmann::ordered_json reading_json(const WatchedLeaf& leaf, const Reading& reading)
{
	nlohmann::ordered_json json;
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
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0 && reading.percent)
		json["interval"] = reading.intervalSeconds;
	return json;
}

std::string csv_header()
{
	return "time,path,name,display_name,flags,unit,value,percent,bytes,flag_names,unit_name";
}

std::string csv_row(WallTime time, const WatchedLeaf& leaf, const Reading& reading)
{
	return iso_time(time) + "," + csv_field(leaf.path) + "," + csv_field(leaf.name) + ","
		+ csv_field(leaf.displayName) + "," + std::to_string(leaf.flags) + ","
		+ std::to_string(leaf.unit) + "," + optional_number(reading.value) + ","
		+ optional_number(reading.percent) + "," + optional_number(reading.bytes) + ","
		+ flag_names(leaf.flags) + "," + unit_name(leaf.unit);
}

} // namespace vantora::host
