#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "rtf/document.h"
#include "search/matcher.h"
#include "ui/app/find_session.h"
#include "ui/view/found_matches.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace ravenlog {

class MatchListView;
class RichTextView;

// The find bar under the log view: the field, "Назад" and "Далее", the three options, the count,
// and the toggle of the pane of all matching lines. Searches run on a worker thread a short pause
// after the last change, each superseding the one before; the view's document is read there only
// while the view keeps it (the view says before it lets it go, and the bar then stops and waits).
class FindBar : public QWidget {
  Q_OBJECT

 public:
  // The pause after a change before the search starts.
  static constexpr int kTypingPauseMs = 150;
  // How long "Поиск продолжен с начала" and "с конца" stay.
  static constexpr int kWrapMessageMs = 2500;

  // Searches `view`; lists the lines in `pane` (owned elsewhere) while it shows.
  FindBar(RichTextView* view, MatchListView* pane, QWidget* parent = nullptr);
  ~FindBar() override;

  // Shows the bar with the view's selection (within one paragraph) in the field, and focuses it.
  void open();
  // Hides the bar and the pane, drops the matches, and gives the focus back to the view.
  void dismiss();
  bool isOpen() const { return !isHidden(); }

  // The next and previous match, wrapping at the ends (F3 and Shift+F3, Enter and Shift+Enter).
  void findNext();
  void findPrevious();

  QAction* findNextAction() const { return nextAction_; }
  QAction* findPreviousAction() const { return previousAction_; }
  QAction* closeAction() const { return closeAction_; }
  QWidget* firstInTabOrder() const;
  QWidget* lastInTabOrder() const;

  // What the count says: "12 из 1 245", "Не найдено", "Ошибка в выражении: …", or nothing.
  QString countText() const;
  // The message of the last wrap, while it shows.
  QString messageText() const;
  // The matches of the finished search, none while one runs.
  std::shared_ptr<const view::FoundMatches> matches() const { return matches_; }
  // The current match's number among them, or FoundMatches::kNone.
  std::size_t currentMatch() const { return current_; }
  // True while a search has been asked for and has not delivered all its matches.
  bool searching() const;

  // One row when the bar is wide enough for everything, else two: the options go below.
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  // Numbers as Russian writes them: thousands grouped with a space ("1 245").
  static QString GroupedNumber(std::size_t n);

 signals:
  // The bar was dismissed (the owner lays the window out again).
  void dismissed();
  // "Все совпадения" was toggled.
  void paneToggled(bool shown);

 private:
  void scheduleSearch();
  void startSearch();
  void onContentAboutToChange();
  void onContentChanged();
  void showFirst(search::Match first);
  void showAll(std::shared_ptr<const view::FoundMatches> matches);
  // A failed search: the engine's reason for an invalid expression, or a lack of memory.
  void showError(const QString& reason, bool inExpression);
  void step(int direction);
  void selectMatch(const search::Match& m);
  void updateCount();
  void showMessage(const QString& message);
  void setFieldState(bool bad);
  void showParagraph(std::size_t paragraph);
  search::FindOptions options() const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool fitsOneRow(int width) const;
  int rowHeight() const;

  QPointer<RichTextView> view_;
  QPointer<MatchListView> pane_;
  QLineEdit* field_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QWidget* options_ = nullptr;  // the three options and the pane's toggle
  QHBoxLayout* firstRow_ = nullptr;
  QHBoxLayout* secondRow_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* regex_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* message_ = nullptr;
  QToolButton* allMatches_ = nullptr;
  QToolButton* close_ = nullptr;
  QAction* nextAction_ = nullptr;
  QAction* previousAction_ = nullptr;
  QAction* closeAction_ = nullptr;
  QTimer typingPause_;
  QTimer messageTimer_;

  // The search on its worker thread; the view's document is read there only while the view keeps
  // it (the view says before it lets it go, and the bar then stops the search and waits).
  FindSession session_;
  std::shared_ptr<const view::FoundMatches> matches_;
  std::optional<search::Match> first_;  // shown before all matches are in
  // The selection the bar made in the view, told apart from the reader's own.
  std::optional<std::pair<rtf::TextPos, rtf::TextPos>> selected_;
  std::size_t current_ = view::FoundMatches::kNone;
  int pendingSteps_ = 0;  // F3 pressed while the matches were still coming
  QString error_;         // as the count shows it
};

}  // namespace ravenlog
