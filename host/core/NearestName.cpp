/*
 * Finds the one name a mistyped one most likely meant. nearest_name measures candidates with
 * edit_distance, within a limit that grows with the candidate's length, and gives nothing when
 * none is near enough or the nearest are tied.
 */
#include "host/core/NearestName.h"

#include <algorithm>

namespace vantora::host {

namespace {

char ascii_lower(char c)
{
	return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_but_for_case(std::string_view a, std::string_view b)
{
	return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
		return ascii_lower(x) == ascii_lower(y);
	});
}

// Insertions, deletions, substitutions and swaps of two neighbours from `a`
// to `b`, ASCII case ignored; anything past `limit` is reported as limit + 1.
size_t edit_distance(std::string_view a, std::string_view b, size_t limit)
{
	size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
	// The difference in length alone calls for that many insertions or deletions, so the table can
	// be skipped.
	if (gap > limit)
		return limit + 1;
	auto same = [](char x, char y) { return ascii_lower(x) == ascii_lower(y); };
	// Three rows: a swap looks two back.
	std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
	for (size_t j = 0; j <= b.size(); j++)
		row[j] = j;
	for (size_t i = 1; i <= a.size(); i++) {
		// After both swaps `before` holds the row for i - 2 and `previous` the one for i - 1; what
		// `row` holds is overwritten.
		before.swap(previous);
		previous.swap(row);
		row[0] = i;
		for (size_t j = 1; j <= b.size(); j++) {
			size_t substitution = previous[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1);
			row[j] = std::min({previous[j] + 1, row[j - 1] + 1, substitution});
			// "Taems" to "Teams" costs 1 this way, not 2.
			if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
				row[j] = std::min(row[j], before[j - 2] + 1);
		}
	}
	return std::min(row[b.size()], limit + 1);
}

} // namespace

bool is_id(std::string_view name)
{
	return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::string> nearest_name(
	std::string_view given, const std::vector<std::string>& names)
{
	std::optional<std::string> best;
	size_t bestDistance = 0;
	bool tied = false;
	for (const std::string& name : names) {
		// A repeat of the best name must not count as a tie with itself.
		if (is_id(name) || (best && *best == name))
			continue;
		// Names of one or two characters allow no edit, three to five allow one, longer ones two.
		size_t limit = std::min<size_t>(2, name.size() / 3);
		size_t distance = equal_but_for_case(given, name) ? 0 : edit_distance(given, name, limit);
		if (distance > limit)
			continue;
		if (!best || distance < bestDistance) {
			best = name;
			bestDistance = distance;
			tied = false;
		} else if (distance == bestDistance) {
			tied = true;
		}
	}
	// For "Data3", "Data1" and "Data2" both lie one edit away, so neither is given; a closer name
	// would have cleared the tie.
	if (tied)
		return std::nullopt;
	return best;
}

} // namespace vantora::host
