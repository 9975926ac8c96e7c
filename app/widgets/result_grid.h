// The result grid: fourteen painted columns over the current rows of
// the result set. It holds no text of its own.
#pragma once

#include <QAbstractScrollArea>
#include <QPixmap>
#include <array>
#include <functional>

#include "widgets/result_grid_model.h"

class ResultGrid final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit ResultGrid(const ResultGridModel& model, QWidget* parent = nullptr);

  void SetColumnWidths(const std::array<int, ResultGridModel::kColumns>& widths);
  int ColumnWidth(int c) const { return widths_[static_cast<std::size_t>(c)]; }

  // Rows the grid has; at least `MinGridRows`.
  void SetRowCount(int rows);
  int RowCount() const { return rowCount_; }
  // Whole-row selection is switched on by the first query.
  void SetRowSelect(bool on);
  int CurrentRow() const { return current_; }
  void SetCurrentRow(int row);
  void ScrollToTop();
  int TopRow() const;

  // The row under a viewport point, or -1.
  int RowAt(int y) const;
  // Whether a point of the viewport lies over the buy icon of a row with data.
  bool OverBuyIcon(const QPoint& p) const;

  // The repaint every change of the rows ends with.
  void Refresh();

  std::function<void(int row, const QPoint& pos, Qt::MouseButton button)> onMouseUp;
  std::function<void(int row)> onDoubleClick;
  std::function<void()> onMouseMove;

  static QPixmap BuyIcon();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateScrollBar();
  int Pitch() const { return ResultGridModel::kRowHeight + 1; }

  const ResultGridModel& model_;
  std::array<int, ResultGridModel::kColumns> widths_{};
  int rowCount_ = 0;
  int current_ = 0;
  bool rowSelect_ = false;
};
