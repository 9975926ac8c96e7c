/*
 * Opens a row of the result grid, either as the train-stops window or as the booking page, and
 * always works on the grid's current row rather than the row the click reports. Offline rows are
 * filled from the timetable database and stop table, and their running days are marked on the date
 * strip. Online rows ask the ticketing session for stops through the responsive fetch, which can
 * be cancelled. Window() builds the stops window on first use and reuses it. Because it is held by
 * a QPointer, a destroyed window reads as null and is built again.
 */
#include "windows/train_detail.h"

#include <QDateTime>
#include <QLabel>
#include <memory>
#include <optional>

#include "online/ticketing_session.h"
#include "online/urls.h"
#include "online/workflow.h"
#include "platform/clock.h"
#include "platform/responsive_fetch.h"
#include "platform/settings.h"
#include "platform/text_codec.h"
#include "query/detail.h"
#include "query/filter.h"
#include "widgets/flat_button.h"
#include "widgets/result_grid.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/app_context.h"
#include "windows/result_view.h"
#include "windows/train_stops_window.h"

namespace {
// The stops window shows at least this many rows.
constexpr int kMinStopRows = 18;
}  // namespace

// The object is parented to the main window, so Qt deletes it with that window; every reference it
// holds must outlive it.
TrainDetail::TrainDetail(AppContext& ctx, ResultView& view, ResponsiveFetch& fetch, StatusLabel& status,
                         const MainSettings& settings, QWidget& window)
    : QObject(&window), ctx_(ctx), view_(view), fetch_(fetch), status_(status), settings_(settings), window_(window) {}

// The row and position arguments are unused. Only a left click passes, and then only for a current
// row inside the result rows.
void TrainDetail::GridClicked(int, const QPoint&, Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  const int row = view_.Grid()->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  // A row with neither a train field nor the online field is not opened.
  if (r[tt::kFieldTrain].empty() && r[tt::kFieldOnline3].empty()) return;
  // Single clicks act only when the click setting is "0".
  if (settings_.click != "0") return;
  // The grid shows the hand pointer while the mouse is over a buy icon.
  if (view_.Grid()->viewport()->cursor().shape() == Qt::PointingHandCursor) OpenBookingPage();
  else ShowTrainDetail();
}

void TrainDetail::GridDoubleClicked(int) {
  // Every double click first clears the strip's marked days, even when the setting leaves the
  // detail shut.
  view_.DateStrip()->ClearMarkedDays();
  if (settings_.click != "1") return;
  const int row = view_.Grid()->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  if (!r[tt::kFieldOnline3].empty() || !r[tt::kFieldTrain].empty()) ShowTrainDetail();
}

TrainStopsWindow* TrainDetail::StopsWindow() const { return stopsWindow_; }

void TrainDetail::CloseStopsWindow() {
  if (stopsWindow_) stopsWindow_->close();
}

TrainStopsWindow& TrainDetail::Window() {
  if (!stopsWindow_) stopsWindow_ = new TrainStopsWindow(ctx_.db, ctx_.stops, *ctx_.settings, *ctx_.ui, &window_);
  return *stopsWindow_;
}

void TrainDetail::ShowTrainDetail() {
  const int row = view_.Grid()->CurrentRow();
  if (row < 0 || row >= static_cast<int>(ctx_.results.rows.size())) return;
  const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
  // Beside the main window, over the origin column.
  const int anchorLeft = view_.x() + view_.ColumnHeader(2)->x();
  if (tt::IsOnlineRow(r)) {
    ShowOnlineStops(r, anchorLeft);
    return;
  }
  if (r[tt::kFieldTrain].empty()) return;
  const tt::TrainDetail d = tt::FillOfflineDetail(ctx_.db, ctx_.stops, r);
  // A negative train index from the detail leaves both the strip and the window untouched.
  if (d.train < 0) return;
  view_.DateStrip()->SetMarkedDays(
      FromGbk(tt::ExpandRunningDays(ctx_.db, ctx_.db.trains[static_cast<std::size_t>(d.train)].days)));
  TrainStopsWindow& w = Window();
  // The labels always describe this train: what the detail could compute,
  // blank where it stopped on data it could not read.
  w.WholeRunLabel()->setText(FromGbk(d.whole));
  w.SectionRunLabel()->setText(FromGbk(d.section));
  // An incomplete detail falls back to the caption plus the row's stored train number.
  w.TrainLabel()->setText(d.complete ? FromGbk(d.trainLine)
                                     : QStringLiteral("车次：") + FromGbk(tt::DecodeStoredText(r[tt::kFieldNumber])));
  // The window gets one row per stop up to the last, but never fewer than kMinStopRows. For
  // example, lastStop 9 gives 10, so the window shows 18 rows.
  w.ShowBeside(window_, anchorLeft, std::max(d.lastStop + 1, kMinStopRows));
  w.Grid()->viewport()->update();
}

void TrainDetail::ShowOnlineStops(const tt::ResultRow& shownRow, int anchorLeft) {
  // The worker reads its own copy of the row and writes its own stop list.
  const tt::ResultRow row = shownRow;
  const std::string date = view_.DateStrip()->TravelDateRequestText().toStdString();
  status_.Show(QStringLiteral("正在向12306查询停靠站，按Esc键可取消……"));
  tt::TicketingSession& session = ctx_.Ticketing();
  auto stops = std::make_unique<tt::StopTable>();
  tt::TicketingOutcome out;
  // Run false returns without opening anything. The second lambda is how a cancel reaches the
  // session.
  if (!fetch_.Run([&] { out = session.QueryStops(row, date, *stops); }, [&session] { session.Cancel(); })) return;
  // After a cancel, the stop table and the window keep what they had; only the status bar changes.
  if (fetch_.Cancelled()) {
    status_.Show(FromGbk(tt::TicketingMessage(tt::TicketingStatus::kCancelled)));
    return;
  }
  // Without an answer the window opens with no stops, and the status bar
  // says why.
  const int count = out.Answered() ? out.count : 0;
  // The stop table is replaced wholesale. An unanswered or empty reply leaves it empty, and the
  // window opens on blank rows.
  ctx_.stops = count > 0 ? std::move(*stops) : tt::StopTable();
  tt::MarkTravelledSection(ctx_.stops, count, tt::DecodeStoredText(row[tt::kFieldFrom]),
                           tt::DecodeStoredText(row[tt::kFieldTo]));
  tt::EncodeStopTable(ctx_.stops);
  // An answer clears the status bar; otherwise it shows the outcome's message.
  status_.Show(out.Answered() ? QString() : FromGbk(out.message));
  TrainStopsWindow& w = Window();
  w.TrainLabel()->setText(QStringLiteral("车次：") + FromGbk(tt::DecodeStoredText(row[tt::kFieldNumber])));
  w.ShowBeside(window_, anchorLeft, std::max(count, kMinStopRows));
  w.Grid()->viewport()->update();
  view_.DateStrip()->viewport()->update();
}

void TrainDetail::OpenBookingPage() {
  std::string from, to, code;
  const int row = view_.Grid()->CurrentRow();
  // With no result or no valid current row, the fields stay empty and the page is still built and
  // offered.
  if (ctx_.results.resultCount > 0 && row >= 0 && row < static_cast<int>(ctx_.results.rows.size())) {
    const tt::ResultRow& r = ctx_.results.rows[static_cast<std::size_t>(row)];
    from = tt::ReadableField(ctx_.db, r, tt::kFieldFrom);
    to = tt::ReadableField(ctx_.db, r, tt::kFieldTo);
    code = tt::DecodeStoredText(r[tt::kFieldNumber]);
    // A trailing '*' on the stored train number is dropped before it goes into the address.
    if (!code.empty() && code.back() == '*') code.pop_back();
  }
  // The partner site reads its values as UTF-8.
  const std::string page = tt::BookingUrl(ctx_.hosts, FromGbk(from).toStdString(), FromGbk(to).toStdString(),
                                          FromGbk(code).toStdString(),
                                          view_.DateStrip()->TravelDateRequestText().toStdString(),
                                          Clock::Now().toString(QStringLiteral("MMss")).toStdString());
  // Nothing opens unless OpenerAddress yields an address for the page.
  if (const std::optional<std::string> address = tt::OpenerAddress(page))
    ctx_.ui->OpenUrl(QString::fromStdString(*address));
}
