// The query panel of the main window: the three query modes, each a radio
// button over its group box (from and to stations with the direction button
// and the keyboard toggle, the train number, the station), and the
// forced-transfer check. The on-screen keyboard writes into the box entered
// last. The panel reads the query; it does not run it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "query/dispatch.h"
#include "timetable/model.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class OnScreenKeyboard;
class StationBox;

class QueryPanel final : public QWidget {
  Q_OBJECT
 public:
  // The radio buttons stand this far above their group boxes.
  static constexpr int kRadioRise = 2;
  static constexpr int kGroupHeight = 68;

  QueryPanel(const tt::TimetableDb& db, QWidget* parent);
  // The on-screen keyboard, a child of the window over the result view,
  // writes into the box entered last.
  void AttachKeyboard(OnScreenKeyboard& keyboard);

  StationBox* FromStationBox() const { return fromStationBox_; }
  StationBox* ToStationBox() const { return toStationBox_; }
  StationBox* StationQueryBox() const { return stationQueryBox_; }
  QLineEdit* TrainNumberBox() const { return trainNumberBox_; }
  QPushButton* DirectionButton() const { return directionButton_; }
  QRadioButton* BetweenStationsRadio() const { return betweenStationsRadio_; }
  QRadioButton* TrainNumberRadio() const { return trainNumberRadio_; }
  QRadioButton* StationRadio() const { return stationRadio_; }
  QCheckBox* ForceTransferCheck() const { return forceTransferCheck_; }
  QGroupBox* BetweenStationsGroup() const { return betweenStationsGroup_; }
  QGroupBox* TrainNumberGroup() const { return trainNumberGroup_; }
  QGroupBox* StationGroup() const { return stationGroup_; }
  OnScreenKeyboard* Keyboard() const { return keyboard_; }

  // --- the query
  tt::PanelMode Mode() const;
  // The direction button shows "←": the journey runs from the to-box to the from-box.
  bool Reversed() const;
  // The query as the boxes hold it (GBK, untrimmed).
  tt::PanelQuery Query() const;
  // The trimmed station where the journey starts (departure) or ends, the
  // direction button taken into account.
  std::string StationInDirection(bool departure) const;
  // Both station boxes hold a name.
  bool HasBothStations() const;
  // After an input message: the cursor into the box at fault.
  void FocusOnError(tt::PanelInputError error);
  // The direction button: the arrow turns, then the query runs when both
  // stations exist (otherwise the cursor goes to the first unknown one).
  void ReverseDirection();

  // --- entry
  // The user entered a box: its mode is chosen and the keyboard moves over its group.
  void EnterBox(QWidget* box);
  // Focus given by the program: the box's whole text is selected.
  void FocusBox(QWidget* box);
  // The box of the chosen mode takes the focus.
  void FocusBoxOfMode();
  // The on-screen keyboard over the group of the box entered last.
  void PlaceKeyboard();
  void HideTypingLists();
  QWidget* EntryTarget() const { return entryTarget_; }
  // Whether the keyboard shows when a box is entered.
  void SetKeyboardEnabled(bool on) { keyboardEnabled_ = on; }
  bool KeyboardEnabled() const { return keyboardEnabled_; }
  // While a request is waited for, the boxes take no input.
  void SetBusy(bool busy);

  // Lays the groups out `width` wide, the station group `stationGroupWidth`
  // wide at the right.
  void LayOut(int width, int stationGroupWidth);
  // The top of the group boxes in the window.
  int GroupsTop() const { return y() + kRadioRise; }

  // Runs the query; false when its input was refused with a message.
  std::function<bool()> onQuery;
  // A box was entered (the price modes follow the query mode).
  std::function<void(QWidget* box)> onBoxEntered;
  // The keyboard toggle beside the to-station box was clicked.
  std::function<void()> onKeyboardToggle;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool RunQuery() { return onQuery ? onQuery() : false; }
  // `box` (the mode's box when null) takes the focus; the keyboard stays shut.
  void FocusBoxWithoutKeyboard(QWidget* box);

  const tt::TimetableDb& db_;
  OnScreenKeyboard* keyboard_ = nullptr;
  QWidget* entryTarget_ = nullptr;
  bool keyboardEnabled_ = false;
  bool keepKeyboardShut_ = false;

  QGroupBox* betweenStationsGroup_;
  QGroupBox* trainNumberGroup_;
  QGroupBox* stationGroup_;
  StationBox* fromStationBox_;
  QPushButton* directionButton_;
  StationBox* toStationBox_;
  QLabel* keyboardToggle_;
  QLineEdit* trainNumberBox_;
  StationBox* stationQueryBox_;
  QRadioButton* betweenStationsRadio_;
  QRadioButton* trainNumberRadio_;
  QRadioButton* stationRadio_;
  QCheckBox* forceTransferCheck_;
};
