// The query panel of the main window: the query button and its three modes,
// the direction button, the display filters, the sort headers, the price
// modes and the entry boxes with the on-screen keyboard.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include "platform/clock.h"
#include "widgets/travel_date_strip.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "windows/main_window.h"
#include "platform/responsive_fetch.h"
#include "widgets/result_grid.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/station_box.h"
#include "platform/text_codec.h"
#include "windows/train_stops_window.h"
#include "web/web_channels.h"
#include "windows/transfer_window.h"
#include "query/dispatch.h"
#include "query/filter.h"
#include "query/sort.h"
#include "query/transfer.h"
#include "query/detail.h"
#include "online/workflow.h"

namespace {


// The captions of the text-sorted headers without a sort mark.
const char16_t* const kSortCaptions[ResultGridModel::kTextSortColumns] = {
    u"车次", u"始发站", u"终点站", u"列车类型", u"发站", u"发时", u"到站", u"到时", u"里程", u"历时"};

// Returns the unmarked caption of a text-sorted header. The table is indexed without a bounds
// check, so callers must pass a column below kTextSortColumns.
QString Caption(int column) { return QString::fromUtf16(kSortCaptions[column]); }

// Reads the mode from the radio buttons in a fixed order: the train-number radio wins over the
// station radio. When neither is checked the result is between-stations, so that mode is also the
// fallback.
tt::PanelMode ModeOf(const MainWindow& w) {
  if (w.TrainNumberRadio()->isChecked()) return tt::PanelMode::kTrainNumber;
  if (w.StationRadio()->isChecked()) return tt::PanelMode::kStation;
  return tt::PanelMode::kBetweenStations;
}

// Accepts what a train number can hold: letters, digits and "."; shown in upper case.
class TrainNumberValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  // Rebuilds the text from its ASCII letters, digits and dots, upper-casing each one, and replaces
  // the input with the result. Other characters are dropped rather than rejected, so the state is
  // always Acceptable. For example, "g12-a" becomes "G12A". The cursor position argument is
  // ignored.
  State validate(QString& input, int&) const override {
    QString out;
    for (QChar c : input) {
      if (c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.'))) out += c.toUpper();
    }
    input = out;
    return Acceptable;
  }
};

}  // namespace

// ---------------------------------------------------------------- start-up

void MainWindow::OnFirstShow() {
  // If loading fails, the UI reports the exception text and start-up carries on with whatever
  // settings_ already held, so the menu checks, keyboard, grid and date strip are still set up.
  try {
    settings_ = LoadMainSettings(*ctx_.settings);
  } catch (const std::exception& e) {
    ctx_.ui->Fail(this, QString::fromLocal8Bit(e.what()));
  }
  UpdateMenuChecks();
  // The keyboard stays visible only when the setting is exactly "1"; any other value hides it.
  if (settings_.softKeyboard != "1") keyboard_->hide();
  grid_->ScrollToTop();
  // Selects the strip's second column and labels it with today's month and day. The focus then
  // goes to the departure box, so typing can start at once.
  dateStrip_->SelectColumn(1);
  dateStrip_->ScrollToStart();
  dateStrip_->SetSelectedDateText(MonthDayText(Clock::Today()));
  fromStationBox_->setFocus();
}

// Connects the entry boxes, mode radios, date strip, grid and on-screen keyboard to the query
// methods. Each focus hook goes through EnterBox, which records entryTarget_, the box that the
// keyboard's callbacks write into.
void MainWindow::WireEntry() {
  trainNumberBox_->setValidator(new TrainNumberValidator(trainNumberBox_));
  fromStationBox_->onFocus = [this] { EnterBox(fromStationBox_); };
  toStationBox_->onFocus = [this] { EnterBox(toStationBox_); };
  stationQueryBox_->onFocus = [this] { EnterBox(stationQueryBox_); };
  // The train-number box is a line edit without an onFocus hook, so this window is installed as
  // its event filter and eventFilter receives its events.
  trainNumberBox_->installEventFilter(this);
  // Enter in the departure box only moves on to the destination box; Enter in the destination box
  // runs the query.
  fromStationBox_->onEnter = [this] { FocusBox(toStationBox_); };
  // Before the query the destination text is selected and its popup closed. Afterwards the focus
  // returns to the departure box unless RunQuery rejected the input, because a rejection has
  // already focused the box at fault.
  toStationBox_->onEnter = [this] {
    toStationBox_->SelectAllText();
    toStationBox_->hidePopup();
    RunQuery();
    // After an input message the focus stays where the message put it.
    if (!lastQueryRejected_) FocusBox(fromStationBox_);
    keyboard_->hide();
  };
  // The station box does not put its caret back on Enter; after an accepted query the focus
  // returns to the same box.
  stationQueryBox_->restoreCaretOnEnter = false;
  stationQueryBox_->onEnter = [this] {
    RunQuery();
    if (!lastQueryRejected_) FocusBox(stationQueryBox_);
  };
  connect(trainNumberBox_, &QLineEdit::returnPressed, this, [this] { RunQuery(); });

  // Clicking a mode radio focuses that mode's box. The box's focus handling then sets the radio
  // and the price buttons through EnterBox.
  connect(betweenStationsRadio_, &QRadioButton::clicked, this, [this] { FocusBox(fromStationBox_); });
  connect(trainNumberRadio_, &QRadioButton::clicked, this, [this] { FocusBox(trainNumberBox_); });
  connect(stationRadio_, &QRadioButton::clicked, this, [this] { FocusBox(stationQueryBox_); });

  // A day press closes the stops window. A real day (col >= 0) clears "all days", so the filter
  // narrows to that day. In offline-fares mode the rows are only filtered again. Otherwise, with
  // both stations filled, a new date reruns the online-tickets query. In online-fares mode it
  // switches to online tickets, and that switch reruns the query itself.
  connect(dateStrip_, &TravelDateStrip::DayPressed, this, [this](int col) {
    grid_->Refresh();
    CloseStopsWindow();
    if (col >= 0 && allDaysCheck_->isChecked()) {
      allDaysCheck_->setChecked(false);
      ApplyResultFilter(false);
    }
    if (priceMode_ == PriceMode::OfflineFares) {
      ApplyResultFilter(false);
      grid_->Refresh();
    } else if (!fromStationBox_->TrimmedText().isEmpty() && !toStationBox_->TrimmedText().isEmpty()) {
      // A new travel date asks the ticketing service again.
      if (priceMode_ == PriceMode::OnlineTickets) RunQuery();
      else ShowOnlineTickets();
    }
  });

  // Both handlers act only in the click mode that settings_.click selects: "0" for a single click,
  // "1" for a double click.
  grid_->onMouseUp = [this](int row, const QPoint& pos, Qt::MouseButton b) { GridClicked(row, pos, b); };
  grid_->onDoubleClick = [this](int row) { GridDoubleClicked(row); };

  // The on-screen keyboard writes into the box that last had the focus.
  keyboard_->onType = [this](const QString& key) {
    // Keys meant for the train-number box are appended to its trimmed text and the cursor is moved
    // to the end, so "G1" plus "2" gives "G12". Every other target types into the keyboard's own
    // filter box, not into the station box.
    if (entryTarget_ == trainNumberBox_) {
      trainNumberBox_->setText(trainNumberBox_->text().trimmed() + key);
      trainNumberBox_->end(false);
    } else {
      QLineEdit* e = keyboard_->FilterBox();
      e->setText(e->text().trimmed() + key);
      e->end(false);
    }
  };
  // Removes the last character of the same target as onType; on empty text it does nothing.
  keyboard_->onBackspace = [this] {
    QLineEdit* e = entryTarget_ == trainNumberBox_ ? trainNumberBox_ : keyboard_->FilterBox();
    QString t = e->text();
    if (!t.isEmpty()) e->setText(t.left(t.size() - 1));
  };
  keyboard_->onClear = [this] { (entryTarget_ == trainNumberBox_ ? trainNumberBox_ : keyboard_->FilterBox())->clear(); };
  keyboard_->onFind = [this] { RunQuery(); };
  keyboard_->onDisable = [this] { SetSoftKeyboard(false); };
  // A station picked on the keyboard fills the target only when that target is a StationBox. The
  // train-number line edit is left unchanged. The text colour is set back to black.
  keyboard_->onPickStation = [this](const QString& name) {
    if (auto* box = qobject_cast<StationBox*>(entryTarget_)) {
      box->setEditText(name);
      QPalette p = box->palette();
      p.setColor(QPalette::Text, Qt::black);
      box->setPalette(p);
    }
  };
}

// Records the box as the keyboard's target, clears the keyboard's station search and checks the
// radio of the box's mode. Only the between-stations boxes enable online tickets. The keyboard is
// placed 5 pixels above the box's group and lined up with its left edge. For the station box it is
// pushed to the window's right edge with a 10-pixel margin; for example, a width of 1000 and a
// kWidth of 600 give a left of 390.
void MainWindow::EnterBox(QWidget* box) {
  entryTarget_ = box;
  keyboard_->ClearStationSearch();
  QGroupBox* group = box == trainNumberBox_ ? trainNumberGroup_ : box == stationQueryBox_ ? stationGroup_ : betweenStationsGroup_;
  int left = group->x();
  if (box == fromStationBox_ || box == toStationBox_) {
    betweenStationsRadio_->setChecked(true);
    onlineTicketsButton_->setEnabled(true);
    if (box == fromStationBox_) {
      // Online fares are offered only when the first result row has a train and a non-empty
      // decoded online field. rows[0] is read unchecked, so the result table must hold at least
      // one row here.
      const auto& row0 = ctx_.results.rows[0];
      onlineFaresButton_->setEnabled(!row0[tt::kFieldTrain].empty() &&
                          !tt::DecodeStoredText(row0[tt::kFieldOnline1]).empty());
    }
  } else if (box == trainNumberBox_) {
    trainNumberRadio_->setChecked(true);
    // Train-number and station modes switch to offline fares and disable both online price
    // buttons.
    ShowOfflineFares();
    onlineTicketsButton_->setEnabled(false);
    onlineFaresButton_->setEnabled(false);
  } else {
    stationRadio_->setChecked(true);
    left = width() - OnScreenKeyboard::kWidth - 10;
    onlineTicketsButton_->setEnabled(false);
    onlineFaresButton_->setEnabled(false);
    ShowOfflineFares();
    onlineTicketsButton_->setEnabled(false);
    onlineFaresButton_->setEnabled(false);
  }
  keyboard_->move(left, group->y() - 5 - OnScreenKeyboard::kHeight);
  // Positioning happens every time, but the keyboard appears only when the setting is "1".
  if (settings_.softKeyboard == "1") {
    keyboard_->show();
    keyboard_->raise();
  }
}

// Stores "1" or "0", shows or hides the keyboard, refreshes the menu checks and saves the value
// under "SoftKeyboard". OnFirstShow and EnterBox later read the same field.
void MainWindow::SetSoftKeyboard(bool on) {
  settings_.softKeyboard = on ? "1" : "0";
  if (on) {
    keyboard_->show();
    keyboard_->raise();
  } else {
    keyboard_->hide();
  }
  UpdateMenuChecks();
  WriteSetting(*ctx_.settings, "SoftKeyboard", settings_.softKeyboard);
}

// ---------------------------------------------------------------- queries

void MainWindow::RunQuery() {
  // The rejection flag is reset first because the Enter handlers read it after this call to decide
  // where the focus goes.
  lastQueryRejected_ = false;
  HideTypingLists();
  ShowStatus(QString());
  // Common start.
  dateStrip_->ClearMarkedDays();
  CloseStopsWindow();
  grid_->SetRowSelect(true);

  // Train-number and station modes force offline fares up front, so only a between-stations query
  // can take the online path below.
  const tt::PanelMode mode = ModeOf(*this);
  tt::PanelQuery q;
  q.mode = mode;
  // A "←" on the direction button marks a reversed query. The input is checked as typed and
  // swapped only after the check passes.
  const bool reversed = directionButton_->text() == QStringLiteral("←");
  if (mode == tt::PanelMode::kBetweenStations) {
    q.from = ToGbk(fromStationBox_->currentText());
    q.to = ToGbk(toStationBox_->currentText());
  } else if (mode == tt::PanelMode::kTrainNumber) {
    SetPriceMode(PriceMode::OfflineFares);
    q.number = ToGbk(trainNumberBox_->text());
  } else {
    SetPriceMode(PriceMode::OfflineFares);
    q.station = ToGbk(stationQueryBox_->currentText());
  }

  // A failed check warns with the core's message and focuses the box at fault. Returning skips
  // FinishQuery, so the previous rows and count stay on screen.
  const tt::PanelInputCheck check = tt::CheckPanelInput(ctx_.db, q);
  if (check.error != tt::PanelInputError::kNone) {
    lastQueryRejected_ = true;
    ctx_.ui->Warn(this, FromGbk(check.message));
    switch (check.error) {
      case tt::PanelInputError::kFromEmpty:
      case tt::PanelInputError::kFromUnknown: FocusBox(fromStationBox_); break;
      case tt::PanelInputError::kToEmpty:
      case tt::PanelInputError::kToUnknown:
      case tt::PanelInputError::kSameStations: FocusBox(toStationBox_); break;
      case tt::PanelInputError::kStationEmpty: FocusBox(stationQueryBox_); break;
      default: break;
    }
    return;
  }

  int found = 0;
  if (mode == tt::PanelMode::kBetweenStations) {
    if (reversed) std::swap(q.from, q.to);
    // In either online mode the query goes to the ticketing service. RunOnlineTicketQuery reads,
    // trims and swaps the boxes itself.
    if (priceMode_ != PriceMode::OfflineFares) {
      RunOnlineTicketQuery();
      FinishQuery(static_cast<int>(mode));
      return;
    }
    // The forced-transfer option skips the direct lookup and opens the transfer chooser instead.
    if (forceTransferCheck_->isChecked()) {
      ShowTransferChoice(q.from, q.to);
      FinishQuery(static_cast<int>(mode));
      return;
    }
    web_->ShowJourneyAdvert(q.from, q.to);
    // queryFrom_ and queryTo_ feed ApplyResultFilter's station options; station mode sets both to
    // the one station.
    queryFrom_ = q.from;
    queryTo_ = q.to;
    found = tt::QueryBetweenStations(ctx_.db, ctx_.results, ctx_.stops, q.from, q.to);
    ctx_.results.resultCount = found;
    if (found > 0) {
      // Only a query that found rows enters the history. PrependHistory puts the "from to" pair
      // first and the list is saved under "ZZ"; train numbers are saved under "CC" and stations
      // under "CZ".
      settings_.stationPairHistory = PrependHistory(q.from + " " + q.to, settings_.stationPairHistory);
      WriteSetting(*ctx_.settings, "ZZ", settings_.stationPairHistory);
    }
  } else if (mode == tt::PanelMode::kTrainNumber) {
    found = tt::QueryTrainNumber(ctx_.db, ctx_.results, ctx_.stops, q.number);
    ctx_.results.resultCount = found;
    if (found > 0) {
      settings_.trainNumberHistory = PrependHistory(q.number, settings_.trainNumberHistory);
      WriteSetting(*ctx_.settings, "CC", settings_.trainNumberHistory);
    }
  } else {
    web_->ShowStationAdvert(q.station);
    queryFrom_ = q.station;
    queryTo_ = q.station;
    found = tt::QueryStation(ctx_.db, ctx_.results, ctx_.stops, q.station);
    ctx_.results.resultCount = found;
    if (found > 0) {
      settings_.stationHistory = PrependHistory(q.station, settings_.stationHistory);
      WriteSetting(*ctx_.settings, "CZ", settings_.stationHistory);
    }
  }
  // Every offline result is sorted up by departure as text, which matches the "发时↓" mark that
  // FinishQuery puts on header 5.
  tt::SortResults(ctx_.results, tt::kFieldDeparture, "UP", "Str");
  if (mode == tt::PanelMode::kTrainNumber) web_->ShowTrainNumberAdvert();
  // A between-stations query with no direct train opens the transfer chooser before finishing.
  if (mode == tt::PanelMode::kBetweenStations && found == 0) ShowTransferChoice(q.from, q.to);
  FinishQuery(static_cast<int>(mode));
}

// Finds candidate transfer stations and builds a modal TransferWindow. Its journey planner and its
// station choice both report their row count through showRows, which updates resultCount, the
// count label and the grid. With no candidates and no planned journeys, the window is deleted and
// the user is told so.
void MainWindow::ShowTransferChoice(const std::string& from, const std::string& to) {
  tt::TransferStations found = tt::FindTransferStations(ctx_.db, from, to);
  auto* w = new TransferWindow(this);
  auto showRows = [this](int count) {
    ctx_.results.resultCount = count;
    resultCountLabel_->setText(QStringLiteral("查询结果：") + QString::number(count));
    resultCountLabel_->adjustSize();
    grid_->SetRowCount(std::max(count, minGridRows_));
    grid_->Refresh();
  };
  // The planned journeys of the day chosen in the date strip, a second view.
  ConnectJourneyPlanner(*w, ctx_, from, to, ToGbk(dateStrip_->SelectedDateText()), showRows);
  if (found.candidates.empty() && !w->HasJourneys()) {
    delete w;
    ctx_.ui->Inform(this, QStringLiteral("信息提示"), QStringLiteral("两地间没有可以直接中转的车站。"));
    grid_->Refresh();
    columnHeaders_[5]->setText(QStringLiteral("发时"));
    return;
  }
  grid_->Refresh();
  w->SetCandidates(std::move(found.candidates));
  // The journeys view opens first only when there are no candidate stations.
  w->ShowJourneys(!w->HasCandidates());
  // The legs are built from the boxes' current trimmed text, swapped when the direction reads "←".
  // They therefore follow the direction at the moment of the choice, not at the moment the window
  // opened.
  w->onChoose = [this, showRows](const std::string& station) {
    const bool reversed = directionButton_->text() == QStringLiteral("←");
    const std::string boxFrom = tt::TrimPanelText(ToGbk(fromStationBox_->currentText()));
    const std::string boxTo = tt::TrimPanelText(ToGbk(toStationBox_->currentText()));
    showRows(reversed ? tt::BuildTransferLegs(ctx_.db, ctx_.results, ctx_.stops, boxTo, boxFrom, station)
                      : tt::BuildTransferLegs(ctx_.db, ctx_.results, ctx_.stops, boxFrom, boxTo, station));
  };
  // Centred on the main window.
  w->move(geometry().center() - QPoint(w->width() / 2, w->height() / 2));
  // The hook runs before exec, so a test can drive the modal window.
  if (transferWindowHookForTest) transferWindowHookForTest(*w);
  w->exec();
}

// When rows exist, they are copied to the saved results, the stop table is cleared and header 5 is
// marked as sorted. In every case the filter goes back to the first button and "All" and exact
// match is cleared. ApplyResultFilter then recounts, so the label ends at the filtered count. The
// grid keeps at least minGridRows_ rows: 3 results with a minimum of 20 show 20 rows.
// Between-stations focus is left to the caller.
void MainWindow::FinishQuery(int mode) {
  const int count = ctx_.results.resultCount;
  if (count < 1) {
    columnHeaders_[5]->setText(QStringLiteral("发时"));
  } else {
    tt::CopyToSavedResults(ctx_.results);
    tt::ClearStopTable(ctx_.stops);
    ResetSortHeaders();
    columnHeaders_[5]->setText(QStringLiteral("发时↓"));
    columnHeaders_[5]->SetColour(kHeaderSortedColour);
  }
  filters_[0]->setChecked(true);
  exactMatchCheck_->setChecked(false);
  resultCountLabel_->setText(QStringLiteral("查询结果：") + QString::number(count));
  resultCountLabel_->adjustSize();
  grid_->SetRowCount(std::max(count, minGridRows_));
  resultFilter_ = "All";
  ApplyResultFilter(false);
  grid_->ScrollToTop();
  grid_->Refresh();
  const auto m = static_cast<tt::PanelMode>(mode);
  if (m == tt::PanelMode::kTrainNumber) FocusBox(trainNumberBox_);
  else if (m == tt::PanelMode::kStation) FocusBox(stationQueryBox_);
  keyboard_->hide();
  historyPanel_->hide();
}

// Flips the arrow, then runs the query only when both stations exist. Otherwise it focuses the
// first unknown box, checking the departure box first.
void MainWindow::ReverseDirection() {
  directionButton_->setText(directionButton_->text() == QStringLiteral("→") ? QStringLiteral("←") : QStringLiteral("→"));
  if (!tt::StationExists(ctx_.db, tt::TrimPanelText(ToGbk(fromStationBox_->currentText())))) {
    FocusBox(fromStationBox_);
  } else if (tt::StationExists(ctx_.db, tt::TrimPanelText(ToGbk(toStationBox_->currentText())))) {
    RunQuery();
  } else {
    FocusBox(toStationBox_);
  }
}

// Stores the filter code (FinishQuery sets "All") and filters the rows again.
void MainWindow::SetFilter(const std::string& code) {
  resultFilter_ = code;
  ApplyResultFilter(false);
}

// inverted flips the exact-match box for this call only: checked plus inverted gives a non-exact
// match. The running day is restricted only when "all days" is unchecked and the mode is offline
// fares; otherwise the day is left empty.
void MainWindow::ApplyResultFilter(bool inverted) {
  tt::ResultFilterOptions o;
  o.code = resultFilter_;
  o.exact = exactMatchCheck_->isChecked() != inverted;
  o.mode = ModeOf(*this);
  o.fromStation = queryFrom_;
  o.toStation = queryTo_;
  std::string day;
  if (!allDaysCheck_->isChecked() && priceMode_ == PriceMode::OfflineFares)
    day = ToGbk(dateStrip_->SelectedDateText());
  o.runningDay = day;
  const int count = tt::ApplyResultFilter(ctx_.db, ctx_.results, o);
  resultCountLabel_->setText(QStringLiteral("查询结果：") + QString::number(count));
  resultCountLabel_->adjustSize();
  grid_->SetRowCount(std::max(count, minGridRows_));
  grid_->ScrollToTop();
  grid_->Refresh();
}

// ---------------------------------------------------------------- headers and price modes

void MainWindow::ResetSortHeaders() {
  // Restores each text-sorted header to its plain caption, the rest colour and a 12-pixel font.
  // This leaves at most one sort mark after SortByColumn.
  for (int c = 0; c < ResultGridModel::kTextSortColumns; ++c) {
    FlatButton* b = columnHeaders_[static_cast<std::size_t>(c)];
    b->setText(Caption(c));
    b->SetColour(kHeaderRestColour);
    b->SetPixelFont(12, false);
  }
  // A fare sort's arrow goes with the other sort marks.
  offlineFaresButton_->setText(QStringLiteral("离线票价"));
}

// Columns outside [0, kSortColumns) are ignored. The field is column + 1, so column 0 sorts field
// 1. Each text column has its own toggle in sortFlags_: the first click sorts DOWN and shows "↑",
// the next sorts UP and shows "↓". The distance column sorts as Float and the rest as strings. All
// seat columns share priceFlag_ and put their arrow on the offline-fares button.
void MainWindow::SortByColumn(int column) {
  if (column < 0 || column >= ResultGridModel::kSortColumns) return;
  const bool seat = column >= ResultGridModel::kFirstSeatColumn;
  // In the online-tickets mode the first two seat columns do not sort.
  if (seat && column < ResultGridModel::kFirstSeatColumn + 2 && priceMode_ == PriceMode::OnlineTickets) return;
  ResetSortHeaders();
  const int field = column + 1;
  if (!seat) {
    FlatButton* b = columnHeaders_[static_cast<std::size_t>(column)];
    b->SetColour(kHeaderSortedColour);
    const char* kind = column == ResultGridModel::kDistanceColumn ? "Float" : "Str";
    bool& flag = sortFlags_[static_cast<std::size_t>(column)];
    if (!flag) {
      tt::SortResults(ctx_.results, field, "DOWN", kind);
      b->setText(Caption(column) + QStringLiteral("↑"));
    } else {
      tt::SortResults(ctx_.results, field, "UP", kind);
      b->setText(Caption(column) + QStringLiteral("↓"));
    }
    flag = !flag;
  } else {
    if (!priceFlag_) {
      tt::SortResults(ctx_.results, field, "DOWN", "Float");
      offlineFaresButton_->setText(QStringLiteral("参考票价↑"));
    } else {
      tt::SortResults(ctx_.results, field, "UP", "Float");
      offlineFaresButton_->setText(QStringLiteral("参考票价↓"));
    }
    priceFlag_ = !priceFlag_;
  }
  grid_->Refresh();
}

// Colours every seat header with the mode's colour and gives the three mode buttons their own
// fixed colours, which undoes AnimatePriceModes' idle colour. Headers 12 and 13 get berth captions
// in offline fares and in online tickets; online fares leaves whatever was last set.
void MainWindow::SetPriceMode(PriceMode mode) {
  priceMode_ = mode;
  const int colour = PriceModeColour(mode);
  for (FlatButton* b : SeatHeaders()) b->SetColour(FromBgr(colour));
  offlineFaresButton_->SetColour(FromBgr(kOfflineFaresColour));
  onlineTicketsButton_->SetColour(FromBgr(kOnlineTicketsColour));
  onlineFaresButton_->SetColour(FromBgr(kOnlineFaresColour));
  if (mode == PriceMode::OfflineFares) {
    columnHeaders_[12]->setText(QStringLiteral("硬卧中"));
    columnHeaders_[13]->setText(QStringLiteral("软卧下"));
  } else if (mode == PriceMode::OnlineTickets) {
    columnHeaders_[12]->setText(QStringLiteral("硬卧"));
    columnHeaders_[13]->setText(QStringLiteral("软卧"));
  }
  grid_->Refresh();
}

// Re-enables the transfer and all-days options and disables online fares. A query reruns only in
// between-stations mode with both boxes filled.
void MainWindow::ShowOfflineFares() {
  forceTransferCheck_->setEnabled(true);
  allDaysCheck_->setEnabled(true);
  onlineFaresButton_->setEnabled(false);
  SetPriceMode(PriceMode::OfflineFares);
  if (betweenStationsRadio_->isChecked() && !fromStationBox_->TrimmedText().isEmpty() && !toStationBox_->TrimmedText().isEmpty())
    RunQuery();
}

// Disables the offline-only options. A query reruns whenever both boxes have text; the mode radio
// is not checked.
void MainWindow::ShowOnlineTickets() {
  forceTransferCheck_->setEnabled(false);
  allDaysCheck_->setEnabled(false);
  onlineFaresButton_->setEnabled(true);
  SetPriceMode(PriceMode::OnlineTickets);
  if (!fromStationBox_->TrimmedText().isEmpty() && !toStationBox_->TrimmedText().isEmpty()) {
    CloseStopsWindow();
    RunQuery();
  }
}

// Online fares drop back to online tickets. The boxes are trimmed and swapped when reversed, and
// the query runs between Begin and End of the fetch. Cancellation is read before End. The help
// message appears only after the first asked query that returned no rows and was not cancelled.
// firstOnlineQueryDone_ is set by any asked query, so the message never appears after the first
// such query.
void MainWindow::RunOnlineTicketQuery() {
  if (priceMode_ == PriceMode::OnlineFares) SetPriceMode(PriceMode::OnlineTickets);
  const bool reversed = directionButton_->text() == QStringLiteral("←");
  std::string d = tt::TrimPanelText(ToGbk(fromStationBox_->currentText()));
  std::string a = tt::TrimPanelText(ToGbk(toStationBox_->currentText()));
  if (reversed) std::swap(d, a);
  web_->ShowJourneyAdvert(d, a);
  // The request time is local time as text in "yyyy-MM-ddTHH:mm:ss" form.
  const std::string timeText = Clock::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
  onlineFetch_->Begin();
  const tt::OnlineTicketOutcome out = tt::QueryRemainingTicketsBetween(
      onlineFetch_->AsFetcher(), ctx_.hosts, d, a, dateStrip_->TravelDateRequestText().toStdString(), timeText, ctx_.results);
  const bool cancelled = onlineFetch_->Cancelled();
  onlineFetch_->End();
  // Without a usable answer the grid is empty; the status bar says why, every time.
  if (out.rows == 0) {
    ShowStatus(cancelled ? QStringLiteral("已取消联网查询。")
                         : QStringLiteral("售票网站没有应答，未能查到余票，请稍后再试。"));
  } else {
    ShowStatus(QString());
  }
  if (out.asked && out.rows == 0 && !firstOnlineQueryDone_ && !cancelled)
    ctx_.ui->Inform(this, QStringLiteral("无法看到余票？"),
                    QStringLiteral("1、到12306首页下载安装《根证书》；\r\n2、查询日期所有列车已出发；\r\n3、网络故障；"));
  if (out.asked) firstOnlineQueryDone_ = true;
}

// Empty text shows the default notice, so ShowStatus(QString()) restores it.
void MainWindow::ShowStatus(const QString& text) {
  statusLabel_->setText(text.isEmpty() ? QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快.") : text);
  statusLabel_->adjustSize();
}

// Enables or disables the listed query controls together, so they are never left half-enabled.
void MainWindow::SetQueryControlsBusy(bool busy) {
  for (QWidget* w : {resultPanel_, static_cast<QWidget*>(betweenStationsGroup_), static_cast<QWidget*>(trainNumberGroup_), static_cast<QWidget*>(stationGroup_),
                     filterBar_, static_cast<QWidget*>(queryButton_), static_cast<QWidget*>(advancedButton_),
                     static_cast<QWidget*>(betweenStationsRadio_), static_cast<QWidget*>(trainNumberRadio_), static_cast<QWidget*>(stationRadio_),
                     static_cast<QWidget*>(keyboard_)})
    w->setEnabled(!busy);
}

// Fares are fetched only for rows that came from the ticketing service. Otherwise it first
// switches to online tickets, which may rerun the query. Online-fares mode is set at the end in
// both cases.
void MainWindow::ShowOnlineFares() {
  forceTransferCheck_->setEnabled(false);
  CloseStopsWindow();
  if (tt::RowsAreOnline(ctx_.results)) {
    onlineFetch_->Begin();
    tt::QueryOnlineFares(onlineFetch_->AsFetcher(), ctx_.hosts, dateStrip_->TravelDateRequestText().toStdString(), ctx_.results);
    onlineFetch_->End();
  } else {
    ShowOnlineTickets();
  }
  grid_->Refresh();
  SetPriceMode(PriceMode::OnlineFares);
}

// Each call is one step. Steps 0 to 7 light one mode button in turn by step % 3, so step 4 lights
// index 1. Headers 10 and 11 show class captions only while index 0 is lit. From step 8 on, all
// three buttons get their own colours and the timer stops. The counter still increases on every
// call.
void MainWindow::AnimatePriceModes() {
  const QColor idle = FromBgr(12576511);
  FlatButton* modes[3] = {offlineFaresButton_, onlineTicketsButton_, onlineFaresButton_};
  const int own[3] = {kOfflineFaresColour, kOnlineTicketsColour, kOnlineFaresColour};
  if (priceModeAnimationSteps_ <= 7) {
    const int lit = priceModeAnimationSteps_ % 3;
    for (int i = 0; i < 3; ++i) {
      modes[i]->SetColour(i == lit ? FromBgr(own[i]) : idle);
      modes[i]->SetTextColour(i == lit ? QColor(Qt::white) : QColor(Qt::black));
    }
    columnHeaders_[10]->setText(lit == 0 ? QStringLiteral("二等") : QStringLiteral("硬座"));
    columnHeaders_[11]->setText(lit == 0 ? QStringLiteral("一等") : QStringLiteral("软座"));
  } else {
    for (int i = 0; i < 3; ++i) {
      modes[i]->SetColour(FromBgr(own[i]));
      modes[i]->SetTextColour(Qt::white);
    }
    if (priceModeAnimation_) priceModeAnimation_->stop();
  }
  ++priceModeAnimationSteps_;
}

// ---------------------------------------------------------------- train detail

void MainWindow::GridClicked(int, const QPoint&, Qt::MouseButton button) {
  // Acts only on a left click, a row in range, a row with a train or an online field, and
  // single-click mode "0". The cursor shape decides between the booking page and the stops.
  if (button != Qt::LeftButton) return;
  const int row = grid_->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  if (r[tt::kFieldTrain].empty() && r[tt::kFieldOnline3].empty()) return;
  if (settings_.click != "0") return;
  // The grid shows the hand pointer while the mouse is over a buy icon.
  if (grid_->viewport()->cursor().shape() == Qt::PointingHandCursor) OpenBookingPage();
  else ShowTrainDetail();
}

// Marked days are cleared on every double click, even when double-click mode is off.
void MainWindow::GridDoubleClicked(int) {
  dateStrip_->ClearMarkedDays();
  if (settings_.click != "1") return;
  const int row = grid_->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  if (!r[tt::kFieldOnline3].empty() || !r[tt::kFieldTrain].empty()) ShowTrainDetail();
}

// Closes the stops window if one exists. ShowTrainDetail creates it only while stopsWindow_ is
// null.
void MainWindow::CloseStopsWindow() {
  if (stopsWindow_) stopsWindow_->close();
}

// Online rows fetch their stops from the service. Offline rows use FillOfflineDetail, where
// d.train < 0 means no match, and mark the train's running days in the date strip. The window
// opens beside this one at header 2's x with at least 18 rows: a lastStop of 24 gives 25 rows, a
// lastStop of 5 gives 18.
void MainWindow::ShowTrainDetail() {
  const int row = grid_->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  if (tt::IsOnlineRow(r)) {
    onlineFetch_->Begin();
    const tt::OnlineDetail od = tt::FillOnlineDetail(onlineFetch_->AsFetcher(), ctx_.hosts, r,
                                                     dateStrip_->TravelDateRequestText().toStdString(), ctx_.stops);
    onlineFetch_->End();
    if (!stopsWindow_) stopsWindow_ = new TrainStopsWindow(ctx_.stops, *ctx_.settings, *ctx_.ui, this);
    stopsWindow_->TrainLabel()->setText(FromGbk(od.trainLine));
    stopsWindow_->ShowBeside(*this, resultPanel_->x() + columnHeaders_[2]->x(), std::max(od.stops, 18));
    dateStrip_->viewport()->update();
    return;
  }
  if (r[tt::kFieldTrain].empty()) return;
  const tt::TrainDetail d = tt::FillOfflineDetail(ctx_.db, ctx_.stops, r);
  if (d.train < 0) return;
  dateStrip_->SetMarkedDays(FromGbk(tt::ExpandRunningDays(ctx_.db, ctx_.db.trains[static_cast<std::size_t>(d.train)].days)));
  if (!stopsWindow_) stopsWindow_ = new TrainStopsWindow(ctx_.stops, *ctx_.settings, *ctx_.ui, this);
  // The labels always describe this train: what the detail could compute,
  // blank where it stopped on data it could not read.
  stopsWindow_->WholeRunLabel()->setText(FromGbk(d.whole));
  stopsWindow_->SectionRunLabel()->setText(FromGbk(d.section));
  stopsWindow_->TrainLabel()->setText(d.complete ? FromGbk(d.trainLine)
                                           : QStringLiteral("车次：") + FromGbk(tt::DecodeStoredText(r[tt::kFieldNumber])));
  stopsWindow_->ShowBeside(*this, resultPanel_->x() + columnHeaders_[2]->x(), std::max(d.lastStop + 1, 18));
  stopsWindow_->Grid()->viewport()->update();
}

// Builds the booking link on the partner host from the current row's stations and train code, with
// a trailing '*' removed ("K123*" becomes "K123"). Without results or a valid row the parameters
// stay empty, but the page still opens. The time item holds minutes and seconds as "MMss", and the
// URL is sent fully encoded.
void MainWindow::OpenBookingPage() {
  std::string from, to, code;
  const int row = grid_->CurrentRow();
  if (ctx_.results.resultCount > 0 && row >= 0 && row < static_cast<int>(ctx_.results.rows.size())) {
    const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
    from = tt::ReadableField(r, tt::kFieldFrom);
    to = tt::ReadableField(r, tt::kFieldTo);
    code = tt::DecodeStoredText(r[tt::kFieldNumber]);
    if (!code.empty() && code.back() == '*') code.pop_back();
  }
  const QDateTime now = Clock::Now();
  QUrl url;
  url = QUrl(QString::fromStdString(ctx_.hosts.partner) + QStringLiteral("/buy_now.php"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("from"), FromGbk(from));
  query.addQueryItem(QStringLiteral("to"), FromGbk(to));
  query.addQueryItem(QStringLiteral("checi"), FromGbk(code));
  query.addQueryItem(QStringLiteral("ymd"), dateStrip_->TravelDateRequestText());
  query.addQueryItem(QStringLiteral("time"), now.toString(QStringLiteral("MMss")));
  query.addQueryItem(QStringLiteral("hezuo"), QStringLiteral("wexur"));
  url.setQuery(query);
  ctx_.ui->OpenUrl(url.toString(QUrl::FullyEncoded));
}
