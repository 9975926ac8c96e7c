// Moving a borderless window by its title bar. A press only remembers where
// it happened; the move starts once the pointer has travelled the desktop's
// drag distance with the button still held, so that a click or a short tap
// never hands the pointer to the window system. The move is then the
// window system's own when it offers one, otherwise the window follows the
// pointer.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <functional>

class WindowDrag {
 public:
  // Asks the window system to move `window` with the pointer; false when it
  // cannot. Tests replace it to see when a move is handed over.
  static inline std::function<bool(QWidget& window)> startSystemMove = [](QWidget& window) {
    return window.windowHandle() && window.windowHandle()->startSystemMove();
  };

  // A left press where dragging moves the window.
  void Press(QWidget& window, const QMouseEvent& e) {
    pressed_ = true;
    following_ = false;
    pressAt_ = e.globalPosition().toPoint();
    offset_ = pressAt_ - window.frameGeometry().topLeft();
  }

  // A pointer move; true when it belonged to the drag (pressed here and the
  // button still held).
  bool Move(QWidget& window, const QMouseEvent& e) {
    if (!pressed_) return false;
    if (!(e.buttons() & Qt::LeftButton)) {
      Release();
      return false;
    }
    const QPoint at = e.globalPosition().toPoint();
    if (!following_) {
      if ((at - pressAt_).manhattanLength() < QApplication::startDragDistance()) return true;
      if (startSystemMove && startSystemMove(window)) {
        // The window system has the pointer until the button comes up.
        Release();
        return true;
      }
      following_ = true;
    }
    window.move(at - offset_);
    return true;
  }

  void Release() {
    pressed_ = false;
    following_ = false;
  }
  // Pressed, the move not yet handed on or finished.
  bool Pressed() const { return pressed_; }

 private:
  bool pressed_ = false;
  bool following_ = false;
  QPoint pressAt_;
  QPoint offset_;
};
