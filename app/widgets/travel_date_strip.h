// The travel-date strip: the next 60 days in one painted row.
#pragma once

#include <QAbstractScrollArea>
#include <QDate>
#include <functional>

class TravelDateStrip final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kDays = 60;
  static constexpr int kColWidth = 42;
  static constexpr int kRowHeight = 31;

  explicit TravelDateStrip(QWidget* parent = nullptr);

  // The selected column (0 = today) and the travel date it stands for.
  int SelectedColumn() const { return selected_; }
  void SelectColumn(int col);
  QDate TravelDate() const;
  QString TravelDateRequestText() const { return TravelDate().toString(QStringLiteral("yyyy-MM-dd")); }

  // The "M.d" text the offline display filter reads.
  const QString& SelectedDateText() const { return selectedDateText_; }
  void SetSelectedDateText(const QString& t) { selectedDateText_ = t; }

  // The running days to mark, as the " M.d M.d" text of the chosen train; empty marks none.
  void SetMarkedDays(const QString& expansion);
  void ClearMarkedDays() { SetMarkedDays(QString()); }
  bool HasMarkedDays() const { return !marked_.isEmpty(); }

  int HoverColumn() const { return hover_; }
  void ClearHover();

  void ScrollToStart();
  void PageLeft();
  void PageRight();
  int ColumnAt(const QPoint& viewportPos) const;

  // What a day cell shows: "M.d" of today + column, and the weekday name.
  static QString UpperText(const QDate& today, int column);
  static QString LowerText(const QDate& today, int column);
  // Left edge of a text of `bytes` GBK bytes centred in a cell at `cellLeft`.
  static int TextLeft(int cellLeft, int bytes);
  // Whether the column's day is among the marked running days.
  bool IsMarked(int column) const;
  int FirstVisibleColumnOffset() const;

 signals:
  // A press on the strip, after the marks were cleared and, over a day, the
  // selection and the date text changed; `column` is -1 outside the days.
  void DayPressed(int column);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void UpdateScrollRange();
  int selected_ = 1;
  int hover_ = -1;
  QString selectedDateText_;
  QString marked_;  // " " + expansion + " "
};
