/*
 * Checks how the colour settings file is parsed, loaded, saved and replaced on disk. The text is a
 * run of four-line groups, one per table row: the first three lines go to columns 1 to 3 and the
 * fourth, the flag, to column 0. Loading and saving return an error or nothing, so expecting false
 * from them means expecting success. The failure tests also look at memory afterwards: a failed
 * load leaves the defaults, while a failed save keeps the new values.
 */
#include "settings/colour_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <vector>

#include "test_support.h"

namespace ravenlog {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Builds groups whose numbers tell which row and column they belong to: group 2 is 2, 102, 202 and
// the flag 0. A line stored in the wrong cell therefore shows up, and the flag differs from the
// default 1.
std::string Groups(int count) {
  std::string text;
  for (int g = 0; g < count; ++g) {
    text += std::to_string(g) + "\r\n" + std::to_string(g + 100) + "\r\n" + std::to_string(g + 200) + "\r\n0\r\n";
  }
  return text;
}

using test::Defaults;

// The red value equals the row number, so swapped rows are noticed. Row 3 alone is hidden, which
// lets the tests see that flags are written from here and not from the defaults.
std::array<RowState, kChannelCount> Rows() {
  std::array<RowState, kChannelCount> rows{};
  for (int r = 0; r < kChannelCount; ++r) rows[r] = {Colour{static_cast<std::uint8_t>(r), 2, 3}, r != 3};
  return rows;
}

TEST(LoadChannelSettings, AMissingFileIsCreatedEmptyAndTheDefaultsStay) {
  TempDir dir;
  ChannelSettings settings;
  EXPECT_FALSE(LoadChannelSettings(settings, dir.path()));
  EXPECT_EQ(settings, Defaults());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "color.ini"));
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "color.ini"), 0u);

  // An empty file gives the same table, and loading never changes the file.
  ChannelSettings again;
  EXPECT_FALSE(LoadChannelSettings(again, dir.path()));
  EXPECT_EQ(again, Defaults());
  EXPECT_EQ(std::filesystem::file_size(dir.path() / "color.ini"), 0u);
}

TEST(ParseChannelSettings, GroupsFillRowsInFileOrder) {
  ChannelSettings settings;
  ParseChannelSettings(settings, "255\r\n128\r\n0\r\n1\r\n 7\r\n08\r\n9\r\n0");  // no final CR LF
  EXPECT_EQ(settings.at(0, 1), "255");
  EXPECT_EQ(settings.at(0, 2), "128");
  EXPECT_EQ(settings.at(0, 3), "0");
  EXPECT_EQ(settings.at(0, 0), "1");
  EXPECT_EQ(settings.at(1, 1), " 7");  // stored unchanged
  EXPECT_EQ(settings.at(1, 2), "08");
  EXPECT_EQ(settings.at(1, 0), "0");
  // The text holds two groups, so the rows after them must keep the flag they had before parsing.
  for (int row = 2; row < kChannelCount; ++row) EXPECT_EQ(settings.at(row, 0), "1");  // defaults
}

TEST(ParseChannelSettings, HandEditedFiles) {
  struct Case {
    const char* name;
    std::string text;
    int row, column;
    std::string expected;
  };
  const Case cases[] = {
      {"lone LF ends a line", "1\n2\n3\n0\n", 0, 0, "0"},
      {"lone CR ends a line", "1\r2\r3\r0\r", 0, 3, "3"},
      {"empty line is an empty text", "\r\n2\r\n3\r\n1\r\n", 0, 1, ""},
      {"incomplete group keeps its lines", Groups(1) + "9\r\n8\r\n", 1, 2, "8"},
      {"incomplete group leaves the rest", Groups(1) + "9\r\n8\r\n", 1, 3, "0"},
      {"ten groups fill row 9", Groups(10), 9, 1, "9"},
      {"eleventh group fills row 10", Groups(12), 10, 1, "10"},
  };
  for (const Case& c : cases) {
    ChannelSettings settings;
    ParseChannelSettings(settings, c.text);
    EXPECT_EQ(settings.at(c.row, c.column), c.expected) << c.name;
  }
}

TEST(ParseChannelSettings, ALongLineReadsAsTheWholeLineWould) {
  // Up to 4096 bytes a line is kept as it stands.
  const std::string longest = "7" + std::string(4095, ' ');
  ChannelSettings kept;
  ParseChannelSettings(kept, longest + "\r\n");
  EXPECT_EQ(kept.at(0, 1), longest);

  // A longer one reads the same way as the whole line, wherever the 4096th byte falls in it.
  std::vector<std::string> texts = {"00001",
                                    "0000000255",
                                    "12345",
                                    "1000 ",
                                    "+0001",
                                    "-00000",
                                    "+ 1",
                                    "1 x",
                                    "256\t  ",
                                    "  1  2",
                                    "00000000000000000000001"};
  // Every short text of the characters that matter.
  constexpr std::string_view kAlphabet = " 013+-x";
  // Each pass appends every character of the alphabet to every text of the previous length. Seven
  // characters give 7 + 49 + 343 + 2401 = 2800 texts, besides the hand-picked ones above.
  std::vector<std::string> shorter = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : shorter) {
      for (char c : kAlphabet) longer.push_back(text + c);
    }
    texts.insert(texts.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  for (const std::string& text : texts) {
    for (std::size_t before = 0; before <= text.size(); ++before) {
      // Exactly "before" characters of the text fall within the first 4096 bytes. For 12345 and
      // before = 2 the line has 4094 blanks, then 12 inside the limit and 345 beyond it.
      const std::string line = std::string(4096 - before, ' ') + text;
      ChannelSettings settings;
      ParseChannelSettings(settings, line + "\n0");  // the last line without an end
      const std::string& kept = settings.at(0, 1);
      // The kept text may differ from the line once it is over the limit, so the comparison goes
      // through the two functions that interpret a cell. Both must agree, because the same parsing
      // serves colour and flag lines.
      EXPECT_EQ(ComponentForDisplay(kept), ComponentForDisplay(text)) << '"' << text << '"' << before;
      EXPECT_EQ(FlagShown(kept), FlagShown(text)) << '"' << text << '"' << before;
      EXPECT_LE(kept.size(), 4096u);
      // The rest of an overlong line must be consumed up to its end. If it were taken for a new
      // line, the 0 would slip to a later column.
      EXPECT_EQ(settings.at(0, 2), "0");
    }
  }

  // Blanks or zeros by the thousand before the number, and blanks after it.
  struct Case {
    std::string line;
    std::string kept;
  };
  // Over the limit a line is reduced to a short text that reads the same: leading blanks and zeros
  // go, a run of trailing tabs becomes one blank, and a minus with 100000 nines becomes -1000.
  const Case cases[] = {
      {std::string(100000, ' ') + "7", "7"},
      {std::string(100000, '0') + "1", "1"},
      {"255" + std::string(100000, '\t'), "255 "},
      {"-" + std::string(100000, '9'), "-1000"},
      {std::string(100000, 'x'), "x"},
      {std::string(100000, ' '), ""},
  };
  for (const Case& c : cases) {
    ChannelSettings settings;
    ParseChannelSettings(settings, c.line + "\n");
    EXPECT_EQ(settings.at(0, 1), c.kept);
  }
}

TEST(ReadChannelSettingsFile, ReadsTheFileAsParseChannelSettingsReadsItsText) {
  // Line ends and long lines at every place where a read in pieces could split them.
  TempDir dir;
  for (std::size_t at : {4096u, 8192u, 16384u, 32768u, 65536u, 131072u}) {
    for (std::size_t shift = 0; shift < 4; ++shift) {
      // The CR after the 7 stands at offset at - shift - 1. Shift 0 thus puts a boundary between
      // CR and LF, and shift 3 puts it between the two CRs after the 8. After that 8 come an empty
      // line ended by CR LF and another ended by a lone LF, which fill columns 3 and 0 of row 0.
      const std::string text =
          std::string(at - shift - 2, ' ') + "7\r\n8\r\r\n\n9\r\n1\r\n5\r\n1\r\n" + Groups(12);
      WriteFile(dir.path() / "color.ini", text);
      ChannelSettings read;
      ASSERT_FALSE(ReadChannelSettingsFile(read, dir.path() / "color.ini"));
      ChannelSettings parsed;
      ParseChannelSettings(parsed, text);
      EXPECT_EQ(read, parsed) << at << ' ' << shift;
      EXPECT_EQ(ComponentForDisplay(read.at(0, 1)), 7) << at << ' ' << shift;
      EXPECT_EQ(read.at(0, 2), "8");
      EXPECT_EQ(read.at(0, 3), "");
      EXPECT_EQ(read.at(0, 0), "");
      EXPECT_EQ(read.at(1, 1), "9");
      EXPECT_EQ(read.at(10, 1), "8");  // the ninth group of Groups(12) is the eleventh of the file
    }
  }
}

TEST(SaveChannelSettings, WritesThirtyTwoLinesThatLoadBackTheSame) {
  TempDir dir;
  WriteFile(dir.path() / "color.ini", Groups(10));
  ChannelSettings settings;
  ASSERT_FALSE(LoadChannelSettings(settings, dir.path()));
  EXPECT_EQ(settings.at(9, 1), "9");

  // Saving copies the given rows into the settings as well as into the file, which is why row 3
  // reads hidden below without a reload.
  ASSERT_FALSE(SaveChannelSettings(settings, dir.path(), Rows()));
  const std::string text = ReadFile(dir.path() / "color.ini");
  std::string expected;
  for (int r = 0; r < kChannelCount; ++r) {
    expected += std::to_string(r) + "\r\n2\r\n3\r\n" + (r == 3 ? "0" : "1") + "\r\n";
  }
  EXPECT_EQ(text, expected);  // eight groups: the extra ones are gone
  EXPECT_EQ(settings.at(3, 0), "0");
  EXPECT_EQ(settings.at(9, 1), "9");  // rows 8 to 10 are not touched

  ChannelSettings reloaded;
  ASSERT_FALSE(LoadChannelSettings(reloaded, dir.path()));
  // Only the saved rows can be compared. Row 9 still holds 9 in memory, but the file no longer has
  // a group for it.
  for (int r = 0; r < kChannelCount; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(reloaded.at(r, c), settings.at(r, c));
  }
  // Nothing but the file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveChannelSettings, AFailedSaveKeepsTheOldFileAndTheNewValues) {
  TempDir dir;
  // color.ini is a folder: the new file cannot take its place.
  std::filesystem::create_directory(dir.path() / "color.ini");
  ChannelSettings settings = Defaults();
  const auto error = SaveChannelSettings(settings, dir.path(), Rows());
  ASSERT_TRUE(error);
  EXPECT_NE(error->message.find("color.ini"), std::string::npos) << error->message;
  // Row 3 was shown in the defaults, so this 0 can only come from the rows passed to the failed
  // save.
  EXPECT_EQ(settings.at(3, 0), "0");                                                 // the values stay in memory
  // The one entry counted is the color.ini folder itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temp left

  // A folder that does not exist.
  const auto missing = SaveChannelSettings(settings, dir.path() / "gone", Rows());
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->message.find("не найдены"), std::string::npos) << missing->message;
}

TEST(LoadChannelSettings, AnUnreadableFileLeavesTheDefaults) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "color.ini");
  ChannelSettings settings;
  // A value that is not a default proves that a failing load resets the table instead of leaving
  // it as it was.
  settings.at(0, 0) = "junk";
  EXPECT_TRUE(LoadChannelSettings(settings, dir.path()));
  EXPECT_EQ(settings, Defaults());
  EXPECT_TRUE(LoadChannelSettings(settings, dir.path() / "gone"));  // cannot even be created
  EXPECT_EQ(settings, Defaults());
}

TEST(LoadChannelSettings, CreatesNothingThroughALink) {
  TempDir dir;
  const auto target = dir.path() / "elsewhere.ini";
  std::error_code linked;
  // The link points to a file that does not exist yet. Creating color.ini in the usual way would
  // follow the link and make a file in another place.
  std::filesystem::create_symlink(target, dir.path() / "color.ini", linked);
#if defined(_WIN32)
  if (linked) GTEST_SKIP() << "symbolic links need a privilege on Windows: " << linked.message();
#endif
  ASSERT_FALSE(linked) << linked.message();
  ChannelSettings settings;
  settings.at(0, 0) = "junk";
  const auto error = LoadChannelSettings(settings, dir.path());
  ASSERT_TRUE(error);
  EXPECT_NE(error->message.find("Не удалось прочитать «"), std::string::npos) << error->message;
  EXPECT_NE(error->message.find("color.ini»: "), std::string::npos) << error->message;
  EXPECT_EQ(settings, Defaults());
  // symlink_status does not follow links, so this asks about the target's own directory entry.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "color.ini"));

  // A link to a file is read like the file.
  WriteFile(target, "1\r\n2\r\n3\r\n0\r\n");
  EXPECT_FALSE(LoadChannelSettings(settings, dir.path()));
  EXPECT_EQ(settings.at(0, 3), "3");
}

TEST(ColourFile, PipesAreRefusedAtOnce) {
  TempDir dir;
  const auto fifo = test::MakePipe(dir, "color.ini");
  ASSERT_FALSE(fifo.empty());
  ChannelSettings settings;
  // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
  // here, so the kind of file has to be found out without such a wait.
  const auto read = ReadChannelSettingsFile(settings, fifo);
  ASSERT_TRUE(read);
  EXPECT_NE(read->message.find("это не обычный файл"), std::string::npos) << read->message;
#if defined(_WIN32)
  // The skip leaves the test at this point, so on Windows the direct read above is still checked
  // and only the load from the folder is left out.
  GTEST_SKIP() << "a pipe cannot stand in a folder on Windows";
#endif
  const auto loaded = LoadChannelSettings(settings, dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->message, read->message);
  EXPECT_EQ(settings, Defaults());
}

TEST(SaveChannelSettings, TheNewFileKeepsTheOldPermissions) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows files have no permission bits";
#endif
  using std::filesystem::perms;
  // The modes are 0600, 0640 and 0674. Saving puts a new file in place of the old one, so the mode
  // has to be carried over explicitly. Under the common umask 022 a file merely created with 0674
  // would end up as 0654.
  for (const perms mode :
       {perms::owner_read | perms::owner_write, perms::owner_read | perms::owner_write | perms::group_read,
        perms::owner_read | perms::owner_write | perms::group_all | perms::others_read}) {
    TempDir dir;
    const auto path = dir.path() / "color.ini";
    WriteFile(path, Groups(8));
    std::filesystem::permissions(path, mode);
    ChannelSettings settings = Defaults();
    ASSERT_FALSE(SaveChannelSettings(settings, dir.path(), Rows()));
    EXPECT_EQ(std::filesystem::status(path).permissions(), mode) << static_cast<int>(mode);
    // Groups(8) has 100 as its second line, so a 2 there shows that the content was replaced and
    // not only the mode kept.
    EXPECT_EQ(ReadFile(path).substr(0, 9), "0\r\n2\r\n3\r\n");
  }

  // A new file has the permissions any new file there gets.
  TempDir dir;
  // This file serves as the yardstick, so the test does not depend on the umask it runs under.
  WriteFile(dir.path() / "other", "");
  ChannelSettings settings = Defaults();
  ASSERT_FALSE(SaveChannelSettings(settings, dir.path(), Rows()));
  EXPECT_EQ(std::filesystem::status(dir.path() / "color.ini").permissions(),
            std::filesystem::status(dir.path() / "other").permissions());
}

TEST(SaveChannelSettings, RemovesItsOwnStaleTemporaryFilesAndNothingElse) {
  TempDir dir;
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  auto make = [&](const std::string& name, bool stale) {
    WriteFile(dir.path() / name, "junk");
    if (stale) std::filesystem::last_write_time(dir.path() / name, old);
  };
  make(".color.ini.123456.tmp", true);
  make(".color.ini.7.tmp", true);
  make(".color.ini.654321.tmp", false);  // perhaps a second copy of the program saving just now
  // Each name misses the pattern of .color.ini., digits and .tmp, for example by a letter among
  // the digits, no digits at all or a different case. All are made an hour old, so their age
  // cannot be what saves them.
  const char* const others[] = {
      ".color.ini.12a.tmp", ".color.ini..tmp",   "color.ini.123.tmp", ".color.ini.123.tmp~",
      ".color.ini.123.TMP", ".colour.ini.1.tmp", ".color.ini.123",    "x.tmp"};
  for (const char* name : others) make(name, true);
  std::filesystem::create_directory(dir.path() / ".color.ini.99.tmp");
  std::error_code undated;  // Windows' C library cannot date a folder; it is kept all the same
  std::filesystem::last_write_time(dir.path() / ".color.ini.99.tmp", old, undated);

  ChannelSettings settings = Defaults();
  ASSERT_FALSE(SaveChannelSettings(settings, dir.path(), Rows()));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".color.ini.123456.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / ".color.ini.7.tmp"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / ".color.ini.654321.tmp"));
  for (const char* name : others) EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / ".color.ini.99.tmp"));
  // One fresh temporary file, eight other names, one folder and the new color.ini make 11.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 11);  // and color.ini
}

TEST(ColourSplit, TakesTheComponentsAsWholeNumbers) {
  struct Case {
    Colour colour;
    const char *red, *green, *blue;
  };
  // Unequal components reveal a mix-up of red, green and blue, and 13 shows that numbers are
  // decimal without padding.
  const Case cases[] = {{{1, 2, 3}, "1", "2", "3"},     {{0, 255, 0}, "0", "255", "0"},
                        {{0, 0, 255}, "0", "0", "255"}, {{0, 0, 0}, "0", "0", "0"},
                        {{13, 0, 0}, "13", "0", "0"},   {{255, 255, 255}, "255", "255", "255"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ColorRed(c.colour), c.red);
    EXPECT_EQ(ColorGreen(c.colour), c.green);
    EXPECT_EQ(ColorBlue(c.colour), c.blue);
  }
}

}  // namespace
}  // namespace ravenlog
