// The find bar in the main window: opening with the selection, counting as the user types, going
// from match to match with wrapping, closing back to the window's own layout, regular-expression
// errors, and the pane of all matching lines.
#include "ui/windows/find_bar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <string>

#include "search/matcher.h"
#include "tests/windows/window_test_support.h"
#include "ui/view/match_list_view.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/main_window.h"

namespace ravenlog {
namespace {

class FindBarTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    window_ = new MainWindow(context());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    view()->setText(
        QStringLiteral("Волк вышел к воротам\n"
                       "у ворот ждали волки\n"
                       "ВОЛК и ещё волк\n"
                       "заволокло туман\n"
                       "тишина"));
  }

  RichTextView* view() const { return window_->findChild<RichTextView*>(QStringLiteral("RTF")); }
  FindBar* bar() const { return window_->findChild<FindBar*>(QStringLiteral("findBar")); }
  template <typename T>
  T* part(const char* name) const {
    T* w = bar()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QLineEdit* field() const { return part<QLineEdit>("findField"); }
  MatchListView* pane() const { return window_->findChild<MatchListView*>(QStringLiteral("findMatches")); }

  // The geometry of everything the layout places.
  std::vector<QRect> controls() const {
    std::vector<QRect> out{view()->geometry(),
                           window_->findChild<QProgressBar*>(QStringLiteral("Pro"))->geometry()};
    for (const char* name : {"cmdOK", "Command3", "Command2", "Command1"})
      out.push_back(window_->findChild<QPushButton*>(QString::fromLatin1(name))->geometry());
    return out;
  }

  void openBar() {
    QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(bar(), nullptr);
    ASSERT_TRUE(bar()->isVisible());
  }
  // Types into the field, as fast as a test can, and waits for the search to deliver.
  void search(const QString& text) {
    field()->clear();
    // Key by key, as a user types; QTest's own clicks know only ASCII.
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field(), &press);
    }
    EXPECT_EQ(field()->text(), text);
    waitForSearch();
  }
  void waitForSearch() const {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar()->searching(); }, 10000)) << "the search never ended";
  }
  // What the view selects, as paragraph and byte offset.
  std::pair<std::size_t, std::size_t> selected() const {
    return {view()->selectionStart().paragraph, view()->selectionStart().offset};
  }

  MainWindow* window_ = nullptr;
};

TEST_F(FindBarTest, CtrlFOpensWithTheSelectionAndEscapeRestoresTheLayout) {
  const std::vector<QRect> before = controls();
  view()->setSelection({1, std::string_view("у ").size()}, {1, std::string_view("у ворот").size()});
  openBar();
  EXPECT_EQ(field()->text(), QStringLiteral("ворот"));
  EXPECT_TRUE(field()->hasFocus());
  EXPECT_EQ(field()->selectedText(), QStringLiteral("ворот")) << "typing replaces it";
  waitForSearch();
  // "воротам" and "ворот": the one selected is the second.
  EXPECT_EQ(bar()->countText(), QStringLiteral("2 из 2"));

  // The bar sits between the view and the progress bar; the view gave up the height.
  const std::vector<QRect> open = controls();
  EXPECT_EQ(open[0].top(), before[0].top());
  EXPECT_EQ(open[0].height(), before[0].height() - bar()->height());
  EXPECT_EQ(bar()->geometry().top(), open[0].bottom() + 1);
  EXPECT_LT(bar()->geometry().bottom(), open[1].top());
  for (std::size_t i = 1; i < before.size(); ++i) EXPECT_EQ(open[i], before[i]) << "control " << i;

  QTest::keyClick(field(), Qt::Key_Escape);
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_TRUE(view()->hasFocus());
  EXPECT_EQ(controls(), before);

  // The view's menu opens it too; the selection it made itself is no new text.
  std::unique_ptr<QMenu> menu = view()->createContextMenu();
  QAction* find = menu->actions().back();
  EXPECT_EQ(find->text(), QStringLiteral("Найти..."));
  find->trigger();
  EXPECT_TRUE(bar()->isVisible());
  EXPECT_EQ(field()->text(), QStringLiteral("ворот"));
  QTest::keyClick(view(), Qt::Key_Escape);
  EXPECT_FALSE(bar()->isVisible()) << "Escape from the view closes it as well";
  EXPECT_EQ(controls(), before);

  // F3 with the bar closed opens it and goes on to the next match.
  QTest::keyClick(view(), Qt::Key_F3);
  EXPECT_TRUE(bar()->isVisible());
  waitForSearch();
  EXPECT_EQ(bar()->countText(), QStringLiteral("1 из 2"));
  EXPECT_EQ(bar()->messageText(), QStringLiteral("Поиск продолжен с начала"));
}

// A narrow window puts the options on a second row; the view gives up what the bar needs.
// With "Регулярное выражение" on, Ctrl+F fills the selection in quoted: it finds that text only
// ("(1.5)" as typed would find "105" too).
TEST_F(FindBarTest, CtrlFWithExpressionsOnQuotesTheSelection) {
  openBar();
  part<QCheckBox>("findRegex")->setChecked(true);
  QTest::keyClick(field(), Qt::Key_Escape);
  view()->setText(QStringLiteral("цена (1.5) золота\nцена 105 золота\n[x]*"));
  const struct {
    rtf::TextPos from, to;
    QString quoted;
  } cases[] = {
      {{0, std::string_view("цена ").size()},
       {0, std::string_view("цена (1.5)").size()},
       QStringLiteral("\\(1\\.5\\)")},
      {{2, 0}, {2, 4}, QStringLiteral("\\[x\\]\\*")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted.toStdString());
    view()->setSelection(c.from, c.to);
    openBar();
    EXPECT_EQ(field()->text(), c.quoted);
    waitForSearch();
    EXPECT_EQ(bar()->countText(), QStringLiteral("1 из 1"));
    QTest::keyClick(field(), Qt::Key_Escape);
  }
}

TEST_F(FindBarTest, TheOptionsGoOnASecondRowWhenTheWindowIsNarrow) {
  openBar();
  for (const int width : {1600, 920, 1600}) {
    SCOPED_TRACE(width);
    window_->resize(width, 576);
    QCoreApplication::processEvents();
    QWidget* option = part<QCheckBox>("findMatchCase");
    const int optionTop = option->mapTo(bar(), QPoint(0, 0)).y();
    const int fieldTop = field()->mapTo(bar(), QPoint(0, 0)).y();
    if (width > 1000) {
      EXPECT_LT(std::abs(optionTop - fieldTop), field()->height()) << "one row";
    } else {
      EXPECT_GE(optionTop, fieldTop + field()->height()) << "below the field";
    }
    EXPECT_GE(bar()->height(), bar()->heightForWidth(bar()->width()));
    EXPECT_TRUE(bar()->rect().contains(option->geometry().translated(option->parentWidget()->pos())));
    EXPECT_EQ(view()->geometry().bottom() + 1, bar()->geometry().top());
    EXPECT_LT(bar()->geometry().bottom(),
              window_->findChild<QProgressBar*>(QStringLiteral("Pro"))->geometry().top());
  }
}

TEST_F(FindBarTest, TypingFindsAndCountsWithTheOptions) {
  openBar();
  struct Case {
    const char* text;
    bool matchCase, wholeWord, regex;
    const char* count;
  };
  const Case cases[] = {
      {"волк", false, false, false, "1 из 4"},  // Волк, волки, ВОЛК, волк
      {"волк", true, false, false, "1 из 2"},  {"волк", false, true, false, "1 из 3"},
      {"волк", true, true, false, "1 из 1"},   {"в.л", false, false, false, "Не найдено"},
      {"в.л", false, false, true, "1 из 5"},  // "вол" four times, and "вол" in "заволокло"
      {"^у", false, false, true, "1 из 1"},    {"медведь", false, false, false, "Не найдено"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    view()->setSelection({}, {});
    part<QCheckBox>("findMatchCase")->setChecked(c.matchCase);
    part<QCheckBox>("findWholeWord")->setChecked(c.wholeWord);
    part<QCheckBox>("findRegex")->setChecked(c.regex);
    search(QString::fromUtf8(c.text));
    EXPECT_EQ(bar()->countText(), QString::fromUtf8(c.count));
  }
  search(QString());
  EXPECT_EQ(bar()->countText(), QString()) << "an empty field counts nothing";
  // The first match is the first from the place last clicked.
  view()->setSelection({1, 2}, {1, 2});
  search(QStringLiteral("волк"));
  EXPECT_EQ(bar()->countText(), QStringLiteral("2 из 4"));

  // Thousands are grouped as Russian writes them; a new document is searched again.
  QString many;
  for (int i = 0; i < 1245; ++i) many += QStringLiteral("волк %1\n").arg(i);
  search(QStringLiteral("волк"));
  view()->setText(many);
  waitForSearch();
  EXPECT_EQ(bar()->countText(), QStringLiteral("1 из 1 245"));
  EXPECT_EQ(FindBar::GroupedNumber(1234567), QStringLiteral("1 234 567"));
  EXPECT_EQ(FindBar::GroupedNumber(999), QStringLiteral("999"));
}

// The worker reads the view's document: a new document, or the window closing, while a search
// runs must stop it first (AddressSanitizer sees a read of the old one), and the new one is
// searched.
TEST_F(FindBarTest, ANewDocumentDuringASearchStopsItAndIsSearched) {
  openBar();
  search(QStringLiteral("волк"));
  QTest::keyClick(field(), Qt::Key_Escape);
  QString many;
  for (int i = 0; i < 300000; ++i) many += QStringLiteral("стая волков номер %1\n").arg(i);
  view()->setText(many);
  many.clear();
  openBar();  // searches at once, the text being there already
  ASSERT_TRUE(bar()->searching());
  view()->setText(QStringLiteral("волк\nволк"));
  waitForSearch();
  EXPECT_EQ(bar()->countText(), QStringLiteral("1 из 2"));

  view()->setText(QStringLiteral("волк ").repeated(300000));
  ASSERT_TRUE(bar()->searching());
  testing::CloseAllWindows();  // the window and its view go while the search runs
}

TEST_F(FindBarTest, F3AndEnterStepThroughTheMatchesAndWrap) {
  openBar();
  search(QStringLiteral("волк"));
  ASSERT_EQ(bar()->countText(), QStringLiteral("1 из 4"));
  using Pos = std::pair<std::size_t, std::size_t>;
  const Pos matches[] = {
      {0, 0}, {1, std::string_view("у ворот ждали ").size()}, {2, 0}, {2, std::string_view("ВОЛК и ещё ").size()}};
  EXPECT_EQ(selected(), matches[0]);
  struct Step {
    const char* name;
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int expected;  // the match then current
    const char* message;
  };
  const Step steps[] = {
      {"F3", view(), Qt::Key_F3, {}, 1, ""},
      {"Enter", field(), Qt::Key_Return, {}, 2, ""},
      {"F3 again", field(), Qt::Key_F3, {}, 3, ""},
      {"F3 past the end", field(), Qt::Key_F3, {}, 0, "Поиск продолжен с начала"},
      {"Shift+F3 past the start", field(), Qt::Key_F3, Qt::ShiftModifier, 3, "Поиск продолжен с конца"},
      {"Shift+Enter", field(), Qt::Key_Enter, Qt::ShiftModifier, 2, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    QTest::keyClick(s.target, s.key, s.modifiers);
    EXPECT_EQ(bar()->countText(), QStringLiteral("%1 из 4").arg(s.expected + 1));
    EXPECT_EQ(selected(), matches[s.expected]);
    EXPECT_EQ(view()->selectedText().toLower(), QStringLiteral("волк"));
    if (*s.message) {
      EXPECT_EQ(bar()->messageText(), QString::fromUtf8(s.message));
    }
  }
  // After a click elsewhere the steps go on from there.
  view()->setSelection({1, 3}, {1, 3});
  QTest::keyClick(field(), Qt::Key_F3);
  EXPECT_EQ(selected(), matches[1]);
  view()->setSelection({1, 3}, {1, 3});
  QTest::keyClick(field(), Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(selected(), matches[0]);
  view()->setSelection({3, 0}, {4, 2});
  QTest::keyClick(field(), Qt::Key_F3);
  EXPECT_EQ(selected(), matches[0]);
  EXPECT_EQ(bar()->messageText(), QStringLiteral("Поиск продолжен с начала"));
}

TEST_F(FindBarTest, AnInvalidExpressionShowsTheEnginesReason) {
  openBar();
  part<QCheckBox>("findRegex")->setChecked(true);
  search(QStringLiteral("волк("));
  const search::CompileResult compiled = search::CompileMatcher("волк(", {false, false, true});
  ASSERT_FALSE(compiled.matcher.has_value());
  EXPECT_EQ(bar()->countText(), QStringLiteral("Ошибка в выражении: ") + QString::fromStdString(compiled.error));
  // Plain text is never an error.
  part<QCheckBox>("findRegex")->setChecked(false);
  waitForSearch();
  EXPECT_EQ(bar()->countText(), QStringLiteral("Не найдено"));
}

TEST_F(FindBarTest, ThePaneListsMatchingLinesAndShowsTheClickedOne) {
  QString text;
  for (int i = 0; i < 3000; ++i) text += i % 3 == 0 ? QStringLiteral("волк %1\n").arg(i) : QStringLiteral("лес\n");
  view()->setText(text);
  const std::vector<QRect> before = controls();
  openBar();
  search(QStringLiteral("волк"));
  part<QToolButton>("findAllMatches")->click();
  MatchListView* list = pane();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isVisible());
  auto* splitter = window_->findChild<QSplitter*>(QStringLiteral("findSplitter"));
  ASSERT_NE(splitter, nullptr);
  EXPECT_EQ(view()->parentWidget(), splitter);
  EXPECT_EQ(list->rowCount(), 1000u);
  EXPECT_EQ(list->paragraphOfRow(999), 2997u);

  // A click on the fourth row shows paragraph 9 in the view, its match selected.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    QPoint(40, 3 * list->rowHeight() + list->rowHeight() / 2));
  EXPECT_EQ(selected(), (std::pair<std::size_t, std::size_t>{9, 0}));
  EXPECT_GE(view()->lastVisibleParagraph(), 9u);
  EXPECT_EQ(bar()->countText(), QStringLiteral("4 из 1 000"));
  // Enter on a row far down, then Shift+Down and Ctrl+C copy the lines.
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(selected(), (std::pair<std::size_t, std::size_t>{2997, 0}));
  EXPECT_GE(view()->lastVisibleParagraph(), 2997u);
  QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("волк 2994\nволк 2997"));

  // Escape closes bar and pane; the view is back in its place.
  QTest::keyClick(list, Qt::Key_Escape);
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(view()->parentWidget(), window_);
  EXPECT_EQ(controls(), before);
}

}  // namespace
}  // namespace ravenlog
