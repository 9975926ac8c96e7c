/*
 * Runs the main window's six channel buttons and its two embedded web panes. Each button calls a
 * Show method that either navigates the lower pane and highlights the button, or opens the page in
 * the user's browser when the pane does not show web pages. When the lower pane finishes a page,
 * LowerPaneLoaded sends a refused page back to the local start page. On the vendor's pages it
 * reads two fields that decide the upgrade badge and a notice, and closing the notice saves their
 * state to settings. The side pane covers the grid's seat columns for ticket agents and error
 * reports. One event filter tracks hover over the buttons and strips menus, right clicks and some
 * shortcuts from both panes.
 */
#include "windows/web_channels.h"

#include <QApplication>
#include <QChildEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <optional>

#include "online/notice.h"
#include "online/pages.h"
#include "online/update.h"
#include "online/urls.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/text_codec.h"
#include "query/dispatch.h"
#include "timetable/results.h"
#include "timetable/places.h"
#include "timetable/stations.h"
#include "web/web_pane.h"
#include "widgets/clickable_label.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/result_grid.h"
#include "windows/app_context.h"
#include "windows/notice_window.h"
#include "windows/query_panel.h"
#include "windows/result_view.h"
#include "windows/update_window.h"

namespace {

// The channel each button stands for (online booking opens the user's
// browser and is none).
constexpr std::optional<Channel> kButtonChannels[6] = {Channel::kTrains, Channel::kFlights, Channel::kHotels,
                                                       std::nullopt,     Channel::kMaps,    Channel::kUpdate};
// The same blue that HighlightChannel gives the current button.
const QColor kHoverBarColour(0x25, 0xA4, 0xF8);
// Same index order as kButtonChannels, kChannelNames and the buttons' left-to-right placement.
const char16_t* const kChannelCaptions[6] = {u"火车时刻", u"航班查询", u"特价酒店", u"在线订票", u"电子地图",
                                             u"在线升级"};
const char* const kChannelNames[6] = {"trainsChannelButton", "flightsChannelButton", "hotelsChannelButton",
                                      "bookingChannelButton", "mapsChannelButton", "updateChannelButton"};

// The close button in the side pane's top right corner.
constexpr int kSidePaneCloseSize = 18;

// What the channels are called on their buttons, for the status bar.
QString ChannelName(Channel c) {
  // kTrains and any unlisted value give an empty name; FallBackToStartPage uses the name only when
  // channel_ is not kTrains.
  switch (c) {
    case Channel::kFlights: return QStringLiteral("航班查询");
    case Channel::kHotels: return QStringLiteral("特价酒店");
    case Channel::kMaps: return QStringLiteral("电子地图");
    case Channel::kUpdate: return QStringLiteral("在线升级");
    case Channel::kTrains: break;
  }
  return QString();
}

// Handles pending events except user input, so a click or key cannot start another channel change
// while this one is half done.
void RunPendingMessagesOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The clock's current time to the second, with a literal T between date and time, sent with each
// advertisement request.
std::string RequestTime() {
  return Clock::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

}  // namespace

// Parented to the main window, so Qt deletes this object with it.
WebChannels::WebChannels(AppContext& ctx, MainSettings& settings, QueryPanel& panel, ResultView& view,
                         WebPane& lowerPane, QWidget& channelBar, QPushButton& aboutButton, QWidget& window)
    : QObject(&window),
      ctx_(ctx),
      settings_(settings),
      panel_(panel),
      view_(view),
      aboutButton_(aboutButton),
      window_(window),
      lowerPane_(&lowerPane) {
  setObjectName(QStringLiteral("webChannels"));
  // Six buttons 106 pixels wide at 110-pixel steps leave 4-pixel gaps between them.
  for (int k = 0; k < 6; ++k) {
    auto* b = new FlatButton(QString::fromUtf16(kChannelCaptions[k]), &channelBar);
    b->setObjectName(QString::fromLatin1(kChannelNames[k]));
    b->setGeometry(k * 110, 0, 106, 48);
    b->SetPixelFont(14, true);
    b->setCursor(Qt::PointingHandCursor);
    channelButtons_[static_cast<std::size_t>(k)] = b;
  }
  // HighlightChannel counts from 1, so this lights the first button.
  HighlightChannel(1);
  // The quit is queued, so it runs only after the current handler and the update dialog's exec
  // have returned to the event loop.
  endProgram = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
  connect(lowerPane_, &WebPane::DocumentComplete, this, &WebChannels::LowerPaneLoaded);
  // Navigation errors of the lower pane need nothing of their own: the
  // notice check sends a failed page back to the local start page.
  connect(lowerPane_, &WebPane::NewWindowRequested, this, &WebChannels::OpenWebAddress);

  // The side pane over the seat columns, hidden until "订票点" or "纠错".
  sidePaneFrame_ = new QWidget(&view_);
  sidePaneFrame_->setObjectName(QStringLiteral("sidePaneFrame"));
  sidePaneFrame_->hide();
  // A factory from the context takes precedence over CreateWebPane. setParent afterwards makes the
  // frame the parent whichever one built the pane.
  sidePane_ = ctx_.makeWebPane ? ctx_.makeWebPane(sidePaneFrame_) : CreateWebPane(sidePaneFrame_);
  sidePane_->setParent(sidePaneFrame_);
  sidePane_->setObjectName(QStringLiteral("sidePane"));
  sidePane_->hide();
  connect(sidePane_, &WebPane::DocumentComplete, this, &WebChannels::SidePaneLoaded);
  connect(sidePane_, &WebPane::NavigateError, this, [this] { SidePaneFailed(); });
  connect(sidePane_, &WebPane::NewWindowRequested, this, &WebChannels::OpenWebAddress);
  sidePaneCloseButton_ = new ClickableLabel(QStringLiteral("×"), sidePaneFrame_, [this] { CloseSidePane(); });
  sidePaneCloseButton_->setObjectName(QStringLiteral("sidePaneCloseButton"));
  sidePaneCloseButton_->setToolTip(QStringLiteral("关闭 (Esc)"));
  sidePaneCloseButton_->setStyleSheet(QStringLiteral("color: white; background: #4A6EA8; font-weight: bold;"));

  // No context menu and no Ctrl+A, Ctrl+F or Ctrl+N inside either pane.
  for (QWidget* pane : {static_cast<QWidget*>(lowerPane_), static_cast<QWidget*>(sidePane_)}) {
    pane->installEventFilter(this);
    for (QWidget* child : pane->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  // The hover bar under the channel buttons.
  hoverBar_ = new QWidget(&window_);
  hoverBar_->setObjectName(QStringLiteral("hoverBar"));
  // A 2-pixel line; ChannelMouseEnter puts it 24 pixels into the hovered button, 12 pixels above
  // the result view.
  hoverBar_->resize(88, 2);
  hoverBar_->setAutoFillBackground(true);
  QPalette pal = hoverBar_->palette();
  pal.setColor(QPalette::Window, kHoverBarColour);
  hoverBar_->setPalette(pal);
  hoverBar_->hide();

  // The "new" badge on the online-upgrade button.
  FlatButton* upgrade = channelButtons_[5];
  newBadge_ = new QLabel(QStringLiteral("NEW"), upgrade);
  newBadge_->setObjectName(QStringLiteral("newBadge"));
  newBadge_->setAlignment(Qt::AlignCenter);
  newBadge_->setStyleSheet(QStringLiteral("color: white; background: #E02020; font: bold 9px Arial; border-radius: 3px;"));
  // 28x13 pixels, 2 pixels in from the button's top and right edges.
  newBadge_->setGeometry(upgrade->width() - 30, 2, 28, 13);
  // Clicks on the badge go through to the upgrade button.
  newBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  newBadge_->hide();

  // The filter only reports Enter and Leave on the buttons and never consumes their events.
  for (int k = 0; k < 6; ++k) channelButtons_[static_cast<std::size_t>(k)]->installEventFilter(this);
  connect(channelButtons_[0], &QAbstractButton::clicked, this, [this] { ShowTrains(); });
  connect(channelButtons_[1], &QAbstractButton::clicked, this, [this] { ShowFlights(); });
  connect(channelButtons_[2], &QAbstractButton::clicked, this, [this] { ShowHotels(); });
  connect(channelButtons_[3], &QAbstractButton::clicked, this, [this] { OpenOnlineBooking(); });
  connect(channelButtons_[4], &QAbstractButton::clicked, this, [this] { ShowMaps(); });
  connect(channelButtons_[5], &QAbstractButton::clicked, this, [this] { ShowUpdate(); });
  connect(&aboutButton_, &QPushButton::clicked, this, [this] { ShowAbout(); });

  // Shortly after start both panes show their local pages.
  localPagesTimer_ = new QTimer(this);
  localPagesTimer_->setObjectName(QStringLiteral("localPagesTimer"));
  localPagesTimer_->setSingleShot(true);
  // The first check comes 1200 ms after construction; ShowLocalPages restarts the timer at 300 ms
  // for later checks.
  localPagesTimer_->setInterval(1200);
  connect(localPagesTimer_, &QTimer::timeout, this, [this] { ShowLocalPages(); });
  localPagesTimer_->start();
}

WebChannels::~WebChannels() = default;

// pagesFolder_ is joined without a separator, so it must end with one. While it is empty,
// LocalPagesReady refuses.
QString WebChannels::LocalStartPage() const { return pagesFolder_ + QStringLiteral("wexurhtm.htm"); }
QString WebChannels::LocalTicketPage() const { return pagesFolder_ + QStringLiteral("vtpiao.htm"); }

bool WebChannels::LocalPagesReady() const {
  // The loader writes the pages, the tips page naming the timetable, once
  // the timetable has loaded (or failed to).
  return !pagesFolder_.isEmpty() && ctx_.db.Ready() && QFile::exists(LocalStartPage()) &&
         QFile::exists(LocalTicketPage());
}

std::string WebChannels::StationInDirection(bool departure) const { return panel_.StationInDirection(departure); }

// The month and then the seconds, two digits each: March at second 7 gives "0307".
QString WebChannels::MonthSecondText() const { return Clock::Now().toString(QStringLiteral("MMss")); }

void WebChannels::OpenWebAddress(const QUrl& url) {
  // OpenerAddress decides. When it yields no address, the request is dropped and nothing opens.
  if (const std::optional<std::string> address = tt::OpenerAddress(url.toString(QUrl::FullyEncoded).toStdString()))
    ctx_.ui->OpenUrl(QString::fromStdString(*address));
}

// ---------------------------------------------------------------- channels

void WebChannels::ChannelMouseEnter(int k) {
  // Only indexes 0 to 5 name a button.
  if (k < 0 || k > 5) return;
  // kButtonChannels[3] is nullopt and never equals channel_, so the booking button always gets the
  // bar, while the current channel's button never does.
  if (kButtonChannels[k] == channel_) return;
  FlatButton* b = channelButtons_[static_cast<std::size_t>(k)];
  hoverBar_->move(b->x() + 24, view_.y() - 12);
  hoverBar_->show();
  hoverBar_->raise();
}

void WebChannels::ChannelMouseLeave(int) { hoverBar_->hide(); }

void WebChannels::HighlightChannel(int k) {
  // k counts from 1 to 6; 0 passes this check and leaves every button unhighlighted.
  if (k < 0 || k > 6) return;
  for (int i = 0; i < 6; ++i) {
    FlatButton* b = channelButtons_[static_cast<std::size_t>(i)];
    // For example, k = 2 lights index 1, the flights button, and resets the other five.
    const bool on = i == k - 1;
    b->SetColour(on ? QColor(0x25, 0xA4, 0xF8) : QColor(0xE8, 0xF0, 0xFA));
    b->SetTextColour(on ? Qt::white : QColor(0x33, 0x4C, 0x7A));
  }
}

void WebChannels::ShowTrains() {
  lowerPane_->SetSilent(true);
  RunPendingMessagesOnce();
  channel_ = Channel::kTrains;
  // Clears a fallback message that another channel left in the status bar.
  if (channelMessageShown_ && showStatus) showStatus(QString());
  channelMessageShown_ = false;
  // The advertisement loads only when the pane shows web pages; the channel and highlight change
  // either way.
  if (lowerPane_->ShowsWebPages())
    lowerPane_->Navigate(QString::fromStdString(tt::JourneyAdvertUrl(ctx_.hosts, ToGbk(QStringLiteral("北京")),
                                                                     ToGbk(QStringLiteral("上海")), RequestTime())));
  HighlightChannel(1);
  if (onQueryView) onQueryView();
}

// Sets the channel before the highlight, hides the hover bar (the button under the mouse is now
// current) and lets the owner switch views.
void WebChannels::ShowChannelView(Channel channel, int highlight) {
  RunPendingMessagesOnce();
  channel_ = channel;
  HighlightChannel(highlight);
  hoverBar_->hide();
  if (onPageView) onPageView();
}

void WebChannels::ShowFlights() {
  const std::string page = tt::FlightsPageUrl(ctx_.hosts, StationInDirection(true), StationInDirection(false),
                                              MonthSecondText().toStdString());
  // Without web pages the page opens in the browser, and channel_, the highlight and the view stay
  // as they were.
  if (!lowerPane_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  lowerPane_->Navigate(QString::fromStdString(page));
  ShowChannelView(Channel::kFlights, 2);
}

void WebChannels::ShowHotels() {
  const std::string page = tt::HotelsPageUrl(ctx_.hosts, StationInDirection(true), MonthSecondText().toStdString());
  if (!lowerPane_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  lowerPane_->SetSilent(true);
  lowerPane_->Navigate(QString::fromStdString(page));
  ShowChannelView(Channel::kHotels, 3);
}

void WebChannels::ShowMaps() {
  const std::string page = tt::MapsPageUrl(ctx_.hosts, MonthSecondText().toStdString());
  if (!lowerPane_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  lowerPane_->SetSilent(true);
  lowerPane_->Navigate(QString::fromStdString(page));
  ShowChannelView(Channel::kMaps, 5);
}

void WebChannels::OpenOnlineBooking() {
  ctx_.ui->OpenUrl(QString::fromStdString(tt::TicketingLoginUrl(ctx_.hosts)));
}

void WebChannels::ShowUpdate() {
  // Set before the window is made, so it opens with its update panel.
  updateMode_ = true;
  // The channel changes only when the pane shows web pages; the update window opens either way.
  if (lowerPane_->ShowsWebPages()) {
    lowerPane_->SetSilent(true);
    channel_ = Channel::kUpdate;
    HighlightChannel(6);
    lowerPane_->Navigate(QString::fromStdString(tt::DownloadPageUrl(ctx_.hosts, MonthSecondText().toStdString())));
    ShowChannelView(Channel::kUpdate, 6);
  }
  ShowUpdateWindow();
}

// ---------------------------------------------------------------- about box and update

void WebChannels::ShowAbout() {
  updateMode_ = false;
  ShowUpdateWindow();
}

void WebChannels::ShowUpdateWindow() {
  // exec below runs a nested event loop in which a notice link can call this again; the flag stops
  // a second window.
  if (updateWindowOpen_) return;
  updateWindowOpen_ = true;
  // The version is passed only once the database is ready, so the window gets an empty text while
  // the timetable loads.
  const std::string version = ctx_.db.Ready() ? ctx_.db.versionText : std::string();
  auto* dlg = new UpdateWindow(ctx_, updateMode_, version, &window_);
  // Centred on the main window.
  dlg->move(window_.geometry().center() - dlg->rect().center());
  dlg->onRunEnded = [this] { aboutButton_.setText(QStringLiteral("关  于")); };
  dlg->onRestartWanted = [this] {
    if (endProgram) endProgram();
  };
  if (updateWindowHookForTest) updateWindowHookForTest(*dlg);
  // Blocks until the window closes; the flag is cleared only afterwards.
  dlg->exec();
  updateWindowOpen_ = false;
}

// ---------------------------------------------------------------- the side pane

void WebChannels::PlaceSidePane(int topOffset) {
  // The frame covers the seat columns, from the grid's top plus topOffset, 3 pixels narrower than
  // the price buttons and as tall as the grid. The pane then fills the frame.
  const ResultGrid* grid = view_.Grid();
  sidePaneFrame_->setGeometry(view_.SeatColumnsLeft(), grid->y() + topOffset, view_.PriceButtonsWidth() - 3,
                              grid->height());
  sidePane_->setGeometry(0, 0, sidePaneFrame_->width(), sidePaneFrame_->height());
  PlaceSidePaneCloseButton();
}

void WebChannels::PlaceSidePaneCloseButton() {
  // An 18x18 square in the frame's top-right corner, raised so the pane does not cover it.
  sidePaneCloseButton_->setGeometry(sidePaneFrame_->width() - kSidePaneCloseSize, 0, kSidePaneCloseSize,
                                    kSidePaneCloseSize);
  sidePaneCloseButton_->raise();
}

bool WebChannels::SidePaneOpen() const { return sidePaneFrame_->isVisible(); }

void WebChannels::CloseSidePane() {
  // The early return keeps WidenGrid from running for a pane that is already hidden.
  if (sidePaneFrame_->isHidden()) return;
  sidePaneFrame_->hide();
  // The grid has its seat columns back.
  view_.WidenGrid();
}

void WebChannels::ShowTicketAgents() {
  // The journey page is used only when the between-stations choice is checked and both stations
  // exist in the database; otherwise the agents index is used.
  const bool journey = panel_.BetweenStationsRadio()->isChecked() && tt::StationExists(ctx_.db, StationInDirection(true)) &&
                       tt::StationExists(ctx_.db, StationInDirection(false));
  const std::string page = journey ? tt::AgentsPageUrl(ctx_.hosts, StationInDirection(true), StationInDirection(false))
                                   : tt::AgentsIndexUrl(ctx_.hosts);
  if (!sidePane_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  // The history panel is hidden first when it is visible.
  if (view_.History()->isVisible()) view_.History()->hide();
  PlaceSidePane(0);
  // The grid is narrowed before the frame is shown over the freed columns.
  view_.NarrowGridBesideSidePane();
  sidePane_->Navigate(QString::fromStdString(page));
  sidePane_->show();
  sidePaneFrame_->show();
  sidePaneFrame_->raise();
}

void WebChannels::ShowErrorReport() {
  const std::string page = tt::ErrorReportUrl(ctx_.hosts);
  if (!sidePane_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  if (view_.History()->isVisible()) view_.History()->hide();
  // A frame that is already visible keeps its place, so opening this over the agents pane only
  // changes the page.
  if (!sidePaneFrame_->isVisible()) PlaceSidePane(0);
  // The pane is made one pixel taller than its frame.
  sidePane_->setGeometry(0, 0, sidePaneFrame_->width(), sidePaneFrame_->height() + 1);
  PlaceSidePaneCloseButton();
  view_.NarrowGridBesideSidePane();
  sidePane_->Navigate(QString::fromStdString(page));
  sidePane_->show();
  sidePaneFrame_->show();
  sidePaneFrame_->raise();
}

void WebChannels::LayoutSidePane() {
  // Does nothing while the frame is absent or hidden. Otherwise it fits the frame to the full
  // price-buttons width, one pixel above the grid, and narrows the grid again.
  if (!sidePaneFrame_ || !sidePaneFrame_->isVisible()) return;
  const ResultGrid* grid = view_.Grid();
  sidePaneFrame_->setGeometry(view_.SeatColumnsLeft(), grid->y() - 1, view_.PriceButtonsWidth(), grid->height());
  view_.NarrowGridBesideSidePane();
  sidePane_->setGeometry(0, 0, sidePaneFrame_->width(), sidePaneFrame_->height());
  PlaceSidePaneCloseButton();
}

void WebChannels::SidePaneLoaded(bool topLevel) {
  // Acts only on finished top-level loads: at least interactive and not busy.
  if (!topLevel || sidePane_->State() < WebPane::ReadyState::kInteractive || sidePane_->Busy()) return;
  // A page whose title is refused gives way to the local ticket page, unless that page is already
  // shown, which prevents an endless reload.
  if (!tt::PageTitleAccepted(sidePane_->Title().toStdString()) &&
      sidePane_->Address() != QUrl::fromLocalFile(LocalTicketPage()))
    sidePane_->Navigate(LocalTicketPage());
  sidePane_->show();
  sidePaneCloseButton_->raise();
}

void WebChannels::SidePaneFailed() {
  // Shown even on failure, so the local page that replaces the failed one can be seen.
  sidePane_->show();
  // The local page itself is not asked for again when it is what failed.
  if (sidePane_->Address() != QUrl::fromLocalFile(LocalTicketPage())) sidePane_->Navigate(LocalTicketPage());
}

// ---------------------------------------------------------------- advertisements

void WebChannels::ShowJourneyAdvert(const std::string& from, const std::string& to) {
  // Only when the pane shows web pages; both station texts are trimmed first.
  if (!lowerPane_->ShowsWebPages()) return;
  lowerPane_->Navigate(QString::fromStdString(
      tt::JourneyAdvertUrl(ctx_.hosts, tt::TrimPanelText(from), tt::TrimPanelText(to), RequestTime())));
  RunPendingMessagesOnce();
}

void WebChannels::ShowStationAdvert(const std::string& station) {
  if (!lowerPane_->ShowsWebPages()) return;
  lowerPane_->Navigate(QString::fromStdString(
      tt::StationAdvertUrl(ctx_.hosts, tt::DisplayStationName(ctx_.db, tt::TrimPanelText(station)), RequestTime())));
  RunPendingMessagesOnce();
}

void WebChannels::ShowTrainNumberAdvert() {
  if (!lowerPane_->ShowsWebPages()) return;
  std::string terminus;
  // The terminus of the first result row; with no results or an empty field, a fixed station is
  // used.
  if (ctx_.results.resultCount > 0) terminus = tt::ReadableField(ctx_.db, ctx_.results.rows[0], tt::kFieldTerminus);
  if (terminus.empty()) terminus = ToGbk(QStringLiteral("北京"));
  lowerPane_->Navigate(QString::fromStdString(tt::StationAdvertUrl(ctx_.hosts, terminus, RequestTime())));
  RunPendingMessagesOnce();
}

// ---------------------------------------------------------------- start-up and notices

void WebChannels::ShowLocalPages() {
  // Until the loader has written the pages, look again a little later.
  if (!LocalPagesReady() && ++localPagesWaits_ < 40) {
    // Each unready check adds one to localPagesWaits_ and tries again in 300 ms until the count
    // reaches 40. That makes at most 40 checks, the last about 1200 + 39 × 300 = 12900 ms after
    // start.
    localPagesTimer_->start(300);
    return;
  }
  localPagesTimer_->stop();
  // Pages that could not be written are not asked for.
  if (!LocalPagesReady()) return;
  // Each pane is sent its local page once.
  lowerPane_->Navigate(LocalStartPage());
  sidePane_->Navigate(LocalTicketPage());
}

void WebChannels::FallBackToStartPage() {
  // The message goes only to the status bar for a non-train channel; channelMessageShown_ lets
  // ShowTrains clear it later.
  if (channel_ != Channel::kTrains && showStatus) {
    showStatus(ChannelName(channel_) + QStringLiteral("的网页没有打开（需要联网），下面显示的是本地提示页。"));
    channelMessageShown_ = true;
  }
  // The start page is not asked for again when it is what failed, or what
  // the pane still shows after a load that failed before it began.
  if (pagesFolder_.isEmpty() || lowerPane_->Address() == QUrl::fromLocalFile(LocalStartPage())) return;
  lowerPane_->Navigate(LocalStartPage());
}

void WebChannels::LowerPaneLoaded(bool topLevel) {
  // The same finished-top-level-load guard as SidePaneLoaded.
  if (!topLevel || lowerPane_->State() < WebPane::ReadyState::kInteractive || lowerPane_->Busy()) return;
  // A failed or foreign page gives way to the local start page.
  if (!tt::PageTitleAccepted(lowerPane_->Title().toStdString())) return FallBackToStartPage();
  const QUrl page = lowerPane_->Address();
  // Notices come only from the vendor's own pages: not from an
  // advertisement of another site, a followed link or a local file, whatever
  // their title.
  if (!tt::IsVendorPage(page.toString(QUrl::FullyEncoded).toStdString(), ctx_.hosts)) return;
  // The field values arrive asynchronously, so each callback returns if the pane is gone or has
  // moved on from this page.
  QPointer<WebPane> pane(lowerPane_);
  lowerPane_->ElementValue(QStringLiteral("VtVer"), [this, pane, page](std::optional<QString> ver) {
    if (!pane || pane->Address() != page) return;
    // VtMsg is read only after VtVer has answered; a missing field arrives as nullopt and stays
    // nullopt through the conversion below.
    pane->ElementValue(QStringLiteral("VtMsg"), [this, pane, page, ver](std::optional<QString> msg) {
      if (!pane || pane->Address() != page) return;
      // The stored values are refreshed from settings on each read, so CheckNoticeFields compares
      // with what was last saved.
      noticeState_.storedMsg = settings_.msg;
      noticeState_.storedVer = settings_.ver;
      const bool loaded = ctx_.db.Ready();
      const std::optional<std::string> msgGbk = msg ? std::optional<std::string>(ToGbk(*msg)) : std::nullopt;
      const std::optional<std::string> verGbk = ver ? std::optional<std::string>(ToGbk(*ver)) : std::nullopt;
      // The timetable's version is passed only once loaded; before that, an empty text is passed.
      const tt::NoticeOutcome out =
          tt::CheckNoticeFields(noticeState_, loaded ? ctx_.db.versionText : std::string(), msgGbk, verGbk);
      // The badge compares with the timetable's version, known once loaded.
      if (out.badge && loaded) newBadge_->setVisible(*out.badge);
      // A notice from CheckNoticeFields goes to ShowNotice.
      if (out.notice) ShowNotice(*out.notice);
    });
  });
}

void WebChannels::ShowNotice(const tt::Notice& notice) {
  // Created on first use and reused afterwards, so the callbacks are attached only once.
  if (!noticeWindow_) {
    noticeWindow_ = new NoticeWindow(&window_);
    noticeWindow_->onLinkClicked = [this](const QString& link) { NoticeLinkClicked(ToGbk(link)); };
    noticeWindow_->onClosed = [this] { NoticeClosed(); };
  }
  noticeWindow_->SetNotice(FromGbk(notice.text), FromGbk(notice.link));
  // Uses the window's screen, then the primary screen, then a fixed 1024x768 rectangle.
  const QScreen* s = window_.screen() ? window_.screen() : QGuiApplication::primaryScreen();
  noticeWindow_->PlaceBottomRight(s ? s->availableGeometry() : QRect(0, 0, 1024, 768));
  noticeWindow_->show();
}

void WebChannels::NoticeLinkClicked(const std::string& link) {
  // Links arrive as GBK text; each kind of link gets its own action, and kIgnored does nothing.
  switch (tt::ClassifyNoticeLink(link)) {
    case tt::NoticeLink::kUpdateWindow:
      // The notice offers the upgrade: the window opens ready for it.
      updateMode_ = true;
      ShowUpdateWindow();
      break;
    case tt::NoticeLink::kWebAddress:
      // Converted back from GBK, trimmed and passed through OpenerAddress like the panes' own
      // new-window requests.
      if (const std::optional<std::string> address = tt::OpenerAddress(FromGbk(link).trimmed().toStdString()))
        ctx_.ui->OpenUrl(QString::fromStdString(*address));
      break;
    case tt::NoticeLink::kIgnored: break;
  }
}

void WebChannels::NoticeClosed() {
  // CloseNotice updates the state first. Its stored values are then copied into settings_ and
  // written under "Msg" and "Ver".
  tt::CloseNotice(noticeState_);
  settings_.msg = noticeState_.storedMsg;
  settings_.ver = noticeState_.storedVer;
  WriteSetting(*ctx_.settings, "Msg", noticeState_.storedMsg);
  WriteSetting(*ctx_.settings, "Ver", noticeState_.storedVer);
}

// ---------------------------------------------------------------- events

bool WebChannels::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  // Enter and Leave on a button drive the hover bar; returning false lets the button still receive
  // them.
  for (int k = 0; k < 6; ++k) {
    if (watched != channelButtons_[static_cast<std::size_t>(k)]) continue;
    if (type == QEvent::Enter) ChannelMouseEnter(k);
    else if (type == QEvent::Leave) ChannelMouseLeave(k);
    return false;
  }
  // Everything below watches the panes and their inner widgets.
  if (type == QEvent::ChildAdded) {
    // The engine adds its widgets late; they are watched as they come.
    QObject* child = static_cast<QChildEvent*>(e)->child();
    if (child->isWidgetType()) {
      child->installEventFilter(this);
      for (QWidget* w : static_cast<QWidget*>(child)->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    return false;
  }
  // Context menus in the panes are swallowed.
  if (type == QEvent::ContextMenu) return true;
  // Right-button presses, releases and double clicks are swallowed; every other button passes.
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
      type == QEvent::MouseButtonDblClick)
    return static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
  // ShortcutOverride is caught as well as KeyPress, so these keys cannot act through a shortcut
  // either. Any combination that includes Ctrl counts, for example Ctrl+Shift+F.
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->modifiers() & Qt::ControlModifier) &&
        (k->key() == Qt::Key_A || k->key() == Qt::Key_F || k->key() == Qt::Key_N))
      return true;
  }
  // Every other event goes on unchanged.
  return false;
}
