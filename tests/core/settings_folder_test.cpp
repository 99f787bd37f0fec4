#include "settings/settings_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "tests/core/test_support.h"

namespace ravenlog {
namespace {

namespace fs = std::filesystem;

std::size_t Entries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// The probe creates a file and removes it; anything that stops the creation makes a folder
// unwritable, for root as well.
TEST(FolderIsWritable, TellsFoldersThatTakeFilesFromOthers) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "regular", "x");
  fs::create_directory(dir.path() / "empty");
  const struct {
    const char* name;
    fs::path folder;
    bool writable;
  } cases[] = {
      {"a folder of the user", dir.path() / "empty", true},
      {"a path under a regular file", dir.path() / "regular" / "sub", false},
      {"a regular file", dir.path() / "regular", false},
      {"a missing folder", dir.path() / "missing", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FolderIsWritable(c.folder), c.writable);
  }
  EXPECT_EQ(Entries(dir.path() / "empty"), 0u) << "the probe is removed";
}

#ifndef _WIN32
// (A read-only folder on Windows still takes new files: there the folder's permissions tell.)
TEST(FolderIsWritable, AReadOnlyFolderIsNotForAUser) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  test::TempDir dir;
  const fs::path folder = dir.path() / "installed";
  fs::create_directory(folder);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  EXPECT_FALSE(FolderIsWritable(folder));
  ::chmod(folder.c_str(), 0755);
}
#endif

// Beside the program while it can be written to; else in the configuration folder, which gets a
// copy of the "color.ini" beside the program once and keeps its own afterwards.
TEST(ChooseSettingsFolder, BesideTheProgramOrInTheUsersConfiguration) {
  test::TempDir dir;
  const fs::path program = dir.path() / "program";
  const fs::path config = dir.path() / "config" / "ravenlog";
  fs::create_directory(program);
  test::WriteFile(program / "color.ini", "255\r\n0\r\n0\r\n1\r\n");

  const SettingsFolder writable = ChooseSettingsFolder(program, config);
  EXPECT_EQ(writable.folder, program);
  EXPECT_FALSE(writable.warning.has_value());
  EXPECT_FALSE(fs::exists(config));

  // The program's folder as an installed one: readable, not writable.
  const auto readOnly = [&](const fs::path& folder) { return folder != program; };
  const SettingsFolder first = ChooseSettingsFolder(program, config, readOnly);
  EXPECT_EQ(first.folder, config);
  EXPECT_FALSE(first.warning.has_value());
  EXPECT_EQ(test::ReadFile(config / "color.ini"), "255\r\n0\r\n0\r\n1\r\n");

  // The user's own colours stay; the program's copy is not taken again.
  test::WriteFile(config / "color.ini", "0\r\n0\r\n255\r\n1\r\n");
  EXPECT_EQ(ChooseSettingsFolder(program, config, readOnly).folder, config);
  EXPECT_EQ(test::ReadFile(config / "color.ini"), "0\r\n0\r\n255\r\n1\r\n");

  // No "color.ini" beside the program: nothing to copy, the load creates one later.
  const fs::path bare = dir.path() / "bare";
  const fs::path config2 = dir.path() / "config2";
  fs::create_directory(bare);
  EXPECT_EQ(ChooseSettingsFolder(bare, config2, [](const fs::path&) { return false; }).folder, config2);
  EXPECT_TRUE(fs::is_directory(config2));
  EXPECT_FALSE(fs::exists(config2 / "color.ini"));
}

// A program under a truly unwritable path, as for root too, with a configuration folder that
// cannot be made either: the folder is still chosen, and the reason is told.
TEST(ChooseSettingsFolder, AnUnwritablePathGoesToTheConfigurationFolder) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "file", "x");
  const fs::path program = dir.path() / "file" / "bin";
  const SettingsFolder chosen = ChooseSettingsFolder(program, dir.path() / "config");
  EXPECT_EQ(chosen.folder, dir.path() / "config");
  EXPECT_FALSE(chosen.warning.has_value());

  const SettingsFolder blocked = ChooseSettingsFolder(program, dir.path() / "file" / "config");
  EXPECT_EQ(blocked.folder, dir.path() / "file" / "config");
  ASSERT_TRUE(blocked.warning.has_value());
  EXPECT_NE(blocked.warning->message.find("config"), std::string::npos) << blocked.warning->message;
}

}  // namespace

#ifndef _WIN32
// An installed program keeps no settings beside itself, even for a user who could write there:
// the package would not remove them.
TEST(ChooseSettingsFolder, AnInstalledProgramsFolderIsNeverUsed) {
  const struct {
    const char* folder;
    bool installed;
  } cases[] = {{"/usr/bin", true},
               {"/usr/local/games/ravenlog", true},
               {"/opt/ravenlog/bin", true},
               {"/usr", true},
               {"/home/player/ravenlog", false},
               {"/usrbin", false},
               {"/tmp/usr/bin", false},
               {"usr/bin", false}};
  for (const auto& c : cases) EXPECT_EQ(IsInstalledProgramFolder(c.folder), c.installed) << c.folder;

  test::TempDir dir;
  const auto writable = [](const fs::path&) { return true; };
  EXPECT_EQ(ChooseSettingsFolder("/usr/bin", dir.path() / "config", writable).folder, dir.path() / "config");

  // The tools of an installed program look where the program keeps them.
  EXPECT_EQ(UserConfigFolder("/x/conf", "/home/p"), fs::path("/x/conf/ravenlog/ravenlog"));
  EXPECT_EQ(UserConfigFolder(nullptr, "/home/p"), fs::path("/home/p/.config/ravenlog/ravenlog"));
  EXPECT_EQ(UserConfigFolder("relative", "/home/p"), fs::path("/home/p/.config/ravenlog/ravenlog"));
  EXPECT_EQ(UserConfigFolder(nullptr, nullptr), fs::path());
}
#endif

}  // namespace ravenlog
