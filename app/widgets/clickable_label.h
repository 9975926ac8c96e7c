// A label that reports left clicks: the title-bar buttons, the keyboard
// toggle and the app links stand in for the skinned images with it. The
// press is the label's own: it never reaches the window behind it (where a
// press in the title bar would begin a window move).
#pragma once

#include <QLabel>
#include <QMouseEvent>
#include <functional>

class ClickableLabel final : public QLabel {
 public:
  ClickableLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) e->accept();
    else QLabel::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};
