// A provider of one team or thread made for another: the archive of one
// already held, its id changed, re-created through the add-on's
// instantiation as `watch --load` restores one. A tick that finds a few new
// teams makes their providers so, instead of building and naming a node for
// every team on the system.
#ifndef VANTORA_HOST_CORE_PROVIDER_TEMPLATE_H
#define VANTORA_HOST_CORE_PROVIDER_TEMPLATE_H

#include "framework/Plugin.h"

#include <Message.h>

#include <memory>
#include <optional>
#include <string>

namespace vantora::host {

class CProviderTemplate {
public:
	// From `provider`, whose archive holds `id` in exactly one int32 field.
	// With `nodeName`, the name of the provider's team or thread node, the
	// template also learns what the display name adds to it.
	CProviderTemplate(IDataProvider* provider, int32 id, const char* nodeName = nullptr);

	// False when the archive could not be made or does not hold the id.
	bool IsValid() const { return !fIdField.empty(); }
	// Whether the display name is the node's name behind words of its own.
	bool Names() const { return fNamePrefix.has_value(); }

	// A provider of the same kind for `id`; null when none can be made.
	std::unique_ptr<IDataProvider> For(int32 id) const;

	// The node name a made provider's display name implies; none when the
	// template learned no naming or the display name does not fit it.
	std::optional<std::string> NodeName(const std::string& displayName) const;
	// The display name of a made provider whose node is named `nodeName`,
	// without asking the provider (which names its team anew); none when
	// the template learned no naming.
	std::optional<std::string> DisplayName(const std::string& nodeName) const;

private:
	BMessage fArchive;
	std::string fIdField;
	std::optional<std::string> fNamePrefix;
};

} // namespace vantora::host

#endif
