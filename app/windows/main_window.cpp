/*
 * Runs the program's frameless main window: it paints its own title bar and bottom bar, builds the
 * query controls, result view, on-screen keyboard and lower browser strip, and places every part
 * by hand from its own width and height. The constructor builds the widgets first, then the helper
 * objects (TrainDetail, OnlineModes, WebChannels, QueryWorkflow) that take references to them,
 * then wires callbacks between them and builds the "高 级.." menu. LayoutMainWindow sets the
 * positions; it runs when the size changes or the maximised state toggles, and it chooses the
 * query view or the page view from the web channel in force. Settings are loaded on first show,
 * and each menu choice writes one key back through the context's settings backend. An
 * application-wide event filter handles F1 to F4, the close button's hover colour, the bottom
 * bar's relayout and blocking right clicks on the channel bar.
 */
#include "windows/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "platform/clock.h"
#include "platform/desktop_shortcuts.h"
#include "platform/responsive_fetch.h"
#include "platform/window_outline.h"
#include "timetable/results.h"
#include "web/web_pane.h"
#include "widgets/clickable_label.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/result_filter_bar.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "widgets/travel_date_strip.h"
#include "windows/online_modes.h"
#include "windows/query_panel.h"
#include "windows/query_workflow.h"
#include "windows/result_output.h"
#include "windows/result_view.h"
#include "windows/train_detail.h"
#include "windows/web_channels.h"

namespace {

// Heights of the painted title and bottom bars, and the size and spacing of the three buttons to
// the right of the filter row.
constexpr int kTopBarHeight = 25;
constexpr int kBottomBarHeight = 22;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 12;
// The result view's top, under the channel buttons.
constexpr int kResultViewTop = 87;
// The window's designed size; smaller screens get what fits.
constexpr QSize kDesignedSize(1018, 756);
// Below this height the grid keeps too few rows to be of use.
constexpr int kMinimumHeight = 540;
// The lower browser strip: low on small screens and in low windows.
constexpr int kLowStripHeight = 100;
// The strip's usual height; LayoutMainWindow uses kLowStripHeight instead when the window is lower
// than kLowStripBelowHeight or the screen is 600 px high or less.
constexpr int kStripHeight = 146;
constexpr int kLowStripBelowHeight = 700;
// Room for the widest result count the bottom bar shows.
const char16_t kWidestCount[] = u"查询结果：0000";
// The window background, and the two ends of the bars' gradients (light at the top, dark at the
// bottom).
const QColor kWindowColour(0xFF, 0xFB, 0xEA);
const QColor kBarColour(0x4A, 0x6E, 0xA8);
const QColor kBarColourLight(0x7C, 0x9C, 0xCE);

}  // namespace

// The build order matters: BuildParts passes references to the result view, query panel and
// bottom-bar labels to the helpers, and Wire and BuildMenu connect to those helpers, so each step
// needs the ones before it.
MainWindow::MainWindow(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setWindowTitle(QStringLiteral("最好的时刻表软件!"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kWindowColour);
  setPalette(pal);
  setAutoFillBackground(true);

  fetch_ = new ResponsiveFetch(*this);
  // While a request is running, the query controls are disabled (SetQueryControlsBusy).
  fetch_->onBusy = [this](bool busy) { SetQueryControlsBusy(busy); };
  BuildTitleBar();
  resultView_ = new ResultView(ctx_.results, ctx_.db, this);
  BuildQueryArea();
  BuildBottomBar();
  BuildParts();
  Wire();
  BuildMenu();
  // The filter watches the whole application, so F1 to F4 and the channel-bar block work whatever
  // widget has focus; the destructor removes it.
  qApp->installEventFilter(this);

  // The designed size, or what of it the screen holds, centred.
  FitToScreen();
  // FitToScreen has laid the window out, so the query panel's groups have a position; the height
  // from the result view's top down to them is passed to the result view.
  resultView_->SetCreationRows(queryPanel_->GroupsTop() - resultView_->y());
  ApplyWindowOutline(*this);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

// ---------------------------------------------------------------- building

void MainWindow::BuildTitleBar() {
  // The label lets mouse events pass, so presses on it reach the window and can drag the title bar
  // or double-click it.
  titleLabel_ = new QLabel(QStringLiteral("Velto时刻表"), this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  titleLabel_->resize(201, kTopBarHeight);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  // The title-bar buttons are ClickableLabels, 26 px wide and the bar's full height, each running
  // its callback when clicked.
  auto makeButton = [this](const char* name, const QString& glyph, std::function<void()> f) {
    auto* b = new ClickableLabel(glyph, this, std::move(f));
    b->setObjectName(QString::fromLatin1(name));
    b->resize(26, kTopBarHeight);
    b->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    return b;
  };
  minimiseButton_ = makeButton("minimiseButton", QStringLiteral("—"), [this] { Minimise(); });
  maximiseButton_ = makeButton("maximiseButton", QStringLiteral("□"), [this] { ToggleMaximised(); });
  closeButton_ = makeButton("closeButton", QStringLiteral("×"), [this] { CloseProgram(); });
  // The window filters the close button's events to turn it red while the pointer is over it (see
  // eventFilter).
  closeButton_->installEventFilter(this);

  // The channel buttons in it are the web channels'.
  channelBar_ = new QWidget(this);
  channelBar_->setObjectName(QStringLiteral("channelBar"));
}

void MainWindow::BuildQueryArea() {
  queryPanel_ = new QueryPanel(ctx_.db, this);
  queryButton_ = new QPushButton(QStringLiteral("查  询"), this);
  queryButton_->setObjectName(QStringLiteral("queryButton"));
  advancedButton_ = new QPushButton(QStringLiteral("高 级.."), this);
  advancedButton_->setObjectName(QStringLiteral("advancedButton"));
  aboutButton_ = new QPushButton(QStringLiteral("关 于"), this);
  aboutButton_->setObjectName(QStringLiteral("aboutButton"));
  for (auto* b : {queryButton_, advancedButton_, aboutButton_}) b->resize(kButtonWidth, kButtonHeight);
  filterBar_ = new ResultFilterBar(this);

  browserStrip_ = new QGroupBox(this);
  browserStrip_->setObjectName(QStringLiteral("browserStrip"));
  // The context's pane factory is used when set, else the build's CreateWebPane; setParent makes
  // the strip the pane's parent whatever the factory did with its argument.
  lowerPane_ = ctx_.makeWebPane ? ctx_.makeWebPane(browserStrip_) : CreateWebPane(browserStrip_);
  lowerPane_->setParent(browserStrip_);
  lowerPane_->setObjectName(QStringLiteral("lowerPane"));

  keyboard_ = new OnScreenKeyboard(ctx_.db, this);
  // The query panel is given the keyboard so it can position and enable it (PlaceKeyboard,
  // SetKeyboardEnabled).
  queryPanel_->AttachKeyboard(*keyboard_);
}

void MainWindow::BuildBottomBar() {
  resultCountLabel_ = new QLabel(QStringLiteral("查询结果：0"), this);
  resultCountLabel_->setObjectName(QStringLiteral("resultCountLabel"));
  versionLabel_ = new QLabel(QStringLiteral("版本"), this);
  versionLabel_->setObjectName(QStringLiteral("versionLabel"));
  status_ = new StatusLabel(this);
  status_->setObjectName(QStringLiteral("statusLabel"));
  // adjustSize sizes each label to its text now, before the first layout reads their widths and
  // heights.
  for (QLabel* l : {resultCountLabel_, versionLabel_, static_cast<QLabel*>(status_)}) {
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->adjustSize();
  }
  // The app links open pages under hosts.vendor, which the settings can point elsewhere.
  androidLink_ = new ClickableLabel(QStringLiteral("Android"), this, [this] {
    ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/android.htm"));
  });
  androidLink_->setObjectName(QStringLiteral("androidLink"));
  androidLink_->resize(68, 22);
  iphoneLink_ = new ClickableLabel(QStringLiteral("iPhone"), this, [this] {
    ctx_.ui->OpenUrl(QString::fromStdString(ctx_.hosts.vendor + "/ios.htm"));
  });
  iphoneLink_->setObjectName(QStringLiteral("iphoneLink"));
  iphoneLink_->resize(78, 22);
  for (QLabel* l : {androidLink_, iphoneLink_}) l->setStyleSheet(QStringLiteral("color: white;"));
}

void MainWindow::BuildParts() {
  // The helpers are built in dependency order: online_ takes detail_, and workflow_ takes online_,
  // detail_ and web_.
  detail_ = new TrainDetail(ctx_, *resultView_, *fetch_, *status_, settings_, *this);
  online_ = new OnlineModes(ctx_, *queryPanel_, *resultView_, *fetch_, *status_, *detail_, *this);
  // The browser panes, the channel buttons, notices, the about box and the
  // update; a timer shows the local pages shortly after start.
  web_ = new WebChannels(ctx_, settings_, *queryPanel_, *resultView_, *lowerPane_, *channelBar_, *aboutButton_, *this);
  workflow_ = new QueryWorkflow(ctx_, settings_, *queryPanel_, *resultView_, *filterBar_, *online_, *detail_, *web_,
                                *resultCountLabel_, *status_, *this);
}

void MainWindow::Wire() {
  // Connections use the workflow as context object, so Qt drops them if it is destroyed.
  QueryWorkflow* workflow = workflow_;
  connect(queryButton_, &QPushButton::clicked, workflow, [workflow] { workflow->RunQuery(); });
  queryPanel_->onQuery = [workflow] { return workflow->RunQuery(); };
  queryPanel_->onBoxEntered = [this](QWidget* box) { online_->BoxEntered(box); };
  // The panel's keyboard toggle turns the keyboard on when the setting is "0" and off for any
  // other value.
  queryPanel_->onKeyboardToggle = [this] { SetSoftKeyboard(settings_.softKeyboard == "0"); };
  keyboard_->onDisable = [this] { SetSoftKeyboard(false); };
  online_->runQuery = [workflow] { workflow->RunQuery(); };
  online_->onJourneyAsked = [this](const std::string& from, const std::string& to) {
    web_->ShowJourneyAdvert(from, to);
  };

  connect(filterBar_, &ResultFilterBar::Changed, workflow, [workflow] { workflow->ApplyResultFilter(false); });
  // Unlike the filter bar, the all-days check also refreshes the grid after refiltering.
  connect(resultView_->AllDaysCheck(), &QCheckBox::clicked, workflow, [this, workflow] {
    workflow->ApplyResultFilter(false);
    resultView_->Grid()->Refresh();
  });
  // A press on the date strip goes straight to the workflow, which receives the pressed column (-1
  // outside the days).
  connect(resultView_->DateStrip(), &TravelDateStrip::DayPressed, workflow, &QueryWorkflow::TravelDayChosen);

  ResultGrid* grid = resultView_->Grid();
  grid->onMouseUp = [this](int row, const QPoint& pos, Qt::MouseButton b) { detail_->GridClicked(row, pos, b); };
  grid->onDoubleClick = [this](int row) { detail_->GridDoubleClicked(row); };

  HistoryPanel* history = resultView_->History();
  // A click on the history panel closes the side panel that holds it.
  history->onPanelClick = [this] { resultView_->ShutSidePanel(); };
  history->onRecord = [workflow](char mode) { workflow->ShowRecord(mode); };
  history->onStationPair = [workflow](const std::string& from, const std::string& to) {
    workflow->RunStationPair(from, to);
  };
  history->onTrainNumber = [workflow](const std::string& number) { workflow->RunTrainNumber(number); };
  history->onStation = [workflow](const std::string& station) { workflow->RunStation(station); };

  web_->onQueryView = [this] { ShowQueryView(); };
  web_->showStatus = [this](const QString& text) { status_->Show(text); };
  web_->onPageView = [this] { ShowPageView(); };
  // A price mode shows the seat columns: the side pane over them closes.
  for (FlatButton* b : {resultView_->OfflineFaresButton(), resultView_->OnlineTicketsButton(),
                        resultView_->OnlineFaresButton()})
    connect(b, &QAbstractButton::clicked, web_, &WebChannels::CloseSidePane);
}

// ---------------------------------------------------------------- shell

QRect MainWindow::ScreenRect() const {
  // A valid test rectangle wins; otherwise the window's screen, else the primary screen, else 1280
  // x 1024 when no screen exists.
  if (testScreen_.isValid()) return testScreen_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->geometry() : QRect(0, 0, 1280, 1024);
}

// Like ScreenRect, but with the available geometry, which leaves out the system's panels and
// docks.
QRect MainWindow::WorkArea() const {
  if (testWorkArea_.isValid()) return testWorkArea_;
  const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}

// Test screens take effect at once: the window is refitted to them.
void MainWindow::SetScreenForTest(const QRect& screen, const QRect& workArea) {
  testScreen_ = screen;
  testWorkArea_ = workArea;
  FitToScreen();
}

QSize MainWindow::MinimumLayoutSize() const {
  // The filter row and the three buttons beside it side by side in the
  // lower strip's width, which is 97 % of the window's.
  const int row = filterBar_->MinimumWidth() + kButtonGap + 3 * kButtonWidth + 2 * kButtonGap;
  // With a filter minimum of 500: row = 500 + 12 + 240 + 24 = 776, and 776 * 100 / 97 + 2 = 802 px
  // wide; the height is always kMinimumHeight.
  return {row * 100 / 97 + 2, kMinimumHeight};
}

void MainWindow::FitToScreen() {
  const QRect wa = WorkArea();
  // The window system is told what sizes the layout holds; never more than the screen.
  setMinimumSize(MinimumLayoutSize().boundedTo(wa.size()));
  // A maximised window fills the work area; otherwise the designed size is clipped to the work
  // area.
  if (maximised_) {
    setGeometry(wa);
  } else {
    const QSize size = kDesignedSize.boundedTo(wa.size());
    resize(size);
    // Centred a little above the middle, never off the work area.
    const int x = wa.x() + (wa.width() - size.width()) / 2;
    // On a 1280 x 1000 work area at the origin: x = (1280 - 1018) / 2 = 131 and y = (1000 - 756) /
    // 2 - 13 = 109; on a work area only 756 high, the max keeps y at 0.
    const int y = std::max(wa.y(), wa.y() + (wa.height() - size.height()) / 2 - 13);
    move(x, y);
  }
  // A hidden window gets its resize event only when it shows.
  LayoutIfResized();
}

void MainWindow::LayoutIfResized() {
  // laidOutSize_ is set at the end of each layout, so repeated calls at an unchanged size do
  // nothing.
  if (size() != laidOutSize_) LayoutMainWindow();
}

// After a move to another screen, the minimum is bounded by the new work area again; a maximised
// window fills it, and a normal one is refitted only if it no longer lies wholly inside.
void MainWindow::ScreenChanged() {
  const QRect wa = WorkArea();
  setMinimumSize(MinimumLayoutSize().boundedTo(wa.size()));
  if (maximised_) setGeometry(wa);
  else if (!wa.contains(geometry())) FitToScreen();
}

void MainWindow::ShowMaximiseGlyph() { maximiseButton_->setText(maximised_ ? QStringLiteral("❐") : QStringLiteral("□")); }

void MainWindow::CloseProgram() {
  // Nothing happens until the timetable is ready, the same rule closeEvent keeps.
  if (ctx_.db.Ready()) QApplication::quit();
}

void MainWindow::Minimise() { showMinimized(); }

void MainWindow::ToggleMaximised() {
  // Resized in place, without hiding the window: a hidden window gives up
  // the keyboard, and the user's box would lose its focus.
  if (maximised_) {
    maximised_ = false;
    // Maximised by the window manager: it is told, too.
    if (windowState() & Qt::WindowMaximized) setWindowState(windowState() & ~Qt::WindowMaximized);
    const QRect wa = WorkArea();
    // The geometry saved before maximising, or the designed size at the origin if none was saved.
    QRect g = restoredGeometry_.isValid() ? restoredGeometry_ : QRect(QPoint(), kDesignedSize);
    // The size is clipped to the work area but never below the minimum size, and if the rectangle
    // no longer fits inside the work area it is centred there.
    g.setSize(g.size().boundedTo(wa.size()).expandedTo(minimumSize()));
    if (!wa.contains(g)) g.moveCenter(wa.center());
    setGeometry(g);
  } else {
    // The current geometry is saved first, so the next toggle can restore it.
    restoredGeometry_ = geometry();
    maximised_ = true;
    setGeometry(WorkArea());
  }
  ShowMaximiseGlyph();
  LayoutMainWindow();
}

void MainWindow::LayoutMainWindow() {
  // Called again from the resize events it may cause.
  if (layingOut_ || !web_) return;
  // layingOut_ stops re-entry from children's resize events and from eventFilter's bottom-bar
  // relayout; with updates off, the whole move is painted once at the end.
  layingOut_ = true;
  setUpdatesEnabled(false);
  const int W = width();
  const int H = height();
  // The title bar.
  titleLabel_->move((W - titleLabel_->width()) / 2 - 10, 0);
  closeButton_->move(W - closeButton_->width(), 0);
  maximiseButton_->move(closeButton_->x() - maximiseButton_->width(), 0);
  minimiseButton_->move(maximiseButton_->x() - minimiseButton_->width() - 1, 0);
  // The channel bar has room for six 110 px buttons.
  channelBar_->setGeometry(10, kTopBarHeight + 5, 6 * 110, 50);

  LayoutBottomBar();

  // The lower browser strip: over the bottom bar in the query view, in the
  // result view's place for a page.
  const int bottomTop = H - kBottomBarHeight;
  // A 1018 px window gives a strip 987 px wide starting 15 px in.
  const int width = static_cast<int>(W * 0.97);
  const int left = (W - width) / 2;
  const bool queryView = web_->CurrentChannel() == Channel::kTrains;
  if (queryView) {
    // A 1018 x 756 window on a 1080 px screen gets the 146 px strip; the same window on a 600 px
    // screen, or a window 690 px high, gets 100 px.
    const bool low = ScreenRect().height() <= 600 || H < kLowStripBelowHeight;
    const int h = low ? kLowStripHeight : kStripHeight;
    browserStrip_->setGeometry(left, bottomTop - h - 4, width, h);
  } else {
    // In the page view the strip fills the result view's place, from kResultViewTop down to 6 px
    // above the bottom bar.
    browserStrip_->setGeometry(left, kResultViewTop, width, bottomTop - kResultViewTop - 6);
  }
  // The pane sits 1 px in from the strip's left and 6 px from its top, leaving room for the group
  // box's frame.
  lowerPane_->setGeometry(1, 6, width - 3, browserStrip_->height() - 8);

  // The buttons over the strip's right end, the filter row left of them,
  // the query panel above, the result view above that.
  aboutButton_->move(left + width - aboutButton_->width(), browserStrip_->y() - aboutButton_->height() - 5);
  advancedButton_->move(aboutButton_->x() - advancedButton_->width() - kButtonGap, aboutButton_->y());
  queryButton_->move(advancedButton_->x() - queryButton_->width() - kButtonGap, aboutButton_->y());
  // The filter bar gets the width from the strip's left edge to 12 px before the query button.
  filterBar_->LayOut(queryButton_->x() - kButtonGap - left);
  filterBar_->move(left, queryButton_->y() + 2);
  // The query panel's groups sit kGroupHeight plus 10 px above the buttons, and the result view
  // fills from kResultViewTop down to them.
  const int groupsTop = queryButton_->y() - QueryPanel::kGroupHeight - 10;
  resultView_->move(left, kResultViewTop);
  resultView_->LayOut(width, groupsTop - kResultViewTop);
  // The panel itself starts kRadioRise above its groups, so its radio buttons can stand higher
  // than the group boxes.
  queryPanel_->move(left, groupsTop - QueryPanel::kRadioRise);
  // The station group stands under the three price-mode buttons.
  queryPanel_->LayOut(width, resultView_->PriceButtonsWidth());
  queryPanel_->PlaceKeyboard();
  channelBar_->move(resultView_->x(), channelBar_->y());
  web_->LayoutSidePane();

  ApplyWindowOutline(*this);
  // Visibility is set only after every part is placed, so in the page view the query widgets are
  // hidden as the strip takes their place.
  SetQueryViewVisible(queryView);

  setUpdatesEnabled(true);
  update();
  laidOutSize_ = size();
  layingOut_ = false;
}

void MainWindow::LayoutBottomBar() {
  const int W = width();
  const int H = height();
  const int bottomTop = H - kBottomBarHeight;
  // From the left: the count, a separator, the timetable's version, a
  // separator and the status, which ends before the app links at the right.
  resultCountLabel_->move(10, H - resultCountLabel_->height() - 4);
  // Room for the widest count keeps the first separator fixed as the count grows from "查询结果：0" to
  // four digits.
  const int countRoom = resultCountLabel_->fontMetrics().horizontalAdvance(QString::fromUtf16(kWidestCount));
  split1_ = resultCountLabel_->x() + std::max(countRoom, resultCountLabel_->width()) + 12;
  // The version label takes its size hint every time, as its text can change after start (see
  // eventFilter).
  versionLabel_->resize(versionLabel_->sizeHint());
  versionLabel_->move(split1_ + 10, resultCountLabel_->y());
  split2_ = versionLabel_->x() + versionLabel_->width() + 10;
  const int bottomRightLeft = W - 3;
  androidLink_->move(bottomRightLeft - androidLink_->width() - 10, bottomTop);
  // The Android link ends 13 px from the right edge; the iPhone link starts at W - 175 and ends at
  // W - 97, which leaves a 16 px gap before the Android link at W - 81.
  iphoneLink_->move(bottomRightLeft - iphoneLink_->width() - androidLink_->width() - 26, bottomTop);
  const int statusLeft = split2_ + 10;
  // The status runs from 10 px past the second separator to 10 px before the iPhone link, with a
  // width of zero when there is no room.
  status_->setGeometry(statusLeft, resultCountLabel_->y(), std::max(0, iphoneLink_->x() - 10 - statusLeft),
                       status_->sizeHint().height());
  // Only the bar is repainted, so the separators at the new split1_ and split2_ are drawn.
  update(0, bottomTop, W, kBottomBarHeight);
}

// The browser strip and the bottom bar stay visible in both views; only these six widgets come and
// go.
void MainWindow::SetQueryViewVisible(bool visible) {
  for (QWidget* w : {static_cast<QWidget*>(resultView_), static_cast<QWidget*>(queryPanel_),
                     static_cast<QWidget*>(filterBar_), static_cast<QWidget*>(queryButton_),
                     static_cast<QWidget*>(advancedButton_), static_cast<QWidget*>(aboutButton_)})
    w->setVisible(visible);
}

// The layout runs first, so the widgets appear at positions that fit the current size; focus then
// goes to the entry box of the current query mode, and repaint draws at once.
void MainWindow::ShowQueryView() {
  setUpdatesEnabled(false);
  LayoutMainWindow();
  SetQueryViewVisible(true);
  queryPanel_->FocusBoxOfMode();
  setUpdatesEnabled(true);
  repaint();
}

void MainWindow::ShowPageView() {
  queryPanel_->HideTypingLists();
  web_->CloseSidePane();
  // The focus leaves the query view before it hides, so that it does not
  // wander through the entry boxes (each of which selects its query mode).
  setFocus();
  SetQueryViewVisible(false);
  keyboard_->hide();
  const QRect p = resultView_->geometry();
  // The strip takes the result view's rectangle down to 6 px above the bottom bar, without waiting
  // for a layout.
  browserStrip_->setGeometry(p.x(), p.y(), p.width(), height() - kBottomBarHeight - p.y() - 6);
  lowerPane_->setGeometry(1, 6, browserStrip_->width() - 3, browserStrip_->height() - 8);
}

// The query panel handles its own busy state; the other controls, the keyboard included, are
// disabled for as long as a request runs.
void MainWindow::SetQueryControlsBusy(bool busy) {
  queryPanel_->SetBusy(busy);
  for (QWidget* w : {static_cast<QWidget*>(resultView_), static_cast<QWidget*>(filterBar_),
                     static_cast<QWidget*>(queryButton_), static_cast<QWidget*>(advancedButton_),
                     static_cast<QWidget*>(keyboard_)})
    w->setEnabled(!busy);
}

void MainWindow::HideTypingLists() {
  // Does nothing while queryPanel_ is still null.
  if (queryPanel_) queryPanel_->HideTypingLists();
}

void MainWindow::OnFirstShow() {
  try {
    // If loading fails, the error is reported and settings_ keeps its earlier values; the rest of
    // the first-show setup still runs.
    settings_ = LoadMainSettings(*ctx_.settings);
  } catch (const std::exception& e) {
    ctx_.ui->Fail(this, QString::fromLocal8Bit(e.what()));
  }
  // The menu's checks are set again, now from the loaded settings.
  UpdateMenuChecks();
  queryPanel_->SetKeyboardEnabled(settings_.softKeyboard == "1");
  // Any softKeyboard value other than "1" counts as off.
  if (settings_.softKeyboard != "1") keyboard_->hide();
  resultView_->Grid()->ScrollToTop();
  TravelDateStrip* strip = resultView_->DateStrip();
  // Column 1 is selected and the strip scrolled to its start; the date text is taken from
  // Clock::Today().
  strip->SelectColumn(1);
  strip->ScrollToStart();
  strip->SetSelectedDateText(MonthDayText(Clock::Today()));
  queryPanel_->FromStationBox()->setFocus();
}

// ---------------------------------------------------------------- events

void MainWindow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Typing lists are hidden whenever the window moves, resizes, changes state or gains or loses
  // activation.
  HideTypingLists();
  // Whoever resized the window (the program, the window manager, the user
  // at its edge), the parts follow.
  LayoutIfResized();
}

void MainWindow::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  HideTypingLists();
}

void MainWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange || e->type() == QEvent::ActivationChange) HideTypingLists();
  if (e->type() == QEvent::WindowStateChange) {
    // The window manager maximised or restored the window: the title bar
    // says so and stops or starts moving it; the resize lays it out.
    const bool was = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMaximized;
    const bool is = windowState() & Qt::WindowMaximized;
    if (is != was) {
      // When the window manager maximises the window, normalGeometry() is saved for the title
      // bar's toggle; if maximised_ was already set by the program, its own saved geometry is
      // kept.
      if (is && !maximised_) restoredGeometry_ = normalGeometry();
      maximised_ = is;
      ShowMaximiseGlyph();
    }
  }
}

void MainWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int h = height();
  QLinearGradient top(0, 0, 0, kTopBarHeight);
  top.setColorAt(0, kBarColourLight);
  top.setColorAt(1, kBarColour);
  // Both bars share a light-to-dark gradient, and 3 px borders in the bar colour join them down
  // each side.
  p.fillRect(0, 0, w, kTopBarHeight, top);
  QLinearGradient bottom(0, h - kBottomBarHeight, 0, h);
  bottom.setColorAt(0, kBarColourLight);
  bottom.setColorAt(1, kBarColour);
  p.fillRect(0, h - kBottomBarHeight, w, kBottomBarHeight, bottom);
  p.fillRect(0, kTopBarHeight, 3, h - kTopBarHeight - kBottomBarHeight, kBarColour);
  p.fillRect(w - 3, kTopBarHeight, 3, h - kTopBarHeight - kBottomBarHeight, kBarColour);
  p.setPen(kBarColourLight);
  // The bottom bar's two separator lines, at the places LayoutBottomBar worked out, are inset 3 px
  // from the bar's top and bottom.
  p.drawLine(split1_, h - kBottomBarHeight + 3, split1_, h - 3);
  p.drawLine(split2_, h - kBottomBarHeight + 3, split2_, h - 3);
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
  // Dragging the title bar moves the window, unless it is maximised.
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight) {
    // The press is consumed even when maximised, so a title-bar press never reaches QWidget's
    // handler.
    if (!maximised_) drag_.Press(*this, *e);
    return;
  }
  // A press on the free area hides the on-screen keyboard.
  keyboard_->hide();
  QWidget::mousePressEvent(e);
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
  // While a title-bar drag is running, moves go to drag_ and not to the base class.
  if (drag_.Move(*this, *e)) return;
  QWidget::mouseMoveEvent(e);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
  // Any release ends a drag.
  drag_.Release();
  QWidget::mouseReleaseEvent(e);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* e) {
  // A left double-click on the title bar toggles maximised the same way the maximise button does.
  if (e->button() == Qt::LeftButton && e->position().y() < kTopBarHeight) {
    ToggleMaximised();
    return;
  }
  QWidget::mouseDoubleClickEvent(e);
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
  // Escape closes what lies over the grid: the side pane, else the records
  // and history panel.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    if (web_->SidePaneOpen()) {
      web_->CloseSidePane();
      return;
    }
    if (resultView_->History()->isVisible()) {
      resultView_->ShutSidePanel();
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

// An ignored close keeps the window open; the user can close it again once the timetable is ready.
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
    // The first show is handled once: screen changes are followed from then on (windowHandle
    // exists only once the window has been shown), and the settings are loaded.
    if (QWindow* w = windowHandle()) connect(w, &QWindow::screenChanged, this, [this] { ScreenChanged(); });
    OnFirstShow();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  // The loader names the timetable after start: the bottom bar makes room.
  if (watched == versionLabel_ && e->type() == QEvent::Resize && !layingOut_) LayoutBottomBar();
  if (watched == closeButton_) {
    // Hovering turns the close button red; leaving restores the style it was built with.
    if (e->type() == QEvent::Enter) closeButton_->setStyleSheet(QStringLiteral("color: white; background: #D04040; font-weight: bold;"));
    else if (e->type() == QEvent::Leave) closeButton_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
  }
  // F1 to F4 anywhere in the program jump to the four entry boxes.
  if (e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only the release of a key not held down counts, and it is consumed, so each F key jumps
    // once.
    if (!k->isAutoRepeat()) {
      switch (k->key()) {
        case Qt::Key_F1: queryPanel_->FocusBox(queryPanel_->FromStationBox()); return true;
        case Qt::Key_F2: queryPanel_->FocusBox(queryPanel_->ToStationBox()); return true;
        case Qt::Key_F3: queryPanel_->FocusBox(queryPanel_->TrainNumberBox()); return true;
        case Qt::Key_F4: queryPanel_->FocusBox(queryPanel_->StationQueryBox()); return true;
        default: break;
      }
    }
  }
  // No context menus over the channel buttons.
  if ((e->type() == QEvent::ContextMenu || e->type() == QEvent::MouseButtonPress) && watched->isWidgetType()) {
    auto* w = static_cast<QWidget*>(watched);
    if (channelBar_ && channelBar_->isAncestorOf(w)) {
      if (e->type() == QEvent::ContextMenu) return true;
      // A right-button press on anything inside the channel bar is swallowed along with the
      // context-menu event.
      if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- the "高 级.." menu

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
    // The print item and the whole export submenu are enabled or disabled together, from the
    // result set as it is when the menu opens.
    const bool present = tt::ResultPresent(ctx_.results);
    menu_.print->setEnabled(present);
    menu_.exportInfo->setEnabled(present);
  });
  connect(menu_.agents, &QAction::triggered, web_, &WebChannels::ShowTicketAgents);
  connect(menu_.errorReport, &QAction::triggered, web_, &WebChannels::ShowErrorReport);
  connect(menu_.records, &QAction::triggered, this, [this] { ShowRecords(); });
  connect(menu_.history, &QAction::triggered, this, [this] { ShowHistory(); });
  // settings_ has not been loaded yet at this point; OnFirstShow sets the checks again after
  // loading.
  UpdateMenuChecks();
}

void MainWindow::UpdateMenuChecks() {
  // Click "0" is single-click; every other value counts as double-click, so exactly one item of
  // each pair is checked.
  menu_.singleClick->setChecked(settings_.click == "0");
  menu_.doubleClick->setChecked(settings_.click != "0");
  menu_.softKeyboardOn->setChecked(settings_.softKeyboard == "1");
  menu_.softKeyboardOff->setChecked(settings_.softKeyboard != "1");
}

void MainWindow::ShowAdvancedMenu() {
  HideTypingLists();
  // The menu opens at the pointer, not under the button.
  advancedMenu_->popup(QCursor::pos());
}

void MainWindow::SetClickMode(const std::string& mode) {
  settings_.click = mode;
  UpdateMenuChecks();
  // The in-memory setting and the checks change first; the value is then written under the key
  // "Click".
  WriteSetting(*ctx_.settings, "Click", mode);
}

void MainWindow::SetSoftKeyboard(bool on) {
  settings_.softKeyboard = on ? "1" : "0";
  // The keyboard is raised when shown, so it lies over the other child widgets.
  queryPanel_->SetKeyboardEnabled(on);
  if (on) {
    keyboard_->show();
    keyboard_->raise();
  } else {
    keyboard_->hide();
  }
  UpdateMenuChecks();
  WriteSetting(*ctx_.settings, "SoftKeyboard", settings_.softKeyboard);
}

void MainWindow::ShowRecords() {
  // The web side pane is closed before the records panel opens in the same place.
  web_->CloseSidePane();
  resultView_->History()->BuildRecords();
  resultView_->OpenSidePanel();
}

void MainWindow::ShowHistory() {
  web_->CloseSidePane();
  // The history is built from the in-memory lists, along with the widths of the three price-mode
  // buttons.
  resultView_->History()->BuildHistory(settings_.stationPairHistory, settings_.trainNumberHistory,
                                       settings_.stationHistory, resultView_->OfflineFaresButton()->width(),
                                       resultView_->OnlineTicketsButton()->width(),
                                       resultView_->OnlineFaresButton()->width());
  resultView_->OpenSidePanel();
}

void MainWindow::ClearHistory() {
  // The panel is hidden, the in-memory lists are emptied and each of the three history keys is
  // written empty.
  resultView_->History()->hide();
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
  // A folder set for tests is used first; otherwise the desktop or the applications folder from
  // QStandardPaths.
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(desktop ? QStandardPaths::DesktopLocation
                                                      : QStandardPaths::ApplicationsLocation);
  try {
    WriteDesktopEntry(folder, QCoreApplication::applicationFilePath());
  } catch (const std::exception& e) {
    // On failure the error is shown and no success message follows.
    ctx_.ui->Fail(this, QString::fromLocal8Bit(e.what()));
    return;
  }
  ctx_.ui->Inform(this, QStringLiteral("快捷方式"),
                  desktop ? QStringLiteral("在桌面创建快捷方式成功  ") : QStringLiteral("在开始菜单中创建快捷方式成功  "));
}

// The kind arrives as an int from the menu lambdas and is cast back to tt::ExportKind;
// lastExportName_ is passed to the free function of the same name.
void MainWindow::ExportResults(int kind) {
  ::ExportResults(*this, ctx_, *queryPanel_, static_cast<tt::ExportKind>(kind), lastExportName_);
}

void MainWindow::PrintResults() { ::PrintResults(*this, ctx_); }
