/*
 * Builds the frameless main window of the timetable program and places every widget on it by hand.
 * The constructor calls the Build steps to create the title bar, result panel, query panel, bottom
 * bar and menu, then sizes the window to the screen and calls LayoutMainWindow. LayoutMainWindow
 * places every widget again whenever the size or the channel changes. A filter installed on the
 * whole application catches group-box clicks, the F1 to F4 keys and right clicks on the channel
 * buttons. The menu, the side panel of records and history, and the export and print paths all
 * read and fill the shared results held in the context.
 */
#include "MainForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QCursor>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include "ResponsiveFetch.h"
#include "TextCodec.h"
#include "WindowOutline.h"

#include "DateStrip.h"
#include "FlatButton.h"
#include "HistoryPanel.h"
#include "ResultGrid.h"
#include "SoftKeyboard.h"
#include "StationBox.h"
#include "Shortcuts.h"
#include "ThrdInit.h"
#include "WebChannels.h"
#include "WebPane.h"
#include "query/filter.h"
#include "query/dispatch.h"
#include "output/export.h"
#include "output/print_layout.h"

namespace {

// Bar and header heights in pixels; paintEvent and LayoutMainWindow both use them, so the painted
// bars and the placed widgets stay aligned.
constexpr int kTopBarHeight = 25;
constexpr int kBottomBarHeight = 22;
constexpr int kHeaderHeight = 19;
constexpr int kDayStripHeight = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
// Height of each of the three query group boxes; makeGroup gives every group 360 by this.
constexpr int kGroupHeight = 68;
const QColor kWindowColour(0xFF, 0xFB, 0xEA);
const QColor kBarColour(0x4A, 0x6E, 0xA8);
const QColor kBarColourLight(0x7C, 0x9C, 0xCE);

// Header fractions of the width of the lower group box, Fb_1 to Fb_13.
constexpr double kHeaderFractions[13] = {0.10, 0.08, 0.08, 0.06, 0.08, 0.046, 0.08,
                                         0.046, 0.046, 0.046, 0.08, 0.08, 0.08};

// Captions of headers Fb_1 to Fb_14, indexed by header number minus one.
const char16_t* const kHeaderCaptions[14] = {u"车  次", u"始发站", u"终点站", u"列车类型", u"发  站",
                                             u"发时↓", u"到  站", u"到时", u"里程", u"历时",
                                             u"硬座", u"软座", u"硬卧中", u"软卧下"};
// Captions of the group headers Fb_15 to Fb_19, indexed by header number minus 15.
const char16_t* const kGroupCaptions[5] = {u"列  车  信  息", u"查  询  区  间", u"离线票价", u"在线余票",
                                           u"在线票价"};
const char16_t* const kChannelCaptions[6] = {u"火车时刻", u"航班查询", u"特价酒店", u"在线订票", u"电子地图",
                                             u"在线升级"};
// Object names paired by index with kChannelCaptions.
const char* const kChannelNames[6] = {"Btn_HCSK", "Btn_HBCX", "Btn_TJJD", "Btn_ZXDP", "Btn_Map", "Btn_ZXSJ"};
const char16_t* const kFilterCaptions[10] = {u"全部", u"始发", u"终到", u"始发终到", u"过路车",
                                             u"动车", u"高铁", u"DG车", u"Z车", u"TK.其余车"};
// Object names paired by index with kFilterCaptions and with tt::kFilterCodes, which give each
// radio button its filter code.
const char* const kFilterNames[10] = {"Rd_QB", "RD_SF", "RD_ZD", "RD_SFZD", "RD_GLC",
                                      "RD_DCZ", "Rd_GT", "Rd_DG", "Rd_Z", "Rd_TK"};

// A label that reports clicks; stands in for the skinned frame images.
class ClickImage final : public QLabel {
 public:
  // The callback may be empty; the release handler then does nothing.
  ClickImage(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Fires only for a left-button release still inside the label, so pressing and then dragging off
  // the label cancels the click.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

// Turns the UTF-16 literal tables above into QStrings.
QString U16(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

TFrm_Main::TFrm_Main(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), gridModel_(ctx.results, ctx.db, priceMode_) {
  setObjectName(QStringLiteral("Frm_Main"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("最好的时刻表软件!"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kWindowColour);
  setPalette(pal);
  setAutoFillBackground(true);

  // The busy callback greys out the query controls while a fetch runs.
  net_ = new ResponsiveFetch(ctx_.fetch, this);
  net_->onBusy = [this](bool busy) { SetQueryControlsBusy(busy); };
  BuildTitleBar();
  BuildResultPanel();
  BuildQueryPanel();
  BuildBottomBar();
  WireEntry();
  BuildMenu();
  // Installed on the whole application, so eventFilter sees the events of every object, not only
  // this window's.
  qApp->installEventFilter(this);

  // FormCreate: the designed size, the small size on small screens.
  resize(1018, 756);
  // Channel 1 is the first channel button, so the train timetable channel starts highlighted.
  HighlightChannel(1);
  const QRect screen = ScreenRect();
  // Screens under 601 pixels high get the small 790 by 568 size before the first layout.
  if (screen.height() < 601) resize(790, 568);
  LayoutMainWindow();
  // A window that does not fill the work area is centred, 13 pixels above the true centre.
  if (WorkArea().width() != width())
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2 - 13);
  // The creation rule leaves out the date strip; it stands until the next layout.
  minGridRows_ = (gb1_->y() - pnl_->y() - fb_[15]->height() - fb_[1]->height() - 12) / (ResultGridModel::kRowHeight + 1) + 1;
  // The grid always shows at least the rows that fill its area; empty rows pad out short results.
  grid_->SetRowCount(std::max(ctx_.results.resultCount, minGridRows_));
  ApplyOutline();

  // The browser panes, the channel buttons, notices, the about box and the
  // update; its Timer2 shows the local pages shortly after start.
  web_ = new TWebChannels(*this, ctx_, *wb_);

  // Timer3 fires every 600 ms for as long as the window lives; Timer3Timer does the work.
  timer3_ = new QTimer(this);
  timer3_->setObjectName(QStringLiteral("Timer3"));
  timer3_->setInterval(600);
  connect(timer3_, &QTimer::timeout, this, [this] { Timer3Timer(); });
  timer3_->start();
}

// The filter was installed on qApp, so it has to be removed there.
TFrm_Main::~TFrm_Main() { qApp->removeEventFilter(this); }

// ---------------------------------------------------------------- building

void TFrm_Main::BuildTitleBar() {
  // Ignores the mouse, so presses on the caption reach the window and start a title-bar drag.
  imgTitle_ = new QLabel(QStringLiteral("Velto时刻表"), this);
  imgTitle_->setObjectName(QStringLiteral("Img_Title"));
  imgTitle_->setAlignment(Qt::AlignCenter);
  imgTitle_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  imgTitle_->resize(201, kTopBarHeight);
  imgTitle_->setAttribute(Qt::WA_TransparentForMouseEvents);

  // Builds a 26-pixel title-bar button. LayoutMainWindow lines these buttons up from the right
  // edge.
  auto makeButton = [this](const char* name, const QString& glyph, std::function<void()> f) {
    auto* b = new ClickImage(glyph, this, std::move(f));
    b->setObjectName(QString::fromLatin1(name));
    b->resize(26, kTopBarHeight);
    b->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return b;
  };
  imgMin_ = makeButton("Img_Min", QStringLiteral("—"), [this] { Img_MinClick(); });
  imgMax_ = makeButton("Img_Max", QStringLiteral("□"), [this] { Img_MaxClick(); });
  imgClose_ = makeButton("Img_Close", QStringLiteral("×"), [this] { Img_CloseClick(); });
  // Watched so that eventFilter can turn the close button red while the mouse hovers over it.
  imgClose_->installEventFilter(this);

  pnlBtn_ = new QWidget(this);
  pnlBtn_->setObjectName(QStringLiteral("Pnl_Btn"));
  for (int k = 0; k < 6; ++k) {
    auto* b = new FlatButton(U16(kChannelCaptions[k]), pnlBtn_);
    b->setObjectName(QString::fromLatin1(kChannelNames[k]));
    // Buttons sit 110 pixels apart, each 106 wide, which leaves a 4-pixel gap; the panel is 6 ×
    // 110 wide.
    b->setGeometry(k * 110, 0, 106, 48);
    b->SetPixelFont(14, true);
    b->setCursor(Qt::PointingHandCursor);
    channelButtons_[static_cast<std::size_t>(k)] = b;
  }
  // The channel buttons are wired by TWebChannels.
}

void TFrm_Main::BuildResultPanel() {
  pnl_ = new QWidget(this);
  pnl_->setObjectName(QStringLiteral("Pnl"));
  chkShowAll_ = new QCheckBox(QStringLiteral("全部"), pnl_);
  chkShowAll_->setObjectName(QStringLiteral("Chk_ShowAll"));
  chkShowAll_->setChecked(true);
  chkShowAll_->setGeometry(4, 6, 50, 20);
  sgDay_ = new TSg_Day(pnl_);
  sgDay_->move(56, 0);
  btnLeft_ = new QPushButton(QStringLiteral("<"), pnl_);
  btnLeft_->setObjectName(QStringLiteral("Btn_Left"));
  btnRight_ = new QPushButton(QStringLiteral(">"), pnl_);
  btnRight_->setObjectName(QStringLiteral("Btn_Right"));
  for (auto* b : {btnLeft_, btnRight_}) {
    b->resize(13, 31);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
  }
  connect(btnLeft_, &QPushButton::clicked, sgDay_, &TSg_Day::PageLeft);
  connect(btnRight_, &QPushButton::clicked, sgDay_, &TSg_Day::PageRight);

  // fb_ is indexed from 1: 1 to 14 are column headers and 15 to 19 are the group headers above
  // them.
  for (int n = 1; n <= 19; ++n) {
    QString caption = n <= 14 ? U16(kHeaderCaptions[n - 1]) : U16(kGroupCaptions[n - 15]);
    auto* b = new FlatButton(caption, pnl_);
    b->setObjectName(QStringLiteral("Fb_%1").arg(n));
    b->resize(60, kHeaderHeight);
    b->SetPixelFont(12, false);
    fb_[static_cast<std::size_t>(n)] = b;
    // Only the first ten headers advertise sorting, but the lambda below passes the clicks of all
    // 13 first headers to SortButtonClick.
    if (n <= 10) {
      b->setToolTip(QStringLiteral("点击可排序"));
      b->setCursor(Qt::PointingHandCursor);
    }
    if (n <= 13) connect(b, &QAbstractButton::clicked, this, [this, n] { SortButtonClick(n); });
  }
  // Header 6 is the departure time, whose caption carries the ↓ mark; it starts coloured as the
  // sorted column.
  fb_[6]->SetColour(kHeaderSortedColour);
  for (int n = 11; n <= 14; ++n) fb_[static_cast<std::size_t>(n)]->SetTextColour(Qt::white);
  for (int n = 17; n <= 19; ++n) {
    fb_[static_cast<std::size_t>(n)]->SetTextColour(Qt::white);
    fb_[static_cast<std::size_t>(n)]->setCursor(Qt::PointingHandCursor);
  }
  // The seat headers and the mode buttons in the colours of the offline fares.
  for (int n = 11; n <= 14; ++n) fb_[static_cast<std::size_t>(n)]->SetColour(FromBgr(kOfflineFaresColour));
  fb_[17]->SetColour(FromBgr(kOfflineFaresColour));
  fb_[18]->SetColour(FromBgr(kOnlineTicketsColour));
  fb_[19]->SetColour(FromBgr(kOnlineFaresColour));
  // The online-fares mode button starts disabled.
  fb_[19]->setEnabled(false);
  connect(fb_[17], &QAbstractButton::clicked, this, [this] { Fb_17Click(); });
  connect(fb_[18], &QAbstractButton::clicked, this, [this] { Fb_18Click(); });
  connect(fb_[19], &QAbstractButton::clicked, this, [this] { Fb_19Click(); });

  grid_ = new TSG_Trn(gridModel_, pnl_);
  // Moving over the grid clears any hover mark left on the date strip.
  grid_->onMouseMove = [this] { sgDay_->ClearHover(); };
}

void TFrm_Main::BuildQueryPanel() {
  // Each group shows its hint as a tooltip. LayoutMainWindow later sets the widths of Gb2 and Gb3
  // but keeps Gb1 at 360.
  auto makeGroup = [this](const char* name, const QString& hint) {
    auto* g = new QGroupBox(this);
    g->setObjectName(QString::fromLatin1(name));
    g->setToolTip(hint);
    g->resize(360, kGroupHeight);
    return g;
  };
  gb1_ = makeGroup("Gb1", QString());
  gb2_ = makeGroup("Gb2", QStringLiteral("输入车次即可，支持模糊查询"));
  gb3_ = makeGroup("Gb3", QStringLiteral("输入站名拼音首字母即可"));

  cbFZ_ = new StationBox(ctx_.db, QStringLiteral("Cb_FZ"), gb1_);
  cbFZ_->setGeometry(12, 26, 140, 26);
  btnFC_ = new QPushButton(QStringLiteral("→"), gb1_);
  btnFC_->setObjectName(QStringLiteral("Btn_FC"));
  btnFC_->setGeometry(158, 26, 32, 26);
  cbDZ_ = new StationBox(ctx_.db, QStringLiteral("CB_DZ"), gb1_);
  cbDZ_->setGeometry(196, 26, 140, 26);
  // Toggles: when the setting is "0" the click turns the soft keyboard on, otherwise off.
  imgKB_ = new ClickImage(QStringLiteral("⌨"), gb1_, [this] { SetSoftKeyboard(settings_.softKeyboard == "0"); });
  imgKB_->setObjectName(QStringLiteral("Img_KB"));
  imgKB_->setToolTip(QStringLiteral("软键盘"));
  imgKB_->setGeometry(338, 30, 20, 20);

  edtCC_ = new QLineEdit(gb2_);
  edtCC_->setObjectName(QStringLiteral("Edt_CC"));
  edtCC_->resize(150, 28);
  edtCC_->move(0, 25);
  QFont ccFont(QStringLiteral("Arial"));
  ccFont.setPixelSize(16);
  ccFont.setBold(true);
  edtCC_->setFont(ccFont);

  cbCZ_ = new StationBox(ctx_.db, QStringLiteral("Cb_CZ"), gb3_);
  cbCZ_->resize(140, 26);
  cbCZ_->move(0, 26);

  rdZZCX_ = new QRadioButton(QStringLiteral("站站查询 "), this);
  rdZZCX_->setObjectName(QStringLiteral("RD_ZZCX"));
  rdZZCX_->setChecked(true);
  rdCCCX_ = new QRadioButton(QStringLiteral("车次查询"), this);
  rdCCCX_->setObjectName(QStringLiteral("RD_CCCX"));
  rdSYCX_ = new QRadioButton(QStringLiteral("车站所有车次查询"), this);
  rdSYCX_->setObjectName(QStringLiteral("Rd_SYCX"));
  // One button group makes the three query modes exclusive. ExportResults and the side-panel
  // callbacks read or set which one is checked.
  auto* modes = new QButtonGroup(this);
  for (auto* r : {rdZZCX_, rdCCCX_, rdSYCX_}) {
    modes->addButton(r);
    r->setAutoFillBackground(true);
    // Auto-fill and fitted size let each radio button paint over the frame of the group box it
    // sits on.
    r->adjustSize();
  }
  chkQZZZ_ = new QCheckBox(QStringLiteral("强制中转  "), this);
  chkQZZZ_->setObjectName(QStringLiteral("Chk_QZZZ"));
  chkQZZZ_->setAutoFillBackground(true);
  chkQZZZ_->adjustSize();

  btnFind_ = new QPushButton(QStringLiteral("查  询"), this);
  btnFind_->setObjectName(QStringLiteral("Btn_Find"));
  btnExport_ = new QPushButton(QStringLiteral("高 级.."), this);
  btnExport_->setObjectName(QStringLiteral("Btn_Export"));
  btnUpdate_ = new QPushButton(QStringLiteral("关 于"), this);
  btnUpdate_->setObjectName(QStringLiteral("Btn_Update"));
  for (auto* b : {btnFind_, btnExport_, btnUpdate_}) b->resize(kButtonWidth, kButtonHeight);
  connect(btnFind_, &QPushButton::clicked, this, [this] { Btn_FindClick(); });
  connect(btnFC_, &QPushButton::clicked, this, [this] { Btn_FCClick(); });

  pnlChoose_ = new QWidget(this);
  pnlChoose_->setObjectName(QStringLiteral("Pnl_Choose"));
  int x = 0;
  auto* filterGroup = new QButtonGroup(this);
  // Places the filter buttons left to right, 4 pixels apart, each at its natural width; x ends
  // just past the last one.
  for (int i = 0; i < 10; ++i) {
    auto* r = new QRadioButton(U16(kFilterCaptions[i]), pnlChoose_);
    filterGroup->addButton(r);
    r->setObjectName(QString::fromLatin1(kFilterNames[i]));
    r->adjustSize();
    r->move(x, 2);
    x += r->width() + 4;
    filters_[static_cast<std::size_t>(i)] = r;
    // The filter code is copied into each lambda, so every button keeps its own code after the
    // loop ends.
    const std::string code(tt::kFilterCodes[static_cast<std::size_t>(i)]);
    connect(r, &QRadioButton::clicked, this, [this, code] { SetFilter(code); });
  }
  filters_[0]->setChecked(true);
  chkZMPP_ = new QCheckBox(QStringLiteral("站名精确匹配"), pnlChoose_);
  chkZMPP_->setObjectName(QStringLiteral("Chk_ZMPP"));
  chkZMPP_->adjustSize();
  chkZMPP_->move(x + 8, 2);
  // The panel is sized to end 2 pixels after the exact-match box.
  pnlChoose_->resize(chkZMPP_->x() + chkZMPP_->width() + 2, 22);
  // A Qt check box reports its new state on click, so the pass reads it as it is.
  connect(chkZMPP_, &QCheckBox::clicked, this, [this] { ApplyResultFilter(false); });
  // Showing all rows needs a fresh filter pass and a repaint of the grid.
  connect(chkShowAll_, &QCheckBox::clicked, this, [this] {
    ApplyResultFilter(false);
    grid_->Refresh();
  });

  gbIE_ = new QGroupBox(this);
  gbIE_->setObjectName(QStringLiteral("Gb_IE"));
  // A factory in the context, when set, supplies the browser pane; otherwise the default pane is
  // created.
  wb_ = ctx_.makeWebPane ? ctx_.makeWebPane(gbIE_) : CreateWebPane(gbIE_);
  wb_->setParent(gbIE_);
  wb_->setObjectName(QStringLiteral("wb"));

  pnlInput_ = new TPnl_Input(ctx_.db, this);
}

void TFrm_Main::BuildBottomBar() {
  // Each label is sized to its starting text by adjustSize in the loop below.
  lblResult_ = new QLabel(QStringLiteral("查询结果：0"), this);
  lblResult_->setObjectName(QStringLiteral("Lbl_Result"));
  lblVer_ = new QLabel(QStringLiteral("版本"), this);
  lblVer_->setObjectName(QStringLiteral("Lbl_Ver"));
  lblInfo_ = new QLabel(QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快."), this);
  lblInfo_->setObjectName(QStringLiteral("Lbl_Info"));
  for (QLabel* l : {lblResult_, lblVer_, lblInfo_}) {
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->adjustSize();
  }
  imgAPK_ = new ClickImage(QStringLiteral("Android"), this, [this] {
    // The link is built from the vendor host in the context and opened through the context's UI
    // hooks.
    ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/android.htm"));
  });
  imgAPK_->setObjectName(QStringLiteral("Img_APK"));
  imgAPK_->resize(68, 22);
  imgIOS_ = new ClickImage(QStringLiteral("iPhone"), this, [this] {
    ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/ios.htm"));
  });
  imgIOS_->setObjectName(QStringLiteral("Img_IOS"));
  imgIOS_->resize(78, 22);
  for (QLabel* l : {imgAPK_, imgIOS_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: white;"));
  }
}

// ---------------------------------------------------------------- shell

QRect TFrm_Main::ScreenRect() const {
  // A rectangle set by SetScreenForTest wins. Otherwise the window's screen is used, then the
  // primary screen, then a fixed 1280 by 1024.
  if (testScreen_.isValid()) return testScreen_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1280, 1024);
}

QRect TFrm_Main::WorkArea() const {
  // Same fallbacks as ScreenRect, but returns the area left free by the desktop's panels.
  if (testWorkArea_.isValid()) return testWorkArea_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}

// Passing invalid rectangles turns the overrides off again, because both lookups test isValid.
void TFrm_Main::SetScreenForTest(const QRect& screen, const QRect& workArea) {
  testScreen_ = screen;
  testWorkArea_ = workArea;
}

void TFrm_Main::Img_CloseClick() {
  // Quitting waits for the timetable to be ready, the same rule closeEvent applies.
  if (ctx_.db.Ready()) QApplication::quit();
}

void TFrm_Main::Img_MinClick() { showMinimized(); }

void TFrm_Main::Img_MaxClick() {
  // Restoring uses the small size when the screen is under 602 pixels high; maximising fills the
  // work area and moves the window to its corner.
  if (maximised_) {
    // Restored in place, without hiding the window: a hidden window gives
    // up the keyboard, and the user's box would lose its focus.
    if (ScreenRect().height() < 602) resize(790, 568);
    else resize(1018, 756);
    imgMax_->setText(QStringLiteral("□"));
    LayoutMainWindow();
    maximised_ = false;
  } else {
    const QRect wa = WorkArea();
    resize(wa.width(), wa.height());
    LayoutMainWindow();
    // The move comes after the layout because LayoutMainWindow centres any window narrower than
    // the work area; a maximised window matches it and stays put.
    move(wa.topLeft());
    maximised_ = true;
    imgMax_->setText(QStringLiteral("❐"));
  }
}

// k counts from 1. k = 0 passes the guard and highlights no button; k = 1 colours the first button
// blue with white text.
void TFrm_Main::HighlightChannel(int k) {
  if (k < 0 || k > 6) return;
  for (int i = 0; i < 6; ++i) {
    FlatButton* b = channelButtons_[static_cast<std::size_t>(i)];
    const bool on = i == k - 1;
    b->SetColour(on ? QColor(0x25, 0xA4, 0xF8) : QColor(0xE8, 0xF0, 0xFA));
    b->SetTextColour(on ? Qt::white : QColor(0x33, 0x4C, 0x7A));
  }
}

void TFrm_Main::LayoutMainWindow() {
  // Nothing exists to place before BuildResultPanel has run.
  if (!pnl_) return;
  // Painting is held off until step 19, so the half-placed widgets never show.
  setUpdatesEnabled(false);
  const int W = width();
  const int H = height();
  // 1. title bar
  imgTitle_->move((W - imgTitle_->width()) / 2 - 10, 0);
  imgClose_->move(W - imgClose_->width(), 0);
  imgMax_->move(imgClose_->x() - imgMax_->width(), 0);
  imgMin_->move(imgMax_->x() - imgMin_->width() - 1, 0);
  // The channel panel's x is set again in step 16 to line up with the result panel.
  pnlBtn_->setGeometry(10, kTopBarHeight + 5, 6 * 110, 50);

  // 2. bottom bar
  const int bottomTop = H - kBottomBarHeight;
  lblResult_->move(10, H - lblResult_->height() - 4);
  // split1 and split2 are the separator positions; paintEvent works them out the same way, so the
  // two must change together. With the result label at 10, split1 = 210, the version label sits at
  // 230, split2 = 360 and the notice starts at 380.
  const int split1 = lblResult_->x() + 200;
  lblVer_->move(split1 + 20, lblResult_->y());
  const int split2 = lblVer_->x() + 130;
  lblInfo_->move(split2 + 20, lblResult_->y());

  // 3. lower browser group
  const int gbW = static_cast<int>(W * 0.97);
  gbIE_->resize(gbW, gbIE_->height());
  gbIE_->move((W - gbW) / 2, gbIE_->y());
  const int bottomRightLeft = W - 3;
  imgAPK_->move(bottomRightLeft - imgAPK_->width() - 10, bottomTop);
  imgIOS_->move(bottomRightLeft - imgIOS_->width() - imgAPK_->width() - 26, bottomTop);

  // 4. its height and top
  const int pnlTop = 87;
  // On the train channel the browser is a strip above the bottom bar, 100 pixels high on screens
  // up to 600 high and 146 otherwise. Other channels stretch it from the top of the result panel
  // at 87 down to the bottom bar.
  if (channel_ == "Train") {
    const int h = ScreenRect().height() <= 600 ? 100 : 146;
    gbIE_->setGeometry(gbIE_->x(), bottomTop - h - 4, gbW, h);
  } else {
    gbIE_->setGeometry(gbIE_->x(), pnlTop, gbW, bottomTop - pnlTop - 6);
  }
  // 5. the browser inside it
  wb_->setGeometry(1, 6, gbW - 3, gbIE_->height() - 8);

  // 6. headers and grid columns
  std::array<int, 15> hw{};
  int left = 1;
  // For a 987-wide group the widths are 98, 78, 78, 59, 78, 45, 78, 45, 45, 64 (the tenth gets 19
  // extra), 78, 78 and 78.
  for (int n = 1; n <= 13; ++n) {
    int w = static_cast<int>(gbW * kHeaderFractions[n - 1]);
    if (n == 10) w += 19;
    hw[static_cast<std::size_t>(n)] = w;
  }
  std::array<int, 15> hl{};
  // Each header starts one pixel before the last one ends, so neighbours share a border line. With
  // the widths above, header 14 starts at 1 + 902 − 13 = 890 and takes 987 − 890 − 1 = 96 pixels.
  for (int n = 1; n <= 14; ++n) {
    hl[static_cast<std::size_t>(n)] = left;
    if (n == 14) hw[14] = gbW - left - 1;
    left = left + hw[static_cast<std::size_t>(n)] - 1;
  }
  const int headerTop = kDayStripHeight + 1 + kHeaderHeight;
  std::array<int, ResultGridModel::kColumns> cols{};
  for (int n = 1; n <= 14; ++n) {
    fb_[static_cast<std::size_t>(n)]->setGeometry(hl[static_cast<std::size_t>(n)], headerTop,
                                                  hw[static_cast<std::size_t>(n)], kHeaderHeight);
    // Grid columns are 2 pixels narrower than their headers. The last one is 20 narrower, so 96
    // gives 76, which leaves room at the right edge.
    cols[static_cast<std::size_t>(n - 1)] = hw[static_cast<std::size_t>(n)] - (n == 14 ? 20 : 2);
  }
  const int groupTop = kDayStripHeight + 1;
  // Group headers span whole columns: 15 covers headers 1 to 4, 16 covers 5 to 10, 17 covers the
  // two seat columns 11 and 12, and 18 and 19 cover one column each.
  fb_[15]->setGeometry(hl[1], groupTop, hl[5] - hl[1], kHeaderHeight);
  fb_[16]->setGeometry(hl[5], groupTop, hl[11] - hl[5], kHeaderHeight);
  fb_[17]->setGeometry(hl[11], groupTop, hw[11] + hw[12] - 1, kHeaderHeight);
  fb_[18]->setGeometry(hl[13], groupTop, hw[13], kHeaderHeight);
  fb_[19]->setGeometry(hl[14], groupTop, hw[14], kHeaderHeight);
  grid_->SetColumnWidths(cols);

  // 7. buttons
  btnUpdate_->move(gbIE_->x() + gbW - btnUpdate_->width(), gbIE_->y() - btnUpdate_->height() - 5);
  btnExport_->move(btnUpdate_->x() - btnExport_->width() - 12, btnUpdate_->y());
  btnFind_->move(btnExport_->x() - btnFind_->width() - 12, btnUpdate_->y());

  // 8. input groups
  const int gb3W = fb_[17]->width() + fb_[18]->width() + fb_[19]->width();
  gb3_->resize(gb3W, gb3_->height());
  gb3_->move(gbIE_->x() + gbW - gb3W, gb3_->y());
  gb1_->move(gbIE_->x(), btnFind_->y() - gb1_->height() - 10);
  // Gb2 takes the width left after Gb1, Gb3 and 30 pixels of gaps. The centring term then works
  // out to 30 / 2 = 15, so Gb2 sits 15 pixels right of Gb1.
  const int gb2W = gbW - gb1_->width() - gb3W - 30;
  gb2_->resize(gb2W, gb2_->height());
  gb2_->move(gb1_->x() + gb1_->width() + (gbW - gb1_->width() - gb3W - gb2W) / 2, gb1_->y());
  gb3_->move(gb3_->x(), gb1_->y());

  // 9. mode radio buttons over the groups
  rdZZCX_->move(gb1_->x() + cbFZ_->x(), gb1_->y() - 2);
  edtCC_->move((gb2_->width() - edtCC_->width()) / 2, edtCC_->y());
  rdCCCX_->move(gb2_->x() + edtCC_->x(), gb2_->y() - 2);
  cbCZ_->move((gb3_->width() - cbCZ_->width()) / 2, cbCZ_->y());
  rdSYCX_->move(gb3_->x() + cbCZ_->x(), gb3_->y() - 2);

  // 10. fonts of the boxes and the grid
  for (QWidget* w : {static_cast<QWidget*>(cbFZ_), static_cast<QWidget*>(cbDZ_), static_cast<QWidget*>(cbCZ_),
                     static_cast<QWidget*>(grid_)}) {
    QFont f = w->font();
    f.setPixelSize(14);
    w->setFont(f);
  }

  // 11. result panel and date strip
  pnl_->move(gbIE_->x(), pnlTop);
  pnl_->resize(gbW, pnl_->height());
  sgDay_->resize(gbW - sgDay_->x() - btnLeft_->width() - btnRight_->width(), kDayStripHeight);
  btnLeft_->move(sgDay_->x() + sgDay_->width(), 0);
  btnRight_->move(btnLeft_->x() + btnLeft_->width(), 0);

  // 12. grid
  minGridRows_ = (gb1_->y() - pnl_->y() - fb_[15]->height() - fb_[1]->height() - kDayStripHeight - 12) /
                     (ResultGridModel::kRowHeight + 1) + 1;
  const int gridH = (minGridRows_ - 1) * (ResultGridModel::kRowHeight + 1);
  grid_->setGeometry(1, headerTop + kHeaderHeight, gbW - 4, gridH);
  // The row count only grows here to fill the area; a longer result keeps its own count.
  if (ctx_.results.resultCount < minGridRows_) grid_->SetRowCount(minGridRows_);
  pnl_->resize(gbW, gridH + fb_[15]->height() + fb_[1]->height() + kDayStripHeight + 4);

  // 13. centre on the screen when not filling the work area
  const QRect screen = ScreenRect();
  if (WorkArea().width() != W) move((screen.width() - W) / 2, (screen.height() - H) / 2 - 13);

  // 14 and 17. the open ticket-agent pane over the seat columns
  if (web_) web_->LayoutSidePane();

  // 16. filter row and channel panel
  pnlChoose_->move(gb1_->x(), btnFind_->y() + 2);
  pnlBtn_->move(pnl_->x(), pnlBtn_->y());

  // 18. outline; the forced-transfer box sits over the to-station
  ApplyOutline();
  chkQZZZ_->move(gb1_->x() + cbDZ_->x(), rdZZCX_->y());

  // Only the train channel shows the result panel and the query controls; other channels show just
  // the browser.
  const bool train = channel_ == "Train";
  for (QWidget* w : {pnl_, static_cast<QWidget*>(gb1_), static_cast<QWidget*>(gb2_), static_cast<QWidget*>(gb3_),
                     pnlChoose_, static_cast<QWidget*>(btnFind_), static_cast<QWidget*>(btnExport_),
                     static_cast<QWidget*>(btnUpdate_), static_cast<QWidget*>(rdZZCX_), static_cast<QWidget*>(rdCCCX_),
                     static_cast<QWidget*>(rdSYCX_), static_cast<QWidget*>(chkQZZZ_)})
    w->setVisible(train);
  // Raised so they stay in front of the group boxes they overlap.
  for (QWidget* w : {static_cast<QWidget*>(rdZZCX_), static_cast<QWidget*>(rdCCCX_),
                     static_cast<QWidget*>(rdSYCX_), static_cast<QWidget*>(chkQZZZ_)})
    w->raise();

  // 19. paint again
  setUpdatesEnabled(true);
  update();
}

void TFrm_Main::ApplyOutline() { ApplyWindowOutline(*this); }

// A resize only hides the typing lists and refits the outline. LayoutMainWindow is called
// separately after each programmatic resize.
void TFrm_Main::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  HideTypingLists();
  ApplyOutline();
}

// Typing lists are hidden on moves, resizes, state changes and focus changes, so none is left
// floating away from its box.
void TFrm_Main::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  HideTypingLists();
}

void TFrm_Main::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange || e->type() == QEvent::ActivationChange) HideTypingLists();
}

void TFrm_Main::HideTypingLists() {
  for (StationBox* b : {cbFZ_, cbDZ_, cbCZ_})
    if (b) b->HideTypingList();
}

// Only the three station boxes and the train-number edit are handled; any other widget is ignored.
void TFrm_Main::FocusBox(QWidget* box) {
  if (auto* s = qobject_cast<StationBox*>(box)) {
    s->FocusAndSelectAll();
  } else if (box == edtCC_) {
    edtCC_->setFocus(Qt::OtherFocusReason);
    edtCC_->selectAll();
  }
}

// Paints the gradient top and bottom bars, 3-pixel side borders and the two bottom-bar separators
// at the positions LayoutMainWindow gives its labels.
void TFrm_Main::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int h = height();
  QLinearGradient top(0, 0, 0, kTopBarHeight);
  top.setColorAt(0, kBarColourLight);
  top.setColorAt(1, kBarColour);
  p.fillRect(0, 0, w, kTopBarHeight, top);
  QLinearGradient bottom(0, h - kBottomBarHeight, 0, h);
  bottom.setColorAt(0, kBarColourLight);
  bottom.setColorAt(1, kBarColour);
  p.fillRect(0, h - kBottomBarHeight, w, kBottomBarHeight, bottom);
  p.fillRect(0, kTopBarHeight, 3, h - kTopBarHeight - kBottomBarHeight, kBarColour);
  p.fillRect(w - 3, kTopBarHeight, 3, h - kTopBarHeight - kBottomBarHeight, kBarColour);
  p.setPen(kBarColourLight);
  const int split1 = lblResult_->x() + 200;
  const int split2 = lblVer_->x() + 130;
  p.drawLine(split1, h - kBottomBarHeight + 3, split1, h - 3);
  p.drawLine(split2, h - kBottomBarHeight + 3, split2, h - 3);
}

void TFrm_Main::mousePressEvent(QMouseEvent* e) {
  // Dragging the title bar moves the window, unless it is maximised.
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight) {
    // The press is taken in full, so it does not reach QWidget or the code that hides the keyboard
    // below.
    if (!maximised_) drag_.Press(*this, *e);
    return;
  }
  // A press on the free area hides the on-screen keyboard.
  pnlInput_->hide();
  QWidget::mousePressEvent(e);
}

void TFrm_Main::mouseMoveEvent(QMouseEvent* e) {
  // While a drag is in progress, moves go to the drag helper instead of QWidget.
  if (drag_.Move(*this, *e)) return;
  QWidget::mouseMoveEvent(e);
}

void TFrm_Main::mouseReleaseEvent(QMouseEvent* e) {
  drag_.Release();
  QWidget::mouseReleaseEvent(e);
}

void TFrm_Main::mouseDoubleClickEvent(QMouseEvent* e) {
  // Double-clicking the title bar toggles maximise, just like the max button.
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight) {
    Img_MaxClick();
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

void TFrm_Main::closeEvent(QCloseEvent* e) {
  // The loader thread writes the timetable until it is ready; the program
  // cannot end before that.
  if (ctx_.db.Ready()) e->accept();
  else e->ignore();
}

void TFrm_Main::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // FormShow runs only on the first show; later hide and show cycles skip it.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

// Returning true consumes the event for every object in the program, so each branch that returns
// true stops that event from reaching its target.
bool TFrm_Main::eventFilter(QObject* watched, QEvent* e) {
  if (watched == imgClose_) {
    if (e->type() == QEvent::Enter) imgClose_->setStyleSheet(QStringLiteral("color: white; background: #D04040; font-weight: bold;"));
    else if (e->type() == QEvent::Leave) imgClose_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  }
  // Focus entering the train-number edit, by any route, runs the same entry logic as a click on
  // its group.
  if (watched == edtCC_ && e->type() == QEvent::FocusIn) EnterBox(edtCC_);
  // A click on a group box puts the cursor into its box.
  if (e->type() == QEvent::MouseButtonPress && (watched == gb1_ || watched == gb2_ || watched == gb3_)) {
    if (watched == gb1_) {
      FocusBox(cbFZ_);
      EnterBox(cbFZ_);
    } else if (watched == gb2_) {
      FocusBox(edtCC_);
      EnterBox(edtCC_);
    } else {
      FocusBox(cbCZ_);
      EnterBox(cbCZ_);
    }
    return true;
  }
  // F1 to F4 anywhere in the program jump to the four entry boxes.
  if (e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (!k->isAutoRepeat()) {
      switch (k->key()) {
        case Qt::Key_F1: FocusBox(cbFZ_); return true;
        case Qt::Key_F2: FocusBox(cbDZ_); return true;
        case Qt::Key_F3: FocusBox(edtCC_); return true;
        case Qt::Key_F4: FocusBox(cbCZ_); return true;
        default: break;
      }
    }
  }
  // No context menus over the channel buttons.
  if ((e->type() == QEvent::ContextMenu || e->type() == QEvent::MouseButtonPress) && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (pnlBtn_ && pnlBtn_->isAncestorOf(w)) {
      if (e->type() == QEvent::ContextMenu) return true;
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- popup menu

void TFrm_Main::BuildMenu() {
  // BuildMainMenu fills the menu_ action handles, which every connect below depends on.
  pm_ = BuildMainMenu(this, menu_);
  connect(btnExport_, &QPushButton::clicked, this, [this] { Btn_ExportClick(); });
  // The click setting is stored as the string "0" for single click and "1" for double click.
  connect(menu_.singleClick, &QAction::triggered, this, [this] { SetClickMode("0"); });
  connect(menu_.doubleClick, &QAction::triggered, this, [this] { SetClickMode("1"); });
  connect(menu_.softKeyboardOn, &QAction::triggered, this, [this] { SetSoftKeyboard(true); });
  connect(menu_.softKeyboardOff, &QAction::triggered, this, [this] { SetSoftKeyboard(false); });
  connect(menu_.clearHistory, &QAction::triggered, this, [this] { N16Click(); });
  connect(menu_.desktopShortcut, &QAction::triggered, this, [this] { CreateShortcut(true); });
  connect(menu_.startMenuShortcut, &QAction::triggered, this, [this] { CreateShortcut(false); });
  connect(menu_.exportTxt, &QAction::triggered, this, [this] { ExportResults(static_cast<int>(tt::ExportKind::kTxt)); });
  connect(menu_.exportCsv, &QAction::triggered, this, [this] { ExportResults(static_cast<int>(tt::ExportKind::kCsv)); });
  connect(menu_.exportHtml, &QAction::triggered, this, [this] { ExportResults(static_cast<int>(tt::ExportKind::kHtm)); });
  connect(menu_.print, &QAction::triggered, this, [this] { PrintClick(); });
  // Printing and export need a result; they are enabled whenever the menu opens.
  connect(pm_, &QMenu::aboutToShow, this, [this] {
    // Checked each time the menu opens, so the enabled state always matches the current results.
    const bool present = tt::ResultPresent(ctx_.results);
    menu_.print->setEnabled(present);
    menu_.exportInfo->setEnabled(present);
  });
  connect(menu_.records, &QAction::triggered, this, [this] { N14Click(); });
  connect(menu_.history, &QAction::triggered, this, [this] { N15Click(); });

  pnlCC_ = new TPnl_CC(pnl_);
  pnlCC_->onPanelClick = [this] { ShutSidePanel(); };
  // Records queries run only on the offline fares; the count is stored back into the shared
  // results, and the grid is padded to its minimum rows.
  pnlCC_->onRecord = [this](char mode) {
    SetPriceMode(PriceMode::OfflineFares);
    ctx_.results.resultCount = tt::RunRecordsQuery(ctx_.db, ctx_.results, ctx_.stops, std::string(1, mode));
    grid_->SetRowCount(std::max(ctx_.results.resultCount, minGridRows_));
    grid_->Refresh();
  };
  // Fills the boxes from the GBK text, picks the station-to-station mode, then runs the normal
  // query, so it follows the same path as the Find button.
  pnlCC_->onStationPair = [this](const std::string& from, const std::string& to) {
    SetPriceMode(PriceMode::OfflineFares);
    cbFZ_->setEditText(FromGbk(from));
    cbDZ_->setEditText(FromGbk(to));
    ShutSidePanel();
    rdZZCX_->setChecked(true);
    Btn_FindClick();
  };
  pnlCC_->onTrainNumber = [this](const std::string& number) {
    SetPriceMode(PriceMode::OfflineFares);
    edtCC_->setText(FromGbk(number));
    rdCCCX_->setChecked(true);
    ShutSidePanel();
    Btn_FindClick();
  };
  pnlCC_->onStation = [this](const std::string& station) {
    SetPriceMode(PriceMode::OfflineFares);
    cbCZ_->setEditText(FromGbk(station));
    ShutSidePanel();
    rdSYCX_->setChecked(true);
    Btn_FindClick();
  };
  UpdateMenuChecks();
}

void TFrm_Main::UpdateMenuChecks() {
  // The two pairs are exclusive: any value other than "0" counts as double click, any other than
  // "1" as keyboard off.
  menu_.singleClick->setChecked(settings_.click == "0");
  menu_.doubleClick->setChecked(settings_.click != "0");
  menu_.softKeyboardOn->setChecked(settings_.softKeyboard == "1");
  menu_.softKeyboardOff->setChecked(settings_.softKeyboard != "1");
}

void TFrm_Main::Btn_ExportClick() {
  HideTypingLists();
  // Typing lists are hidden first so they cannot cover the menu opening at the cursor.
  pm_->popup(QCursor::pos());
}

void TFrm_Main::SetClickMode(const std::string& mode) {
  settings_.click = mode;
  UpdateMenuChecks();
  // The setting is kept in memory, shown in the menu and written to the settings store.
  WriteSetting(*ctx_.settings, "Click", mode);
}

void TFrm_Main::OpenSidePanel() {
  // The panel starts 10 pixels wide at the left of the seat columns, just under the group header,
  // and grows to the width of the three fare groups less 3.
  pnlCC_->setGeometry(fb_[11]->x() + 1, fb_[17]->y() + 1, 10,
                      pnl_->height() - fb_[11]->height() - fb_[17]->height() + 2);
  pnlCC_->SlideOpen(fb_[17]->width() + fb_[18]->width() + fb_[19]->width() - 3);
}

void TFrm_Main::ShutSidePanel() {
  // Closing is skipped when the panel is already hidden.
  if (pnlCC_->isVisible()) pnlCC_->SlideShut(fb_[17]->width() + fb_[18]->width() + fb_[19]->width());
}

void TFrm_Main::N14Click() {
  pnlCC_->BuildRecords();
  OpenSidePanel();
}

void TFrm_Main::N15Click() {
  // The history of the three query modes is passed with the fare header widths so the panel can
  // size its columns.
  pnlCC_->BuildHistory(settings_.zz, settings_.cc, settings_.cz, fb_[17]->width(), fb_[18]->width(), fb_[19]->width());
  OpenSidePanel();
}

void TFrm_Main::N16Click() {
  // History is cleared in memory and written as empty strings to the stored settings.
  pnlCC_->hide();
  settings_.zz.clear();
  settings_.cc.clear();
  settings_.cz.clear();
  WriteSetting(*ctx_.settings, "ZZ", "");
  WriteSetting(*ctx_.settings, "CC", "");
  WriteSetting(*ctx_.settings, "CZ", "");
}

void TFrm_Main::SetShortcutFoldersForTest(const QString& desktop, const QString& startMenu) {
  desktopFolder_ = desktop;
  startMenuFolder_ = startMenu;
}

void TFrm_Main::CreateShortcut(bool desktop) {
  // Folders set by SetShortcutFoldersForTest win; an empty one falls back to the desktop or the
  // applications folder.
  QString folder = desktop ? desktopFolder_ : startMenuFolder_;
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(desktop ? QStandardPaths::DesktopLocation
                                                      : QStandardPaths::ApplicationsLocation);
  // A write failure is reported and the success notice is skipped.
  try {
    WriteDesktopEntry(folder, QCoreApplication::applicationFilePath());
  } catch (const std::exception& e) {
    ctx_.ui->Fail(this, QString::fromLocal8Bit(e.what()));
    return;
  }
  ctx_.ui->Inform(this, QStringLiteral("快捷方式"),
                  desktop ? QStringLiteral("在桌面创建快捷方式成功  ") : QStringLiteral("在开始菜单中创建快捷方式成功  "));
}

// ---------------------------------------------------------------- export and print

void TFrm_Main::ExportResults(int kindValue) {
  // The int from the menu lambdas is turned back into the export kind.
  const auto kind = static_cast<tt::ExportKind>(kindValue);
  const std::string fz = ToGbk(cbFZ_->currentText()), dz = ToGbk(cbDZ_->currentText());
  const std::string cc = ToGbk(edtCC_->text()), cz = ToGbk(cbCZ_->currentText());
  tt::ExportNameSource source;
  source.betweenStations = rdZZCX_->isChecked();
  source.trainNumber = rdCCCX_->isChecked();
  source.station = rdSYCX_->isChecked();
  // The arrow shown on the swap button gives the direction; any other text counts as kOther.
  source.direction = btnFC_->text() == QStringLiteral("→")   ? tt::ExportDirection::kForward
                     : btnFC_->text() == QStringLiteral("←") ? tt::ExportDirection::kBackward
                                                              : tt::ExportDirection::kOther;
  source.fromBox = fz;
  source.toBox = dz;
  source.trainNumberBox = cc;
  source.stationBox = cz;
  // When no name is proposed, the last used name is kept for the dialog.
  if (auto name = tt::ProposedExportFileName(source)) lastExportName_ = FromGbk(*name);
  const tt::ExportFormat& f = tt::ExportFormatOf(kind);
  // The file-dialog filter has the form "description (pattern)".
  const QString filter = FromGbk(f.filterDescription) + QStringLiteral(" (") +
                         QString::fromLatin1(f.filterPattern.data(), static_cast<qsizetype>(f.filterPattern.size())) +
                         QLatin1Char(')');
  // The suffix drops the first character of the default extension, so ".csv" would give "csv".
  // This needs a non-empty extension.
  const QString suffix = QString::fromLatin1(f.defaultExtension.substr(1).data(),
                                             static_cast<qsizetype>(f.defaultExtension.size() - 1));
  const QString path = ctx_.ui->SaveFileName(this, filter, lastExportName_, suffix);
  // An empty path means the dialog was cancelled, so nothing is written.
  if (path.isEmpty()) return;
  const tt::ExportOutcome out = tt::ExportToFile(kind, ctx_.results, path.toStdString());
  if (out.status == tt::ExportOutcome::Status::kForbiddenName)
    ctx_.ui->Warn(this, FromGbk(tt::kForbiddenFileNameMessage));
  else if (out.status == tt::ExportOutcome::Status::kWriteFailed)
    ctx_.ui->Fail(this, QString::fromStdString(out.error));
}

void TFrm_Main::PrintClick() {
  // Printing needs a result, as in the menu check, and stops quietly if no printer is chosen.
  if (!tt::ResultPresent(ctx_.results)) return;
  std::unique_ptr<QPrinter> printer = ctx_.ui->ChoosePrinter(this);
  if (!printer) return;
  printer->setPageOrientation(QPageLayout::Landscape);
  printer->setDocName(FromGbk(tt::kPrintJobTitle));
  // The layout is computed in printer pixels over the printable rectangle of the landscape page.
  const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
  const tt::PrintLayout layout = tt::LayoutPrintPages(ctx_.results, page.width(), page.height());
  QPainter p;
  if (!p.begin(printer.get())) {
    ctx_.ui->Fail(this, QStringLiteral("打印机无法开始打印。"));
    return;
  }
  QFont font(FromGbk(tt::kPrintFontFamily));
  font.setPointSize(tt::kPrintFontPoints);
  p.setFont(font);
  p.setPen(Qt::black);
  const QFontMetrics metrics(font, printer.get());
  bool first = true;
  for (const tt::PrintPage& pg : layout.pages) {
    // Only pages after the first need newPage. If it fails, the painter is ended before the error
    // is reported.
    if (!first && !printer->newPage()) {
      p.end();
      ctx_.ui->Fail(this, QStringLiteral("打印机无法开始新的一页，打印已中止。"));
      return;
    }
    first = false;
    for (const tt::PrintLine& l : pg.lines) p.drawLine(l.x1, l.y1, l.x2, l.y2);
    for (const tt::PrintText& t : pg.texts) {
      const QString text = FromGbk(t.text);
      // A text the font draws wider than its box is narrowed to fit, so
      // that neighbouring columns never run together.
      const int drawn = metrics.horizontalAdvance(text);
      if (t.width > 0 && drawn > t.width) {
        QFont narrow = font;
        // The stretch is a percentage: a box 80 wide with text that draws 100 wide gives 80. The
        // 64-bit product avoids overflow, and the floor of 1 keeps the stretch valid.
        narrow.setStretch(std::max(1, static_cast<int>(100LL * t.width / drawn)));
        p.setFont(narrow);
      }
      // The rectangle runs from the text's origin to a page-sized extent with no clipping, so only
      // the x and y from the layout matter.
      p.drawText(QRect(t.x, t.y, page.width(), page.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
      // The normal font is put back, so the narrowing affects only this one text.
      if (t.width > 0 && drawn > t.width) p.setFont(font);
    }
  }
  // end() reports whether the job finished; a failure is shown after all pages are drawn.
  if (!p.end()) ctx_.ui->Fail(this, QStringLiteral("打印机未能完成打印任务。"));
}
