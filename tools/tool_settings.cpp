/*
 * Layers a colour file over the default settings for the converters, and spells the log's path for
 * the info line.
 */
#include "tools/tool_settings.h"

#include <cstdlib>
#include <system_error>

#include "common/file_errors.h"
#include "settings/settings_folder.h"
#include "tools/tool_main.h"

namespace ravenlog::tools {

std::optional<FileError> LoadToolSettings(ChannelSettings& settings, std::filesystem::path settingsFile,
                                          const char* argv0) {
  // Set before any return, so the caller has usable settings even when no file is found.
  settings.setDefaults();
  if (settingsFile.empty()) {
    // Where the program keeps its colours: beside it, or for an installed one in the user's
    // configuration folder.
    const std::filesystem::path programDir = ProgramDir(argv0);
    const std::filesystem::path folder =
        IsInstalledProgramFolder(programDir)
            ? UserConfigFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"))
            : programDir;
    std::error_code ec;
    // With the error_code overload a failed lookup reads as false instead of throwing, and the
    // defaults stay.
    if (!folder.empty() && std::filesystem::is_regular_file(ColourFilePath(folder), ec))
      settingsFile = ColourFilePath(folder);
  }
  if (settingsFile.empty()) return std::nullopt;
  return ReadChannelSettingsFile(settings, settingsFile);
}

std::string InfoLinePath(const std::filesystem::path& log) {
  std::error_code ec;
  const std::filesystem::path shown = std::filesystem::absolute(log, ec);
  // When the absolute path cannot be worked out, the path is shown as given.
  return PathUtf8(ec ? log : shown);
}

}  // namespace ravenlog::tools
