// The two real browser panes: the rich-text pane on local pages, and (in
// builds with the browser engine) the engine pane and the side pane's title
// rule and fallback against a real HTTP server on 127.0.0.1.
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "gui_test_util.h"
#include "real_input.h"
#include "loopback_server.h"
#include "platform/clock.h"
#include "web/web_pane.h"
#include "windows/main_window.h"
#include "windows/notice_window.h"
#include "windows/query_panel.h"
#include "windows/web_channels.h"

using namespace loopback;

namespace {

// The timetable text that TestContext is built from in the two main-window tests below; those
// tests check only the web panes, so only that this text loads matters, not its trains.
const char kTimetable[] = R"(2014.09.01
#
2014-09-01
#
北京 BJ
上海 SH
#
K2|快速|Q|北京 08:00 08:10 0 上海 20:00 20:00 1463|000000000000002
#
100|200|||553|933|||300|450|500|800|
)";

// QVERIFY returns only from this helper, so a file that cannot be opened records a failure while
// the caller carries on and its later checks fail on the missing page.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Converts a UTF-8 literal to GBK bytes through testutil::G, so pages hold the bytes a GBK server
// sends and the panes must decode them by the declared charset.
QByteArray Gbk(const char* utf8) { return QByteArray::fromStdString(testutil::G(utf8)); }

// A GBK page as the program's and the vendor's pages are written.
QByteArray GbkPage(const char* title, const char* body) {
  // Only the title and body are converted, and the tags are ASCII and read the same either way;
  // the later titles compared as UTF-16 text show that the pane honoured the gb2312 meta.
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><title>" +
         Gbk(title) + "</title></head><body>" + Gbk(body) + "</body></html>";
}

// ElementValue may answer through its callback after returning, so this spins the event loop for
// up to 10 s. The outer optional tells "no answer yet" from an answer of nullopt (no such
// element). On timeout it returns the marker "<no answer>", which equals no expected value, so the
// comparison fails instead of the test hanging.
std::optional<QString> ValueOf(WebPane& pane, const QString& id) {
  std::optional<std::optional<QString>> got;
  pane.ElementValue(id, [&got](std::optional<QString> v) { got = v; });
  if (!QTest::qWaitFor([&got] { return got.has_value(); }, 10000)) return QStringLiteral("<no answer>");
  return *got;
}

}  // namespace

class WebPanesTest final : public QObject {
  Q_OBJECT

 private:
  // Holds the local pages written by the tests; it and its files are removed when the test object
  // is destroyed.
  QTemporaryDir dir_;

 private slots:
  // Test mode sends QStandardPaths to test locations so the user's own settings stay untouched;
  // both spellings of no_proxy are set so requests to the loopback servers go direct rather than
  // through a proxy from the environment.
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    QVERIFY(dir_.isValid());
  }

  // The hidden fields follow the closing html tag and are still found. Entity-escaped <|> comes
  // back decoded, an empty value and a missing value attribute both read as an empty string, and
  // an id that is absent, or only a suffix of another id such as data-VtVer2, reads as nullopt.
  void richPaneShowsLocalPagesAndReadsTheirFields() {
    const QString page = dir_.path() + QStringLiteral("/tips.htm");
    WriteFile(page, GbkPage("2007.07.02", "<p>提示</p>") +
                        "<input type=\"hidden\" id=\"VtMsg\" name=\"VtMsg\" value=\"VtMsg&lt;|&gt;1&lt;|&gt;" +
                        Gbk("新消息") + "&lt;|&gt;VTUP\">"
                        "<input type=hidden id='VtVer' value=''>"
                        "<input id=\"data-VtVer2\" value=\"x\"><input id=\"Bare\">");
    // Created without a parent, so the unique_ptr alone owns and deletes the pane.
    std::unique_ptr<WebPane> pane(CreateRichTextPane(nullptr));
    QVERIFY(!pane->ShowsWebPages());
    // The spies exist before Navigate, so a signal emitted during that call is still counted.
    QSignalSpy complete(pane.get(), &WebPane::DocumentComplete);
    QSignalSpy failed(pane.get(), &WebPane::NavigateError);
    pane->Navigate(page);
    QTRY_COMPARE(complete.size(), 1);
    QCOMPARE(failed.size(), 0);
    // The first argument of DocumentComplete is true for this successful load.
    QCOMPARE(complete[0][0].toBool(), true);
    QCOMPARE(pane->Title(), QStringLiteral("2007.07.02"));
    QCOMPARE(pane->Address(), QUrl::fromLocalFile(page));
    QCOMPARE(pane->State(), WebPane::ReadyState::kComplete);
    QVERIFY(!pane->Busy());
    QCOMPARE(ValueOf(*pane, QStringLiteral("VtMsg")), std::optional<QString>(QStringLiteral("VtMsg<|>1<|>新消息<|>VTUP")));
    QCOMPARE(ValueOf(*pane, QStringLiteral("VtVer")), std::optional<QString>(QString()));
    QCOMPARE(ValueOf(*pane, QStringLiteral("Bare")), std::optional<QString>(QString()));
    QCOMPARE(ValueOf(*pane, QStringLiteral("Missing")), std::optional<QString>());
    QCOMPARE(ValueOf(*pane, QStringLiteral("VtVer2")), std::optional<QString>());

    // A missing file: an error, then the (empty) document completes.
    pane->Navigate(dir_.path() + QStringLiteral("/none.htm"));
    // A missing file yields one NavigateError and still a second DocumentComplete, with the title
    // cleared to empty.
    QTRY_COMPARE(complete.size(), 2);
    QCOMPARE(failed.size(), 1);
    QCOMPARE(pane->Title(), QString());
    // Web addresses are not loaded here.
    pane->Navigate(QStringLiteral("http://127.0.0.1:1/x"));
    // A fixed 50 ms wait: this only shows that no completion arrived within that time for a web
    // address.
    QTest::qWait(50);
    QCOMPARE(complete.size(), 2);
  }

  void enginePaneLoadsPagesAndReadsFields() {
    if (!BrowserEngineBuilt()) QSKIP("built without the browser engine");
    // Unlike the rich-text page, the value here holds raw <|> rather than entities; the GBK page
    // bytes are joined as std::string for the loopback server.
    const std::string body = GbkPage("2014 代售点", "<p>代售点</p>").toStdString() +
                             "<input type=hidden id=VtMsg value=\"VtMsg<|>7<|>" + testutil::G("你好") + "<|>VTUP\">";
    LoopbackServer server({{"/agents", Page(body)}});
    std::unique_ptr<WebPane> pane(CreateEngineWebPane(nullptr));
    pane->resize(300, 200);
    pane->show();
    QSignalSpy complete(pane.get(), &WebPane::DocumentComplete);
    QSignalSpy failed(pane.get(), &WebPane::NavigateError);
    pane->Navigate(QString::fromStdString(server.Base() + "/agents"));
    // Checked straight after Navigate, before the event loop runs, so the load is still under way.
    QVERIFY(pane->Busy());
    // The engine's first load is given 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 1, 20000);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(pane->Title(), QStringLiteral("2014 代售点"));
    QCOMPARE(pane->State(), WebPane::ReadyState::kComplete);
    QVERIFY(!pane->Busy());
    QCOMPARE(ValueOf(*pane, QStringLiteral("VtMsg")), std::optional<QString>(QStringLiteral("VtMsg<|>7<|>你好<|>VTUP")));
    QCOMPARE(ValueOf(*pane, QStringLiteral("Missing")), std::optional<QString>());

    // Nothing listens on ClosedPort, so the connection is refused. The engine still completes a
    // document (count 2) beside the single NavigateError, and the title it shows must be one
    // tt::PageTitleAccepted rejects, so an error page never passes as a real page.
    pane->Navigate(QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort()));
    QTRY_COMPARE_WITH_TIMEOUT(complete.size(), 2, 20000);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!tt::PageTitleAccepted(pane->Title().toStdString()));
  }

  // With the engine: a page of the vendor's server raises its notice; the
  // same page from another server (another port of the same machine) raises
  // none, whatever its title.
  void noticesOnlyFromTheVendorWithTheEngine_data() {
    // Both rows serve the same page at the same path; only which server's base is the vendor host
    // differs.
    QTest::addColumn<bool>("vendor");
    QTest::newRow("vendor's page") << true;
    QTest::newRow("another site's page") << false;
  }

  void noticesOnlyFromTheVendorWithTheEngine() {
    if (!BrowserEngineBuilt()) QSKIP("built without the browser engine");
    QFETCH(bool, vendor);
    const std::string page = GbkPage("2014.09.01", "news").toStdString() +
                             "<input type=hidden id=VtMsg value=\"VtMsg<|>2099.1<|>" + testutil::G("新消息") +
                             "<|>VTUP\"><input type=hidden id=VtVer value=\"\">";
    // Two servers on separate loopback ports, so the page's origin is the only difference between
    // the rows.
    LoopbackServer vendorServer({{"/ad_new/ad_k.asp", Page(page)}});
    LoopbackServer other({{"/ad_new/ad_k.asp", Page(page)}});
    TestContext tc(kTimetable);
    tc.ctx.makeWebPane = nullptr;  // the program's panes
    tc.ctx.hosts.vendor = vendorServer.Base();
    MainWindow w(tc.ctx);
    w.Web()->LocalPagesTimer()->stop();  // the start-up swap to the local pages would land mid-test
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The lower pane is navigated directly, bypassing the program's own choice of address.
    WebPane* pane = w.Web()->LowerPane();
    QSignalSpy complete(pane, &WebPane::DocumentComplete);
    pane->Navigate(QString::fromStdString((vendor ? vendorServer : other).Base() + "/ad_new/ad_k.asp"));
    // Waiting for the load first means the notice check below begins only after the page is in.
    QTRY_VERIFY_WITH_TIMEOUT(!complete.isEmpty(), 20000);
    if (vendor) {
      QTRY_VERIFY_WITH_TIMEOUT(w.Web()->ShownNotice(), 10000);
      // The notice shows the third <|>-separated field of VtMsg, decoded from GBK.
      QCOMPARE(w.Web()->ShownNotice()->TextLabel()->text(), QStringLiteral("新消息"));
    } else {
      // Long enough for the field reads the check would have made.
      QTest::qWait(1000);
      QVERIFY(!w.Web()->ShownNotice());
      QVERIFY(!w.Web()->NewBadge()->isVisible());
    }
  }

  // Only the first row's title passes the side pane's rule; a letters-only title, no title, a 404
  // page and a refused connection each send the pane to the local ticket page.
  void sidePaneTitleRuleWithTheEngine_data() {
    QTest::addColumn<QByteArray>("answer");  // "" for a refused connection
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("stays");
    QTest::newRow("year title") << GbkPage("2014.09.01 代售点", "代售点列表") << 200 << true;
    QTest::newRow("letters") << GbkPage("Agents", "list") << 200 << false;
    QTest::newRow("no title") << QByteArray("<html><body>list</body></html>") << 200 << false;
    QTest::newRow("not found") << GbkPage("Not Found", "gone") << 404 << false;
    QTest::newRow("refused") << QByteArray() << 0 << false;
  }

  void sidePaneTitleRuleWithTheEngine() {
    if (!BrowserEngineBuilt()) QSKIP("built without the browser engine");
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(bool, stays);
    // A fixed clock makes every date the program derives the same on each run.
    Clock::SetSourceForTest([] { return QDateTime(QDate(2014, 9, 1), QTime(8, 7, 5)); });
    const QString ticketPage = dir_.path() + QStringLiteral("/vtpiao.htm");
    WriteFile(ticketPage, GbkPage("2007.07.02", "需要联网"));
    WriteFile(dir_.path() + QStringLiteral("/wexurhtm.htm"), GbkPage("2007.07.02", "提示"));

    // Stays null for the refused row, which is why the final check tests it before reading the
    // targets.
    std::unique_ptr<LoopbackServer> server;
    TestContext tc(kTimetable);
    tc.ctx.makeWebPane = nullptr;  // the program's panes
    if (status == 0) {
      // ClosedAddress has no listener, so the request to the vendor host is refused.
      tc.ctx.hosts.vendor = ClosedAddress();
    } else {
      server = std::make_unique<LoopbackServer>(
          std::map<std::string, Reply>{{"/dingpiaodian/", Page(answer.toStdString(), status, "Whatever")}});
      tc.ctx.hosts.vendor = server->Base();
    }
    MainWindow w(tc.ctx);
    w.Web()->LocalPagesTimer()->stop();  // the start-up swap to the local pages would land mid-test
    // Points the local pages at the temp dir, so the fallback loads the ticket page written above.
    w.Web()->SetLocalPagesFolder(dir_.path() + QLatin1Char('/'));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Panel()->TrainNumberRadio()->setChecked(true);  // the agents' index
    // Opens the advanced menu by its button and picks the agents item, as a user would.
    ChooseMenuItem(w.findChild<QPushButton*>("advancedButton"), w.AdvancedMenu(), w.MenuActions().agents);
    WebPane* pane = w.Web()->SidePane();
    QVERIFY(pane->isVisible());
    const QUrl local = QUrl::fromLocalFile(ticketPage);
    if (stays) {
      QTRY_COMPARE_WITH_TIMEOUT(pane->Title(), QStringLiteral("2014.09.01 代售点"), 20000);
      // The extra 500 ms shows that an accepted page is not swapped for the local one later.
      QTest::qWait(500);
      QCOMPARE(pane->Address().path(), QStringLiteral("/dingpiaodian/"));
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(pane->Address(), local, 20000);
      QTRY_COMPARE_WITH_TIMEOUT(pane->Title(), QStringLiteral("2007.07.02"), 20000);
      // The fallback has finished loading before the wait below starts.
      QTRY_VERIFY(!pane->Busy());
      // It stays on the local page.
      QTest::qWait(500);
      QCOMPARE(pane->Address(), local);
    }
    // The first request the server received was for the agents path, so the pane asked the vendor
    // host for that page before any fallback.
    if (server) QCOMPARE(server->Targets().front(), std::string("/dingpiaodian/"));
  }
};

// Widgets need a QApplication; qExec runs each private slot, feeding every _data slot's rows to
// its test.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  WebPanesTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "web_panes_test.moc"
