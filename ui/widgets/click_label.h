#pragma once

#include <QLabel>

namespace ravenlog {

// A label that reports a click (a press and a release of the left button inside it). Like any label
// it takes no focus; given a focus policy it takes the keyboard as well: Space (pressed and
// released), Enter and Return click it, and a focus frame shows while it has the focus.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
  bool spacePressed_ = false;
};

}  // namespace ravenlog
