#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/timetable_loader.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "windows/main_window.h"

class StartupTest final : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void loadWritesPagesAndPostsVersion() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tmp = dir.path() + QLatin1Char('/');
    AppContext ctx;
    MainWindow w(ctx);
    QCOMPARE(w.VersionLabel()->text(), QStringLiteral("版本"));

    // Twice in a row, as two starts would: one copy of each page, with the
    // bytes of the resource.
    for (int run = 0; run < 2; ++run) {
      AppContext fresh;
      LoadTimetable(fresh.db,
                    testutil::PackReadable("v1.0\n#\nd\n#\nA a\nB b\n#\nK1|t|Q|A 01:00 01:00 0 B 02:00 02:00 9|00000\n"),
                    tmp, w.VersionLabel());
      QVERIFY(fresh.db.Ready());
    }
    QDir d(tmp);
    QCOMPARE(d.entryList(QDir::Files).size(), 2);
    QFile page(tmp + QStringLiteral("wexurhtm.htm"));
    QVERIFY(page.open(QIODevice::ReadOnly));
    // The tips page as embedded, naming the timetable's version.
    std::string html(tt::EmbeddedResource("TXT", "HTML"));
    const auto at = html.find("%TTVER%");
    QVERIFY(at != std::string::npos);
    html.replace(at, 7, "v1.0");
    QCOMPARE(page.readAll(), QByteArray(html.data(), static_cast<qsizetype>(html.size())));
    QVERIFY(QFile::exists(tmp + QStringLiteral("vtpiao.htm")));

    // The label is updated on the GUI thread, after the loader returned.
    QTRY_COMPARE(w.VersionLabel()->text(), QStringLiteral("版本：v1.0"));
  }

  void failedLoadKeepsLabel() {
    QTemporaryDir dir;
    AppContext ctx;
    MainWindow w(ctx);
    LoadTimetable(ctx.db, "not a resource", dir.path() + QLatin1Char('/'), w.VersionLabel());
    QCoreApplication::processEvents();
    QCOMPARE(w.VersionLabel()->text(), QStringLiteral("版本"));
    QVERIFY(ctx.db.Ready());
    QCOMPARE(ctx.db.TrainCount(), 0);
  }

  void unwritableTempDirFailsTheLoad() {
    AppContext ctx;
    MainWindow w(ctx);
    LoadTimetable(ctx.db, testutil::PackReadable("v\n#\nd\n"), QStringLiteral("/nonexistent/dir/"),
                  w.VersionLabel());
    QCoreApplication::processEvents();
    QCOMPARE(w.VersionLabel()->text(), QStringLiteral("版本"));
    QVERIFY(ctx.db.Ready());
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
    for (const Case& c : {Case{good, true}, Case{broken, false}, Case{dir.path() + QStringLiteral("/none.res"), false}}) {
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
