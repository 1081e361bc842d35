/*
 * Tries a text first as a clock time on the day of `now` or the day before, then as a date with an
 * optional clock time, fraction and zone. Both ways fill one broken-down time, which mktime
 * converts when it is local and timegm when a zone is given. Characters left over after the part
 * understood make the whole text no time.
 */
#include "host/record/RecordTime.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace vantora::host {

namespace {

const int64_t kMicroseconds = 1000000;

// "HH:MM" or "HH:MM:SS" at the start of `text`: how many characters it
// took, 0 when it is not one.
size_t clock_time(const char* text, struct tm& parts)
{
	int used = 0;
	parts.tm_sec = 0;
	// Five characters are required, so "3:00", which takes four, is refused.
	if (sscanf(text, "%2d:%2d%n", &parts.tm_hour, &parts.tm_min, &used) != 2 || used != 5)
		return 0;
	int more = 0;
	if (text[used] == ':' && sscanf(text + used, ":%2d%n", &parts.tm_sec, &more) == 1 && more == 3)
		used += more;
	if (parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
		return 0;
	return static_cast<size_t>(used);
}

std::optional<int64_t> local_time(struct tm& parts)
{
	// Negative, so that mktime works out itself whether summer time applies.
	parts.tm_isdst = -1;
	time_t seconds = mktime(&parts);
	if (seconds == -1)
		return std::nullopt;
	return static_cast<int64_t>(seconds) * kMicroseconds;
}

} // namespace

std::optional<int64_t> parse_record_time(const std::string& text, int64_t now)
{
	time_t today = static_cast<time_t>(now / kMicroseconds);
	struct tm parts;
	localtime_r(&today, &parts);
	const char* rest = text.c_str();
	const char kYesterday[] = "yesterday ";
	bool yesterday = text.compare(0, strlen(kYesterday), kYesterday) == 0;
	if (yesterday)
		rest += strlen(kYesterday);
	if (size_t used = clock_time(rest, parts)) {
		if (rest[used] != '\0')
			return std::nullopt;
		// On the first of a month this gives day 0, which mktime turns into the last day of the
		// month before.
		if (yesterday)
			parts.tm_mday -= 1;
		return local_time(parts);
	}
	if (yesterday)
		return std::nullopt;

	int year = 0, month = 0, day = 0, used = 0;
	if (sscanf(rest, "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10 || month < 1
		|| month > 12 || day < 1 || day > 31)
		return std::nullopt;
	// Clears today's clock, so that a date alone means midnight.
	parts = {};
	parts.tm_year = year - 1900;
	parts.tm_mon = month - 1;
	parts.tm_mday = day;
	rest += used;
	if (*rest == '\0')
		return local_time(parts);
	if (*rest != 'T' && *rest != ' ')
		return std::nullopt;
	rest++;
	size_t clock = clock_time(rest, parts);
	if (clock == 0)
		return std::nullopt;
	rest += clock;
	int64_t fraction = 0;
	if (*rest == '.') {
		int64_t scale = kMicroseconds;
		// ".25" adds 2 * 100000 and 5 * 10000, so 250000; from the seventh digit on the scale is
		// 0.
		for (rest++; *rest >= '0' && *rest <= '9'; rest++) {
			scale /= 10;
			fraction += (*rest - '0') * scale;
		}
	}
	if (*rest == '\0') {
		std::optional<int64_t> local = local_time(parts);
		return local ? std::optional<int64_t>(*local + fraction) : std::nullopt;
	}
	int64_t offset = 0;
	if (*rest == 'Z' && rest[1] == '\0') {
		offset = 0;
	} else if (*rest == '+' || *rest == '-') {
		int hours = 0, minutes = 0, taken = 0;
		if (sscanf(rest + 1, "%2d:%2d%n", &hours, &minutes, &taken) != 2 || taken != 5
			|| rest[1 + taken] != '\0' || hours > 23 || minutes > 59)
			return std::nullopt;
		offset = (*rest == '+' ? 1 : -1) * (hours * 3600 + minutes * 60);
	} else {
		return std::nullopt;
	}
	time_t seconds = timegm(&parts);
	// "03:00+01:00" is 02:00 in UTC, so the offset is subtracted.
	return (static_cast<int64_t>(seconds) - offset) * kMicroseconds + fraction;
}

} // namespace vantora::host
