// Names from the system as /metrics label values. The mapping is
// injective, so two different names never share a series: a backslash is
// doubled and each byte that does not begin valid UTF-8 is written "\xHH";
// everything else, controls included, is kept for the exposition's own
// quoting.
#ifndef VANTORA_HOST_SERVE_LABEL_VALUE_H
#define VANTORA_HOST_SERVE_LABEL_VALUE_H

#include <string>
#include <string_view>

namespace vantora::host {

std::string label_value(std::string_view raw);

} // namespace vantora::host

#endif
