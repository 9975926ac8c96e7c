/*
 * Switches the result view between three price modes and runs the ticketing-service requests
 * behind the two online modes. Each mode method sets which panel and view controls are usable,
 * sets the view's price mode, and may start a query through runQuery, which the window supplies.
 * Requests go through fetch_.Run as a work function plus a cancel function. Afterwards the result
 * set in ctx_ is either replaced by the answer or cleared, and the status label reports progress
 * and outcome. firstOnlineQueryDone_ is the only state of its own, and it limits the advice dialog
 * to the first query that reaches the service.
 */
#include "windows/online_modes.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QLineEdit>

#include <atomic>
#include <memory>

#include "online/ticketing_session.h"
#include "online/workflow.h"
#include "platform/responsive_fetch.h"
#include "platform/text_codec.h"
#include "widgets/flat_button.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/app_context.h"
#include "windows/query_panel.h"
#include "windows/result_view.h"
#include "windows/train_detail.h"

OnlineModes::OnlineModes(AppContext& ctx, QueryPanel& panel, ResultView& view, ResponsiveFetch& fetch,
                         StatusLabel& status, TrainDetail& detail, QWidget& window)
    : QObject(&window),
      ctx_(ctx),
      panel_(panel),
      view_(view),
      fetch_(fetch),
      status_(status),
      detail_(detail),
      window_(window) {
  // The connections use this object as context, so the handlers stop when it is destroyed.
  connect(view_.OfflineFaresButton(), &QAbstractButton::clicked, this, [this] { ShowOfflineFares(); });
  connect(view_.OnlineTicketsButton(), &QAbstractButton::clicked, this, [this] { ShowOnlineTickets(); });
  connect(view_.OnlineFaresButton(), &QAbstractButton::clicked, this, [this] { ShowOnlineFares(); });
}

void OnlineModes::ShowOfflineFares() {
  panel_.ForceTransferCheck()->setEnabled(true);
  view_.AllDaysCheck()->setEnabled(true);
  view_.OnlineFaresButton()->setEnabled(false);
  view_.SetPriceMode(PriceMode::OfflineFares);
  // The query is run again only in between-stations mode with both boxes filled, and only once the
  // window has set runQuery.
  if (panel_.BetweenStationsRadio()->isChecked() && panel_.HasBothStations() && runQuery) runQuery();
}

void OnlineModes::ShowOnlineTickets() {
  panel_.ForceTransferCheck()->setEnabled(false);
  view_.AllDaysCheck()->setEnabled(false);
  view_.OnlineFaresButton()->setEnabled(true);
  view_.SetPriceMode(PriceMode::OnlineTickets);
  // Without both stations there is nothing to ask, but the mode still changes for the next query.
  if (panel_.HasBothStations()) {
    detail_.CloseStopsWindow();
    if (runQuery) runQuery();
  }
}

void OnlineModes::ShowOnlineFares() {
  panel_.ForceTransferCheck()->setEnabled(false);
  detail_.CloseStopsWindow();
  // Fares are asked only for rows that came from an online query. Otherwise ShowOnlineTickets
  // fetches tickets first, and the mode is still set to online fares below.
  if (tt::RowsAreOnline(ctx_.results)) {
    status_.Show(QStringLiteral("正在向12306查询票价，按Esc键可取消……"));
    tt::TicketingSession& session = ctx_.Ticketing();
    const std::string date = view_.DateStrip()->TravelDateRequestText().toStdString();
    // The fares are written into a copy while the grid shows the rows.
    auto fared = std::make_unique<tt::ResultSet>(ctx_.results);
    tt::TicketingOutcome out;
    // Run waits for the work, so capturing these locals by reference holds. When Run returns
    // false, the result set and status are left as they are.
    if (fetch_.Run([&] { out = session.QueryFares(*fared, date); }, [&session] { session.Cancel(); })) {
      // A cancelled run reports the cancel message whatever the session itself returned.
      if (fetch_.Cancelled()) out.message = tt::TicketingMessage(tt::TicketingStatus::kCancelled);
      // Fares that came before a refusal are kept.
      ctx_.results = std::move(*fared);
      // A message takes priority, then a zero count; otherwise the status is cleared.
      if (!out.message.empty()) status_.Show(FromGbk(out.message));
      else if (out.count == 0) status_.Show(QStringLiteral("12306没有给出这些列车的票价。"));
      else status_.Show(QString());
    }
  } else {
    ShowOnlineTickets();
  }
  // Both branches end here, so the grid redraws from whatever result set ctx_ now holds.
  view_.Grid()->Refresh();
  view_.SetPriceMode(PriceMode::OnlineFares);
}

void OnlineModes::RunOnlineTicketQuery() {
  // A new ticket query shows tickets, so online-fares mode drops back to online tickets; other
  // modes are kept.
  if (view_.CurrentPriceMode() == PriceMode::OnlineFares) view_.SetPriceMode(PriceMode::OnlineTickets);
  // StationInDirection follows the direction button, so a reversed panel asks from the to box to
  // the from box.
  const std::string from = panel_.StationInDirection(true);
  const std::string to = panel_.StationInDirection(false);
  if (onJourneyAsked) onJourneyAsked(from, to);
  const QString date = view_.DateStrip()->TravelDateRequestText();
  status_.Show(QStringLiteral("正在向12306查询余票，按Esc键可取消……"));

  tt::TicketingSession& session = ctx_.Ticketing();
  auto answer = std::make_unique<tt::ResultSet>();
  tt::TicketingOutcome out;
  std::string unknownStation;  // a station 12306's list does not hold
  // stop is atomic because the cancel function and the work run on different threads. A cancel
  // during the station-list lookup then keeps the ticket request from starting at all.
  std::atomic<bool> stop{false};
  const bool ran = fetch_.Run(
      [&] {
        tt::TicketingOutcome failure;
        // The station list can fail to load; in that case its failure outcome becomes this query's
        // outcome.
        const tt::StationDirectory* stations = session.Stations(&failure);
        if (!stations) {
          out = failure;
          return;
        }
        const std::string fromCode = stations->CodeFor(from);
        const std::string toCode = stations->CodeFor(to);
        if (fromCode.empty() || toCode.empty()) {
          // Only one name is reported; when both are unknown, the departure is named.
          unknownStation = fromCode.empty() ? from : to;
          return;
        }
        if (!stop) out = session.QueryTickets(date.toStdString(), fromCode, toCode, *answer);
      },
      [&] {
        stop = true;
        session.Cancel();
      });
  if (!ran) return;
  const bool cancelled = fetch_.Cancelled();
  if (cancelled) out = {tt::TicketingStatus::kCancelled, 0, tt::TicketingMessage(tt::TicketingStatus::kCancelled)};
  // This needs no cancel, both stations known, and an answer from the session; a known journey
  // with no trains still counts as answered with a count of 0.
  const bool answered = !cancelled && unknownStation.empty() && out.Answered();
  if (answered) {
    ctx_.results = std::move(*answer);
    ctx_.results.resultCount = out.count;
  } else {
    // No row of an earlier query or another day stays behind.
    tt::ClearResults(ctx_.results);
    ctx_.results.resultCount = 0;
  }

  // The status names, in this order: an unknown station, the failure message, no trains for the
  // journey, and otherwise nothing.
  if (!unknownStation.empty())
    status_.Show(QStringLiteral("12306的车站表里没有“%1”，查不到余票。").arg(FromGbk(unknownStation)));
  else if (!answered)
    status_.Show(FromGbk(out.message));
  else if (out.count == 0)
    status_.Show(QStringLiteral("12306没有%1从%2到%3的列车。").arg(date, FromGbk(from), FromGbk(to)));
  else
    status_.Show(QString());

  // The first query of a run that finds nothing gets the old advice, unless
  // the status bar already names a refusal.
  const bool reached = !cancelled && unknownStation.empty();
  // The flag is set only after a reached query, so cancelled attempts and unknown-station attempts
  // do not use up the advice.
  if (reached && !firstOnlineQueryDone_ &&
      ((answered && out.count == 0) || out.status == tt::TicketingStatus::kNoAnswer))
    ctx_.ui->Inform(&window_, QStringLiteral("无法看到余票？"),
                    QStringLiteral("1、到12306首页下载安装《根证书》；\r\n2、查询日期所有列车已出发；\r\n3、网络故障；"));
  if (reached) firstOnlineQueryDone_ = true;
}

void OnlineModes::BoxEntered(QWidget* box) {
  FlatButton* tickets = view_.OnlineTicketsButton();
  FlatButton* fares = view_.OnlineFaresButton();
  if (box == panel_.FromStationBox() || box == panel_.ToStationBox()) {
    tickets->setEnabled(true);
    if (box == panel_.FromStationBox()) {
      // Online fares need online rows.
      const auto& row0 = ctx_.results.rows[0];
      // The fares button follows the first row: it is enabled only when that row names a train and
      // its online field decodes to non-empty text. Entering the to box leaves this button as it
      // was.
      fares->setEnabled(!row0[tt::kFieldTrain].empty() && !tt::DecodeStoredText(row0[tt::kFieldOnline1]).empty());
    }
  } else if (box == panel_.TrainNumberBox()) {
    // Train-number mode goes back to offline fares, and neither online mode is offered.
    ShowOfflineFares();
    tickets->setEnabled(false);
    fares->setEnabled(false);
  } else {
    tickets->setEnabled(false);
    fares->setEnabled(false);
    ShowOfflineFares();
    // This second pair leaves both buttons disabled whatever ShowOfflineFares, or a query it
    // starts, has done to them.
    tickets->setEnabled(false);
    fares->setEnabled(false);
  }
}
