/*
 * Edits a short RTF text as a QTextDocument. setRtf() parses the bytes and inserts them run by run
 * with a Qt character format each; toRtf() walks the blocks and fragments back into styles and
 * paragraphs. The two meet in the custom format properties of style_formats.h, which toRtf() reads
 * before it trusts the plain Qt font or colour.
 */
#include "ui/widgets/rich_text_box.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <map>

#include "rtf/reader.h"
#include "rtf/writer.h"
#include "ui/view/style_formats.h"

namespace ravenlog {

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);  // pasted text takes the style at the caret, as typed text does
  connect(this, &QTextEdit::textChanged, this, &RichTextBox::contentChanged);
}

RichTextBox::~RichTextBox() = default;

void RichTextBox::setText(const QString& plain) { setPlainText(plain); }

void RichTextBox::setRtf(std::string_view rtf) {
  const rtf::Document document = rtf::ReadRtf(rtf);
  QTextDocument* target = this->document();
  const QColor text = palette().color(QPalette::Text);
  // The box changes once, so contentChanged() fires once, after the whole content is in.
  {
    // Only the box's own signals are held back; those of the document still reach the layout. The
    // inner scope ends before the emit below, which would otherwise be blocked too.
    const QSignalBlocker blocker(this);
    target->clear();
    QTextCursor cursor(target);
    cursor.beginEditBlock();
    for (std::size_t p = 0; p < document.paragraphCount(); ++p) {
      // A cleared document already has one empty block, which takes the first paragraph; only
      // later ones need a new block.
      if (p > 0) cursor.insertBlock();
      for (const rtf::RunExtent run : document.runExtents(p)) {
        std::string piece;
        rtf::AppendParagraphUtf8(document, p, run.begin, run.end, piece);
        cursor.insertText(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())),
                          view::EditableFormat(document, document.style(run.style), text));
      }
    }
    cursor.endEditBlock();
    moveCursor(QTextCursor::Start);
  }
  emit contentChanged();
}

std::string RichTextBox::toRtf() const {
  rtf::DocumentBuilder builder;
  std::map<QString, std::uint16_t> fonts;
  auto fontIndex = [&](const QString& family) {
    auto [it, added] = fonts.try_emplace(family, 0);
    // A family gets its number at its first use, so each one enters the font table once, however
    // many fragments share it.
    if (added) it->second = builder.addFont(rtf::Font{family.toStdString(), 204});
    return it->second;
  };
  const QFont base = font();
  const QTextDocument* source = document();
  for (QTextBlock block = source->begin(); block.isValid(); block = block.next()) {
    if (block != source->begin()) builder.endParagraph();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      rtf::CharStyle style;
      // The family kept in the format's own property comes first, then the first family Qt has for
      // the fragment, then the box's font for text that names none.
      QString family = format.property(view::kSourceFamilyProperty).toString();
      if (family.isEmpty()) {
        const QStringList families = format.fontFamilies().toStringList();
        family = families.isEmpty() ? base.family() : families.front();
      }
      style.font = fontIndex(family);
      const double points =
          format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : base.pointSizeF();
      // Sizes are counted in half-points: 9.75 points give 19.5, rounded to 20. The limits stand
      // for 1 to 400 points and are long, as lround's result is.
      style.sizeHalfPoints = static_cast<std::uint16_t>(std::clamp(std::lround(points * 2), 2L, 800L));
      style.bold = format.fontWeight() >= QFont::DemiBold;
      style.italic = format.fontItalic();
      style.underline = format.fontUnderline();
      // Text marked as having the default colour leaves style.colour unset, so the box's palette
      // colour is not written into the RTF as a choice of the user's.
      if (format.hasProperty(QTextFormat::ForegroundBrush) &&
          !format.property(view::kDefaultColourProperty).toBool()) {
        style.colour = Colour::FromRgb(format.foreground().color().rgb());
      }
      builder.append(fragment.text().toStdString(), builder.intern(style));
    }
  }
  // The last block always exists; close it even when empty so that blank lines survive.
  builder.endParagraph();
  return rtf::WriteRtf(builder.finish()).take();
}

}  // namespace ravenlog
