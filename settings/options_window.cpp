/*
 * Builds the window that sets which channels are shown and in which colours, and turns each change
 * into a save. The constructor creates the controls, connects their signals and ends with load(),
 * which copies the settings table into the check boxes and swatches. From then on a toggle or an
 * accepted colour ends in save(), which gathers the rows through rowStates() and hands them to
 * SaveChannelSettings. swatchColour_ holds the colours between clicks, and the loading flag keeps
 * load() from setting off saves of its own.
 */
#include "settings/options_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "common/codepage.h"
#include "ui/widgets/rich_text_box.h"
#include "ui/widgets/window_kit.h"

namespace ravenlog {
namespace {

// Tops of the swatch and name, and of the check box, of each row inside Picture1 (twips).
constexpr std::array<float, kChannelCount> kRowTop{120, 600, 960, 1320, 1680, 2040, 2520, 3000};
// The check boxes have tops of their own, up to 20 twips off those of their row (960 against 980,
// 1320 against 1300), so merging the two tables would move controls.
constexpr std::array<float, kChannelCount> kCheckTop{120, 600, 980, 1300, 1700, 2050, 2520, 3015};
// The separators between system messages, the five chats, combat and the rest: Line1(0..2).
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
  // Closing deletes the object, so the window has to be created with new; one on the stack would
  // be destroyed twice.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Фильтры, цвета..."));
  setFixedSize(TwipsToPx(6810), TwipsToPx(3795));

  picture1_ = new QFrame(this);
  picture1_->setObjectName(QStringLiteral("Picture1"));
  // Style and line width must be set before contentsRect() is read below, because the border they
  // give is the offset added to each row.
  picture1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  picture1_->setLineWidth(2);
  SetBackground(picture1_, Qt::white);
  // A frame takes no focus by default; with this it can be the first stop of the tab order set
  // below.
  picture1_->setFocusPolicy(Qt::TabFocus);
  PlaceTwips(picture1_, 120, 120, 3495, 3495);
  // Rows count from the panel's inner corner, inside its border.
  const QPoint inner = picture1_->contentsRect().topLeft();
  auto placeInside = [&inner](QWidget* w, float left, float top, float width, float height) {
    w->setGeometry(PxRect(left, top, width, height).translated(inner));
  };

  const QFont nameFont = DesignFont(QStringLiteral("MS Sans Serif"), 8.25, true);
  for (int i = 0; i < kChannelCount; ++i) {
    auto* check = new QCheckBox(picture1_);
    check->setObjectName(QStringLiteral("Check(%1)").arg(i));
    placeInside(check, 120, kCheckTop[i], 255, 255);
    check_[i] = check;

    auto* swatch = new ClickLabel(picture1_);
    swatch->setObjectName(QStringLiteral("lbl11(%1)").arg(i));
    swatch->setAutoFillBackground(true);
    placeInside(swatch, 480, kRowTop[i], 495, 255);
    lbl11_[i] = swatch;

    // The length is passed along, so the name needs no terminating zero.
    auto* name = new QLabel(QString::fromUtf8(ChannelTable[i].name.data(),
                                              static_cast<qsizetype>(ChannelTable[i].name.size())),
                            picture1_);
    name->setObjectName(QStringLiteral("lbl1(%1)").arg(i));
    name->setFont(nameFont);
    placeInside(name, 1080, kRowTop[i], 2295, 255);
    lbl1_[i] = name;

    // The row index is captured by value, as i is gone when the signals arrive. toggled also fires
    // when code changes the box, which is why load() needs its flag.
    connect(check, &QCheckBox::toggled, this, [this, i] { checkClicked(i); });
    connect(swatch, &ClickLabel::clicked, this, [this, i] { swatchClicked(i); });
  }
  for (int j = 0; j < 3; ++j) {
    auto* line = new QWidget(picture1_);
    line->setObjectName(QStringLiteral("Line1(%1)").arg(j));
    SetBackground(line, kActiveBorder);
    line->setGeometry(QRect(TwipsToPx(480), TwipsToPx(kLineY[j]), TwipsToPx(3240) - TwipsToPx(480) + 1, 1)
                          .translated(inner));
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

  command1_ = new QPushButton(QStringLiteral("Закрыть"), this);
  command1_->setObjectName(QStringLiteral("Command1"));
  command1_->setAutoDefault(false);
  PlaceTwips(command1_, 4080, 3120, 2295, 495);
  connect(command1_, &QPushButton::clicked, this, &QWidget::close);

  // Below the visible client area; reached only by tabbing past "Закрыть".
  r1_ = new RichTextBox(this);
  r1_->setObjectName(QStringLiteral("R1"));
  PlaceTwips(r1_, 240, 4560, 5295, 3495);
  r2_ = new RichTextBox(this);
  r2_->setObjectName(QStringLiteral("R2"));
  PlaceTwips(r2_, 5640, 4560, 7095, 3495);
  // Each change in R1 sends its RTF bytes, decoded as Windows-1251, to R2. Nothing is connected
  // the other way, so the update cannot loop.
  connect(r1_, &RichTextBox::contentChanged, this,
          [this] { r2_->setText(QString::fromStdString(DecodeToUtf8(CodePage::Cp1251, r1_->toRtf()))); });

  // Focus runs Picture1, the check boxes in row order, "Закрыть", R1, R2.
  QWidget* previous = picture1_;
  // setTabOrder links one pair at a time, so each call starts from the widget the last one ended
  // with; the chain has to be built from front to back.
  for (QCheckBox* check : check_) {
    setTabOrder(previous, check);
    previous = check;
  }
  setTabOrder(previous, command1_);
  setTabOrder(command1_, r1_);
  setTabOrder(r1_, r2_);

  load();
}

void OptionsWindow::load() {
  // Without the flag the first box to be checked would call save() while the rows below it are
  // still unfilled, and their blank state would replace the user's settings.
  loading = true;
  for (int i = 0; i < kChannelCount; ++i) {
    // Texts edited by hand that are no whole numbers in range show as 0 or clamped to 0..255.
    const int red = ComponentForDisplay(settings_.at(i, 1));
    const int green = ComponentForDisplay(settings_.at(i, 2));
    const int blue = ComponentForDisplay(settings_.at(i, 3));
    // The casts lose nothing because the components are already within 0..255; an unclamped 300
    // would wrap to 44.
    swatchColour_[i] = Colour{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                              static_cast<std::uint8_t>(blue)};
    SetBackground(lbl11_[i], QColorOf(swatchColour_[i]));
    SetBackground(lbl1_[i], Qt::white);
    SetBackground(check_[i], Qt::white);
    // New boxes start unchecked and toggled fires on a change only, so just the rows with a set
    // flag reach checkClicked() here.
    check_[i]->setChecked(FlagShown(settings_.at(i, 0)));
  }
  loading = false;
}

// The row does not matter, since save() writes all rows together.
void OptionsWindow::checkClicked(int) {
  if (loading) return;
  save();
}

void OptionsWindow::swatchClicked(int row) {
  // Calling an empty std::function would throw, so without a dialog a click on a swatch does
  // nothing.
  if (!chooseColour_) return;
  const std::optional<QColor> chosen = chooseColour_(this, QColorOf(swatchColour_[row]));
  if (!chosen || !chosen->isValid()) return;
  swatchColour_[row] = ColourOf(*chosen);
  // Converted back from the stored value rather than taken from the dialog, so the screen shows
  // the colour that is saved.
  const QColor colour = QColorOf(swatchColour_[row]);
  SetBackground(lbl11_[row], colour);
  QPalette palette = lbl1_[row]->palette();
  palette.setColor(QPalette::WindowText, colour);
  lbl1_[row]->setPalette(palette);
  save();
}

std::array<RowState, kChannelCount> OptionsWindow::rowStates() const {
  std::array<RowState, kChannelCount> rows{};
  for (int i = 0; i < kChannelCount; ++i) rows[i] = RowState{swatchColour_[i], check_[i]->isChecked()};
  return rows;
}

// isHidden() tells whether the label itself was hidden, not whether it is on screen. The answer is
// therefore right even before the window is shown, where isVisible() would be false.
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
}

}  // namespace ravenlog
