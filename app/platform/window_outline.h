// The outline every borderless window of the program shares: the top
// corners cut off in small steps, the bottom corners square.
#pragma once

#include <QPolygon>
#include <QWidget>

inline QPolygon WindowOutline(int w, int h) {
  return QPolygon({QPoint(0, 4), QPoint(1, 3), QPoint(1, 2), QPoint(2, 1), QPoint(3, 1), QPoint(4, 0),
                   QPoint(w - 4, 0), QPoint(w - 3, 1), QPoint(w - 2, 1), QPoint(w - 1, 2), QPoint(w - 1, 3),
                   QPoint(w, 4), QPoint(w, h), QPoint(0, h), QPoint(0, 4)});
}

inline void ApplyWindowOutline(QWidget& w) { w.setMask(QRegion(WindowOutline(w.width(), w.height()), Qt::WindingFill)); }
