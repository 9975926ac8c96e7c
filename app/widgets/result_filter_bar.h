// The row of display filters under the query panel: which trains of the
// result show (全部, 始发, 终到, 始发终到, 过路车, 动车, 高铁, DG车, Z车,
// TK.其余车) and "站名精确匹配".
#pragma once

#include <QWidget>
#include <array>
#include <string>

class QCheckBox;
class QRadioButton;

class ResultFilterBar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFilters = 10;

  explicit ResultFilterBar(QWidget* parent = nullptr);

  QRadioButton* FilterButton(int i) const { return buttons_[static_cast<std::size_t>(i)]; }
  QCheckBox* ExactMatchCheck() const { return exactMatch_; }

  // The code of the chosen filter ("All" for 全部) and whether the station
  // names must match exactly.
  const std::string& Code() const { return code_; }
  bool ExactMatch() const;

  // Back to 全部 without exact matching, as a new result starts.
  void Reset();

  // Lays the filters out in a row at most `maxWidth` wide where it can:
  // the gaps between them narrow before anything overlaps.
  void LayOut(int maxWidth);
  // The width of the row with the narrowest gaps.
  int MinimumWidth() const;

 signals:
  // The user chose a filter or clicked the exact-match check.
  void Changed();

 private:
  // The row's width with `gap` pixels between the filters.
  int RowWidth(int gap) const;
  std::array<QRadioButton*, kFilters> buttons_{};
  QCheckBox* exactMatch_;
  std::string code_ = "All";
};
