// When the browser engine starts: the program's own panes on the window
// walked with keys and clicks. The local pages show as rich text; the engine
// (its module, its libraries, its helper processes) starts only for a web
// page whose server answered, and a silent server is asked once, however
// many queries point the pane at it.
#include <QDir>
#include <QFile>
#include <QStackedLayout>
#include <QTextBrowser>
#include <chrono>

#include "flow_harness.h"
#include "platform/local_pages.h"
#include "platform/text_codec.h"
#include "web/server_probe.h"
#include "web/web_pane.h"
#include "widgets/result_grid.h"
#include "widgets/status_label.h"
#include "windows/query_panel.h"
#include "windows/train_detail.h"
#include "windows/train_stops_window.h"
#include "windows/web_channels.h"

using namespace loopback;
using namespace std::chrono_literals;

namespace {

const char kTimetable[] = R"(2019.10.01
#
2019-10-17
#
北京 BJ
天津 TJ
上海 SH
#
K2|快速|Q|北京 08:00 08:10 0 天津 09:30 09:32 137 上海 20:00 20:00 1463|000000000000002
D5|动车组|Q|北京 09:00 09:00 0 上海 18:00 18:00 1463|00002
#
100|200|||553|933|||300|450|500|800|
)";

// What the tips page is told to name as the timetable in use: seen in the
// pane, it shows the page was read and laid out.
const char kVersionShown[] = "测试时刻表2019";

// Whether this process has the engine's core library mapped.
bool EngineLibraryLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("libQt6WebEngineCore");
}

// The engine's helper processes among this process's children.
int EngineHelperProcesses() {
  int helpers = 0;
  const QString self = QString::number(QCoreApplication::applicationPid());
  for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(self)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(self, task));
    if (!children.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray& pid : children.readAll().split(' ')) {
      if (pid.trimmed().isEmpty()) continue;
      QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid.trimmed())));
      if (command.open(QIODevice::ReadOnly) && command.readAll().contains("QtWebEngineProcess")) ++helpers;
    }
  }
  return helpers;
}

// A left click in the middle of a button.
void PressWithMouse(QWidget* button) {
  QVERIFY(button);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QPoint RowPoint(ResultGrid* grid, int row) {
  for (int y = 0; y < grid->viewport()->height(); ++y)
    if (grid->RowAt(y) == row) return QPoint(grid->viewport()->width() / 2, y + 5);
  return {};
}

}  // namespace

class BrowserEngineStartTest final : public FlowHarness {
  Q_OBJECT

 private:
  std::unique_ptr<LocalPages> pages_;

  // The window with the program's own panes, the vendor at `vendor`, and the
  // local pages written and shown.
  void StartProgram(const std::string& vendor) {
    StartWindow(kTimetable, nullptr);
    ctx_->hosts.vendor = vendor;
    // However slow the machine, a silent server is not asked again within
    // the test: what is counted is the remembering, not the clock.
    ctx_->webServers.silenceKept = 1h;
    pages_ = std::make_unique<LocalPages>();
    QVERIFY(pages_->Write(ToGbk(QString::fromUtf8(kVersionShown))).empty());
    w_->Web()->SetLocalPagesFolder(pages_->Folder());
    QTRY_VERIFY(LocalText(LowerPane()).contains(QString::fromUtf8(kVersionShown)));
  }

  WebPane* LowerPane() const { return w_->findChild<WebPane*>(QStringLiteral("lowerPane")); }
  WebPane* SidePane() const { return w_->findChild<WebPane*>(QStringLiteral("sidePane")); }

  // The text of the local page a pane shows now; empty while it shows
  // anything else.
  static QString LocalText(WebPane* pane) {
    auto* local = pane->findChild<WebPane*>(QStringLiteral("localPagePane"));
    auto* stack = qobject_cast<QStackedLayout*>(pane->layout());
    if (!local || !stack || stack->currentWidget() != local || !local->isVisibleTo(pane)) return QString();
    auto* text = local->findChild<QTextBrowser*>();
    return text ? text->toPlainText() : QString();
  }

  // 20 queries of each kind typed as a person does, a click on the first
  // row of each opening its stops.
  void AskEveryKindOfQuery(int rounds) {
    ResultGrid* grid = w_->Results()->Grid();
    for (int round = 0; round < rounds; ++round) {
      AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
      QCOMPARE(ResultText(), QStringLiteral("查询结果：2"));
      Key(Qt::Key_F3);
      Type(round % 2 ? QStringLiteral("k2") : QStringLiteral("d5"));
      Key(Qt::Key_Return);
      QCOMPARE(ResultText(), QStringLiteral("查询结果：1"));
      Key(Qt::Key_F4);
      TypeChinese(QStringLiteral("天津"));
      Key(Qt::Key_Return);
      QCOMPARE(ResultText(), QStringLiteral("查询结果：1"));
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, RowPoint(grid, 0));
      QTRY_VERIFY(w_->Detail()->StopsWindow() && w_->Detail()->StopsWindow()->isVisible());
      ActivateMainWindow();
    }
  }

 private slots:
  void initTestCase() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
  void cleanup() {
    StopWindow();
    pages_.reset();
  }

  // Offline, in every way a vendor can be silent: 60 queries, their stops
  // and the ticket pane leave the engine unloaded, and a server that is
  // there but does not answer is asked once.
  void offlineTheEngineNeverStarts_data() {
    QTest::addColumn<QString>("vendor");
    QTest::newRow("nothing listens") << "closed";
    QTest::newRow("hangs up") << "hangs up";
    QTest::newRow("server error") << "error";
    QTest::newRow("not found") << "missing";
  }
  void offlineTheEngineNeverStarts() {
    // Without the engine the panes are rich text alone, and channel pages
    // open in the user's browser.
    if (!BrowserEngineBuilt()) QSKIP("built without the browser engine");
    QFETCH(QString, vendor);
    std::unique_ptr<LoopbackServer> server;
    if (vendor != "closed") {
      server = std::make_unique<LoopbackServer>([vendor](const Request&) -> Reply {
        if (vendor == "hangs up") return {};
        return vendor == "error" ? Page("<html><title>2019.10.01</title></html>", 500, "Internal Server Error")
                                 : Page("<html>no such page</html>", 404, "Not Found");
      });
    }
    StartProgram(server ? server->Base() : ClosedAddress());
    AskEveryKindOfQuery(20);
    // The ticket pane: the vendor's agents page, silent, gives way to the
    // local ticket page.
    ClickMenu(w_->MenuActions().agents);
    QTRY_VERIFY(SidePane()->isVisible());
    QTRY_VERIFY(!LocalText(SidePane()).isEmpty());
    // A channel's page: at once the tips page and the status bar's word
    // that the page needs the network, for this channel.
    for (const auto& [button, name] : {std::pair{"flightsChannelButton", "航班查询"}, std::pair{"mapsChannelButton", "电子地图"}}) {
      PressWithMouse(w_->findChild<QAbstractButton*>(QString::fromLatin1(button)));
      QTRY_COMPARE(w_->Status()->text(),
                   QString::fromUtf8(name) + QStringLiteral("的网页没有打开（需要联网），下面显示的是本地提示页。"));
    }
    PressWithMouse(w_->findChild<QAbstractButton*>(QStringLiteral("trainsChannelButton")));
    // After all that the lower pane still shows the tips page.
    QTRY_VERIFY(LocalText(LowerPane()).contains(QString::fromUtf8(kVersionShown)));
    QCOMPARE(EnginePanesMade(), 0);
    QVERIFY(!EngineLibraryLoaded());
    QCOMPARE(EngineHelperProcesses(), 0);
    if (server) QCOMPARE(server->Targets().size(), std::size_t{1});
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
  }

  // The probe behind the panes: what it tells and how often it asks.
  void probeAsksEachServerOnceAWhile_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("silenceKeptMs");
    QTest::addColumn<bool>("together");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("answered");
    QTest::newRow("page, kept") << "page" << 0 << false << 1 << true;
    QTest::newRow("redirect to a page") << "redirect" << 0 << false << 2 << true;
    // Its first bytes tell enough: the rest is not waited for.
    QTest::newRow("page larger than asked") << "large" << 0 << false << 1 << true;
    QTest::newRow("hangs up, silence kept") << "hangs up" << 3600000 << false << 1 << false;
    QTest::newRow("hangs up, silence forgotten") << "hangs up" << 0 << false << 3 << false;
    QTest::newRow("not found, silence forgotten") << "missing" << 0 << false << 3 << false;
    QTest::newRow("server error, silence kept") << "error" << 3600000 << false << 1 << false;
    QTest::newRow("asked together, page") << "page" << 0 << true << 1 << true;
    QTest::newRow("asked together, silence forgotten") << "hangs up" << 0 << true << 1 << false;
  }
  void probeAsksEachServerOnceAWhile() {
    QFETCH(QString, reply);
    QFETCH(int, silenceKeptMs);
    QFETCH(bool, together);
    QFETCH(int, requests);
    QFETCH(bool, answered);
    LoopbackServer server([reply](const Request& r) -> Reply {
      if (reply == "hangs up") return {};
      if (reply == "error") return Page("<html>oops</html>", 500, "Internal Server Error");
      if (reply == "missing") return Page("<html>no such page</html>", 404, "Not Found");
      if (reply == "redirect" && r.target != "/landed") return Redirect("/landed");
      if (reply == "large") return Page("<html><title>2019.10.17</title>" + std::string(1 << 20, 'x') + "</html>");
      return Page("<html><title>2019.10.17</title></html>");
    });
    ServerProbe probe;
    probe.silenceKept = std::chrono::milliseconds(silenceKeptMs);
    QObject asker;
    std::vector<bool> told;
    const auto ask = [&](const std::string& path) {
      probe.Ask(QUrl(QString::fromStdString(server.Base() + path)), tt::FetchOptions{}, &asker,
                [&told](bool a) { told.push_back(a); });
    };
    // Three pages of the same server, one after the other or all at once.
    for (const char* path : {"/ad_new/ad_k.asp?t=ZZ", "/ad_new/ad_k.asp?t=CZ", "/vtpiao.asp"}) {
      const std::size_t before = told.size();
      ask(path);
      QVERIFY(told.size() == before);  // never told within the call
      if (!together) QTRY_COMPARE(told.size(), before + 1);
    }
    QTRY_COMPARE(told.size(), std::size_t{3});
    QCOMPARE(told, std::vector<bool>(3, answered));
    QCOMPARE(server.Targets().size(), std::size_t(requests));
    QCOMPARE(probe.Known(QUrl(QString::fromStdString(server.Base() + "/other"))),
             answered || silenceKeptMs > 0 ? std::optional<bool>(answered) : std::nullopt);
    // Another server is a question of its own.
    QCOMPARE(probe.Known(QUrl(QStringLiteral("http://127.0.0.1:1/"))), std::optional<bool>());
  }

  // An asker that is gone by the answer is not told.
  void probeTellsNoAskerThatWent() {
    LoopbackServer server([](const Request&) { return Page("<html><title>2019.10.17</title></html>", 200); });
    ServerProbe probe;
    auto gone = std::make_unique<QObject>();
    QObject stays;
    int goneTold = 0, staysTold = 0;
    const QUrl page(QString::fromStdString(server.Base() + "/"));
    probe.Ask(page, tt::FetchOptions{}, gone.get(), [&goneTold](bool) { ++goneTold; });
    probe.Ask(page, tt::FetchOptions{}, &stays, [&staysTold](bool) { ++staysTold; });
    gone.reset();
    QTRY_COMPARE(staysTold, 1);
    QCOMPARE(goneTold, 0);
  }

  // Online: the first query's advertisement starts the engine for the lower
  // pane, which shows the vendor's page; later queries reuse it.
  void answeringVendorStartsTheEngine() {
    if (!BrowserEngineBuilt()) QSKIP("built without the browser engine");
    const std::string page = "<html><head><title>2019.10.17</title></head><body>ad</body></html>";
    LoopbackServer server([page](const Request&) { return Page(page); });
    StartProgram(server.Base());
    QCOMPARE(EnginePanesMade(), 0);
    QVERIFY(!EngineLibraryLoaded());

    AskJourney(QStringLiteral("北京"), QStringLiteral("上海"));
    WebPane* engine = nullptr;
    QTRY_VERIFY((engine = LowerPane()->findChild<WebPane*>(QStringLiteral("enginePane"))) != nullptr);
    QCOMPARE(EnginePanesMade(), 1);
    QVERIFY(EngineLibraryLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(engine->isVisibleTo(LowerPane()), 30000);
    QCOMPARE(LowerPane()->Title(), QStringLiteral("2019.10.17"));
    QVERIFY(LocalText(LowerPane()).isEmpty());
    const std::vector<std::string> asked = server.Targets();
    // The question first, then the engine's own request for the page.
    QVERIFY(asked.size() >= 2);
    QVERIFY(asked[0].starts_with("/ad_new/"));
    QCOMPARE(asked[1], asked[0]);

    Key(Qt::Key_F4);
    TypeChinese(QStringLiteral("天津"));
    Key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!LowerPane()->Busy() && LowerPane()->Address().toString().contains("/ad_new/"), 30000);
    QCOMPARE(EnginePanesMade(), 1);
  }
};

QTEST_MAIN(BrowserEngineStartTest)
#include "browser_engine_start_test.moc"
