// Names as label values: never two names on one series.
#include "host/serve/LabelValue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using vantora::host::label_value;

TEST(LabelValueTest, EscapesBackslashesAndInvalidBytesAndKeepsTheRest)
{
	const struct {
		std::string raw;
		std::string value;
	} cases[] = {
		{"bash", "bash"},
		{"a\nb", "a\nb"}, // the exposition's quoting writes it \n
		{"a\\012b", "a\\\\012b"},
		{"caf\xC3\xA9", "caf\xC3\xA9"},
		{"x\xFFy", "x\\xFFy"},
		{"x\\xFFy", "x\\\\xFFy"},
		{"\xC3", "\\xC3"}, // truncated
		{"\xC0\xAF", "\\xC0\\xAF"}, // overlong
		{"\xED\xA0\x80", "\\xED\\xA0\\x80"}, // a surrogate
		{std::string("n\0l", 3), std::string("n\0l", 3)},
	};
	std::set<std::string> values;
	for (const auto& entry : cases) {
		EXPECT_EQ(label_value(entry.raw), entry.value) << entry.raw;
		values.insert(label_value(entry.raw));
	}
	EXPECT_EQ(values.size(), std::size(cases));
}

} // namespace
