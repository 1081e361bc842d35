/*
 * Recurses through arrays and objects, nulling each child before its container is cleared.
 */
#include "host/serve/JsonRelease.h"

namespace vantora::host {

void release_json(nlohmann::ordered_json& json) noexcept
{
	if (json.is_array()) {
		auto& array = json.get_ref<nlohmann::ordered_json::array_t&>();
		for (auto& element : array)
			release_json(element);
		// Each element is null by now, so clear() meets nothing nested.
		array.clear();
	} else if (json.is_object()) {
		auto& object = json.get_ref<nlohmann::ordered_json::object_t&>();
		for (auto& member : object)
			release_json(member.second);
		object.clear();
	}
	json = nullptr;
}

} // namespace vantora::host
