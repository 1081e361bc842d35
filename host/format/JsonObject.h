// A JSON object with room for its members made at once. An object is a
// vector of (const key, value) pairs, which cannot be moved, so growing it
// copies every member; when memory runs out midway the copies are
// destroyed, and the library's destructor of a nested array or object
// allocates, which ends the program. Room made first means no growth.
#ifndef VANTORA_HOST_FORMAT_JSON_OBJECT_H
#define VANTORA_HOST_FORMAT_JSON_OBJECT_H

#include <nlohmann/json.hpp>

#include <cstddef>

namespace vantora::host {

inline nlohmann::ordered_json json_object(size_t members)
{
	nlohmann::ordered_json json = nlohmann::ordered_json::object();
	json.get_ref<nlohmann::ordered_json::object_t&>().reserve(members);
	return json;
}

} // namespace vantora::host

#endif
