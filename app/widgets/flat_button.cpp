/*
 * Paints a QAbstractButton itself: a filled face, a one-pixel border and the caption centred. Each
 * setter stores its value and calls update(), so the next paintEvent uses it. enterEvent and
 * leaveEvent keep hover_ up to date so the face can be drawn lighter under the mouse.
 */
#include "widgets/flat_button.h"

#include <QPainter>

namespace {
const QColor kPressed(228, 225, 220);
const QColor kBorder(95, 95, 95);
}  // namespace

FlatButton::FlatButton(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
  setText(caption);
  setFocusPolicy(Qt::NoFocus);
}

void FlatButton::SetColour(const QColor& c) {
  colour_ = c;
  update();
}

void FlatButton::SetTextColour(const QColor& c) {
  textColour_ = c;
  update();
}

void FlatButton::SetPixelFont(int px, bool bold) {
  QFont f = font();
  f.setPixelSize(px);
  f.setBold(bold);
  setFont(f);
}

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A pressed button always shows kPressed; hover lightens the face by 6% (lighter(106)) only
  // while enabled and not down.
  QColor back = isDown() ? kPressed : colour_;
  if (hover_ && isEnabled() && !isDown()) back = back.lighter(106);
  // A disabled button keeps its caption colour (white on the mode buttons
  // stays readable); its face is dimmed a little instead.
  if (!isEnabled()) back = back.darker(112);
  p.fillRect(rect(), back);
  p.setPen(kBorder);
  // Shrinking by one pixel keeps the right and bottom border lines inside the widget.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  p.setPen(textColour_);
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, text());
}

void FlatButton::enterEvent(QEnterEvent* e) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void FlatButton::leaveEvent(QEvent* e) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}
