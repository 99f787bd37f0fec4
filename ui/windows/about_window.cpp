/*
 * Builds the About window entirely in its constructor: labels from a table, a grey read-only note
 * and a button that closes it. Places are written in twips and pass through PlaceTwips(), fonts
 * through DesignFont(). Nothing changes after that, so the only signal connected is the button's
 * click.
 */
#include "ui/windows/about_window.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include "ravenlog/version.h"
#include "ui/widgets/design_layout.h"
#include "ui/widgets/window_placement.h"

namespace ravenlog {
namespace {

// One row of the label table: the place in twips, the font size in points, whether the text is
// red, and the text.
struct LabelDesign {
  float left, top, width, height;
  double points;
  bool red;
  QString text;
};

// The order of the rows matters beyond looks: it gives the labels their object names.
const LabelDesign kLabels[] = {
    {240, 360, 7935, 615, 13.5, false, QStringLiteral("Программа для чтения Лог-файлов нового формата")},
    {240, 960, 7935, 615, 12, false,
     QStringLiteral("ВНИМАНИЕ! Автор не несет ответственности за сохранность вашего ПО при использовании этой "
                    "программы")},
    {240, 2040, 8055, 615, 18, false, QStringLiteral("Версия %1.").arg(QLatin1String(kProgramVersion))},
    {120, 3240, 8055, 615, 12, false,
     QStringLiteral("Если обнаружите ошибки программы или у вас будут пожелания по функционалу программы "
                    "обращайтесь:")},
    {120, 4200, 8055, 495, 12, true, QStringLiteral("[Север] Книжник")},
    {120, 4680, 8055, 495, 12, true, QStringLiteral("Форум: https://forum.example.org/ravenlog")},
};

// DesignFont() replaces this family with FallbackFamily() where it is not installed.
const QString kDesignFamily = QStringLiteral("MS Sans Serif");

}  // namespace

QString AboutWindow::noteText() {
  return QStringLiteral(
      "Есть возможность прикрутить сюда анализ лога. \r\n"
      "Достаточно кропотливая работа, но вполне возможно, \r\n"
      "что нужная. Как бы, экспериментальное определение \r\n"
      "работы навыков, ШУ, ШК и т.д. Мысли и предложения по \r\n"
      "этому поводу ко мне в Приват.\r\n");
}

AboutWindow::AboutWindow(const QWidget* owner, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Form2"));
  CentreOnFirstShow(this, owner);
  // Closing also deletes the window, so it must be created with new, and a pointer to it is no
  // longer valid after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("О программе..."));
  // 8445 by 7695 twips are 563 by 513 pixels.
  setFixedSize(TwipsToPx(8445), TwipsToPx(7695));

  int index = 0;
  for (const LabelDesign& design : kLabels) {
    auto* label = new QLabel(design.text, this);
    // Numbered from 0 in table order: the version is Label1(2), the two red lines are Label1(4)
    // and Label1(5).
    label->setObjectName(QStringLiteral("Label1(%1)").arg(index++));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(DesignFont(kDesignFamily, design.points, true));
    if (design.red) {
      QPalette palette = label->palette();
      // WindowText is the role a label draws its text with; the change is made on a copy of the
      // label's palette, so its other colours stay.
      palette.setColor(QPalette::WindowText, QColor(255, 0, 0));
      label->setPalette(palette);
    }
    PlaceTwips(label, design.left, design.top, design.width, design.height);
  }

  noteText_ = new QTextEdit(this);
  noteText_->setObjectName(QStringLiteral("Text1"));
  noteText_->setReadOnly(true);
  noteText_->setAcceptRichText(false);
  noteText_->setFont(DesignFont(kDesignFamily, 9.75, true));
  QPalette palette = noteText_->palette();
  palette.setColor(QPalette::Base, QColor(200, 200, 200));  // the scroll-bar grey of the system
  noteText_->setPalette(palette);
  QString shown = noteText();
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // The line end after the fifth line would otherwise give the note an empty sixth one.
  if (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  noteText_->setPlainText(shown);
  // Alignment belongs to each block, so it is set after the text is in and over the whole
  // document; with the cursor merely at the start, only the first line would be centred. Merging
  // leaves the other block properties alone.
  QTextCursor cursor(noteText_->document());
  cursor.select(QTextCursor::Document);
  QTextBlockFormat centred;
  centred.setAlignment(Qt::AlignHCenter);
  cursor.mergeBlockFormat(centred);
  PlaceTwips(noteText_, 480, 5400, 7575, 1335);

  closeButton_ = new QPushButton(QStringLiteral("Закрыть"), this);
  closeButton_->setObjectName(QStringLiteral("Command1"));
  closeButton_->setAutoDefault(false);
  PlaceTwips(closeButton_, 3360, 7200, 2055, 375);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

  setTabOrder(closeButton_, noteText_);
  // With the focus on the button, Space closes the window straight away.
  closeButton_->setFocus();
}

}  // namespace ravenlog
