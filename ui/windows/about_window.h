#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextEdit;

namespace ravenlog {

// The About window: fixed texts (what the program is, its version, whom to write to) and a read-only
// note. It deletes itself when closed.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  // Shows first centred over `owner` (the main window), or on the screen without one.
  explicit AboutWindow(const QWidget* owner = nullptr, QWidget* parent = nullptr);

  // The five lines of the read-only note below the labels, each ended by CR LF.
  static QString noteText();

 private:
  QTextEdit* noteText_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace ravenlog
