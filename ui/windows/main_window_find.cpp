// The main window's find bar and the pane of matching lines beside the view.
#include <QAction>
#include <QPushButton>
#include <QSplitter>

#include "ui/view/match_list_view.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/find_bar.h"
#include "ui/windows/main_window.h"

namespace ravenlog {

void MainWindow::makeFindBar() {
  // Built on the first opening and kept, so openFindBar() can call this each time without making a
  // second bar.
  if (findBar_) return;
  matchList_ = new MatchListView(this);
  matchList_->setObjectName(QStringLiteral("findMatches"));
  matchList_->setFont(view_->font());
  matchList_->hide();
  findBar_ = new FindBar(view_, matchList_, this);
  for (QAction* action : {findBar_->findNextAction(), findBar_->findPreviousAction(), findBar_->closeAction()})
    addAction(action);
  // Tab goes from the view through the bar, then on to the buttons as before.
  setTabOrder(view_, findBar_->firstInTabOrder());
  setTabOrder(findBar_->lastInTabOrder(), quitButton_);
  connect(findBar_, &FindBar::dismissed, this, [this] {
    showMatchPane(false);
    layOut();
  });
  connect(findBar_, &FindBar::paneToggled, this, &MainWindow::showMatchPane);
}

void MainWindow::openFindBar() {
  makeFindBar();
  const bool wasOpen = findBar_->isOpen();
  findBar_->open();
  // Opening a bar that was already open changes no sizes, so the controls are laid out only when
  // it was closed.
  if (!wasOpen) layOut();
}

QWidget* MainWindow::viewArea() const {
  // The splitter outlives the pane: once made it stays, hidden, when the pane closes. So the
  // view's parent, not the pointer alone, tells whether the pane is in use.
  if (splitter_ && view_->parentWidget() == splitter_) return splitter_;
  return view_;
}

void MainWindow::showMatchPane(bool shown) {
  if (!matchList_ || shown == (viewArea() == splitter_)) return;
  // Read before any reparenting, as viewArea() gives a different widget afterwards. The area
  // passes unchanged from view to splitter and back.
  const QRect area = viewArea()->geometry();
  // Changing a widget's parent hides it and costs it the focus, hence the show() calls below and
  // the focus given back at the end.
  const bool hadFocus = view_->hasFocus();
  if (shown) {
    if (!splitter_) {
      splitter_ = new QSplitter(Qt::Vertical, this);
      splitter_->setObjectName(QStringLiteral("findSplitter"));
      splitter_->setChildrenCollapsible(false);
    }
    splitter_->setGeometry(area);
    splitter_->insertWidget(0, view_);
    splitter_->insertWidget(1, matchList_);
    splitter_->setStretchFactor(0, 2);
    splitter_->setStretchFactor(1, 1);
    matchList_->show();
    view_->show();
    splitter_->show();
    // Two thirds for the log, a third for the lines.
    splitter_->setSizes({area.height() * 2 / 3, area.height() - area.height() * 2 / 3});
    setTabOrder(view_, matchList_);
    setTabOrder(matchList_, findBar_->firstInTabOrder());
  } else {
    matchList_->hide();
    matchList_->setParent(this);
    view_->setParent(this);
    view_->setGeometry(area);
    view_->show();
    splitter_->hide();
    setTabOrder(openButton_, view_);
    setTabOrder(view_, findBar_->firstInTabOrder());
  }
  if (hadFocus) view_->setFocus();
}

}  // namespace ravenlog
