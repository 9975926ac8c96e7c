// Rows of one height in the program's small lists (the typing lists, the
// station box's drop-down, the on-screen keyboard's stations): a line of
// the list's font with room above and below, so that no glyph touches the
// next row or is cut off.
#pragma once

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QStyledItemDelegate>

class ListRowDelegate final : public QStyledItemDelegate {
 public:
  // The row height for `font`.
  static int RowHeight(const QFont& font) { return QFontMetrics(font).height() + 6; }

  // Installs itself on `view`, its rows as high as the view's font asks.
  static ListRowDelegate* Install(QAbstractItemView& view) {
    auto* d = new ListRowDelegate(&view);
    view.setItemDelegate(d);
    d->FollowFont(view.font());
    return d;
  }
  void FollowFont(const QFont& font) { rowHeight_ = RowHeight(font); }
  int Height() const { return rowHeight_; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(rowHeight_);
    return s;
  }

 private:
  using QStyledItemDelegate::QStyledItemDelegate;
  int rowHeight_ = 16;
};
