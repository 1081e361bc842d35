// Scrapes gzipped as the client's Accept-Encoding allows, and what is sent
// inflates back to the text.
#include "host/serve/GzipBody.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using vantora::host::accepts_gzip;
using vantora::host::gzip_text;

// Each row is a whole Accept-Encoding header and the answer it must get. An empty header offers
// nothing, while a bare "*" offers gzip unless gzip is named with its own weight.
TEST(GzipBodyTest, AcceptEncodingDecides)
{
	const struct {
		const char* header;
		bool gzip;
	} cases[] = {
		{"gzip", true},
		{"", false},
		{"identity", false},
		{"deflate, GZIP", true}, // any case
		{"br;q=1.0, gzip;q=0.8, *;q=0.1", true}, // Prometheus's own
		{"gzip;q=0", false},
		{"gzip; q=0.000", false},
		{"*", true},
		{"*;q=0", false},
		{"gzip;q=0, *", false}, // named wins over "*"
		{"x-gzip", true},
		{"gzip;q=bad", false}, // a weight that cannot be read: not offered
		{"gzip;q=2", false},
		{"gzipped", false},
		{" , ,gzip ,", true},
	};
	for (const auto& entry : cases)
		EXPECT_EQ(accepts_gzip(entry.header), entry.gzip) << "\"" << entry.header << "\"";
}

TEST(GzipBodyTest, WhatIsSentInflatesBackToTheText)
{
	std::string text;
	for (int i = 0; i < 2000; i++)
		text += "vantora_team_memory_bytes{team=\"" + std::to_string(i) + "\"} 1024\n";
	// The empty text is packed too: a gzip stream of nothing still carries its ten-byte header, so
	// the size check below holds for both.
	for (const std::string& sent : {text, std::string()}) {
		std::string packed = gzip_text(sent);
		ASSERT_GE(packed.size(), 10u);
		EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
		EXPECT_EQ(static_cast<unsigned char>(packed[1]), 0x8b);
		z_stream stream{};
		// 15 is zlib's largest window; adding 16 makes inflate take the gzip wrapper only, so a
		// bare zlib stream fails here.
		ASSERT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
		// One byte to spare: output longer than the text shows as a mismatch, and the empty text
		// still has a buffer.
		std::string back(sent.size() + 1, '\0');
		stream.next_in = reinterpret_cast<Bytef*>(packed.data());
		stream.avail_in = static_cast<uInt>(packed.size());
		stream.next_out = reinterpret_cast<Bytef*>(back.data());
		stream.avail_out = static_cast<uInt>(back.size());
		// Z_STREAM_END comes only once the trailer's checksum and length have matched.
		EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
		back.resize(stream.total_out);
		inflateEnd(&stream);
		EXPECT_EQ(back, sent);
	}
	EXPECT_LT(gzip_text(text).size(), text.size() / 5);
}

} // namespace
