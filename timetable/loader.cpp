#include "loader.h"

#include <exception>

#include "parser.h"
#include "resource.h"

namespace tt {

LoadOutcome LoadTimetableFrom(std::string_view resource, TimetableDb& db,
                              const std::function<void()>& prepare,
                              const std::function<void(const std::string&)>& onVersion) {
  LoadOutcome out;
  int trains = 0;
  try {
    if (prepare) prepare();
    ResourceBuffer buffer{std::string(resource), 0};
    InflateResource(buffer);
    UnscrambleResource(buffer);
    std::string plain = std::move(buffer.bytes);
    ParseCounts counts = ParseTimetableText(plain, db);
    // A text without stations or trains is no timetable, even if it parses.
    if (counts.stations == 0) throw ParseError("the timetable holds no station");
    if (counts.trains == 0) throw ParseError("the timetable holds no train");
    trains = static_cast<int>(counts.trains);
    if (onVersion) onVersion(db.versionText);
    out.ok = true;
  } catch (const std::exception& e) {
    out.error = e.what();
  } catch (...) {
    out.error = "unknown error";
  }
  EncodeAllStopLists(db);
  if (out.ok) db.PublishTrainCount(trains);
  db.SetReady();
  return out;
}

}  // namespace tt
