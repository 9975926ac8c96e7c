/*
 * Lets the main window's channel buttons, menu items and about button switch between the query
 * view and two browser panes: the lower pane, which takes the query view's place, and the side
 * pane, which opens over the seat columns. When a pane cannot show web pages, the same address
 * goes to the user's browser instead. The constructor builds the side pane, hover bar, badge and
 * start-up timer, and installs this object as the event filter for every pane widget and channel
 * button. Each top-level load of a pane is checked by its title: a rejected page falls back to a
 * local page, while an accepted lower page has its VtVer and VtMsg values read to decide the badge
 * and the notice. `channel_`, `updateMode_` and `noticeState_` carry state between these handlers.
 */
#include "web/web_channels.h"

#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <optional>

#include "platform/app_context.h"
#include "platform/clock.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "windows/main_window.h"
#include "windows/main_menu.h"
#include "windows/notice_window.h"
#include "widgets/result_grid.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/station_box.h"
#include "platform/text_codec.h"
#include "platform/timetable_loader.h"
#include "windows/update_window.h"
#include "web/web_pane.h"
#include "online/pages.h"
#include "online/update.h"
#include "query/dispatch.h"
#include "timetable/results.h"
#include "timetable/stations.h"

namespace {

// The channel each button stands for (online booking opens the user's
// browser and is none).
constexpr std::optional<Channel> kButtonChannels[6] = {Channel::kTrains, Channel::kFlights, Channel::kHotels,
                                                       std::nullopt,     Channel::kMaps,    Channel::kUpdate};
// The bottom bar of the main window.
constexpr int kBottomBarHeight = 22;
const QColor kHoverBarColour(0x25, 0xA4, 0xF8);

// Only http or https addresses with a host pass, so a file URL, for example, never reaches the
// user's browser through OpenWebAddress.
bool IsWebAddress(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Runs the queued events, such as repaints and the pane's work after Navigate, while clicks and
// keys stay queued until the normal loop takes them.
void RunPendingMessagesOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// The current time as year-month-day T hour:minute:second text; every advert address carries it.
std::string RequestTime() {
  return Clock::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

}  // namespace

WebChannels::WebChannels(MainWindow& window, AppContext& ctx, WebPane& lowerPane)
    : QObject(&window), w_(window), ctx_(ctx), lowerPane_(&lowerPane), pagesFolder_(TempDirectory()) {
  setObjectName(QStringLiteral("webChannels"));
  // The quit is queued, so a caller such as the update window's restart callback returns before
  // the event loop ends.
  endProgram = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
  // A fresh timetable goes to the data folder when it is newer than the one
  // in use; the next start loads it.
  acceptTimetable = [this](const std::string& path) {
    // The version in use is passed as empty text until the timetable has loaded.
    return tt::InstallTimetablePackage(path, QFile::encodeName(DownloadedTimetablePath()).toStdString(),
                                       ctx_.db.Ready() ? ctx_.db.versionText : std::string());
  };
  connect(lowerPane_, &WebPane::DocumentComplete, this, &WebChannels::LowerPaneLoaded);
  // Navigation errors of the lower pane need nothing of their own: the
  // notice check sends a failed page back to the local start page.
  connect(lowerPane_, &WebPane::NewWindowRequested, this, &WebChannels::OpenWebAddress);

  // The side pane over the seat columns, hidden until "订票点" or "纠错".
  sidePaneFrame_ = new QWidget(w_.resultPanel_);
  sidePaneFrame_->setObjectName(QStringLiteral("SidePaneFrame"));
  sidePaneFrame_->hide();
  // When ctx_.makeWebPane is set, it makes the pane instead of CreateWebPane; setParent below puts
  // the pane under the frame whichever factory made it.
  sidePane_ = ctx_.makeWebPane ? ctx_.makeWebPane(sidePaneFrame_) : CreateWebPane(sidePaneFrame_);
  sidePane_->setParent(sidePaneFrame_);
  sidePane_->setObjectName(QStringLiteral("SidePane"));
  sidePane_->hide();
  connect(sidePane_, &WebPane::DocumentComplete, this, &WebChannels::SidePaneLoaded);
  // The failed address is dropped; SidePaneFailed decides from the pane's own address.
  connect(sidePane_, &WebPane::NavigateError, this, [this] { SidePaneFailed(); });
  connect(sidePane_, &WebPane::NewWindowRequested, this, &WebChannels::OpenWebAddress);

  // No context menu and no Ctrl+A, Ctrl+F or Ctrl+N inside either pane.
  for (QWidget* pane : {static_cast<QWidget*>(lowerPane_), static_cast<QWidget*>(sidePane_)}) {
    pane->installEventFilter(this);
    // Only children that exist now are covered here; eventFilter adds later ones as they arrive
    // through ChildAdded.
    for (QWidget* child : pane->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  // The hover bar under the channel buttons.
  hoverBar_ = new QWidget(&w_);
  hoverBar_->setObjectName(QStringLiteral("HoverBar"));
  hoverBar_->resize(88, 2);
  hoverBar_->setAutoFillBackground(true);
  QPalette pal = hoverBar_->palette();
  pal.setColor(QPalette::Window, kHoverBarColour);
  hoverBar_->setPalette(pal);
  hoverBar_->hide();

  // The "new" badge on the online-upgrade button.
  FlatButton* upgrade = w_.channelButtons_[5];
  // As a child of the upgrade button, the badge moves with it. Its place is worked out from the
  // button's width at construction.
  newBadge_ = new QLabel(QStringLiteral("NEW"), upgrade);
  newBadge_->setObjectName(QStringLiteral("NewBadge"));
  newBadge_->setAlignment(Qt::AlignCenter);
  newBadge_->setStyleSheet(QStringLiteral("color: white; background: #E02020; font: bold 9px Arial; border-radius: 3px;"));
  newBadge_->setGeometry(upgrade->width() - 30, 2, 28, 13);
  newBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
  newBadge_->hide();

  // All six buttons are watched for Enter and Leave, which drive the hover bar.
  for (int k = 0; k < 6; ++k) w_.channelButtons_[static_cast<std::size_t>(k)]->installEventFilter(this);
  connect(w_.channelButtons_[0], &QAbstractButton::clicked, this, [this] { ShowTrains(); });
  connect(w_.channelButtons_[1], &QAbstractButton::clicked, this, [this] { ShowFlights(); });
  connect(w_.channelButtons_[2], &QAbstractButton::clicked, this, [this] { ShowHotels(); });
  connect(w_.channelButtons_[3], &QAbstractButton::clicked, this, [this] { OpenOnlineBooking(); });
  connect(w_.channelButtons_[4], &QAbstractButton::clicked, this, [this] { ShowMaps(); });
  connect(w_.channelButtons_[5], &QAbstractButton::clicked, this, [this] { ShowUpdate(); });
  connect(w_.aboutButton_, &QPushButton::clicked, this, [this] { ShowAbout(); });

  w_.menu_.agents->setEnabled(true);
  w_.menu_.errorReport->setEnabled(true);
  connect(w_.menu_.agents, &QAction::triggered, this, [this] { ShowTicketAgents(); });
  connect(w_.menu_.errorReport, &QAction::triggered, this, [this] { ShowErrorReport(); });

  // Shortly after start both panes show their local pages.
  localPagesTimer_ = new QTimer(this);
  localPagesTimer_->setObjectName(QStringLiteral("LocalPagesTimer"));
  localPagesTimer_->setSingleShot(true);
  // The first try comes 1200 ms after construction; ShowLocalPages then retries every 300 ms.
  localPagesTimer_->setInterval(1200);
  connect(localPagesTimer_, &QTimer::timeout, this, [this] { ShowLocalPages(); });
  localPagesTimer_->start();
}

WebChannels::~WebChannels() = default;

QString WebChannels::LocalStartPage() const { return pagesFolder_ + QStringLiteral("wexurhtm.htm"); }
QString WebChannels::LocalTicketPage() const { return pagesFolder_ + QStringLiteral("vtpiao.htm"); }

// The start page and the ticket page must both exist and the timetable must be ready; either file
// alone is not enough.
bool WebChannels::LocalPagesReady() const {
  // The loader writes the pages and names the timetable in the tips page
  // before it raises the ready flag.
  return ctx_.db.Ready() && QFile::exists(LocalStartPage()) && QFile::exists(LocalTicketPage());
}

std::string WebChannels::StationInDirection(bool departure) const {
  // With the direction reversed, the roles swap. departure=true with reversed=false reads the
  // from-box, and departure=true with reversed=true reads the to-box.
  const bool reversed = w_.directionButton_->text() == QStringLiteral("←");
  StationBox* box = departure != reversed ? w_.fromStationBox_ : w_.toStationBox_;
  // The text is converted to GBK before trimming, because the tt helpers take GBK byte strings.
  return tt::TrimPanelText(ToGbk(box->currentText()));
}

// Month and seconds of now, for example month 03 at second 07 gives "0307". Every channel address
// except the booking one is given it.
QString WebChannels::MonthSecondText() const { return Clock::Now().toString(QStringLiteral("MMss")); }

void WebChannels::OpenWebAddress(const QUrl& url) {
  if (IsWebAddress(url)) ctx_.ui->OpenUrl(url.toString());
}

// ---------------------------------------------------------------- channels

void WebChannels::ChannelMouseEnter(int k) {
  // Indices outside 0..5 would run past kButtonChannels and channelButtons_.
  if (k < 0 || k > 5) return;
  // No bar is shown over the button of the channel already on view.
  if (kButtonChannels[k] == channel_) return;
  FlatButton* b = w_.channelButtons_[static_cast<std::size_t>(k)];
  // The bar sits 24 px right of the button's left edge and 12 px above the result panel's top.
  hoverBar_->move(b->x() + 24, w_.resultPanel_->y() - 12);
  hoverBar_->show();
  hoverBar_->raise();
}

void WebChannels::ChannelMouseLeave(int) { hoverBar_->hide(); }

void WebChannels::ShowTrains() {
  lowerPane_->SetSilent(true);
  RunPendingMessagesOnce();
  // Painting is off while a dozen widgets are shown; setUpdatesEnabled(true) and repaint then draw
  // the view once, at once.
  w_.setUpdatesEnabled(false);
  channel_ = Channel::kTrains;
  if (lowerPane_->ShowsWebPages())
    lowerPane_->Navigate(QString::fromStdString(tt::JourneyAdvertUrl(ctx_.hosts, ToGbk(QStringLiteral("北京")),
                                                              ToGbk(QStringLiteral("上海")), RequestTime())));
  // HighlightChannel counts from 1, one more than the button index: trains 1, flights 2, hotels 3,
  // maps 5, update 6.
  w_.HighlightChannel(1);
  w_.LayoutMainWindow();
  for (QWidget* w : {w_.resultPanel_, static_cast<QWidget*>(w_.betweenStationsGroup_), static_cast<QWidget*>(w_.trainNumberGroup_),
                     static_cast<QWidget*>(w_.stationGroup_), w_.filterBar_, static_cast<QWidget*>(w_.queryButton_),
                     static_cast<QWidget*>(w_.advancedButton_), static_cast<QWidget*>(w_.aboutButton_),
                     static_cast<QWidget*>(w_.betweenStationsRadio_), static_cast<QWidget*>(w_.trainNumberRadio_),
                     static_cast<QWidget*>(w_.stationRadio_), static_cast<QWidget*>(w_.forceTransferCheck_)})
    w->show();
  // The entry box that gets focus follows the checked query mode.
  if (w_.betweenStationsRadio_->isChecked()) w_.FocusBox(w_.fromStationBox_);
  else if (w_.trainNumberRadio_->isChecked()) w_.FocusBox(w_.trainNumberBox_);
  else w_.FocusBox(w_.stationQueryBox_);
  w_.setUpdatesEnabled(true);
  w_.repaint();
}

void WebChannels::ShowChannelView(Channel channel, int highlight) {
  RunPendingMessagesOnce();
  channel_ = channel;
  w_.HighlightChannel(highlight);
  hoverBar_->hide();
  w_.HideTypingLists();
  // The focus leaves the query view before it hides, so that it does not
  // wander through the entry boxes (each of which selects its query mode).
  w_.setFocus();
  for (QWidget* w : {w_.resultPanel_, static_cast<QWidget*>(w_.betweenStationsGroup_), static_cast<QWidget*>(w_.trainNumberGroup_),
                     static_cast<QWidget*>(w_.stationGroup_), static_cast<QWidget*>(w_.keyboard_), w_.filterBar_,
                     static_cast<QWidget*>(w_.queryButton_), static_cast<QWidget*>(w_.advancedButton_),
                     static_cast<QWidget*>(w_.aboutButton_), static_cast<QWidget*>(w_.betweenStationsRadio_),
                     static_cast<QWidget*>(w_.forceTransferCheck_), static_cast<QWidget*>(w_.trainNumberRadio_),
                     static_cast<QWidget*>(w_.stationRadio_)})
    w->hide();
  const QRect p = w_.resultPanel_->geometry();
  // The strip starts at the result panel and reaches 6 px above the bottom bar. With a window
  // height of 600 and the panel at y=100, the strip is 600-22-100-6=472 px high, and the pane
  // inside it is 464.
  w_.browserStrip_->setGeometry(p.x(), p.y(), p.width(), w_.height() - kBottomBarHeight - p.y() - 6);
  lowerPane_->setGeometry(1, 6, w_.browserStrip_->width() - 3, w_.browserStrip_->height() - 8);
}

void WebChannels::ShowFlights() {
  const std::string page = tt::FlightsPageUrl(ctx_.hosts, StationInDirection(true), StationInDirection(false),
                                              MonthSecondText().toStdString());
  // Without web pages the channel view is not entered, and the page opens in the user's browser.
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
  // Set before the branch, so the window below opens in update mode even when the pane shows no
  // web pages.
  updateMode_ = true;
  if (lowerPane_->ShowsWebPages()) {
    lowerPane_->SetSilent(true);
    channel_ = Channel::kUpdate;
    w_.HighlightChannel(6);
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
  // exec runs a nested event loop, so a notice link or another click could get here again; the
  // flag turns those calls into no-ops until the dialog returns.
  if (updateWindowOpen_) return;
  updateWindowOpen_ = true;
  const std::string version = ctx_.db.Ready() ? ctx_.db.versionText : std::string();
  auto* dlg = new UpdateWindow(ctx_, updateMode_, version, &w_);
  dlg->move(w_.geometry().center() - dlg->rect().center());
  dlg->onRunEnded = [this] { w_.aboutButton_->setText(QStringLiteral("关  于")); };
  dlg->onRestartWanted = [this] {
    if (endProgram) endProgram();
  };
  dlg->acceptTimetable = acceptTimetable;
  // The test hook sees the dialog fully set up, just before exec.
  if (updateWindowHookForTest) updateWindowHookForTest(*dlg);
  dlg->exec();
  updateWindowOpen_ = false;
}

// ---------------------------------------------------------------- the side pane

void WebChannels::PlaceSidePane(int topOffset) {
  // The frame is as wide as the three fare and ticket buttons together (less 3), starts at column
  // header 10 and is as tall as the grid.
  const int w = w_.offlineFaresButton_->width() + w_.onlineTicketsButton_->width() + w_.onlineFaresButton_->width();
  sidePaneFrame_->setGeometry(w_.columnHeaders_[10]->x(), w_.grid_->y() + topOffset, w - 3, w_.grid_->height());
  sidePane_->setGeometry(0, 0, sidePaneFrame_->width(), sidePaneFrame_->height());
}

void WebChannels::NarrowGridBesideSidePane() {
  // All current column widths are kept except column 9, which becomes its header's width less 20.
  // The grid then shrinks to the train and journey group headers' widths less 4.
  std::array<int, ResultGridModel::kColumns> cols{};
  for (int c = 0; c < ResultGridModel::kColumns; ++c) cols[static_cast<std::size_t>(c)] = w_.grid_->ColumnWidth(c);
  cols[9] = w_.columnHeaders_[9]->width() - 20;
  w_.grid_->SetColumnWidths(cols);
  w_.grid_->resize(w_.trainGroupHeader_->width() + w_.journeyGroupHeader_->width() - 4, w_.grid_->height());
}

void WebChannels::ShowTicketAgents() {
  // The journey page needs between-stations mode and both stations in the timetable; anything else
  // gets the agents index.
  const bool journey = w_.betweenStationsRadio_->isChecked() && tt::StationExists(ctx_.db, StationInDirection(true)) &&
                       tt::StationExists(ctx_.db, StationInDirection(false));
  const std::string page = journey ? tt::AgentsPageUrl(ctx_.hosts, StationInDirection(true), StationInDirection(false))
                                   : tt::AgentsIndexUrl(ctx_.hosts);
  if (!sidePane_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  if (w_.historyPanel_->isVisible()) w_.historyPanel_->hide();
  PlaceSidePane(0);
  NarrowGridBesideSidePane();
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
  if (w_.historyPanel_->isVisible()) w_.historyPanel_->hide();
  // A frame that is already open, for example from the agents page, keeps its place; the pane is
  // then made 1 px taller than the frame.
  if (!sidePaneFrame_->isVisible()) PlaceSidePane(0);
  sidePane_->setGeometry(0, 0, sidePaneFrame_->width(), sidePaneFrame_->height() + 1);
  NarrowGridBesideSidePane();
  sidePane_->Navigate(QString::fromStdString(page));
  sidePane_->show();
  sidePaneFrame_->show();
  sidePaneFrame_->raise();
}

void WebChannels::LayoutSidePane() {
  if (!sidePaneFrame_ || !sidePaneFrame_->isVisible()) return;
  const int w = w_.offlineFaresButton_->width() + w_.onlineTicketsButton_->width() + w_.onlineFaresButton_->width();
  // Unlike PlaceSidePane, this uses the grid's top less 1 and the full width of the three buttons.
  sidePaneFrame_->setGeometry(w_.columnHeaders_[10]->x(), w_.grid_->y() - 1, w, w_.grid_->height());
  NarrowGridBesideSidePane();
  sidePane_->setGeometry(0, 0, sidePaneFrame_->width(), sidePaneFrame_->height());
}

void WebChannels::SidePaneLoaded(bool topLevel) {
  // Loads of frames, loads that are not yet interactive and loads still busy are ignored; only a
  // finished top-level document is judged.
  if (!topLevel || sidePane_->State() < WebPane::ReadyState::kInteractive || sidePane_->Busy()) return;
  // The address test stops a loop when the local ticket page itself fails the title check.
  if (!tt::PageTitleAccepted(sidePane_->Title().toStdString()) &&
      sidePane_->Address() != QUrl::fromLocalFile(LocalTicketPage()))
    sidePane_->Navigate(LocalTicketPage());
  sidePane_->show();
}

void WebChannels::SidePaneFailed() {
  sidePane_->show();
  // The local page itself is not asked for again when it is what failed.
  if (sidePane_->Address() != QUrl::fromLocalFile(LocalTicketPage())) sidePane_->Navigate(LocalTicketPage());
}

// ---------------------------------------------------------------- advertisements

void WebChannels::ShowJourneyAdvert(const std::string& from, const std::string& to) {
  // Each advert is skipped when the pane shows no web pages; after Navigate, the queued events are
  // run once.
  if (!lowerPane_->ShowsWebPages()) return;
  lowerPane_->Navigate(QString::fromStdString(
      tt::JourneyAdvertUrl(ctx_.hosts, tt::TrimPanelText(from), tt::TrimPanelText(to), RequestTime())));
  RunPendingMessagesOnce();
}

void WebChannels::ShowStationAdvert(const std::string& station) {
  if (!lowerPane_->ShowsWebPages()) return;
  lowerPane_->Navigate(QString::fromStdString(
      tt::StationAdvertUrl(ctx_.hosts, tt::DisplayStationName(tt::TrimPanelText(station)), RequestTime())));
  RunPendingMessagesOnce();
}

void WebChannels::ShowTrainNumberAdvert() {
  if (!lowerPane_->ShowsWebPages()) return;
  std::string terminus;
  // The terminus comes from the first result row when there are results. If that is empty, a fixed
  // station in GBK is used.
  if (ctx_.results.resultCount > 0) terminus = tt::ReadableField(ctx_.results.rows[0], tt::kFieldTerminus);
  if (terminus.empty()) terminus = ToGbk(QStringLiteral("北京"));
  lowerPane_->Navigate(QString::fromStdString(tt::StationAdvertUrl(ctx_.hosts, terminus, RequestTime())));
  RunPendingMessagesOnce();
}

// ---------------------------------------------------------------- start-up and notices

void WebChannels::ShowLocalPages() {
  // Until the loader has written the pages, look again a little later.
  if (!LocalPagesReady() && ++localPagesWaits_ < 40) {
    localPagesTimer_->start(300);
    return;
  }
  localPagesTimer_->stop();
  lowerPane_->Navigate(LocalStartPage());
  sidePane_->Navigate(LocalTicketPage());
}

void WebChannels::LowerPaneLoaded(bool topLevel) {
  // The same guard as the side pane: only finished top-level documents are checked.
  if (!topLevel || lowerPane_->State() < WebPane::ReadyState::kInteractive || lowerPane_->Busy()) return;
  if (!tt::PageTitleAccepted(lowerPane_->Title().toStdString())) {
    // A failed or foreign page gives way to the local start page, which is
    // not asked for again when it is what failed.
    if (lowerPane_->Address() != QUrl::fromLocalFile(LocalStartPage())) lowerPane_->Navigate(LocalStartPage());
    return;
  }
  const QUrl page = lowerPane_->Address();
  // The address and a guarded pointer are captured, so each later callback stops if the pane is
  // gone or has moved to another page meanwhile.
  QPointer<WebPane> pane(lowerPane_);
  lowerPane_->ElementValue(QStringLiteral("VtVer"), [this, pane, page](std::optional<QString> ver) {
    if (!pane || pane->Address() != page) return;
    // VtMsg is read inside the VtVer callback, so that both values reach one CheckNoticeFields
    // call.
    pane->ElementValue(QStringLiteral("VtMsg"), [this, pane, page, ver](std::optional<QString> msg) {
      if (!pane || pane->Address() != page) return;
      // The stored values are taken from the settings each time, as NoticeClosed last wrote them.
      noticeState_.storedMsg = w_.settings_.msg;
      noticeState_.storedVer = w_.settings_.ver;
      const bool loaded = ctx_.db.Ready();
      // A missing element stays nullopt rather than becoming empty text.
      const std::optional<std::string> msgGbk = msg ? std::optional<std::string>(ToGbk(*msg)) : std::nullopt;
      const std::optional<std::string> verGbk = ver ? std::optional<std::string>(ToGbk(*ver)) : std::nullopt;
      const tt::NoticeOutcome out =
          tt::CheckNoticeFields(noticeState_, loaded ? ctx_.db.versionText : std::string(), msgGbk, verGbk);
      // The badge compares with the timetable's version, known once loaded.
      if (out.badge && loaded) newBadge_->setVisible(*out.badge);
      if (out.notice) ShowNotice(*out.notice);
    });
  });
}

void WebChannels::ShowNotice(const tt::Notice& notice) {
  // One notice window is made and reused; a later notice replaces its text and link.
  if (!noticeWindow_) {
    noticeWindow_ = new NoticeWindow(&w_);
    noticeWindow_->onLinkClicked = [this](const QString& link) { NoticeLinkClicked(ToGbk(link)); };
    noticeWindow_->onClosed = [this] { NoticeClosed(); };
  }
  noticeWindow_->SetNotice(FromGbk(notice.text), FromGbk(notice.link));
  const QScreen* s = w_.screen() ? w_.screen() : QGuiApplication::primaryScreen();
  // With no screen known, a fixed 1024x768 area is used for placing the window.
  noticeWindow_->PlaceBottomRight(s ? s->availableGeometry() : QRect(0, 0, 1024, 768));
  noticeWindow_->show();
}

void WebChannels::NoticeLinkClicked(const std::string& link) {
  switch (tt::ClassifyNoticeLink(link)) {
    case tt::NoticeLink::kUpdateWindow: ShowUpdateWindow(); break;
    // A web-address link is trimmed and still has to pass IsWebAddress in OpenWebAddress.
    case tt::NoticeLink::kWebAddress: OpenWebAddress(QUrl(FromGbk(link).trimmed())); break;
    case tt::NoticeLink::kIgnored: break;
  }
}

void WebChannels::NoticeClosed() {
  // The values CloseNotice leaves are copied into the window's settings and written under Msg and
  // Ver; LowerPaneLoaded reads them back on the next check.
  tt::CloseNotice(noticeState_);
  w_.settings_.msg = noticeState_.storedMsg;
  w_.settings_.ver = noticeState_.storedVer;
  WriteSetting(*ctx_.settings, "Msg", noticeState_.storedMsg);
  WriteSetting(*ctx_.settings, "Ver", noticeState_.storedVer);
}

// ---------------------------------------------------------------- events

bool WebChannels::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  for (int k = 0; k < 6; ++k) {
    if (watched != w_.channelButtons_[static_cast<std::size_t>(k)]) continue;
    if (type == QEvent::Enter) ChannelMouseEnter(k);
    else if (type == QEvent::Leave) ChannelMouseLeave(k);
    // Returning false lets the buttons still handle their own Enter and Leave events.
    return false;
  }
  // Everything below watches the panes and their inner widgets.
  if (type == QEvent::ChildAdded) {
    // The engine adds its widgets late; they are watched as they come.
    QObject* child = static_cast<QChildEvent*>(e)->child();
    if (child->isWidgetType()) {
      child->installEventFilter(this);
      // A new widget's own children are watched too, since the engine may add a whole tree at
      // once.
      for (QWidget* w : static_cast<QWidget*>(child)->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    return false;
  }
  if (type == QEvent::ContextMenu) return true;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
      type == QEvent::MouseButtonDblClick)
    return static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
  // ShortcutOverride is caught as well, so Ctrl+A, Ctrl+F and Ctrl+N stop before any shortcut
  // fires. Extra modifiers such as Shift do not let them through.
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->modifiers() & Qt::ControlModifier) &&
        (k->key() == Qt::Key_A || k->key() == Qt::Key_F || k->key() == Qt::Key_N))
      return true;
  }
  return false;
}
