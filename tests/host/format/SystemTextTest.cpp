#include "host/format/SystemText.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;
using vantora::host::cut_to_width;
using vantora::host::display_width;
using vantora::host::pad_to_width;
using vantora::host::valid_utf8;
using vantora::host::visible_text;

struct Hostile {
	std::string raw;
	std::string shown;
	std::string valid;
};

const std::string kReplacement = "\uFFFD";

// What a process can put in its name, and what each output makes of it.
const Hostile kHostile[] = {
	{"plain", "plain", "plain"},
	{"caf\u00E9 \u6F22\u5B57", "caf\u00E9 \u6F22\u5B57", "caf\u00E9 \u6F22\u5B57"},
	{"a\x1b[31mb\n", "a\\x1B[31mb\\x0A", "a\x1b[31mb\n"},
	{"\x7f"s + '\0' + "z", "\\x7F\\x00z", "\x7f"s + '\0' + "z"},
	{"\u009B1m", "\\u{009B}1m", "\u009B1m"},
	// Right-to-left override, zero-width space, line separator.
	{"\u202Egpj.exe", "\\u{202E}gpj.exe", "\u202Egpj.exe"},
	{"a\u200Bb\u2028", "a\\u{200B}b\\u{2028}", "a\u200Bb\u2028"},
	{"\xff\xfe", "\\xFF\\xFE", kReplacement + kReplacement},
	// Overlong "/", an encoded surrogate, beyond U+10FFFF, cut short.
	{"\xC0\xAF", "\\xC0\\xAF", kReplacement + kReplacement},
	{"\xE0\x80\xAF", "\\xE0\\x80\\xAF", kReplacement + kReplacement + kReplacement},
	{"\xED\xA0\x80", "\\xED\\xA0\\x80", kReplacement + kReplacement + kReplacement},
	{"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80",
		kReplacement + kReplacement + kReplacement + kReplacement},
	{"x\xE2\x80", "x\\xE2\\x80", "x" + kReplacement + kReplacement},
};

TEST(SystemText, HostileNamesAreShownVisiblyAndMadeValid)
{
	for (const Hostile& name : kHostile) {
		SCOPED_TRACE(name.shown);
		EXPECT_EQ(visible_text(name.raw), name.shown);
		EXPECT_EQ(visible_text(name.shown), name.shown);
		EXPECT_EQ(valid_utf8(name.raw), name.valid);
		EXPECT_NO_THROW(nlohmann::json(valid_utf8(name.raw)).dump());
	}
}

TEST(SystemText, WidthsComeFromTheCharactersNotTheBytesOrTheLocale)
{
	// The suite runs in the C locale, where wcwidth knows no non-ASCII character.
	EXPECT_EQ(display_width(""), 0u);
	EXPECT_EQ(display_width("caf\u00E9-na\u00EFve"), 10u);
	EXPECT_EQ(display_width("cafe\u0301"), 4u);
	EXPECT_EQ(display_width("\u6F22\u5B57"), 4u);

	EXPECT_EQ(cut_to_width("truncated", 5), "trunc");
	EXPECT_EQ(cut_to_width("\u6F22\u5B57x", 3), "\u6F22");
	// A combining mark stays with its letter.
	EXPECT_EQ(cut_to_width("e\u0301x", 1), "e\u0301");
	EXPECT_EQ(cut_to_width("abc", 0), "");

	EXPECT_EQ(pad_to_width("caf\u00E9", 6), "caf\u00E9  ");
	EXPECT_EQ(pad_to_width("\u6F22", 4, true), "  \u6F22");
	EXPECT_EQ(pad_to_width("too wide", 3), "too wide");
}

} // namespace
