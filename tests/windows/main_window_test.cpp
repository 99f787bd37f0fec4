#include "ui/windows/main_window.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>

#include "common/byte_buffer.h"
#include "common/file_read.h"
#include "conversion/conversion_run.h"
#include "settings/colour_file.h"
#include "tests/core/test_support.h"
#include "tests/rtf/rtf_test_support.h"
#include "tests/windows/window_test_support.h"
#include "ui/app/remembered_state.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/about_window.h"
#include "ui/windows/options_window.h"

namespace ravenlog {
namespace {

using testing::CannedDialogs;
using testing::FixtureLog;
using testing::TopLevel;

// The lines of tests/data/logs/channels.doc, one per channel in channel order.
const char* const kChannelMessages[kChannelCount] = {
    "Сервер перезапустится в 03:00", "Алдар: кто идёт к Чёрным болотам?",
    "Книжник: жду у северных ворот", "Продам кольцо ворона, 40 золота",
    "Сбор в замке после заката",     "Осада начнётся в 21:00",
    "Вы нанесли 127 урона",          "Вы получили 5 золота",
};

Colour ChannelRgb(int i) {
  return Colour::FromRgb(static_cast<std::uint32_t>(((10 + i) << 16) | ((100 + i) << 8) | (200 + i)));
}

class MainWindowTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Every channel its own colour: red 10+i, green 100+i, blue 200+i.
    std::vector<std::string> lines;
    for (int i = 0; i < kChannelCount; ++i) {
      for (int c : {10 + i, 100 + i, 200 + i, 1}) lines.push_back(std::to_string(c));
    }
    writeColourFile(lines);
    ASSERT_FALSE(LoadChannelSettings(settings_, programDir()).has_value());
    window_ = new MainWindow(context());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
  }

  template <typename T>
  T* child(const char* name) const {
    T* w = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  RichTextView* view() const { return child<RichTextView>("RTF"); }
  QProgressBar* bar() const { return child<QProgressBar>("Pro"); }
  void click(const char* button) const { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
  // Chooses the log and waits for the worker's run to end.
  void convert(const std::string& path) {
    answers_.fileAnswer = QString::fromStdString(path);
    click("cmdOK");
    waitLoaded();
  }
  // The worker's run ends and the window has its document.
  void waitLoaded() const {
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->loading(); }, 20000));
  }

  MainWindow* window_ = nullptr;
};

TEST_F(MainWindowTest, DesignCaptionsNamesAndInitialDocument) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Читалка лога для игры Ravenmoor (1.3)"));
  EXPECT_EQ(window_->objectName(), QStringLiteral("Form1"));
  const std::pair<const char*, QString> buttons[] = {{"cmdOK", QStringLiteral("Чпок")},
                                                     {"Command3", QStringLiteral("Опции")},
                                                     {"Command2", QStringLiteral("О программе...")},
                                                     {"Command1", QStringLiteral("Офф")}};
  for (const auto& [name, caption] : buttons) EXPECT_EQ(child<QPushButton>(name)->text(), caption) << name;
  EXPECT_EQ(window_->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(window_->focusWidget(), child<QPushButton>("cmdOK"));
  EXPECT_EQ(testing::TabOrder(child<QPushButton>("cmdOK")),
            (std::vector<QString>{QStringLiteral("cmdOK"), QStringLiteral("RTF"), QStringLiteral("Command1"),
                                  QStringLiteral("Command2"), QStringLiteral("Command3")}));
  EXPECT_EQ(window_->size(), QSize(920, 576));  // client 13800 x 8640 twips

  // The view starts with the one-blank document.
  const rtf::Document& doc = view()->document();
  ASSERT_EQ(doc.paragraphCount(), 1u);
  EXPECT_EQ(ParagraphUtf8(doc, 0), " ");
  EXPECT_DOUBLE_EQ(view()->font().pointSizeF(), 8.25);
}

TEST_F(MainWindowTest, ChpokConvertsTheChosenLogIntoTheView) {
  const std::string path = FixtureLog("channels.doc");
  convert(path);

  EXPECT_EQ(answers_.fileCalls, 1);
  EXPECT_EQ(answers_.title, QStringLiteral("Открыть файл Лог RM"));
  ASSERT_GE(answers_.filters.size(), 2);
  EXPECT_TRUE(answers_.filters[0].contains(QStringLiteral("(*.doc)"))) << answers_.filters[0].toStdString();
  EXPECT_TRUE(answers_.filters[1].contains(QStringLiteral("(*)"))) << answers_.filters[1].toStdString();

  const rtf::Document& doc = view()->document();
  ASSERT_EQ(doc.paragraphCount(), 2u + kChannelCount);
  const std::string info(ParagraphUtf8(doc, 0));
  // The path as the system writes it: with backslashes on Windows.
  EXPECT_EQ(info, "Файл: " + QDir::toNativeSeparators(QString::fromStdString(path)).toStdString() + " Строк: 8 ");
  EXPECT_EQ(ParagraphUtf8(doc, 1), "");
  for (int i = 0; i < kChannelCount; ++i) {
    SCOPED_TRACE(i);
    const std::size_t p = 2 + static_cast<std::size_t>(i);
    EXPECT_EQ(ParagraphUtf8(doc, p), std::string(kChannelMessages[i]) + " ");
    const bool bold = i == ChannelIndex(Channel::System) || i == ChannelIndex(Channel::Private);
    for (const rtf::Run& run : doc.paragraphRuns(p)) {
      EXPECT_EQ(doc.style(run.style).colour, ChannelRgb(i));
      EXPECT_EQ(doc.style(run.style).bold, bold);
    }
  }
  // The info line is bold in the system channel's colour.
  ASSERT_FALSE(doc.paragraphRuns(0).empty());
  EXPECT_EQ(doc.style(doc.paragraphRuns(0)[0].style).colour, ChannelRgb(0));
  EXPECT_TRUE(doc.style(doc.paragraphRuns(0)[0].style).bold);

  // The last value the run gives the bar is 2N + 1, nine below its maximum 2N + 10.
  EXPECT_EQ(bar()->maximum(), 26);
  EXPECT_EQ(bar()->value(), 17);
}

TEST_F(MainWindowTest, CancelledDialogLeavesViewAndBarAlone) {
  answers_.fileAnswer.clear();
  click("cmdOK");
  EXPECT_EQ(answers_.fileCalls, 1);
  ASSERT_EQ(view()->document().paragraphCount(), 1u);
  EXPECT_EQ(ParagraphUtf8(view()->document(), 0), " ");

  convert(FixtureLog("channels.doc"));
  const std::string shown(rtf::test::Plain(view()->document()));
  const int value = bar()->value();
  const int maximum = bar()->maximum();

  answers_.fileAnswer.clear();
  click("cmdOK");
  EXPECT_EQ(answers_.fileCalls, 3);
  EXPECT_EQ(rtf::test::Plain(view()->document()), shown);
  EXPECT_EQ(bar()->value(), value);
  EXPECT_EQ(bar()->maximum(), maximum);
}

TEST_F(MainWindowTest, OldFormatStopsWithTheMessageInTheDocument) {
  convert(FixtureLog("old_format.doc"));  // line 3 of 4 lacks the "{"
  const rtf::Document& doc = view()->document();
  ASSERT_EQ(doc.paragraphCount(), 5u);
  EXPECT_NE(std::string(ParagraphUtf8(doc, 0)).find("Строк: 4 "), std::string::npos);
  EXPECT_EQ(ParagraphUtf8(doc, 1), "СТАРЫЙ ИЛИ НЕИЗВЕСТНЫЙ ФОРМАТ ЛОГ-ФАЙЛА ");
  EXPECT_EQ(ParagraphUtf8(doc, 2), "не поддерживается ");
  EXPECT_EQ(ParagraphUtf8(doc, 3), "Вход в игру ");
  EXPECT_EQ(ParagraphUtf8(doc, 4), "Привет ");
  EXPECT_EQ(bar()->maximum(), 18);
  EXPECT_EQ(bar()->value(), 5);  // 2k - 1 for the failing line k = 3
}

TEST_F(MainWindowTest, UnreadableLogShowsTheReasonInTheView) {
  const std::pair<const char*, std::string> cases[] = {
      {"a directory", programDir().string()},
      {"a missing file", (programDir() / "missing.doc").string()},
  };
  for (const auto& [name, path] : cases) {
    SCOPED_TRACE(name);
    ByteBuffer bytes;
    const std::optional<FileFailure> failure = ReadWholeFile(path, bytes);
    ASSERT_TRUE(failure.has_value());
    const std::string reason = failure->reason;
    ASSERT_FALSE(reason.empty());

    convert(path);
    EXPECT_NE(rtf::test::Plain(view()->document()).find(reason), std::string::npos)
        << "view shows: " << rtf::test::Plain(view()->document());
    EXPECT_TRUE(window_->isVisible());
  }
}

// A log the program cannot show, for want of memory or because it is no regular file, shows why
// in the view; the window stays.
TEST_F(MainWindowTest, ALogThatCannotBeShownSaysWhyInTheView) {
  std::string cyrillic;
  for (int i = 0; i < 20000; ++i) cyrillic += test::Cp1251("{49 Продам кольцо ворона, сорок золота\r\n");
  const auto log = programDir() / "tonight.doc";
  test::WriteFile(log, cyrillic);
  const test::TempDir pipes;
  const auto fifo = test::MakePipe(pipes, "pipe.doc");
  ASSERT_FALSE(fifo.empty());
  const struct {
    const char* name;
    std::filesystem::path file;
    std::size_t bufferLimit;
    const char* reason;
  } cases[] = {
      {"a named pipe", fifo, SIZE_MAX, "это не обычный файл"},
      {"no memory to read the log", log, 64 << 10, "недостаточно памяти"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const ScopedByteBufferLimitForTesting limit(c.bufferLimit);
      convert(c.file.string());
    }
    const rtf::Document& doc = view()->document();
    ASSERT_GE(doc.paragraphCount(), 3u);
    EXPECT_EQ(ParagraphUtf8(doc, 1), "НЕ УДАЛОСЬ ПРОЧИТАТЬ ЛОГ-ФАЙЛ ");
    EXPECT_EQ(ParagraphUtf8(doc, 2), std::string(c.reason) + " ");
    EXPECT_TRUE(window_->isVisible());
  }
}

TEST_F(MainWindowTest, SwitchedOffChannelIsMissingFromTheNextConversion) {
  settings_.at(ChannelIndex(Channel::Combat), 0) = "0";
  convert(FixtureLog("channels.doc"));
  const std::string text(rtf::test::Plain(view()->document()));
  EXPECT_EQ(text.find(kChannelMessages[ChannelIndex(Channel::Combat)]), std::string::npos);
  EXPECT_NE(text.find(kChannelMessages[ChannelIndex(Channel::Other)]), std::string::npos);
  EXPECT_NE(text.find("Строк: 8 "), std::string::npos);  // hidden lines still count
}

// The resize handler lays the controls out on the client area, in whole pixels read back: the
// margins to its edges are the same with a window manager's frame or without one.
TEST_F(MainWindowTest, ResizeLaysTheControlsOutOnTheClientArea) {
  window_->resize(928, 560);  // 13920 x 8400 twips
  QCoreApplication::processEvents();
  ASSERT_EQ(window_->size(), QSize(928, 560));
  EXPECT_EQ(view()->geometry(), QRect(8, 8, 913, 480));
  EXPECT_EQ(bar()->geometry(), QRect(8, 493, 913, 18));
  EXPECT_EQ(child<QPushButton>("cmdOK")->geometry(), QRect(8, 520, 209, 33));
  EXPECT_EQ(child<QPushButton>("Command1")->geometry(), QRect(760, 520, 161, 33));
  EXPECT_EQ(child<QPushButton>("Command2")->geometry(), QRect(593, 520, 161, 33));
  EXPECT_EQ(child<QPushButton>("Command3")->geometry(), QRect(416, 520, 169, 33));
  // No strip under the buttons: 7 pixels, as beside the view.
  EXPECT_EQ(window_->height() - (child<QPushButton>("cmdOK")->geometry().bottom() + 1), 7);
  EXPECT_EQ(window_->width() - (view()->geometry().right() + 1), 7);
}

// However small the window is asked to be, every control is whole, inside the client area and
// clear of every other.
TEST_F(MainWindowTest, AtItsMinimumSizeNoControlIsCutOrCovered) {
  EXPECT_EQ(window_->minimumSize(), QSize(737, 180));
  // Within the screen: Windows keeps a window no larger than it.
  const QSize asked[] = {{450, 300}, {737, 180}, {1, 1}, {738, 181}, {736, 900}, {1100, 179}};
  const char* const names[] = {"RTF", "Pro", "cmdOK", "Command3", "Command2", "Command1"};
  for (const QSize& size : asked) {
    SCOPED_TRACE(::testing::PrintToString(std::pair(size.width(), size.height())));
    window_->resize(size);
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->size(), size.expandedTo(window_->minimumSize()));
    for (std::size_t i = 0; i < std::size(names); ++i) {
      const QRect a = child<QWidget>(names[i])->geometry();
      EXPECT_FALSE(a.isEmpty()) << names[i];
      EXPECT_TRUE(window_->rect().contains(a)) << names[i];
      for (std::size_t j = i + 1; j < std::size(names); ++j) {
        EXPECT_FALSE(a.intersects(child<QWidget>(names[j])->geometry())) << names[i] << " and " << names[j];
      }
    }
  }

  // Made smaller all the same, by a window manager that ignores the minimum or with none, the
  // window cuts the controls off at its edge: they keep their places at the minimum.
  window_->resize(window_->minimumSize());
  QCoreApplication::processEvents();
  std::vector<QRect> atMinimum;
  for (const char* name : names) atMinimum.push_back(child<QWidget>(name)->geometry());
  window_->setMinimumSize(0, 0);
  // A window manager may still hold the old minimum for a moment: asked again until it lets go.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    window_->resize(450, 120);
    QCoreApplication::processEvents();
    return window_->size() == QSize(450, 120);
  }));
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(child<QWidget>(names[i])->geometry(), atMinimum[i]);
}

TEST_F(MainWindowTest, OptionsAndAboutExistOnceAndComeBackAfterClosing) {
  click("Command3");
  click("Command3");
  ASSERT_EQ(TopLevel<OptionsWindow>().size(), 1u);
  EXPECT_TRUE(TopLevel<OptionsWindow>()[0]->isVisible());

  click("Command2");
  click("Command2");
  ASSERT_EQ(TopLevel<AboutWindow>().size(), 1u);
  AboutWindow* about = TopLevel<AboutWindow>()[0];
  EXPECT_TRUE(about->isVisible());

  // "Закрыть" closes the About window alone.
  QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
  testing::RunDeferredDeletes();
  EXPECT_TRUE(TopLevel<AboutWindow>().empty());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(TopLevel<OptionsWindow>()[0]->isVisible());

  click("Command2");
  EXPECT_EQ(TopLevel<AboutWindow>().size(), 1u);
}

// Both open centred over the main window, wherever it stands, not on the screen's middle.
TEST_F(MainWindowTest, OptionsAndAboutOpenCentredOverTheMainWindow) {
  const QRect screen = window_->screen()->availableGeometry();
  window_->move(screen.topLeft());
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->frameGeometry().topLeft() == screen.topLeft(); }));
  const QPoint centre = window_->frameGeometry().center();
  ASSERT_GT((centre - screen.center()).manhattanLength(), 40) << "the main window must stand off the middle";
  click("Command3");
  click("Command2");
  for (QWidget* opened : {static_cast<QWidget*>(TopLevel<OptionsWindow>().at(0)),
                          static_cast<QWidget*>(TopLevel<AboutWindow>().at(0))}) {
    SCOPED_TRACE(opened->objectName().toStdString());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened));
    EXPECT_LE((opened->frameGeometry().center() - centre).manhattanLength(), 4);
  }
}

TEST_F(MainWindowTest, OffClosesEveryWindow) {
  click("Command3");
  click("Command2");
  QPointer<MainWindow> main = window_;
  click("Command1");
  testing::RunDeferredDeletes();
  EXPECT_TRUE(main.isNull());
  EXPECT_TRUE(TopLevel<OptionsWindow>().empty());
  EXPECT_TRUE(TopLevel<AboutWindow>().empty());
  EXPECT_TRUE(TopLevel<MainWindow>().empty());
}

// Every way of opening a log: the dialog by Ctrl+O as by "Чпок", starting in the last log's
// folder, and a drop of files on the window or the view (the first local one).
TEST_F(MainWindowTest, CtrlOAsksLikeChpokStartingInTheLastLogsFolder) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  const std::string path = FixtureLog("channels.doc");
  answers_.fileAnswer = QString::fromStdString(path);
  QTest::keyClick(view(), Qt::Key_O, Qt::ControlModifier);
  waitLoaded();
  EXPECT_EQ(answers_.fileCalls, 1);
  EXPECT_EQ(answers_.startFolder, QString());  // nothing opened before
  EXPECT_EQ(window_->currentLog(), QString::fromStdString(path));
  EXPECT_NE(rtf::test::Plain(view()->document()).find("Строк: 8 "), std::string::npos);

  answers_.fileAnswer.clear();
  click("cmdOK");
  EXPECT_EQ(answers_.fileCalls, 2);
  EXPECT_EQ(answers_.startFolder, QFileInfo(QString::fromStdString(path)).absolutePath());
}

TEST_F(MainWindowTest, ADroppedFileOpensOnTheWindowAndOnTheView) {
  const QString channels = QString::fromStdString(FixtureLog("channels.doc"));
  const QString old = QString::fromStdString(FixtureLog("old_format.doc"));
  const struct {
    const char* name;
    QList<QUrl> urls;
    bool onView;
    QString opened;  // empty: refused
  } cases[] = {
      {"one file on the window", {QUrl::fromLocalFile(channels)}, false, channels},
      {"several, on the view: the first local one",
       {QUrl(QStringLiteral("https://example.org/a.doc")), QUrl::fromLocalFile(old),
        QUrl::fromLocalFile(channels)},
       true,
       old},
      {"nothing local", {QUrl(QStringLiteral("https://example.org/a.doc"))}, false, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window_->openLog(QString::fromStdString((programDir() / "missing.doc").string()));
    waitLoaded();
    QWidget* target = c.onView ? view()->viewport() : static_cast<QWidget*>(window_);
    const QPoint at = target->rect().center();
    QMimeData data;
    data.setUrls(c.urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_EQ(enter.isAccepted(), !c.opened.isEmpty());
    if (!enter.isAccepted()) continue;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
    waitLoaded();
    EXPECT_EQ(window_->currentLog(), c.opened);
    EXPECT_NE(rtf::test::Plain(view()->document()).find(QDir::toNativeSeparators(c.opened).toStdString()),
              std::string::npos);
  }
  EXPECT_EQ(answers_.fileCalls, 0);
}

// A log of numbered lines, all in one channel.
std::filesystem::path WriteNumberedLog(const std::filesystem::path& file, int lines) {
  std::string log;
  for (int i = 0; i < lines; ++i) log += "{49 строка " + std::to_string(i) + "\r\n";
  test::WriteFile(file, test::Cp1251(log));
  return file;
}

// F5 converts the same file again with the settings of now; the paragraph at the top stays.
TEST_F(MainWindowTest, F5ReloadsWithTheCurrentSettingsKeepingTheTopParagraph) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  QTest::keyClick(view(), Qt::Key_F5);  // nothing open: nothing happens
  EXPECT_EQ(rtf::ParagraphUtf8(view()->document(), 0), " ");

  const auto log = WriteNumberedLog(programDir() / "long.doc", 400);
  convert(log.string());
  const int channel = ChannelIndex(ChannelForCode("49"));
  ASSERT_GT(view()->document().paragraphCount(), 200u);
  view()->scrollToParagraph(150);
  ASSERT_EQ(view()->firstVisibleParagraph(), 150u);
  const std::string line150 = rtf::ParagraphUtf8(view()->document(), 150);

  settings_.at(channel, 1) = "0";
  settings_.at(channel, 2) = "200";
  settings_.at(channel, 3) = "0";
  QTest::keyClick(view(), Qt::Key_F5);
  waitLoaded();
  EXPECT_EQ(answers_.fileCalls, 1);
  const rtf::Document& doc = view()->document();
  EXPECT_EQ(view()->firstVisibleParagraph(), 150u);
  EXPECT_EQ(rtf::ParagraphUtf8(doc, 150), line150);
  ASSERT_FALSE(doc.paragraphRuns(150).empty());
  EXPECT_EQ(doc.style(doc.paragraphRuns(150)[0].style).colour, Colour::FromRgb(0x00C800));

  // Near the end the top paragraph is as far down as the document lets it be; a shorter file
  // keeps the view on its last lines.
  WriteNumberedLog(log, 100);
  QTest::keyClick(view(), Qt::Key_F5);
  waitLoaded();
  EXPECT_LT(view()->firstVisibleParagraph(), 100u);
  EXPECT_EQ(view()->lastVisibleParagraph(), view()->document().paragraphCount() - 1);
}

// A toggle or a colour in the options window shows in the open log at once.
TEST_F(MainWindowTest, AnOptionsChangeIsAppliedToTheOpenLog) {
  convert(FixtureLog("channels.doc"));
  click("Command3");
  ASSERT_EQ(TopLevel<OptionsWindow>().size(), 1u);
  OptionsWindow* options = TopLevel<OptionsWindow>()[0];
  const int combat = ChannelIndex(Channel::Combat);
  auto* check = options->findChild<QCheckBox*>(QStringLiteral("Check(%1)").arg(combat));
  ASSERT_NE(check, nullptr);
  check->click();
  waitLoaded();
  EXPECT_EQ(rtf::test::Plain(view()->document()).find(kChannelMessages[combat]), std::string::npos);
  check->click();
  waitLoaded();
  EXPECT_NE(rtf::test::Plain(view()->document()).find(kChannelMessages[combat]), std::string::npos);

  answers_.colourAnswer = QColor(1, 2, 3);
  auto* swatch = options->findChild<QWidget*>(QStringLiteral("lbl11(%1)").arg(combat));
  ASSERT_NE(swatch, nullptr);
  QTest::mouseClick(swatch, Qt::LeftButton);
  ASSERT_EQ(answers_.colourCalls, 1);
  waitLoaded();
  const rtf::Document& doc = view()->document();
  const std::size_t p = 2 + static_cast<std::size_t>(combat);
  ASSERT_FALSE(doc.paragraphRuns(p).empty());
  EXPECT_EQ(doc.style(doc.paragraphRuns(p)[0].style).colour, Colour::FromRgb(0x010203));
  EXPECT_EQ(answers_.fileCalls, 1);  // no dialog for the reload
}

// The title bar's close button ends the program like "Офф": no other window stays behind.
TEST_F(MainWindowTest, ClosingTheMainWindowClosesTheOthers) {
  click("Command3");
  click("Command2");
  QPointer<MainWindow> main = window_;
  EXPECT_TRUE(window_->close());
  testing::RunDeferredDeletes();
  EXPECT_TRUE(main.isNull());
  EXPECT_TRUE(TopLevel<OptionsWindow>().empty());
  EXPECT_TRUE(TopLevel<AboutWindow>().empty());
}

// Size, place and the maximised state come back in the next window.
TEST_F(MainWindowTest, TheNextWindowComesBackAsTheLastWasClosed) {
  window_->setGeometry(40, 50, 1000, 700);
  QCoreApplication::processEvents();
  window_->close();
  testing::RunDeferredDeletes();

  auto* again = new MainWindow(context());
  again->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
  EXPECT_EQ(again->geometry(), QRect(40, 50, 1000, 700));
  again->showMaximized();
  QCoreApplication::processEvents();
  again->close();
  testing::RunDeferredDeletes();

  auto* third = new MainWindow(context());
  third->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(third));
  EXPECT_TRUE(third->isMaximized());
  EXPECT_EQ(third->normalGeometry(), QRect(40, 50, 1000, 700));
}

QMenu* RecentMenu(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (action->menu() && action->text() == QStringLiteral("Недавние файлы")) return action->menu();
  }
  return nullptr;
}

// The view's menu lists the last ten logs, the latest first; logs that are gone cannot be chosen.
TEST_F(MainWindowTest, TheRecentListInTheViewsMenu) {
  {
    const std::unique_ptr<QMenu> menu = window_->createViewMenu();
    QMenu* recent = RecentMenu(menu.get());
    ASSERT_NE(recent, nullptr);
    EXPECT_FALSE(recent->isEnabled());
    EXPECT_TRUE(recent->actions().isEmpty());
  }
  std::vector<QString> opened;
  for (int i = 0; i < 12; ++i) {
    const auto file = programDir() / ("log" + std::to_string(i) + ".doc");
    test::WriteFile(file, "{49 x\r\n");
    opened.push_back(QString::fromStdString(file.string()));
    window_->openLog(opened.back());
  }
  window_->openLog(opened[5]);  // again: to the front, listed once
  std::filesystem::remove(QFile::encodeName(opened[7]).toStdString());

  const std::unique_ptr<QMenu> menu = window_->createViewMenu();
  QMenu* recent = RecentMenu(menu.get());
  ASSERT_NE(recent, nullptr);
  EXPECT_TRUE(recent->isEnabled());
  const std::vector<int> expected = {5, 11, 10, 9, 8, 7, 6, 4, 3, 2};
  ASSERT_EQ(recent->actions().size(), static_cast<qsizetype>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QAction* action = recent->actions()[static_cast<qsizetype>(i)];
    EXPECT_EQ(action->text(), QDir::toNativeSeparators(opened[static_cast<std::size_t>(expected[i])])) << i;
    EXPECT_EQ(action->isEnabled(), expected[i] != 7) << i;
  }
  recent->actions()[3]->trigger();  // log9, opened once the menu has closed
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(window_->currentLog()) == QFileInfo(opened[9]); }));

  // "Обновить" is in the menu, beside the view's own entries.
  bool reload = false;
  for (QAction* action : menu->actions()) reload = reload || action->text() == QStringLiteral("Обновить");
  EXPECT_TRUE(reload);
}

}  // namespace
}  // namespace ravenlog
