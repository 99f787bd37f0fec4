/*
 * Runs the search bar of a log view. The field's text and the options go to a FindSession, which
 * reports a first match, the full list or an error through signals. The first match is selected as
 * soon as it comes; the list then feeds the highlights, the pane, the count and the steps forward
 * and back. Steps asked for while the search runs are saved until the list arrives. The session
 * reads the view's document, so it is stopped before the content changes and before the bar is
 * destroyed.
 */
#include "ui/windows/find_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "common/file_errors.h"
#include "ui/view/match_list_view.h"
#include "ui/view/rich_text_view.h"

namespace ravenlog {
namespace {

// A selection longer than this is no search text.
constexpr std::size_t kMaxFilledBytes = 256;
constexpr int kMargin = 2;
constexpr int kSpacing = 6;

QString WrappedToStart() { return QStringLiteral("Поиск продолжен с начала"); }
QString WrappedToEnd() { return QStringLiteral("Поиск продолжен с конца"); }

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const QString& text) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

QString FindBar::GroupedNumber(std::size_t n) {
  std::string digits = std::to_string(n);
  // Goes from the right, so an insertion never shifts the places still to come: 1234567 gets a
  // space at 4, then at 1, and becomes 1 234 567. Up to three digits stay as they are.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ' ');
  return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

FindBar::FindBar(RichTextView* view, MatchListView* pane, QWidget* parent)
    : QWidget(parent), view_(view), pane_(pane) {
  setObjectName(QStringLiteral("findBar"));
  connect(&session_, &FindSession::firstFound, this, &FindBar::showFirst);
  connect(&session_, &FindSession::allFound, this, &FindBar::showAll);
  connect(&session_, &FindSession::failed, this, &FindBar::showError);

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("findField"));
  field_->setClearButtonEnabled(true);
  field_->setMinimumWidth(180);
  previous_ = MakeToolButton(this, "findPrevious", QStringLiteral("Назад"));
  next_ = MakeToolButton(this, "findNext", QStringLiteral("Далее"));
  // The options and the pane's toggle go together: beside the field when the bar is wide
  // enough, else on a second row.
  options_ = new QWidget(this);
  matchCase_ = MakeCheckBox(options_, "findMatchCase", QStringLiteral("Учитывать регистр"));
  wholeWord_ = MakeCheckBox(options_, "findWholeWord", QStringLiteral("Слово целиком"));
  regex_ = MakeCheckBox(options_, "findRegex", QStringLiteral("Регулярное выражение"));
  allMatches_ = MakeToolButton(options_, "findAllMatches", QStringLiteral("Все совпадения"));
  allMatches_->setCheckable(true);
  auto* optionsRow = new QHBoxLayout(options_);
  optionsRow->setContentsMargins(0, 0, 0, 0);
  optionsRow->setSpacing(kSpacing);
  for (QWidget* w : std::initializer_list<QWidget*>{matchCase_, wholeWord_, regex_, allMatches_})
    optionsRow->addWidget(w);
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("findCount"));
  count_->setTextFormat(Qt::PlainText);
  // Room for the longest count, so that the bar does not shift as the numbers change.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("8 888 888 из 8 888 888")));
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("findMessage"));
  message_->setTextFormat(Qt::PlainText);
  // Ignored, so that a long message cannot widen the bar; fitsOneRow() sets aside its room
  // instead.
  message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  close_ = new QToolButton(this);
  close_->setObjectName(QStringLiteral("findClose"));
  close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close_->setAutoRaise(true);

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, kMargin, 0, kMargin);
  rows->setSpacing(kSpacing);
  firstRow_ = new QHBoxLayout;
  firstRow_->setSpacing(kSpacing);
  firstRow_->addWidget(field_, 2);
  firstRow_->addWidget(previous_);
  firstRow_->addWidget(next_);
  firstRow_->addWidget(options_);
  firstRow_->addWidget(count_);
  firstRow_->addWidget(message_, 1);
  firstRow_->addWidget(close_);
  secondRow_ = new QHBoxLayout;
  secondRow_->setSpacing(kSpacing);
  // resizeEvent() inserts the options before this stretch, which keeps them at the left of the
  // row.
  secondRow_->addStretch(1);
  rows->addLayout(firstRow_);
  rows->addLayout(secondRow_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  // The window carries these, so that F3 and Escape work from the view and the pane as well.
  nextAction_ = new QAction(QStringLiteral("Далее"), this);
  nextAction_->setShortcut(QKeySequence(Qt::Key_F3));
  nextAction_->setShortcutContext(Qt::WindowShortcut);
  previousAction_ = new QAction(QStringLiteral("Назад"), this);
  previousAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  previousAction_->setShortcutContext(Qt::WindowShortcut);
  closeAction_ = new QAction(this);
  closeAction_->setShortcut(QKeySequence(Qt::Key_Escape));
  closeAction_->setShortcutContext(Qt::WindowShortcut);
  // Off while the bar is closed, so that Escape stays free for the rest of the window. The F3
  // actions stay on, since step() opens a closed bar.
  closeAction_->setEnabled(false);
  connect(nextAction_, &QAction::triggered, this, &FindBar::findNext);
  connect(previousAction_, &QAction::triggered, this, &FindBar::findPrevious);
  connect(closeAction_, &QAction::triggered, this, &FindBar::dismiss);

  typingPause_.setSingleShot(true);
  typingPause_.setTimerType(Qt::PreciseTimer);
  typingPause_.setInterval(kTypingPauseMs);
  connect(&typingPause_, &QTimer::timeout, this, &FindBar::startSearch);
  messageTimer_.setSingleShot(true);
  messageTimer_.setInterval(kWrapMessageMs);
  connect(&messageTimer_, &QTimer::timeout, message_, &QLabel::clear);

  // Each change of the text restarts the pause, so the search waits until typing rests. The check
  // boxes below change with one click and search at once.
  connect(field_, &QLineEdit::textChanged, this, &FindBar::scheduleSearch);
  for (QCheckBox* box : {matchCase_, wholeWord_, regex_})
    connect(box, &QCheckBox::toggled, this, &FindBar::startSearch);
  connect(previous_, &QToolButton::clicked, this, &FindBar::findPrevious);
  connect(next_, &QToolButton::clicked, this, &FindBar::findNext);
  connect(close_, &QToolButton::clicked, this, &FindBar::dismiss);
  connect(allMatches_, &QToolButton::toggled, this, [this](bool shown) {
    // Shown first, so that the pane knows its height when it scrolls to the current line.
    emit paneToggled(shown);
    // A list that arrived while the pane was hidden was not passed to it by showAll(), so it is
    // handed over here.
    if (shown && pane_ && matches_ && view_) {
      pane_->setContent(view_->document(), matches_);
      if (current_ != view::FoundMatches::kNone) pane_->setCurrentRow(matches_->lineOfMatch(current_));
    }
  });
  field_->installEventFilter(this);

  // The worker reads the view's document: it must be stopped before the document goes.
  connect(view_, &RichTextView::contentAboutToChange, this, &FindBar::onContentAboutToChange,
          Qt::DirectConnection);
  connect(view_, &RichTextView::contentChanged, this, &FindBar::onContentChanged);
  if (pane_) connect(pane_, &MatchListView::paragraphActivated, this, &FindBar::showParagraph);
  hide();
}

// Stopped in the body, before the members and child widgets its signals reach are destroyed.
FindBar::~FindBar() { session_.stop(); }

// Works from size hints and not from the present layout, so the answer is the same whichever row
// holds the options and the bar does not flip between the two forms. The message counts with its
// longest usual text, and the seven widgets of a full row have six gaps between them.
bool FindBar::fitsOneRow(int width) const {
  const int needed = field_->minimumWidth() + previous_->sizeHint().width() + next_->sizeHint().width() +
                     options_->sizeHint().width() + count_->minimumWidth() +
                     message_->fontMetrics().horizontalAdvance(WrappedToStart()) + kSpacing +
                     close_->sizeHint().width() + 6 * kSpacing;
  return width >= needed;
}

// The options count even when they stand in the second row, so both rows are taken to be equally
// high.
int FindBar::rowHeight() const {
  int height = 0;
  for (const QWidget* w : std::initializer_list<const QWidget*>{field_, previous_, options_, count_, close_})
    height = std::max(height, w->sizeHint().height());
  return height;
}

bool FindBar::hasHeightForWidth() const { return true; }

// With rows of 24 pixels, one row makes 2 * 2 + 24 = 28 and two make 2 * 2 + 48 + 6 = 58.
int FindBar::heightForWidth(int width) const {
  const int rows = fitsOneRow(width) ? 1 : 2;
  return 2 * kMargin + rows * rowHeight() + (rows - 1) * kSpacing;
}

// The vertical policy is Fixed, so the layout takes the height from this hint; it therefore has to
// follow the present width, once there is one.
QSize FindBar::sizeHint() const {
  const QSize hint = QWidget::sizeHint();
  return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
}

void FindBar::resizeEvent(QResizeEvent* event) {
  // The options take the second row when the first has no room for them.
  const bool oneRow = fitsOneRow(event->size().width());
  // indexOf() gives -1 when the options are in the second row, so they move only when the answer
  // has changed and not at every resize.
  if (oneRow != (firstRow_->indexOf(options_) >= 0)) {
    if (oneRow) {
      secondRow_->removeWidget(options_);
      // Index 3 is their place between the next button and the count.
      firstRow_->insertWidget(3, options_);
    } else {
      firstRow_->removeWidget(options_);
      secondRow_->insertWidget(0, options_);
    }
  }
  QWidget::resizeEvent(event);
}

QWidget* FindBar::firstInTabOrder() const { return field_; }
QWidget* FindBar::lastInTabOrder() const { return close_; }

QString FindBar::countText() const { return count_->text(); }
QString FindBar::messageText() const { return message_->text(); }
// The typing pause counts as searching, because a search follows when it ends.
bool FindBar::searching() const { return session_.running() || typingPause_.isActive(); }

search::FindOptions FindBar::options() const {
  // Given by position: the order must stay that of FindOptions' members.
  return {matchCase_->isChecked(), wholeWord_->isChecked(), regex_->isChecked()};
}

void FindBar::open() {
  if (view_ && view_->hasSelection()) {
    const rtf::TextPos from = view_->selectionStart(), to = view_->selectionEnd();
    // The match the bar selected itself is no new search text: it would replace an expression
    // with what it found.
    const bool ownMatch = selected_ && selected_->first == from && selected_->second == to;
    if (!ownMatch && from.paragraph == to.paragraph && to.offset - from.offset <= kMaxFilledBytes) {
      // With "Регулярное выражение" on, quoted: the field then finds the text selected.
      const QString text =
          regex_->isChecked()
              ? QString::fromStdString(search::QuoteAsExpression(view_->selectedText().toStdString()))
              : view_->selectedText();
      if (text != field_->text()) {
        // Blocked so that filling the field does not start the typing pause. With the old list
        // dropped, the last line of this method searches without that wait, unless a search is
        // already due.
        const QSignalBlocker quiet(field_);
        field_->setText(text);
        matches_.reset();
      }
    }
  }
  // Asked before show(), because the decision to search at the end depends on how the bar stood
  // before.
  const bool wasOpen = isOpen();
  show();
  closeAction_->setEnabled(true);
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
  // A bar that was already open keeps its result and only selects the field's text. One just
  // opened has no list, since dismiss() dropped it, and searches afresh.
  if (!wasOpen || (!matches_ && !searching())) startSearch();
}

void FindBar::dismiss() {
  if (!isOpen()) return;
  typingPause_.stop();
  session_.cancel();
  // selected_ is left alone here: step() compares it with the view's selection when F3 comes on
  // the closed bar.
  matches_.reset();
  first_.reset();
  current_ = view::FoundMatches::kNone;
  pendingSteps_ = 0;
  messageTimer_.stop();
  message_->clear();
  if (view_) view_->setHighlights({});
  if (pane_) pane_->clear();
  // Unchecking emits paneToggled(false) through the button's toggled signal, so the pane is put
  // away with the bar.
  allMatches_->setChecked(false);
  closeAction_->setEnabled(false);
  hide();
  if (view_) view_->setFocus(Qt::OtherFocusReason);
  emit dismissed();
}

void FindBar::findNext() { step(1); }
void FindBar::findPrevious() { step(-1); }

void FindBar::scheduleSearch() { typingPause_.start(); }

void FindBar::startSearch() {
  // Whatever belongs to the search before is reset, except the old list: it stays until showAll()
  // or showError() replaces it, and meanwhile neither step() nor updateCount() uses it because the
  // session is running.
  typingPause_.stop();
  session_.cancel();
  first_.reset();
  current_ = view::FoundMatches::kNone;
  pendingSteps_ = 0;
  error_.clear();
  const QByteArray pattern = field_->text().toUtf8();
  // An empty field is no error: the highlights, the pane and the count are cleared and nothing is
  // searched.
  if (pattern.isEmpty() || !view_ || !isOpen()) {
    matches_.reset();
    if (view_) view_->setHighlights({});
    if (pane_) pane_->clear();
    updateCount();
    return;
  }
  // The first match from where the reader is: the selection (a match keeps its place while the
  // text grows) or the place last clicked while it shows, else the top of the view.
  rtf::TextPos from = view_->selectionStart();
  // With paragraphs 40 to 60 in view, a caret in 50 is the start, while one in 10 gives way to the
  // beginning of 40. A selection counts even out of view.
  if (!view_->hasSelection() &&
      (from.paragraph < view_->firstVisibleParagraph() || from.paragraph > view_->lastVisibleParagraph()))
    from = {view_->firstVisibleParagraph(), 0};
  session_.start(view_->document(), from,
                 std::string(pattern.constData(), static_cast<std::size_t>(pattern.size())), options());
  updateCount();
}

// Everything that holds positions in the old text goes, selected_ too: the same numbers in the new
// text could pass for a match the bar had selected.
void FindBar::onContentAboutToChange() {
  session_.stop();
  typingPause_.stop();
  matches_.reset();
  first_.reset();
  selected_.reset();
  current_ = view::FoundMatches::kNone;
  if (pane_) pane_->clear();
}

void FindBar::onContentChanged() {
  // The new content is searched at once for the text still in the field; a closed bar waits for
  // open().
  if (isOpen() && !field_->text().isEmpty()) {
    startSearch();
  } else {
    updateCount();
  }
}

void FindBar::showFirst(search::Match first) {
  if (!view_) return;
  // Kept for two uses: step() counts further presses only once it is set, and showAll() looks it
  // up in the list to know which match is current.
  first_ = first;
  selectMatch(first);
  // The highlights still shown are those of the search before; the new ones come with the list.
  view_->setHighlights({});
}

void FindBar::showAll(std::shared_ptr<const view::FoundMatches> matches) {
  if (!view_) return;
  matches_ = std::move(matches);
  current_ =
      first_ ? matches_->indexOf({first_->paragraph, first_->begin}, first_->end) : view::FoundMatches::kNone;
  // When the first match is unknown or not in the list, the count starts from the list's first
  // entry.
  if (current_ == view::FoundMatches::kNone && !matches_->empty()) current_ = 0;
  // The function holds its own share of the list, so the view can go on drawing from it after the
  // bar has reset matches_.
  view_->setHighlights([found = matches_](std::size_t paragraph, std::size_t begin, std::size_t end,
                                          std::vector<view::FoundSpan>& out) {
    for (const search::Match& m : found->inParagraph(paragraph, begin, end)) out.push_back({m.begin, m.end});
  });
  if (pane_ && allMatches_->isChecked()) {
    pane_->setContent(view_->document(), matches_);
    if (current_ != view::FoundMatches::kNone) pane_->setCurrentRow(matches_->lineOfMatch(current_));
  }
  // Taken and zeroed before the loop, so that no step is made twice. Presses add up: three times
  // F3 and once Shift+F3 during the search give 2, which leads from the third match to the fifth.
  const int steps = std::exchange(pendingSteps_, 0);
  for (int i = 0; i < std::abs(steps); ++i) step(steps > 0 ? 1 : -1);
  updateCount();
}

void FindBar::showError(const QString& reason, bool inExpression) {
  error_ = inExpression ? QStringLiteral("Ошибка в выражении: ") + reason : reason;
  // Without a list step() has nothing to walk through, so F3 does nothing until the next search.
  matches_.reset();
  if (view_) view_->setHighlights({});
  if (pane_) pane_->clear();
  updateCount();
}

void FindBar::step(int direction) {
  if (!isOpen()) {
    // F3 on a closed bar searches again, and goes on past the match it left selected.
    const bool fromOwnMatch = view_ && selected_ && selected_->first == view_->selectionStart() &&
                              selected_->second == view_->selectionEnd();
    open();
    // Set after open(), because startSearch() zeroes it. The new search begins at the selected
    // match and finds that one again; the saved step then moves on from it.
    if (fromOwnMatch && session_.running()) pendingSteps_ = direction;
    return;
  }
  if (typingPause_.isActive()) {
    // Enter right after typing: search now; its first match is the one asked for.
    startSearch();
    return;
  }
  if (session_.running()) {
    // Before the first match shows there is nothing to step from and the press is dropped; after
    // that it is saved for showAll().
    if (first_) pendingSteps_ += direction;
    return;
  }
  if (!matches_ || matches_->empty() || !view_) return;
  const std::size_t n = matches_->size();
  const rtf::TextPos from = view_->selectionStart(), to = view_->selectionEnd();
  if (!selected_ || selected_->first != from || selected_->second != to) {
    // The reader clicked or selected elsewhere: the next match is the one after that place.
    const std::size_t after = matches_->firstFrom(from == to ? from : to);
    const std::size_t before = matches_->firstFrom(from);
    // Forward counts from the end of a selection, backward from its start. With matches at 10, 50
    // and 90 of one paragraph and a click at 60, both indices are 2: forward takes 90, backward (2
    // + 3 - 1) % 3 = 1, which is 50. After a click at 95 forward gets 3, the size of the list, and
    // wraps to 10.
    if (direction > 0) {
      if (after == n) showMessage(WrappedToStart());
      current_ = after % n;
    } else {
      if (before == 0) showMessage(WrappedToEnd());
      current_ = (before + n - 1) % n;
    }
  } else if (current_ == view::FoundMatches::kNone) {
    // With no current match, forward begins at the first and backward at the last.
    current_ = direction > 0 ? 0 : n - 1;
  } else if (direction > 0) {
    if (current_ + 1 == n) showMessage(WrappedToStart());
    current_ = (current_ + 1) % n;
  } else {
    if (current_ == 0) showMessage(WrappedToEnd());
    // Adding n first keeps the unsigned index from falling below zero: from 0 of 5 it goes to 4.
    current_ = (current_ + n - 1) % n;
  }
  selectMatch((*matches_)[current_]);
  if (pane_ && allMatches_->isChecked()) pane_->setCurrentRow(matches_->lineOfMatch(current_));
  updateCount();
}

void FindBar::selectMatch(const search::Match& m) {
  if (!view_) return;
  const rtf::TextPos from{m.paragraph, m.begin}, to{m.paragraph, m.end};
  view_->setSelection(from, to);
  // The start is made visible last, so it is what shows if the match does not fit the view as a
  // whole.
  view_->ensureVisible(to);
  view_->ensureVisible(from);
  // Read back from the view instead of taken from m, because open() and step() compare it with
  // what the view reports later.
  selected_ = std::make_pair(view_->selectionStart(), view_->selectionEnd());
}

void FindBar::showParagraph(std::size_t paragraph) {
  if (!matches_) return;
  const std::span<const search::Match> found = matches_->inParagraph(paragraph);
  if (found.empty()) return;
  // The span points into the full list's own storage, so the distance between the two pointers is
  // the index: a span that begins at the fourth match gives 3.
  current_ = static_cast<std::size_t>(found.data() - matches_->all().data());
  selectMatch(found.front());
  updateCount();
}

void FindBar::updateCount() {
  QString text;
  bool bad = false;
  // An error comes before any count. While a search runs the text stays empty, so the old list's
  // numbers never stand beside a new search text.
  if (!error_.isEmpty()) {
    text = error_;
    bad = true;
  } else if (matches_ && !session_.running()) {
    if (matches_->empty()) {
      text = QStringLiteral("Не найдено");
      bad = true;
    } else if (current_ != view::FoundMatches::kNone) {
      // The index counts from 0, the reader from 1: index 0 of 1500 shows as "1 из 1 500".
      text = GroupedNumber(current_ + 1) + QStringLiteral(" из ") + GroupedNumber(matches_->size());
    }
  }
  count_->setText(text);
  // Shows the whole reason where the label is too narrow for it; an empty text removes the
  // tooltip.
  count_->setToolTip(error_);
  setFieldState(bad);
}

void FindBar::setFieldState(bool bad) {
  // A pale red field says "nothing" at a glance, as browsers do; else the field follows the window.
  QPalette palette;
  if (bad) {
    palette = this->palette();
    palette.setColor(QPalette::Base, QColor(0xFF, 0xE4, 0xE4));
  }
  // A palette built without arguments sets no role of its own, so assigning it gives the field its
  // inherited colours back.
  field_->setPalette(palette);
}

void FindBar::showMessage(const QString& message) {
  message_->setText(message);
  // Starting again restarts the time, so a second message is shown for its full length.
  messageTimer_.start();
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
      // The key ends here and does not go on to the field or to the window; Shift with it searches
      // backward.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace ravenlog
