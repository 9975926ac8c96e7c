#include "platform/timetable_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <stdexcept>

#include "online/update.h"
#include "platform/text_codec.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"

namespace {

void WritePage(const QString& path, std::string_view bytes) {
  if (bytes.empty()) throw std::runtime_error("page resource missing");
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write the local page");
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (!f.commit()) throw std::runtime_error("cannot write the local page");
}

}  // namespace

QString TempDirectory() {
  QString dir = QDir::tempPath();
  if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir;
}

void LoadTimetable(tt::TimetableDb& db, std::string_view resource, const QString& tempDir,
                   QLabel* versionLabel, const std::function<void(const QString&)>& failed,
                   const QString& source) {
  QPointer<QLabel> label(versionLabel);
  const tt::LoadOutcome outcome = tt::LoadTimetableFrom(
      resource, db,
      [&] {
        WritePage(tempDir + QStringLiteral("wexurhtm.htm"), tt::EmbeddedResource("TXT", "HTML"));
        WritePage(tempDir + QStringLiteral("vtpiao.htm"), tt::EmbeddedResource("TXT", "HTML2"));
      },
      [&](const std::string& version) {
        // The tips page names the timetable it describes.
        try {
          std::string page(tt::EmbeddedResource("TXT", "HTML"));
          if (const auto at = page.find("%TTVER%"); at != std::string::npos) page.replace(at, 7, version);
          WritePage(tempDir + QStringLiteral("wexurhtm.htm"), page);
        } catch (const std::exception&) {
          // The page written before stays; it only lacks the version.
        }
        if (!label) return;
        QString text = QStringLiteral("版本：") + FromGbk(version);
        if (!source.isEmpty()) text += QStringLiteral("（新）");
        QMetaObject::invokeMethod(
            label.data(),
            [label, text, source] {
              if (!label) return;
              label->setText(text);
              label->setToolTip(source);
              label->adjustSize();
              label->repaint();
            },
            Qt::QueuedConnection);
      });
  if (!outcome.ok && failed) {
    const QString why = QString::fromStdString(outcome.error);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [failed, why] { failed(why); }, Qt::QueuedConnection);
  }
}

TimetableLoader::TimetableLoader(tt::TimetableDb& db, QLabel* versionLabel, QObject* parent)
    : QThread(parent), db_(db), versionLabel_(versionLabel) {
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TimetableLoader::run() {
  QString name = QStringLiteral("内置时刻表");
  QByteArray bytes;
  QString readError;
  if (!file_.isEmpty()) {
    name = file_;
    QFile f(file_);
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    if (!f.isOpen() || f.error() != QFileDevice::NoError) readError = f.errorString();
  }
  std::function<void(const QString&)> failed;
  if (onFailed)
    failed = [report = onFailed, name, readError](const QString& why) {
      report(QStringLiteral("时刻表无法读取：") + name + QStringLiteral("\n") + (readError.isEmpty() ? why : readError));
    };
  std::string_view resource = file_.isEmpty() ? tt::EmbeddedResource("TXT", "DUV")
                                              : std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  QString source;
  tt::TimetableChoice choice;
  if (file_.isEmpty() && !downloaded_.isEmpty()) {
    choice = tt::ChooseTimetable(resource, QFile::encodeName(downloaded_).toStdString(), key_);
    if (choice.useDownloaded) {
      resource = choice.resource;
      source = QStringLiteral("使用下载的时刻表：") + downloaded_;
    }
  }
  LoadTimetable(db_, resource, TempDirectory(), versionLabel_, failed, source);
}
