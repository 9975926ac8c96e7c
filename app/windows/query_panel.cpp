/*
 * Builds the query panel: three group boxes holding the entry boxes for between-stations,
 * train-number and station queries, plus the three mode radios, the direction button and the
 * forced-transfer check. Everything is placed at fixed coordinates that LayOut completes.
 * entryTarget_ holds the box last entered. EnterBox sets it when a box gains the focus, checks the
 * matching radio, calls onBoxEntered and shows the on-screen keyboard, whose callbacks from
 * AttachKeyboard then write toward that box. Query and StationInDirection read the boxes as GBK
 * text. The Enter handlers move the focus only when RunQuery returns true. Steps that need the
 * keyboard are skipped while keyboard_ is null.
 */
#include "windows/query_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QValidator>

#include "platform/text_codec.h"
#include "timetable/stations.h"
#include "widgets/clickable_label.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/station_box.h"

namespace {

// This is every group's width at creation; LayOut later resizes the train-number and station
// groups, so only the between-stations group keeps it.
constexpr int kFromGroupWidth = 360;

// Accepts what a train number can hold: letters, digits and "."; shown in upper case.
class TrainNumberValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Instead of rejecting input, validate rewrites it to the allowed characters and always accepts:
  // "g12-3a" becomes "G123A".
  State validate(QString& input, int&) const override {
    QString out;
    for (QChar c : input) {
      // The test for values below 128 drops non-ASCII letters and digits, which isLetterOrNumber
      // alone would keep.
      if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.'))) out += c.toUpper();
    }
    input = out;
    return Acceptable;
  }
};

// An empty hint gives the group no tooltip.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& hint) {
  auto* g = new QGroupBox(parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setToolTip(hint);
  g->resize(kFromGroupWidth, QueryPanel::kGroupHeight);
  return g;
}

}  // namespace

QueryPanel::QueryPanel(const tt::TimetableDb& db, QWidget* parent) : QWidget(parent), db_(db) {
  setObjectName(QStringLiteral("queryPanel"));
  betweenStationsGroup_ = MakeGroup(this, "betweenStationsGroup", QString());
  trainNumberGroup_ = MakeGroup(this, "trainNumberGroup", QStringLiteral("输入车次即可，支持模糊查询"));
  stationGroup_ = MakeGroup(this, "stationGroup", QStringLiteral("输入站名拼音首字母即可"));

  fromStationBox_ = new StationBox(db_, QStringLiteral("fromStationBox"), betweenStationsGroup_);
  fromStationBox_->setGeometry(12, 26, 140, 26);
  directionButton_ = new QPushButton(QStringLiteral("→"), betweenStationsGroup_);
  directionButton_->setObjectName(QStringLiteral("directionButton"));
  directionButton_->setGeometry(158, 26, 32, 26);
  toStationBox_ = new StationBox(db_, QStringLiteral("toStationBox"), betweenStationsGroup_);
  toStationBox_->setGeometry(196, 26, 140, 26);
  keyboardToggle_ = new ClickableLabel(QStringLiteral("⌨"), betweenStationsGroup_, [this] {
    // The keyboard writes into a station box of this group: the cursor goes there first.
    if (entryTarget_ != fromStationBox_ && entryTarget_ != toStationBox_) FocusBox(fromStationBox_);
    if (onKeyboardToggle) onKeyboardToggle();
  });
  keyboardToggle_->setObjectName(QStringLiteral("keyboardToggle"));
  keyboardToggle_->setToolTip(QStringLiteral("软键盘"));
  // This puts the toggle right of the to box, which ends at x 336, still inside the 360 px group.
  keyboardToggle_->setGeometry(338, 30, 20, 20);

  trainNumberBox_ = new QLineEdit(trainNumberGroup_);
  trainNumberBox_->setObjectName(QStringLiteral("trainNumberBox"));
  trainNumberBox_->resize(150, 28);
  trainNumberBox_->move(0, 25);
  QFont numberFont(QStringLiteral("Arial"));
  numberFont.setPixelSize(16);
  numberFont.setBold(true);
  trainNumberBox_->setFont(numberFont);

  stationQueryBox_ = new StationBox(db_, QStringLiteral("stationQueryBox"), stationGroup_);
  stationQueryBox_->resize(140, 26);
  stationQueryBox_->move(0, 26);

  betweenStationsRadio_ = new QRadioButton(QStringLiteral("站站查询 "), this);
  betweenStationsRadio_->setObjectName(QStringLiteral("betweenStationsRadio"));
  betweenStationsRadio_->setChecked(true);
  trainNumberRadio_ = new QRadioButton(QStringLiteral("车次查询"), this);
  trainNumberRadio_->setObjectName(QStringLiteral("trainNumberRadio"));
  stationRadio_ = new QRadioButton(QStringLiteral("车站所有车次查询"), this);
  stationRadio_->setObjectName(QStringLiteral("stationRadio"));
  auto* modes = new QButtonGroup(this);
  for (auto* r : {betweenStationsRadio_, trainNumberRadio_, stationRadio_}) {
    modes->addButton(r);
    r->setAutoFillBackground(true);
    r->adjustSize();
  }
  forceTransferCheck_ = new QCheckBox(QStringLiteral("强制中转  "), this);
  forceTransferCheck_->setObjectName(QStringLiteral("forceTransferCheck"));
  forceTransferCheck_->setAutoFillBackground(true);
  forceTransferCheck_->adjustSize();

  connect(directionButton_, &QPushButton::clicked, this, [this] { ReverseDirection(); });
  trainNumberBox_->setValidator(new TrainNumberValidator(trainNumberBox_));
  // The station boxes report focus through onFocus; the train-number box is a plain QLineEdit, so
  // its focus is caught by eventFilter instead.
  fromStationBox_->onFocus = [this] { EnterBox(fromStationBox_); };
  toStationBox_->onFocus = [this] { EnterBox(toStationBox_); };
  stationQueryBox_->onFocus = [this] { EnterBox(stationQueryBox_); };
  trainNumberBox_->installEventFilter(this);
  // Filters sit on the inner line edits so that a press into a box can bring the keyboard back.
  for (StationBox* b : {fromStationBox_, toStationBox_, stationQueryBox_}) b->lineEdit()->installEventFilter(this);
  // Enter in the from box moves on to the to box instead of running a query.
  fromStationBox_->onEnter = [this] { FocusBox(toStationBox_); };
  toStationBox_->onEnter = [this] {
    // The to box's text is selected and its popup closed before the query runs.
    toStationBox_->SelectAllText();
    toStationBox_->hidePopup();
    // After an input message the focus stays where the message put it.
    if (RunQuery()) FocusBox(fromStationBox_);
    if (keyboard_) keyboard_->hide();
  };
  stationQueryBox_->restoreCaretOnEnter = false;
  stationQueryBox_->onEnter = [this] {
    if (RunQuery()) FocusBox(stationQueryBox_);
  };
  connect(trainNumberBox_, &QLineEdit::returnPressed, this, [this] { RunQuery(); });

  // Each radio click moves the focus into its box; EnterBox then confirms the same radio.
  connect(betweenStationsRadio_, &QRadioButton::clicked, this, [this] { FocusBox(fromStationBox_); });
  connect(trainNumberRadio_, &QRadioButton::clicked, this, [this] { FocusBox(trainNumberBox_); });
  connect(stationRadio_, &QRadioButton::clicked, this, [this] { FocusBox(stationQueryBox_); });
  // A click on a group box puts the cursor into its box.
  for (QGroupBox* g : {betweenStationsGroup_, trainNumberGroup_, stationGroup_}) g->installEventFilter(this);
}

void QueryPanel::AttachKeyboard(OnScreenKeyboard& keyboard) {
  keyboard_ = &keyboard;
  // The on-screen keyboard writes into the box that last had the focus.
  keyboard_->onType = [this](const QString& key) {
    // Keys go to the train-number box when it is the target, and otherwise to the keyboard's own
    // filter box, not the station box. Trimming first drops edge spaces: " G1 " plus "2" gives
    // "G12".
    if (entryTarget_ == trainNumberBox_) {
      trainNumberBox_->setText(trainNumberBox_->text().trimmed() + key);
      // The cursor moves to the end with no selection.
      trainNumberBox_->end(false);
    } else {
      QLineEdit* e = keyboard_->FilterBox();
      e->setText(e->text().trimmed() + key);
      e->end(false);
    }
  };
  keyboard_->onBackspace = [this] {
    QLineEdit* e = entryTarget_ == trainNumberBox_ ? trainNumberBox_ : keyboard_->FilterBox();
    QString t = e->text();
    // Backspace removes the last character wherever the cursor is; empty text is left alone.
    if (!t.isEmpty()) e->setText(t.left(t.size() - 1));
  };
  // Clearing picks its target the same way onBackspace does.
  keyboard_->onClear = [this] { (entryTarget_ == trainNumberBox_ ? trainNumberBox_ : keyboard_->FilterBox())->clear(); };
  // After a query from the keyboard the cursor is back in the mode's box
  // (a refused query has put it into the box at fault), not wherever the
  // focus went when the keyboard closed.
  keyboard_->onFind = [this] {
    if (RunQuery()) FocusBoxWithoutKeyboard(nullptr);
  };
  // Closed while its own list had the cursor: back to the box it wrote into.
  keyboard_->onClosedWithFocus = [this] { FocusBoxWithoutKeyboard(entryTarget_); };
  keyboard_->onPickStation = [this](const QString& name) {
    // A picked name applies only when the target is a station box; for the train-number box, or no
    // target, it is ignored. The text colour is set to black.
    if (auto* box = qobject_cast<StationBox*>(entryTarget_)) {
      box->setEditText(name);
      QPalette p = box->palette();
      p.setColor(QPalette::Text, Qt::black);
      box->setPalette(p);
    }
  };
}

// ---------------------------------------------------------------- the query

tt::PanelMode QueryPanel::Mode() const {
  // With neither of the other radios checked, the mode is between-stations.
  if (trainNumberRadio_->isChecked()) return tt::PanelMode::kTrainNumber;
  if (stationRadio_->isChecked()) return tt::PanelMode::kStation;
  return tt::PanelMode::kBetweenStations;
}

// The direction is read from the button's arrow, which ReverseDirection flips.
bool QueryPanel::Reversed() const { return directionButton_->text() == QStringLiteral("←"); }

// Only the current mode's fields are filled; the rest keep PanelQuery's defaults.
tt::PanelQuery QueryPanel::Query() const {
  tt::PanelQuery q;
  q.mode = Mode();
  if (q.mode == tt::PanelMode::kBetweenStations) {
    // The text goes to GBK untrimmed here, while StationInDirection trims it.
    q.from = ToGbk(fromStationBox_->currentText());
    q.to = ToGbk(toStationBox_->currentText());
  } else if (q.mode == tt::PanelMode::kTrainNumber) {
    q.number = ToGbk(trainNumberBox_->text());
  } else {
    q.station = ToGbk(stationQueryBox_->currentText());
  }
  return q;
}

std::string QueryPanel::StationInDirection(bool departure) const {
  // When not reversed, the departure is the from box; when reversed, the departure is the to box
  // and the arrival the from box.
  StationBox* box = departure != Reversed() ? fromStationBox_ : toStationBox_;
  return tt::TrimPanelText(ToGbk(box->currentText()));
}

bool QueryPanel::HasBothStations() const {
  // Only emptiness after trimming is checked here, not whether the stations exist.
  return !fromStationBox_->TrimmedText().isEmpty() && !toStationBox_->TrimmedText().isEmpty();
}

// Identical stations count against the to box; any other error leaves the focus where it is.
void QueryPanel::FocusOnError(tt::PanelInputError error) {
  switch (error) {
    case tt::PanelInputError::kFromEmpty:
    case tt::PanelInputError::kFromUnknown: FocusBox(fromStationBox_); break;
    case tt::PanelInputError::kToEmpty:
    case tt::PanelInputError::kToUnknown:
    case tt::PanelInputError::kSameStations: FocusBox(toStationBox_); break;
    case tt::PanelInputError::kStationEmpty: FocusBox(stationQueryBox_); break;
    default: break;
  }
}

void QueryPanel::ReverseDirection() {
  // The arrow flips first, so a query run below already uses the new direction.
  directionButton_->setText(Reversed() ? QStringLiteral("→") : QStringLiteral("←"));
  // An unknown from station takes the focus first; with both known the query runs; a blank or
  // unknown to station gets the focus otherwise.
  if (!tt::StationExists(db_, tt::TrimPanelText(ToGbk(fromStationBox_->currentText())))) {
    FocusBox(fromStationBox_);
  } else if (tt::StationExists(db_, tt::TrimPanelText(ToGbk(toStationBox_->currentText())))) {
    RunQuery();
  } else {
    FocusBox(toStationBox_);
  }
}

// ---------------------------------------------------------------- entry

void QueryPanel::EnterBox(QWidget* box) {
  // entryTarget_ is set first because the keyboard callbacks and PlaceKeyboard read it.
  entryTarget_ = box;
  if (keyboard_) keyboard_->ClearStationSearch();
  // setChecked does not emit clicked, so the radios' focus handlers do not fire again from here.
  if (box == fromStationBox_ || box == toStationBox_) betweenStationsRadio_->setChecked(true);
  else if (box == trainNumberBox_) trainNumberRadio_->setChecked(true);
  else stationRadio_->setChecked(true);
  if (onBoxEntered) onBoxEntered(box);
  if (!keyboard_) return;
  PlaceKeyboard();
  // The keyboard shows only when it is enabled and not held shut by FocusBoxWithoutKeyboard.
  if (keyboardEnabled_ && !keepKeyboardShut_) {
    keyboard_->show();
    keyboard_->raise();
  }
}

void QueryPanel::FocusBoxWithoutKeyboard(QWidget* box) {
  // The rollback restores keepKeyboardShut_ on return, so only EnterBox calls made during this
  // focus change keep the keyboard shut.
  const QScopedValueRollback<bool> shut(keepKeyboardShut_, true);
  if (box) FocusBox(box);
  else FocusBoxOfMode();
}

void QueryPanel::PlaceKeyboard() {
  if (!keyboard_) return;
  // With no target yet, the keyboard goes over the between-stations group.
  QWidget* box = entryTarget_ ? entryTarget_ : fromStationBox_;
  QGroupBox* group = box == trainNumberBox_ ? trainNumberGroup_ : box == stationQueryBox_ ? stationGroup_ : betweenStationsGroup_;
  // The keyboard stands over the group, in the window's coordinates; over
  // the station group it keeps to the window's right edge.
  QWidget* window = parentWidget();
  const QPoint groupAt = group->mapTo(window, QPoint(0, 0));
  // The keyboard's bottom sits 5 px above the group. Over the station group, a 1000 px window
  // gives left = 1000 - kWidth - 10.
  const int left = box == stationQueryBox_ ? window->width() - OnScreenKeyboard::kWidth - 10 : groupAt.x();
  keyboard_->move(left, groupAt.y() - 5 - OnScreenKeyboard::kHeight);
}

void QueryPanel::FocusBox(QWidget* box) {
  // A station box focuses and selects itself. The train-number box is handled here, and any other
  // widget is ignored.
  if (auto* s = qobject_cast<StationBox*>(box)) {
    s->FocusAndSelectAll();
  } else if (box == trainNumberBox_) {
    trainNumberBox_->setFocus(Qt::OtherFocusReason);
    trainNumberBox_->selectAll();
  }
}

void QueryPanel::FocusBoxOfMode() {
  if (betweenStationsRadio_->isChecked()) FocusBox(fromStationBox_);
  else if (trainNumberRadio_->isChecked()) FocusBox(trainNumberBox_);
  else FocusBox(stationQueryBox_);
}

void QueryPanel::HideTypingLists() {
  for (StationBox* b : {fromStationBox_, toStationBox_, stationQueryBox_}) b->HideTypingList();
}

// The direction button and keyboard toggle are children of the between-stations group, so they are
// disabled along with it.
void QueryPanel::SetBusy(bool busy) {
  for (QWidget* w : {static_cast<QWidget*>(betweenStationsGroup_), static_cast<QWidget*>(trainNumberGroup_),
                     static_cast<QWidget*>(stationGroup_), static_cast<QWidget*>(betweenStationsRadio_),
                     static_cast<QWidget*>(trainNumberRadio_), static_cast<QWidget*>(stationRadio_)})
    w->setEnabled(!busy);
}

bool QueryPanel::eventFilter(QObject* watched, QEvent* e) {
  // This event is not consumed, so the box still receives its focus-in.
  if (watched == trainNumberBox_ && e->type() == QEvent::FocusIn) EnterBox(trainNumberBox_);
  // A click into the box that has the cursor brings the keyboard back.
  if (e->type() == QEvent::MouseButtonPress && keyboard_ && keyboardEnabled_ && keyboard_->isHidden()) {
    for (QWidget* box : {static_cast<QWidget*>(fromStationBox_), static_cast<QWidget*>(toStationBox_),
                         static_cast<QWidget*>(stationQueryBox_), static_cast<QWidget*>(trainNumberBox_)}) {
      const QWidget* edit = box == trainNumberBox_ ? box : static_cast<StationBox*>(box)->lineEdit();
      if (watched == edit && box == entryTarget_) {
        PlaceKeyboard();
        keyboard_->show();
        keyboard_->raise();
      }
    }
  }
  if (e->type() == QEvent::MouseButtonPress) {
    QWidget* box = watched == betweenStationsGroup_ ? static_cast<QWidget*>(fromStationBox_)
                   : watched == trainNumberGroup_   ? static_cast<QWidget*>(trainNumberBox_)
                   : watched == stationGroup_       ? static_cast<QWidget*>(stationQueryBox_)
                                                    : nullptr;
    if (box) {
      // EnterBox is also called directly because a box that already has the focus gets no new
      // focus-in.
      FocusBox(box);
      EnterBox(box);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- layout

void QueryPanel::LayOut(int width, int stationGroupWidth) {
  // The groups sit kRadioRise below the top, leaving room for the radios at y 0.
  const int top = kRadioRise;
  stationGroup_->resize(stationGroupWidth, stationGroup_->height());
  stationGroup_->move(width - stationGroupWidth, top);
  betweenStationsGroup_->move(0, top);
  const int fromWidth = betweenStationsGroup_->width();
  // With width 1000, a 200 px station group and a 360 px from group, the train-number group is 410
  // wide at x 375, leaving 15 px on each side.
  const int numberWidth = width - fromWidth - stationGroupWidth - 30;
  trainNumberGroup_->resize(numberWidth, trainNumberGroup_->height());
  trainNumberGroup_->move(fromWidth + (width - fromWidth - stationGroupWidth - numberWidth) / 2, top);

  // The mode radio buttons over the groups, above their boxes.
  betweenStationsRadio_->move(fromStationBox_->x(), 0);
  // The boxes are centred in their resized groups, and each radio takes its box's x.
  trainNumberBox_->move((trainNumberGroup_->width() - trainNumberBox_->width()) / 2, trainNumberBox_->y());
  trainNumberRadio_->move(trainNumberGroup_->x() + trainNumberBox_->x(), 0);
  stationQueryBox_->move((stationGroup_->width() - stationQueryBox_->width()) / 2, stationQueryBox_->y());
  stationRadio_->move(stationGroup_->x() + stationQueryBox_->x(), 0);

  for (StationBox* b : {fromStationBox_, toStationBox_, stationQueryBox_}) {
    QFont f = b->font();
    // The station boxes are set to 14 px type on every layout pass.
    f.setPixelSize(14);
    b->setFont(f);
  }
  // The forced-transfer check sits over the to-station.
  forceTransferCheck_->move(toStationBox_->x(), betweenStationsRadio_->y());
  for (QWidget* w : {static_cast<QWidget*>(betweenStationsRadio_), static_cast<QWidget*>(trainNumberRadio_),
                     static_cast<QWidget*>(stationRadio_), static_cast<QWidget*>(forceTransferCheck_)})
    w->raise();
  resize(width, top + kGroupHeight);
}
