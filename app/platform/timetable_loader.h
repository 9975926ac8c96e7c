// Background loading of the embedded timetable (or of a timetable file, or
// of a timetable the online update downloaded).
#pragma once

#include <QString>
#include <QThread>
#include <functional>
#include <string_view>

#include "online/signature.h"
#include "timetable/model.h"

class LocalPages;
class QLabel;

// Decodes and parses `resource` into `db` and posts "版本：" + version to
// `versionLabel` on the GUI thread (as plain text). Stop lists end in
// stored form, the train count is published on success and the ready flag
// is raised in every case. Then `pages` (may be null) writes this run's
// local pages, the tips page naming the timetable: a page that cannot be
// written is no failure of the load. When the load fails, `failed` (if
// given) runs on the GUI thread with the loader's message. `source`, when
// given, says on the label (shortly) and in its tooltip which timetable is
// in use.
void LoadTimetable(tt::TimetableDb& db, std::string_view resource, const LocalPages* pages, QLabel* versionLabel,
                   const std::function<void(const QString&)>& failed = {}, const QString& source = QString());

// The loader thread; frees itself when it ends.
class TimetableLoader final : public QThread {
  Q_OBJECT
 public:
  TimetableLoader(tt::TimetableDb& db, QLabel* versionLabel, QObject* parent = nullptr);

  // Loads this timetable resource file instead of the embedded timetable.
  void SetTimetableFile(const QString& path) { file_ = path; }
  // Without a timetable file: a timetable package the online update
  // downloaded to `path` (its signed statement beside it) is loaded instead
  // of the embedded timetable when it matches its statement (for `key`),
  // loads and is newer; otherwise it is deleted.
  void SetDownloadedTimetable(const QString& path, const tt::PublicKey& key) {
    downloaded_ = path;
    key_ = key;
  }
  // Where the local pages go (must outlive the thread); none when unset.
  void SetLocalPages(const LocalPages* pages) { pages_ = pages; }
  // Runs on the GUI thread when the timetable could not be read, with a
  // message naming the file (or the embedded timetable) and the reason.
  std::function<void(const QString&)> onFailed;

 protected:
  void run() override;

 private:
  tt::TimetableDb& db_;
  QLabel* versionLabel_;
  QString file_;
  QString downloaded_;
  tt::PublicKey key_{};
  const LocalPages* pages_ = nullptr;
};
