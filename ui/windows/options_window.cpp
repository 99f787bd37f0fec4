#include "ui/windows/options_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "common/codepage.h"
#include "ui/widgets/click_label.h"
#include "ui/widgets/design_layout.h"
#include "ui/widgets/qt_colours.h"
#include "ui/widgets/rich_text_box.h"

namespace ravenlog {
namespace {

// Tops of the swatch and name, and of the check box, of each row inside the panel (twips).
constexpr std::array<float, kChannelCount> kRowTop{120, 600, 960, 1320, 1680, 2040, 2520, 3000};
constexpr std::array<float, kChannelCount> kCheckTop{120, 600, 980, 1300, 1700, 2050, 2520, 3015};
// The separators between system messages, the five chats, combat and the rest.
constexpr std::array<float, 3> kLineY{480, 2880, 2400};

// Windows' active-border grey, which Qt's palette has no role for.
const QColor kActiveBorder(180, 180, 180);

}  // namespace

OptionsWindow::OptionsWindow(ChannelSettings& settings, std::filesystem::path programDir,
                             ColourDialog chooseColour, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      settings_(settings),
      programDir_(std::move(programDir)),
      chooseColour_(std::move(chooseColour)) {
  setObjectName(QStringLiteral("form4"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Фильтры, цвета..."));
  setFixedSize(TwipsToPx(6810), TwipsToPx(3795));

  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("Picture1"));
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setLineWidth(2);
  SetBackground(panel_, Qt::white);
  panel_->setFocusPolicy(Qt::TabFocus);
  PlaceTwips(panel_, 120, 120, 3495, 3495);
  // Rows count from the panel's inner corner, inside its border.
  const QPoint inner = panel_->contentsRect().topLeft();
  auto placeInside = [&inner](QWidget* w, float left, float top, float width, float height) {
    w->setGeometry(PxRect(left, top, width, height).translated(inner));
  };

  const QFont nameFont = DesignFont(QStringLiteral("MS Sans Serif"), 8.25, true);
  for (int i = 0; i < kChannelCount; ++i) {
    const QString channelName =
        QString::fromUtf8(ChannelTable[i].name.data(), static_cast<qsizetype>(ChannelTable[i].name.size()));
    // The check box has no text of its own (the name is a label beside it), so it is named for
    // screen readers.
    auto* check = new QCheckBox(panel_);
    check->setObjectName(QStringLiteral("Check(%1)").arg(i));
    check->setAccessibleName(channelName);
    placeInside(check, 120, kCheckTop[i], 255, 255);
    checks_[i] = check;

    // The swatch opens the colour dialog from the keyboard too, so it takes the focus after its box.
    auto* swatch = new ClickLabel(panel_);
    swatch->setObjectName(QStringLiteral("lbl11(%1)").arg(i));
    swatch->setAccessibleName(QStringLiteral("Цвет: %1").arg(channelName));
    swatch->setFocusPolicy(Qt::StrongFocus);
    swatch->setAutoFillBackground(true);
    placeInside(swatch, 480, kRowTop[i], 495, 255);
    swatches_[i] = swatch;

    auto* name = new QLabel(channelName, panel_);
    name->setObjectName(QStringLiteral("lbl1(%1)").arg(i));
    name->setFont(nameFont);
    placeInside(name, 1080, kRowTop[i], 2295, 255);
    names_[i] = name;

    connect(check, &QCheckBox::toggled, this, [this, i] { onCheckToggled(i); });
    connect(swatch, &ClickLabel::clicked, this, [this, i] { pickColour(i); });
  }
  for (int j = 0; j < 3; ++j) {
    auto* line = new QWidget(panel_);
    line->setObjectName(QStringLiteral("Line1(%1)").arg(j));
    SetBackground(line, kActiveBorder);
    line->setGeometry(
        QRect(TwipsToPx(480), TwipsToPx(kLineY[j]), TwipsToPx(3240) - TwipsToPx(480) + 1, 1).translated(inner));
  }

  // A failed save is told here, beside the rows, never in a message box.
  saveError_ = new QLabel(this);
  saveError_->setObjectName(QStringLiteral("lblSaveError"));
  saveError_->setWordWrap(true);
  saveError_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  saveError_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette errorPalette = saveError_->palette();
  errorPalette.setColor(QPalette::WindowText, QColor(255, 0, 0));
  saveError_->setPalette(errorPalette);
  PlaceTwips(saveError_, 3735, 120, 2955, 2880);
  saveError_->hide();

  closeButton_ = new QPushButton(QStringLiteral("Закрыть"), this);
  closeButton_->setObjectName(QStringLiteral("Command1"));
  closeButton_->setAutoDefault(false);
  PlaceTwips(closeButton_, 4080, 3120, 2295, 495);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

  // Below the visible client area, so out of the tab order: Tab would lead into boxes no one sees.
  richBox_ = new RichTextBox(this);
  richBox_->setObjectName(QStringLiteral("R1"));
  richBox_->setFocusPolicy(Qt::ClickFocus);
  PlaceTwips(richBox_, 240, 4560, 5295, 3495);
  rtfSourceBox_ = new RichTextBox(this);
  rtfSourceBox_->setObjectName(QStringLiteral("R2"));
  rtfSourceBox_->setFocusPolicy(Qt::ClickFocus);
  PlaceTwips(rtfSourceBox_, 5640, 4560, 7095, 3495);
  connect(richBox_, &RichTextBox::contentChanged, this, [this] {
    rtfSourceBox_->setText(QString::fromStdString(DecodeToUtf8(CodePage::Cp1251, richBox_->toRtf())));
  });

  // Focus runs the panel, each row's check box and swatch in row order, "Закрыть".
  QWidget* previous = panel_;
  for (int i = 0; i < kChannelCount; ++i) {
    setTabOrder(previous, checks_[i]);
    setTabOrder(checks_[i], swatches_[i]);
    previous = swatches_[i];
  }
  setTabOrder(previous, closeButton_);

  load();
}

void OptionsWindow::load() {
  loading_ = true;
  for (int i = 0; i < kChannelCount; ++i) {
    // Texts edited by hand that are no whole numbers in range show as 0 or clamped to 0..255.
    const int red = ComponentForDisplay(settings_.at(i, 1));
    const int green = ComponentForDisplay(settings_.at(i, 2));
    const int blue = ComponentForDisplay(settings_.at(i, 3));
    swatchColours_[i] =
        Colour{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue)};
    SetBackground(swatches_[i], QColorOf(swatchColours_[i]));
    SetBackground(names_[i], Qt::white);
    SetBackground(checks_[i], Qt::white);
    checks_[i]->setChecked(FlagShown(settings_.at(i, 0)));
  }
  loading_ = false;
}

void OptionsWindow::onCheckToggled(int) {
  if (loading_) return;
  save();
}

void OptionsWindow::pickColour(int row) {
  if (!chooseColour_) return;
  const std::optional<QColor> chosen = chooseColour_(this, QColorOf(swatchColours_[row]));
  if (!chosen || !chosen->isValid()) return;
  swatchColours_[row] = ColourOf(*chosen);
  const QColor colour = QColorOf(swatchColours_[row]);
  SetBackground(swatches_[row], colour);
  QPalette palette = names_[row]->palette();
  palette.setColor(QPalette::WindowText, colour);
  names_[row]->setPalette(palette);
  save();
}

std::array<RowState, kChannelCount> OptionsWindow::rowStates() const {
  std::array<RowState, kChannelCount> rows{};
  for (int i = 0; i < kChannelCount; ++i) rows[i] = RowState{swatchColours_[i], checks_[i]->isChecked()};
  return rows;
}

QString OptionsWindow::saveError() const { return saveError_->isHidden() ? QString() : saveError_->text(); }

void OptionsWindow::save() {
  // The table takes the values even when the file cannot be written; the next change tries again.
  if (const auto error = SaveChannelSettings(settings_, programDir_, rowStates())) {
    saveError_->setText(QStringLiteral("%1\nИзменения действуют до закрытия программы.")
                            .arg(QString::fromStdString(error->message)));
    saveError_->show();
  } else {
    saveError_->clear();
    saveError_->hide();
  }
  emit settingsChanged();
}

}  // namespace ravenlog
