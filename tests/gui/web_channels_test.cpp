// The main window's web side with panes the test drives: the channel
// buttons and their views, the hover bar, the side pane with its title rule
// and fallback, the notices with their badge and stored identifiers, link
// safety, the about box, the advertisements of the queries, and the
// context menu and Ctrl+A/F/N kept away from the panes.
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_web_pane.h"
#include "gui_test_util.h"
#include "online/package.h"
#include "platform/clock.h"
#include "widgets/flat_button.h"
#include "widgets/history_panel.h"
#include "widgets/on_screen_keyboard.h"
#include "widgets/result_grid.h"
#include "widgets/station_box.h"
#include "widgets/status_label.h"
#include "windows/main_window.h"
#include "windows/notice_window.h"
#include "windows/query_panel.h"
#include "windows/result_view.h"
#include "windows/update_window.h"
#include "windows/web_channels.h"

namespace {

// Three stations and one train, K2 from 北京 to 上海. The first line, 2014.09.01, is the timetable's
// version. The about box shows it, and the notice badge compares message identifiers against it.
// 广州 is listed but served by no train, so the station query's advertisement can name it.
const char kTimetable[] = R"(2014.09.01
#
2014-09-01
#
北京 BJ
上海 SH
广州 GZ
#
K2|快速|Q|北京 08:00 08:10 0 上海 20:00 20:00 1463|000000000000002
#
100|200|||553|933|||300|450|500|800|
)";

// GBK bytes of a text, percent-encoded as the addresses carry them.
QString Enc(const QString& text) {
  // The text is first turned into GBK bytes, so each Chinese character yields two bytes and each
  // byte gets its own escape.
  const std::string gbk = testutil::G(text.toStdString());
  QString out;
  // Bytes are iterated as unsigned char so that high GBK bytes compare and format as 0x80–0xFF,
  // never as negative values.
  for (unsigned char c : gbk) {
    // Only ASCII letters, digits and '.' pass unchanged. Every other byte becomes '%' plus two
    // lowercase hex digits, zero-padded: a space becomes "%20", a byte 0xB1 becomes "%b1". This
    // matches the lowercase "%3a" the expected time fields carry.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')
      out += QLatin1Char(static_cast<char>(c));
    else
      out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0'));
  }
  // The result is compared character for character with the addresses the web side builds, so
  // escape case and the set of unescaped characters must match exactly.
  return out;
}

// Plain http on the default port. init installs this as the vendor host, and the notice tests
// treat only pages with exactly this scheme, host and port as the vendor's.
const QString kVendor = QStringLiteral("http://vendor.test");

// A widget that counts what reaches it.
class Counting final : public QWidget {
 public:
  using QWidget::QWidget;
  // The count is incremented by every press that actually arrives, so it stays 0 when an event
  // filter above the widget swallows the press.
  int presses = 0;
 protected:
  // The override does nothing but count, so any press not counted must have been stopped before it
  // reached this widget.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

}  // namespace

// Each test gets a fresh main window from init, with fake panes it drives by hand. Only the local
// pages folder outlives a test.
class WebChannelsTest final : public QObject {
  Q_OBJECT

 private:
  // Created once for the whole run; both local pages are written into it by initTestCase and are
  // never rewritten between tests.
  QTemporaryDir pages_;
  // Owns the context whose fakes (ui, settings) record what the window asked for; tests read their
  // lists after acting.
  std::unique_ptr<TestContext> tc_;
  // Holds the fake panes the window's pane factory creates. It must outlive the window, which
  // keeps pointers to them.
  std::unique_ptr<FakePanes> panes_;
  // Destroyed first in cleanup, before the panes and context it uses.
  std::unique_ptr<MainWindow> w_;
  // Not owned: it points into w_ and is only valid between init and cleanup.
  WebChannels* web_ = nullptr;
  // What the update window showed when it opened.
  QList<bool> updatePanels_;
  // One entry per opening of the update window, taken from its version label on the first
  // event-loop turn after it opens.
  QStringList updateVersions_;
  // Reset in init; the hook installed there increments it instead of ending the process.
  int endCalls_ = 0;

  // Finds the button by object name. A wrong name gives nullptr, and the click that follows would
  // then have no widget.
  FlatButton* ChannelButton(const char* name) { return w_->findChild<FlatButton*>(QString::fromLatin1(name)); }
  // Same lookup as ChannelButton, for the plain push buttons such as aboutButton.
  QPushButton* Button(const char* name) { return w_->findChild<QPushButton*>(QString::fromLatin1(name)); }
  // This exact string is the expected navigation for the lower pane's start page and for its
  // fallback after a failed or refused load.
  QString StartPage() const { return pages_.path() + QStringLiteral("/wexurhtm.htm"); }
  // The side pane's first page and the page it falls back to when an agents or report page is
  // refused.
  QString TicketPage() const { return pages_.path() + QStringLiteral("/vtpiao.htm"); }

  // A QVERIFY failure here only returns from this helper; the calling slot continues unless it
  // checks QTest::currentTestFailed.
  void WritePage(const QString& path) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The title is made of digits and dots, like the titles the side pane's rule keeps, so a local
    // page does not trigger a further fallback.
    f.write("<html><head><title>2007.07.02</title></head><body>local</body></html>");
  }

  // A completed page of the lower pane with the two notice fields, from
  // the vendor's server unless another address is given.
  void CompletePage(const QString& title, const std::optional<QString>& msg, const std::optional<QString>& ver,
                    const QString& address = kVendor + QStringLiteral("/ad_new/ad_k.asp")) {
    // An absent optional leaves its field out of the map entirely, which is how a page "without
    // the fields" is simulated, unlike a present but empty value.
    std::map<QString, std::optional<QString>> fields;
    if (msg) fields[QStringLiteral("VtMsg")] = msg;
    if (ver) fields[QStringLiteral("VtVer")] = ver;
    // Navigate first so the pane's address is the vendor page; the notice tests show that the
    // page's origin decides whether its fields are read at all.
    panes_->LowerPane().Navigate(address);
    // Finish reports the completed load with the given title and makes the field values available
    // to the window's reads.
    panes_->LowerPane().Finish(title, fields);
    // The two field reads come back through the event loop.
    QTest::qWait(20);
  }

  // Going through the menu action exercises the same path as the user, including hiding the
  // history panel.
  void OpenSidePaneForAgents() {
    w_->MenuActions().agents->trigger();
    // Checked here so every caller can rely on the frame already being laid out and shown.
    QVERIFY(web_->SidePaneFrame()->isVisible());
  }

 private slots:
  // Runs once before all tests; pages_ is therefore shared, and tests must not alter the two
  // files.
  void initTestCase() {
    // If the temporary folder could not be made, both page writes below would fail.
    QVERIFY(pages_.isValid());
    WritePage(StartPage());
    WritePage(TicketPage());
  }

  // Test mode keeps QStandardPaths away from the user's real folders, so stored settings and data
  // stay apart.
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    // A fixed clock of 2014-09-01 08:07:05. This yields "time=0905" (month and day) in channel
    // addresses and "2014-09-01T08%3a07%3a05" in advertisement addresses.
    Clock::SetSourceForTest([] { return QDateTime(QDate(2014, 9, 1), QTime(8, 7, 5)); });
    // The context is built from kTimetable, so the timetable version seen everywhere is
    // 2014.09.01.
    tc_ = std::make_unique<TestContext>(kTimetable);
    panes_ = std::make_unique<FakePanes>();
    // The window makes its panes only through this factory, so every pane it shows is a
    // FakeWebPane the test can drive.
    tc_->ctx.makeWebPane = panes_->Factory();
    // Must be set before the window exists, as the window builds addresses from it when
    // constructed or first shown.
    tc_->ctx.hosts.vendor = kVendor.toStdString();
    // Booking opens this host followed by "/otn/login/init" in the user's browser.
    tc_->ctx.hosts.ticketing = "https://tickets.test";
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    // A 1280×1024 screen with 994 pixels available, so the geometry checks do not depend on the
    // machine running the tests.
    w_->SetScreenForTest(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 994));
    web_ = w_->Web();
    QVERIFY(web_);
    // Exactly two panes: the lower one (channels and advertisements) and the side one (agents and
    // error report).
    QCOMPARE(panes_->panes.size(), std::size_t{2});
    // Confirms the window uses the factory's panes, so driving the fakes drives what the window
    // sees.
    QCOMPARE(web_->LowerPane(), static_cast<WebPane*>(&panes_->LowerPane()));
    QCOMPARE(web_->SidePane(), static_cast<WebPane*>(&panes_->SidePane()));
    // Given with a trailing '/' so that the folder joined with a file name gives the same string
    // as StartPage and TicketPage, which are compared against navigations.
    web_->SetLocalPagesFolder(pages_.path() + QLatin1Char('/'));
    // The lists are cleared because the hook appends to them across every opening within one test.
    updatePanels_.clear();
    updateVersions_.clear();
    endCalls_ = 0;
    // Replaces the modal run of the update window. The hook records what the window showed, then
    // rejects it on the next event-loop turn, so no test blocks on a dialog.
    web_->updateWindowHookForTest = [this](UpdateWindow& d) {
      // QPointer guards against the window being gone by the time the queued lambda runs.
      QPointer<UpdateWindow> dlg(&d);
      QTimer::singleShot(0, &d, [this, dlg] {
        updatePanels_ << dlg->UpdatePanel()->isVisible();
        updateVersions_ << dlg->VersionLabel()->text();
        // Rejecting rather than accepting closes the window without starting any update.
        dlg->reject();
      });
    };
    // Swaps the real program exit for a counter, so nothing in a test can end the test process.
    web_->endProgram = [this] { ++endCalls_; };
    w_->show();
    // Waiting for exposure makes visibility and geometry checks reliable; before it, widgets may
    // report as hidden.
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  // Teardown runs in reverse of creation. The window goes first because it holds pointers into the
  // panes and the context.
  void cleanup() {
    w_.reset();
    panes_.reset();
    tc_.reset();
  }

  // ------------------------------------------------------------ start-up

  void timer2ShowsTheLocalPagesOnce() {
    // The local pages are shown by a 1200 ms timer that is already running once the window is up.
    QVERIFY(web_->LocalPagesTimer()->isActive());
    QCOMPARE(web_->LocalPagesTimer()->interval(), 1200);
    // Polls for up to 5 s because the timer needs 1.2 s; one navigation each proves that it loads
    // the start page and ticket page once.
    QTRY_COMPARE_WITH_TIMEOUT(panes_->LowerPane().navigations, QStringList{StartPage()}, 5000);
    QCOMPARE(panes_->SidePane().navigations, QStringList{TicketPage()});
    // The timer has stopped by itself, so the local pages are not shown again.
    QVERIFY(!web_->LocalPagesTimer()->isActive());
    // The local start page raises nothing and is not reloaded.
    panes_->LowerPane().Finish(QStringLiteral("2007.07.02"),
                        {{QStringLiteral("VtMsg"), QString()}, {QStringLiteral("VtVer"), QString()}});
    // Gives any reaction to the finished load time to show, so the count below would catch a
    // reload.
    QTest::qWait(50);
    // Still one navigation: a completed page with this numeric title and empty fields is neither
    // replaced nor reloaded.
    QCOMPARE(panes_->LowerPane().navigations.size(), 1);
    // Empty field values raise no notice and leave the badge hidden.
    QVERIFY(!web_->ShownNotice());
    QVERIFY(!web_->NewBadge()->isVisible());
  }

  // ------------------------------------------------------------ channels

  void channelButtonSwapsTheQueryViewForItsPage_data() {
    // Which channel button to press.
    QTest::addColumn<QString>("button");
    // True sets the direction button to "←", which swaps which station counts as the journey's
    // start.
    QTest::addColumn<bool>("reversed");
    // The exact address expected in the lower pane.
    QTest::addColumn<QString>("page");
    QTest::addColumn<Channel>("channel");
    // Whether the pane is set silent for this load. Flights load with it off, the other channels
    // with it on.
    QTest::addColumn<bool>("silent");
    // GBK escapes of the two station names, as the channel addresses carry them.
    const QString bj = Enc(QStringLiteral("北京")), sh = Enc(QStringLiteral("上海"));
    // Flights send both cities in journey order, plus "time=0905" from the fixed clock.
    QTest::newRow("flights") << "flightsChannelButton" << false
                             << kVendor + "/channel/plane_p.asp?FromCity=" + bj + "&ToCity=" + sh + "&time=0905"
                             << Channel::kFlights << false;
    // With the arrow reversed, FromCity and ToCity trade places.
    QTest::newRow("flights back") << "flightsChannelButton" << true
                                  << kVendor + "/channel/plane_p.asp?FromCity=" + sh + "&ToCity=" + bj + "&time=0905"
                                  << Channel::kFlights << false;
    // Hotels send one city, and it is the journey's start: 北京 forward, 上海 reversed.
    QTest::newRow("hotels") << "hotelsChannelButton" << false << kVendor + "/channel/hotel_p.asp?ToCity=" + bj + "&time=0905"
                            << Channel::kHotels << true;
    // Reversed, the hotel city follows the arrow and becomes 上海.
    QTest::newRow("hotels back") << "hotelsChannelButton" << true
                                 << kVendor + "/channel/hotel_p.asp?ToCity=" + sh + "&time=0905" << Channel::kHotels << true;
    // The maps address carries only the time. Its path is spelled with a capital C, unlike the
    // other channels.
    QTest::newRow("maps") << "mapsChannelButton" << false << kVendor + "/Channel/Maps_k.asp?time=0905" << Channel::kMaps << true;
  }

  // Each row presses a channel button from the query view, checks what is hidden and placed, then
  // returns with 火车时刻.
  void channelButtonSwapsTheQueryViewForItsPage() {
    QFETCH(QString, button);
    QFETCH(bool, reversed);
    QFETCH(QString, page);
    QFETCH(Channel, channel);
    // Checked against the pane's silent flag right after the click.
    QFETCH(bool, silent);
    // Stopping the timer keeps the delayed local-page load from landing in Last() while the test
    // reads it.
    web_->LocalPagesTimer()->stop();
    w_->Panel()->FromStationBox()->setEditText(QStringLiteral("北京"));
    w_->Panel()->ToStationBox()->setEditText(QStringLiteral("上海"));
    // Only the button's text marks the direction, so setting "←" is enough to reverse it.
    if (reversed) w_->Panel()->DirectionButton()->setText(QStringLiteral("←"));
    // Focus is placed here so the return to the query view can be checked to put it back.
    w_->Panel()->FromStationBox()->setFocus();
    // Saved so the strip's geometry after returning can be compared with its original place.
    const QRect strip = w_->BrowserStrip()->geometry();

    // The latin-1 name from the data row selects the button.
    QTest::mouseClick(ChannelButton(button.toLatin1().constData()), Qt::LeftButton);
    // Last() is the most recent navigation; only one is expected per click.
    QCOMPARE(panes_->LowerPane().Last(), page);
    QCOMPARE(panes_->LowerPane().silent, silent);
    // The channel in effect after the click, compared with the row's value.
    QCOMPARE(web_->CurrentChannel(), channel);
    // Every query-view control, the about button and the on-screen keyboard must hide. The object
    // name in the failure message tells which one did not.
    for (QWidget* hidden : {static_cast<QWidget*>(w_->Results()), static_cast<QWidget*>(w_->Panel()->BetweenStationsGroup()), static_cast<QWidget*>(w_->Panel()->BetweenStationsRadio()),
                            static_cast<QWidget*>(w_->Panel()->TrainNumberRadio()), static_cast<QWidget*>(w_->Panel()->ForceTransferCheck()),
                            static_cast<QWidget*>(w_->QueryButton()), static_cast<QWidget*>(Button("aboutButton")),
                            static_cast<QWidget*>(w_->Keyboard())})
      QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    // The pane takes the place of the result panel down to the bottom bar.
    const QRect pnl = w_->Results()->geometry();
    // The strip takes the result panel's top-left and width, and ends 22 px for the bottom bar
    // plus 6 px above the window's bottom. For example, with a 700 px window and the panel at
    // y=100, the height is 700−22−100−6 = 572.
    QCOMPARE(w_->BrowserStrip()->geometry(), QRect(pnl.x(), pnl.y(), pnl.width(), w_->height() - 22 - pnl.y() - 6));
    // The pane sits 1 px in and 6 px down inside the strip, 3 px narrower and 8 px shorter than
    // it.
    QCOMPARE(panes_->LowerPane().geometry(), QRect(1, 6, pnl.width() - 3, w_->BrowserStrip()->height() - 8));
    // The query mode is as it was.
    QVERIFY(w_->Panel()->BetweenStationsRadio()->isChecked());

    // 火车时刻 brings the query view back with the default advertisement.
    QTest::mouseClick(ChannelButton("trainsChannelButton"), Qt::LeftButton);
    // Back in the train channel.
    QCOMPARE(web_->CurrentChannel(), Channel::kTrains);
    // Returning loads the default advertisement: u=f, t=ZZ, both stations, and the clock as ISO
    // time with ':' escaped to "%3a".
    QCOMPARE(panes_->LowerPane().Last(), kVendor + "/ad_new/ad_k.asp?u=f&t=ZZ&c1=" + Enc(QStringLiteral("北京")) + "&c2=" +
                                      Enc(QStringLiteral("上海")) + "&time=2014-09-01T08%3a07%3a05");
    // The advertisement is loaded silently.
    QVERIFY(panes_->LowerPane().silent);
    for (QWidget* shown : {static_cast<QWidget*>(w_->Results()), static_cast<QWidget*>(w_->Panel()->BetweenStationsGroup()), static_cast<QWidget*>(w_->Panel()->BetweenStationsRadio()),
                           static_cast<QWidget*>(w_->QueryButton()), static_cast<QWidget*>(Button("aboutButton"))})
      QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    // The strip returns exactly to where it was before the channel opened.
    QCOMPARE(w_->BrowserStrip()->geometry(), strip);
    // The query mode is unchanged by the trip through a channel.
    QVERIFY(w_->Panel()->BetweenStationsRadio()->isChecked());
    // Focus may sit in the combo box itself or its inner line edit, so either is accepted.
    QVERIFY(w_->Panel()->FromStationBox()->hasFocus() || w_->Panel()->FromStationBox()->isAncestorOf(QApplication::focusWidget()));
  }

  // In train-number mode, returning from a channel focuses the train-number box instead of the
  // station box.
  void queryViewFocusFollowsTheMode() {
    web_->LocalPagesTimer()->stop();
    w_->Panel()->TrainNumberRadio()->setChecked(true);
    // Maps is used because it needs no station input.
    QTest::mouseClick(ChannelButton("mapsChannelButton"), Qt::LeftButton);
    QVERIFY(w_->Panel()->TrainNumberRadio()->isChecked());
    QTest::mouseClick(ChannelButton("trainsChannelButton"), Qt::LeftButton);
    QVERIFY(w_->Panel()->TrainNumberRadio()->isChecked());
    // Exact widget compare: focus lands on the box itself, not a child.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w_->Panel()->TrainNumberBox()));
  }

  // Booking is a button but not a channel.
  void onlineBookingOpensTheUsersBrowser() {
    QTest::mouseClick(ChannelButton("bookingChannelButton"), Qt::LeftButton);
    // It opens the ticketing host's login page in the user's browser, loading nothing into the
    // panes.
    QCOMPARE(tc_->ui->urls, QStringList{QStringLiteral("https://tickets.test/otn/login/init")});
    // The current channel stays 火车时刻 and the results stay visible.
    QCOMPARE(web_->CurrentChannel(), Channel::kTrains);
    QVERIFY(w_->Results()->isVisible());
  }

  // The hover bar is one shared 88×2 strip in the accent colour that moves under whichever button
  // qualifies.
  void hoverBarMarksOtherChannels() {
    // Hidden until the pointer rests on a qualifying button.
    QWidget* bar = web_->HoverBar();
    QCOMPARE(bar->size(), QSize(88, 2));
    QCOMPARE(bar->palette().color(QPalette::Window), QColor(0x25, 0xA4, 0xF8));
    QVERIFY(!bar->isVisible());
    const QPoint inside(50, 20);
    // The current channel's own button shows no bar.
    QTest::mouseMove(ChannelButton("trainsChannelButton"), inside);
    // QTRY alone could pass before the bar has had a chance to appear, so the pause and second
    // check below confirm it stays hidden.
    QTRY_VERIFY(!bar->isVisible());
    QTest::qWait(50);
    QVERIFY(!bar->isVisible());
    // Another channel's button does, under it.
    QTest::mouseMove(ChannelButton("flightsChannelButton"), inside);
    // A button of another channel shows the bar.
    QTRY_VERIFY(bar->isVisible());
    // The bar sits 24 px right of the button's left edge and 12 px above the result panel.
    QCOMPARE(bar->pos(), QPoint(ChannelButton("flightsChannelButton")->x() + 24, w_->Results()->y() - 12));
    // Leaving the button hides it.
    QTest::mouseMove(w_->Results()->Grid()->viewport(), QPoint(30, 30));
    // Moving onto the grid counts as leaving, so the bar hides.
    QTRY_VERIFY(!bar->isVisible());
    // Online booking is no channel: always a bar.
    QTest::mouseMove(ChannelButton("bookingChannelButton"), inside);
    // The booking button always shows the bar, as it is never the current channel.
    QTRY_VERIFY(bar->isVisible());
    // Same offsets as for a channel button.
    QCOMPARE(bar->pos(), QPoint(ChannelButton("bookingChannelButton")->x() + 24, w_->Results()->y() - 12));
    // In the map channel its button shows none, the train button does.
    QTest::mouseClick(ChannelButton("mapsChannelButton"), Qt::LeftButton);
    // Moving off the buttons first ensures the next check starts from a hidden bar.
    QTest::mouseMove(w_->BrowserStrip(), QPoint(5, 5));
    // The bar is hidden before the map button is hovered.
    QTRY_VERIFY(!bar->isVisible());
    QTest::mouseMove(ChannelButton("mapsChannelButton"), inside);
    QTest::qWait(50);
    // In the map channel, the map button itself must not show the bar even after a pause.
    QVERIFY(!bar->isVisible());
    QTest::mouseMove(ChannelButton("trainsChannelButton"), inside);
    // The train button now belongs to another channel, so it shows the bar.
    QTRY_VERIFY(bar->isVisible());
  }

  // ------------------------------------------------------------ about box and update window

  void aboutBoxAndUpdateWindow() {
    // Stopping the timer keeps its load from overwriting the channel address checked below.
    web_->LocalPagesTimer()->stop();
    // "关 于" opens the update window with its update panel hidden.
    QTest::mouseClick(Button("aboutButton"), Qt::LeftButton);
    // One opening, panel hidden: the about-box form.
    QCOMPARE(updatePanels_, QList<bool>{false});
    // The about box names the program's version and the timetable's.
    const QString program = QString::fromLatin1(tt::RunningProgramVersion());
    QVERIFY(!program.isEmpty());
    // The label joins the two versions with a full-width space (U+3000), not an ASCII one.
    QCOMPARE(updateVersions_, QStringList{QStringLiteral("版本 ") + program + QStringLiteral("　时刻表 2014.09.01")});
    QCOMPARE(web_->CurrentChannel(), Channel::kTrains);

    // The update channel opens the same window, now with the panel shown, and switches channel.
    QTest::mouseClick(ChannelButton("updateChannelButton"), Qt::LeftButton);
    // Second opening, panel shown: the update form.
    QCOMPARE(updatePanels_, (QList<bool>{false, true}));
    QCOMPARE(web_->CurrentChannel(), Channel::kUpdate);
    // The update channel also loads its own page into the lower pane.
    QCOMPARE(panes_->LowerPane().Last(), kVendor + QStringLiteral("/channel/xiazai_p.asp?time=0905"));
    // The result panel is hidden while the update channel is current.
    QVERIFY(!w_->Results()->isVisible());
    // The current channel's button takes a colour that differs from the others.
    QVERIFY(ChannelButton("updateChannelButton")->Colour() != ChannelButton("trainsChannelButton")->Colour());

    // Back in the query view, "关 于" opens the about box again.
    QTest::mouseClick(ChannelButton("trainsChannelButton"), Qt::LeftButton);
    QTest::mouseClick(Button("aboutButton"), Qt::LeftButton);
    // Third opening, panel hidden: the about box again.
    QCOMPARE(updatePanels_, (QList<bool>{false, true, false}));
  }

  // ------------------------------------------------------------ side pane

  void ticketAgentsPage_data() {
    // "ZZ" selects journey mode; any other value selects train-number mode.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("page");
    QTest::newRow("journey") << "ZZ" << "北京" << "上海"
                             << kVendor + "/dingpiaodian/dpd.asp?city=" + Enc(QStringLiteral("北京")) + "&to=" +
                                    Enc(QStringLiteral("上海"));
    // In train-number mode no cities are sent; the agents folder is opened bare.
    QTest::newRow("train number") << "CC" << "北京" << "上海" << kVendor + "/dingpiaodian/";
    // 火星 is not a station in the timetable, so the page falls back to the bare folder even in
    // journey mode.
    QTest::newRow("unknown station") << "ZZ" << "北京" << "火星" << kVendor + "/dingpiaodian/";
  }

  // Each row opens the agents pane and checks its address and its place over the fare columns.
  void ticketAgentsPage() {
    QFETCH(QString, mode);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, page);
    web_->LocalPagesTimer()->stop();
    (mode == "ZZ" ? w_->Panel()->BetweenStationsRadio() : w_->Panel()->TrainNumberRadio())->setChecked(true);
    w_->Panel()->FromStationBox()->setEditText(from);
    w_->Panel()->ToStationBox()->setEditText(to);
    // With the history open, opening the agents pane must hide it.
    w_->ShowHistory();  // the history panel is open; the agents pane takes its place
    OpenSidePaneForAgents();
    QVERIFY(!w_->Results()->History()->isVisible());
    QCOMPARE(panes_->SidePane().Last(), page);
    QVERIFY(panes_->SidePane().isVisible());
    const QRect p = web_->SidePaneFrame()->geometry();
    // The frame's left edge matches column header 10.
    QCOMPARE(p.x(), w_->Results()->ColumnHeader(10)->x());
    QCOMPARE(p.y(), w_->Results()->Grid()->y());
    // The width is the three fare buttons together, less 3 px, on first opening.
    QCOMPARE(p.width(), w_->Results()->OfflineFaresButton()->width() + w_->Results()->OnlineTicketsButton()->width() + w_->Results()->OnlineFaresButton()->width() - 3);
    QCOMPARE(p.height(), w_->Results()->Grid()->height());
    // The pane fills its frame from (0,0).
    QCOMPARE(panes_->SidePane().geometry(), QRect(0, 0, p.width(), p.height()));
    // The layout keeps it over the seat columns.
    w_->LayoutMainWindow();
    QVERIFY(web_->SidePaneFrame()->isVisible());
    QCOMPARE(web_->SidePaneFrame()->geometry(),
             QRect(w_->Results()->ColumnHeader(10)->x(), w_->Results()->Grid()->y() - 1,
                   w_->Results()->OfflineFaresButton()->width() + w_->Results()->OnlineTicketsButton()->width() + w_->Results()->OnlineFaresButton()->width(), w_->Results()->Grid()->height()));
    // While the pane is open, the grid shrinks to the two group headers less 4 px.
    QCOMPARE(w_->Results()->Grid()->width(), w_->Results()->TrainGroupHeader()->width() + w_->Results()->JourneyGroupHeader()->width() - 4);
    // Column 9 is set 20 px narrower than its header.
    QCOMPARE(w_->Results()->Grid()->ColumnWidth(9), w_->Results()->ColumnHeader(9)->width() - 20);
    // The channel view hides it with the result panel.
    QTest::mouseClick(ChannelButton("mapsChannelButton"), Qt::LeftButton);
    // Switching to a channel hides the side pane along with the result panel.
    QVERIFY(!web_->SidePaneFrame()->isVisible());
  }

  // Rows are titles of a loaded side page. "2014 代售点" and "12" keep the page. Titles that are
  // empty, blank, letters only, or a number with a letter inside ("20a7.01") replace it with the
  // ticket page. A failed load replaces it too.
  void sidePaneKeepsOnlyPagesWithANumberTitle_data() {
    QTest::addColumn<QString>("title");
    // True fails the load instead of finishing it.
    QTest::addColumn<bool>("failed");
    // Whether one extra navigation to the ticket page follows.
    QTest::addColumn<bool>("replaced");
    QTest::newRow("year title") << "2014 代售点" << false << false;
    QTest::newRow("number only") << "12" << false << false;
    QTest::newRow("letters") << "Agents" << false << true;
    QTest::newRow("empty") << "" << false << true;
    QTest::newRow("blank") << "   " << false << true;
    QTest::newRow("date with letters") << "20a7.01" << false << true;
    QTest::newRow("navigation error") << "" << true << true;
  }

  // Each row opens the side pane, ends its load one way, and counts navigations.
  void sidePaneKeepsOnlyPagesWithANumberTitle() {
    QFETCH(QString, title);
    QFETCH(bool, failed);
    QFETCH(bool, replaced);
    web_->LocalPagesTimer()->stop();
    OpenSidePaneForAgents();
    FakeWebPane& pane = panes_->SidePane();
    // Navigations are counted from here, so the pane's opening load is excluded.
    const int before = pane.navigations.size();
    if (failed) pane.Fail();
    else pane.Finish(title);
    // At most one extra navigation per refused page.
    QCOMPARE(pane.navigations.size(), before + (replaced ? 1 : 0));
    // The one extra navigation goes to the ticket page.
    if (replaced) QCOMPARE(pane.Last(), TicketPage());
    QVERIFY(pane.isVisible());
    // The local page that then loads stays, also when it fails itself.
    if (replaced) {
      // The ticket page then failing, or finishing with an empty title, adds nothing, so the
      // fallback never loops.
      pane.Fail();
      pane.Finish(QString());
      QCOMPARE(pane.navigations.size(), before + 1);
    }
  }

  void errorReportInTheSidePane() {
    web_->LocalPagesTimer()->stop();
    // The error report uses the side pane, like the agents.
    w_->MenuActions().errorReport->trigger();
    // The error report's address on the vendor host.
    QCOMPARE(panes_->SidePane().Last(), kVendor + QStringLiteral("/forum/jiucuo.asp"));
    QVERIFY(web_->SidePaneFrame()->isVisible());
    QVERIFY(panes_->SidePane().isVisible());
    // Here the pane is 1 px taller than its frame.
    QCOMPARE(panes_->SidePane().height(), web_->SidePaneFrame()->height() + 1);
    // The grid shrinks as it does for the agents pane.
    QCOMPARE(w_->Results()->Grid()->width(), w_->Results()->TrainGroupHeader()->width() + w_->Results()->JourneyGroupHeader()->width() - 4);
    QCOMPARE(w_->Results()->Grid()->ColumnWidth(9), w_->Results()->ColumnHeader(9)->width() - 20);
  }

  // ------------------------------------------------------------ notices

  void messageNoticeOpensOnceAndIsRemembered() {
    // Fields are "<|>"-separated: a tag, an identifier, a text and a link. The link VTUP opens the
    // update window.
    web_->LocalPagesTimer()->stop();
    // The VtVer field is present but empty.
    CompletePage(QStringLiteral("2014.09.01 news"),
                 QStringLiteral("VtMsg<|>2014.09.01.2<|>新时刻表已发布<|>VTUP"), QString());
    // The notice appears only after the field reads return through the event loop, hence QTRY.
    QTRY_VERIFY(web_->ShownNotice() && web_->ShownNotice()->isVisible());
    NoticeWindow* msg = web_->ShownNotice();
    QCOMPARE(msg->TextLabel()->text(), QStringLiteral("新时刻表已发布"));
    // The notice is 256×180.
    QCOMPARE(msg->size(), QSize(256, 180));
    const QRect wa = w_->screen()->availableGeometry();
    // Placed 2 px in from the bottom-right of the available area. On a 1280×994 area at the
    // origin, that is (1022, 812).
    QCOMPARE(msg->pos(), QPoint(wa.x() + wa.width() - 256 - 2, wa.y() + wa.height() - 180 - 2));
    // It stays on top of other windows.
    QVERIFY(msg->windowFlags() & Qt::WindowStaysOnTopHint);
    // The badge: 2014.09.01.1 < 2014.09.01.2.
    QVERIFY(web_->NewBadge()->isVisible());

    // The same page again while it is open: nothing new.
    CompletePage(QStringLiteral("2014.09.01 news"),
                 QStringLiteral("VtMsg<|>2014.09.01.2<|>新时刻表已发布<|>VTUP"), QString());
    // The same page while the notice is open leaves the same window in place, with no second
    // notice.
    QCOMPARE(web_->ShownNotice(), msg);

    // A click on the text opens the update window ready for the upgrade
    // ("开始升级" shown) and closes the notice.
    QTest::mouseClick(msg->TextLabel(), Qt::LeftButton);
    // The VTUP link opens the update window with its panel shown.
    QCOMPARE(updatePanels_, QList<bool>{true});
    QTRY_VERIFY(!web_->ShownNotice());
    // The identifier is stored once the notice closes.
    QCOMPARE(tc_->settings->values["Msg"], std::string("2014.09.01.2"));
    // No version has been stored, so Ver is empty.
    QCOMPARE(tc_->settings->values["Ver"], std::string());
    // The window's own copy of the settings agrees with what was stored.
    QCOMPARE(w_->Settings().msg, std::string("2014.09.01.2"));

    // Closed once, the message stays away.
    CompletePage(QStringLiteral("2014.09.01 news"),
                 QStringLiteral("VtMsg<|>2014.09.01.2<|>新时刻表已发布<|>VTUP"), QString());
    // The stored identifier suppresses the notice when the same message comes again.
    QVERIFY(!web_->ShownNotice());
  }

  // Each new identifier also moves the badge.
  void badgeFollowsTheMessageIdentifier() {
    web_->LocalPagesTimer()->stop();
    // Timetable 2014.09.01: a message 2014.09.01.2 is newer, .1 is not. Each
    // new identifier also opens a notice, closed here with its close image.
    CompletePage(QStringLiteral("2014"), QStringLiteral("VtMsg<|>2014.09.01.2<|>x<|>VTUP"), QString());
    QTRY_VERIFY(web_->NewBadge()->isVisible());
    // Closing stores the identifier, so the next identifier counts as new.
    QTest::mouseClick(web_->ShownNotice()->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!web_->ShownNotice());
    CompletePage(QStringLiteral("2014"), QStringLiteral("VtMsg<|>2014.09.01.1<|>x<|>VTUP"), QString());
    // 2014.09.01.1 is not newer, so the badge hides, though a notice still opens.
    QTRY_VERIFY(!web_->NewBadge()->isVisible());
    QTest::mouseClick(web_->ShownNotice()->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!web_->ShownNotice());
    CompletePage(QStringLiteral("2014"), QStringLiteral("VtMsg<|>2014.09.01.3<|>x<|>VTUP"), QString());
    // .3 is newer again, so the badge shows again.
    QTRY_VERIFY(web_->NewBadge()->isVisible());
    QTest::mouseClick(web_->ShownNotice()->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!web_->ShownNotice());
    // A page without the fields leaves the badge as it is.
    CompletePage(QStringLiteral("2014"), std::nullopt, std::nullopt);
    // No fields: the badge keeps its last state.
    QVERIFY(web_->NewBadge()->isVisible());
  }

  // When a page carries both a new message and a new version, the message comes first and the
  // version waits.
  void versionNoticeWaitsItsTurnAndNeedsAText() {
    web_->LocalPagesTimer()->stop();
    // The message fields: tag, identifier m1, text 消息, and a link.
    const QString msg = QStringLiteral("VtMsg<|>m1<|>消息<|>http://vendor.test/m");
    // The version fields: tag, version 3.0, text 有新版本, and a link.
    const QString ver = QStringLiteral("VtVer<|>3.0<|>有新版本<|>http://vendor.test/new");
    // A new message first; the version waits.
    CompletePage(QStringLiteral("2014"), msg, ver);
    QTRY_VERIFY(web_->ShownNotice());
    // The message, not the version, is shown first.
    QCOMPARE(web_->ShownNotice()->TextLabel()->text(), QStringLiteral("消息"));
    CompletePage(QStringLiteral("2014"), msg, ver);
    // A repeated page while the message is open does not swap in the version.
    QCOMPARE(web_->ShownNotice()->TextLabel()->text(), QStringLiteral("消息"));
    QTest::mouseClick(web_->ShownNotice()->CloseButton(), Qt::LeftButton);
    QTRY_VERIFY(!web_->ShownNotice());
    // Only the message identifier is stored on closing.
    QCOMPARE(tc_->settings->values["Msg"], std::string("m1"));
    // The next page brings the version; its link goes to the user's browser.
    CompletePage(QStringLiteral("2014"), msg, ver);
    QTRY_VERIFY(web_->ShownNotice());
    // With m1 stored, the next page shows the version.
    QCOMPARE(web_->ShownNotice()->TextLabel()->text(), QStringLiteral("有新版本"));
    QTest::mouseClick(web_->ShownNotice()->TextLabel(), Qt::LeftButton);
    QTRY_VERIFY(!web_->ShownNotice());
    // Its http link is passed to the browser unchanged.
    QCOMPARE(tc_->ui->urls, QStringList{QStringLiteral("http://vendor.test/new")});
    // Clicking stores the version and leaves Msg as it was.
    QCOMPARE(tc_->settings->values["Ver"], std::string("3.0"));
    QCOMPARE(tc_->settings->values["Msg"], std::string("m1"));
    // A version with a blank text is no notice.
    CompletePage(QStringLiteral("2014"), msg, QStringLiteral("VtVer<|>4.0<|>  <|>http://vendor.test/new"));
    // Checked without waiting, so no notice is open directly after the page completes.
    QVERIFY(!web_->ShownNotice());
  }

  // Link values that the click must not open anywhere.
  void unsafeNoticeLinksAreIgnored_data() {
    QTest::addColumn<QString>("link");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("program") << "/usr/bin/xterm";
    QTest::newRow("windows program") << "C:\\Windows\\calc.exe";
    QTest::newRow("script") << "javascript:alert(1)";
    // VTUP is matched case-sensitively, so "vtup" opens no update window.
    QTest::newRow("lower-case word") << "vtup";
  }

  // Each row clicks a notice whose link is unsafe or unknown.
  void unsafeNoticeLinksAreIgnored() {
    QFETCH(QString, link);
    web_->LocalPagesTimer()->stop();
    CompletePage(QStringLiteral("2014"), QStringLiteral("VtMsg<|>m9<|>点我<|>") + link, QString());
    QTRY_VERIFY(web_->ShownNotice());
    QTest::mouseClick(web_->ShownNotice()->TextLabel(), Qt::LeftButton);
    // The click still closes the notice.
    QTRY_VERIFY(!web_->ShownNotice());
    // Nothing reached the browser.
    QVERIFY(tc_->ui->urls.isEmpty());
    // The update window was not opened.
    QVERIFY(updatePanels_.isEmpty());
    // The identifier is still stored, so the notice does not return.
    QCOMPARE(tc_->settings->values["Msg"], std::string("m9"));
  }

  // Only the vendor's own pages raise notices and move the badge, whatever
  // the title of another page.
  void noticesComeOnlyFromTheVendorsPages_data() {
    // The page address that completes.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("notice");
    // The vendor page on the default port.
    QTest::newRow("vendor page") << kVendor + "/ad_new/ad_k.asp?u=f" << true;
    // Writing :80 explicitly counts as the same origin.
    QTest::newRow("vendor, port written") << "http://vendor.test:80/x" << true;
    QTest::newRow("another site") << "https://ads.example/2014.htm" << false;
    // "vendor.test@" is user info; the host is ads.example, so it is refused.
    QTest::newRow("vendor's name as a user") << "http://vendor.test@ads.example/" << false;
    QTest::newRow("vendor on another port") << "http://vendor.test:8080/x" << false;
    // A different scheme is a different origin, even on the same host.
    QTest::newRow("vendor over https") << "https://vendor.test/x" << false;
    // A local file never counts as the vendor's.
    QTest::newRow("local file") << "/tmp/wexurhtm.htm" << false;
  }

  // Each row completes a page at the given address carrying a new message and a new version.
  void noticesComeOnlyFromTheVendorsPages() {
    QFETCH(QString, address);
    QFETCH(bool, notice);
    web_->LocalPagesTimer()->stop();
    CompletePage(QStringLiteral("2014"), QStringLiteral("VtMsg<|>2014.09.01.5<|>消息<|>VTUP"),
                 QStringLiteral("VtVer<|>9.0<|>新版本<|>VTUP"), address);
    // The notice appears only for the vendor's own pages.
    QCOMPARE(web_->ShownNotice() != nullptr, notice);
    // The badge moves only for those pages too.
    QCOMPARE(web_->NewBadge()->isVisible(), notice);
    // The notices' open flag must agree with the window shown.
    QCOMPARE(web_->Notices().open, notice);
  }

  // Notice links reach the user's browser in encoded form.
  void noticeLinksGoOutEncoded() {
    web_->LocalPagesTimer()->stop();
    // The link has a space on each side, non-ASCII path and query, an existing escape and a '|'.
    CompletePage(QStringLiteral("2014"), QStringLiteral("VtMsg<|>m2<|>看看<|> http://vendor.test/新闻?q=北京&x=%41|y "),
                 QString());
    QTRY_VERIFY(web_->ShownNotice());
    QTest::mouseClick(web_->ShownNotice()->TextLabel(), Qt::LeftButton);
    // The blanks are trimmed and the non-ASCII characters become UTF-8 escapes in uppercase hex.
    // The existing "%41" is kept as it is, and '|' becomes "%7C".
    QCOMPARE(tc_->ui->urls,
             QStringList{"http://vendor.test/%E6%96%B0%E9%97%BB?q=%E5%8C%97%E4%BA%AC&x=%41%7Cy"});
  }

  // A channel page that does not load gives way to the tips page, and the
  // status bar says why; back in the query view the word goes.
  void channelPagesOfflineSayWhy_data() {
    // Which channel button to press.
    QTest::addColumn<QString>("button");
    // The channel's name as the status bar says it.
    QTest::addColumn<QString>("name");
    QTest::newRow("flights") << "flightsChannelButton" << "航班查询";
    QTest::newRow("hotels") << "hotelsChannelButton" << "特价酒店";
    QTest::newRow("maps") << "mapsChannelButton" << "电子地图";
  }

  // Each row checks the status message when a channel page fails, and its removal on the way back.
  void channelPagesOfflineSayWhy() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    web_->LocalPagesTimer()->stop();
    // The status text before anything happens; it must come back afterwards.
    const QString standing = w_->Status()->text();
    QTest::mouseClick(ChannelButton(button.toLatin1().constData()), Qt::LeftButton);
    // The failure loads the start page in place of the channel page.
    panes_->LowerPane().Fail();
    QCOMPARE(panes_->LowerPane().Last(), StartPage());
    // The status message names the channel.
    QCOMPARE(w_->Status()->text(), name + QStringLiteral("的网页没有打开（需要联网），下面显示的是本地提示页。"));
    // The tips page itself loads without a further word.
    panes_->LowerPane().Finish(QStringLiteral("2007.07.02"));
    QCOMPARE(panes_->LowerPane().Last(), StartPage());
    QTest::mouseClick(ChannelButton("trainsChannelButton"), Qt::LeftButton);
    // Returning to the query view restores the earlier status text.
    QCOMPARE(w_->Status()->text(), standing);
    // A load that fails before it began leaves the tips page shown: the
    // word comes all the same.
    QTest::mouseClick(ChannelButton(button.toLatin1().constData()), Qt::LeftButton);
    // Pretending the tips page is already shown means the failure below has nothing to replace.
    panes_->LowerPane().address = QUrl::fromLocalFile(StartPage());
    const int loads = panes_->LowerPane().navigations.size();
    panes_->LowerPane().Fail();
    // No new navigation when the start page is already shown.
    QCOMPARE(panes_->LowerPane().navigations.size(), loads);
    // The status message still appears.
    QCOMPARE(w_->Status()->text(), name + QStringLiteral("的网页没有打开（需要联网），下面显示的是本地提示页。"));
    // Back in the query view, the next failure belongs to an advertisement.
    QTest::mouseClick(ChannelButton("trainsChannelButton"), Qt::LeftButton);
    // An advertisement of the query view that fails falls back silently.
    panes_->LowerPane().Fail();
    QCOMPARE(w_->Status()->text(), standing);
  }

  void failedOrForeignPagesGiveWayToTheStartPage() {
    web_->LocalPagesTimer()->stop();
    FakeWebPane& lower = panes_->LowerPane();
    // A failed vendor page gives way to the start page.
    lower.Navigate(kVendor + "/ad_new/ad_k.asp");
    lower.Fail();
    QCOMPARE(lower.Last(), StartPage());
    lower.Navigate(kVendor + "/ad_new/ad_k.asp");
    // A completed vendor page whose title is not numeric ("Advertising") also gives way, and its
    // notice field is not read.
    lower.Finish(QStringLiteral("Advertising"), {{QStringLiteral("VtMsg"), QStringLiteral("VtMsg<|>m<|>t<|>VTUP")}});
    QCOMPARE(lower.Last(), StartPage());
    // Gives the field reads time to return, so an unexpected notice would show.
    QTest::qWait(20);
    QVERIFY(!web_->ShownNotice());  // its fields are not read
    // The start page itself failing is not asked for again.
    const int n = lower.navigations.size();
    lower.Fail();
    // A failure of the start page itself asks for nothing further.
    QCOMPARE(lower.navigations.size(), n);
    // A page still loading is not looked at.
    lower.Navigate(kVendor + "/x");
    // A busy pane reports completion while still loading.
    lower.busy = true;
    lower.title.clear();
    // The completion is sent by hand, as the pane would send it.
    emit lower.DocumentComplete(true);
    // No fallback: a load still in progress is not judged.
    QCOMPARE(lower.Last(), kVendor + "/x");
  }

  // ------------------------------------------------------------ panes and events

  void contextMenuAndShortcutsStayAwayFromThePanes() {
    // Both panes are checked the same way.
    web_->LocalPagesTimer()->stop();
    for (FakeWebPane* pane : {&panes_->LowerPane(), &panes_->SidePane()}) {
      pane->show();
      // The parent frame is shown as well; a pane inside a hidden parent stays hidden and gets no
      // input.
      pane->parentWidget()->show();
      QTest::mouseClick(pane, Qt::RightButton);
      // The right button press never reaches the pane.
      QCOMPARE(pane->mousePresses, 0);
      QTest::mouseClick(pane, Qt::LeftButton);
      // A left press still passes.
      QCOMPARE(pane->mousePresses, 1);
      QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), pane->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(pane, &menu);
      // A context-menu event sent straight to the pane is stopped as well.
      QCOMPARE(pane->contextMenus, 0);
      for (Qt::Key key : {Qt::Key_A, Qt::Key_F, Qt::Key_N}) QTest::keyClick(pane, key, Qt::ControlModifier);
      // Ctrl+A, Ctrl+F and Ctrl+N are swallowed.
      QCOMPARE(pane->keyPresses, 0);
      QTest::keyClick(pane, Qt::Key_B, Qt::ControlModifier);
      QTest::keyClick(pane, Qt::Key_N);
      // Ctrl+B and a plain N both pass, giving 2 key presses.
      QCOMPARE(pane->keyPresses, 2);
    }
    // Widgets the engine adds later inside a pane are watched too.
    auto* inner = new Counting(&panes_->LowerPane());
    inner->setGeometry(0, 0, 20, 20);
    inner->show();
    QTest::mouseClick(inner, Qt::RightButton);
    // Its right-button press never arrives.
    QCOMPARE(inner->presses, 0);
    QTest::mouseClick(inner, Qt::LeftButton);
    // Its left-button press does.
    QCOMPARE(inner->presses, 1);
  }

  // The desktop's opener gets an http or https address in encoded form and
  // nothing else (the opener here writes down what it was given).
  void openerGetsOnlyEncodedWebAddresses_data() {
    // The address handed to OpenUrl.
    QTest::addColumn<QString>("url");
    // What the fake opener should have received.
    QTest::addColumn<QString>("opened");  // empty: the opener is not started
    QTest::newRow("encoded") << "https://partner.test/buy_now.php?from=%E5%8C%97&to=a%20b"
                             << "https://partner.test/buy_now.php?from=%E5%8C%97&to=a%20b";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("program") << "/usr/bin/xterm" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("option") << "--help" << "";
    // A blank inside the address means it is not in encoded form, so it is refused.
    QTest::newRow("blank inside") << "https://a.test/x y" << "";
    // An https address with no host is refused.
    QTest::newRow("no host") << "https:///etc/passwd" << "";
  }

  // A fake xdg-open placed first on PATH writes its first argument to a file, which shows what the
  // opener was given.
  void openerGetsOnlyEncodedWebAddresses() {
    QFETCH(QString, url);
    QFETCH(QString, opened);
    QTemporaryDir bin;
    const QString record = bin.filePath(QStringLiteral("opened.txt"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    // printf '%s' writes the argument exactly, with no newline to compare.
    opener.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toLocal8Bit() + "'\n");
    opener.close();
    // The script must be executable; owner read and execute are enough.
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Prepending makes this script the xdg-open found before any real one.
    qputenv("PATH", bin.path().toLocal8Bit() + ":" + path);
    QtUiServices ui;
    ui.OpenUrl(url);
    if (opened.isEmpty()) {
      // A refused address starts nothing, so the test waits a fixed 300 ms and checks that no
      // record appeared. A slower start would escape this check.
      QTest::qWait(300);
      QVERIFY(!QFile::exists(record));
    } else {
      auto written = [&record] {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
      };
      // The opener runs as a separate process, so the record is polled for.
      QTRY_COMPARE(written(), opened);
    }
    // The earlier PATH is put back for the tests that follow.
    qputenv("PATH", path);
  }

  // Requests from a pane to open a new window go to the user's browser only for http and https,
  // from either pane.
  void newWindowsGoToTheUsersBrowser() {
    panes_->LowerPane().AskForWindow(QUrl(QStringLiteral("https://www.example.test/guide")));
    panes_->SidePane().AskForWindow(QUrl(QStringLiteral("http://www.example.test/agent")));
    panes_->LowerPane().AskForWindow(QUrl(QStringLiteral("file:///etc/passwd")));
    panes_->LowerPane().AskForWindow(QUrl(QStringLiteral("about:blank")));
    // The file and about addresses are dropped; the two web addresses arrive in order.
    QCOMPARE(tc_->ui->urls, (QStringList{QStringLiteral("https://www.example.test/guide"),
                                         QStringLiteral("http://www.example.test/agent")}));
  }

  // ------------------------------------------------------------ advertisements

  void queriesShowTheirAdvertisement() {
    // Each query mode loads its own advertisement.
    web_->LocalPagesTimer()->stop();
    FakeWebPane& lower = panes_->LowerPane();
    // The fixed clock, as every advertisement address carries it.
    const QString time = QStringLiteral("&time=2014-09-01T08%3a07%3a05");
    w_->Panel()->BetweenStationsRadio()->setChecked(true);
    w_->Panel()->FromStationBox()->setEditText(QStringLiteral("北京"));
    w_->Panel()->ToStationBox()->setEditText(QStringLiteral("上海"));
    QTest::mouseClick(w_->QueryButton(), Qt::LeftButton);
    // The journey query uses t=ZZ with both stations.
    QCOMPARE(lower.Last(), kVendor + "/ad_new/ad_k.asp?u=f&t=ZZ&c1=" + Enc(QStringLiteral("北京")) + "&c2=" +
                            Enc(QStringLiteral("上海")) + time);
    // One result, the train K2.
    QCOMPARE(w_->ResultCountLabel()->text(), QStringLiteral("查询结果：1"));

    w_->Panel()->TrainNumberRadio()->setChecked(true);
    w_->Panel()->TrainNumberBox()->setText(QStringLiteral("K2"));
    QTest::mouseClick(w_->QueryButton(), Qt::LeftButton);
    // A train-number query uses t=CZ with one city: for K2, 上海.
    QCOMPARE(lower.Last(), kVendor + "/ad_new/ad_k.asp?u=f&t=CZ&c1=" + Enc(QStringLiteral("上海")) + time);

    w_->Panel()->TrainNumberRadio()->setChecked(true);
    w_->Panel()->TrainNumberBox()->setText(QStringLiteral("Z999"));
    QTest::mouseClick(w_->QueryButton(), Qt::LeftButton);
    // Z999 is not in the timetable, and c1 becomes 北京.
    QCOMPARE(lower.Last(), kVendor + "/ad_new/ad_k.asp?u=f&t=CZ&c1=" + Enc(QStringLiteral("北京")) + time);

    w_->Panel()->StationRadio()->setChecked(true);
    // 广州 is chosen for the station query.
    w_->Panel()->StationQueryBox()->setEditText(QStringLiteral("广州"));
    QTest::mouseClick(w_->QueryButton(), Qt::LeftButton);
    // The station query also uses t=CZ, with the station as c1.
    QCOMPARE(lower.Last(), kVendor + "/ad_new/ad_k.asp?u=f&t=CZ&c1=" + Enc(QStringLiteral("广州")) + time);
  }

  void withoutTheEngineChannelPagesGoToTheBrowser() {
    web_->LocalPagesTimer()->stop();
    // Both fakes now report that no web engine is available.
    panes_->LowerPane().web = false;
    panes_->SidePane().web = false;
    w_->Panel()->FromStationBox()->setEditText(QStringLiteral("北京"));
    w_->Panel()->ToStationBox()->setEditText(QStringLiteral("上海"));
    QTest::mouseClick(ChannelButton("flightsChannelButton"), Qt::LeftButton);
    QTest::mouseClick(ChannelButton("mapsChannelButton"), Qt::LeftButton);
    w_->MenuActions().agents->trigger();
    // Without the engine, flights, maps and agents each go to the browser, in click order, with
    // the same addresses the panes would have loaded.
    QCOMPARE(tc_->ui->urls,
             (QStringList{kVendor + "/channel/plane_p.asp?FromCity=" + Enc(QStringLiteral("北京")) + "&ToCity=" +
                              Enc(QStringLiteral("上海")) + "&time=0905",
                          kVendor + "/Channel/Maps_k.asp?time=0905",
                          kVendor + "/dingpiaodian/dpd.asp?city=" + Enc(QStringLiteral("北京")) + "&to=" +
                              Enc(QStringLiteral("上海"))}));
    // The query view stays; nothing was loaded into the panes.
    QCOMPARE(web_->CurrentChannel(), Channel::kTrains);
    QVERIFY(w_->Results()->isVisible());
    // The side pane stays closed.
    QVERIFY(!web_->SidePaneFrame()->isVisible());
    // Nothing was loaded into the lower pane.
    QVERIFY(panes_->LowerPane().navigations.isEmpty());
  }
};

// QTEST_MAIN creates the application the widgets need, then runs every private slot above as a
// test.
QTEST_MAIN(WebChannelsTest)
#include "web_channels_test.moc"
