#include "search/matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtf/document.h"
#include "rtf/reader.h"

namespace ravenlog::search {
namespace {

constexpr FindOptions kPlain{};
constexpr FindOptions kCase{.matchCase = true};
constexpr FindOptions kWord{.wholeWord = true};
constexpr FindOptions kRegex{.regex = true};
constexpr FindOptions kRegexCase{.matchCase = true, .regex = true};
constexpr FindOptions kRegexWord{.wholeWord = true, .regex = true};

Matcher Compile(std::string_view pattern, FindOptions options) {
  CompileResult compiled = CompileMatcher(pattern, options);
  EXPECT_TRUE(compiled.matcher) << pattern << ": " << compiled.error;
  return compiled.matcher ? *compiled.matcher : Matcher();
}

// The text with each match in brackets.
std::string Marked(std::string_view text, const std::vector<Match>& matches) {
  std::string out;
  std::size_t at = 0;
  for (const Match& m : matches) {
    if (m.begin < at || m.end > text.size() || m.begin >= m.end) return "bad match";
    out.append(text.substr(at, m.begin - at))
        .append("[")
        .append(text.substr(m.begin, m.end - m.begin))
        .append("]");
    at = m.end;
  }
  return out.append(text.substr(at));
}

// A UTF-8 offset of text as a stored offset of a paragraph of that text: for a single-byte
// paragraph the characters before it.
std::uint32_t Stored(const rtf::Document& doc, std::size_t p, std::string_view text, std::uint32_t offset) {
  if (doc.paragraphEncoding(p) == rtf::TextEncoding::Utf8) return offset;
  std::uint32_t chars = 0;
  for (std::size_t i = 0; i < offset; ++i) chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return chars;
}

// The matches of one text, as findInText gives them; a document of that text twice must give the
// same in both paragraphs, whichever code page it keeps its single-byte paragraphs in (1252 keeps
// Latin text single-byte and Cyrillic UTF-8, 1251 the other way round; 932 keeps all UTF-8).
std::string Find(std::string_view pattern, FindOptions options, std::string_view text) {
  const Matcher matcher = Compile(pattern, options);
  std::vector<Match> matches;
  matcher.findInText(text, 0, matches);
  for (const CodePage page :
       {CodePage::Cp1252, CodePage::Cp1251, CodePage::Cp1250, CodePage::Cp1253, CodePage::Cp932}) {
    rtf::DocumentBuilder builder;
    builder.setCodePage(page);
    for (int p = 0; p < 2; ++p) {
      builder.append(text, 0);
      builder.endParagraph();
    }
    const rtf::Document doc = builder.finish();
    std::vector<Match> expected;
    for (std::uint32_t p = 0; p < 2; ++p) {
      for (const Match& m : matches)
        expected.push_back({p, Stored(doc, p, text, m.begin), Stored(doc, p, text, m.end)});
    }
    std::vector<Match> inDocument;
    matcher.findAll(doc, inDocument);
    const bool singleByte = doc.paragraphEncoding(0) == rtf::TextEncoding::SingleByte;
    EXPECT_EQ(inDocument, expected) << pattern << " in " << text << ", code page " << static_cast<int>(page)
                                    << (singleByte ? " single-byte" : " UTF-8");
    EXPECT_EQ(matcher.countParagraphs(doc).paragraphs, matches.empty() ? 0u : 2u) << pattern << " in " << text;
  }
  return Marked(text, matches);
}

struct Case {
  const char* pattern;
  FindOptions options;
  const char* text;
  const char* marked;
};

TEST(Matcher, Cases) {
  const Case cases[] = {
      // case folding, Cyrillic and Latin
      {"золото", kPlain, "Золото, ЗОЛОТО и золотой", "[Золото], [ЗОЛОТО] и [золото]й"},
      {"ЗоЛоТо", kPlain, "золото", "[золото]"},
      {"gold", kPlain, "Gold GOLD gOlD", "[Gold] [GOLD] [gOlD]"},
      {"Gold", kCase, "gold Gold GOLD", "gold [Gold] GOLD"},
      {"Золото", kCase, "золото Золото", "золото [Золото]"},
      // "ё" and "е": one letter without case, two with it
      {"ёлка", kPlain, "Елка ёлка ЁЛКА елка", "[Елка] [ёлка] [ЁЛКА] [елка]"},
      {"ЕЛКА", kPlain, "Елка ёлка ЁЛКА елка", "[Елка] [ёлка] [ЁЛКА] [елка]"},
      {"ёлка", kCase, "Елка ёлка ЁЛКА елка", "Елка [ёлка] ЁЛКА елка"},
      {"елка", kCase, "Елка ёлка ЁЛКА елка", "Елка ёлка ЁЛКА [елка]"},
      // foldings that change the length in bytes map back onto the text
      {"straße", kPlain, "STRAẞE!", "[STRAẞE]!"},
      {"k", kPlain, "\u212A1 K2", "[\u212A]1 [K]2"},
      {"sa", kPlain, "ſa ſ", "[ſa] ſ"},
      {"σ", kPlain, "Σς", "[Σ][ς]"},
      // matches do not overlap
      {"аа", kPlain, "ааааа", "[аа][аа]а"},
      {"aba", kPlain, "ababa", "[aba]ba"},
      // whole words: letters, digits and "_" of any script end a word, punctuation does not
      {"кот", kWord, "кот, кот_ кот1 котик (кот) скот «кот»", "[кот], кот_ кот1 котик ([кот]) скот «[кот]»"},
      {"а", kWord, "аа а", "аа [а]"},
      {"cat", kWord, "cat's cat-dog bobcat 1cat", "[cat]'s [cat]-dog bobcat 1cat"},
      {"12", kWord, "12 123 x12 12.5", "[12] 123 x12 [12].5"},
      {"e", kWord, "e\u0301 e", "e\u0301 [e]"},
      // nothing to find
      {"", kPlain, "anything", "anything"},
      {"", kRegex, "anything", "anything"},
      {"x", kPlain, "", ""},
      // letters of other single-byte pages; a character a page lacks is found in UTF-8 paragraphs
      {"ärger", kPlain, "ÄRGER, Ärger ärgern", "[ÄRGER], [Ärger] [ärger]n"},
      {"łódź", kWord, "ŁÓDŹ łódźka Łódź", "[ŁÓDŹ] łódźka [Łódź]"},
      {"σας", kPlain, "ΣΑΣ σας", "[ΣΑΣ] [σας]"},
      {"ß", kCase, "Straße STRASSE", "Stra[ß]e STRASSE"},
      {"∞", kPlain, "a ∞ b", "a [∞] b"},
      {"з∞", kWord, "з∞ з∞з", "[з∞] з∞з"},
      {"∞\\d", kRegex, "∞1 x", "[∞1] x"},
      // regular expressions: "\w" is a word character of any script
      {"[Зз]олот\\w*", kRegex, "Золото, золотые монеты", "[Золото], [золотые] монеты"},
      {"з.лото", kRegex, "ЗОЛОТО", "[ЗОЛОТО]"},
      {"[а-я]+", kRegex, "ёлка", "[ёлка]"},
      {"[а-я]+", kRegexCase, "ёлка", "ё[лка]"},
      {"ёж", kRegex, "Еж ЁЖ еж", "[Еж] [ЁЖ] [еж]"},
      {"ёж", kRegexCase, "Еж ЁЖ ёж", "Еж ЁЖ [ёж]"},
      {"[^е]", kRegex, "ёЕx", "ёЕ[x]"},
      {"\\Qа.е\\E", kRegex, "А.Ё а-е", "[А.Ё] а-е"},
      {"\\W+", kRegex, "слово, слово", "слово[, ]слово"},
      {"x*", kRegex, "axxb", "a[xx]b"},
      {"^Файл", kRegex, "Файл: Файл", "[Файл]: Файл"},
      {"зол|золото", kRegexWord, "золото зол", "[золото] [зол]"},
      {"\\d+", kRegexWord, "12 x3 45", "[12] x3 [45]"},
      // expressions with and without a text every match holds, and with assertions
      {"ёлк\\w", kRegex, "ЕЛКИ ёлка", "[ЕЛКИ] [ёлка]"},
      {"кольц(о|а)|серебр", kRegex, "Кольца, серебро", "[Кольца], [серебр]о"},
      {"а$", kRegex, "а а", "а [а]"},
      {"\\Aзол", kRegex, "зол зол", "[зол] зол"},
      {"(?-m)^з", kRegex, "зз", "[з]з"},
      {"a\\sb", kRegex, "a b", "[a b]"},
      // the edges of a paragraph: a match at its first and last character, alone, beside a
      // blank and beside a word character, in Cyrillic and Latin (kept single-byte by one page
      // and in UTF-8 by another), plain and as an expression
      {"т", kPlain, "тот", "[т]о[т]"},
      {"t", kPlain, "tot", "[t]o[t]"},
      {"т", kRegex, "тот", "[т]о[т]"},
      {"кот", kWord, "кот", "[кот]"},
      {"кот", kWord, "кот котик", "[кот] котик"},
      {"кот", kWord, "котик кот", "котик [кот]"},
      {"кот", kWord, "коты", "коты"},
      {"кот", kWord, "скот", "скот"},
      {"cat", kWord, "cat", "[cat]"},
      {"cat", kWord, "cats cat", "cats [cat]"},
      {"cat", kWord, "bobcat", "bobcat"},
      {"cat", kWord, "cats", "cats"},
      {"cat", kWord, "xcat", "xcat"},
      {"кот", kRegexWord, "кот", "[кот]"},
      {"кот", kRegexWord, "скот", "скот"},
      {"кот", kRegexWord, "коты кот", "коты [кот]"},
      {"cat", kRegexWord, "bobcat cat", "bobcat [cat]"},
      {"cat", kRegexWord, "cats", "cats"},
      // "ё" and "е" as the letter a search looks for first, at the edges too
      {"ё", kPlain, "ёлка ель", "[ё]лка [е]ль"},
      {"ё", kCase, "ель ёлка ё", "ель [ё]лка [ё]"},
      {"её", kPlain, "ЕЁ её ее ЁЕ", "[ЕЁ] [её] [ее] [ЁЕ]"},
      {"е", kWord, "ё е ёё", "[ё] [е] ёё"},
      {"ёё", kWord, "ёёё ёё", "ёёё [ёё]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Find(c.pattern, c.options, c.text), c.marked) << c.pattern << " in " << c.text;
  }
}

TEST(Matcher, InvalidAndHugeExpressionsGiveTheReason) {
  for (const char* bad : {"(", "[а-", "a{2,1}", "a{1001}", "((a{100}){100}){100}", "\\p{Nope}"}) {
    const CompileResult compiled = CompileMatcher(bad, kRegex);
    EXPECT_FALSE(compiled.matcher) << bad;
    EXPECT_FALSE(compiled.error.empty()) << bad;
  }
  EXPECT_NE(CompileMatcher("(abc", kRegex).error.find("missing )"), std::string::npos);
  // As plain text the same patterns are just characters.
  EXPECT_EQ(Find("(", kPlain, "f(x)"), "f[(]x)");
}

TEST(Matcher, PathologicalExpressionsEndInLinearTime) {
  // "a" and "b" without a pattern: the last expressions' DFAs get many states.
  std::string text;
  for (unsigned i = 0; i < 200000; ++i) text += (i * i + i / 3) % 3 == 0 ? 'b' : 'a';
  for (const char* pattern : {"(a*)*c", "(a|aa)*c", "(x+x+)+y", "(.*){20}z", "[ab]*a[ab]{20}c", "(a|b|ab)*bc"}) {
    EXPECT_EQ(Find(pattern, kRegex, text), text) << pattern;
    EXPECT_EQ(Find(pattern, kRegexWord, text), text) << pattern;
  }
}

// Paragraph 0 "зо" red + "лото" blue; 1 "зол"; 2 "ото"; 3 "Золото и ЗОЛОТО".
rtf::Document Sample() {
  rtf::DocumentBuilder builder;
  rtf::CharStyle red;
  red.colour = Colour::FromRgb(0xff0000);
  rtf::CharStyle blue;
  blue.colour = Colour::FromRgb(0x0000ff);
  builder.append("зо", builder.intern(red));
  builder.append("лото", builder.intern(blue));
  builder.endParagraph();
  for (const char* text : {"зол", "ото", "Золото и ЗОЛОТО"}) {
    builder.append(text, 0);
    builder.endParagraph();
  }
  return builder.finish();
}

TEST(Matcher, DocumentMatchesCrossRunsButNotParagraphs) {
  const rtf::Document doc = Sample();
  const Matcher matcher = Compile("золото", kPlain);
  std::vector<Match> all;
  EXPECT_EQ(matcher.findAll(doc, all), SearchEnd::complete);
  EXPECT_EQ(all, (std::vector<Match>{{0, 0, 12}, {3, 0, 12}, {3, 16, 28}}));
  EXPECT_EQ(matcher.countParagraphs(doc).paragraphs, 2u);

  std::vector<Match> some;
  EXPECT_EQ(matcher.findAll(doc, some, {.firstParagraph = 1, .endParagraph = 99}), SearchEnd::complete);
  EXPECT_EQ(some, (std::vector<Match>{{3, 0, 12}, {3, 16, 28}}));
  some.clear();
  EXPECT_EQ(matcher.findAll(doc, some, {.maxMatches = 2}), SearchEnd::limitReached);
  EXPECT_EQ(some, (std::vector<Match>{{0, 0, 12}, {3, 0, 12}}));

  std::vector<std::vector<Match>> groups;
  EXPECT_EQ(matcher.forEachParagraph(doc,
                                     [&](std::span<const Match> m) {
                                       groups.emplace_back(m.begin(), m.end());
                                       return true;
                                     }),
            SearchEnd::complete);
  EXPECT_EQ(groups, (std::vector<std::vector<Match>>{{{0, 0, 12}}, {{3, 0, 12}, {3, 16, 28}}}));
  EXPECT_EQ(matcher.forEachParagraph(doc, [](std::span<const Match>) { return false; }), SearchEnd::cancelled);

  const std::atomic<bool> cancel{true};
  std::vector<Match> none;
  EXPECT_EQ(matcher.findAll(doc, none, {.cancel = &cancel}), SearchEnd::cancelled);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(matcher.countParagraphs(doc, {.cancel = &cancel}).end, SearchEnd::cancelled);
  EXPECT_EQ(Compile("", kPlain).countParagraphs(doc).paragraphs, 0u);
}

// A document large enough to be shared out among threads gives what one thread finds.
// A paragraph kept in the document's single-byte code page is searched as its characters, and
// its matches count stored bytes, as the view's places do; a UTF-8 paragraph's count UTF-8 bytes.
TEST(Matcher, MatchesCountStoredOffsetsInEitherStorage) {
  const rtf::Document doc = rtf::ReadRtf(
      "{\\rtf1\\ansi\\ansicpg1251 \\'c7\\'ee\\'eb\\'ee\\'f2\\'ee \\'e7\\'ee\\'eb\\'ee\\'f2\\'ee\\par "
      "\\u8734? \\'e7\\'ee\\'eb\\'ee\\'f2\\'ee}");
  ASSERT_EQ(doc.paragraphCount(), 2u);
  ASSERT_EQ(doc.paragraphEncoding(0), rtf::TextEncoding::SingleByte);
  ASSERT_EQ(doc.paragraphEncoding(1), rtf::TextEncoding::Utf8);
  for (const FindOptions options : {kPlain, kWord, kRegex}) {
    std::vector<Match> matches;
    Compile(options.regex ? "з[о]лото" : "золото", options).findAll(doc, matches);
    const std::vector<Match> expected{{0, 0, 6}, {0, 7, 13}, {1, 4, 16}};
    EXPECT_EQ(matches, expected);
    // A character that 1251 lacks rules out the single-byte paragraph, and only that one.
    matches.clear();
    Compile(options.regex ? "[∞]" : "∞", options).findAll(doc, matches);
    EXPECT_EQ(matches, (std::vector<Match>{{1, 0, 3}})) << options.regex;
  }
}

TEST(Matcher, ThreadsFindWhatOneThreadFinds) {
  rtf::DocumentBuilder builder;
  std::size_t expected = 0;
  for (int i = 0; i < 300000; ++i) {
    const bool hit = i % 7 == 3;
    expected += hit;
    builder.append(hit ? "Торговец: продаю Золото, недорого " : "Торговец: продаю серебро, недорого ", 0);
    builder.append(std::to_string(i), 0);
    builder.endParagraph();
  }
  const rtf::Document doc = builder.finish();
  ASSERT_GT(doc.textBytes(), 16u << 20);  // three workers or more where the cores allow
  // The expressions: one whose required text nearly always means a match, and one whose does not.
  const std::pair<const char*, FindOptions> searches[] = {
      {"золото", kPlain}, {"зол[о]то", kRegex}, {"торговец.*золото", kRegex}};
  for (const auto& [pattern, options] : searches) {
    const Matcher matcher = Compile(pattern, options);
    std::vector<Match> parallel, alone;
    EXPECT_EQ(matcher.findAll(doc, parallel), SearchEnd::complete);
    EXPECT_EQ(matcher.findAll(doc, alone, {.parallel = false}), SearchEnd::complete);
    EXPECT_EQ(parallel.size(), expected);
    EXPECT_EQ(parallel, alone);
    EXPECT_EQ(matcher.countParagraphs(doc).paragraphs, expected);
    std::vector<Match> limited;
    EXPECT_EQ(matcher.findAll(doc, limited, {.maxMatches = expected - 5}), SearchEnd::limitReached);
    alone.resize(expected - 5);
    EXPECT_EQ(limited, alone);
  }
}

}  // namespace
}  // namespace ravenlog::search
