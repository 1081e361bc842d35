// Any bytes given to Unflatten are refused or accepted without a read out of
// bounds; what is accepted flattens back to the very same bytes, and so does
// every nested message that can be looked up.
#include <Message.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Deep enough to reach every form a short input can take.
const int kMaxDepth = 8;

void check_round_trip(const BMessage& message, const char* data, size_t size)
{
	ssize_t flatSize = message.FlattenedSize();
	if (flatSize < 0 || static_cast<size_t>(flatSize) != size)
		abort();
	std::string again(size, '\0');
	if (message.Flatten(again.data(), flatSize) != B_OK || memcmp(again.data(), data, size) != 0)
		abort();
}

void explore(const BMessage& message, int depth)
{
	const char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 index = 0; index < count; index++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, index, &data, &size) != B_OK)
				abort();
			const char* text;
			message.FindString(name, index, &text);
			int64 number;
			message.FindInt64(name, index, &number);
			BMessage nested;
			if (depth < kMaxDepth && message.FindMessage(name, index, &nested) == B_OK) {
				check_round_trip(nested, static_cast<const char*>(data), static_cast<size_t>(size));
				explore(nested, depth + 1);
			}
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* bytes = reinterpret_cast<const char*>(data);
	BMessage message;
	if (message.Unflatten(bytes, static_cast<ssize_t>(size)) != B_OK) {
		if (!message.IsEmpty() || message.what != 0)
			abort();
		return 0;
	}
	check_round_trip(message, bytes, size);
	explore(message, 0);
	return 0;
}
