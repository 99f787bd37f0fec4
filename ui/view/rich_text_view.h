#pragma once

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtf/document.h"
#include "ui/view/found_text.h"

class QAction;
class QMenu;
class QMimeData;

namespace ravenlog {

// A read-only rich-text view for very large documents: it keeps the read document compactly and
// lays out and paints only the paragraphs that are visible.
class RichTextView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit RichTextView(QWidget* parent = nullptr);
  ~RichTextView() override;

  // Replaces the content with plain text (one paragraph per line).
  void setText(const QString& plain);
  // Replaces the whole content with an RTF document (bytes as written).
  void setRtf(std::string_view rtf);
  // The content as an RTF document.
  std::string toRtf() const;

  const rtf::Document& document() const;
  // Replaces the whole content with a document already read; fires contentChanged() like the setters.
  void setDocument(rtf::Document document);
  // Like setDocument, and hands back the document that was shown.
  rtf::Document exchangeDocument(rtf::Document document);
  // Replaces paragraphs [from, to) with paragraphs [sourceFrom, sourceTo) of source (see
  // rtf::ReplaceParagraphs): a view at the end stays at the end, any other where it is.
  void replaceParagraphs(std::size_t from, std::size_t to, const rtf::Document& source, std::size_t sourceFrom,
                         std::size_t sourceTo);
  // True when the end of the document shows.
  bool atEnd() const;

  QString selectedText() const;
  void selectAll();
  void copy() const;  // plain text, RTF and HTML of the selection to the clipboard

  // Pixels between the viewport's edges and the text.
  static constexpr int kTextMargin = 4;

  // The selection as ordered places; empty when both are equal.
  rtf::TextPos selectionStart() const;
  rtf::TextPos selectionEnd() const;
  bool hasSelection() const;
  // Selects [from, to) for the program, as a found match: kept out of the primary selection.
  void setSelection(rtf::TextPos from, rtf::TextPos to);
  // Scrolls the least that shows pos's line, or when it is far off, puts it a third of the way
  // down the viewport.
  void ensureVisible(rtf::TextPos pos);

  // Found text to paint besides the selection: the source appends, in order, the spans that reach
  // into bytes [begin, end) of a paragraph, and is asked only for what is being painted. An empty
  // source paints none; a new content drops the source.
  using HighlightSource = std::function<void(std::size_t paragraph, std::size_t begin, std::size_t end,
                                             std::vector<view::FoundSpan>& out)>;
  void setHighlights(HighlightSource source);
  // The paragraph at the top edge of the viewport, and the last one that shows (wholly or partly).
  std::size_t firstVisibleParagraph() const;
  std::size_t lastVisibleParagraph() const;
  // Puts the paragraph's first line at the top edge, as far as the end of the document allows
  // (past the last paragraph: the last one).
  void scrollToParagraph(std::size_t paragraph);
  // The font a style is drawn in: its family when installed, else a sans-serif with Cyrillic.
  QFont fontForStyle(rtf::StyleId style) const;
  // The installed family used for a family named in a font table (needs a QGuiApplication).
  static QString displayFamily(const QString& family);
  // The model plus the view's caches, in bytes.
  std::size_t memoryBytes() const;
  // True once every long paragraph's pieces are known to start where its wrapped lines do at the
  // current width: the idle work is done and no piece shows from a guessed start.
  bool piecesSettled() const;
  // True while a drag past an edge keeps scrolling the view.
  bool autoScrolling() const;

  QAction* copyAction() const;
  QAction* selectAllAction() const;
  // The context menu: "Копировать" and "Выделить всё", then the added actions. The caller owns it.
  std::unique_ptr<QMenu> createContextMenu();
  // An action for the context menu, below the view's own; the caller keeps it alive.
  void addContextMenuAction(QAction* action);

  // Takes the text of every selection the user finishes (a drag released, a double or triple
  // click, Shift+click, Shift+keys, select all): by default the primary selection, where the
  // platform has one. An empty sink brings the default back.
  using SelectionSink = std::function<void(std::unique_ptr<QMimeData>)>;
  void setSelectionSink(SelectionSink sink);

 signals:
  // Fires whenever the content changes.
  void contentChanged();
  // Fires before the content is replaced, and when the view goes, while document() still holds
  // the old one: whoever reads it elsewhere must stop now.
  void contentAboutToChange();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  class Private;
  std::unique_ptr<Private> d_;
};

}  // namespace ravenlog
