// wexur-cli: the offline timetable queries from a terminal.
#include <cstdio>
#include <iostream>
#include <string>

#include "timetable/embedded.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "info") {
    tt::TimetableDb db;
    auto r = tt::LoadTimetableFrom(tt::EmbeddedResource("TXT", "DUV"), db);
    if (!r.ok) {
      std::cerr << "wexur-cli: the embedded timetable did not load: " << r.error << '\n';
      return 1;
    }
    std::cout << "版本：" << tt::GbkToUtf8(db.versionText) << '\n'
              << "起始日期：" << tt::GbkToUtf8(db.baseDate) << '\n'
              << "车站：" << db.stations.size() << '\n'
              << "车次：" << db.TrainCount() << '\n'
              << "票价条目：" << db.fares.size() << '\n';
    return 0;
  }
  std::cerr << "usage: wexur-cli info\n";
  return 2;
}
