// The station window: the stops of one train, drawn from the shared stop
// table, with the stretch where the train runs now marked.
#pragma once

#include <QAbstractScrollArea>
#include <array>
#include <functional>

#include "platform/settings.h"
#include "timetable/records.h"
#include "widgets/skinned_dialog.h"

class QLabel;
class QPushButton;
class QPrinter;
class FlatButton;
class UiServices;

// The grid of the stops: ten painted columns over the stop table.
class TrainStopsGrid final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kColumns = 10;
  static constexpr int kRowHeight = 19;

  TrainStopsGrid(const tt::TimetableDb& db, const tt::StopTable& stops, QWidget* parent = nullptr);
  void SetColumnWidths(const std::array<int, kColumns>& widths);
  int ColumnWidth(int c) const { return widths_[static_cast<std::size_t>(c)]; }
  void SetRowCount(int rows);
  int RowCount() const { return rows_; }
  void ScrollToTop();

  // The text a cell shows (GBK), empty below the last stop.
  std::string CellText(int row, int column) const;
  // The clock time the marking uses; tests set their own.
  std::function<QString()> now;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  const tt::TimetableDb& db_;
  const tt::StopTable& stops_;
  std::array<int, kColumns> widths_{};
  int rows_ = 0;
  int current_ = 0;
};

class TrainStopsWindow final : public SkinnedDialog {
  Q_OBJECT
 public:
  TrainStopsWindow(const tt::TimetableDb& db, const tt::StopTable& stops, SettingsBackend& settings, UiServices& ui,
                   QWidget* parent = nullptr);

  TrainStopsGrid* Grid() const { return grid_; }
  // The title: the train, its length and average speed.
  QLabel* TrainLabel() const { return trainLabel_; }
  // The bottom bar: the whole run, and the section of the journey.
  QLabel* WholeRunLabel() const { return wholeRunLabel_; }
  QLabel* SectionRunLabel() const { return sectionRunLabel_; }
  QPushButton* WidthButton() const { return widthButton_; }
  bool Wide() const { return wide_; }

  // Places the window beside the main window's result panel and shows it.
  void ShowBeside(const QWidget& mainWindow, int anchorLeft, int rows);

  // The narrow and the wide layout, kept in the settings.
  void ToggleWidth();
  // Prints the window as it shows, or with every stop.
  void PrintShown();
  void PrintAll();

  // Tests look at the image that goes to the printer.
  std::function<void(const QPixmap&)> printedImageForTest;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void ApplyLayout(bool wide);
  void PrintImage(QPrinter& printer);

  SettingsBackend& settings_;
  UiServices& ui_;
  bool printing_ = false;
  bool wide_ = false;
  TrainStopsGrid* grid_;
  QWidget* headingRow_;
  std::array<FlatButton*, TrainStopsGrid::kColumns> headings_{};
  QLabel* trainLabel_;
  QLabel* sectionCaption_;
  QLabel* sectionRunLabel_;
  QLabel* wholeCaption_;
  QLabel* wholeRunLabel_;
  QWidget* bottomSplit_;
  QPushButton* printButton_;
  QPushButton* printAllButton_;
  QPushButton* closeButton_;
  QPushButton* widthButton_;
  QPushButton* titleCloseButton_;
  QWidget* legend_;
  QLabel* legendText_;
};
