/*
 * Loads a timetable off the GUI thread. TimetableLoader::run picks the bytes (embedded, a chosen
 * file, or a downloaded package) and passes them to LoadTimetable. LoadTimetable parses them into
 * the database and reports the version and any failure through queued calls on GUI-thread objects.
 * It then writes the local pages. The thread deletes itself when it finishes.
 */
#include "platform/timetable_loader.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <optional>
#include <string>

#include "online/package.h"
#include "platform/local_pages.h"
#include "platform/text_codec.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"

void LoadTimetable(tt::TimetableDb& db, std::string_view resource, const LocalPages* pages, QLabel* versionLabel,
                   const std::function<void(const QString&)>& failed, const QString& source) {
  // QPointer detects a label deleted during the load. It is checked here and again inside the
  // queued call, since the label may go before that call runs.
  QPointer<QLabel> label(versionLabel);
  std::optional<std::string> version;
  const tt::LoadOutcome outcome = tt::LoadTimetableFrom(resource, db, {}, [&](const std::string& v) {
    version = v;
    if (!label) return;
    QString text = QStringLiteral("版本：") + FromGbk(v);
    if (!source.isEmpty()) text += QStringLiteral("（新）");
    QMetaObject::invokeMethod(
        label.data(),
        [label, text, source] {
          if (!label) return;
          // The version comes from a timetable file: text, never markup.
          label->setTextFormat(Qt::PlainText);
          label->setText(text);
          label->setToolTip(source);
          label->adjustSize();
          label->repaint();
        },
        Qt::QueuedConnection);
  });
  // Posted to the application object so that failed runs on the GUI thread.
  if (!outcome.ok && failed) {
    const QString why = QString::fromStdString(outcome.error);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [failed, why] { failed(why); }, Qt::QueuedConnection);
  }
  // The pages come after the load: they cannot fail it.
  if (pages) {
    // A failed load passes no version, so the tips page says that none loaded.
    if (const std::string error = pages->Write(outcome.ok ? version : std::nullopt); !error.empty())
      qWarning("wexur: local pages not written: %s", error.c_str());
  }
}

TimetableLoader::TimetableLoader(tt::TimetableDb& db, QLabel* versionLabel, QObject* parent)
    : QThread(parent), db_(db), versionLabel_(versionLabel) {
  // The thread deletes itself once finished, so the owner must not keep or delete it.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TimetableLoader::run() {
  QString name = QStringLiteral("内置时刻表");
  std::string_view resource = tt::EmbeddedResource("TXT", "DUV");
  tt::FileRead file;
  QString readError;
  if (!file_.isEmpty()) {
    name = file_;
    // Read within the bound of a timetable file: a device, a huge or a
    // foreign file is refused early, with the reason.
    file = tt::ReadTimetableFile(QFile::encodeName(file_).toStdString());
    // When the file cannot be read, its bytes still become the resource and the load goes on.
    if (!file.ok) readError = QString::fromStdString(file.error);
    resource = file.bytes;
  }
  std::function<void(const QString&)> failed;
  if (onFailed)
    failed = [report = onFailed, name, readError](const QString& why) {
      // A read error, when present, is reported instead of the loader's own reason.
      report(QStringLiteral("时刻表无法读取：") + name + QStringLiteral("\n") + (readError.isEmpty() ? why : readError));
    };
  QString source;
  tt::TimetableChoice choice;
  // A downloaded timetable is considered only when no file was chosen.
  if (file_.isEmpty() && !downloaded_.isEmpty()) {
    choice = tt::ChooseStatedTimetable(resource, QFile::encodeName(downloaded_).toStdString(), key_);
    // Otherwise the embedded timetable stays in use and source stays empty, so the label shows no
    // "（新）".
    if (choice.useDownloaded) {
      resource = choice.resource;
      source = QStringLiteral("使用下载的时刻表：") + downloaded_;
    }
  }
  LoadTimetable(db_, resource, pages_, versionLabel_, failed, source);
}
