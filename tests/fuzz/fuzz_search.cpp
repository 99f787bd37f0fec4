// The matcher on an arbitrary pattern and text with every combination of options: it must not
// crash, its matches must lie inside their paragraphs on character boundaries, in order and
// apart, and every way of asking (all matches, one paragraph, the count) must agree. A plain
// pattern must find what the same pattern quoted as an expression finds.
// The document keeps its paragraphs single-byte where the chosen code page has their characters:
// its matches must be those of the same text kept in UTF-8, in stored offsets.
// Input: one byte of options (bit 0 case, 1 whole words, 2 expression; bits 3 and 4 the code page
// of the single-byte paragraphs), the pattern, a NUL, then the text; "\n" separates paragraphs
// and a new style run starts every 5 bytes or so of a paragraph.
#include <cstddef>
#include <cstdint>
#include <re2/re2.h>
#include <string>
#include <string_view>
#include <vector>

#include "common/utf8.h"
#include "rtf/document.h"
#include "search/matcher.h"

namespace {

using namespace ravenlog;

// Paragraph texts hold valid UTF-8 and no line breaks, as the reader makes them.
std::string Valid(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) AppendUtf8(out, NextUtf8(bytes, i));
  return out;
}

bool OnBoundary(std::string_view text, std::size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

rtf::Document MakeDocument(std::string_view text, CodePage page) {
  rtf::DocumentBuilder builder;
  builder.setCodePage(page);
  rtf::CharStyle bold;
  bold.bold = true;
  const rtf::StyleId styles[2] = {0, builder.intern(bold)};
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const std::string paragraph = Valid(text.substr(from, end - from));
    std::size_t style = 0;
    // Runs are cut at character starts, as the builder is given whole characters.
    for (std::size_t at = 0, cut = 0; at < paragraph.size(); at = cut) {
      cut = at + 5;
      while (cut < paragraph.size() && !OnBoundary(paragraph, cut)) ++cut;
      builder.append(std::string_view(paragraph).substr(at, cut - at), styles[style ^= 1]);
    }
    builder.endParagraph();
    from = end + 1;
  }
  return builder.finish();
}

// The word rule, told apart from the matcher's own tables: a letter, a combining mark, a decimal
// digit or "_", as RE2's Unicode classes have them. Told only below U+0800, where the Unicode
// versions of RE2 and of the tables agree on what is a letter; above, a character counts as none.
bool IsWordCharByRe2(char32_t c) {
  static const RE2 word("[\\pL\\pM\\p{Nd}_]");
  if (c >= 0x800) return false;
  std::string utf8;
  AppendUtf8(utf8, c);
  return RE2::FullMatch(utf8, word);
}

// No word character directly before begin or at end (one beyond U+0800 counts as none).
bool AtWordEdgesByRe2(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin > 0) {
    std::size_t at = begin - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    if (IsWordCharByRe2(NextUtf8(text, at))) return false;
  }
  if (end < text.size()) {
    std::size_t at = end;
    if (IsWordCharByRe2(NextUtf8(text, at))) return false;
  }
  return true;
}

std::vector<search::Match> All(const search::Matcher& matcher, const rtf::Document& doc) {
  std::vector<search::Match> out;
  matcher.findAll(doc, out);
  return out;
}

}  // namespace

// A match's stored offsets as offsets in the paragraph's UTF-8 text: for a single-byte
// paragraph the byte where that many characters end.
search::Match InSearchedText(const rtf::Document& doc, std::string_view utf8, search::Match m) {
  if (doc.paragraphEncoding(m.paragraph) == rtf::TextEncoding::Utf8) return m;
  const auto byteOf = [&](std::uint32_t chars) {
    std::size_t at = 0;
    for (std::uint32_t c = 0; c < chars && at < utf8.size(); ++c) NextUtf8(utf8, at);
    return static_cast<std::uint32_t>(at);
  };
  return {m.paragraph, byteOf(m.begin), byteOf(m.end)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const search::FindOptions options{
      .matchCase = (data[0] & 1) != 0, .wholeWord = (data[0] & 2) != 0, .regex = (data[0] & 4) != 0};
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nul = rest.find('\0');
  const std::string_view pattern = rest.substr(0, nul);
  const std::string_view text = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);

  const CodePage pages[4] = {CodePage::Cp1251, CodePage::Cp1252, CodePage::Cp1250, CodePage::Cp1253};
  const rtf::Document doc = MakeDocument(text, pages[(data[0] >> 3) & 3]);
  // A two-byte code page keeps every paragraph in UTF-8.
  const rtf::Document utf8Doc = MakeDocument(text, CodePage::Cp932);

  const search::CompileResult compiled = search::CompileMatcher(pattern, options);
  if (!compiled.matcher) {
    if (!options.regex || compiled.error.empty()) __builtin_trap();
    return 0;
  }
  const search::Matcher& matcher = *compiled.matcher;
  const std::vector<search::Match> all = All(matcher, doc);
  const std::vector<search::Match> inUtf8 = All(matcher, utf8Doc);
  if (inUtf8.size() != all.size()) __builtin_trap();
  std::size_t paragraphs = 0;
  std::string scratch;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].paragraph >= doc.paragraphCount()) __builtin_trap();
    const std::string_view p = search::SearchedText(doc, all[i].paragraph, scratch);
    const search::Match m = InSearchedText(doc, p, all[i]);
    if (m != inUtf8[i]) __builtin_trap();
    if (m.begin >= m.end || m.end > p.size() || !OnBoundary(p, m.begin) || !OnBoundary(p, m.end)) __builtin_trap();
    if (options.wholeWord && !AtWordEdgesByRe2(p, m.begin, m.end)) __builtin_trap();
    if (options.matchCase && !options.regex && p.substr(m.begin, m.end - m.begin) != Valid(pattern))
      __builtin_trap();
    if (i > 0 && all[i - 1].paragraph == m.paragraph && all[i - 1].end > all[i].begin) __builtin_trap();
    if (i > 0 && all[i - 1].paragraph > m.paragraph) __builtin_trap();
    if (i == 0 || all[i - 1].paragraph != m.paragraph) ++paragraphs;
  }
  if (matcher.countParagraphs(doc).paragraphs != paragraphs) __builtin_trap();
  std::vector<search::Match> oneByOne;
  for (std::size_t p = 0; p < doc.paragraphCount(); ++p) {
    const std::size_t before = oneByOne.size();
    const std::string_view text = search::SearchedText(doc, p, scratch);
    matcher.findInText(text, static_cast<std::uint32_t>(p), oneByOne);
    search::ToStoredOffsets(doc, p, text, std::span<search::Match>(oneByOne).subspan(before));
  }
  if (oneByOne != all) __builtin_trap();

  // A plain pattern finds what the same text quoted as an expression finds; but an expression never
  // matches a line break, which a plain pattern may hold.
  if (!options.regex && !pattern.empty() && Valid(pattern).find_first_of("\r\n") == std::string::npos) {
    const std::string valid = Valid(pattern);
    search::FindOptions quoted = options;
    quoted.regex = true;
    const search::CompileResult asRegex = search::CompileMatcher(RE2::QuoteMeta(valid), quoted);
    if (asRegex.matcher && All(*asRegex.matcher, doc) != all) __builtin_trap();
  }
  return 0;
}
