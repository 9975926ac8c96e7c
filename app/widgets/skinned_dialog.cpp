/*
 * Paints its own title bar and optional bottom bar on a frameless dialog, and lets the user drag
 * the window by the title bar or by any widget registered as a move handle. Both paths feed one
 * WindowDrag, which needs a press before moves shift the window. Escape rejects the dialog, and
 * each resize reapplies the window outline to the new size.
 */
#include "widgets/skinned_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/window_outline.h"

namespace {
const QColor kBar(0x4A, 0x6E, 0xA8);
const QColor kBarLight(0x7C, 0x9C, 0xCE);
}  // namespace

SkinnedDialog::SkinnedDialog(QWidget* parent, Qt::WindowFlags flags, int bottomBarHeight)
    : QDialog(parent, flags | Qt::FramelessWindowHint), bottomBarHeight_(bottomBarHeight) {
  // Qt deletes the dialog once it closes, so no pointer to it may be used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
}

void SkinnedDialog::AddMoveHandle(QWidget* handle) {
  moveHandles_ << handle;
  handle->installEventFilter(this);
}

bool SkinnedDialog::eventFilter(QObject* watched, QEvent* e) {
  if (watched->isWidgetType() && moveHandles_.contains(static_cast<QWidget*>(watched))) {
    auto* m = static_cast<QMouseEvent*>(e);
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        // Only a left press starts a drag; other buttons fall through to the normal handling.
        if (m->button() != Qt::LeftButton) break;
        drag_.Press(*this, *m);
        return true;
      case QEvent::MouseMove:
        // A move is swallowed only while the drag reports it moved the window; releases always
        // reach the handle as well.
        if (drag_.Move(*this, *m)) return true;
        break;
      case QEvent::MouseButtonRelease:
        drag_.Release();
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void SkinnedDialog::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void SkinnedDialog::mousePressEvent(QMouseEvent* e) {
  // The title bar moves the window.
  if (e->button() == Qt::LeftButton && e->position().y() < kTitleHeight) {
    drag_.Press(*this, *e);
    return;
  }
  QDialog::mousePressEvent(e);
}

void SkinnedDialog::mouseMoveEvent(QMouseEvent* e) {
  if (drag_.Move(*this, *e)) return;
  QDialog::mouseMoveEvent(e);
}

void SkinnedDialog::mouseReleaseEvent(QMouseEvent* e) {
  drag_.Release();
  QDialog::mouseReleaseEvent(e);
}

void SkinnedDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, kTitleHeight);
  g.setColorAt(0, kBarLight);
  g.setColorAt(1, kBar);
  p.fillRect(0, 0, width(), kTitleHeight, g);
  // The bottom bar covers the last bottomBarHeight_ pixels and is skipped while hidden.
  if (bottomBarShown_) p.fillRect(0, height() - bottomBarHeight_, width(), bottomBarHeight_, kBar);
}

void SkinnedDialog::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  ApplyWindowOutline(*this);
}
