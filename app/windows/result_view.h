// The result view of the main window: the travel-date strip with its "全部"
// check, the headers over the grid (a click on a column header sorts by it),
// the three price-mode buttons over the seat columns, and the grid of the
// current rows. The records and history panel and the ticket-agent pane
// open over its seat columns.
#pragma once

#include <QWidget>
#include <array>

#include "widgets/price_mode.h"
#include "widgets/result_grid_model.h"

class QCheckBox;
class QPushButton;
class QTimer;
class FlatButton;
class HistoryPanel;
class ResultGrid;
class TravelDateStrip;

class ResultView final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 19;
  static constexpr int kDayStripHeight = 32;

  ResultView(tt::ResultSet& results, const tt::TimetableDb& db, QWidget* parent);

  ResultGrid* Grid() const { return grid_; }
  const ResultGridModel& GridModel() const { return gridModel_; }
  TravelDateStrip* DateStrip() const { return dateStrip_; }
  // Unchecked, the offline rows are kept to the trains of the strip's day.
  QCheckBox* AllDaysCheck() const { return allDaysCheck_; }
  // The header over a grid column (0 .. 13), the two headers over the train
  // and the journey columns, and the three price-mode buttons over the seats.
  FlatButton* ColumnHeader(int column) const { return columnHeaders_[static_cast<std::size_t>(column)]; }
  FlatButton* TrainGroupHeader() const { return trainGroupHeader_; }
  FlatButton* JourneyGroupHeader() const { return journeyGroupHeader_; }
  FlatButton* OfflineFaresButton() const { return offlineFaresButton_; }
  FlatButton* OnlineTicketsButton() const { return onlineTicketsButton_; }
  FlatButton* OnlineFaresButton() const { return onlineFaresButton_; }
  // The train records and recent queries, over the seat columns.
  HistoryPanel* History() const { return history_; }

  // Lays the view out `width` wide with `height` pixels from its top to the
  // query panel: header widths follow the width, the grid takes the whole
  // rows that fit.
  void LayOut(int width, int height);
  // At creation the rows are counted without the date strip; the count
  // stands until the next layout.
  void SetCreationRows(int height);
  // The fewest rows the grid has: those that fill it, and one more.
  int MinGridRows() const { return minGridRows_; }
  // The grid has `rows` rows, at least MinGridRows.
  void SetRowCount(int rows);

  // --- sorting
  void ResetSortHeaders();
  // A click on a column header (0 .. 13): sorts by it, the other way on the next click.
  void SortByColumn(int column);
  // A new result: sorted by departure.
  void MarkSortedByDeparture();
  // No result: the departure header without its arrow.
  void ClearDepartureMark();

  // --- price modes
  PriceMode CurrentPriceMode() const { return priceMode_; }
  void SetPriceMode(PriceMode mode);
  // One step of the start-up animation of the price-mode buttons.
  void AnimatePriceModes();
  int PriceModeAnimationSteps() const { return priceModeAnimationSteps_; }

  // --- the panes over the seat columns
  int SeatColumnsLeft() const;
  int PriceButtonsWidth() const;
  // The grid narrowed to the columns left of a pane over the seats, and
  // back to all its columns when the pane closes.
  void NarrowGridBesideSidePane();
  void WidenGrid();
  // The records and history panel slides open over the seat columns, or shut.
  void OpenSidePanel();
  void ShutSidePanel();

 private:
  std::array<FlatButton*, 4> SeatHeaders() const;

  tt::ResultSet& results_;
  PriceMode priceMode_ = PriceMode::OfflineFares;
  ResultGridModel gridModel_;
  int minGridRows_ = 17;
  std::array<bool, ResultGridModel::kColumns> sortFlags_{};
  // The column widths and the grid's width of the last layout.
  std::array<int, ResultGridModel::kColumns> laidOutColumns_{};
  int laidOutGridWidth_ = 0;
  bool fareSortFlag_ = false;  // one direction flag for all fare columns
  QTimer* priceModeAnimation_ = nullptr;
  int priceModeAnimationSteps_ = 0;

  QCheckBox* allDaysCheck_;
  TravelDateStrip* dateStrip_;
  QPushButton* earlierDaysButton_;
  QPushButton* laterDaysButton_;
  std::array<FlatButton*, ResultGridModel::kColumns> columnHeaders_{};
  FlatButton* trainGroupHeader_ = nullptr;
  FlatButton* journeyGroupHeader_ = nullptr;
  FlatButton* offlineFaresButton_ = nullptr;
  FlatButton* onlineTicketsButton_ = nullptr;
  FlatButton* onlineFaresButton_ = nullptr;
  ResultGrid* grid_;
  HistoryPanel* history_;
};
