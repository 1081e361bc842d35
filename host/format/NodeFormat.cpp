#include "host/format/NodeFormat.h"

#include "host/format/JsonObject.h"
#include "host/format/SystemText.h"

namespace vantora::host {

const char* unit_name(uint32 unit)
{
	switch (unit) {
		case DATA_PROVIDER_UNIT_NONE:
			return "none";
		case DATA_PROVIDER_UNIT_KB:
			return "KiB";
		case DATA_PROVIDER_UNIT_MB:
			return "MiB";
		case DATA_PROVIDER_UNIT_PAGES:
			return "pages";
		default:
			return "unknown";
	}
}

std::vector<std::string> flag_name_list(uint32 flags)
{
	std::vector<std::string> names;
	for (auto [bit, name] :
		{std::pair<uint32, const char*>{DATA_PROVIDER_FLAG_ABSOLUTE, "absolute"},
			{DATA_PROVIDER_FLAG_TIME, "time"}, {DATA_PROVIDER_FLAG_PERCENT, "percent"}}) {
		if ((flags & bit) != 0)
			names.push_back(name);
	}
	return names;
}

std::string flag_names(uint32 flags)
{
	std::string joined;
	for (const std::string& name : flag_name_list(flags))
		joined += (joined.empty() ? "" : "|") + name;
	return joined.empty() ? "none" : joined;
}

nlohmann::ordered_json node_json(IPerformanceCounter* node)
{
	// An object from the start, not a null turned into one by its first
	// key: the library leaves a null whose object it failed to allocate
	// half made, and destroying that one crashes.
	nlohmann::ordered_json json = json_object(5); // and the children a caller adds
	json["path"] = valid_utf8(node->Path());
	json["name"] = valid_utf8(node->InternalName());
	json["display_name"] = valid_utf8(node->Name());
	if (IDataProvider* provider = node->DataProvider()) {
		// In place: a braced list's temporaries allocate as they are
		// destroyed, which a server short of memory cannot afford.
		nlohmann::ordered_json& shown = json["provider"] = json_object(5);
		shown["display_name"] = valid_utf8(provider->DisplayName().String());
		shown["flags"] = provider->Flags();
		shown["flag_names"] = flag_name_list(provider->Flags());
		shown["unit"] = provider->Unit();
		shown["unit_name"] = unit_name(provider->Unit());
	}
	return json;
}

std::string node_line(IPerformanceCounter* node)
{
	std::string line = visible_text(node->Path());
	line += "  [" + visible_text(node->InternalName()) + "]";
	if (std::string(node->Name()) != node->InternalName())
		line += "  \"" + visible_text(node->Name()) + "\"";
	if (IDataProvider* provider = node->DataProvider()) {
		line += "  = " + visible_text(provider->DisplayName().String()) + " ("
			+ flag_names(provider->Flags()) + ", " + unit_name(provider->Unit()) + ")";
	}
	return line;
}

nlohmann::ordered_json tree_json(IPerformanceCounter* node, int level, int depth)
{
	nlohmann::ordered_json json = node_json(node);
	nlohmann::ordered_json& children = json["children"] = nlohmann::ordered_json::array();
	if (depth < 0 || level + 1 < depth) {
		for (long i = 0; i < node->CountChildren(); i++) {
			if (IPerformanceCounter* child = node->ChildAt(i))
				children.push_back(tree_json(child, level + 1, depth));
		}
	}
	return json;
}

} // namespace vantora::host
