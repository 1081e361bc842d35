// The live page's files, built into the program so that it serves them with
// no file and no network at run time.
#ifndef VANTORA_HOST_SERVE_PAGE_ASSETS_H
#define VANTORA_HOST_SERVE_PAGE_ASSETS_H

#include <string_view>

namespace vantora::host {

std::string_view page_html();
std::string_view page_script();
std::string_view chart_script(); // Chart.js, as the system ships it

} // namespace vantora::host

#endif
