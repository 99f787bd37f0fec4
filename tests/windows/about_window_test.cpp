/*
 * Checks the about window as a user meets it: its fixed size, texts, fonts, colours and first
 * focus, and that its note can't be edited by typing. Each test creates and shows its own window,
 * waits until it is exposed and then finds the child widgets by object name. Those names are
 * therefore part of what the tests rely on, and renaming a widget breaks them. The expected texts
 * and pixel positions are written out here, so a change to the window's design has to be made in
 * both places.
 */
#include "ui/windows/about_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "tests/windows/window_test_support.h"

namespace ravenlog {
namespace {

class AboutWindowTest : public testing::WindowTest {};

TEST_F(AboutWindowTest, ShowsTheDesignTextsInTheirPlaces) {
  auto* about = new AboutWindow();
  about->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  EXPECT_EQ(about->windowTitle(), QStringLiteral("О программе..."));
  // A pixel is 15 twips here: 8445 / 15 = 563 and 7695 / 15 = 513.
  EXPECT_EQ(about->size(), QSize(563, 513));  // 8445 x 7695 twips
  // Equal limits keep the user from resizing the window.
  EXPECT_EQ(about->minimumSize(), about->maximumSize());
  EXPECT_FALSE(about->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(about->windowFlags() & Qt::WindowMaximizeButtonHint);

  struct Row {
    QString text;
    QRect place;
    double points;
    bool red;
  };
  // The order matters: row i describes the label named "Label1(i)". Places are x, y, width and
  // height in pixels.
  const Row rows[] = {
      {QStringLiteral("Программа для чтения Лог-файлов нового формата"), {16, 24, 529, 41}, 13.5, false},
      {QStringLiteral("ВНИМАНИЕ! Автор не несет ответственности за сохранность вашего ПО при использовании "
                      "этой программы"),
       {16, 64, 529, 41},
       12,
       false},
      {QStringLiteral("Версия 1.3."), {16, 136, 537, 41}, 18, false},
      {QStringLiteral("Если обнаружите ошибки программы или у вас будут пожелания по функционалу программы "
                      "обращайтесь:"),
       {8, 216, 537, 41},
       12,
       false},
      {QStringLiteral("[Север] Книжник"), {8, 280, 537, 33}, 12, true},
      {QStringLiteral("Форум: https://forum.example.org/ravenlog"), {8, 312, 537, 33}, 12, true},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto* label = about->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i));
    // A missing label ends the test here, before the pointer is used.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), rows[i].text);
    EXPECT_EQ(label->geometry(), rows[i].place);
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), rows[i].points);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->wordWrap());
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    // Comparing with the flag checks both ways: the last two labels must be pure red, and the
    // other four must not be.
    EXPECT_EQ(label->palette().color(QPalette::WindowText) == QColor(255, 0, 0), rows[i].red);
  }

  auto* text1 = about->findChild<QTextEdit*>(QStringLiteral("Text1"));
  ASSERT_NE(text1, nullptr);
  EXPECT_EQ(text1->toPlainText(), QStringLiteral("Есть возможность прикрутить сюда анализ лога. \n"
                                                 "Достаточно кропотливая работа, но вполне возможно, \n"
                                                 "что нужная. Как бы, экспериментальное определение \n"
                                                 "работы навыков, ШУ, ШК и т.д. Мысли и предложения по \n"
                                                 "этому поводу ко мне в Приват."));
  auto* close = about->findChild<QPushButton*>(QStringLiteral("Command1"));
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
  EXPECT_EQ(about->focusWidget(), close);
  // The order is followed from the button, which also has the focus at the start, so Tab leads
  // from it to the note.
  EXPECT_EQ(testing::TabOrder(close), (std::vector<QString>{QStringLiteral("Command1"), QStringLiteral("Text1")}));
}

TEST_F(AboutWindowTest, TypingIntoTheNoteChangesNothing) {
  auto* about = new AboutWindow();
  about->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  auto* text1 = about->findChild<QTextEdit*>(QStringLiteral("Text1"));
  // The text is taken from the widget itself, so this test holds whatever the note says.
  const QString before = text1->toPlainText();
  text1->setFocus();
  QTest::keyClicks(text1, QStringLiteral("abc"));
  // Letters try to insert; Backspace and Delete try to remove on either side of the cursor.
  QTest::keyClick(text1, Qt::Key_Backspace);
  QTest::keyClick(text1, Qt::Key_Delete);
  EXPECT_EQ(text1->toPlainText(), before);
}

}  // namespace
}  // namespace ravenlog
