// The loader at start with a timetable downloaded by the online update: it
// is loaded instead of the embedded one when it matches its signed
// statement, loads and is newer; otherwise it is deleted with its statement
// and the embedded timetable loads. The version label tells which one is in
// use.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include "file_util.h"

#include "online/signature.h"
#include "online/statement.h"
#include "platform/timetable_loader.h"
#include "signing_util.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"

using testutil::SampleTimetableOfVersion;

// Each test writes a downloaded timetable and its statement into dir_, runs the loader through
// Load, then checks the database, the version label and which files are left; vendor_ plays the
// signer whose public key the loader is given.
class DownloadedTimetableTest final : public QObject {
  Q_OBJECT

 private:
  testutil::TestSigner vendor_;
  // Every test uses the same timetable.res path in this folder, so each writes the file it needs
  // before loading.
  QTemporaryDir dir_;

  // Starts the loader as the program does and waits for it.
  void Load(tt::TimetableDb& db, QLabel& label, const QString& downloaded, const QString& file = QString()) {
    auto* loader = new TimetableLoader(db, &label);
    if (!file.isEmpty()) loader->SetTimetableFile(file);
    // The loader is given the vendor's public key, so only statements signed by vendor_ can
    // qualify.
    loader->SetDownloadedTimetable(downloaded, vendor_.PublicKey());
    loader->start();
    QTRY_VERIFY_WITH_TIMEOUT(db.Ready(), 20000);
    // The label starts as 版本 without the colon, so the 版本： prefix shows the loader has written its
    // result, not just that the data is ready.
    QTRY_VERIFY(label.text().startsWith(QStringLiteral("版本：")));
  }

  // The version read straight from the embedded resource is what every rejected download must fall
  // back to.
  std::string EmbeddedVersion() {
    return tt::CheckTimetableResource(tt::EmbeddedResource("TXT", "DUV")).version;
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void newerSignedTimetableIsLoaded() {
    const QString path = dir_.path() + QStringLiteral("/timetable.res");
    const std::string bytes = SampleTimetableOfVersion("9999.01.01");
    QVERIFY(WriteAll(path, bytes));
    QVERIFY(WriteAll(path + QStringLiteral(".statement"), vendor_.Statement(tt::PackageKind::kTimetable, "9999.01.01", bytes)));
    tt::TimetableDb db;
    QLabel label(QStringLiteral("版本"));
    Load(db, label, path);
    QCOMPARE(db.versionText, std::string("9999.01.01"));
    QVERIFY(db.TrainCount() > 0);
    // The （新） mark and the path in the tooltip are what tell a downloaded timetable from the
    // embedded one.
    QCOMPARE(label.text(), QStringLiteral("版本：9999.01.01（新）"));
    QVERIFY(label.toolTip().contains(path));
    QVERIFY(QFile::exists(path));
  }

  void downloadThatDoesNotQualifyIsDeleted_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("altered") << "altered";
    QTest::newRow("no statement") << "no statement";
    QTest::newRow("program statement") << "program";
    QTest::newRow("other key") << "other key";
    QTest::newRow("statement of another version") << "version";
    QTest::newRow("not a timetable") << "garbage";
    QTest::newRow("older") << "older";
  }

  void downloadThatDoesNotQualifyIsDeleted() {
    QFETCH(QString, kind);
    const QString path = dir_.path() + QStringLiteral("/timetable.res");
    // Each kind breaks one condition: the bytes are not a timetable, the timetable is older than
    // the embedded one, or, for the other kinds, a newer sample is spoiled by its statement.
    std::string bytes = kind == "garbage" ? std::string(5000, 'x')
                        : kind == "older"  ? SampleTimetableOfVersion("1999.01.01")
                                           : SampleTimetableOfVersion("9999.01.01");
    // For the version kind the statement names 9999.01.02 while the bytes carry 9999.01.01.
    const std::string version = kind == "older" ? "1999.01.01" : kind == "version" ? "9999.01.02" : "9999.01.01";
    testutil::TestSigner other;
    const std::string statement =
        (kind == "other key" ? other : vendor_)
            .Statement(kind == "program" ? tt::PackageKind::kProgram : tt::PackageKind::kTimetable, version, bytes);
    // The byte is changed after signing, so the statement no longer matches the file.
    if (kind == "altered") bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
    QVERIFY(WriteAll(path, bytes));
    if (kind != "no statement") QVERIFY(WriteAll(path + QStringLiteral(".statement"), statement));
    tt::TimetableDb db;
    QLabel label(QStringLiteral("版本"));
    Load(db, label, path);
    QCOMPARE(db.versionText, EmbeddedVersion());
    QVERIFY(db.TrainCount() > 0);
    QCOMPARE(label.text(), QStringLiteral("版本：") + QString::fromStdString(testutil::U(EmbeddedVersion())));
    QVERIFY(label.toolTip().isEmpty());
    // A rejected download is deleted together with its statement.
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".statement")));
  }

  void timetableFileGivenLeavesTheDownloadAlone() {
    const QString path = dir_.path() + QStringLiteral("/timetable.res");
    const std::string bytes = SampleTimetableOfVersion("9999.01.01");
    QVERIFY(WriteAll(path, bytes));
    QVERIFY(WriteAll(path + QStringLiteral(".statement"), vendor_.Statement(tt::PackageKind::kTimetable, "9999.01.01", bytes)));
    const QString file = dir_.path() + QStringLiteral("/given.res");
    QVERIFY(WriteAll(file, SampleTimetableOfVersion("2001.02.03")));
    tt::TimetableDb db;
    QLabel label(QStringLiteral("版本"));
    // With a timetable file given, that file is loaded and the qualifying download is neither used
    // nor deleted.
    Load(db, label, path, file);
    QCOMPARE(db.versionText, std::string("2001.02.03"));
    QCOMPARE(label.text(), QStringLiteral("版本：2001.02.03"));
    QVERIFY(QFile::exists(path));
  }
};

QTEST_MAIN(DownloadedTimetableTest)
#include "downloaded_timetable_test.moc"
