#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTextEdit;

namespace ravenlog {

// Form2, the About window: fixed texts only. It deletes itself when closed.
class AboutWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AboutWindow(QWidget* parent = nullptr);

  // The five lines of Text1, each ended by CR LF.
  static QString noteText();

 protected:

 private:
  QTextEdit* text1_ = nullptr;
  QPushButton* command1_ = nullptr;
};

}  // namespace ravenlog
