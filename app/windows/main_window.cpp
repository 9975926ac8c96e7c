#include "windows/main_window.h"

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

#include "platform/responsive_fetch.h"
#include "platform/text_codec.h"
#include "platform/window_outline.h"

#include "widgets/travel_date_strip.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/result_grid.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/station_box.h"
#include "platform/desktop_shortcuts.h"
#include "platform/timetable_loader.h"
#include "web/web_channels.h"
#include "web/web_pane.h"
#include "query/filter.h"
#include "query/dispatch.h"
#include "output/export.h"
#include "output/print_layout.h"

namespace {

constexpr int kTopBarHeight = 25;
constexpr int kBottomBarHeight = 22;
constexpr int kHeaderHeight = 19;
constexpr int kDayStripHeight = 32;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kGroupHeight = 68;
const QColor kWindowColour(0xFF, 0xFB, 0xEA);
const QColor kBarColour(0x4A, 0x6E, 0xA8);
const QColor kBarColourLight(0x7C, 0x9C, 0xCE);

// Column header widths as fractions of the width of the lower group box,
// the first thirteen columns; the last takes the rest.
constexpr double kHeaderFractions[13] = {0.10, 0.08, 0.08, 0.06, 0.08, 0.046, 0.08,
                                         0.046, 0.046, 0.046, 0.08, 0.08, 0.08};

const char16_t* const kColumnCaptions[ResultGridModel::kColumns] = {u"车  次", u"始发站", u"终点站", u"列车类型", u"发  站",
                                             u"发时↓", u"到  站", u"到时", u"里程", u"历时",
                                             u"硬座", u"软座", u"硬卧中", u"软卧下"};
const char* const kColumnHeaderNames[ResultGridModel::kColumns] = {
    "trainNumberHeader", "originHeader",    "terminusHeader", "trainTypeHeader", "departureStationHeader",
    "departureTimeHeader", "arrivalStationHeader", "arrivalTimeHeader", "distanceHeader", "durationHeader",
    "hardSeatHeader",    "softSeatHeader",  "hardSleeperHeader", "softSleeperHeader"};
// The headers over the column groups; the three price ones choose the price mode.
const char16_t* const kGroupCaptions[5] = {u"列  车  信  息", u"查  询  区  间", u"离线票价", u"在线余票",
                                           u"在线票价"};
const char* const kGroupHeaderNames[5] = {"trainGroupHeader", "journeyGroupHeader", "offlineFaresButton",
                                          "onlineTicketsButton", "onlineFaresButton"};
const char16_t* const kChannelCaptions[6] = {u"火车时刻", u"航班查询", u"特价酒店", u"在线订票", u"电子地图",
                                             u"在线升级"};
const char* const kChannelNames[6] = {"trainsChannelButton", "flightsChannelButton", "hotelsChannelButton",
                                      "bookingChannelButton", "mapsChannelButton", "updateChannelButton"};
const char16_t* const kFilterCaptions[10] = {u"全部", u"始发", u"终到", u"始发终到", u"过路车",
                                             u"动车", u"高铁", u"DG车", u"Z车", u"TK.其余车"};
const char* const kFilterNames[10] = {"allTrainsFilter",     "startsHereFilter",  "endsHereFilter",
                                      "startsAndEndsFilter", "passingFilter",     "multipleUnitFilter",
                                      "highSpeedFilter",     "gAndDFilter",       "zFilter",
                                      "otherTrainsFilter"};

// A label that reports clicks; stands in for the skinned frame images.
class ClickImage final : public QLabel {
 public:
  ClickImage(const QString& text, QWidget* parent, std::function<void()> onClick)
      : QLabel(text, parent), onClick_(std::move(onClick)) {
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

QString U16(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace

MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), gridModel_(ctx.results, ctx.db, priceMode_) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("最好的时刻表软件!"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kWindowColour);
  setPalette(pal);
  setAutoFillBackground(true);

  onlineFetch_ = new ResponsiveFetch(ctx_.fetch, this);
  onlineFetch_->onBusy = [this](bool busy) { SetQueryControlsBusy(busy); };
  BuildTitleBar();
  BuildResultPanel();
  BuildQueryPanel();
  BuildBottomBar();
  WireEntry();
  BuildMenu();
  qApp->installEventFilter(this);

  // The designed size, the small size on small screens.
  resize(1018, 756);
  HighlightChannel(1);
  const QRect screen = ScreenRect();
  if (screen.height() < 601) resize(790, 568);
  LayoutMainWindow();
  if (WorkArea().width() != width())
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2 - 13);
  // The creation rule leaves out the date strip; it stands until the next layout.
  minGridRows_ = (betweenStationsGroup_->y() - resultPanel_->y() - trainGroupHeader_->height() - columnHeaders_[0]->height() - 12) / (ResultGridModel::kRowHeight + 1) + 1;
  grid_->SetRowCount(std::max(ctx_.results.resultCount, minGridRows_));
  ApplyOutline();

  // The browser panes, the channel buttons, notices, the about box and the
  // update; a timer shows the local pages shortly after start.
  web_ = new WebChannels(*this, ctx_, *lowerPane_);

  priceModeAnimation_ = new QTimer(this);
  priceModeAnimation_->setObjectName(QStringLiteral("priceModeAnimation"));
  priceModeAnimation_->setInterval(600);
  connect(priceModeAnimation_, &QTimer::timeout, this, [this] { AnimatePriceModes(); });
  priceModeAnimation_->start();
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

// ---------------------------------------------------------------- building

void MainWindow::BuildTitleBar() {
  titleLabel_ = new QLabel(QStringLiteral("Velto时刻表"), this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  titleLabel_->resize(201, kTopBarHeight);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto makeButton = [this](const char* name, const QString& glyph, std::function<void()> f) {
    auto* b = new ClickImage(glyph, this, std::move(f));
    b->setObjectName(QString::fromLatin1(name));
    b->resize(26, kTopBarHeight);
    b->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return b;
  };
  minimiseButton_ = makeButton("minimiseButton", QStringLiteral("—"), [this] { Minimise(); });
  maximiseButton_ = makeButton("maximiseButton", QStringLiteral("□"), [this] { ToggleMaximised(); });
  closeButton_ = makeButton("closeButton", QStringLiteral("×"), [this] { CloseProgram(); });
  closeButton_->installEventFilter(this);

  channelBar_ = new QWidget(this);
  channelBar_->setObjectName(QStringLiteral("channelBar"));
  for (int k = 0; k < 6; ++k) {
    auto* b = new FlatButton(U16(kChannelCaptions[k]), channelBar_);
    b->setObjectName(QString::fromLatin1(kChannelNames[k]));
    b->setGeometry(k * 110, 0, 106, 48);
    b->SetPixelFont(14, true);
    b->setCursor(Qt::PointingHandCursor);
    channelButtons_[static_cast<std::size_t>(k)] = b;
  }
  // The channel buttons are wired by WebChannels.
}

void MainWindow::BuildResultPanel() {
  resultPanel_ = new QWidget(this);
  resultPanel_->setObjectName(QStringLiteral("resultPanel"));
  allDaysCheck_ = new QCheckBox(QStringLiteral("全部"), resultPanel_);
  allDaysCheck_->setObjectName(QStringLiteral("allDaysCheck"));
  allDaysCheck_->setChecked(true);
  allDaysCheck_->setGeometry(4, 6, 50, 20);
  dateStrip_ = new TravelDateStrip(resultPanel_);
  dateStrip_->move(56, 0);
  earlierDaysButton_ = new QPushButton(QStringLiteral("<"), resultPanel_);
  earlierDaysButton_->setObjectName(QStringLiteral("earlierDaysButton"));
  laterDaysButton_ = new QPushButton(QStringLiteral(">"), resultPanel_);
  laterDaysButton_->setObjectName(QStringLiteral("laterDaysButton"));
  for (auto* b : {earlierDaysButton_, laterDaysButton_}) {
    b->resize(13, 31);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
  }
  connect(earlierDaysButton_, &QPushButton::clicked, dateStrip_, &TravelDateStrip::PageLeft);
  connect(laterDaysButton_, &QPushButton::clicked, dateStrip_, &TravelDateStrip::PageRight);

  for (int c = 0; c < ResultGridModel::kColumns; ++c) {
    auto* b = new FlatButton(U16(kColumnCaptions[c]), resultPanel_);
    b->setObjectName(QString::fromLatin1(kColumnHeaderNames[c]));
    b->resize(60, kHeaderHeight);
    b->SetPixelFont(12, false);
    columnHeaders_[static_cast<std::size_t>(c)] = b;
    if (c < ResultGridModel::kTextSortColumns) {
      b->setToolTip(QStringLiteral("点击可排序"));
      b->setCursor(Qt::PointingHandCursor);
    }
    if (c < ResultGridModel::kSortColumns) connect(b, &QAbstractButton::clicked, this, [this, c] { SortByColumn(c); });
  }
  FlatButton** groupHeaders[5] = {&trainGroupHeader_, &journeyGroupHeader_, &offlineFaresButton_,
                                  &onlineTicketsButton_, &onlineFaresButton_};
  for (int g = 0; g < 5; ++g) {
    auto* b = new FlatButton(U16(kGroupCaptions[g]), resultPanel_);
    b->setObjectName(QString::fromLatin1(kGroupHeaderNames[g]));
    b->resize(60, kHeaderHeight);
    b->SetPixelFont(12, false);
    *groupHeaders[g] = b;
  }
  columnHeaders_[ResultGridModel::kDepartureColumn]->SetColour(kHeaderSortedColour);
  for (FlatButton* b : SeatHeaders()) b->SetTextColour(Qt::white);
  for (FlatButton* b : {offlineFaresButton_, onlineTicketsButton_, onlineFaresButton_}) {
    b->SetTextColour(Qt::white);
    b->setCursor(Qt::PointingHandCursor);
  }
  // The seat headers and the mode buttons in the colours of the offline fares.
  for (FlatButton* b : SeatHeaders()) b->SetColour(FromBgr(kOfflineFaresColour));
  offlineFaresButton_->SetColour(FromBgr(kOfflineFaresColour));
  onlineTicketsButton_->SetColour(FromBgr(kOnlineTicketsColour));
  onlineFaresButton_->SetColour(FromBgr(kOnlineFaresColour));
  onlineFaresButton_->setEnabled(false);
  connect(offlineFaresButton_, &QAbstractButton::clicked, this, [this] { ShowOfflineFares(); });
  connect(onlineTicketsButton_, &QAbstractButton::clicked, this, [this] { ShowOnlineTickets(); });
  connect(onlineFaresButton_, &QAbstractButton::clicked, this, [this] { ShowOnlineFares(); });

  grid_ = new ResultGrid(gridModel_, resultPanel_);
  grid_->onMouseMove = [this] { dateStrip_->ClearHover(); };
}

void MainWindow::BuildQueryPanel() {
  auto makeGroup = [this](const char* name, const QString& hint) {
    auto* g = new QGroupBox(this);
    g->setObjectName(QString::fromLatin1(name));
    g->setToolTip(hint);
    g->resize(360, kGroupHeight);
    return g;
  };
  betweenStationsGroup_ = makeGroup("betweenStationsGroup", QString());
  trainNumberGroup_ = makeGroup("trainNumberGroup", QStringLiteral("输入车次即可，支持模糊查询"));
  stationGroup_ = makeGroup("stationGroup", QStringLiteral("输入站名拼音首字母即可"));

  fromStationBox_ = new StationBox(ctx_.db, QStringLiteral("fromStationBox"), betweenStationsGroup_);
  fromStationBox_->setGeometry(12, 26, 140, 26);
  directionButton_ = new QPushButton(QStringLiteral("→"), betweenStationsGroup_);
  directionButton_->setObjectName(QStringLiteral("directionButton"));
  directionButton_->setGeometry(158, 26, 32, 26);
  toStationBox_ = new StationBox(ctx_.db, QStringLiteral("toStationBox"), betweenStationsGroup_);
  toStationBox_->setGeometry(196, 26, 140, 26);
  keyboardToggle_ = new ClickImage(QStringLiteral("⌨"), betweenStationsGroup_, [this] { SetSoftKeyboard(settings_.softKeyboard == "0"); });
  keyboardToggle_->setObjectName(QStringLiteral("keyboardToggle"));
  keyboardToggle_->setToolTip(QStringLiteral("软键盘"));
  keyboardToggle_->setGeometry(338, 30, 20, 20);

  trainNumberBox_ = new QLineEdit(trainNumberGroup_);
  trainNumberBox_->setObjectName(QStringLiteral("trainNumberBox"));
  trainNumberBox_->resize(150, 28);
  trainNumberBox_->move(0, 25);
  QFont ccFont(QStringLiteral("Arial"));
  ccFont.setPixelSize(16);
  ccFont.setBold(true);
  trainNumberBox_->setFont(ccFont);

  stationQueryBox_ = new StationBox(ctx_.db, QStringLiteral("stationQueryBox"), stationGroup_);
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

  queryButton_ = new QPushButton(QStringLiteral("查  询"), this);
  queryButton_->setObjectName(QStringLiteral("queryButton"));
  advancedButton_ = new QPushButton(QStringLiteral("高 级.."), this);
  advancedButton_->setObjectName(QStringLiteral("advancedButton"));
  aboutButton_ = new QPushButton(QStringLiteral("关 于"), this);
  aboutButton_->setObjectName(QStringLiteral("aboutButton"));
  for (auto* b : {queryButton_, advancedButton_, aboutButton_}) b->resize(kButtonWidth, kButtonHeight);
  connect(queryButton_, &QPushButton::clicked, this, [this] { RunQuery(); });
  connect(directionButton_, &QPushButton::clicked, this, [this] { ReverseDirection(); });

  filterBar_ = new QWidget(this);
  filterBar_->setObjectName(QStringLiteral("filterBar"));
  int x = 0;
  auto* filterGroup = new QButtonGroup(this);
  for (int i = 0; i < 10; ++i) {
    auto* r = new QRadioButton(U16(kFilterCaptions[i]), filterBar_);
    filterGroup->addButton(r);
    r->setObjectName(QString::fromLatin1(kFilterNames[i]));
    r->adjustSize();
    r->move(x, 2);
    x += r->width() + 4;
    filters_[static_cast<std::size_t>(i)] = r;
    const std::string code(tt::kFilterCodes[static_cast<std::size_t>(i)]);
    connect(r, &QRadioButton::clicked, this, [this, code] { SetFilter(code); });
  }
  filters_[0]->setChecked(true);
  exactMatchCheck_ = new QCheckBox(QStringLiteral("站名精确匹配"), filterBar_);
  exactMatchCheck_->setObjectName(QStringLiteral("exactMatchCheck"));
  exactMatchCheck_->adjustSize();
  exactMatchCheck_->move(x + 8, 2);
  filterBar_->resize(exactMatchCheck_->x() + exactMatchCheck_->width() + 2, 22);
  // A Qt check box reports its new state on click, so the pass reads it as it is.
  connect(exactMatchCheck_, &QCheckBox::clicked, this, [this] { ApplyResultFilter(false); });
  connect(allDaysCheck_, &QCheckBox::clicked, this, [this] {
    ApplyResultFilter(false);
    grid_->Refresh();
  });

  browserStrip_ = new QGroupBox(this);
  browserStrip_->setObjectName(QStringLiteral("browserStrip"));
  lowerPane_ = ctx_.makeWebPane ? ctx_.makeWebPane(browserStrip_) : CreateWebPane(browserStrip_);
  lowerPane_->setParent(browserStrip_);
  lowerPane_->setObjectName(QStringLiteral("lowerPane"));

  keyboard_ = new OnScreenKeyboard(ctx_.db, this);
}

void MainWindow::BuildBottomBar() {
  resultCountLabel_ = new QLabel(QStringLiteral("查询结果：0"), this);
  resultCountLabel_->setObjectName(QStringLiteral("resultCountLabel"));
  versionLabel_ = new QLabel(QStringLiteral("版本"), this);
  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  statusLabel_ = new QLabel(QStringLiteral("软件中数据供您参考，如有变动请以车站公布信息为准，祝您出行愉快."), this);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  for (QLabel* l : {resultCountLabel_, versionLabel_, statusLabel_}) {
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->adjustSize();
  }
  androidLink_ = new ClickImage(QStringLiteral("Android"), this, [this] {
    ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/android.htm"));
  });
  androidLink_->setObjectName(QStringLiteral("androidLink"));
  androidLink_->resize(68, 22);
  iphoneLink_ = new ClickImage(QStringLiteral("iPhone"), this, [this] {
    ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/ios.htm"));
  });
  iphoneLink_->setObjectName(QStringLiteral("iphoneLink"));
  iphoneLink_->resize(78, 22);
  for (QLabel* l : {androidLink_, iphoneLink_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: white;"));
  }
}

// ---------------------------------------------------------------- shell

QRect MainWindow::ScreenRect() const {
  if (testScreen_.isValid()) return testScreen_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1280, 1024);
}

QRect MainWindow::WorkArea() const {
  if (testWorkArea_.isValid()) return testWorkArea_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}

void MainWindow::SetScreenForTest(const QRect& screen, const QRect& workArea) {
  testScreen_ = screen;
  testWorkArea_ = workArea;
}

void MainWindow::CloseProgram() {
  if (ctx_.db.Ready()) QApplication::quit();
}

void MainWindow::Minimise() { showMinimized(); }

void MainWindow::ToggleMaximised() {
  if (maximised_) {
    // Restored in place, without hiding the window: a hidden window gives
    // up the keyboard, and the user's box would lose its focus.
    if (ScreenRect().height() < 602) resize(790, 568);
    else resize(1018, 756);
    maximiseButton_->setText(QStringLiteral("□"));
    LayoutMainWindow();
    maximised_ = false;
  } else {
    const QRect wa = WorkArea();
    resize(wa.width(), wa.height());
    LayoutMainWindow();
    move(wa.topLeft());
    maximised_ = true;
    maximiseButton_->setText(QStringLiteral("❐"));
  }
}

void MainWindow::HighlightChannel(int k) {
  if (k < 0 || k > 6) return;
  for (int i = 0; i < 6; ++i) {
    FlatButton* b = channelButtons_[static_cast<std::size_t>(i)];
    const bool on = i == k - 1;
    b->SetColour(on ? QColor(0x25, 0xA4, 0xF8) : QColor(0xE8, 0xF0, 0xFA));
    b->SetTextColour(on ? Qt::white : QColor(0x33, 0x4C, 0x7A));
  }
}

void MainWindow::LayoutMainWindow() {
  if (!resultPanel_) return;
  setUpdatesEnabled(false);
  const int W = width();
  const int H = height();
  // 1. title bar
  titleLabel_->move((W - titleLabel_->width()) / 2 - 10, 0);
  closeButton_->move(W - closeButton_->width(), 0);
  maximiseButton_->move(closeButton_->x() - maximiseButton_->width(), 0);
  minimiseButton_->move(maximiseButton_->x() - minimiseButton_->width() - 1, 0);
  channelBar_->setGeometry(10, kTopBarHeight + 5, 6 * 110, 50);

  // 2. bottom bar
  const int bottomTop = H - kBottomBarHeight;
  resultCountLabel_->move(10, H - resultCountLabel_->height() - 4);
  const int split1 = resultCountLabel_->x() + 200;
  versionLabel_->move(split1 + 20, resultCountLabel_->y());
  const int split2 = versionLabel_->x() + 130;
  statusLabel_->move(split2 + 20, resultCountLabel_->y());

  // 3. lower browser group
  const int gbW = static_cast<int>(W * 0.97);
  browserStrip_->resize(gbW, browserStrip_->height());
  browserStrip_->move((W - gbW) / 2, browserStrip_->y());
  const int bottomRightLeft = W - 3;
  androidLink_->move(bottomRightLeft - androidLink_->width() - 10, bottomTop);
  iphoneLink_->move(bottomRightLeft - iphoneLink_->width() - androidLink_->width() - 26, bottomTop);

  // 4. its height and top
  const int pnlTop = 87;
  const bool train = !web_ || web_->CurrentChannel() == Channel::kTrains;
  if (train) {
    const int h = ScreenRect().height() <= 600 ? 100 : 146;
    browserStrip_->setGeometry(browserStrip_->x(), bottomTop - h - 4, gbW, h);
  } else {
    browserStrip_->setGeometry(browserStrip_->x(), pnlTop, gbW, bottomTop - pnlTop - 6);
  }
  // 5. the browser inside it
  lowerPane_->setGeometry(1, 6, gbW - 3, browserStrip_->height() - 8);

  // 6. headers and grid columns
  constexpr int kColumns = ResultGridModel::kColumns;
  constexpr int kLast = kColumns - 1;
  std::array<int, kColumns> hw{};  // header widths
  for (int c = 0; c < kLast; ++c) {
    int w = static_cast<int>(gbW * kHeaderFractions[c]);
    if (c == ResultGridModel::kDurationColumn) w += 19;
    hw[static_cast<std::size_t>(c)] = w;
  }
  std::array<int, kColumns> hl{};  // header lefts
  int left = 1;
  for (int c = 0; c < kColumns; ++c) {
    hl[static_cast<std::size_t>(c)] = left;
    if (c == kLast) hw[kLast] = gbW - left - 1;
    left = left + hw[static_cast<std::size_t>(c)] - 1;
  }
  const int headerTop = kDayStripHeight + 1 + kHeaderHeight;
  std::array<int, kColumns> cols{};
  for (int c = 0; c < kColumns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    columnHeaders_[i]->setGeometry(hl[i], headerTop, hw[i], kHeaderHeight);
    cols[i] = hw[i] - (c == kLast ? 20 : 2);
  }
  const int groupTop = kDayStripHeight + 1;
  trainGroupHeader_->setGeometry(hl[0], groupTop, hl[4] - hl[0], kHeaderHeight);
  journeyGroupHeader_->setGeometry(hl[4], groupTop, hl[10] - hl[4], kHeaderHeight);
  offlineFaresButton_->setGeometry(hl[10], groupTop, hw[10] + hw[11] - 1, kHeaderHeight);
  onlineTicketsButton_->setGeometry(hl[12], groupTop, hw[12], kHeaderHeight);
  onlineFaresButton_->setGeometry(hl[13], groupTop, hw[13], kHeaderHeight);
  grid_->SetColumnWidths(cols);

  // 7. buttons
  aboutButton_->move(browserStrip_->x() + gbW - aboutButton_->width(), browserStrip_->y() - aboutButton_->height() - 5);
  advancedButton_->move(aboutButton_->x() - advancedButton_->width() - 12, aboutButton_->y());
  queryButton_->move(advancedButton_->x() - queryButton_->width() - 12, aboutButton_->y());

  // 8. input groups
  const int gb3W = offlineFaresButton_->width() + onlineTicketsButton_->width() + onlineFaresButton_->width();
  stationGroup_->resize(gb3W, stationGroup_->height());
  stationGroup_->move(browserStrip_->x() + gbW - gb3W, stationGroup_->y());
  betweenStationsGroup_->move(browserStrip_->x(), queryButton_->y() - betweenStationsGroup_->height() - 10);
  const int gb2W = gbW - betweenStationsGroup_->width() - gb3W - 30;
  trainNumberGroup_->resize(gb2W, trainNumberGroup_->height());
  trainNumberGroup_->move(betweenStationsGroup_->x() + betweenStationsGroup_->width() + (gbW - betweenStationsGroup_->width() - gb3W - gb2W) / 2, betweenStationsGroup_->y());
  stationGroup_->move(stationGroup_->x(), betweenStationsGroup_->y());

  // 9. mode radio buttons over the groups
  betweenStationsRadio_->move(betweenStationsGroup_->x() + fromStationBox_->x(), betweenStationsGroup_->y() - 2);
  trainNumberBox_->move((trainNumberGroup_->width() - trainNumberBox_->width()) / 2, trainNumberBox_->y());
  trainNumberRadio_->move(trainNumberGroup_->x() + trainNumberBox_->x(), trainNumberGroup_->y() - 2);
  stationQueryBox_->move((stationGroup_->width() - stationQueryBox_->width()) / 2, stationQueryBox_->y());
  stationRadio_->move(stationGroup_->x() + stationQueryBox_->x(), stationGroup_->y() - 2);

  // 10. fonts of the boxes and the grid
  for (QWidget* w : {static_cast<QWidget*>(fromStationBox_), static_cast<QWidget*>(toStationBox_), static_cast<QWidget*>(stationQueryBox_),
                     static_cast<QWidget*>(grid_)}) {
    QFont f = w->font();
    f.setPixelSize(14);
    w->setFont(f);
  }

  // 11. result panel and date strip
  resultPanel_->move(browserStrip_->x(), pnlTop);
  resultPanel_->resize(gbW, resultPanel_->height());
  dateStrip_->resize(gbW - dateStrip_->x() - earlierDaysButton_->width() - laterDaysButton_->width(), kDayStripHeight);
  earlierDaysButton_->move(dateStrip_->x() + dateStrip_->width(), 0);
  laterDaysButton_->move(earlierDaysButton_->x() + earlierDaysButton_->width(), 0);

  // 12. grid
  minGridRows_ = (betweenStationsGroup_->y() - resultPanel_->y() - trainGroupHeader_->height() - columnHeaders_[0]->height() - kDayStripHeight - 12) /
                     (ResultGridModel::kRowHeight + 1) + 1;
  const int gridH = (minGridRows_ - 1) * (ResultGridModel::kRowHeight + 1);
  grid_->setGeometry(1, headerTop + kHeaderHeight, gbW - 4, gridH);
  if (ctx_.results.resultCount < minGridRows_) grid_->SetRowCount(minGridRows_);
  resultPanel_->resize(gbW, gridH + trainGroupHeader_->height() + columnHeaders_[0]->height() + kDayStripHeight + 4);

  // 13. centre on the screen when not filling the work area
  const QRect screen = ScreenRect();
  if (WorkArea().width() != W) move((screen.width() - W) / 2, (screen.height() - H) / 2 - 13);

  // 14 and 17. the open ticket-agent pane over the seat columns
  if (web_) web_->LayoutSidePane();

  // 16. filter row and channel panel
  filterBar_->move(betweenStationsGroup_->x(), queryButton_->y() + 2);
  channelBar_->move(resultPanel_->x(), channelBar_->y());

  // 18. outline; the forced-transfer box sits over the to-station
  ApplyOutline();
  forceTransferCheck_->move(betweenStationsGroup_->x() + toStationBox_->x(), betweenStationsRadio_->y());

  for (QWidget* w : {resultPanel_, static_cast<QWidget*>(betweenStationsGroup_), static_cast<QWidget*>(trainNumberGroup_), static_cast<QWidget*>(stationGroup_),
                     filterBar_, static_cast<QWidget*>(queryButton_), static_cast<QWidget*>(advancedButton_),
                     static_cast<QWidget*>(aboutButton_), static_cast<QWidget*>(betweenStationsRadio_), static_cast<QWidget*>(trainNumberRadio_),
                     static_cast<QWidget*>(stationRadio_), static_cast<QWidget*>(forceTransferCheck_)})
    w->setVisible(train);
  for (QWidget* w : {static_cast<QWidget*>(betweenStationsRadio_), static_cast<QWidget*>(trainNumberRadio_),
                     static_cast<QWidget*>(stationRadio_), static_cast<QWidget*>(forceTransferCheck_)})
    w->raise();

  // 19. paint again
  setUpdatesEnabled(true);
  update();
}

void MainWindow::ApplyOutline() { ApplyWindowOutline(*this); }

void MainWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  HideTypingLists();
  ApplyOutline();
}

void MainWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  HideTypingLists();
}

void MainWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange || e->type() == QEvent::ActivationChange) HideTypingLists();
}

void MainWindow::HideTypingLists() {
  for (StationBox* b : {fromStationBox_, toStationBox_, stationQueryBox_})
    if (b) b->HideTypingList();
}

void MainWindow::FocusBox(QWidget* box) {
  if (auto* s = qobject_cast<StationBox*>(box)) {
    s->FocusAndSelectAll();
  } else if (box == trainNumberBox_) {
    trainNumberBox_->setFocus(Qt::OtherFocusReason);
    trainNumberBox_->selectAll();
  }
}

void MainWindow::paintEvent(QPaintEvent*) {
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
  const int split1 = resultCountLabel_->x() + 200;
  const int split2 = versionLabel_->x() + 130;
  p.drawLine(split1, h - kBottomBarHeight + 3, split1, h - 3);
  p.drawLine(split2, h - kBottomBarHeight + 3, split2, h - 3);
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
  // Dragging the title bar moves the window, unless it is maximised.
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight) {
    if (!maximised_) drag_.Press(*this, *e);
    return;
  }
  // A press on the free area hides the on-screen keyboard.
  keyboard_->hide();
  QWidget::mousePressEvent(e);
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
  if (drag_.Move(*this, *e)) return;
  QWidget::mouseMoveEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
  drag_.Release();
  QWidget::mouseReleaseEvent(e);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight) {
    ToggleMaximised();
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // The loader thread writes the timetable until it is ready; the program
  // cannot end before that.
  if (ctx_.db.Ready()) e->accept();
  else e->ignore();
}

void MainWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!shown_) {
    shown_ = true;
    OnFirstShow();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == closeButton_) {
    if (e->type() == QEvent::Enter) closeButton_->setStyleSheet(QStringLiteral("color: white; background: #D04040; font-weight: bold;"));
    else if (e->type() == QEvent::Leave) closeButton_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  }
  if (watched == trainNumberBox_ && e->type() == QEvent::FocusIn) EnterBox(trainNumberBox_);
  // A click on a group box puts the cursor into its box.
  if (e->type() == QEvent::MouseButtonPress && (watched == betweenStationsGroup_ || watched == trainNumberGroup_ || watched == stationGroup_)) {
    if (watched == betweenStationsGroup_) {
      FocusBox(fromStationBox_);
      EnterBox(fromStationBox_);
    } else if (watched == trainNumberGroup_) {
      FocusBox(trainNumberBox_);
      EnterBox(trainNumberBox_);
    } else {
      FocusBox(stationQueryBox_);
      EnterBox(stationQueryBox_);
    }
    return true;
  }
  // F1 to F4 anywhere in the program jump to the four entry boxes.
  if (e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (!k->isAutoRepeat()) {
      switch (k->key()) {
        case Qt::Key_F1: FocusBox(fromStationBox_); return true;
        case Qt::Key_F2: FocusBox(toStationBox_); return true;
        case Qt::Key_F3: FocusBox(trainNumberBox_); return true;
        case Qt::Key_F4: FocusBox(stationQueryBox_); return true;
        default: break;
      }
    }
  }
  // No context menus over the channel buttons.
  if ((e->type() == QEvent::ContextMenu || e->type() == QEvent::MouseButtonPress) && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (channelBar_ && channelBar_->isAncestorOf(w)) {
      if (e->type() == QEvent::ContextMenu) return true;
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- popup menu

void MainWindow::BuildMenu() {
  advancedMenu_ = BuildMainMenu(this, menu_);
  connect(advancedButton_, &QPushButton::clicked, this, [this] { ShowAdvancedMenu(); });
  connect(menu_.singleClick, &QAction::triggered, this, [this] { SetClickMode("0"); });
  connect(menu_.doubleClick, &QAction::triggered, this, [this] { SetClickMode("1"); });
  connect(menu_.softKeyboardOn, &QAction::triggered, this, [this] { SetSoftKeyboard(true); });
  connect(menu_.softKeyboardOff, &QAction::triggered, this, [this] { SetSoftKeyboard(false); });
  connect(menu_.clearHistory, &QAction::triggered, this, [this] { ClearHistory(); });
  connect(menu_.desktopShortcut, &QAction::triggered, this, [this] { CreateShortcut(true); });
  connect(menu_.startMenuShortcut, &QAction::triggered, this, [this] { CreateShortcut(false); });
  connect(menu_.exportTxt, &QAction::triggered, this, [this] { ExportResults(static_cast<int>(tt::ExportKind::kTxt)); });
  connect(menu_.exportCsv, &QAction::triggered, this, [this] { ExportResults(static_cast<int>(tt::ExportKind::kCsv)); });
  connect(menu_.exportHtml, &QAction::triggered, this, [this] { ExportResults(static_cast<int>(tt::ExportKind::kHtm)); });
  connect(menu_.print, &QAction::triggered, this, [this] { PrintResults(); });
  // Printing and export need a result; they are enabled whenever the menu opens.
  connect(advancedMenu_, &QMenu::aboutToShow, this, [this] {
    const bool present = tt::ResultPresent(ctx_.results);
    menu_.print->setEnabled(present);
    menu_.exportInfo->setEnabled(present);
  });
  connect(menu_.records, &QAction::triggered, this, [this] { ShowRecords(); });
  connect(menu_.history, &QAction::triggered, this, [this] { ShowHistory(); });

  historyPanel_ = new HistoryPanel(resultPanel_);
  historyPanel_->onPanelClick = [this] { ShutSidePanel(); };
  historyPanel_->onRecord = [this](char mode) {
    SetPriceMode(PriceMode::OfflineFares);
    ctx_.results.resultCount = tt::RunRecordsQuery(ctx_.db, ctx_.results, ctx_.stops, std::string(1, mode));
    grid_->SetRowCount(std::max(ctx_.results.resultCount, minGridRows_));
    grid_->Refresh();
  };
  historyPanel_->onStationPair = [this](const std::string& from, const std::string& to) {
    SetPriceMode(PriceMode::OfflineFares);
    fromStationBox_->setEditText(FromGbk(from));
    toStationBox_->setEditText(FromGbk(to));
    ShutSidePanel();
    betweenStationsRadio_->setChecked(true);
    RunQuery();
  };
  historyPanel_->onTrainNumber = [this](const std::string& number) {
    SetPriceMode(PriceMode::OfflineFares);
    trainNumberBox_->setText(FromGbk(number));
    trainNumberRadio_->setChecked(true);
    ShutSidePanel();
    RunQuery();
  };
  historyPanel_->onStation = [this](const std::string& station) {
    SetPriceMode(PriceMode::OfflineFares);
    stationQueryBox_->setEditText(FromGbk(station));
    ShutSidePanel();
    stationRadio_->setChecked(true);
    RunQuery();
  };
  UpdateMenuChecks();
}

void MainWindow::UpdateMenuChecks() {
  menu_.singleClick->setChecked(settings_.click == "0");
  menu_.doubleClick->setChecked(settings_.click != "0");
  menu_.softKeyboardOn->setChecked(settings_.softKeyboard == "1");
  menu_.softKeyboardOff->setChecked(settings_.softKeyboard != "1");
}

void MainWindow::ShowAdvancedMenu() {
  HideTypingLists();
  advancedMenu_->popup(QCursor::pos());
}

void MainWindow::SetClickMode(const std::string& mode) {
  settings_.click = mode;
  UpdateMenuChecks();
  WriteSetting(*ctx_.settings, "Click", mode);
}

void MainWindow::OpenSidePanel() {
  historyPanel_->setGeometry(columnHeaders_[10]->x() + 1, offlineFaresButton_->y() + 1, 10,
                      resultPanel_->height() - columnHeaders_[10]->height() - offlineFaresButton_->height() + 2);
  historyPanel_->SlideOpen(offlineFaresButton_->width() + onlineTicketsButton_->width() + onlineFaresButton_->width() - 3);
}

void MainWindow::ShutSidePanel() {
  if (historyPanel_->isVisible()) historyPanel_->SlideShut(offlineFaresButton_->width() + onlineTicketsButton_->width() + onlineFaresButton_->width());
}

void MainWindow::ShowRecords() {
  historyPanel_->BuildRecords();
  OpenSidePanel();
}

void MainWindow::ShowHistory() {
  historyPanel_->BuildHistory(settings_.stationPairHistory, settings_.trainNumberHistory, settings_.stationHistory, offlineFaresButton_->width(), onlineTicketsButton_->width(), onlineFaresButton_->width());
  OpenSidePanel();
}

void MainWindow::ClearHistory() {
  historyPanel_->hide();
  settings_.stationPairHistory.clear();
  settings_.trainNumberHistory.clear();
  settings_.stationHistory.clear();
  WriteSetting(*ctx_.settings, "ZZ", "");
  WriteSetting(*ctx_.settings, "CC", "");
  WriteSetting(*ctx_.settings, "CZ", "");
}

void MainWindow::SetShortcutFoldersForTest(const QString& desktop, const QString& startMenu) {
  desktopFolder_ = desktop;
  startMenuFolder_ = startMenu;
}

void MainWindow::CreateShortcut(bool desktop) {
  QString folder = desktop ? desktopFolder_ : startMenuFolder_;
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(desktop ? QStandardPaths::DesktopLocation
                                                      : QStandardPaths::ApplicationsLocation);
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

void MainWindow::ExportResults(int kindValue) {
  const auto kind = static_cast<tt::ExportKind>(kindValue);
  const std::string from = ToGbk(fromStationBox_->currentText()), to = ToGbk(toStationBox_->currentText());
  const std::string number = ToGbk(trainNumberBox_->text()), station = ToGbk(stationQueryBox_->currentText());
  tt::ExportNameSource source;
  source.betweenStations = betweenStationsRadio_->isChecked();
  source.trainNumber = trainNumberRadio_->isChecked();
  source.station = stationRadio_->isChecked();
  source.direction = directionButton_->text() == QStringLiteral("→")   ? tt::ExportDirection::kForward
                     : directionButton_->text() == QStringLiteral("←") ? tt::ExportDirection::kBackward
                                                              : tt::ExportDirection::kOther;
  source.fromBox = from;
  source.toBox = to;
  source.trainNumberBox = number;
  source.stationBox = station;
  if (auto name = tt::ProposedExportFileName(source)) lastExportName_ = FromGbk(*name);
  const tt::ExportFormat& f = tt::ExportFormatOf(kind);
  const QString filter = FromGbk(f.filterDescription) + QStringLiteral(" (") +
                         QString::fromLatin1(f.filterPattern.data(), static_cast<qsizetype>(f.filterPattern.size())) +
                         QLatin1Char(')');
  const QString suffix = QString::fromLatin1(f.defaultExtension.substr(1).data(),
                                             static_cast<qsizetype>(f.defaultExtension.size() - 1));
  const QString path = ctx_.ui->SaveFileName(this, filter, lastExportName_, suffix);
  if (path.isEmpty()) return;
  const tt::ExportOutcome out = tt::ExportToFile(kind, ctx_.results, path.toStdString());
  if (out.status == tt::ExportOutcome::Status::kForbiddenName)
    ctx_.ui->Warn(this, FromGbk(tt::kForbiddenFileNameMessage));
  else if (out.status == tt::ExportOutcome::Status::kWriteFailed)
    ctx_.ui->Fail(this, QString::fromStdString(out.error));
}

void MainWindow::PrintResults() {
  if (!tt::ResultPresent(ctx_.results)) return;
  std::unique_ptr<QPrinter> printer = ctx_.ui->ChoosePrinter(this);
  if (!printer) return;
  printer->setPageOrientation(QPageLayout::Landscape);
  printer->setDocName(FromGbk(tt::kPrintJobTitle));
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
        narrow.setStretch(std::max(1, static_cast<int>(100LL * t.width / drawn)));
        p.setFont(narrow);
      }
      p.drawText(QRect(t.x, t.y, page.width(), page.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
      if (t.width > 0 && drawn > t.width) p.setFont(font);
    }
  }
  if (!p.end()) ctx_.ui->Fail(this, QStringLiteral("打印机未能完成打印任务。"));
}
