#include "platform/linux/TextFields.h"

#include <cstring>

namespace vantora {

void copy_utf8(char* target, size_t size, std::string_view text)
{
	if (size == 0)
		return;
	size_t length = text.size();
	if (length >= size) {
		length = size - 1;
		// Back off to the lead byte of a character the cut would split.
		size_t kept = length;
		while (kept > 0 && length - kept < 3
			&& (static_cast<unsigned char>(text[kept]) & 0xc0) == 0x80)
			kept--;
		if ((static_cast<unsigned char>(text[kept]) & 0xc0) != 0x80)
			length = kept;
	}
	memcpy(target, text.data(), length);
	target[length] = '\0';
}

} // namespace vantora
