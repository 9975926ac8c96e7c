/*
 * Loads the embedded timetable into the database on a worker thread. tt::LoadTimetableFrom gets
 * two callbacks. The first writes two embedded pages into the temp directory. The second runs once
 * the version is known: it rewrites the first page with the version filled in and posts the
 * version text to the label on the label's thread. TInit deletes itself when the thread finishes.
 */
#include "ThrdInit.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <stdexcept>

#include "TextCodec.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"

namespace {

void WritePage(const QString& path, std::string_view bytes) {
  // An empty resource is an error rather than an empty page.
  if (bytes.empty()) throw std::runtime_error("page resource missing");
  // QSaveFile replaces the file only on commit, so a failed write leaves any earlier page in
  // place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the local page");
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (!f.commit()) throw std::runtime_error("cannot write the local page");
}

}  // namespace

QString TempDirectory() {
  QString dir = QDir::tempPath();
  // Guarantees a trailing '/' so file names can be appended directly.
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

void LoadTimetable(tt::TimetableDb& db, std::string_view resource, const QString& tempDir,
                   QLabel* versionLabel) {
  // The QPointer turns null if the label is deleted; it is checked here and again when the queued
  // call runs, since deletion can happen in between.
  QPointer<QLabel> label(versionLabel);
  tt::LoadTimetableFrom(
      resource, db,
      [&] {
        WritePage(tempDir + QStringLiteral("wexurhtm.htm"), tt::EmbeddedResource("TXT", "HTML"));
        WritePage(tempDir + QStringLiteral("vtpiao.htm"), tt::EmbeddedResource("TXT", "HTML2"));
      },
      [&](const std::string& version) {
        // The tips page names the timetable it describes.
        try {
          std::string page(tt::EmbeddedResource("TXT", "HTML"));
          // Only the first "%TTVER%" (7 chars) is replaced.
          if (const auto at = page.find("%TTVER%"); at != std::string::npos) page.replace(at, 7, version);
          WritePage(tempDir + QStringLiteral("wexurhtm.htm"), page);
        } catch (const std::exception&) {
          // The page written before stays; it only lacks the version.
        }
        if (!label) return;
        QString text = QStringLiteral("版本：") + FromGbk(version);
        // Queued with the label as context, so the label is changed only on the thread it belongs
        // to.
        QMetaObject::invokeMethod(
            label.data(),
            [label, text] {
              if (!label) return;
              label->setText(text);
              label->adjustSize();
              label->repaint();
            },
            Qt::QueuedConnection);
      });
}

TInit::TInit(tt::TimetableDb& db, QLabel* versionLabel, QObject* parent)
    : QThread(parent), db_(db), versionLabel_(versionLabel) {
  // The object deletes itself after run() returns, so no pointer to it may be used once the thread
  // has finished.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

// Runs on the new thread, which fills db_ there.
void TInit::run() { LoadTimetable(db_, tt::EmbeddedResource("TXT", "DUV"), TempDirectory(), versionLabel_); }
