// The reader on RTF written by other programs (../shared/rtf-corpus, not part of the project):
// it must read every file, recover most of the words LibreOffice shows for it, and write back
// what it read without change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "common/utf8.h"
#include "rtf/reader.h"
#include "rtf/writer.h"
#include "tests/core/test_support.h"

namespace ravenlog::rtf {
namespace {

namespace fs = std::filesystem;

// Files whose expected text this reader cannot match, and why.
const std::map<std::string, std::string, std::less<>> kExceptions = {
    // LibreOffice's export is no guide here.
    {"RtfPipe__RtfParserTest_fail_0", "not RTF: LibreOffice shows the source as plain text"},
    {"RtfPipe__RtfParserTest_fail_5", "not RTF: LibreOffice shows the source as plain text"},
    {"RtfPipe__RtfParserTest_fail_6", "not RTF: LibreOffice shows the source as plain text"},
};

// The true text of files LibreOffice reads wrongly or not at all.
const std::map<std::string, std::string, std::less<>> kTrueText = {
    {"pandoc__table_simple", "A B C D E F G H"},
    {"pandoc__table_nested_malformed_itap", "Parent before Child at skipped level Parent after Outer cell"},
    {"RtfPipe__Issue49", "5% Auf Patronen"},
    {"tika__testRTFTableCellSeparation2", "Fax / Phone Station Fax / Phone #"},
    {"rtf-parser__RTF-test", "Je suis un document RTF Test en gras"},
    {"RtfPipe__RtfParserTest_fail_3", "Hello world in {RTF}"},
    {"RTFDE__multiple-encodings", "This is your third encoding.... maybe?"},
};

bool IsSeparator(char32_t c) {
  return c <= 0x20 ||
         (c < 0x80 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ||
         (c >= 0x00A0 && c <= 0x00BF) ||  // NBSP, Latin-1 punctuation and signs
         (c >= 0x2000 && c <= 0x2BFF) ||  // spaces, dashes, quotes, bullets, arrows, shapes
         (c >= 0x3000 && c <= 0x303F) || (c >= 0xF000 && c <= 0xF0FF) || c == 0xFEFF;
}

// Words: runs of letters and digits, ASCII in lower case. Bullets and dashes are no words, so
// the glyph a program picks for a list item does not count; the soft hyphen is invisible.
std::map<std::string, int> Words(std::string_view text) {
  std::map<std::string, int> words;
  std::string word;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const char32_t c = pos < text.size() ? NextUtf8(text, pos) : (++pos, U' ');
    if (c == 0x00AD) continue;
    if (IsSeparator(c)) {
      if (!word.empty()) ++words[word];
      word.clear();
      continue;
    }
    if (c >= 'A' && c <= 'Z') {
      word += static_cast<char>(c - 'A' + 'a');
    } else {
      AppendUtf8(word, c);
    }
  }
  return words;
}

std::string Plain(const Document& doc) {
  std::string out;
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    out += ParagraphUtf8(doc, p);
    out += '\n';
  }
  return out;
}

TEST(Corpus, ReadsEveryFileAndRecoversItsWords) {
  const fs::path dir = RAVENLOG_RTF_CORPUS_DIR;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    GTEST_SKIP() << "skipped: no corpus at " << dir.string() << " (CMake cache variable RAVENLOG_RTF_CORPUS_DIR)";
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".rtf") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());

  int compared = 0, reached = 0;
  for (const fs::path& file : files) {
    const std::string name = file.stem().string();
    SCOPED_TRACE(name);
    const Document doc = ReadRtf(ravenlog::test::ReadFile(file));
    EXPECT_TRUE(SameContent(ReadRtf(WriteRtf(doc)), doc)) << "the writer changed what was read";

    const bool exception = kExceptions.count(name) != 0;
    std::string expectedText;
    if (auto truth = kTrueText.find(name); truth != kTrueText.end()) {
      expectedText = truth->second;
    } else {
      const fs::path expectedFile = dir / "expected" / (name + ".txt");
      if (!fs::exists(expectedFile, ec)) continue;
      expectedText = ravenlog::test::ReadFile(expectedFile);
    }
    const auto expected = Words(expectedText);
    const auto got = Words(Plain(doc));
    int total = 0, found = 0;
    std::string missing;
    for (const auto& [word, count] : expected) {
      total += count;
      const auto it = got.find(word);
      const int have = it == got.end() ? 0 : std::min(count, it->second);
      found += have;
      if (have < count && missing.size() < 200) missing += " '" + word + "'";
    }
    ++compared;
    if (found * 10 >= total * 9) ++reached;
    if (exception || total == 0) continue;
    EXPECT_GE(found * 10, total * 9) << found << " of " << total << " words; missing:" << missing;
  }
  std::printf("%d of %d files with an expected text reach 90%% of its words\n", reached, compared);
  EXPECT_GT(compared - static_cast<int>(kExceptions.size()), 100);
}

}  // namespace
}  // namespace ravenlog::rtf
