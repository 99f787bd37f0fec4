/*
 * Checks loading a log in parts, and following it as it grows, against one reference: the
 * whole-file conversion read back by the RTF reader. WholeFile makes that reference, MixedLog
 * makes long logs with varied lines, and TinyParts makes part borders fall inside lines even in
 * short logs. The load tests compare document, line count and progress changes, then cover
 * unreadable paths and cancelling from the first-screen callback. The tail test loads a prefix,
 * feeds the remaining bytes piece by piece and compares the final state with the reference for the
 * full log.
 */
#include "load/log_load.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "load/log_tail.h"
#include "rtf/reader.h"
#include "tests/core/test_support.h"
#include "tests/rtf/rtf_test_support.h"

namespace ravenlog {
namespace {

using test::Cp1251;
using test::Defaults;
using test::RecordingProgress;

// What the whole-file conversion and the reader make of a log.
struct Whole {
  rtf::Document document;
  std::size_t lines;
  // Holds the recorder's combined list, so maxima appear as negative numbers between the values
  // and their order is compared too.
  std::vector<float> values;
};

Whole WholeFile(const std::filesystem::path& file, const ChannelSettings& settings) {
  RecordingProgress progress;
  const LogDocument doc = ConvertLogFile(file, "C:\\logs\\chat.doc", settings, progress);
  return {rtf::ReadRtf(doc.rtf), doc.lineCount, progress.changes};
}

// A log of many lines with every kind of line end, specials, Cyrillic, short lines; a bad line
// at `badLine` (0: none); no line end after the last line when `unfinished`.
std::string MixedLog(std::size_t lines, std::size_t badLine, bool unfinished) {
  // Line i takes code i % 8 and line end i % 4, so a code is tied to one line end: "{49}" and
  // "{52X" are the two followed by a CR alone. The specials come on every fifth line, and as 5 and
  // 8 share no factor they meet all eight codes within 40 lines.
  const char* const codes[] = {"{52}", "{49}", "{67}", "{5", "{", "{52X", "{60}", "{99}"};
  const char* const ends[] = {"\r\n", "\r", "\r\n", "\r\n"};
  std::string log;
  // Lines count from 1, which is why a badLine of 0 matches none.
  for (std::size_t i = 1; i <= lines; ++i) {
    log += i == badLine ? std::string("old line") : std::string(codes[i % 8]);
    log += "строка " + std::to_string(i) + (i % 5 == 0 ? " {x}\\ \nдальше" : "");
    if (i < lines || !unfinished) log += ends[i % 4];
  }
  return Cp1251(log);
}

LoadOptions TinyParts() {
  LoadOptions options;
  options.partBytes = 61;
  // The case "CR LF split by the first part" depends on this number: "{52}", twelve letters and
  // the CR are 4 + 12 + 1 = 17 bytes. With another size the CR and its LF would no longer be
  // parted there.
  options.firstPartBytes = 17;
  return options;
}

TEST(LoadLog, GivesTheWholeFileDocumentLineCountAndBarValues) {
  const std::pair<const char*, std::string> logs[] = {
      {"empty", ""},
      {"one line without end", "{52}a"},
      {"CR at the very end", "{52}a\r\n{49}b\r"},
      {"LF at the very end", "{52}a\r\n{49}b\n"},
      {"CR LF at the very end", "{52}a\r\n{49}b\r\n"},
      // The first part of tiny parts ends with the CR: its LF starts the next round.
      {"CR LF split by the first part", "{52}abcdefghijkl\r\n{49}b\r\n\n{52}c\r"},
      {"first line fails", "bad\r\n{52}a\r\n"},
      {"empty line fails", "{52}a\r\n\r\n{52}b\r\n"},
      {"unfinished last line that fails", "{52}a\r\nx"},
      {"many lines", MixedLog(3000, 0, false)},
      {"many lines, the last unfinished", MixedLog(3000, 0, true)},
      {"a bad line late", MixedLog(3000, 2500, true)},
      {"a bad line early", MixedLog(3000, 3, false)},
      {"one long line", "{52}" + std::string(5000, 'x') + "\r\n{49}b"},
  };
  ChannelSettings hidden = Defaults();
  // Column 0 holds whether a channel is shown; "0" hides it, so each log is also loaded with one
  // channel left out.
  hidden.at(ChannelIndex(Channel::GeneralChat), 0) = "0";
  test::TempDir dir;
  const auto file = dir.path() / "chat.doc";
  for (const auto& [name, log] : logs) {
    test::WriteFile(file, log);
    for (const ChannelSettings& settings : {Defaults(), hidden}) {
      // The reference does not depend on the part sizes, so one serves both sets of options.
      const Whole whole = WholeFile(file, settings);
      for (const LoadOptions& options : {LoadOptions{}, TinyParts()}) {
        SCOPED_TRACE(::testing::Message() << name << ", parts of " << options.partBytes);
        RecordingProgress progress;
        const LoadedLog loaded = LoadLog(file, "C:\\logs\\chat.doc", settings, progress, options);
        EXPECT_FALSE(loaded.cancelled);
        EXPECT_FALSE(loaded.readFailure);
        EXPECT_EQ(loaded.lineCount, whole.lines);
        EXPECT_TRUE(rtf::SameContent(loaded.document, whole.document))
            << loaded.document.paragraphCount() << " paragraphs, expected " << whole.document.paragraphCount();
        // Compared with == inside EXPECT_TRUE so that a failure prints the two sizes and not
        // thousands of numbers. The floats must match exactly and in order, however the log was
        // cut into parts.
        EXPECT_TRUE(progress.changes == whole.values)
            << progress.changes.size() << " values, expected " << whole.values.size();
      }
    }
  }
}

TEST(LoadLog, AnUnreadableLogShowsTheReasonInsideTheDocument) {
  test::TempDir dir;
  const std::pair<std::filesystem::path, std::string_view> cases[] = {
      {dir.path() / "missing.doc", "файл или папка не найдены"},
      {dir.path(), "это папка, а не файл"},
  };
  for (const auto& [path, reason] : cases) {
    RecordingProgress progress;
    const LoadedLog loaded = LoadLog(path, path.string(), Defaults(), progress);
    // Stops the test here if there is no failure to look into, as the next line dereferences it.
    ASSERT_TRUE(loaded.readFailure) << path;
    EXPECT_EQ(loaded.readFailure->reason, reason);
    // The count is asserted because paragraphs 1 and 2 are read by index below.
    ASSERT_EQ(loaded.document.paragraphCount(), 3u);
    EXPECT_EQ(rtf::ParagraphUtf8(loaded.document, 1), "НЕ УДАЛОСЬ ПРОЧИТАТЬ ЛОГ-ФАЙЛ ");
    EXPECT_EQ(rtf::ParagraphUtf8(loaded.document, 2), std::string(reason) + " ");
    EXPECT_TRUE(progress.changes.empty());
  }
}

// The first screen comes before the rest, as the first paragraphs of the document; a cancel then
// ends the run without a document.
TEST(LoadLog, FirstScreenThenCancel) {
  test::TempDir dir;
  const auto file = dir.path() / "chat.doc";
  test::WriteFile(file, MixedLog(5000, 0, false));
  const Whole whole = WholeFile(file, Defaults());
  // The load is given only a pointer to this flag, so it must outlive the LoadLog call.
  std::atomic<bool> cancel{false};
  LoadOptions options = TinyParts();
  options.cancel = &cancel;
  int screens = 0;
  // Runs while LoadLog is still working. A failed ASSERT leaves only this lambda, not the test:
  // cancel then stays false, and the check of loaded.cancelled below fails as well.
  options.firstScreen = [&](const rtf::Document& first) {
    ++screens;
    ASSERT_GE(first.paragraphCount(), 3u);
    // Strictly fewer paragraphs proves that the screen came before the whole document was ready.
    ASSERT_LT(first.paragraphCount(), whole.document.paragraphCount());
    rtf::Document prefix = whole.document;
    // Cuts the reference down to the first screen's length by replacing all later paragraphs with
    // an empty range of an empty document.
    rtf::ReplaceParagraphs(prefix, first.paragraphCount(), prefix.paragraphCount(), rtf::Document{}, 0, 0);
    EXPECT_TRUE(rtf::SameContent(first, prefix));
    cancel = true;
  };
  NullProgress progress;
  const LoadedLog loaded = LoadLog(file, "C:\\logs\\chat.doc", Defaults(), progress, options);
  EXPECT_EQ(screens, 1);
  EXPECT_TRUE(loaded.cancelled);
  EXPECT_EQ(loaded.document.paragraphCount(), 0u);
}

// A log loaded at one length and then followed while the game appends the rest, in pieces of
// any size, shows what the whole-file conversion of the longer log shows.
TEST(LogTail, AppendedPiecesGiveTheWholeFileDocument) {
  const std::string mixed = MixedLog(400, 0, false);
  struct Case {
    const char* name;
    std::string log;
    std::size_t loaded;  // bytes there when the log was loaded
  };
  const Case cases[] = {
      {"lines appended", mixed, mixed.size() / 3},
      {"loaded mid-line", mixed, mixed.find("120") + 1},
      {"loaded between CR and LF", "{52}a\r\n{49}b\r\n{52}c\r\n", 9},
      {"a CR alone ends the line", "{52}a\r{49}b\r{52}c\r", 4},
      {"a format failure in the new part", MixedLog(400, 300, false), mixed.size() / 3},
      {"a format failure before", MixedLog(400, 50, false), mixed.size() / 3},
      {"an unfinished line that fails when loaded", "{52}a\r\nxyz\r\n{52}b\r\n", 8},
      {"loaded empty", "{52}a\r\n{49}b\r\n", 0},
  };
  ChannelSettings hidden = Defaults();
  hidden.at(ChannelIndex(Channel::ClanChat), 0) = "0";
  test::TempDir dir;
  const auto file = dir.path() / "chat.doc";
  for (const Case& c : cases) {
    for (const ChannelSettings& settings : {Defaults(), hidden}) {
      // The last size is at least as long as what remains, so everything arrives in a single
      // piece.
      for (std::size_t piece : {std::size_t{1}, std::size_t{7}, c.log.size()}) {
        SCOPED_TRACE(::testing::Message() << c.name << ", pieces of " << piece);
        test::WriteFile(file, c.log.substr(0, c.loaded));
        NullProgress progress;
        LoadedLog loaded = LoadLog(file, "C:\\logs\\chat.doc", settings, progress, TinyParts());
        // The document is moved out and kept here; the tail returns changes, and the test applies
        // them to doc itself.
        rtf::Document doc = std::move(loaded.document);
        LogTail tail(loaded, "C:\\logs\\chat.doc", settings);
        bool reloaded = false;
        for (std::size_t at = c.loaded; at < c.log.size(); at += piece) {
          const LogTail::Change change = tail.take(std::string_view(c.log).substr(at, piece));
          // The pieces come from memory, so the file still holds an older prefix and must be
          // brought up to date before it is loaded again. It is written up to the end of the
          // current piece, which lets the loop go on with the next one without skipping or
          // repeating bytes; std::min caps a piece that runs past the log's end.
          if (change.reload) {
            // What the window does: the whole file again, followed on from its end.
            test::WriteFile(file, c.log.substr(0, std::min(c.log.size(), at + piece)));
            loaded = LoadLog(file, "C:\\logs\\chat.doc", settings, progress, TinyParts());
            doc = std::move(loaded.document);
            // The old tail belongs to the replaced document, so a new one starts from the fresh
            // load.
            tail = LogTail(loaded, "C:\\logs\\chat.doc", settings);
            reloaded = true;
          } else {
            LogTail::Apply(doc, change);
          }
        }
        // The reference needs the complete log on disk, where only the loaded prefix or the last
        // reload's bytes are so far.
        test::WriteFile(file, c.log);
        const Whole whole = WholeFile(file, settings);
        EXPECT_TRUE(rtf::SameContent(doc, whole.document))
            << doc.paragraphCount() << " paragraphs, expected " << whole.document.paragraphCount();
        EXPECT_EQ(tail.lineCount(), whole.lines);
        EXPECT_EQ(tail.offset(), c.log.size());
        // Only a format failure that first appears while following may ask for a reload. A failure
        // already there at loading, or an unfinished line that failed then, has to be handled by
        // changes alone.
        EXPECT_EQ(reloaded, std::string_view(c.name) == "a format failure in the new part");
      }
    }
  }
}

}  // namespace
}  // namespace ravenlog
