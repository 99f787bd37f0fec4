#include "tools/tool_settings.h"

#include <system_error>

namespace ravenlog::tools {

std::filesystem::path ProgramDir(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path();
}

std::optional<FileError> LoadToolSettings(ChannelSettings& settings, std::filesystem::path settingsFile,
                                          const char* argv0) {
  settings.setDefaults();
  if (settingsFile.empty()) {
    const auto beside = ColourFilePath(ProgramDir(argv0));
    std::error_code ec;
    if (std::filesystem::is_regular_file(beside, ec)) settingsFile = beside;
  }
  if (settingsFile.empty()) return std::nullopt;
  return ReadChannelSettingsFile(settings, settingsFile);
}

std::string InfoLinePath(const std::filesystem::path& log) {
  std::error_code ec;
  const std::filesystem::path shown = std::filesystem::absolute(log, ec);
  return (ec ? log : shown).string();
}

}  // namespace ravenlog::tools
