// The on-screen keyboard: digit and letter keys, a filter box with its
// station list, and the control keys.
#pragma once

#include <QFrame>
#include <functional>

#include "timetable/model.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class OnScreenKeyboard final : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 160;

  OnScreenKeyboard(const tt::TimetableDb& db, QWidget* parent = nullptr);

  QLineEdit* FilterBox() const { return filterBox_; }
  QListWidget* StationList() const { return stationList_; }
  // The key whose caption is `caption` ("0".."9", "A".."Z", "<", "清 空", "查 询", "禁用软键盘", "×").
  QPushButton* Key(const QString& caption) const;

  // Empties the filter box and its list.
  void ClearStationSearch();

  // Actions the main window wires to its boxes.
  std::function<void(const QString&)> onType;     // a digit or letter key
  std::function<void()> onBackspace;               // "<"
  std::function<void()> onClear;                   // "清 空"
  std::function<void()> onFind;                    // "查 询"
  std::function<void()> onDisable;                 // "禁用软键盘"
  std::function<void(const QString&)> onPickStation;  // a station of the list was clicked
  // The keyboard closed while its filter box or list had the focus.
  std::function<void()> onClosedWithFocus;

  // Rebuilds the list from the filter text (no padding).
  void MatchFilter();

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  const tt::TimetableDb& db_;
  QLineEdit* filterBox_;
  QListWidget* stationList_;
};
