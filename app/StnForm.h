// The station window: the stops of one train, drawn from the shared stop
// table, with the stretch where the train runs now marked.
#pragma once

#include <QAbstractScrollArea>
#include <array>
#include <functional>

#include "Settings.h"
#include "SkinnedDialog.h"
#include "timetable/records.h"

class QLabel;
class QPushButton;
class QPrinter;
class FlatButton;
class UiServices;

// The grid SG_Stn: ten painted columns over the stop table.
class TSG_Stn final : public QAbstractScrollArea {
  Q_OBJECT
 public:
  static constexpr int kColumns = 10;
  static constexpr int kRowHeight = 19;

  explicit TSG_Stn(const tt::StopTable& stops, QWidget* parent = nullptr);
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
  const tt::StopTable& stops_;
  std::array<int, kColumns> widths_{};
  int rows_ = 0;
  int current_ = 0;
};

class TFrm_Stn final : public SkinnedDialog {
  Q_OBJECT
 public:
  TFrm_Stn(const tt::StopTable& stops, SettingsBackend& settings, UiServices& ui, QWidget* parent = nullptr);

  TSG_Stn* SG_Stn() const { return grid_; }
  QLabel* Lbl_CC() const { return lblCC_; }
  QLabel* Lbl_QCYX() const { return lblQCYX_; }
  QLabel* Lbl_QJYX() const { return lblQJYX_; }
  QPushButton* Btn_Size() const { return btnSize_; }
  bool Wide() const { return wide_; }

  // Places the window beside the main window's result panel and shows it.
  void ShowBeside(const QWidget& mainWindow, int anchorLeft, int rows);

  void Btn_SizeClick();
  void Btn_PrintClick();
  void Btn_PrintAllClick();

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
  TSG_Stn* grid_;
  QWidget* pnl_;
  std::array<FlatButton*, TSG_Stn::kColumns> headings_{};
  QLabel* lblCC_;
  QLabel* lblQJ_;
  QLabel* lblQJYX_;
  QLabel* lblQC_;
  QLabel* lblQCYX_;
  QWidget* imgSplit_;
  QPushButton* btnPrint_;
  QPushButton* btnPrintAll_;
  QPushButton* btnClose_;
  QPushButton* btnSize_;
  QPushButton* imgClose_;
  QWidget* legend_;
  QLabel* legendText_;
};
