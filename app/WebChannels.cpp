/*
 * Drives the main window's channel buttons, its lower web pane wb_ and the side pane wbPiao_ over
 * the seat columns. A channel click either navigates wb_ and swaps the query widgets for the web
 * view through ShowChannelView, or opens the page in the user's browser when the pane cannot show
 * web pages; f_.channel_ on the form records the current channel. At start a timer waits for the
 * loader's local pages. After that, each start page that passes the title check has its VtVer and
 * VtMsg fields read, which drive the notice and the NEW badge, and dismissed notices are saved to
 * settings. The about/upgrade dialog also opens from here, and an event filter strips context
 * menus and some Ctrl shortcuts from both panes.
 */
#include "WebChannels.h"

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

#include "AppContext.h"
#include "Clock.h"
#include "FlatButton.h"
#include "HistoryPanel.h"
#include "MainForm.h"
#include "MainMenu.h"
#include "MsgForm.h"
#include "ResultGrid.h"
#include "SoftKeyboard.h"
#include "StationBox.h"
#include "TextCodec.h"
#include "ThrdInit.h"
#include "UpdateForm.h"
#include "WebPane.h"
#include "online/pages.h"
#include "online/update.h"
#include "query/dispatch.h"
#include "timetable/results.h"
#include "timetable/stations.h"

namespace {

// The channel each button stands for (Btn_ZXDP opens the user's browser and
// is none).
const char* const kButtonChannels[6] = {"Train", "JiPiao", "JiuDian", "", "ShowMap", "Update"};
// The bottom bar of the main window.
constexpr int kBottomBarHeight = 22;
// Colour of the 2 px hover bar drawn under a channel button.
const QColor kHoverBarColour(0x25, 0xA4, 0xF8);

// Only http or https addresses with a host pass; file, script and other schemes are dropped by
// OpenWebAddress.
bool IsWebAddress(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// Lets queued paint and page work run once, without user input, so a click cannot re-enter the
// handler partway through.
void RunPendingMessagesOnce() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Local time to the second, with a literal T between date and time, added to advert URLs.
std::string RequestTime() {
  return Clock::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
}

}  // namespace

// TempDirectory() ends with a separator, so the local page paths are plain concatenations.
TWebChannels::TWebChannels(TFrm_Main& form, AppContext& ctx, WebPane& wb)
    : QObject(&form), f_(form), ctx_(ctx), wb_(&wb), pagesFolder_(TempDirectory()) {
  setObjectName(QStringLiteral("WebChannels"));
  // The quit is queued, so it runs only after the update dialog and its handlers have returned.
  endProgram = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
  // A fresh timetable goes to the data folder when it is newer than the one
  // in use; the next start loads it.
  acceptTimetable = [this](const std::string& path) {
    // While the timetable is not loaded an empty version is passed, leaving the newer-than test to
    // tt::InstallTimetablePackage.
    return tt::InstallTimetablePackage(path, QFile::encodeName(DownloadedTimetablePath()).toStdString(),
                                       ctx_.db.Ready() ? ctx_.db.versionText : std::string());
  };
  connect(wb_, &WebPane::DocumentComplete, this, &TWebChannels::wbDocumentComplete);
  // Navigation errors of the lower pane need nothing of their own: the
  // notice check sends a failed page back to the local start page.
  connect(wb_, &WebPane::NewWindowRequested, this, &TWebChannels::OpenWebAddress);

  // The side pane over the seat columns, hidden until "订票点" or "纠错".
  pnlPiao_ = new QWidget(f_.pnl_);
  pnlPiao_->setObjectName(QStringLiteral("Pnl_Piao"));
  pnlPiao_->hide();
  // The context's makeWebPane factory takes precedence when set; setParent then fixes the parent
  // whichever factory built the pane.
  wbPiao_ = ctx_.makeWebPane ? ctx_.makeWebPane(pnlPiao_) : CreateWebPane(pnlPiao_);
  wbPiao_->setParent(pnlPiao_);
  wbPiao_->setObjectName(QStringLiteral("wb_piao"));
  wbPiao_->hide();
  connect(wbPiao_, &WebPane::DocumentComplete, this, &TWebChannels::wb_piaoDocumentComplete);
  connect(wbPiao_, &WebPane::NavigateError, this, [this] { wb_piaoNavigateError(); });
  connect(wbPiao_, &WebPane::NewWindowRequested, this, &TWebChannels::OpenWebAddress);

  // No context menu and no Ctrl+A, Ctrl+F or Ctrl+N inside either pane.
  for (QWidget* pane : {static_cast<QWidget*>(wb_), static_cast<QWidget*>(wbPiao_)}) {
    pane->installEventFilter(this);
    for (QWidget* child : pane->findChildren<QWidget*>()) child->installEventFilter(this);
  }

  // The hover bar under the channel buttons.
  pnlSel_ = new QWidget(&f_);
  pnlSel_->setObjectName(QStringLiteral("Pnl_Sel"));
  pnlSel_->resize(88, 2);
  pnlSel_->setAutoFillBackground(true);
  QPalette pal = pnlSel_->palette();
  pal.setColor(QPalette::Window, kHoverBarColour);
  pnlSel_->setPalette(pal);
  pnlSel_->hide();

  // The "new" badge on the online-upgrade button.
  FlatButton* upgrade = f_.channelButtons_[5];
  imgUp_ = new QLabel(QStringLiteral("NEW"), upgrade);
  imgUp_->setObjectName(QStringLiteral("Img_up"));
  imgUp_->setAlignment(Qt::AlignCenter);
  imgUp_->setStyleSheet(QStringLiteral("color: white; background: #E02020; font: bold 9px Arial; border-radius: 3px;"));
  // The badge sits in the button's top-right corner, 30 px in from the right edge, and lets clicks
  // through to the button.
  imgUp_->setGeometry(upgrade->width() - 30, 2, 28, 13);
  imgUp_->setAttribute(Qt::WA_TransparentForMouseEvents);
  imgUp_->hide();

  // The filter on all six buttons drives the hover bar through Enter and Leave events.
  for (int k = 0; k < 6; ++k) f_.channelButtons_[static_cast<std::size_t>(k)]->installEventFilter(this);
  connect(f_.channelButtons_[0], &QAbstractButton::clicked, this, [this] { Btn_HCSKClick(); });
  connect(f_.channelButtons_[1], &QAbstractButton::clicked, this, [this] { Btn_HBCXClick(); });
  connect(f_.channelButtons_[2], &QAbstractButton::clicked, this, [this] { Btn_TJJDClick(); });
  connect(f_.channelButtons_[3], &QAbstractButton::clicked, this, [this] { Btn_ZXDPClick(); });
  connect(f_.channelButtons_[4], &QAbstractButton::clicked, this, [this] { Btn_MapClick(); });
  connect(f_.channelButtons_[5], &QAbstractButton::clicked, this, [this] { Btn_ZXSJClick(); });
  connect(f_.btnUpdate_, &QPushButton::clicked, this, [this] { Btn_UpdateClick(); });

  f_.menu_.agents->setEnabled(true);
  f_.menu_.errorReport->setEnabled(true);
  connect(f_.menu_.agents, &QAction::triggered, this, [this] { N12Click(); });
  connect(f_.menu_.errorReport, &QAction::triggered, this, [this] { N13Click(); });

  // Shortly after start both panes show their local pages.
  timer2_ = new QTimer(this);
  timer2_->setObjectName(QStringLiteral("Timer2"));
  timer2_->setSingleShot(true);
  // The first look comes 1.2 s after start; Timer2Timer then retries in shorter steps.
  timer2_->setInterval(1200);
  connect(timer2_, &QTimer::timeout, this, [this] { Timer2Timer(); });
  timer2_->start();
}

TWebChannels::~TWebChannels() = default;

const std::string& TWebChannels::Channel() const { return f_.channel_; }

// Both files are written into the temporary folder by the timetable loader.
QString TWebChannels::LocalStartPage() const { return pagesFolder_ + QStringLiteral("wexurhtm.htm"); }
QString TWebChannels::LocalTicketPage() const { return pagesFolder_ + QStringLiteral("vtpiao.htm"); }

bool TWebChannels::LocalPagesReady() const {
  // The loader writes the pages and names the timetable in the tips page
  // before it raises the ready flag.
  return ctx_.db.Ready() && QFile::exists(LocalStartPage()) && QFile::exists(LocalTicketPage());
}

// A "←" on btnFC_ means the direction is swapped, so the boxes trade roles. For example, departure
// = true with reversed = true gives true != true, which is false, so cbDZ_ is read. The text is
// converted to GBK and trimmed.
std::string TWebChannels::StationInDirection(bool departure) const {
  const bool reversed = f_.btnFC_->text() == QStringLiteral("←");
  StationBox* box = departure != reversed ? f_.cbFZ_ : f_.cbDZ_;
  return tt::TrimPanelText(ToGbk(box->currentText()));
}

QString TWebChannels::Mmss() const { return Clock::Now().toString(QStringLiteral("MMss")); }

void TWebChannels::OpenWebAddress(const QUrl& url) {
  if (IsWebAddress(url)) ctx_.ui->OpenUrl(url.toString());
}

// ---------------------------------------------------------------- channels

void TWebChannels::ChannelMouseEnter(int k) {
  // Index 3 maps to an empty channel name, so its bar always shows; the other buttons show no bar
  // for the channel already open.
  if (k < 0 || k > 5) return;
  if (k != 3 && f_.channel_ == kButtonChannels[k]) return;
  FlatButton* b = f_.channelButtons_[static_cast<std::size_t>(k)];
  // The bar sits 24 px right of the button's left edge and 12 px above pnl_.
  pnlSel_->move(b->x() + 24, f_.pnl_->y() - 12);
  pnlSel_->show();
  pnlSel_->raise();
}

void TWebChannels::ChannelMouseLeave(int) { pnlSel_->hide(); }

// Returns to the train query view. Form updates stay off while the widgets are re-laid out and
// shown, and wb_ loads a journey advert with a fixed Beijing–Shanghai pair.
void TWebChannels::Btn_HCSKClick() {
  wb_->SetSilent(true);
  RunPendingMessagesOnce();
  f_.setUpdatesEnabled(false);
  f_.channel_ = "Train";
  if (wb_->ShowsWebPages())
    wb_->Navigate(QString::fromStdString(tt::JourneyAdvertUrl(ctx_.hosts, ToGbk(QStringLiteral("北京")),
                                                              ToGbk(QStringLiteral("上海")), RequestTime())));
  // Highlight numbers run one above the button index: Train is 1, JiPiao 2, JiuDian 3, ShowMap 5,
  // Update 6.
  f_.HighlightChannel(1);
  f_.LayoutMainWindow();
  for (QWidget* w : {f_.pnl_, static_cast<QWidget*>(f_.gb1_), static_cast<QWidget*>(f_.gb2_),
                     static_cast<QWidget*>(f_.gb3_), f_.pnlChoose_, static_cast<QWidget*>(f_.btnFind_),
                     static_cast<QWidget*>(f_.btnExport_), static_cast<QWidget*>(f_.btnUpdate_),
                     static_cast<QWidget*>(f_.rdZZCX_), static_cast<QWidget*>(f_.rdCCCX_),
                     static_cast<QWidget*>(f_.rdSYCX_), static_cast<QWidget*>(f_.chkQZZZ_)})
    w->show();
  // Focus goes to the box that matches the checked query mode.
  if (f_.rdZZCX_->isChecked()) f_.FocusBox(f_.cbFZ_);
  else if (f_.rdCCCX_->isChecked()) f_.FocusBox(f_.edtCC_);
  else f_.FocusBox(f_.cbCZ_);
  f_.setUpdatesEnabled(true);
  f_.repaint();
}

// Sets the channel, hides the query widgets and lets the web group box gbIE_ take over the query
// panel's area.
void TWebChannels::ShowChannelView(const char* channel, int highlight) {
  RunPendingMessagesOnce();
  f_.channel_ = channel;
  f_.HighlightChannel(highlight);
  pnlSel_->hide();
  f_.HideTypingLists();
  // The focus leaves the query view before it hides, so that it does not
  // wander through the entry boxes (each of which selects its query mode).
  f_.setFocus();
  for (QWidget* w : {f_.pnl_, static_cast<QWidget*>(f_.gb1_), static_cast<QWidget*>(f_.gb2_),
                     static_cast<QWidget*>(f_.gb3_), static_cast<QWidget*>(f_.pnlInput_), f_.pnlChoose_,
                     static_cast<QWidget*>(f_.btnFind_), static_cast<QWidget*>(f_.btnExport_),
                     static_cast<QWidget*>(f_.btnUpdate_), static_cast<QWidget*>(f_.rdZZCX_),
                     static_cast<QWidget*>(f_.chkQZZZ_), static_cast<QWidget*>(f_.rdCCCX_),
                     static_cast<QWidget*>(f_.rdSYCX_)})
    w->hide();
  const QRect p = f_.pnl_->geometry();
  // The group box runs from pnl_'s top down to 6 px above the bottom bar; with a form 600 px high
  // and pnl_ at y = 80, it is 600 − 22 − 80 − 6 = 492 px tall.
  f_.gbIE_->setGeometry(p.x(), p.y(), p.width(), f_.height() - kBottomBarHeight - p.y() - 6);
  // The browser is inset 1 px on the left and 6 px at the top, and is 3 px narrower and 8 px
  // shorter than the group box.
  wb_->setGeometry(1, 6, f_.gbIE_->width() - 3, f_.gbIE_->height() - 8);
}

void TWebChannels::Btn_HBCXClick() {
  const std::string page = tt::FlightsPageUrl(ctx_.hosts, StationInDirection(true), StationInDirection(false),
                                              Mmss().toStdString());
  // Without web pages in the pane the page opens in the browser, and the query view stays as it
  // is.
  if (!wb_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  wb_->Navigate(QString::fromStdString(page));
  ShowChannelView("JiPiao", 2);
}

void TWebChannels::Btn_TJJDClick() {
  const std::string page = tt::HotelsPageUrl(ctx_.hosts, StationInDirection(true), Mmss().toStdString());
  if (!wb_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  wb_->SetSilent(true);
  wb_->Navigate(QString::fromStdString(page));
  ShowChannelView("JiuDian", 3);
}

void TWebChannels::Btn_MapClick() {
  const std::string page = tt::MapsPageUrl(ctx_.hosts, Mmss().toStdString());
  if (!wb_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  wb_->SetSilent(true);
  wb_->Navigate(QString::fromStdString(page));
  ShowChannelView("ShowMap", 5);
}

// Online ticketing always opens in the external browser and changes no view.
void TWebChannels::Btn_ZXDPClick() {
  ctx_.ui->OpenUrl(QString::fromStdString(tt::TicketingLoginUrl(ctx_.hosts)));
}

// The dialog opens in upgrade mode in every case; the download page is shown first when the pane
// can show web pages.
void TWebChannels::Btn_ZXSJClick() {
  updateMode_ = true;
  if (wb_->ShowsWebPages()) {
    wb_->SetSilent(true);
    f_.channel_ = "Update";
    f_.HighlightChannel(6);
    wb_->Navigate(QString::fromStdString(tt::DownloadPageUrl(ctx_.hosts, Mmss().toStdString())));
    ShowChannelView("Update", 6);
  }
  ShowUpdateWindow();
}

// ---------------------------------------------------------------- about box and update

void TWebChannels::Btn_UpdateClick() {
  updateMode_ = false;
  ShowUpdateWindow();
}

// Re-entry is refused while a dialog is open, for example when a notice link asks for one. Each
// call builds a new dialog parented to the form, passes in the loaded timetable version (empty if
// none) and runs it modally.
void TWebChannels::ShowUpdateWindow() {
  if (updateWindowOpen_) return;
  updateWindowOpen_ = true;
  const std::string version = ctx_.db.Ready() ? ctx_.db.versionText : std::string();
  auto* dlg = new TFrm_Update(ctx_, updateMode_, version, &f_);
  // The dialog is centred over the main window.
  dlg->move(f_.geometry().center() - dlg->rect().center());
  // After every upgrade run the form's button text goes back to "关  于".
  dlg->onRunEnded = [this] { f_.btnUpdate_->setText(QStringLiteral("关  于")); };
  dlg->onRestartWanted = [this] {
    if (endProgram) endProgram();
  };
  dlg->acceptTimetable = acceptTimetable;
  // The hook sees the dialog after every callback is set and before exec() starts.
  if (updateWindowHookForTest) updateWindowHookForTest(*dlg);
  dlg->exec();
  updateWindowOpen_ = false;
}

// ---------------------------------------------------------------- the side pane

void TWebChannels::PlaceSidePane(int topOffset) {
  const int w = f_.fb_[17]->width() + f_.fb_[18]->width() + f_.fb_[19]->width();
  pnlPiao_->setGeometry(f_.fb_[11]->x(), f_.grid_->y() + topOffset, w - 3, f_.grid_->height());
  wbPiao_->setGeometry(0, 0, pnlPiao_->width(), pnlPiao_->height());
}

// Every column keeps its width except column 9, which becomes fb_[10]'s width minus 20. The grid
// is cut to the width of fb_[15] plus fb_[16], minus 4.
void TWebChannels::NarrowGridBesideSidePane() {
  std::array<int, ResultGridModel::kColumns> cols{};
  for (int c = 0; c < ResultGridModel::kColumns; ++c) cols[static_cast<std::size_t>(c)] = f_.grid_->ColumnWidth(c);
  cols[9] = f_.fb_[10]->width() - 20;
  f_.grid_->SetColumnWidths(cols);
  f_.grid_->resize(f_.fb_[15]->width() + f_.fb_[16]->width() - 4, f_.grid_->height());
}

// The journey page is used only in station-to-station mode when both stations exist in the
// timetable; otherwise the agents index opens.
void TWebChannels::N12Click() {
  const bool journey = f_.rdZZCX_->isChecked() && tt::StationExists(ctx_.db, StationInDirection(true)) &&
                       tt::StationExists(ctx_.db, StationInDirection(false));
  const std::string page = journey ? tt::AgentsPageUrl(ctx_.hosts, StationInDirection(true), StationInDirection(false))
                                   : tt::AgentsIndexUrl(ctx_.hosts);
  if (!wbPiao_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  if (f_.pnlCC_->isVisible()) f_.pnlCC_->hide();
  PlaceSidePane(0);
  NarrowGridBesideSidePane();
  wbPiao_->Navigate(QString::fromStdString(page));
  wbPiao_->show();
  pnlPiao_->show();
  pnlPiao_->raise();
}

void TWebChannels::N13Click() {
  const std::string page = tt::ErrorReportUrl(ctx_.hosts);
  if (!wbPiao_->ShowsWebPages()) {
    ctx_.ui->OpenUrl(QString::fromStdString(page));
    return;
  }
  if (f_.pnlCC_->isVisible()) f_.pnlCC_->hide();
  // An already-open pane keeps its place; the error-report view is 1 px taller than the pane.
  if (!pnlPiao_->isVisible()) PlaceSidePane(0);
  wbPiao_->setGeometry(0, 0, pnlPiao_->width(), pnlPiao_->height() + 1);
  NarrowGridBesideSidePane();
  wbPiao_->Navigate(QString::fromStdString(page));
  wbPiao_->show();
  pnlPiao_->show();
  pnlPiao_->raise();
}

// Re-lays out the side pane after the main window changes, and only while the pane is visible.
// Here it starts 1 px above the grid and takes the full three-column width.
void TWebChannels::LayoutSidePane() {
  if (!pnlPiao_ || !pnlPiao_->isVisible()) return;
  const int w = f_.fb_[17]->width() + f_.fb_[18]->width() + f_.fb_[19]->width();
  pnlPiao_->setGeometry(f_.fb_[11]->x(), f_.grid_->y() - 1, w, f_.grid_->height());
  NarrowGridBesideSidePane();
  wbPiao_->setGeometry(0, 0, pnlPiao_->width(), pnlPiao_->height());
}

// Acts only on a top-level page that is interactive and no longer busy. A page whose title is not
// accepted is swapped for the local ticket page, and the pane is shown either way.
void TWebChannels::wb_piaoDocumentComplete(bool topLevel) {
  if (!topLevel || wbPiao_->State() < WebPane::ReadyState::kInteractive || wbPiao_->Busy()) return;
  if (!tt::PageTitleAccepted(wbPiao_->Title().toStdString()) &&
      wbPiao_->Address() != QUrl::fromLocalFile(LocalTicketPage()))
    wbPiao_->Navigate(LocalTicketPage());
  wbPiao_->show();
}

void TWebChannels::wb_piaoNavigateError() {
  wbPiao_->show();
  // The local page itself is not asked for again when it is what failed.
  if (wbPiao_->Address() != QUrl::fromLocalFile(LocalTicketPage())) wbPiao_->Navigate(LocalTicketPage());
}

// ---------------------------------------------------------------- advertisements

void TWebChannels::ShowJourneyAdvert(const std::string& from, const std::string& to) {
  // Each advert method does nothing when the pane cannot show web pages.
  if (!wb_->ShowsWebPages()) return;
  wb_->Navigate(QString::fromStdString(
      tt::JourneyAdvertUrl(ctx_.hosts, tt::TrimPanelText(from), tt::TrimPanelText(to), RequestTime())));
  RunPendingMessagesOnce();
}

void TWebChannels::ShowStationAdvert(const std::string& station) {
  if (!wb_->ShowsWebPages()) return;
  wb_->Navigate(QString::fromStdString(
      tt::StationAdvertUrl(ctx_.hosts, tt::DisplayStationName(tt::TrimPanelText(station)), RequestTime())));
  RunPendingMessagesOnce();
}

void TWebChannels::ShowTrainNumberAdvert() {
  if (!wb_->ShowsWebPages()) return;
  std::string terminus;
  // The advert uses the terminus of the first result row, or Beijing when there are no results or
  // the field is empty.
  if (ctx_.results.resultCount > 0) terminus = tt::ReadableField(ctx_.results.rows[0], tt::kFieldTerminus);
  if (terminus.empty()) terminus = ToGbk(QStringLiteral("北京"));
  wb_->Navigate(QString::fromStdString(tt::StationAdvertUrl(ctx_.hosts, terminus, RequestTime())));
  RunPendingMessagesOnce();
}

// ---------------------------------------------------------------- start-up and notices

void TWebChannels::Timer2Timer() {
  // Until the loader has written the pages, look again a little later.
  if (!LocalPagesReady() && ++timer2Waits_ < 40) {
    // The counter only grows while the pages are missing. From zero, at most 39 waits of 300 ms
    // (about 11.7 s) follow the first 1.2 s, and then the pages are opened anyway.
    timer2_->start(300);
    return;
  }
  timer2_->stop();
  wb_->Navigate(LocalStartPage());
  wbPiao_->Navigate(LocalTicketPage());
}

// The two element reads are asynchronous and chained, VtVer first and then VtMsg. A QPointer and
// the saved address drop any answer that arrives after the pane has gone or moved to another page.
void TWebChannels::wbDocumentComplete(bool topLevel) {
  if (!topLevel || wb_->State() < WebPane::ReadyState::kInteractive || wb_->Busy()) return;
  if (!tt::PageTitleAccepted(wb_->Title().toStdString())) {
    // A failed or foreign page gives way to the local start page, which is
    // not asked for again when it is what failed.
    if (wb_->Address() != QUrl::fromLocalFile(LocalStartPage())) wb_->Navigate(LocalStartPage());
    return;
  }
  const QUrl page = wb_->Address();
  QPointer<WebPane> pane(wb_);
  wb_->ElementValue(QStringLiteral("VtVer"), [this, pane, page](std::optional<QString> ver) {
    if (!pane || pane->Address() != page) return;
    pane->ElementValue(QStringLiteral("VtMsg"), [this, pane, page, ver](std::optional<QString> msg) {
      if (!pane || pane->Address() != page) return;
      // The stored Msg/Ver settings are loaded into notice_ before every check, so the check
      // compares with what was last dismissed.
      notice_.storedMsg = f_.settings_.msg;
      notice_.storedVer = f_.settings_.ver;
      const bool loaded = ctx_.db.Ready();
      // A missing element stays nullopt, which is not the same as an empty value.
      const std::optional<std::string> msgGbk = msg ? std::optional<std::string>(ToGbk(*msg)) : std::nullopt;
      const std::optional<std::string> verGbk = ver ? std::optional<std::string>(ToGbk(*ver)) : std::nullopt;
      const tt::NoticeOutcome out =
          tt::CheckNoticeFields(notice_, loaded ? ctx_.db.versionText : std::string(), msgGbk, verGbk);
      // The badge compares with the timetable's version, known once loaded.
      if (out.badge && loaded) imgUp_->setVisible(*out.badge);
      if (out.notice) ShowNotice(*out.notice);
    });
  });
}

// The message window is created once and reused. It is placed at the bottom right of the form's
// screen, or of the primary screen, or of a 1024x768 area when neither is known.
void TWebChannels::ShowNotice(const tt::Notice& notice) {
  if (!msg_) {
    msg_ = new TFrm_Msg(&f_);
    msg_->onLinkClicked = [this](const QString& link) { NoticeLinkClicked(ToGbk(link)); };
    msg_->onClosed = [this] { NoticeClosed(); };
  }
  msg_->SetNotice(FromGbk(notice.text), FromGbk(notice.link));
  const QScreen* s = f_.screen() ? f_.screen() : QGuiApplication::primaryScreen();
  msg_->PlaceBottomRight(s ? s->availableGeometry() : QRect(0, 0, 1024, 768));
  msg_->show();
}

void TWebChannels::NoticeLinkClicked(const std::string& link) {
  switch (tt::ClassifyNoticeLink(link)) {
    case tt::NoticeLink::kUpdateWindow: ShowUpdateWindow(); break;
    // The link is trimmed and still has to pass the http/https check in OpenWebAddress.
    case tt::NoticeLink::kWebAddress: OpenWebAddress(QUrl(FromGbk(link).trimmed())); break;
    case tt::NoticeLink::kIgnored: break;
  }
}

// tt::CloseNotice updates the stored values, which go back to the form's settings and are written
// under "Msg" and "Ver", so the same notice is judged against them next time.
void TWebChannels::NoticeClosed() {
  tt::CloseNotice(notice_);
  f_.settings_.msg = notice_.storedMsg;
  f_.settings_.ver = notice_.storedVer;
  WriteSetting(*ctx_.settings, "Msg", notice_.storedMsg);
  WriteSetting(*ctx_.settings, "Ver", notice_.storedVer);
}

// ---------------------------------------------------------------- events

bool TWebChannels::eventFilter(QObject* watched, QEvent* e) {
  const QEvent::Type type = e->type();
  for (int k = 0; k < 6; ++k) {
    if (watched != f_.channelButtons_[static_cast<std::size_t>(k)]) continue;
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
      // Widgets nested inside the new child are watched too, since they come in already built.
      for (QWidget* w : static_cast<QWidget*>(child)->findChildren<QWidget*>()) w->installEventFilter(this);
    }
    return false;
  }
  if (type == QEvent::ContextMenu) return true;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
      type == QEvent::MouseButtonDblClick)
    return static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
  // ShortcutOverride is caught as well as KeyPress, so Ctrl+A, Ctrl+F and Ctrl+N are stopped
  // before any shortcut handling can use them.
  if (type == QEvent::KeyPress || type == QEvent::ShortcutOverride) {
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->modifiers() & Qt::ControlModifier) &&
        (k->key() == Qt::Key_A || k->key() == Qt::Key_F || k->key() == Qt::Key_N))
      return true;
  }
  return false;
}
