/*
 * Fills a TaskStat from one stat text in a single pass: the id before the name, the name between
 * the parentheses, then the numbered fields in order. The result is reset first, so a failed parse
 * can leave it partly filled.
 */
#include "platform/linux/TaskStat.h"

#include "platform/linux/TextFields.h"

namespace vantora {

status_t parse_task_stat(std::string_view text, TaskStat& stat)
{
	stat = TaskStat();
	// The last ")" ends the name, so "7 (a) b) S" gives the name "a) b"; an empty "()" passes the
	// check below.
	size_t open = text.find(" (");
	size_t close = text.rfind(')');
	if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2)
		return B_BAD_DATA;
	int64 id;
	if (!parse_int64(text.substr(0, open), id) || id <= 0 || id > INT32_MAX)
		return B_BAD_DATA;
	stat.id = static_cast<int32>(id);
	stat.name = text.substr(open + 2, close - open - 2);

	std::string_view rest = text.substr(close + 1);
	std::string_view state = next_field(rest);
	if (state.size() != 1)
		return B_BAD_DATA;
	stat.state = state[0];
	// Only the fields read here are checked; the others may be anything.
	for (int number = 4; number <= 38; number++) {
		std::string_view field = next_field(rest);
		// Text that ends after field 22 still succeeds, with exitSignal left at its default of 17.
		if (field.empty())
			return number > 22 ? B_OK : B_BAD_DATA;
		bool valid = true;
		switch (number) {
			case 4: {
				int64 parent;
				valid = parse_int64(field, parent) && parent >= 0 && parent <= INT32_MAX;
				stat.parent = valid ? static_cast<int32>(parent) : 0;
				break;
			}
			case 9:
				valid = parse_uint64(field, stat.flags);
				break;
			case 14:
				valid = parse_uint64(field, stat.userTicks);
				break;
			case 15:
				valid = parse_uint64(field, stat.systemTicks);
				break;
			case 19:
				valid = parse_int64(field, stat.nice);
				break;
			case 20:
				valid = parse_int64(field, stat.threadCount);
				break;
			case 22:
				valid = parse_uint64(field, stat.startTicks);
				break;
			case 38:
				valid = parse_int64(field, stat.exitSignal);
				break;
		}
		if (!valid)
			return B_BAD_DATA;
	}
	return B_OK;
}

} // namespace vantora
