// A row of the result grid opened: the train's stops in the train-stops
// window (asked of the ticketing service for an online row, while the window
// waits and the status bar says so) with its
// running days marked in the date strip, or the partner's booking page when
// the click was on the row's buy icon.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "timetable/results.h"

class QWidget;
class ResponsiveFetch;
class ResultView;
class StatusLabel;
class TrainStopsWindow;
struct AppContext;
struct MainSettings;

class TrainDetail final : public QObject {
  Q_OBJECT
 public:
  // The stops window opens beside `window`; `settings` says which click
  // opens it; `status` tells of the online stops.
  TrainDetail(AppContext& ctx, ResultView& view, ResponsiveFetch& fetch, StatusLabel& status,
              const MainSettings& settings, QWidget& window);

  // The grid's clicks: a single click opens the detail (or the booking page
  // over the buy icon) in the single-click mode, a double click in the
  // double-click mode.
  void GridClicked(int row, const QPoint& pos, Qt::MouseButton button);
  void GridDoubleClicked(int row);
  // The stops of the grid's current row.
  void ShowTrainDetail();
  void OpenBookingPage();
  TrainStopsWindow* StopsWindow() const;
  void CloseStopsWindow();

 private:
  TrainStopsWindow& Window();
  void ShowOnlineStops(const tt::ResultRow& row, int anchorLeft);

  AppContext& ctx_;
  ResultView& view_;
  ResponsiveFetch& fetch_;
  StatusLabel& status_;
  const MainSettings& settings_;
  QWidget& window_;
  QPointer<TrainStopsWindow> stopsWindow_;
};
