#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstddef>
#include <memory>

#include "rtf/document.h"
#include "ui/view/found_matches.h"

class QAction;

namespace ravenlog {

// The pane of all matching lines: one row per paragraph with a match, its number and its text in
// the paragraph's own styles, the matches painted over. Rows are all one height and only the
// visible ones are laid out, so a million rows scroll like a few. Rows are selected as one range;
// Ctrl+C copies their texts.
class MatchListView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit MatchListView(QWidget* parent = nullptr);
  ~MatchListView() override;

  // Lists the lines of `matches` in `document`, which must stay unchanged until clear() or the
  // next setContent().
  void setContent(const rtf::Document& document, std::shared_ptr<const view::FoundMatches> matches);
  void clear();

  std::size_t rowCount() const;
  std::size_t paragraphOfRow(std::size_t row) const;
  // The row with the keyboard focus; the selection runs from the anchor to it.
  std::size_t currentRow() const;
  // Makes a row current and the only one selected, and scrolls to it.
  void setCurrentRow(std::size_t row);
  std::size_t firstVisibleRow() const;
  int rowHeight() const;

  // The selected rows' texts, one line each.
  QString selectedText() const;
  void copy() const;
  QAction* copyAction() const;

 signals:
  // A click or Enter on a row.
  void paragraphActivated(std::size_t paragraph);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  class Private;
  std::unique_ptr<Private> d_;
};

}  // namespace ravenlog
