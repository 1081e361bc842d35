// The times the record's commands take, in the forms a person types.
#include "host/record/RecordTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using vantora::host::parse_record_time;

// Runs parse_record_time over a table of accepted and refused texts, with the clock held at kNow
// and the zone chosen through TZ: UTC for the table, then EST5. tzset() follows each change so
// that the C library's local-time conversions take up the new zone.
const int64_t kSecond = 1000000;
// 2026-03-01T12:34:56Z.
const int64_t kNow = 1772368496 * kSecond;

TEST(RecordTime, TakesTheFormsAPersonTypesAndRefusesTheRest)
{
	setenv("TZ", "UTC", 1);
	tzset();
	const int64_t midnight = 1772323200 * kSecond; // 2026-03-01T00:00:00Z
	// Expected times are counted from that midnight: "yesterday 03:00" is 3 - 24 = -21 hours, and
	// 03:00 at +01:00 is 02:00 UTC. nullopt stands for a refused text.
	const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
		{"03:00", midnight + 3 * 3600 * kSecond},
		{"03:00:30", midnight + (3 * 3600 + 30) * kSecond},
		{"yesterday 03:00", midnight + (3 - 24) * 3600 * kSecond},
		{"2026-03-01", midnight},
		{"2026-03-01T03:00:00", midnight + 3 * 3600 * kSecond},
		{"2026-03-01 03:00", midnight + 3 * 3600 * kSecond},
		{"2026-03-01T03:00:00.250Z", midnight + 3 * 3600 * kSecond + 250000},
		{"2026-03-01T03:00:00+01:00", midnight + 2 * 3600 * kSecond},
		{"2026-03-01T03:00:00-00:30", midnight + (3 * 3600 + 1800) * kSecond},
		{"", std::nullopt},
		{"3:00", std::nullopt},
		{"25:00", std::nullopt},
		{"03:00 tomorrow", std::nullopt},
		{"yesterday", std::nullopt},
		{"2026-13-01", std::nullopt},
		{"2026-03-01T03:00:00Zoo", std::nullopt},
		{"2026-03-01T03:00:00+1", std::nullopt},
		{"teatime", std::nullopt},
	};
	for (const auto& [text, expected] : cases)
		EXPECT_EQ(parse_record_time(text, kNow), expected) << text;
	// Local time unless the text says otherwise.
	setenv("TZ", "EST5", 1);
	tzset();
	// EST5 lies five hours behind UTC, so 03:00 there is 08:00 UTC.
	EXPECT_EQ(parse_record_time("2026-03-01T03:00:00", kNow), midnight + 8 * 3600 * kSecond);
	EXPECT_EQ(parse_record_time("2026-03-01T03:00:00Z", kNow), midnight + 3 * 3600 * kSecond);
	unsetenv("TZ");
	tzset();
}

} // namespace
