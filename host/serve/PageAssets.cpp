/*
 * Puts three files named by build macros into the program's read-only data and hands each out as a
 * string view over the embedded bytes. Two labels enclose each file, so its length is the distance
 * between them and nothing is read or copied at run time.
 */
#include "host/serve/PageAssets.h"

// Each file's bytes and its end, from the assembler: the build names the
// files, and the object is rebuilt when one of them changes.
#define VANTORA_EMBED(symbol, file)                                                                \
	__asm__(".section .rodata\n"                                                                   \
			".balign 16\n"                                                                         \
			".global " #symbol "\n" #symbol ":\n"                                                  \
			".incbin \"" file "\"\n"                                                               \
			".global " #symbol "_end\n" #symbol "_end:\n"                                          \
			".byte 0\n"                                                                            \
			".previous\n")

VANTORA_EMBED(vantora_page_html, VANTORA_PAGE_HTML);
VANTORA_EMBED(vantora_page_script, VANTORA_PAGE_SCRIPT);
VANTORA_EMBED(vantora_chart_script, VANTORA_CHART_SCRIPT);

// Declared with C linkage to match the plain label names the assembler defines, and as arrays
// because each label marks the first byte itself rather than a pointer to it.
extern "C" const char vantora_page_html[], vantora_page_html_end[];
extern "C" const char vantora_page_script[], vantora_page_script_end[];
extern "C" const char vantora_chart_script[], vantora_chart_script_end[];

namespace vantora::host {

std::string_view page_html()
{
	// A 10-byte file gives a length of 10: the zero byte lies past the end label.
	return {vantora_page_html, static_cast<size_t>(vantora_page_html_end - vantora_page_html)};
}

std::string_view page_script()
{
	return {
		vantora_page_script, static_cast<size_t>(vantora_page_script_end - vantora_page_script)};
}

std::string_view chart_script()
{
	return {
		vantora_chart_script, static_cast<size_t>(vantora_chart_script_end - vantora_chart_script)};
}

} // namespace vantora::host
