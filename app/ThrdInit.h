// Background loading of the embedded timetable.
#pragma once

#include <QString>
#include <QThread>
#include <functional>
#include <string_view>

#include "timetable/model.h"

class QLabel;

// Writes the two local pages into `tempDir`, decodes and parses `resource`
// into `db`, and posts "版本：" + version to `versionLabel` on the GUI thread.
// Stop lists end in stored form, the train count is published on success
// and the ready flag is raised in every case.
void LoadTimetable(tt::TimetableDb& db, std::string_view resource, const QString& tempDir,
                   QLabel* versionLabel);

// The loader thread; frees itself when it ends.
class TInit final : public QThread {
  Q_OBJECT
 public:
  TInit(tt::TimetableDb& db, QLabel* versionLabel, QObject* parent = nullptr);

 protected:
  void run() override;

 private:
  tt::TimetableDb& db_;
  QLabel* versionLabel_;
};

// The user's temporary directory with a trailing separator.
QString TempDirectory();
