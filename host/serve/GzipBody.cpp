/*
 * Decides from the client's header whether gzip may be sent, and makes the compressed text.
 * accepts_gzip walks the comma-separated list and leaves each entry's parameters to weight_of;
 * gzip_text works apart from it, in one zlib call over the whole text, and reports every failure
 * as std::bad_alloc.
 */
#include "host/serve/GzipBody.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <new>
#include <optional>

namespace vantora::host {

namespace {

std::string_view trimmed(std::string_view text)
{
	while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
		text.remove_prefix(1);
	while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
		text.remove_suffix(1);
	return text;
}

bool same_word(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		return std::tolower(static_cast<unsigned char>(x))
			== std::tolower(static_cast<unsigned char>(y));
	});
}

// The weight of one coding of the list: "gzip;q=0.5" is 0.5, a weight
// that cannot be read is none at all.
std::optional<double> weight_of(std::string_view parameters)
{
	double weight = 1;
	while (!parameters.empty()) {
		size_t end = parameters.find(';');
		std::string_view parameter = trimmed(parameters.substr(0, end));
		parameters
			= end == std::string_view::npos ? std::string_view() : parameters.substr(end + 1);
		if (parameter.size() < 2 || !same_word(parameter.substr(0, 2), "q="))
			continue;
		// Copied because strtod needs a terminating NUL, which a string_view does not promise.
		std::string value(parameter.substr(2));
		char* rest = nullptr;
		weight = std::strtod(value.c_str(), &rest);
		// strtod turns an empty text into 0 with nothing left over, so "q=" needs its own test;
		// "q=0.5x" fails on the "x" that remains.
		if (value.empty() || *rest != '\0' || weight < 0 || weight > 1)
			return std::nullopt;
	}
	return weight;
}

} // namespace

bool accepts_gzip(std::string_view acceptEncoding)
{
	std::optional<double> named;
	std::optional<double> any;
	while (!acceptEncoding.empty()) {
		size_t end = acceptEncoding.find(',');
		std::string_view coding = acceptEncoding.substr(0, end);
		acceptEncoding
			= end == std::string_view::npos ? std::string_view() : acceptEncoding.substr(end + 1);
		size_t parameters = coding.find(';');
		std::string_view name = trimmed(coding.substr(0, parameters));
		std::optional<double> weight
			= weight_of(parameters == std::string_view::npos ? std::string_view()
															 : coding.substr(parameters + 1));
		// An unreadable weight drops this entry alone; the rest of the list still counts.
		if (!weight)
			continue;
		if (same_word(name, "gzip") || same_word(name, "x-gzip"))
			named = weight;
		else if (name == "*")
			any = weight;
	}
	// An entry for gzip outranks "*" wherever it stands: "gzip;q=0, *" gives false, "*;q=0.5"
	// alone gives true, and an empty header gives false.
	return named ? *named > 0 : any.value_or(0) > 0;
}

std::string gzip_text(std::string_view text)
{
	// zlib counts its input in a uInt, so the cast below would cut a longer text short.
	if (text.size() > UINT_MAX)
		throw std::bad_alloc();
	z_stream stream{};
	// 15 bits of window, and 16 more for the gzip wrapper; the fastest level
	// still takes metrics text to about a tenth.
	if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
		throw std::bad_alloc();
	// Sized for the worst case, since deflate is called once with Z_FINISH and must find room for
	// the whole stream.
	std::string out(deflateBound(&stream, text.size()), '\0');
	stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
	stream.avail_in = static_cast<uInt>(text.size());
	stream.next_out = reinterpret_cast<Bytef*>(out.data());
	stream.avail_out = static_cast<uInt>(out.size());
	int result = deflate(&stream, Z_FINISH);
	out.resize(stream.total_out);
	deflateEnd(&stream);
	// Checked after deflateEnd, so that this throw does not leave zlib's state allocated.
	if (result != Z_STREAM_END)
		throw std::bad_alloc();
	return out;
}

} // namespace vantora::host
