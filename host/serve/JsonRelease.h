// The JSON library's destructor of an array or object allocates (it flattens
// the value onto a heap stack, to bound its recursion), and a destructor that
// fails to allocate ends the program. The server's large values are emptied
// here first, from their leaves up, which allocates nothing: their
// destruction then allocates nothing either. Two habits keep a value built
// while memory is short safe to destroy: fill it in place, not from braced
// lists (whose temporary arrays allocate as they go), and make each object
// whole before its first key (a null the library fails to turn into an
// object is left half made, and destroying it crashes), with room for its
// members where they hold arrays or objects (host/format/JsonObject.h).
#ifndef VANTORA_HOST_SERVE_JSON_RELEASE_H
#define VANTORA_HOST_SERVE_JSON_RELEASE_H

#include <nlohmann/json.hpp>

namespace vantora::host {

// Leaves `json` null. Its depth is the recursion's: the server's values are
// a few levels deep, a tree at most its depth bound.
void release_json(nlohmann::ordered_json& json) noexcept;

// Holds a value that is released, not merely destroyed, when it goes.
class CReleasedJson {
public:
	CReleasedJson() = default;
	explicit CReleasedJson(nlohmann::ordered_json json) :
		fJson(std::move(json))
	{
	}
	~CReleasedJson() { release_json(fJson); }
	CReleasedJson(CReleasedJson&& other) noexcept = default;
	CReleasedJson& operator=(CReleasedJson&& other) noexcept
	{
		release_json(fJson);
		fJson = std::move(other.fJson);
		return *this;
	}
	CReleasedJson(const CReleasedJson&) = delete;
	CReleasedJson& operator=(const CReleasedJson&) = delete;

	nlohmann::ordered_json& operator*() { return fJson; }
	const nlohmann::ordered_json& operator*() const { return fJson; }
	nlohmann::ordered_json* operator->() { return &fJson; }
	const nlohmann::ordered_json* operator->() const { return &fJson; }

private:
	nlohmann::ordered_json fJson;
};

} // namespace vantora::host

#endif
