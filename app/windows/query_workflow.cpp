/*
 * Carries a query from the panel to the result view. RunQuery clears the last query's traces and
 * checks the panel's input. It then either hands the journey to the online modes, opens the
 * transfer choice, or runs one of the three offline queries into the shared result set, recording
 * a history entry when rows are found. Every path of RunQuery that gets past the input check ends
 * in FinishQuery, which saves a non-empty answer as the base of the display filter and applies
 * that filter once. The station-pair, train-number and station labels fill the panel and call
 * RunQuery, while ShowRecord shows its answer without the panel's checks.
 */
#include "windows/query_workflow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "platform/settings.h"
#include "platform/text_codec.h"
#include "query/dispatch.h"
#include "query/filter.h"
#include "query/sort.h"
#include "query/transfer.h"
#include "timetable/records.h"
#include "widgets/history_panel.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/result_filter_bar.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/app_context.h"
#include "windows/online_modes.h"
#include "windows/query_panel.h"
#include "windows/result_view.h"
#include "windows/train_detail.h"
#include "windows/transfer_window.h"
#include "windows/web_channels.h"

QueryWorkflow::QueryWorkflow(AppContext& ctx, MainSettings& settings, QueryPanel& panel, ResultView& view,
                             ResultFilterBar& filters, OnlineModes& online, TrainDetail& detail, WebChannels& web,
                             QLabel& countLabel, StatusLabel& status, QWidget& window)
    : QObject(&window),
      ctx_(ctx),
      settings_(settings),
      panel_(panel),
      view_(view),
      filters_(filters),
      online_(online),
      detail_(detail),
      web_(web),
      countLabel_(countLabel),
      status_(status),
      window_(window) {}

// The label is resized after each text change so that a longer count is not cut off.
void QueryWorkflow::ShowCount(int count) {
  countLabel_.setText(QStringLiteral("查询结果：") + QString::number(count));
  countLabel_.adjustSize();
}

bool QueryWorkflow::RunQuery() {
  // Typing lists and the previous status message go first, so nothing from the last query stays
  // over the new rows.
  panel_.HideTypingLists();
  status_.Show(QString());
  // Common start.
  view_.DateStrip()->ClearMarkedDays();
  detail_.CloseStopsWindow();
  view_.Grid()->SetRowSelect(true);

  // q holds the raw box texts; the direction button is applied only further down, after the input
  // check has seen the boxes as typed.
  tt::PanelQuery q = panel_.Query();
  const tt::PanelMode mode = q.mode;
  // Only a change of mode has anything to show before the query: an early
  // repaint of the grid (the advertisement below lets pending paints run)
  // would draw the old rows once more.
  if (mode != tt::PanelMode::kBetweenStations && view_.CurrentPriceMode() != PriceMode::OfflineFares)
    view_.SetPriceMode(PriceMode::OfflineFares);

  // A refused input returns before any result, history or filter state changes; the message is
  // converted from GBK and the cursor goes to the box at fault.
  const tt::PanelInputCheck check = tt::CheckPanelInput(ctx_.db, q);
  if (check.error != tt::PanelInputError::kNone) {
    ctx_.ui->Warn(&window_, FromGbk(check.message));
    panel_.FocusOnError(check.error);
    return false;
  }

  int found = 0;
  if (mode == tt::PanelMode::kBetweenStations) {
    // With the arrow reversed the two ends are swapped, so from-box A and to-box B query the
    // journey B to A.
    if (panel_.Reversed()) std::swap(q.from, q.to);
    // Any online price mode skips the offline query; FinishQuery still runs on whatever
    // resultCount the shared results already hold.
    if (view_.CurrentPriceMode() != PriceMode::OfflineFares) {
      online_.RunOnlineTicketQuery();
      FinishQuery(static_cast<int>(mode));
      return true;
    }
    // A checked forced-transfer box goes straight to the transfer choice with no direct query;
    // FinishQuery runs only after that window has closed.
    if (panel_.ForceTransferCheck()->isChecked()) {
      ShowTransferChoice(q.from, q.to);
      FinishQuery(static_cast<int>(mode));
      return true;
    }
    web_.ShowJourneyAdvert(q.from, q.to);
    // Only the offline station queries set these; a train-number query leaves the previous
    // stations for the filter.
    queryFrom_ = q.from;
    queryTo_ = q.to;
    found = tt::QueryBetweenStations(ctx_.db, ctx_.results, ctx_.stops, q.from, q.to);
    ctx_.results.resultCount = found;
    if (found > 0) {
      // A history entry is written only when rows were found, and each history is written through
      // to the settings store at once under its own key.
      settings_.stationPairHistory = PrependHistory(q.from + " " + q.to, settings_.stationPairHistory, 2);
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
    web_.ShowStationAdvert(q.station);
    // The station mode gives the filter the same station as both ends.
    queryFrom_ = q.station;
    queryTo_ = q.station;
    found = tt::QueryStation(ctx_.db, ctx_.results, ctx_.stops, q.station);
    ctx_.results.resultCount = found;
    if (found > 0) {
      settings_.stationHistory = PrependHistory(q.station, settings_.stationHistory);
      WriteSetting(*ctx_.settings, "CZ", settings_.stationHistory);
    }
  }
  // Every offline answer is sorted by the departure field with "UP", the order that FinishQuery
  // marks on the departure header.
  tt::SortResults(ctx_.results, tt::kFieldDeparture, "UP", "Str");
  if (mode == tt::PanelMode::kTrainNumber) web_.ShowTrainNumberAdvert();
  // An empty between-stations answer offers change stations first; the rows are finished only when
  // that window closes.
  if (mode == tt::PanelMode::kBetweenStations && found == 0) ShowTransferChoice(q.from, q.to);
  FinishQuery(static_cast<int>(mode));
  // An empty grid says why.
  if (found == 0 && mode == tt::PanelMode::kTrainNumber)
    status_.Show(QStringLiteral("没有找到车次%1，请检查车次是否输入正确。").arg(FromGbk(tt::TrimPanelText(q.number))));
  else if (found == 0 && mode == tt::PanelMode::kStation)
    status_.Show(QStringLiteral("%1没有停靠的列车。").arg(FromGbk(tt::TrimPanelText(q.station))));
  return true;
}

// Closes the side pane, searches the change stations and builds a window whose planned journeys
// use the date selected in the strip.
void QueryWorkflow::ShowTransferChoice(const std::string& from, const std::string& to) {
  web_.CloseSidePane();
  tt::TransferStations found = tt::FindTransferStations(ctx_.db, from, to);
  auto* w = new TransferWindow(&window_);
  // showRows puts a new row count into the shared results, the count label and the grid; the
  // planner and the chosen station both report through it.
  auto showRows = [this](int count) {
    ctx_.results.resultCount = count;
    ShowCount(count);
    view_.SetRowCount(count);
    view_.Grid()->Refresh();
  };
  // The planned journeys of the day chosen in the date strip, a second view.
  ConnectJourneyPlanner(*w, ctx_, from, to, ToGbk(view_.DateStrip()->SelectedDateText()), showRows);
  // With neither change stations nor planned journeys the window is deleted without being shown,
  // the user is told, and the departure header loses its arrow.
  if (found.candidates.empty() && !w->HasJourneys()) {
    delete w;
    ctx_.ui->Inform(&window_, QStringLiteral("信息提示"), QStringLiteral("两地间没有可以直接中转的车站。"));
    view_.Grid()->Refresh();
    view_.ClearDepartureMark();
    return;
  }
  view_.Grid()->Refresh();
  // Behind the window the grid shows what the query left (nothing, unless
  // the transfer was forced): the count and the headers say the same.
  ShowCount(ctx_.results.resultCount);
  view_.SetRowCount(ctx_.results.resultCount);
  if (ctx_.results.resultCount < 1) view_.ResetSortHeaders();
  // The candidates are moved into the window; with none it opens on the planned journeys instead.
  w->SetCandidates(ctx_.db, std::move(found.candidates));
  w->ShowJourneys(!w->HasCandidates());
  // A chosen station builds the legs from the boxes' current trimmed text, not from from and to,
  // swapping the two ends when the arrow is reversed.
  w->onChoose = [this, showRows](const std::string& station) {
    const std::string boxFrom = tt::TrimPanelText(ToGbk(panel_.FromStationBox()->currentText()));
    const std::string boxTo = tt::TrimPanelText(ToGbk(panel_.ToStationBox()->currentText()));
    showRows(panel_.Reversed() ? tt::BuildTransferLegs(ctx_.db, ctx_.results, ctx_.stops, boxTo, boxFrom, station)
                               : tt::BuildTransferLegs(ctx_.db, ctx_.results, ctx_.stops, boxFrom, boxTo, station));
  };
  // Centred on the main window.
  w->move(window_.geometry().center() - QPoint(w->width() / 2, w->height() / 2));
  // The hook sees the fully set-up window before exec blocks.
  if (transferWindowHookForTest) transferWindowHookForTest(*w);
  w->exec();
}

// savedInDepartureOrder_ follows the count: an empty answer saves nothing whose order could be
// kept.
void QueryWorkflow::FinishQuery(int mode) {
  const int count = ctx_.results.resultCount;
  savedInDepartureOrder_ = count > 0;
  if (count < 1) {
    view_.ResetSortHeaders();
  } else {
    // A non-empty answer becomes the base that every later ApplyResultFilter starts from, and the
    // stop table is emptied.
    tt::CopyToSavedResults(ctx_.results);
    tt::ClearStopTable(ctx_.stops);
    view_.MarkSortedByDeparture();
  }
  filters_.Reset();
  ShowCount(count);
  view_.SetRowCount(count);
  // Run once with the reset filter row, so an unchecked "全部" already narrows the rows to the
  // strip's day and the shown count follows.
  ApplyResultFilter(false);
  view_.Grid()->ScrollToTop();
  view_.Grid()->Refresh();
  const auto m = static_cast<tt::PanelMode>(mode);
  // Only the train-number and station modes put the focus back into their box; between-stations
  // leaves it where it is.
  if (m == tt::PanelMode::kTrainNumber) panel_.FocusBox(panel_.TrainNumberBox());
  else if (m == tt::PanelMode::kStation) panel_.FocusBox(panel_.StationQueryBox());
  // The keyboard, the history panel and the side pane are shut at the end of every query.
  panel_.Keyboard()->hide();
  view_.History()->hide();
  web_.CloseSidePane();
}

// inverted flips the exact-match check for this call only: with the check on and inverted true,
// o.exact is false.
void QueryWorkflow::ApplyResultFilter(bool inverted) {
  tt::ResultFilterOptions o;
  o.code = filters_.Code();
  o.exact = filters_.ExactMatch() != inverted;
  o.mode = panel_.Mode();
  o.fromStation = queryFrom_;
  o.toStation = queryTo_;
  std::string day;
  // The running day restricts the rows only offline with "全部" unchecked; otherwise day stays
  // empty.
  if (!view_.AllDaysCheck()->isChecked() && view_.CurrentPriceMode() == PriceMode::OfflineFares)
    day = ToGbk(view_.DateStrip()->SelectedDateText());
  o.runningDay = day;
  const int count = tt::ApplyResultFilter(ctx_.db, ctx_.results, o);
  // The rows come back in the answer's order; a sort by a header is undone.
  if (savedInDepartureOrder_) view_.MarkSortedByDeparture();
  else view_.ResetSortHeaders();
  ShowCount(count);
  view_.SetRowCount(count);
  view_.Grid()->ScrollToTop();
  view_.Grid()->Refresh();
}

// A press on a day (column 0 or more) while "全部" is checked unchecks it and filters; offline the
// filter then runs a second time below.
void QueryWorkflow::TravelDayChosen(int column) {
  view_.Grid()->Refresh();
  detail_.CloseStopsWindow();
  if (column >= 0 && view_.AllDaysCheck()->isChecked()) {
    view_.AllDaysCheck()->setChecked(false);
    ApplyResultFilter(false);
  }
  // Offline the strip's day only filters the saved answer; online something happens only when both
  // station boxes hold a name.
  if (view_.CurrentPriceMode() == PriceMode::OfflineFares) {
    ApplyResultFilter(false);
    view_.Grid()->Refresh();
  } else if (panel_.HasBothStations()) {
    // A new travel date asks the ticketing service again.
    if (view_.CurrentPriceMode() == PriceMode::OnlineTickets) RunQuery();
    else online_.ShowOnlineTickets();
  }
}

// ---------------------------------------------------------------- the records and history panel

void QueryWorkflow::ShowRecord(char mode) {
  // A record always shows as offline fares; its mode character becomes the one-character query
  // string.
  view_.SetPriceMode(PriceMode::OfflineFares);
  const int count = tt::RunRecordsQuery(ctx_.db, ctx_.results, ctx_.stops, std::string(1, mode));
  ctx_.results.resultCount = count;
  // The record's train is the answer now: its count shows, the headers
  // carry no sort mark, and the filters start again from it. The panel
  // with the records stays open.
  savedInDepartureOrder_ = false;
  // An empty record answer leaves the previous saved results in place for the filters.
  if (count > 0) tt::CopyToSavedResults(ctx_.results);
  filters_.Reset();
  view_.ResetSortHeaders();
  ShowCount(count);
  view_.SetRowCount(count);
  view_.Grid()->ScrollToTop();
  view_.Grid()->Refresh();
}

// The price mode is set to offline fares first, so RunQuery's between-stations branch runs the
// offline query.
void QueryWorkflow::RunStationPair(const std::string& from, const std::string& to) {
  view_.SetPriceMode(PriceMode::OfflineFares);
  panel_.FromStationBox()->setEditText(FromGbk(from));
  panel_.ToStationBox()->setEditText(FromGbk(to));
  view_.ShutSidePanel();
  // The radio is checked before RunQuery, which takes the mode from panel_.Query().
  panel_.BetweenStationsRadio()->setChecked(true);
  RunQuery();
}

void QueryWorkflow::RunTrainNumber(const std::string& number) {
  view_.SetPriceMode(PriceMode::OfflineFares);
  panel_.TrainNumberBox()->setText(FromGbk(number));
  panel_.TrainNumberRadio()->setChecked(true);
  view_.ShutSidePanel();
  RunQuery();
}

void QueryWorkflow::RunStation(const std::string& station) {
  view_.SetPriceMode(PriceMode::OfflineFares);
  panel_.StationQueryBox()->setEditText(FromGbk(station));
  view_.ShutSidePanel();
  panel_.StationRadio()->setChecked(true);
  RunQuery();
}
