#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "settings/colour_file.h"

namespace ravenlog {

// Whether files can be created in folder: a probe file is created there and removed again.
bool FolderIsWritable(const std::filesystem::path& folder);

// A folder a package manager owns (/usr and /opt on Linux): settings never go there, even for a
// user such as root who could write into it, since no package would remove them.
bool IsInstalledProgramFolder(const std::filesystem::path& folder);

// The user's configuration folder of the program as the window's toolkit names it on Linux
// ($XDG_CONFIG_HOME, else ~/.config, then "ravenlog/ravenlog"), for the command-line tools of an
// installed program; empty when neither variable gives an absolute folder.
std::filesystem::path UserConfigFolder(const char* xdgConfigHome, const char* home);

struct SettingsFolder {
  std::filesystem::path folder;      // where "color.ini" is read and saved
  std::optional<FileError> warning;  // a copy or a folder that could not be made; the program goes on
};

// Where "color.ini" lives: beside the program while its folder is writable and not an installed
// program's (a program unpacked into a folder keeps its settings there), else in configDir, the user's
// configuration folder (an installed program). A "color.ini" beside the program is copied there when configDir has
// none yet. isWritable is FolderIsWritable but for tests.
SettingsFolder ChooseSettingsFolder(
    const std::filesystem::path& programDir, const std::filesystem::path& configDir,
    const std::function<bool(const std::filesystem::path&)>& isWritable = FolderIsWritable);

}  // namespace ravenlog
