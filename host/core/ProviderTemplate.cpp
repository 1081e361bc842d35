/*
 * Turns one provider's archive into a mould for others of its kind. The constructor finds the
 * int32 field that holds the id, and the words the display name puts before the node's name; For()
 * swaps the id in a copy and instantiates it. The two name methods add or strip those words.
 */
#include "host/core/ProviderTemplate.h"

#include <Archivable.h>
#include <TypeConstants.h>

namespace vantora::host {

CProviderTemplate::CProviderTemplate(IDataProvider* provider, int32 id, const char* nodeName)
{
	auto* archivable = dynamic_cast<BArchivable*>(provider);
	// Each early return leaves fIdField empty, which is what IsValid() reports as false.
	if (archivable == nullptr || archivable->Archive(&fArchive, true) != B_OK)
		return;
	std::string field;
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; fArchive.GetInfo(B_INT32_TYPE, i, &name, &type, &count) == B_OK; i++) {
		int32 value = 0;
		if (count != 1 || fArchive.FindInt32(name, &value) != B_OK || value != id)
			continue;
		// Two fields holding the id would leave it unclear which one names it.
		if (!field.empty())
			return;
		field = name;
	}
	fIdField = field;
	if (nodeName == nullptr || fIdField.empty())
		return;
	std::string display = provider->DisplayName().String();
	std::string suffix = nodeName;
	// The node's name must end the display name: "CPU of sh" for node "sh" leaves the prefix "CPU
	// of ". Otherwise fNamePrefix stays unset, though the template can still make providers.
	if (display.size() >= suffix.size()
		&& display.compare(display.size() - suffix.size(), suffix.size(), suffix) == 0)
		fNamePrefix = display.substr(0, display.size() - suffix.size());
}

std::unique_ptr<IDataProvider> CProviderTemplate::For(int32 id) const
{
	if (!IsValid())
		return nullptr;
	// Works on a copy, so one template can serve any number of ids.
	BMessage archive(fArchive);
	if (archive.RemoveName(fIdField.c_str()) != B_OK
		|| archive.AddInt32(fIdField.c_str(), id) != B_OK)
		return nullptr;
	status_t status = B_OK;
	std::unique_ptr<BArchivable> object(instantiate_object(&archive, &status));
	auto* provider = dynamic_cast<IDataProvider*>(object.get());
	if (provider == nullptr)
		return nullptr;
	// The provider is the object, owned from here on through its own pointer.
	std::unique_ptr<IDataProvider> made(provider);
	(void)object.release();
	return made;
}

std::optional<std::string> CProviderTemplate::NodeName(const std::string& displayName) const
{
	if (!fNamePrefix || displayName.compare(0, fNamePrefix->size(), *fNamePrefix) != 0)
		return std::nullopt;
	return displayName.substr(fNamePrefix->size());
}

std::optional<std::string> CProviderTemplate::DisplayName(const std::string& nodeName) const
{
	if (!fNamePrefix)
		return std::nullopt;
	return *fNamePrefix + nodeName;
}

} // namespace vantora::host
