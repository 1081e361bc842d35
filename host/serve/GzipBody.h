// An answer's body compressed as its client asks: Prometheus asks every
// scrape for gzip, and a fleet's scrapes then cross the network at about a
// tenth of their size. The tick's text is compressed once, for every client.
#ifndef VANTORA_HOST_SERVE_GZIP_BODY_H
#define VANTORA_HOST_SERVE_GZIP_BODY_H

#include <string>
#include <string_view>

namespace vantora::host {

// Whether an Accept-Encoding header takes gzip: named, or "*", without
// q=0 (RFC 9110, 12.5.3).
bool accepts_gzip(std::string_view acceptEncoding);

// `text` as one gzip member; throws std::bad_alloc when memory is short.
std::string gzip_text(std::string_view text);

} // namespace vantora::host

#endif
