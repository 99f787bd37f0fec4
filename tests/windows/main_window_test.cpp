#include "ui/windows/main_window.h"

#include <sys/stat.h>

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <string>

#include "common/byte_buffer.h"
#include "common/file_read.h"
#include "conversion/conversion_run.h"
#include "settings/colour_file.h"
#include "settings/options_window.h"
#include "tests/core/test_support.h"
#include "tests/windows/window_test_support.h"
#include "ui/view/rich_text_view.h"
#include "ui/windows/about_window.h"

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
  void convert(const std::string& path) {
    answers_.fileAnswer = QString::fromStdString(path);
    click("cmdOK");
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
  EXPECT_EQ(doc.paragraphText(0), " ");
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
  const std::string info(doc.paragraphText(0));
  // The path as the system writes it: with backslashes on Windows.
  EXPECT_EQ(info, "Файл: " + QDir::toNativeSeparators(QString::fromStdString(path)).toStdString() + " Строк: 8 ");
  EXPECT_EQ(doc.paragraphText(1), "");
  for (int i = 0; i < kChannelCount; ++i) {
    SCOPED_TRACE(i);
    const std::size_t p = 2 + static_cast<std::size_t>(i);
    EXPECT_EQ(doc.paragraphText(p), std::string(kChannelMessages[i]) + " ");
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
  EXPECT_EQ(view()->document().paragraphText(0), " ");

  convert(FixtureLog("channels.doc"));
  const std::string shown(view()->document().text());
  const int value = bar()->value();
  const int maximum = bar()->maximum();

  answers_.fileAnswer.clear();
  click("cmdOK");
  EXPECT_EQ(answers_.fileCalls, 3);
  EXPECT_EQ(std::string(view()->document().text()), shown);
  EXPECT_EQ(bar()->value(), value);
  EXPECT_EQ(bar()->maximum(), maximum);
}

TEST_F(MainWindowTest, OldFormatStopsWithTheMessageInTheDocument) {
  convert(FixtureLog("old_format.doc"));  // line 3 of 4 lacks the "{"
  const rtf::Document& doc = view()->document();
  ASSERT_EQ(doc.paragraphCount(), 5u);
  EXPECT_NE(std::string(doc.paragraphText(0)).find("Строк: 4 "), std::string::npos);
  EXPECT_EQ(doc.paragraphText(1), "СТАРЫЙ ИЛИ НЕИЗВЕСТНЫЙ ФОРМАТ ЛОГ-ФАЙЛА ");
  EXPECT_EQ(doc.paragraphText(2), "не поддерживается ");
  EXPECT_EQ(doc.paragraphText(3), "Вход в игру ");
  EXPECT_EQ(doc.paragraphText(4), "Привет ");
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
    EXPECT_NE(std::string(view()->document().text()).find(reason), std::string::npos)
        << "view shows: " << view()->document().text();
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
  NullProgress progress;
  const std::size_t documentBytes = ConvertLogFile(log, log.string(), settings_, progress).rtf.size();
  const struct {
    const char* name;
    std::filesystem::path file;
    std::size_t bufferLimit;
    const char* reason;
  } cases[] = {
      {"a named pipe", fifo, SIZE_MAX, "это не обычный файл"},
      {"no memory to read the log", log, 64 << 10, "недостаточно памяти"},
      // The document is made, but the view's text of it, two bytes a Cyrillic letter, does not fit.
      {"no memory to show the document", log, documentBytes, "недостаточно памяти"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const ScopedByteBufferLimitForTesting limit(c.bufferLimit);
      convert(c.file.string());
    }
    const rtf::Document& doc = view()->document();
    ASSERT_GE(doc.paragraphCount(), 3u);
    EXPECT_EQ(doc.paragraphText(1), "НЕ УДАЛОСЬ ПРОЧИТАТЬ ЛОГ-ФАЙЛ ");
    EXPECT_EQ(doc.paragraphText(2), std::string(c.reason) + " ");
    EXPECT_TRUE(window_->isVisible());
  }
}

TEST_F(MainWindowTest, SwitchedOffChannelIsMissingFromTheNextConversion) {
  settings_.at(ChannelIndex(Channel::Combat), 0) = "0";
  convert(FixtureLog("channels.doc"));
  const std::string text(view()->document().text());
  EXPECT_EQ(text.find(kChannelMessages[ChannelIndex(Channel::Combat)]), std::string::npos);
  EXPECT_NE(text.find(kChannelMessages[ChannelIndex(Channel::Other)]), std::string::npos);
  EXPECT_NE(text.find("Строк: 8 "), std::string::npos);  // hidden lines still count
}

// The resize handler lays the controls out from the outer size, in whole pixels read back.
TEST_F(MainWindowTest, ResizeLaysTheControlsOut) {
  // Sizes below are outer sizes, frame included.
  const QSize frame = window_->frameGeometry().size() - window_->size();
  auto resizeOuter = [&](int width, int height) {
    window_->resize(width - frame.width(), height - frame.height());
    QCoreApplication::processEvents();
    ASSERT_EQ(window_->frameGeometry().size(), QSize(width, height));
  };
  resizeOuter(940, 600);  // 14100 x 9000 twips
  EXPECT_EQ(view()->geometry(), QRect(8, 8, 913, 480));
  EXPECT_EQ(bar()->geometry(), QRect(8, 493, 913, 18));
  EXPECT_EQ(child<QPushButton>("cmdOK")->geometry(), QRect(8, 520, 209, 33));
  EXPECT_EQ(child<QPushButton>("Command1")->geometry(), QRect(760, 520, 161, 33));
  EXPECT_EQ(child<QPushButton>("Command2")->geometry(), QRect(593, 520, 161, 33));
  EXPECT_EQ(child<QPushButton>("Command3")->geometry(), QRect(416, 520, 169, 33));

  // Below 1800 twips of height only the view's width follows; the rest stays.
  resizeOuter(700, 100);
  EXPECT_EQ(view()->geometry(), QRect(8, 8, 673, 480));
  EXPECT_EQ(bar()->geometry(), QRect(8, 493, 913, 18));
  EXPECT_EQ(child<QPushButton>("Command1")->geometry(), QRect(760, 520, 161, 33));

  // Narrower than 400 twips nothing changes; a larger size lays everything out again. Windows keeps
  // a window with a title bar wider than that (104 pixels), so there it is laid out for the width
  // it keeps.
#if defined(_WIN32)
  window_->resize(20 - frame.width(), 600 - frame.height());
  QCoreApplication::processEvents();
  const int kept = window_->frameGeometry().width();
  ASSERT_GT(kept, 20);
  EXPECT_EQ(view()->geometry(), QRect(8, 8, kept - 27, 480));
#else
  resizeOuter(20, 600);
  EXPECT_EQ(view()->geometry(), QRect(8, 8, 673, 480));
#endif
  resizeOuter(940, 600);
  EXPECT_EQ(view()->geometry(), QRect(8, 8, 913, 480));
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

}  // namespace
}  // namespace ravenlog
