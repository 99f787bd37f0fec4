#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "conversion/channels.h"
#include "settings/colour_file.h"

// What the tools that convert a log share: where their settings come from and how the log is
// named in the info line.
namespace ravenlog::tools {

// The settings a conversion by the tools uses: the defaults, then settingsFile or, when none is
// given, the "color.ini" beside the program if there is one. Never creates or changes a file.
std::optional<FileError> LoadToolSettings(ChannelSettings& settings, std::filesystem::path settingsFile,
                                          const char* argv0);

// The log as the info line names it: an absolute path, not resolved through links.
std::string InfoLinePath(const std::filesystem::path& log);

}  // namespace ravenlog::tools
