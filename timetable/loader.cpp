#include "loader.h"

#include <exception>

#include "parser.h"
#include "resource.h"

namespace tt {
namespace {

// Decodes and parses `resource` into `db`; returns the number of trains.
// Throws on any failure.
int DecodeAndParse(std::string_view resource, TimetableDb& db) {
  ResourceBuffer buffer{std::string(resource), 0};
  InflateResource(buffer);
  UnscrambleResource(buffer);
  std::string plain = std::move(buffer.bytes);
  ParseCounts counts = ParseTimetableText(plain, db);
  // A text without stations or trains is no timetable, even if it parses.
  if (counts.stations == 0) throw ParseError("the timetable holds no station");
  if (counts.trains == 0) throw ParseError("the timetable holds no train");
  return static_cast<int>(counts.trains);
}

}  // namespace

LoadOutcome LoadTimetableFrom(std::string_view resource, TimetableDb& db,
                              const std::function<void()>& prepare,
                              const std::function<void(const std::string&)>& onVersion) {
  LoadOutcome out;
  int trains = 0;
  try {
    if (prepare) prepare();
    trains = DecodeAndParse(resource, db);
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

ResourceCheck CheckTimetableResource(std::string_view resource) {
  ResourceCheck out;
  try {
    TimetableDb scratch;
    DecodeAndParse(resource, scratch);
    out.version = scratch.versionText;
    out.ok = true;
  } catch (const std::exception& e) {
    out.error = e.what();
  } catch (...) {
    out.error = "unknown error";
  }
  return out;
}

}  // namespace tt
