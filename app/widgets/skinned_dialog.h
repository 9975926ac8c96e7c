// A borderless dialog of the program: a title bar that moves the window, a
// bottom bar, the shared outline and Escape to close.
#pragma once

#include <QDialog>

#include "platform/window_drag.h"

class SkinnedDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTitleHeight = 25;

  SkinnedDialog(QWidget* parent, Qt::WindowFlags flags, int bottomBarHeight);

 protected:
  // Dragging `handle` (a caption or picture outside the title bar) moves the
  // window as the title bar does.
  void AddMoveHandle(QWidget* handle);
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The bottom bar is left out while the window prints itself.
  void SetBottomBarShown(bool shown) { bottomBarShown_ = shown; update(); }
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int bottomBarHeight_;
  bool bottomBarShown_ = true;
  WindowDrag drag_;
  QList<QWidget*> moveHandles_;
};
