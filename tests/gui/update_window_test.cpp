// The update window against real servers on 127.0.0.1: the vendor's check
// over HTTP, packages and their signed statements over HTTPS (a certificate
// made for the test). A program or timetable is kept only when its statement
// verifies, names the kind asked for and a newer version, and the package
// matches it; every refusal says why and leaves nothing behind. Also: the
// update's news as plain text with links, Escape and the cancel button, a
// packaged copy left to its package manager, and the replacement at exit.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "file_util.h"

#include "fake_web_pane.h"
#include "gui_test_util.h"
#include "loopback_server.h"
#include "online/install_location.h"
#include "online/package.h"
#include "online/replace.h"
#include "platform/clock.h"
#include "platform/text_codec.h"
#include "signing_util.h"
#include "tls_loopback.h"
#include "widgets/flat_button.h"
#include "windows/main_window.h"
#include "windows/update_window.h"
#include "windows/web_channels.h"

using namespace loopback;
using namespace std::chrono_literals;
using tt::PackageKind;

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



// A timetable resource of this test's timetable with another version.
std::string TimetableOfVersion(const std::string& version) {
  std::string text = kTimetable;
  text.replace(0, text.find('\n'), version);
  return testutil::PackReadable(text);
}

QString NotDone(const char* reason) { return QStringLiteral("提示|未完成升级。\n") + QString::fromUtf8(reason); }

}  // namespace

class UpdateWindowTest final : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TestContext> tc_;
  std::unique_ptr<FakePanes> panes_;
  std::unique_ptr<MainWindow> w_;
  testutil::TestSigner vendor_;
  SelfSigned tls_;
  int endCalls_ = 0;
  // Progress bar at the end of the run.
  int barMax_ = -1, barValue_ = -1;
  QString barText_;

  // Opens the update window with "在线升级", presses "开始升级" there and, if
  // given, runs `before` first (with the window) and `during` while the
  // update runs; then closes the window.
  void RunUpdate(std::function<void(UpdateWindow&)> before = {}, std::function<void(UpdateWindow&)> during = {}) {
    w_->Web()->updateWindowHookForTest = [this, before, during](UpdateWindow& d) {
      if (before) before(d);
      QPointer<UpdateWindow> dlg(&d);
      QTimer::singleShot(0, &d, [this, dlg, during] {
        QVERIFY(dlg->UpdatePanel()->isVisible());
        if (during) during(*dlg);
        QTest::mouseClick(dlg->StartButton(), Qt::LeftButton);
        if (!dlg) return;
        barMax_ = dlg->ProgressBar()->maximum();
        barValue_ = dlg->ProgressBar()->value();
        barText_ = dlg->ProgressBar()->text();
        QVERIFY(dlg->StartButton()->isEnabled());
        dlg->reject();
      });
    };
    QTest::mouseClick(w_->findChild<FlatButton*>(QStringLiteral("updateChannelButton")), Qt::LeftButton);
  }

  void ServeVendor(const LoopbackServer& server) { tc_->ctx.hosts.vendor = server.Base(); }

  // A server of packages over HTTPS.
  std::unique_ptr<LoopbackServer> Files(std::map<std::string, Reply> routes) {
    return std::make_unique<LoopbackServer>(std::move(routes), tls_.Wrap(), true);
  }

  // What is left in the data folder.
  QStringList DataFiles() const { return QDir(UpdateDataFolder()).entryList(QDir::Files); }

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
    tc_->ctx.fetchOptions.caFile = tls_.CertFile();
    w_ = std::make_unique<MainWindow>(tc_->ctx);
    w_->Web()->LocalPagesTimer()->stop();  // the refresh of the local pages is no part of an update: no tick meets one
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

  // ------------------------------------------------------------ the check

  // A check that ends without an update: no answer from the vendor's
  // server (the message says why), or an answer of no known kind (nothing
  // to say). Nothing is fetched or kept, the program goes on.
  void checkWithoutAnswerSaysWhy_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("nothing listens") << "closed" << QStringList{NotDone("连不上升级服务器，请检查网络连接后再试。")};
    QTest::newRow("error page") << "500" << QStringList{NotDone("升级服务器出错（HTTP 500），请稍后再试。")};
    QTest::newRow("trickle past the deadline") << "trickle" << QStringList{NotDone("升级服务器没有及时应答，请稍后再试。")};
    QTest::newRow("answer of no known kind") << "other" << QStringList{};
  }

  void checkWithoutAnswerSaysWhy() {
    QFETCH(QString, server);
    QFETCH(QStringList, messages);
    Reply trickle = {{Head(200, "OK", 400), 0ms}};
    for (int i = 0; i < 400; ++i) trickle.push_back({"i", 20ms});
    LoopbackServer vendor({{"/update_p.asp", server == "500"     ? Page("<html>oops</html>", 500, "Server Error")
                                             : server == "other" ? Page("nothing new")
                                                                 : trickle}});
    if (server == "closed") tc_->ctx.hosts.vendor = ClosedAddress();
    else ServeVendor(vendor);
    // The user's fetches end at their deadline, however slowly the server sends.
    tc_->ctx.fetchOptions.deadlineSeconds = 1;
    RunUpdate();
    QCOMPARE(tc_->ui->infos, messages);
    QCOMPARE(w_->findChild<QPushButton*>(QStringLiteral("aboutButton"))->text(), QStringLiteral("关  于"));
    QCOMPARE(DataFiles(), QStringList());
    QCOMPARE(endCalls_, 0);
  }

  // The news of the vendor as plain text; while the check waits, the bar
  // says so; the check carries the timetable's version and a request key.
  void infoAnswerIsShownAndTheCheckCarriesVersionAndKey() {
    const std::string news = "  info" + testutil::G("已是最新版本 <b>见</b> https://www.wexur.org/new") + "  \r\n";
    LoopbackServer server({{"/update_p.asp", {{Head(200, "OK", news.size()) + news, 600ms}}}});
    ServeVendor(server);
    QString waiting;
    RunUpdate({}, [&waiting](UpdateWindow& d) {
      QTimer::singleShot(200, &d, [&waiting, &d] { waiting = d.ProgressBar()->text(); });
    });
    QCOMPARE(waiting, QStringLiteral("正在连接…"));
    QCOMPARE(barText_, QStringLiteral("0%"));  // connected: no longer waiting
    QCOMPARE(tc_->ui->infos,
             QStringList{QStringLiteral("Velto时刻表在线升级提示|已是最新版本 <b>见</b> https://www.wexur.org/new")});
    QCOMPARE(tc_->ui->linked.size(), 1);
    const auto targets = server.Targets();
    QCOMPARE(targets.size(), std::size_t{1});
    const QString target = QString::fromStdString(targets[0]);
    QVERIFY2(QRegularExpression(QStringLiteral("^/update_p\\.asp\\?V=2014\\.09\\.01&n=%7b[0-9A-F]{8}-[0-9A-F]{4}-"
                                               "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}%7d$"))
                 .match(target)
                 .hasMatch(),
             qPrintable(target));
  }

  // The text of a message with links: all of it escaped, only http and https
  // addresses linked, to their encoded form.
  void newsTextBecomesSafeHtml_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("address in a sentence") << "见 https://www.wexur.org/new。"
                                           << "见 <a href=\"https://www.wexur.org/new\">https://www.wexur.org/new</a>。";
    QTest::newRow("address before a full stop") << "see http://a.example/x." << "see <a href=\"http://a.example/x\">http://a.example/x</a>.";
    QTest::newRow("query with ampersand") << "https://a.example/?a=1&b=2"
                                          << "<a href=\"https://a.example/?a=1&amp;b=2\">https://a.example/?a=1&amp;b=2</a>";
    QTest::newRow("markup") << "<script>alert(1)</script><a href=\"file:///etc\">x</a>"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;&lt;a href=&quot;file:///etc&quot;&gt;x&lt;/a&gt;";
    QTest::newRow("file address") << "file:///etc/passwd" << "file:///etc/passwd";
    QTest::newRow("script address") << "javascript:alert(1)" << "javascript:alert(1)";
    QTest::newRow("no host") << "http:// 北京" << "http:// 北京";
    QTest::newRow("lines") << "一\n二" << "一<br>二";
  }

  void newsTextBecomesSafeHtml() {
    QFETCH(QString, text);
    QFETCH(QString, html);
    QCOMPARE(LinkedTextHtml(text), html);
  }

  // The real message box: rich text made by LinkedTextHtml, links not
  // followed by the box itself; Escape closes it.
  void newsBoxOpensNoLinkOfItsOwn() {
    QtUiServices ui;
    QString shown;
    bool followsLinks = true;
    Qt::TextFormat format = Qt::AutoText;
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box);
      auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      QVERIFY(label);
      shown = label->text();
      format = label->textFormat();
      followsLinks = label->openExternalLinks();
      QTest::keyClick(box, Qt::Key_Escape);
    });
    const QString text = QStringLiteral("<i>x</i> https://www.wexur.org/new");
    ui.InformWithLinks(w_.get(), QStringLiteral("Velto时刻表在线升级提示"), text);
    QCOMPARE(shown, LinkedTextHtml(text));
    QCOMPARE(format, Qt::RichText);
    QVERIFY(!followsLinks);
    QVERIFY(!QApplication::activeModalWidget());
  }

  // ------------------------------------------------------------ a new program

  void statedProgramWaitsForTheExitAndTheProgramEnds() {
    const std::string program = Pattern(200000);
    auto files = Files({{"/dl/wexur", Page(program)},
                        {"/dl/wexur.statement", Page(vendor_.Statement(PackageKind::kProgram, "99.0", program))}});
    LoopbackServer server({{"/update_p.asp", Page(files->Base() + "/dl/wexur\r\n")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("升级完成|程序将重启（如未重启，请手动运行）")});
    QCOMPARE(endCalls_, 1);
    QCOMPARE(ReadAll(PendingProgramPath()), QByteArray::fromStdString(program));
    QVERIFY(QFile::exists(PendingProgramPath() + QStringLiteral(".statement")));
    // The bar stands 100 short of the end.
    QCOMPARE(barMax_, 200000);
    QCOMPARE(barValue_, 200000 - 100);
    // The statement first, then the package, each with the request key.
    const auto targets = files->Targets();
    QCOMPARE(targets.size(), std::size_t{2});
    QVERIFY(QString::fromStdString(targets[0]).startsWith(QStringLiteral("/dl/wexur.statement?%7b")));
    QVERIFY(QString::fromStdString(targets[1]).startsWith(QStringLiteral("/dl/wexur?%7b")));
  }

  // A program that does not qualify leaves nothing behind, and the message
  // says why; a program already waiting stays.
  void refusedProgramsLeaveNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("waiting");  // a program 50.0 waits already
    QTest::newRow("timetable statement") << "wrong kind" << NotDone("升级包的种类与所需的不符，已拒绝。") << false;
    QTest::newRow("older version") << "older" << NotDone("升级包不比正在使用的版本新，已拒绝。") << false;
    QTest::newRow("this version") << "same" << NotDone("升级包不比正在使用的版本新，已拒绝。") << false;
    QTest::newRow("older than the waiting one") << "under waiting" << NotDone("升级包不比正在使用的版本新，已拒绝。") << true;
    QTest::newRow("wrong hash") << "wrong hash" << NotDone("下载的升级包与签名声明不符，已删除。") << false;
    QTest::newRow("other key") << "other key" << NotDone("升级包的签名声明不是厂商签署的，已拒绝。") << false;
    QTest::newRow("no statement") << "no statement" << NotDone("升级包没有下载完整，请检查网络连接后再试。") << false;
    QTest::newRow("http address") << "http" << NotDone("升级包不是通过 https 提供的，已拒绝。") << false;
    QTest::newRow("https to http") << "redirect" << NotDone("升级包不是通过 https 提供的，已拒绝。") << true;
  }

  void refusedProgramsLeaveNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(bool, waiting);
    const std::string program = Pattern(5000);
    const std::string waitingProgram = Pattern(3000);
    if (waiting) {
      QVERIFY(WriteAll(PendingProgramPath(), waitingProgram));
      QVERIFY(WriteAll(PendingProgramPath() + QStringLiteral(".statement"),
            vendor_.Statement(PackageKind::kProgram, "50.0", waitingProgram)));
    }
    testutil::TestSigner other;
    const std::string version = kind == "older"           ? "0.0.1"
                                : kind == "same"          ? std::string(tt::RunningProgramVersion())
                                : kind == "under waiting" ? "49.0"
                                                          : "99.0";
    const std::string statement =
        kind == "wrong kind"  ? vendor_.Statement(PackageKind::kTimetable, version, program)
        : kind == "wrong hash" ? vendor_.Statement(PackageKind::kProgram, version, program + "x")
        : kind == "other key"  ? other.Statement(PackageKind::kProgram, version, program)
                               : vendor_.Statement(PackageKind::kProgram, version, program);
    LoopbackServer plain({{"/dl/wexur", Page(program)}, {"/dl/wexur.statement", Page(statement)}});
    std::map<std::string, Reply> routes{{"/dl/wexur", Page(program)}};
    if (kind == "redirect") routes["/dl/wexur.statement"] = Redirect(plain.Base() + "/dl/wexur.statement");
    else if (kind != "no statement") routes["/dl/wexur.statement"] = Page(statement);
    auto files = Files(routes);
    LoopbackServer server({{"/update_p.asp", Page((kind == "http" ? plain.Base() : files->Base()) + "/dl/wexur")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{message});
    QCOMPARE(endCalls_, 0);
    // Nothing went over plain http; the package itself was never asked for
    // when its statement did not qualify.
    QVERIFY(plain.Targets().empty());
    if (kind != "wrong hash")
      for (const std::string& t : files->Targets()) QVERIFY(t.starts_with("/dl/wexur.statement"));
    if (waiting) {
      QCOMPARE(ReadAll(PendingProgramPath()), QByteArray::fromStdString(waitingProgram));
      QCOMPARE(DataFiles(), (QStringList{QStringLiteral("wexurnj"), QStringLiteral("wexurnj.statement")}));
    } else {
      QCOMPARE(DataFiles(), QStringList());
    }
  }

  // Without the vendor's key (the placeholder of a build that keeps it)
  // nothing is fetched.
  void buildWithoutUpdateKeyAcceptsNothing() {
    tc_->ctx.updateKey = tt::PublicKey{};
    auto files = Files({});
    LoopbackServer server({{"/update_p.asp", Page(files->Base() + "/dl/wexur")}});
    ServeVendor(server);
    RunUpdate();
    QCOMPARE(tc_->ui->infos, QStringList{NotDone("本程序没有厂商的升级公钥，不接受任何升级包。")});
    QVERIFY(files->Targets().empty());
  }

  // A copy the package manager installed, or one whose file cannot be
  // found, is not replaced: the window says so and fetches nothing.
  void packagedCopyIsLeftToThePackageManager_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("system folder") << "/usr/bin/env";
    QTest::newRow("no such file") << "/nonexistent/wexur";
  }

  void packagedCopyIsLeftToThePackageManager() {
    QFETCH(QString, program);
    const QByteArray before = ReadAll(program);
    auto files = Files({});
    LoopbackServer server({{"/update_p.asp", Page(files->Base() + "/dl/wexur")}});
    ServeVendor(server);
    RunUpdate([program](UpdateWindow& d) { d.programPath = program; });
    const std::string why = tt::WhyProgramIsNotReplaced(program.toStdString());
    QVERIFY(!why.empty());
    QCOMPARE(tc_->ui->infos, QStringList{QStringLiteral("提示|") + FromGbk(why)});
    QVERIFY(tc_->ui->infos.first().contains(program));
    QVERIFY(files->Targets().empty());
    QCOMPARE(DataFiles(), QStringList());
    QCOMPARE(ReadAll(program), before);
    QCOMPARE(endCalls_, 0);
  }

  // The cancel button, the close image and Escape stop a running download:
  // its connection ends, nothing stays, the window closes.
  void cancelStopsTheDownloadAndClosesTheWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel button") << "button";
    QTest::newRow("close image") << "close";
    QTest::newRow("Escape") << "escape";
  }

  void cancelStopsTheDownloadAndClosesTheWindow() {
    QFETCH(QString, how);
    const std::string program = Pattern(8000);
    Reply slow = {{Head(200, "OK", program.size()) + program.substr(0, 1000), 0ms}};
    for (std::size_t at = 1000; at < program.size(); at += 1000) slow.push_back({program.substr(at, 1000), 2000ms});
    auto files = Files({{"/dl/wexur", slow},
                        {"/dl/wexur.statement", Page(vendor_.Statement(PackageKind::kProgram, "99.0", program))}});
    LoopbackServer server({{"/update_p.asp", Page(files->Base() + "/dl/wexur")}});
    ServeVendor(server);
    QPointer<UpdateWindow> window;
    bool cancelledWhileRunning = false;
    RunUpdate({}, [&](UpdateWindow& d) {
      window = &d;
      QTimer::singleShot(800, &d, [&d, how, &cancelledWhileRunning] {
        if (how == "button") QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        else if (how == "close") QTest::mouseClick(d.CloseButton(), Qt::LeftButton);
        else QTest::keyClick(&d, Qt::Key_Escape);
        cancelledWhileRunning = d.Running() && d.CancelRequested();
      });
    });
    QVERIFY(cancelledWhileRunning);
    QCOMPARE(tc_->ui->infos, QStringList{NotDone("升级已取消。")});
    QCOMPARE(DataFiles(), QStringList());
    QCOMPARE(endCalls_, 0);
    QTRY_VERIFY(!window || !window->isVisible());
  }

  // ------------------------------------------------------------ a fresh timetable

  // Kept only when it is newer than the one in use and the one waiting
  // (no rollback); a refusal for another reason says why.
  void freshTimetableIsKeptForTheNextStart_data() {
    QTest::addColumn<QString>("version");     // the offered timetable's
    QTest::addColumn<QString>("kind");        // what the statement says
    QTest::addColumn<QString>("waitingVersion");  // a timetable already waiting, or none
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("message");     // after the news; empty: none
    QTest::newRow("newer") << "2030.01.01" << "timetable" << "" << true << "提示|新时刻表已下载，下次启动时使用。";
    QTest::newRow("older") << "2000.01.01" << "timetable" << "" << false << "";
    QTest::newRow("the one in use") << "2014.09.01" << "timetable" << "" << false << "";
    QTest::newRow("older than the waiting one") << "2030.01.01" << "timetable" << "2099.01.01" << false << "";
    QTest::newRow("newer than the waiting one") << "2099.01.01" << "timetable" << "2030.01.01" << true
                                                << "提示|新时刻表已下载，下次启动时使用。";
    QTest::newRow("program statement") << "2030.01.01" << "program" << "" << false
                                       << NotDone("升级包的种类与所需的不符，已拒绝。");
    QTest::newRow("not a timetable") << "" << "timetable" << "" << false << NotDone("下载的时刻表无法读取，已删除。");
  }

  void freshTimetableIsKeptForTheNextStart() {
    QFETCH(QString, version);
    QFETCH(QString, kind);
    QFETCH(QString, waitingVersion);
    QFETCH(bool, kept);
    QFETCH(QString, message);
    std::string waiting;
    if (!waitingVersion.isEmpty()) {
      waiting = TimetableOfVersion(waitingVersion.toStdString());
      QVERIFY(WriteAll(DownloadedTimetablePath(), waiting));
      QVERIFY(WriteAll(DownloadedTimetablePath() + QStringLiteral(".statement"),
            vendor_.Statement(PackageKind::kTimetable, waitingVersion.toStdString(), waiting)));
    }
    const std::string timetable = version.isEmpty() ? Pattern(5000) : TimetableOfVersion(version.toStdString());
    const std::string stated = version.isEmpty() ? "2030.01.01" : version.toStdString();
    auto files = Files({{"/dl/t.res", Page(timetable)},
                        {"/dl/t.res.statement",
                         Page(vendor_.Statement(kind == "program" ? PackageKind::kProgram : PackageKind::kTimetable,
                                                stated, timetable))}});
    LoopbackServer server({{"/update_p.asp", Page("info" + testutil::G("程序已是最新") + "\r\ntimetable " +
                                                  files->Base() + "/dl/t.res\r\n")}});
    ServeVendor(server);
    RunUpdate();
    QStringList expected{QStringLiteral("Velto时刻表在线升级提示|程序已是最新")};
    if (!message.isEmpty()) expected << message;
    QCOMPARE(tc_->ui->infos, expected);
    const std::string inPlace = kept ? timetable : waiting;
    QCOMPARE(ReadAll(DownloadedTimetablePath()), QByteArray::fromStdString(inPlace));
    QCOMPARE(QFile::exists(DownloadedTimetablePath() + QStringLiteral(".statement")), !inPlace.empty());
    // Nothing else stays in the data folder.
    QStringList left = DataFiles();
    left.removeAll(QStringLiteral("timetable.res"));
    left.removeAll(QStringLiteral("timetable.res.statement"));
    QCOMPARE(left, QStringList());
    QCOMPARE(endCalls_, 0);
  }

  // ------------------------------------------------------------ at exit

  void replacementAtExitRunsOnlyForAQualifyingPackage_data() {
    QTest::addColumn<QString>("waiting");  // what waits in the data folder
    QTest::addColumn<QString>("program");  // the running program's file: "own" in a folder of the user's
    QTest::addColumn<bool>("started");
    QTest::newRow("nothing, a stray statement") << "stray statement" << "own" << false;
    QTest::newRow("package that does not match") << "altered" << "own" << false;
    QTest::newRow("not newer than this program") << "old" << "own" << false;
    QTest::newRow("qualifying package") << "good" << "own" << true;
    QTest::newRow("packaged copy of the program") << "good" << "/usr/bin/env" << false;
  }

  void replacementAtExitRunsOnlyForAQualifyingPackage() {
    QFETCH(QString, waiting);
    QFETCH(QString, program);
    QFETCH(bool, started);
    QTemporaryDir dir;
    const QString programPath = program == "own" ? dir.path() + QStringLiteral("/wexur") : program;
    if (program == "own") QVERIFY(WriteAll(programPath, "#!/bin/sh\nexit 1\n"));
    const QByteArray before = ReadAll(programPath);
    const std::string bytes = "#!/bin/sh\nexit 0\n";
    const QString statement = PendingProgramPath() + QStringLiteral(".statement");
    if (waiting == "stray statement") {
      QVERIFY(WriteAll(statement, vendor_.Statement(PackageKind::kProgram, "99.0", bytes)));
    } else {
      QVERIFY(WriteAll(PendingProgramPath(), waiting == "altered" ? bytes + "x" : bytes));
      QVERIFY(WriteAll(statement, vendor_.Statement(PackageKind::kProgram, waiting == "old" ? "0.0.1" : "99.0", bytes)));
    }
    QStringList scripts;
    RunPendingReplacement(tc_->ctx, programPath, [&scripts](const QString& script) { scripts << script; });
    QCOMPARE(scripts.size(), started ? 1 : 0);
    QCOMPARE(ReadAll(programPath), before);
    if (!started) {
      QCOMPARE(DataFiles(), QStringList());
      return;
    }
    tt::ReplacementPlan plan;
    plan.programPath = QFile::encodeName(programPath).toStdString();
    plan.packagePath = QFile::encodeName(PendingProgramPath()).toStdString();
    plan.processId = static_cast<long>(QCoreApplication::applicationPid());
    QCOMPARE(ReadAll(scripts[0]), QByteArray::fromStdString(tt::ReplacementScript(plan)));
    QVERIFY(QFile::exists(PendingProgramPath()));
  }
};

QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
