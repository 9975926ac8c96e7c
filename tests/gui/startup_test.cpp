#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "file_util.h"

#include "output/export.h"
#include "platform/local_pages.h"
#include "platform/text_codec.h"
#include "platform/timetable_loader.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "windows/main_window.h"

namespace {



QByteArray Embedded(const char* name) {
  const std::string_view page = tt::EmbeddedResource("TXT", name);
  return QByteArray(page.data(), static_cast<qsizetype>(page.size()));
}

// The tips page as embedded, with `named` where the timetable is named.
QByteArray TipsPage(const std::string& named) {
  std::string html(tt::EmbeddedResource("TXT", "HTML"));
  const auto at = html.find("%TTVER%");
  if (at != std::string::npos) html.replace(at, 7, named);
  return QByteArray::fromStdString(html);
}

}  // namespace

class StartupTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  // Two runs side by side each write their own pages, naming their own
  // timetable; the folder goes with the run.
  void eachRunWritesItsOwnPages() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    AppContext ctx;
    MainWindow w(ctx);
    QCOMPARE(w.VersionLabel()->text(), QStringLiteral("版本"));
    std::vector<std::unique_ptr<LocalPages>> runs;
    for (const char* version : {"v1.0", "v2.0"}) {
      runs.push_back(std::make_unique<LocalPages>(dir.path()));
      AppContext fresh;
      LoadTimetable(fresh.db, testutil::PackReadable(std::string(version) + "\n#\nd\n#\nA a\nB b\n#\nK1|t|Q|A 01:00 01:00 0 B 02:00 02:00 9|00000\n"),
                    runs.back().get(), w.VersionLabel());
      QVERIFY(fresh.db.Ready());
    }
    QVERIFY(runs[0]->Folder() != runs[1]->Folder());
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const QString folder = runs[i]->Folder();
      QVERIFY(folder.startsWith(dir.path() + QLatin1Char('/')));
      QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
               QFileDevice::Permissions());
      // The pages, and the run's mark on its folder.
      QCOMPARE(QDir(folder).entryList(QDir::Files),
               (QStringList{QStringLiteral("owner"), QStringLiteral("vtpiao.htm"), QStringLiteral("wexurhtm.htm")}));
      // The tips page as embedded, naming the timetable's version.
      QCOMPARE(ReadAll(folder + QStringLiteral("wexurhtm.htm")), TipsPage(i == 0 ? "v1.0" : "v2.0"));
      QCOMPARE(ReadAll(folder + QStringLiteral("vtpiao.htm")), Embedded("HTML2"));
    }
    // The label is updated on the GUI thread, after the loader returned.
    QTRY_COMPARE(w.VersionLabel()->text(), QStringLiteral("版本：v2.0"));
    const QString first = runs[0]->Folder();
    runs.clear();
    QVERIFY(!QFileInfo::exists(first));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }

  // A version with markup goes into the tips page escaped and onto the
  // label as text.
  void versionTextStaysText_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("plain") << "2023.12.15";
    QTest::newRow("markup") << R"(2099.9<script>alert(1)</script><input id="VtMsg" value="VtMsg<|>9<|>x<|>VTUP">)";
    QTest::newRow("entity") << "2099 &amp; <b>bold</b>";
  }

  void versionTextStaysText() {
    QFETCH(QString, version);
    QTemporaryDir dir;
    LocalPages pages(dir.path());
    AppContext ctx;
    MainWindow w(ctx);
    const std::string gbk = ToGbk(version);
    LoadTimetable(ctx.db, testutil::PackReadable(gbk + "\n#\nd\n#\nA a\nB b\n#\nK1|t|Q|A 01:00 01:00 0 B 02:00 02:00 9|00000\n"),
                  &pages, w.VersionLabel());
    QCOMPARE(ReadAll(pages.Folder() + QStringLiteral("wexurhtm.htm")), TipsPage(tt::HtmlEscape(gbk)));
    QTRY_COMPARE(w.VersionLabel()->text(), QStringLiteral("版本：") + version);
    QCOMPARE(w.VersionLabel()->textFormat(), Qt::PlainText);
  }

  void failedLoadKeepsLabel() {
    QTemporaryDir dir;
    LocalPages pages(dir.path());
    AppContext ctx;
    MainWindow w(ctx);
    LoadTimetable(ctx.db, "not a resource", &pages, w.VersionLabel());
    QCoreApplication::processEvents();
    QCOMPARE(w.VersionLabel()->text(), QStringLiteral("版本"));
    QVERIFY(ctx.db.Ready());
    QCOMPARE(ctx.db.TrainCount(), 0);
    // The tips page says that no timetable loaded.
    QCOMPARE(ReadAll(pages.Folder() + QStringLiteral("wexurhtm.htm")), TipsPage(ToGbk(QStringLiteral("未能载入"))));
  }

  // What others may have put where the pages once were (a link to a file of
  // the user's, a page of their own) changes nothing, and no place for the
  // pages at all does not stop the timetable from loading.
  void pagesNeverHarmTheLoad_data() {
    QTest::addColumn<QString>("planted");
    QTest::newRow("link at the old page path") << "link";
    QTest::newRow("foreign page at the old page path") << "foreign";
    QTest::newRow("no folder for the pages") << "none";
  }

  void pagesNeverHarmTheLoad() {
    QFETCH(QString, planted);
    QTemporaryDir temp, runtime, victimDir;
    const QByteArray oldTemp = qgetenv("TMPDIR"), oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString victim = victimDir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(WriteAll(victim, "the user's own notes"));
    const QByteArray foreign = "<html><title>2007</title><input id=VtMsg value=\"VtMsg<|>x<|>theirs<|>VTUP\"></html>";
    for (const QString& base : {temp.path(), runtime.path()}) {
      if (planted == "link") {
        QVERIFY(QFile::link(victim, base + QStringLiteral("/wexurhtm.htm")));
        QVERIFY(QFile::link(victim, base + QStringLiteral("/vtpiao.htm")));
      } else if (planted == "foreign") {
        QVERIFY(WriteAll(base + QStringLiteral("/wexurhtm.htm"), foreign.toStdString()));
        QVERIFY(WriteAll(base + QStringLiteral("/vtpiao.htm"), foreign.toStdString()));
      }
    }
    {
      auto pages = planted == "none" ? std::make_unique<LocalPages>(QStringLiteral("/nonexistent/folder"))
                                     : std::make_unique<LocalPages>();
      AppContext ctx;
      MainWindow w(ctx);
      auto* t = new TimetableLoader(ctx.db, w.VersionLabel());
      t->SetLocalPages(pages.get());
      QSignalSpy done(t, &QThread::finished);
      t->start();
      QVERIFY(done.wait(20000));
      QVERIFY(ctx.db.TrainCount() > 0);
      QTRY_VERIFY(w.VersionLabel()->text().startsWith(QStringLiteral("版本：")));
      if (planted == "none") {
        QVERIFY(pages->Folder().isEmpty());
      } else {
        // This run's own folder, under the runtime folder.
        QVERIFY(pages->Folder().startsWith(runtime.path() + QLatin1Char('/')));
        QCOMPARE(ReadAll(pages->Folder() + QStringLiteral("vtpiao.htm")), Embedded("HTML2"));
      }
    }
    QCOMPARE(ReadAll(victim), QByteArray("the user's own notes"));
    for (const QString& base : {temp.path(), runtime.path()}) {
      if (planted == "foreign") QCOMPARE(ReadAll(base + QStringLiteral("/wexurhtm.htm")), foreign);
      if (planted == "link") QCOMPARE(QFileInfo(base + QStringLiteral("/wexurhtm.htm")).symLinkTarget(), victim);
    }
    qputenv("TMPDIR", oldTemp);
    if (oldRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
    else qputenv("XDG_RUNTIME_DIR", oldRuntime);
  }

  void closeWaitsForTheLoader() {
    AppContext ctx;
    MainWindow w(ctx);
    w.show();
    QVERIFY(!w.close());  // still loading: the window stays
    QVERIFY(w.isVisible());
    ctx.db.SetReady();
    QVERIFY(w.close());
  }

  // wexur --timetable FILE: the file is loaded instead of the embedded
  // timetable; one that cannot be read is reported, naming it.
  void threadLoadsATimetableFileOrSaysItCannotBeRead() {
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/good.res");
    const std::string bytes =
        testutil::PackReadable("t-file\n#\nd\n#\nA a\nB b\n#\nK1|t|Q|A 01:00 01:00 0 B 02:00 02:00 9|00000\n");
    {
      QFile f(good);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const QString broken = dir.path() + QStringLiteral("/broken.res");
    {
      QFile f(broken);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(bytes.data(), static_cast<qint64>(bytes.size()) - 1);  // its last byte missing
    }
    struct Case {
      QString file;
      bool loads;
    };
    // Not one: a file cut short, none there, a folder, a device that never ends.
    for (const Case& c : {Case{good, true}, Case{broken, false}, Case{dir.path() + QStringLiteral("/none.res"), false},
                          Case{dir.path(), false}, Case{QStringLiteral("/dev/zero"), false}}) {
      AppContext ctx;
      MainWindow w(ctx);
      auto* t = new TimetableLoader(ctx.db, w.VersionLabel());
      t->SetTimetableFile(c.file);
      QString message;
      t->onFailed = [&message](const QString& m) { message = m; };
      QSignalSpy done(t, &QThread::finished);
      t->start();
      QVERIFY(done.wait(10000));
      QVERIFY(ctx.db.Ready());
      QCOMPARE(ctx.db.TrainCount(), c.loads ? 1 : 0);
      if (c.loads) {
        QTRY_COMPARE(w.VersionLabel()->text(), QStringLiteral("版本：t-file"));
        QCoreApplication::processEvents();
        QVERIFY(message.isEmpty());
      } else {
        QTRY_VERIFY(message.startsWith(QStringLiteral("时刻表无法读取：") + c.file + QLatin1Char('\n')));
        QCOMPARE(w.VersionLabel()->text(), QStringLiteral("版本"));
      }
    }
  }

  void threadLoadsEmbeddedTimetable() {
    AppContext ctx;
    MainWindow w(ctx);
    auto* t = new TimetableLoader(ctx.db, w.VersionLabel());
    QSignalSpy done(t, &QThread::finished);
    t->start();
    QVERIFY(done.wait(10000));
    QVERIFY(ctx.db.Ready());
    QVERIFY(ctx.db.TrainCount() > 0);
    QTRY_VERIFY(w.VersionLabel()->text().startsWith(QStringLiteral("版本：")));
  }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
