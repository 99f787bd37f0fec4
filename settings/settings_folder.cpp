/*
 * Decides which folder holds the colour file and brings an existing file along when that is not
 * the program's own. ChooseSettingsFolder asks the path check first and the write probe second,
 * then falls back to the configuration folder. Failing to create that folder or to copy the file
 * only adds a warning to the result.
 */
#include "settings/settings_folder.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "common/file_errors.h"

namespace ravenlog {
namespace {

namespace fs = std::filesystem;

FileError MakeError(const char* what, const fs::path& path, std::error_code code) {
  return FileError{std::string(what) + " «" + path.string() + "»: " + RussianReason(code)};
}

}  // namespace

bool FolderIsWritable(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  std::random_device random;
  // Only a taken name leads to another attempt; a folder that refuses the new file ends the search
  // at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const fs::path probe =
        folder / ("." + std::string(kColourFileName) + "." + std::to_string(random() % 1000000) + ".probe");
    // Never open a name that is taken: that file is someone's.
    if (fs::exists(fs::symlink_status(probe, ec))) continue;
    bool created = false;
    {
      // The inner scope closes the stream before the removal, as Windows does not delete a file
      // that is open this way.
      std::ofstream out(probe, std::ios::binary);
      created = out.is_open();
    }
    if (!created) return false;
    fs::remove(probe, ec);
    return true;
  }
  return false;
}

bool IsInstalledProgramFolder(const fs::path& folder) {
#ifdef _WIN32
  (void)folder;
  return false;  // Program Files is told by its permissions
#else
  const fs::path normal = folder.lexically_normal();
  auto it = normal.begin();
  // The component after the root decides: "/usr/local/bin" gives "/", "usr" and so on and matches,
  // while "/home/opt", "/" and relative paths do not.
  if (it == normal.end() || *it != "/" || ++it == normal.end()) return false;
  return *it == "usr" || *it == "opt";
#endif
}

fs::path UserConfigFolder(const char* xdgConfigHome, const char* home) {
  fs::path base;
  if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute()) {
    base = xdgConfigHome;
  } else if (home != nullptr && fs::path(home).is_absolute()) {
    base = fs::path(home) / ".config";
  } else {
    return {};
  }
  return base / "ravenlog" / "ravenlog";
}

SettingsFolder ChooseSettingsFolder(const fs::path& programDir, const fs::path& configDir,
                                    const std::function<bool(const fs::path&)>& isWritable) {
  // The path check comes first, so no probe file is written into an installed program's folder.
  if (!IsInstalledProgramFolder(programDir) && isWritable(programDir)) return {programDir, std::nullopt};
  SettingsFolder chosen{configDir, std::nullopt};
  std::error_code ec;
  fs::create_directories(configDir, ec);
  if (ec) {
    chosen.warning = MakeError("Не удалось создать папку", configDir, ec);
    return chosen;
  }
  const fs::path beside = ColourFilePath(programDir);
  const fs::path target = ColourFilePath(configDir);
  // symlink_status does not follow links, so even a dangling link at the target counts as present
  // and stops the copy.
  if (fs::exists(fs::symlink_status(target, ec)) || !fs::is_regular_file(beside, ec)) return chosen;
  fs::copy_file(beside, target, fs::copy_options::skip_existing, ec);
  if (ec) chosen.warning = MakeError("Не удалось скопировать", beside, ec);
  return chosen;
}

}  // namespace ravenlog
