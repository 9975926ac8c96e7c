// The transfer list window: the stations where a journey can change trains,
// sortable by every column; a click shows the legs through the station in
// the main grid behind it. A second view, 换乘方案, lists the journeys the
// planner finds for the travel day, sortable by departure, arrival, total
// time and changes; a click shows a journey's trains in the grid.
#pragma once

#include "SkinnedDialog.h"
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

class TFrm_ZZZList final : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TFrm_ZZZList(QWidget* parent = nullptr);

  // Fills the list, shows the count and sorts by the total time. Stations
  // are listed, sorted and chosen by the names shown.
  void SetCandidates(std::vector<tt::TransferCandidate> candidates);

  // The journeys view. `plan` answers the journeys for the two change
  // times (minutes at one station, between two stations of one city); the
  // window asks it now and whenever the user changes a change time, and
  // then reports the times through onChangeTimes. `db` names the trains.
  using Planner = std::function<std::vector<tt::Journey>(int minChange, int cityChange)>;
  void SetPlanner(const tt::TimetableDb& db, Planner plan, int minChange, int cityChange);
  bool HasJourneys() const { return !journeys_.empty(); }
  bool HasCandidates() const { return !candidates_.empty(); }
  const std::vector<tt::Journey>& Journeys() const { return journeys_; }

  // Which list shows: the change stations (opened first when there are any)
  // or the journeys.
  void ShowJourneys(bool journeys);
  bool JourneysShown() const;

  QTreeWidget* LstV_ZZZ() const { return list_; }
  QTreeWidget* LstV_FA() const { return plans_; }
  QLabel* Lbl_Result() const { return lblResult_; }
  QLabel* Label2() const { return title_; }
  QPushButton* Btn_OK() const { return btnOK_; }
  QPushButton* Btn_Cancel() const { return btnCancel_; }
  QPushButton* Btn_ZZZ() const { return btnStations_; }
  QPushButton* Btn_FA() const { return btnPlans_; }
  QSpinBox* Sp_HC() const { return spChange_; }
  QSpinBox* Sp_TC() const { return spCityChange_; }

  // Column header click: descending when the column is the one last sorted
  // ascending, ascending otherwise. The remembered column lives for the run.
  void LstV_ZZZColumnClick(int column);
  void LstV_ZZZClick();
  // The journeys: header click on 出发, 到达, 总历时 or 换乘 (the same rule,
  // remembered per window); a click on a journey.
  void LstV_FAColumnClick(int column);
  void LstV_FAClick();
  void Btn_OKClick();
  static int LastSortedColumn() { return lastSorted_; }
  static void ResetLastSortedColumnForTest() { lastSorted_ = 0; }

  // Called with the trimmed caption of the clicked station.
  std::function<void(const std::string& station)> onChoose;
  // Called with the clicked journey.
  std::function<void(const tt::Journey& journey)> onChooseJourney;
  // Called when the user changed a change time.
  std::function<void(int minChange, int cityChange)> onChangeTimes;

 private:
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
  QTreeWidget* list_;
  QTreeWidget* plans_;
  QLabel* title_;
  QLabel* lblResult_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
  QPushButton* btnStations_;
  QPushButton* btnPlans_;
  QLabel* lblChange_;
  QSpinBox* spChange_;
  QLabel* lblCityChange_;
  QSpinBox* spCityChange_;
};

// Connects the journeys view of `window` to the planner of `ctx` for a
// journey from `from` to `to` (names as entered) on the day `monthDay`
// ("M.d", the date strip's day): change times from the settings, stored
// back when the user changes them; a chosen journey's trains become the
// current rows and `shown` gets their number.
void ConnectJourneyPlanner(TFrm_ZZZList& window, AppContext& ctx, const std::string& from, const std::string& to,
                           const std::string& monthDay, std::function<void(int rows)> shown);
