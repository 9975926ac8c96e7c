// The transfer list window: the stations where a journey can change trains,
// sortable by every column; a click shows the legs through the station in
// the main grid behind it.
#pragma once

#include "SkinnedDialog.h"
#include <functional>
#include <vector>

#include "query/transfer.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class TFrm_ZZZList final : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit TFrm_ZZZList(QWidget* parent = nullptr);

  // Fills the list, shows the count and sorts by the total time.
  void SetCandidates(std::vector<tt::TransferCandidate> candidates);

  QTreeWidget* LstV_ZZZ() const { return list_; }
  QLabel* Lbl_Result() const { return lblResult_; }
  QPushButton* Btn_OK() const { return btnOK_; }
  QPushButton* Btn_Cancel() const { return btnCancel_; }

  // Column header click: descending when the column is the one last sorted
  // ascending, ascending otherwise. The remembered column lives for the run.
  void LstV_ZZZColumnClick(int column);
  void LstV_ZZZClick();
  void Btn_OKClick();
  static int LastSortedColumn() { return lastSorted_; }
  static void ResetLastSortedColumnForTest() { lastSorted_ = 0; }

  // Called with the trimmed caption of the clicked station.
  std::function<void(const std::string& station)> onChoose;

 private:
  void Fill();

  static inline int lastSorted_ = 0;
  std::vector<tt::TransferCandidate> candidates_;
  QTreeWidget* list_;
  QLabel* title_;
  QLabel* lblResult_;
  QPushButton* btnOK_;
  QPushButton* btnCancel_;
};
