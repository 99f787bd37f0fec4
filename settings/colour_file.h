#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/colour.h"
#include "conversion/channels.h"

namespace ravenlog {

// A failure of the file system, with the path and the system's reason ("… 'x': Permission denied").
struct FileError {
  std::string message;  // UTF-8
};

inline constexpr const char* kColourFileName = "color.ini";

std::filesystem::path ColourFilePath(const std::filesystem::path& programDir);

// Defaults first, then the groups of four lines of "color.ini" (created empty when nothing is at
// the path; never through a link). A file that cannot be created or read leaves the defaults and is
// reported, never thrown.
std::optional<FileError> LoadChannelSettings(ChannelSettings& settings, const std::filesystem::path& programDir);

// Defaults, then the groups of four lines of text as "color.ini" holds them. Only the first eleven
// groups are used; a line of more than 4096 bytes is kept as a short text that FlagShown and
// ComponentForDisplay read the same way.
void ParseChannelSettings(ChannelSettings& settings, std::string_view text);

// Defaults, then the groups of an existing regular file, read only as far as they go; never
// creates or changes the file.
std::optional<FileError> ReadChannelSettingsFile(ChannelSettings& settings, const std::filesystem::path& file);

// What one row of the options window shows.
struct RowState {
  Colour colour;
  bool checked = true;
};

// Sets rows 0 to 7 from the rows and rewrites the file atomically, keeping its permissions. The
// table is updated even when the file cannot be written, so the values stay in memory; the old file
// is then left as it was. Temporary files that earlier saves left behind are removed once old.
std::optional<FileError> SaveChannelSettings(ChannelSettings& settings, const std::filesystem::path& programDir,
                                             const std::array<RowState, kChannelCount>& rows);

// A component as the file holds it: a whole number from 0 to 255.
std::string ColorRed(Colour colour);
std::string ColorGreen(Colour colour);
std::string ColorBlue(Colour colour);

}  // namespace ravenlog
