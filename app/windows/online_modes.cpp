#include "windows/online_modes.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QDateTime>
#include <QLineEdit>

#include "online/workflow.h"
#include "platform/clock.h"
#include "platform/responsive_fetch.h"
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
  connect(view_.OfflineFaresButton(), &QAbstractButton::clicked, this, [this] { ShowOfflineFares(); });
  connect(view_.OnlineTicketsButton(), &QAbstractButton::clicked, this, [this] { ShowOnlineTickets(); });
  connect(view_.OnlineFaresButton(), &QAbstractButton::clicked, this, [this] { ShowOnlineFares(); });
}

void OnlineModes::ShowOfflineFares() {
  panel_.ForceTransferCheck()->setEnabled(true);
  view_.AllDaysCheck()->setEnabled(true);
  view_.OnlineFaresButton()->setEnabled(false);
  view_.SetPriceMode(PriceMode::OfflineFares);
  if (panel_.BetweenStationsRadio()->isChecked() && panel_.HasBothStations() && runQuery) runQuery();
}

void OnlineModes::ShowOnlineTickets() {
  panel_.ForceTransferCheck()->setEnabled(false);
  view_.AllDaysCheck()->setEnabled(false);
  view_.OnlineFaresButton()->setEnabled(true);
  view_.SetPriceMode(PriceMode::OnlineTickets);
  if (panel_.HasBothStations()) {
    detail_.CloseStopsWindow();
    if (runQuery) runQuery();
  }
}

void OnlineModes::ShowOnlineFares() {
  panel_.ForceTransferCheck()->setEnabled(false);
  detail_.CloseStopsWindow();
  if (tt::RowsAreOnline(ctx_.results)) {
    fetch_.Begin();
    tt::QueryOnlineFares(fetch_.AsFetcher(), ctx_.hosts, view_.DateStrip()->TravelDateRequestText().toStdString(),
                         ctx_.results);
    fetch_.End();
  } else {
    ShowOnlineTickets();
  }
  view_.Grid()->Refresh();
  view_.SetPriceMode(PriceMode::OnlineFares);
}

void OnlineModes::RunOnlineTicketQuery() {
  if (view_.CurrentPriceMode() == PriceMode::OnlineFares) view_.SetPriceMode(PriceMode::OnlineTickets);
  const std::string from = panel_.StationInDirection(true);
  const std::string to = panel_.StationInDirection(false);
  if (onJourneyAsked) onJourneyAsked(from, to);
  const std::string timeText = Clock::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
  fetch_.Begin();
  const tt::OnlineTicketOutcome out = tt::QueryRemainingTicketsBetween(
      fetch_.AsFetcher(), ctx_.hosts, from, to, view_.DateStrip()->TravelDateRequestText().toStdString(), timeText,
      ctx_.results);
  const bool cancelled = fetch_.Cancelled();
  fetch_.End();
  // Without a usable answer the grid is empty; the status bar says why, every time.
  if (out.rows == 0) {
    status_.Show(cancelled ? QStringLiteral("已取消联网查询。")
                           : QStringLiteral("售票网站没有应答，未能查到余票，请稍后再试。"));
  } else {
    status_.Show(QString());
  }
  if (out.asked && out.rows == 0 && !firstOnlineQueryDone_ && !cancelled)
    ctx_.ui->Inform(&window_, QStringLiteral("无法看到余票？"),
                    QStringLiteral("1、到12306首页下载安装《根证书》；\r\n2、查询日期所有列车已出发；\r\n3、网络故障；"));
  if (out.asked) firstOnlineQueryDone_ = true;
}

void OnlineModes::BoxEntered(QWidget* box) {
  FlatButton* tickets = view_.OnlineTicketsButton();
  FlatButton* fares = view_.OnlineFaresButton();
  if (box == panel_.FromStationBox() || box == panel_.ToStationBox()) {
    tickets->setEnabled(true);
    if (box == panel_.FromStationBox()) {
      // Online fares need online rows.
      const auto& row0 = ctx_.results.rows[0];
      fares->setEnabled(!row0[tt::kFieldTrain].empty() && !tt::DecodeStoredText(row0[tt::kFieldOnline1]).empty());
    }
  } else if (box == panel_.TrainNumberBox()) {
    ShowOfflineFares();
    tickets->setEnabled(false);
    fares->setEnabled(false);
  } else {
    tickets->setEnabled(false);
    fares->setEnabled(false);
    ShowOfflineFares();
    tickets->setEnabled(false);
    fares->setEnabled(false);
  }
}
