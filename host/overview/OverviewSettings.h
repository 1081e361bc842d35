// The overview's defaults, as the config file holds them:
// $XDG_CONFIG_HOME/vantora/config (else ~/.config/vantora/config), lines
// of `key = value`; a `#` starts a comment.
#ifndef VANTORA_HOST_OVERVIEW_SETTINGS_H
#define VANTORA_HOST_OVERVIEW_SETTINGS_H

#include "host/overview/Overview.h"

#include <optional>
#include <string>
#include <vector>

namespace vantora::host {

enum class ColorMode { kAuto, kAlways, kNever };

struct OverviewSettings {
	double interval = 1; // seconds
	OverviewSort sort = OverviewSort::kCPU;
	ColorMode color = ColorMode::kAuto;
	bool sharesOfOneCPU = true; // a process's CPU as top shows it, not of the machine
};

// Names as the config file and the options spell them.
const char* sort_name(OverviewSort sort);
std::optional<OverviewSort> sort_of(const std::string& name);
const char* color_name(ColorMode mode);
std::optional<ColorMode> color_of(const std::string& name);

// The file's path from XDG_CONFIG_HOME or HOME; empty when neither is set.
std::string settings_path();

// `text` over `settings`: what it names replaces the defaults; a line that
// cannot be used is left out and described in `problems` ("line 3: ...").
void parse_settings(
	const std::string& text, OverviewSettings& settings, std::vector<std::string>& problems);
std::string settings_text(const OverviewSettings& settings);

// Reads the file when it exists; a missing file is no problem.
void load_settings(
	const std::string& path, OverviewSettings& settings, std::vector<std::string>& problems);
// Writes the file whole (its folder made when missing); false with `error`.
bool save_settings(const std::string& path, const OverviewSettings& settings, std::string& error);

} // namespace vantora::host

#endif
