#include "host/serve/BranchMetrics.h"

#include "host/serve/LabelValue.h"

#include <DataProvider.h>

namespace vantora::host {

namespace {

bool ends_with(const std::string& text, const std::string& end)
{
	return text.size() >= end.size()
		&& text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::string snake_case(const std::string& name)
{
	std::string snake;
	bool gap = false;
	for (unsigned char c : name) {
		bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
		if (!word) {
			gap = true;
			continue;
		}
		if (gap && !snake.empty())
			snake += '_';
		gap = false;
		snake += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
	}
	return snake.empty() ? "_" : snake;
}

BranchFamilyName branch_family_name(const ServedBranchLeaf& leaf)
{
	BranchFamilyName name;
	name.family = "vantora_" + snake_case(leaf.branch) + "_" + snake_case(leaf.name);
	std::string suffix;
	if ((leaf.flags & DATA_PROVIDER_FLAG_TIME) != 0) {
		name.counter = true;
		suffix = "_seconds_total";
	} else if (leaf.unit == DATA_PROVIDER_UNIT_KB || leaf.unit == DATA_PROVIDER_UNIT_MB
		|| leaf.unit == DATA_PROVIDER_UNIT_PAGES) {
		suffix = "_bytes";
	} else if ((leaf.flags & DATA_PROVIDER_FLAG_PERCENT) != 0) {
		suffix = "_ratio";
	}
	if (!ends_with(name.family, suffix))
		name.family += suffix;
	return name;
}

std::string branch_path_label(const ServedBranchLeaf& leaf)
{
	std::string label;
	for (const std::string& component : leaf.between) {
		if (!label.empty())
			label += '/';
		for (char c : label_value(component)) {
			if (c == '/')
				label += '\\';
			label += c;
		}
	}
	return label;
}

} // namespace vantora::host
