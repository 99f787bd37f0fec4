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

// form4, the options window: one row per channel (check box, colour swatch, name). Every toggle and
// every accepted colour rewrites "color.ini" at once; nothing is saved on closing. The window
// deletes itself when closed.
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

 private:
  void load();
  void checkClicked(int row);
  void swatchClicked(int row);
  void save();

  ChannelSettings& settings_;
  std::filesystem::path programDir_;
  ColourDialog chooseColour_;
  bool loading = false;  // true while the load handler fills the controls

  QFrame* picture1_ = nullptr;
  std::array<QCheckBox*, kChannelCount> check_{};
  std::array<ClickLabel*, kChannelCount> lbl11_{};
  std::array<QLabel*, kChannelCount> lbl1_{};
  std::array<Colour, kChannelCount> swatchColour_{};
  QLabel* saveError_ = nullptr;
  QPushButton* command1_ = nullptr;
  RichTextBox* r1_ = nullptr;
  RichTextBox* r2_ = nullptr;
};

}  // namespace ravenlog
