// Input as a person gives it. Every helper here delivers real mouse events
// (press and release at a point of the widget under the pointer) and leaves
// the rest to the widgets: none calls a handler.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "widgets/result_grid.h"
#include "widgets/travel_date_strip.h"

// A left click at `at` (the middle of the widget when not given).
inline void ClickAt(QWidget* w, QPoint at = QPoint()) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at.isNull() ? w->rect().center() : at);
  QTest::qWait(5);
}

// A left double click at `at`: press, release, press, double click, release.
inline void DoubleClickAt(QWidget* w, QPoint at) {
  QTest::mouseDClick(w, Qt::LeftButton, {}, at);
  QTest::qWait(5);
}

// The menu that `opener` pops up, then its item `item`, each clicked where
// it is drawn; an item of a submenu is reached through the submenu's entry.
inline void ChooseMenuItem(QWidget* opener, QMenu* menu, QAction* item) {
  QAction* submenuItem = nullptr;
  if (!menu->actions().contains(item))
    for (QAction* a : menu->actions())
      if (a->menu() && a->menu()->actions().contains(item)) submenuItem = a;
  QVERIFY2(menu->actions().contains(item) || submenuItem, qPrintable(item->text() + QStringLiteral(" is on no menu")));
  ClickAt(opener);
  QTRY_VERIFY(menu->isVisible());
  if (submenuItem) {
    ClickAt(menu, menu->actionGeometry(submenuItem).center());
    QMenu* submenu = submenuItem->menu();
    QTRY_VERIFY(submenu->isVisible());
    ClickAt(submenu, submenu->actionGeometry(item).center());
  } else {
    ClickAt(menu, menu->actionGeometry(item).center());
  }
  QTRY_VERIFY(!menu->isVisible());
}

// The point of the result grid's viewport over `row`, away from the buy
// icon; a null point when the row is not on screen.
inline QPoint GridRowPoint(const ResultGrid* grid, int row) {
  for (int y = 0; y < grid->viewport()->height(); ++y)
    if (grid->RowAt(y) == row) return QPoint(grid->viewport()->width() / 2, y + 5);
  return {};
}

// The point of the date strip's viewport at which a click picks `column`.
inline QPoint DayPoint(const TravelDateStrip* strip, int column) {
  for (int x = 0; x < strip->viewport()->width(); ++x)
    if (strip->ColumnAt(QPoint(x, 10)) == column) return QPoint(x + 3, 10);
  return {};
}
