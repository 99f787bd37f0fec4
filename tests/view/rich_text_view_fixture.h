#pragma once

// What the view's widget tests share: a small converted document, mouse events as the platform
// sends them, and a shown view.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QTextOption>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "rtf/document.h"
#include "rtf/reader.h"
#include "ui/view/rich_text_view.h"
#include "ui/view/segment_map.h"
#include "ui/view/view_text.h"

namespace ravenlog::view_test {

// What the conversion makes, in small: bold info line in colour 1, a coloured line with
// characters that HTML must escape, and Windows-1251 Cyrillic.
inline constexpr std::string_view kSmallRtf =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset204 MS Sans Serif;}"
    "{\\f1\\fnil\\fcharset204 MS Sans Serif;}}{\\colortbl ;\\red255\\green0\\blue0;"
    "\\red0\\green0\\blue255;}\\viewkind4\\uc1\\pard\\cf1\\lang1049\\f0\\fs24"
    "\\b\\cf1 \xD4\xE0\xE9\xEB: c:\\\\log.txt \xD1\xF2\xF0\xEE\xEA: 3 \\b0\\cf0\\par"
    "\\par\\cf2 blue <line> & more\\cf0"
    "\\par \xCF\xF0\xE8\xE2\xE5\xF2 world\\par }";
inline const QString kSmallText =
    QStringLiteral("Файл: c:\\log.txt Строк: 3 \n\nblue <line> & more\nПривет world");

inline rtf::Document Lines(int count, const std::string& prefix = "line ") {
  rtf::DocumentBuilder builder;
  for (int i = 0; i < count; ++i) {
    builder.append(prefix + std::to_string(i), 0);
    builder.endParagraph();
  }
  return builder.finish();
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers = {},
                      quint64 timestamp = 0) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held, modifiers);
  event.setTimestamp(timestamp);
  QApplication::sendEvent(target, &event);
}

// A double click as the platform delivers it: press, release, press, double click, release,
// from `time` (ms) on.
inline void DoubleClick(QWidget* target, QPoint pos, quint64 time) {
  SendMouse(target, QEvent::MouseButtonPress, pos, {}, time);
  SendMouse(target, QEvent::MouseButtonRelease, pos, {}, time + 10);
  SendMouse(target, QEvent::MouseButtonPress, pos, {}, time + 100);
  SendMouse(target, QEvent::MouseButtonDblClick, pos, {}, time + 100);
  SendMouse(target, QEvent::MouseButtonRelease, pos, {}, time + 110);
}

// Collects what the view offers for the primary selection.
struct Offers {
  explicit Offers(RichTextView& view) {
    view.setSelectionSink([this](std::unique_ptr<QMimeData> mime) { held.push_back(std::move(mime)); });
  }
  std::size_t count() const { return held.size(); }
  QString last() const { return held.empty() ? QStringLiteral("<none>") : held.back()->text(); }
  std::vector<std::unique_ptr<QMimeData>> held;
};

class RichTextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(500, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::clipboard()->clear();
  }
  // The middle of a text line, counted from the top of the viewport.
  int LineY(int line) const {
    const int step = QFontMetrics(view.fontForStyle(0)).lineSpacing();
    return step * line + step / 2;
  }
  RichTextView view;
};

// Where each wrapped line of text starts, as byte offsets, when the whole paragraph is laid out at
// once in the view's font and width: what the view's pieces must agree with.
inline std::vector<std::size_t> WholeLayoutLineStarts(const RichTextView& view, const std::string& text) {
  const view::DecodedText decoded = view::DecodeUtf8(text);
  QTextLayout whole(decoded.text, view.fontForStyle(0));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  whole.setTextOption(option);
  std::vector<std::size_t> starts;
  whole.beginLayout();
  for (QTextLine line = whole.createLine(); line.isValid(); line = whole.createLine()) {
    line.setLineWidth(view.viewport()->width() - 2 * RichTextView::kTextMargin);
    starts.push_back(decoded.byteOf[static_cast<std::size_t>(line.textStart())]);
  }
  whole.endLayout();
  return starts;
}

}  // namespace ravenlog::view_test
