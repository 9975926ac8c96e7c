// The update window against a real HTTP server on 127.0.0.1: no server, an
// "info" answer, a signed, an altered and an unsigned program, a cancelled
// download, and the replacement step at exit.
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "fake_web_pane.h"
#include "gui_test_util.h"
#include "loopback_server.h"
#include "online/replace.h"
#include "platform/clock.h"
#include "signing_util.h"
#include "widgets/flat_button.h"
#include "windows/main_window.h"
#include "windows/query_panel.h"
#include "windows/update_window.h"
#include "windows/web_channels.h"

using namespace loopback;
using namespace std::chrono_literals;

namespace {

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

std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 131 + 7) & 0xFF);
  return s;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const std::string& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

class UpdateWindowTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<FakePanes> panes_;
  std::unique_ptr<MainWindow> w_;
  testutil::TestSigner vendor_;
  int endCalls_ = 0;
  // Progress bar at the end of the run.
  int barMax_ = -1, barValue_ = -1;

  // Opens the update window with "在线升级", presses "开始升级" there and, if
  // given, runs `during` while the update runs; then closes the window.
  void RunUpdate(std::function<void(UpdateWindow&)> during = {}) {
    w_->Web()->updateWindowHookForTest = [this, during](UpdateWindow& d) {
      QPointer<UpdateWindow> dlg(&d);
      QTimer::singleShot(0, &d, [this, dlg, during] {
        QVERIFY(dlg->UpdatePanel()->isVisible());
        if (during) during(*dlg);
        QTest::mouseClick(dlg->StartButton(), Qt::LeftButton);
        if (!dlg) return;
        barMax_ = dlg->ProgressBar()->maximum();
        barValue_ = dlg->ProgressBar()->value();
        QVERIFY(dlg->StartButton()->isEnabled());
        dlg->reject();
      });
    };
    QTest::mouseClick(w_->findChild<FlatButton*>(QStringLiteral("updateChannelButton")), Qt::LeftButton);
  }

  void ServeVendor(const LoopbackServer& server) { tc_->ctx.hosts.vendor = server.Base(); }

 private slots:
  void init() {
    QStandardPaths::setTestModeEnabled(true);
    Clock::SetSourceForTest([] { return QDateTime(QDate(2014, 9, 1), QTime(8, 7, 5)); });
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    QDir(UpdateDataFolder()).removeRecursively();
    tc_ = std::make_unique<TestContext>(kTimetable);
    panes_ = std::make_unique<FakePanes>();
    tc_->ctx.makeWebPane = panes_->Factory();
    tc_->ctx.updateKey = vendor_.PublicKey();
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->Web()->LocalPagesTimer()->stop();
    endCalls_ = 0;
    barMax_ = barValue_ = -1;
    w_->Web()->endProgram = [this] { ++endCalls_; };
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
  }

  void cleanup() {
    w_.reset();
    panes_.reset();
    tc_.reset();
    QDir(UpdateDataFolder()).removeRecursively();
  }

  void noServerEndsQuietly() {
    tc_->ctx.hosts.vendor = "http://127.0.0.1:" + std::to_string(ClosedPort());
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("提示|未完成升级。")});
    QCOMPARE(w_->findChild<QPushButton*>(QStringLiteral("aboutButton"))->text(), QStringLiteral("关  于"));
    QVERIFY(!QFile::exists(PendingProgramPath()));
    QCOMPARE(endCalls_, 0);
  }

  void errorPageEndsQuietly() {
    LoopbackServer server({{"/update_p.asp", Page("<html>oops</html>", 500, "Server Error")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("提示|未完成升级。")});
  }

  void infoAnswerIsShownAndTheCheckCarriesVersionAndKey() {
    LoopbackServer server({{"/update_p.asp", Page("  info" + testutil::G("已是最新版本") + "  \r\n")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("Velto时刻表在线升级提示|已是最新版本")});
    const auto targets = server.Targets();
    QCOMPARE(targets.size(), std::size_t{1});
    const QString target = QString::fromStdString(targets[0]);
    QVERIFY2(QRegularExpression(QStringLiteral("^/update_p\\.asp\\?V=2014\\.09\\.01&n=%7b[0-9A-F]{8}-[0-9A-F]{4}-"
                                               "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}%7d$"))
                 .match(target)
                 .hasMatch(),
             qPrintable(target));
  }

  void otherAnswersShowNothing() {
    LoopbackServer server({{"/update_p.asp", Page("nothing new")}});
    ServeVendor(server);
    RunUpdate();
    QVERIFY(tc_->ui->infos.isEmpty());
  }

  void signedProgramWaitsForTheExitAndTheProgramEnds() {
    const std::string program = Pattern(200000);
    LoopbackServer files({{"/dl/wexur", Page(program)}, {"/dl/wexur.sig", Page(vendor_.Sign(program))}});
    LoopbackServer server({{"/update_p.asp", Page(files.Base() + "/dl/wexur\r\n")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("升级完成|程序将重启（如未重启，请手动运行）")});
    QCOMPARE(endCalls_, 1);
    QCOMPARE(ReadAll(PendingProgramPath()), QByteArray::fromStdString(program));
    // The bar stands 100 short of the end.
    QCOMPARE(barMax_, 200000);
    QCOMPARE(barValue_, 200000 - 100);
    const auto targets = files.Targets();
    QCOMPARE(targets.size(), std::size_t{2});
    QVERIFY(QString::fromStdString(targets[0]).startsWith(QStringLiteral("/dl/wexur?%7b")));
    QVERIFY(QString::fromStdString(targets[1]).startsWith(QStringLiteral("/dl/wexur.sig?%7b")));
  }

  void badPackagesAreDeleted_data() {
    QTest::addColumn<bool>("altered");
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("otherKey");
    QTest::newRow("altered") << true << true << false;
    QTest::newRow("unsigned") << false << false << false;
    QTest::newRow("wrong key") << false << true << true;
  }

  void badPackagesAreDeleted() {
    QFETCH(bool, altered);
    QFETCH(bool, signature);
    QFETCH(bool, otherKey);
    const std::string program = Pattern(5000);
    testutil::TestSigner other;
    std::map<std::string, Reply> routes{{"/dl/wexur", Page(altered ? program + "!" : program)}};
    if (signature) routes["/dl/wexur.sig"] = Page((otherKey ? other : vendor_).Sign(program));
    LoopbackServer files(routes);
    LoopbackServer server({{"/update_p.asp", Page(files.Base() + "/dl/wexur")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("提示|未完成升级。")});
    QCOMPARE(endCalls_, 0);
    QVERIFY(!QFile::exists(PendingProgramPath()));
    QVERIFY(!QFile::exists(PendingProgramPath() + QStringLiteral(".sig")));
  }

  void cancelStopsTheDownloadAndClosesTheWindow() {
    const std::string program = Pattern(8000);
    Reply slow = {{Head(200, "OK", program.size()) + program.substr(0, 1000), 0ms}};
    for (std::size_t at = 1000; at < program.size(); at += 1000) slow.push_back({program.substr(at, 1000), 500ms});
    LoopbackServer files({{"/dl/wexur", slow}, {"/dl/wexur.sig", Page(vendor_.Sign(program))}});
    LoopbackServer server({{"/update_p.asp", Page(files.Base() + "/dl/wexur")}});
    ServeVendor(server);
    QPointer<UpdateWindow> window;
    RunUpdate([&window](UpdateWindow& d) {
      window = &d;
      QTimer::singleShot(800, &d, [&d] { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); });
    });
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("提示|未完成升级。")});
    QVERIFY(!QFile::exists(PendingProgramPath()));
    QCOMPARE(endCalls_, 0);
    QTRY_VERIFY(!window || !window->isVisible());
  }

  void freshTimetableIsKeptForTheNextStart_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("signature");
    QTest::addColumn<bool>("kept");
    QTest::newRow("newer, signed") << "2030.01.01" << true << true;
    QTest::newRow("newer, unsigned") << "2030.01.01" << false << false;
    QTest::newRow("older, signed") << "2000.01.01" << true << false;
  }

  void freshTimetableIsKeptForTheNextStart() {
    QFETCH(QString, version);
    QFETCH(bool, signature);
    QFETCH(bool, kept);
    std::string text = kTimetable;
    text.replace(0, text.find('\n'), version.toStdString());
    const std::string timetable = testutil::PackReadable(text);
    std::map<std::string, Reply> routes{{"/dl/t.res", Page(timetable)}};
    if (signature) routes["/dl/t.res.sig"] = Page(vendor_.Sign(timetable));
    LoopbackServer files(routes);
    LoopbackServer server(
        {{"/update_p.asp", Page("info" + testutil::G("程序已是最新") + "\r\ntimetable " + files.Base() + "/dl/t.res\r\n")}});
    ServeVendor(server);
    RunUpdate();
    QStringList expected{QStringLiteral("Velto时刻表在线升级提示|程序已是最新")};
    // An older timetable is no news and no failure.
    if (kept) expected << QStringLiteral("提示|新时刻表已下载，下次启动时使用。");
    else if (!signature) expected << QStringLiteral("提示|未完成升级。");
    QCOMPARE(tc_->ui->infos, expected);
    QCOMPARE(QFile::exists(DownloadedTimetablePath()), kept);
    QCOMPARE(QFile::exists(DownloadedTimetablePath() + QStringLiteral(".sig")), kept);
    if (kept) QCOMPARE(ReadAll(DownloadedTimetablePath()), QByteArray::fromStdString(timetable));
    // Nothing else stays in the data folder.
    QStringList left = QDir(UpdateDataFolder()).entryList(QDir::Files);
    left.removeAll(QStringLiteral("timetable.res"));
    left.removeAll(QStringLiteral("timetable.res.sig"));
    QCOMPARE(left, QStringList());
    QCOMPARE(endCalls_, 0);
  }

  void replacementAtExitRunsOnlyForAVerifiedPackage() {
    QTemporaryDir dir;
    const QString program = dir.path() + QStringLiteral("/wexur");
    const std::string bytes = "#!/bin/sh\nexit 0\n";
    QStringList scripts;
    auto start = [&scripts](const QString& script) { scripts << script; };

    // Nothing waiting: nothing to do; a stray signature goes.
    Write(PendingProgramPath() + QStringLiteral(".sig"), "stray");
    RunPendingReplacement(tc_->ctx, program, start);
    QVERIFY(scripts.isEmpty());
    QVERIFY(!QFile::exists(PendingProgramPath() + QStringLiteral(".sig")));

    // A package that no longer verifies is deleted, nothing started.
    Write(PendingProgramPath(), bytes);
    Write(PendingProgramPath() + QStringLiteral(".sig"), vendor_.Sign(bytes + "x"));
    RunPendingReplacement(tc_->ctx, program, start);
    QVERIFY(scripts.isEmpty());
    QVERIFY(!QFile::exists(PendingProgramPath()));

    // A verified one: the companion script for this program and package.
    Write(PendingProgramPath(), bytes);
    Write(PendingProgramPath() + QStringLiteral(".sig"), vendor_.Sign(bytes));
    RunPendingReplacement(tc_->ctx, program, start);
    QCOMPARE(scripts.size(), 1);
    tt::ReplacementPlan plan;
    plan.programPath = QFile::encodeName(program).toStdString();
    plan.packagePath = QFile::encodeName(PendingProgramPath()).toStdString();
    plan.processId = static_cast<long>(QCoreApplication::applicationPid());
    QCOMPARE(ReadAll(scripts[0]), QByteArray::fromStdString(tt::ReplacementScript(plan)));
    QVERIFY(QFile::exists(PendingProgramPath()));
  }
};

QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
