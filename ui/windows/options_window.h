#pragma once

#include <QColor>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "conversion/channels.h"
#include "settings/colour_file.h"

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace ravenlog {

class ClickLabel;
class RichTextBox;

// The options window: one row per channel (check box, colour swatch, name). Every toggle and every
// accepted colour rewrites "color.ini" at once; nothing is saved on closing. The window deletes
// itself when closed.
class OptionsWindow : public QWidget {
  Q_OBJECT

 public:
  // The accepted colour, or nothing when the user cancelled.
  using ColourDialog = std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)>;

  // Fills the rows from settings, which must outlive the window; saves go to programDir.
  OptionsWindow(ChannelSettings& settings, std::filesystem::path programDir, ColourDialog chooseColour,
                QWidget* parent = nullptr);

  // What the eight rows show now.
  std::array<RowState, kChannelCount> rowStates() const;

  // The reason of the last failed save, empty after a successful one.
  QString saveError() const;

 signals:
  // A toggle or an accepted colour changed the table (saved to the file or not).
  void settingsChanged();

 private:
  void load();
  void onCheckToggled(int row);
  void pickColour(int row);
  void save();

  ChannelSettings& settings_;
  std::filesystem::path programDir_;
  ColourDialog chooseColour_;
  bool loading_ = false;  // true while load() fills the controls

  QFrame* panel_ = nullptr;  // the white panel that holds the rows
  std::array<QCheckBox*, kChannelCount> checks_{};
  std::array<ClickLabel*, kChannelCount> swatches_{};
  std::array<QLabel*, kChannelCount> names_{};
  std::array<Colour, kChannelCount> swatchColours_{};
  QLabel* saveError_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  // Below the visible client area: an editable rich-text box, and a box that shows its RTF source.
  RichTextBox* richBox_ = nullptr;
  RichTextBox* rtfSourceBox_ = nullptr;
};

}  // namespace ravenlog
