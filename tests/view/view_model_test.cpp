// The view's plain helpers: segments of long paragraphs, UTF-8 decoding with offsets, and the
// text, HTML and RTF made for the clipboard.
#include <gtest/gtest.h>

#include <QMimeData>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "common/byte_buffer.h"
#include "common/utf8.h"
#include "rtf/document.h"
#include "rtf/reader.h"
#include "rtf/writer.h"
#include "tests/rtf/rtf_test_support.h"
#include "ui/view/clipboard_export.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog::view {
namespace {

using rtf::test::Paragraphs;

// Walks the map's segments in order and checks that together they cover each paragraph without gap
// or overlap, then compares the totals with counts worked out by hand. The five paragraphs are a
// short one, one of three-byte characters, an empty one, one of words and one of exactly the
// greatest segment size.
TEST(SegmentMapTest, CutsOnlyLongParagraphsAtCharacterBoundaries) {
  // Three-byte units would be split by a cut at a fixed byte count; U+221E is in no single-byte
  // page of ours, so the paragraph stays UTF-8.
  std::string cyrillic;
  while (cyrillic.size() < 3 * SegmentMap::kMaxBytes) cyrillic += "\xE2\x88\x9E";
  // This comes to 16485 bytes, 3297 times "word ". Two cuts after a space take at most 8190 bytes
  // each, so 105 are left for a third segment.
  std::string words;
  while (words.size() < 2 * SegmentMap::kMaxBytes + 100) words += "word ";
  // The last paragraph holds exactly kMaxBytes and no space: it must stay whole, which is the
  // final 1 in the count below.
  const rtf::Document doc = Paragraphs({"short", cyrillic, "", words, std::string(SegmentMap::kMaxBytes, 'x')});
  ASSERT_EQ(doc.paragraphEncoding(1), rtf::TextEncoding::Utf8);
  SegmentMap map;
  map.reset(doc);

  std::size_t expectedParagraph = 0, expectedBegin = 0;
  for (std::size_t i = 0; i < map.count(); ++i) {
    const Segment s = map.at(i);
    // A segment that begins at 0 opens the next paragraph, so the one before must have been
    // covered to its end. The empty paragraph passes too: its only segment ends at 0, which is its
    // size.
    if (s.begin == 0 && i > 0) {
      EXPECT_EQ(expectedBegin, doc.paragraphSize(expectedParagraph)) << "segment " << i;
      ++expectedParagraph;
      expectedBegin = 0;
    }
    ASSERT_EQ(s.paragraph, expectedParagraph) << "segment " << i;
    EXPECT_EQ(s.begin, expectedBegin);
    EXPECT_LE(s.end - s.begin, SegmentMap::kMaxBytes);
    const std::string_view text = doc.paragraphBytes(s.paragraph);
    // A segment that ends with its paragraph has no byte after it to look at. At a real cut the
    // next byte must not be a UTF-8 continuation byte, that is, of the form 10xxxxxx.
    if (s.end < text.size()) {
      EXPECT_NE(static_cast<unsigned char>(text[s.end]) & 0xC0, 0x80) << "cut inside a character";
    }
    // Only paragraph 3 has spaces to cut at. The space stays with the segment before the cut.
    if (s.paragraph == 3 && s.end < text.size()) {
      EXPECT_EQ(text[s.end - 1], ' ') << "cut inside a word";
    }
    EXPECT_EQ(map.indexOf({s.paragraph, s.begin}), i);
    // The last byte of a segment still belongs to it. An empty segment has no last byte, and
    // taking 1 from its end of 0 would wrap around, so its begin is asked for again.
    EXPECT_EQ(map.indexOf({s.paragraph, s.end - (s.end > s.begin ? 1 : 0)}), i);
    expectedBegin = s.end;
  }
  EXPECT_EQ(expectedParagraph, 4u);
  EXPECT_EQ(map.firstOf(0), 0u);
  EXPECT_EQ(map.firstOf(1), 1u);
  // With 8192 bytes at most and three to a character, a segment takes 8190. Three of them hold
  // 24570 of the 24576 bytes, and the last 6 need a fourth. Paragraph 1 thus has segments 1 to 4,
  // and paragraph 2 starts at 5.
  EXPECT_EQ(map.firstOf(2), 5u);  // 24 KiB of text in four segments
  EXPECT_EQ(map.count(), 1u + 4u + 1u + 3u + 1u);
  // At a cut inside the paragraph the offset belongs to the segment that begins there; at the
  // paragraph's end none begins, so the last one answers.
  EXPECT_EQ(map.indexOf({1, cyrillic.size()}), 4u) << "a paragraph's end belongs to its last segment";
}

// An empty paragraph has one segment, but a document without paragraphs has none, so callers can't
// count on a segment 0.
TEST(SegmentMapTest, EmptyDocumentHasNoSegments) {
  SegmentMap map;
  const rtf::Document doc;
  map.reset(doc);
  EXPECT_EQ(map.count(), 0u);
}

TEST(DecodeUtf8Test, MapsEveryUnitToItsByte) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string text;
    // One entry for each UTF-16 unit and one more for the end, which holds the number of bytes
    // read.
    std::vector<std::uint32_t> byteOf;
  };
  // The character outside the BMP becomes two surrogate units that share byte 0, and "!" follows
  // at byte 4. Malformed input never disappears: each bad byte here becomes its own U+FFFD, so
  // offsets after it stay right. A line feed turns into U+2028, still one unit for one byte.
  const std::vector<Case> cases = {
      {"ascii", "ab", u"ab", {0, 1, 2}},
      {"cyrillic", "a\xD0\x96z", u"a\u0416z", {0, 1, 3, 4}},
      {"outside the BMP", "\xF0\x9F\x98\x80!", u"\U0001F600!", {0, 0, 4, 5}},
      {"stray byte", "a\xFFz", u"a\uFFFDz", {0, 1, 2, 3}},
      {"truncated sequence", "\xD0", u"\uFFFD", {0, 1}},
      {"overlong form", "\xC0\xAF", u"\uFFFD\uFFFD", {0, 1, 2}},
      {"line feed breaks the line", "a\nb", u"a\u2028b", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    const DecodedText decoded = DecodeUtf8(c.utf8);
    EXPECT_EQ(decoded.text, QString::fromStdU16String(c.text)) << c.name;
    EXPECT_EQ(decoded.byteOf, c.byteOf) << c.name;
  }
}

TEST(ClipboardTextTest, PlainTextAndHtmlOfARange) {
  rtf::DocumentBuilder builder;
  const auto font = builder.addFont({"MS Sans Serif", 204});
  const auto red = builder.intern({Colour::FromRgb(0xFF0000), font, 24, true, false, false});
  // Sizes are in half points: 17 here is the 8.5pt expected in the HTML. The three flags are bold,
  // italic and underline, in that order.
  const auto plain = builder.intern({rtf::kDefaultColour, font, 17, false, true, true});
  builder.append("Red <b> & ", red);
  builder.append("\"quoted\"", plain);
  builder.endParagraph();
  // The second call ends a paragraph nothing was added to, which gives the empty line in the
  // expected texts. The last paragraph needs no call of its own.
  builder.endParagraph();
  builder.append("last line", plain);
  const rtf::Document doc = builder.finish();

  EXPECT_EQ(PlainTextUtf8(doc, {0, 0}, DocumentEnd(doc)), "Red <b> & \"quoted\"\n\nlast line");
  // Positions are a paragraph and a byte offset in it, with the end excluded: {0, 4} skips "Red "
  // and {2, 4} stops after "last".
  EXPECT_EQ(PlainTextUtf8(doc, {0, 4}, {2, 4}), "<b> & \"quoted\"\n\nlast");
  EXPECT_EQ(PlainTextUtf8(doc, {2, 4}, {0, 4}), "<b> & \"quoted\"\n\nlast") << "reversed range";
  EXPECT_EQ(PlainTextUtf8(doc, {0, 0}, {99, 0}), "Red <b> & \"quoted\"\n\nlast line") << "clamped";

  const std::string html = HtmlUtf8(doc, {0, 0}, DocumentEnd(doc)).toStdString();
  EXPECT_NE(html.find("color:#ff0000;font-weight:bold;\">Red &lt;b&gt; &amp; </span>"), std::string::npos) << html;
  EXPECT_NE(html.find("font-style:italic;text-decoration:underline;\">&quot;quoted&quot;</span>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("font-family:'MS Sans Serif',sans-serif;font-size:8.5pt;"), std::string::npos);
  // Searching backwards from the quoted text finds its own opening tag. Only that tag is examined,
  // as the red run's style does contain "color".
  const std::size_t plainTag = html.rfind("<span", html.find("&quot;quoted"));
  EXPECT_EQ(html.substr(plainTag, html.find('>', plainTag) - plainTag).find("color"), std::string::npos)
      << "the default colour is left to the reader";
  EXPECT_NE(html.find("<br>\n<br>\n"), std::string::npos) << "the empty paragraph keeps its line";
  // The range lies inside the red run, so the run's text has to be cut at both ends, and cut
  // before escaping: bytes 4 to 7 are "<b>", not part of "&lt;b&gt;".
  const std::string part = HtmlUtf8(doc, {0, 4}, {0, 7}).toStdString();
  EXPECT_NE(part.find(">&lt;b&gt;</span>"), std::string::npos) << part;
  EXPECT_EQ(part.find("Red"), std::string::npos);
}

// The same paragraphs stored in Windows-1251 where they can be, and all in UTF-8: the view's
// text, the clipboard's three forms and the layout offsets must not tell them apart.
TEST(StoredTextTest, SingleByteAndUtf8StorageShowAndCopyAlike) {
  const std::vector<std::string> paragraphs = {"[18:00] Эльф: привет, <всем> & \"вам\"", "", "a\tb ∞ ё",
                                               "\xE2\x84\x96 1 \xE2\x80\x94 Ё"};
  auto build = [&](CodePage page) {
    rtf::DocumentBuilder builder;
    builder.setCodePage(page);
    const auto font = builder.addFont({"MS Sans Serif", 204});
    const auto bold = builder.intern({Colour::FromRgb(0x102030), font, 24, true, false, false});
    const auto plain = builder.intern({rtf::kDefaultColour, font, 24, false, false, false});
    for (const std::string& text : paragraphs) {
      // Two runs, split after the first character.
      std::size_t split = 0;
      // NextUtf8 moves split past one whole character, so the style changes after 1 byte in
      // "[18:00]" but after 3 in the paragraph that starts with U+2116. An empty paragraph keeps
      // split at 0 and gets two empty runs.
      if (!text.empty()) NextUtf8(text, split);
      builder.append(std::string_view(text).substr(0, split), bold);
      builder.append(std::string_view(text).substr(split), plain);
      builder.endParagraph();
    }
    return builder.finish();
  };
  // Code page 932 has no single-byte Cyrillic, so the same text stays in UTF-8 there. The
  // assertions below make sure that the two documents really differ in storage; otherwise the
  // comparisons would prove nothing.
  const rtf::Document single = build(CodePage::Cp1251), wide = build(CodePage::Cp932);
  ASSERT_EQ(single.paragraphEncoding(0), rtf::TextEncoding::SingleByte);
  ASSERT_EQ(single.paragraphEncoding(2), rtf::TextEncoding::Utf8) << "U+221E is not in Windows-1251";
  ASSERT_EQ(single.paragraphEncoding(3), rtf::TextEncoding::SingleByte);
  ASSERT_EQ(wide.paragraphEncoding(0), rtf::TextEncoding::Utf8);

  const rtf::TextPos end = DocumentEnd(single);
  // Each document needs its own end, because offsets count stored bytes: the last paragraph has 7
  // in Windows-1251 and 12 in UTF-8.
  EXPECT_EQ(PlainTextUtf8(single, {0, 0}, end), PlainTextUtf8(wide, {0, 0}, DocumentEnd(wide)));
  EXPECT_EQ(HtmlUtf8(single, {0, 0}, end), HtmlUtf8(wide, {0, 0}, DocumentEnd(wide)));
  EXPECT_EQ(rtf::WriteRtf(single).str(), rtf::WriteRtf(wide).str());
  for (std::size_t p = 0; p < paragraphs.size(); ++p) {
    const DecodedText a = DecodeParagraph(single, p, 0, SIZE_MAX);
    const DecodedText b = DecodeParagraph(wide, p, 0, SIZE_MAX);
    EXPECT_EQ(a.text, b.text) << p;
    // The loop below indexes both lists with the same u, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(a.byteOf.size(), b.byteOf.size()) << p;
    // Each unit maps to the same character in both: compare the text before it.
    for (std::size_t u = 0; u < a.byteOf.size(); ++u) {
      // The offsets themselves can't be compared. In the last paragraph unit 6 is byte 6 in one
      // document and byte 10 in the other, yet the same six characters come before it.
      EXPECT_EQ(PlainTextUtf8(single, {p, 0}, {p, a.byteOf[u]}), PlainTextUtf8(wide, {p, 0}, {p, b.byteOf[u]}))
          << p << ":" << u;
    }
  }
  // A part from the middle of a single-byte paragraph, by its own offsets.
  EXPECT_EQ(PlainTextUtf8(single, {0, 8}, {0, 12}), "Эльф");
  // The range starts and ends inside a paragraph and touches paragraphs 0 to 3, so reading it back
  // must give four, the empty one included.
  EXPECT_EQ(rtf::ReadRtf(rtf::WriteRtf(single, {0, 8}, {3, 3}).view()).paragraphCount(), 4u);
}

TEST(ClipboardTextTest, SelectionMimeDataMakesWhatTheExportFunctionsMake) {
  rtf::DocumentBuilder builder;
  const auto font = builder.addFont({"MS Sans Serif", 204});
  const auto red = builder.intern({Colour::FromRgb(0xFF0000), font, 24, true, false, false});
  const auto plain = builder.intern({rtf::kDefaultColour, font, 17, false, false, false});
  // The text has characters special to HTML (angle brackets, and an ampersand in the next run) and
  // to RTF (braces and the backslash).
  builder.append("\xD0\x9F\xD1\x80\xD0\xB8 <red> {braces} \\ ", red);
  builder.append("and & more", plain);
  builder.endParagraph();
  builder.endParagraph();
  builder.append("last line", plain);
  auto document = std::make_shared<const rtf::Document>(builder.finish());

  struct Case {
    const char* what;
    rtf::TextPos from, to;
  };
  // The last range is empty, and even then all four formats are offered.
  const Case cases[] = {
      {"everything", {0, 0}, DocumentEnd(*document)},
      {"inside a run", {0, 4}, {0, 9}},
      {"across paragraphs and styles", {0, 10}, {2, 4}},
      {"nothing", {1, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<QMimeData> mime = ExportSelection(document, c.from, c.to);
    // Lists are compared, so the order of the formats counts as well.
    EXPECT_EQ(mime->formats(), (QStringList{QStringLiteral("text/plain"), QStringLiteral("text/html"),
                                            QStringLiteral("text/rtf"), QStringLiteral("application/rtf")}));
    const ByteBuffer rtf = rtf::WriteRtf(*document, c.from, c.to);
    const QByteArray rtfBytes(rtf.data(), static_cast<qsizetype>(rtf.size()));
    EXPECT_EQ(mime->data(QStringLiteral("text/plain")), PlainTextUtf8(*document, c.from, c.to));
    EXPECT_EQ(mime->data(QStringLiteral("text/html")), HtmlUtf8(*document, c.from, c.to));
    EXPECT_EQ(mime->data(QStringLiteral("text/rtf")), rtfBytes);
    EXPECT_EQ(mime->data(QStringLiteral("application/rtf")), rtfBytes);
    EXPECT_EQ(mime->text(), QString::fromUtf8(PlainTextUtf8(*document, c.from, c.to)));
    EXPECT_TRUE(mime->data(QStringLiteral("image/png")).isEmpty());

    const SelectionMimeData primary(document, c.from, c.to, SelectionMimeData::PlainText);
    EXPECT_EQ(primary.formats(), QStringList{QStringLiteral("text/plain")}) << "no HTML or RTF to make";
    EXPECT_FALSE(primary.hasFormat(QStringLiteral("text/html")));
    EXPECT_EQ(primary.data(QStringLiteral("text/plain")), PlainTextUtf8(*document, c.from, c.to));
    EXPECT_TRUE(primary.data(QStringLiteral("text/rtf")).isEmpty());
  }

  // The data holds the document: it answers after everyone else let go of it.
  const QByteArray all = PlainTextUtf8(*document, {0, 0}, DocumentEnd(*document));
  const std::unique_ptr<QMimeData> mime = ExportSelection(document, {0, 0}, DocumentEnd(*document));
  // From here mime holds the only reference, the loop's objects being gone. The expected text had
  // to be made before this, as document is null afterwards.
  document.reset();
  EXPECT_EQ(mime->data(QStringLiteral("text/plain")), all);
}

}  // namespace
}  // namespace ravenlog::view
