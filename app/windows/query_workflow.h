// What a query does: it reads the query panel, refuses input it cannot
// run (a message, and the cursor into the box at fault), runs the offline
// query, the online one or the transfer choice, records the history and
// shows the rows in the result view, sorted by departure and filtered as
// the filter row and the date strip say. The records and history panel's
// labels run their queries here too.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QLabel;
class QWidget;
class OnlineModes;
class QueryPanel;
class ResultFilterBar;
class ResultView;
class StatusLabel;
class TrainDetail;
class TransferWindow;
class WebChannels;
struct AppContext;
struct MainSettings;

class QueryWorkflow final : public QObject {
  Q_OBJECT
 public:
  // `settings` holds the histories (written through to the store);
  // `countLabel` shows the number of rows; messages go over `window`.
  QueryWorkflow(AppContext& ctx, MainSettings& settings, QueryPanel& panel, ResultView& view,
                ResultFilterBar& filters, OnlineModes& online, TrainDetail& detail, WebChannels& web,
                QLabel& countLabel, StatusLabel& status, QWidget& window);

  // "查  询": runs the panel's query; false when its input was refused.
  bool RunQuery();
  // Runs the transfer search for a journey and lets the user pick the change
  // station; returns when the list window closes (at once without candidates).
  void ShowTransferChoice(const std::string& from, const std::string& to);
  // Test hook: called with the transfer window just before it runs modally.
  std::function<void(TransferWindow&)> transferWindowHookForTest;

  // The display filter over the last complete answer: the filter row, the
  // exact-match check and, offline, the strip's day unless "全部" is checked.
  void ApplyResultFilter(bool inverted);
  // A press on the date strip (column -1 outside the days).
  void TravelDayChosen(int column);

  // The labels of the records and history panel.
  void ShowRecord(char mode);
  void RunStationPair(const std::string& from, const std::string& to);
  void RunTrainNumber(const std::string& number);
  void RunStation(const std::string& station);

  // The stations of the last offline query (GBK), for the filters.
  const std::string& QueryFromStation() const { return queryFrom_; }
  const std::string& QueryToStation() const { return queryTo_; }

 private:
  // The common end of every query: the rows shown, sorted and unfiltered.
  void FinishQuery(int mode);
  void ShowCount(int count);

  AppContext& ctx_;
  MainSettings& settings_;
  QueryPanel& panel_;
  ResultView& view_;
  ResultFilterBar& filters_;
  OnlineModes& online_;
  TrainDetail& detail_;
  WebChannels& web_;
  QLabel& countLabel_;
  StatusLabel& status_;
  QWidget& window_;
  std::string queryFrom_, queryTo_;
  // The answer the filters start from is in departure order (a query's,
  // not a record's).
  bool savedInDepartureOrder_ = false;
};
