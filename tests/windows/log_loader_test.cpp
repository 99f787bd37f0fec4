// The main window reads logs on a worker thread and follows the log the game is writing.
#include "ui/app/log_loader.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "rtf/reader.h"
#include "tests/core/test_support.h"
#include "tests/rtf/rtf_test_support.h"
#include "tests/windows/window_test_support.h"
#include "ui/app/log_watcher.h"
#include "ui/view/rich_text_view.h"
#include "ui/widgets/file_paths.h"
#include "ui/windows/main_window.h"

namespace ravenlog {
namespace {

using testing::FixtureLog;

// Lines first to last of a log, alternating channels, every line ended by CR LF.
std::string Lines(int first, int last) {
  std::string log;
  for (int i = first; i <= last; ++i)
    log += (i % 3 ? "{49}" : "{52}") + test::Cp1251("строка ") + std::to_string(i) + "\r\n";
  return log;
}

LoadOptions SmallParts() {
  LoadOptions options;
  options.partBytes = 2048;
  options.firstPartBytes = 512;
  return options;
}

class LogLoadingTest : public testing::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    log_ = programDir() / "chat.doc";
    window_ = new MainWindow(context());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    window_->loader()->setOptionsForTesting(SmallParts());
  }

  RichTextView* view() const { return window_->findChild<RichTextView*>(QStringLiteral("RTF")); }
  QProgressBar* bar() const { return window_->findChild<QProgressBar*>(QStringLiteral("Pro")); }
  QString logPath() const { return QStringFromPath(log_); }

  void open(const std::filesystem::path& file) {
    window_->openLog(QStringFromPath(file));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->loading(); }, 20000));
  }
  void write(const std::string& bytes) { test::WriteFile(log_, bytes); }
  void append(const std::string& bytes) {
    std::ofstream out(log_, std::ios::binary | std::ios::app);
    out << bytes;
  }

  // The whole-file conversion of bytes as the view would show it for our log.
  rtf::Document wholeFile(const std::string& bytes) {
    const auto other = programDir() / "whole.doc";
    test::WriteFile(other, bytes);
    NullProgress progress;
    // The log named as the window names it: with the system's separators.
    return rtf::ReadRtf(
        ConvertLogFile(other, QDir::toNativeSeparators(logPath()).toStdString(), settings_, progress).rtf);
  }
  ::testing::AssertionResult shows(const rtf::Document& expected) const {
    if (rtf::SameContent(view()->document(), expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the view has " << view()->document().paragraphCount() << " paragraphs, expected "
           << expected.paragraphCount() << "; first: " << rtf::ParagraphUtf8(view()->document(), 0);
  }

  std::filesystem::path log_;
  MainWindow* window_ = nullptr;
};

// A cancelled run leaves the document and the bar as they were, even once its first screen
// showed; the next run goes on as usual.
TEST_F(LogLoadingTest, CancellingARunKeepsTheDocumentShownBefore) {
  open(FixtureLog("channels.doc"));
  const std::string before = rtf::test::Plain(view()->document());
  const int maximum = bar()->maximum(), value = bar()->value();
  write(Lines(1, 20000));
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));

  const std::pair<const char*, std::function<void()>> cancels[] = {
      {"Escape", [this] { QTest::keyClick(window_, Qt::Key_Escape); }},
      {"Чпок",
       [this] { QTest::mouseClick(window_->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton); }},
      {"reload", [this] { window_->reloadLog(); }},
  };
  for (const auto& [name, cancel] : cancels) {
    SCOPED_TRACE(name);
    // The run waits after its first screen until the test lets it go on.
    std::promise<void> goOn;
    std::shared_future<void> released = goOn.get_future().share();
    window_->loader()->setOptionsForTesting(SmallParts(), [released] { released.wait(); });
    QSignalSpy firstScreen(window_->loader(), &LogLoader::firstScreenReady);
    QSignalSpy finished(window_->loader(), &LogLoader::finished);
    window_->openLog(logPath());
    ASSERT_TRUE(firstScreen.wait(20000));
    // The first screen: the info line with the whole count, and the first lines only.
    EXPECT_TRUE(window_->loading());
    EXPECT_LT(view()->document().paragraphCount(), 20002u);
    EXPECT_NE(rtf::ParagraphUtf8(view()->document(), 0).find("Строк: 20000 "), std::string::npos);

    cancel();
    goOn.set_value();
    EXPECT_FALSE(window_->loading());
    EXPECT_EQ(rtf::test::Plain(view()->document()), before);
    EXPECT_EQ(bar()->maximum(), maximum);
    EXPECT_EQ(bar()->value(), value);
    EXPECT_EQ(answers_.fileCalls, 0);  // "Чпок" during a run only cancels it
    window_->loader()->setOptionsForTesting(SmallParts());
    open(FixtureLog("old_format.doc"));  // waits for the cancelled run's thread
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(rtf::ParagraphUtf8(view()->document(), 1), "СТАРЫЙ ИЛИ НЕИЗВЕСТНЫЙ ФОРМАТ ЛОГ-ФАЙЛА ");
    open(FixtureLog("channels.doc"));
  }
}

// Reading the log again keeps the paragraph at the view's top there, where it still exists.
TEST_F(LogLoadingTest, ReloadKeepsTheTopParagraph) {
  write(Lines(1, 500));
  open(log_);
  view()->scrollToParagraph(200);
  ASSERT_EQ(view()->firstVisibleParagraph(), 200u);
  append(Lines(501, 510));
  window_->reloadLog();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->loading(); }, 20000));
  EXPECT_TRUE(shows(wholeFile(Lines(1, 510))));
  EXPECT_EQ(view()->firstVisibleParagraph(), 200u);

  write(Lines(1, 50));  // the paragraph is gone: as far down as the document goes
  window_->reloadLog();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->loading(); }, 20000));
  EXPECT_TRUE(view()->atEnd());
}

// The bar moves while the worker runs: it is set to the values the whole-file conversion gives,
// in their order (fewer of them), and ends at the last.
TEST_F(LogLoadingTest, TheBarTakesTheRunsValuesInOrderAndEndsAtTheLast) {
  const struct {
    const char* name;
    std::string log;
    std::size_t convertedLines;  // before the failing line
  } cases[] = {
      {"5000 lines", Lines(1, 5000), 5000},
      {"a bad line at 4001", Lines(1, 4000) + "bad\r\n" + Lines(4002, 5000), 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.log);
    const std::size_t n = 5000, k = c.convertedLines + 1;
    std::vector<int> expected;
    for (std::size_t v = 1; v < k; ++v) expected.push_back(static_cast<int>(v));
    expected.push_back(static_cast<int>(2 * n + 10));
    for (std::size_t v = k + 1; v <= 2 * k - 1; ++v) expected.push_back(static_cast<int>(v));
    std::vector<int> shown;
    const QMetaObject::Connection record =
        QObject::connect(bar(), &QProgressBar::valueChanged, [&](int value) { shown.push_back(value); });
    open(log_);
    QObject::disconnect(record);
    EXPECT_EQ(bar()->maximum(), static_cast<int>(2 * n + 10));
    EXPECT_EQ(bar()->value(), expected.back());
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), expected.back());
    std::size_t at = 0;
    for (int value : shown) {
      if (value < 0) continue;  // the bar's reset as its range changes
      while (at < expected.size() && expected[at] != value) ++at;
      ASSERT_LT(at, expected.size()) << "value " << value << " out of order";
    }
  }
}

// With following on, what the game appends shows as the whole-file conversion shows it: lines
// in pieces, an unfinished line, a CR whose LF comes later, a format failure in the new part, a
// file cut short or replaced.
TEST_F(LogLoadingTest, FollowingShowsWhatTheGameAppends) {
  window_->followAction()->setChecked(true);
  std::string content = "{52}a\r\n{49}par";
  write(content);
  open(log_);
  ASSERT_TRUE(shows(wholeFile(content)));  // the unfinished line shows, as in a whole-file conversion

  enum class Op { Append, Rewrite, Replace };
  struct Step {
    Op op;
    std::string bytes;
    bool shownWhole;  // the view shows the whole-file conversion of the content (else: unchanged)
  };
  const Step steps[] = {
      {Op::Append, "tial", false},  // still no line end: the load's document stays
      {Op::Append, "\r", true},
      {Op::Append, "\n", true},  // belongs to the CR before
      {Op::Append, "{6", false},
      {Op::Append, "7}c\r\n{52}d\r\n", true},
      {Op::Append, Lines(1, 300), true},
      {Op::Append, "old line\r\n{52}e\r\n", true},  // the format message, from a reading anew
      {Op::Append, "{52}f\r\n", true},              // after the failure only the count changes
      {Op::Rewrite, "{52}x\r\n", true},             // cut short: read anew
      {Op::Append, "{49}y\r\n", true},
      {Op::Replace, "{52}new\r\n{49}file\r\n", true},  // another file under the name
      {Op::Append, "{49}z\r\n", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.bytes.substr(0, 20));
    const std::string shownBefore = rtf::test::Plain(view()->document());
    if (step.op == Op::Append) {
      append(step.bytes);
      content += step.bytes;
    } else if (step.op == Op::Rewrite) {
      write(step.bytes);
      content = step.bytes;
    } else {
      const auto other = programDir() / "replacement.doc";
      test::WriteFile(other, step.bytes);
      std::filesystem::rename(other, log_);
      content = step.bytes;
    }
    window_->watcher()->check();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window_->loading(); }, 20000));
    if (step.shownWhole) {
      EXPECT_TRUE(shows(wholeFile(content)));
    } else {
      EXPECT_EQ(rtf::test::Plain(view()->document()), shownBefore);
    }
  }
}

// A view at the end stays at the end as lines come; one scrolled elsewhere stays there.
TEST_F(LogLoadingTest, FollowingKeepsTheViewAtTheEndOrWhereItIs) {
  window_->followAction()->setChecked(true);
  write(Lines(1, 500));
  open(log_);
  view()->scrollToParagraph(100);
  append(Lines(501, 510));
  window_->watcher()->check();
  EXPECT_EQ(view()->firstVisibleParagraph(), 100u);
  view()->scrollToParagraph(view()->document().paragraphCount());
  ASSERT_TRUE(view()->atEnd());
  append(Lines(511, 600));
  window_->watcher()->check();
  EXPECT_TRUE(view()->atEnd());
  EXPECT_EQ(view()->lastVisibleParagraph(), view()->document().paragraphCount() - 1);
  EXPECT_NE(rtf::ParagraphUtf8(view()->document(), 0).find("Строк: 600 "), std::string::npos);
}

// The action is in the view's menu and on Ctrl+T, remembered, and the watching runs by itself:
// an appended line shows without anyone asking.
TEST_F(LogLoadingTest, FollowingIsAnActionThatIsRememberedAndWatchesByItself) {
  const std::unique_ptr<QMenu> menu = view()->createContextMenu();
  EXPECT_TRUE(menu->actions().contains(window_->followAction()));
  EXPECT_EQ(window_->followAction()->text(), QStringLiteral("Следить за файлом"));
  EXPECT_FALSE(window_->followAction()->isChecked());
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
  QTest::keyClick(window_, Qt::Key_T, Qt::ControlModifier);
  EXPECT_TRUE(window_->followAction()->isChecked());
  EXPECT_TRUE(RememberedState(rememberedFile()).followFile());

  write(Lines(1, 3));
  open(log_);
  append("{52}" + test::Cp1251("новая строка") + "\r\n");
  EXPECT_TRUE(QTest::qWaitFor(
      [this] { return rtf::test::Plain(view()->document()).find("новая строка") != std::string::npos; }, 20000));

  // Off: nothing more comes, and the next start begins with it off.
  window_->followAction()->setChecked(false);
  EXPECT_FALSE(RememberedState(rememberedFile()).followFile());
  append("{52}later\r\n");
  window_->watcher()->check();
  EXPECT_EQ(rtf::test::Plain(view()->document()).find("later"), std::string::npos);
}

}  // namespace
}  // namespace ravenlog
