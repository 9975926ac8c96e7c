// The three price modes over the seat columns: the offline reference fares,
// and the remaining tickets and fares the ticketing service answers for the
// journey in the query panel on the day chosen in the date strip. The
// service is asked through the session of the application context, on a
// worker thread while the window waits (Escape cancels); the status bar says
// that it works, and why when it did not answer.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QWidget;
class QueryPanel;
class ResponsiveFetch;
class ResultView;
class StatusLabel;
class TrainDetail;
struct AppContext;

class OnlineModes final : public QObject {
  Q_OBJECT
 public:
  // Wires the three mode buttons of `view`. Messages go over `window`.
  OnlineModes(AppContext& ctx, QueryPanel& panel, ResultView& view, ResponsiveFetch& fetch, StatusLabel& status,
              TrainDetail& detail, QWidget& window);

  // "离线票价": back to the offline fares; a journey in the panel is asked again.
  void ShowOfflineFares();
  // "在线余票": the remaining tickets of the journey in the panel.
  void ShowOnlineTickets();
  // "在线票价": the fares of the online rows, one request per row.
  void ShowOnlineFares();
  // Fills the result set with the remaining tickets of the panel's journey.
  // Without an answer the result set is empty and the status bar says why.
  void RunOnlineTicketQuery();
  // A box of the query panel was entered: the modes its query mode allows.
  void BoxEntered(QWidget* box);

  // Runs the query of the panel (set by the window).
  std::function<void()> runQuery;
  // The journey asked for (GBK names), before the request goes out.
  std::function<void(const std::string& from, const std::string& to)> onJourneyAsked;

 private:
  AppContext& ctx_;
  QueryPanel& panel_;
  ResultView& view_;
  ResponsiveFetch& fetch_;
  StatusLabel& status_;
  TrainDetail& detail_;
  QWidget& window_;
  bool firstOnlineQueryDone_ = false;
};
