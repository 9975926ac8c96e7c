// Moving a borderless window by its title bar: the platform's own move when
// the window system offers one, otherwise the window follows the mouse.
#pragma once

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

class WindowDrag {
 public:
  // A left press in the title bar.
  void Press(QWidget& window, const QMouseEvent& e) {
    active_ = false;
    if (window.windowHandle() && window.windowHandle()->startSystemMove()) return;
    active_ = true;
    offset_ = e.globalPosition().toPoint() - window.frameGeometry().topLeft();
  }
  // True when the move was ours to make.
  bool Move(QWidget& window, const QMouseEvent& e) {
    if (!active_ || !(e.buttons() & Qt::LeftButton)) return false;
    window.move(e.globalPosition().toPoint() - offset_);
    return true;
  }
  void Release() { active_ = false; }
  bool Active() const { return active_; }

 private:
  bool active_ = false;
  QPoint offset_;
};
