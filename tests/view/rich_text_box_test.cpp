// The editable box of the options window: RTF in and out, typing, and contentChanged().
#include "ui/widgets/rich_text_box.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include "rtf/reader.h"
#include "rtf/writer.h"

namespace ravenlog {
namespace {

// Puts RTF and plain text into the box, types into it with simulated keys, and checks the text,
// the RTF it gives back and how often contentChanged fires. Sample's document goes in through the
// RTF writer and comes back through the reader, so a round trip is judged by content and not by
// how the RTF is spelled.
rtf::Document Sample() {
  rtf::DocumentBuilder builder;
  const auto font = builder.addFont({"MS Sans Serif", 204});
  builder.append("\xD0\x9A\xD1\x80\xD0\xB0\xD1\x81\xD0\xBD\xD1\x8B\xD0\xB9 ",  // "Красный "
                 builder.intern({Colour::FromRgb(0xFF0000), font, 24, true, false, false}));
  builder.append("plain", builder.intern({rtf::kDefaultColour, font, 20, false, true, false}));
  builder.endParagraph();
  // Ending a paragraph with nothing appended makes an empty one, which the round trip must keep.
  builder.endParagraph();
  builder.append("{braces} \\ back", builder.intern({Colour::FromRgb(0x00FF00), font, 24, false, false, true}));
  return builder.finish();
}

// The view borrows the string's bytes, so the string must outlive it.
std::string_view Bytes(const std::string& s) { return s; }

TEST(RichTextBoxTest, RtfRoundTripsThroughTheBox) {
  RichTextBox box;
  const rtf::Document sample = Sample();
  box.setRtf(rtf::WriteRtf(sample));
  EXPECT_EQ(box.toPlainText(), QStringLiteral("Красный plain\n\n{braces} \\ back"));
  EXPECT_TRUE(rtf::SameContent(rtf::ReadRtf(box.toRtf()), sample));
}

TEST(RichTextBoxTest, TypingChangesContentAndFiresContentChanged) {
  RichTextBox box;
  box.setRtf(rtf::WriteRtf(Sample()));
  // Made after setRtf, so that only the typing is counted.
  QSignalSpy spy(&box, &RichTextBox::contentChanged);
  const std::string before = box.toRtf();
  box.moveCursor(QTextCursor::Start);
  QTest::keyClicks(&box, "Ab");
  EXPECT_EQ(spy.count(), 2);
  const rtf::Document typed = rtf::ReadRtf(box.toRtf());
  ASSERT_EQ(typed.paragraphCount(), 3u);
  // Four bytes: the two typed letters and the first Cyrillic letter, which takes two.
  EXPECT_EQ(ParagraphUtf8(typed, 0).substr(0, 4), "Ab\xD0\x9A");
  EXPECT_EQ(typed.style(typed.paragraphRuns(0)[0].style).colour, Colour::FromRgb(0xFF0000u))
      << "typed text takes the style at the caret";
  // Each Backspace is one more change, 2 + 2 = 4, and together they restore the same RTF to the
  // byte.
  QTest::keyClick(&box, Qt::Key_Backspace);
  QTest::keyClick(&box, Qt::Key_Backspace);
  EXPECT_EQ(spy.count(), 4);
  EXPECT_EQ(box.toRtf(), before);
}

TEST(RichTextBoxTest, SettersFireChangeOnce) {
  RichTextBox box;
  QSignalSpy spy(&box, &RichTextBox::contentChanged);
  // One signal, however many paragraphs and styles the RTF brings in.
  box.setRtf(rtf::WriteRtf(Sample()));
  EXPECT_EQ(spy.count(), 1);
  box.setText(QStringLiteral("plain"));
  EXPECT_EQ(spy.count(), 2);
  EXPECT_EQ(box.toPlainText(), QStringLiteral("plain"));
  const rtf::Document plain = rtf::ReadRtf(box.toRtf());
  ASSERT_EQ(plain.paragraphCount(), 1u);
  EXPECT_EQ(ParagraphUtf8(plain, 0), "plain");
}

TEST(RichTextBoxTest, FirstBoxShowsItsSourceInTheSecond) {
  // The options window's hidden pair: each change of the first puts its RTF into the second.
  RichTextBox first, second;
  // Passing the second box as context ends the connection when it is destroyed.
  QObject::connect(&first, &RichTextBox::contentChanged, &second, [&] {
    const std::string source = first.toRtf();
    second.setText(QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size())));
  });
  // The brace is typed because RTF must escape it; it comes back with a backslash before it.
  QTest::keyClicks(&first, "x{");
  const std::string source = first.toRtf();
  // A text box shows a CR LF as a line break.
  QString shown = QString::fromStdString(source);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  EXPECT_EQ(second.toPlainText(), shown);
  EXPECT_EQ(Bytes(source).substr(0, 6), "{\\rtf1");
  EXPECT_NE(source.find("x\\{"), std::string::npos) << source;
}

}  // namespace
}  // namespace ravenlog
