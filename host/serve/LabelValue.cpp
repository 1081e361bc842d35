/*
 * Walks the bytes once, copying valid UTF-8 sequences whole and escaping the rest, so the result
 * can outgrow its reserve.
 */
#include "host/serve/LabelValue.h"

#include <utf8proc.h>

#include <cstdio>

namespace vantora::host {

std::string label_value(std::string_view raw)
{
	std::string value;
	value.reserve(raw.size());
	for (size_t offset = 0; offset < raw.size();) {
		utf8proc_int32_t character = -1;
		utf8proc_ssize_t length
			= utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(raw.data() + offset),
				static_cast<utf8proc_ssize_t>(raw.size() - offset), &character);
		// Only one byte is consumed, so decoding resumes right after it: 'a', byte FF, 'b' becomes
		// a\xFFb.
		if (length <= 0) {
			char escape[8];
			snprintf(escape, sizeof(escape), "\\x%02X", static_cast<unsigned char>(raw[offset]));
			value += escape;
			offset++;
			continue;
		}
		if (raw[offset] == '\\')
			value += '\\';
		value.append(raw.substr(offset, static_cast<size_t>(length)));
		offset += static_cast<size_t>(length);
	}
	return value;
}

} // namespace vantora::host
