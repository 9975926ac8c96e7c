// The transfer list window: the stations where a journey can change trains,
// sortable by every column; a click shows the legs through the station in
// the main grid behind it. A second view, 换乘方案, lists the journeys the
// planner finds for the travel day, sortable by departure, arrival, total
// time and changes; a click shows a journey's trains in the grid.
#pragma once

#include "widgets/skinned_dialog.h"
#include <functional>
#include <string>
#include <vector>

#include "query/planner.h"
#include "query/transfer.h"

class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;
struct AppContext;

class TransferWindow final : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TransferWindow(QWidget* parent = nullptr);

  // Fills the list, shows the count and sorts by the total time. Stations
  // are listed, sorted and chosen by the names shown.
  void SetCandidates(const tt::TimetableDb& db, std::vector<tt::TransferCandidate> candidates);

  // The journeys view. `plan` answers the journeys for the two change
  // times (minutes at one station, between two stations of one city); the
  // window asks it now and whenever the user changes a change time, and
  // then reports the times through onChangeTimes. `db` names the trains.
  using Planner = std::function<std::vector<tt::Journey>(int minChange, int cityChange)>;
  void SetPlanner(const tt::TimetableDb& db, Planner plan, int minChange, int cityChange);
  bool HasJourneys() const { return !journeys_.empty(); }
  bool HasCandidates() const { return !candidates_.empty(); }
  const std::vector<tt::Journey>& Journeys() const { return journeys_; }

  // The day the journeys are for ("M.d"); the journeys view names it.
  void SetTravelDay(const QString& monthDay);

  // Which list shows: the change stations (opened first when there are any)
  // or the journeys.
  void ShowJourneys(bool journeys);
  bool JourneysShown() const;

  QTreeWidget* StationList() const { return stationList_; }
  QTreeWidget* JourneyList() const { return journeyList_; }
  QLabel* CountLabel() const { return countLabel_; }
  QLabel* TitleLabel() const { return title_; }
  QPushButton* OkButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QPushButton* StationsViewButton() const { return stationsViewButton_; }
  QPushButton* JourneysViewButton() const { return journeysViewButton_; }
  // The change times of the journeys: at one station, between two stations of a city.
  QSpinBox* ChangeMinutesBox() const { return changeMinutesBox_; }
  QSpinBox* CityChangeMinutesBox() const { return cityChangeMinutesBox_; }

  // Column header click: descending when the column is the one last sorted
  // ascending, ascending otherwise. The remembered column lives for the run.
  void SortStationList(int column);
  void ChooseStation();
  // The journeys: header click on 出发, 到达, 总历时 or 换乘 (the same rule,
  // remembered per window); a click on a journey.
  void SortJourneyList(int column);
  void ChooseJourney();
  // "确 定": chooses the selected row of the view shown and closes.
  void Confirm();
  static int LastSortedColumn() { return lastSorted_; }
  static void ResetLastSortedColumnForTest() { lastSorted_ = 0; }

  // Called with the trimmed caption of the clicked station.
  std::function<void(const std::string& station)> onChoose;
  // Called with the clicked journey.
  std::function<void(const tt::Journey& journey)> onChooseJourney;
  // Called when the user changed a change time.
  std::function<void(int minChange, int cityChange)> onChangeTimes;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QString JourneysTitle() const;
  void Fill();
  void FillJourneys();
  void Replan();
  void ShowCount();

  static inline int lastSorted_ = 0;
  std::vector<tt::TransferCandidate> candidates_;
  std::vector<tt::Journey> journeys_;
  const tt::TimetableDb* db_ = nullptr;
  Planner plan_;
  // The journeys' order: the column sorted last (-1: the planner's order,
  // by departure) and its direction.
  int sortColumn_ = -1;
  bool sortDescending_ = false;
  QString travelDay_;
  // The lists are being refilled: their current rows change by themselves.
  bool filling_ = false;
  QTreeWidget* stationList_;
  QTreeWidget* journeyList_;
  QLabel* title_;
  QLabel* countLabel_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
  QPushButton* stationsViewButton_;
  QPushButton* journeysViewButton_;
  QLabel* changeCaption_;
  QSpinBox* changeMinutesBox_;
  QLabel* cityChangeCaption_;
  QSpinBox* cityChangeMinutesBox_;
};

// Connects the journeys view of `window` to the planner of `ctx` for a
// journey from `from` to `to` (names as entered) on the day `monthDay`
// ("M.d", the date strip's day): change times from the settings, stored
// back when the user changes them; a chosen journey's trains become the
// current rows and `shown` gets their number.
void ConnectJourneyPlanner(TransferWindow& window, AppContext& ctx, const std::string& from, const std::string& to,
                           const std::string& monthDay, std::function<void(int rows)> shown);
