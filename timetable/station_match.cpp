#include "station_match.h"

namespace tt {

std::vector<const std::string*> MatchStationCodes(const TimetableDb& db, std::string_view letters) {
  std::vector<const std::string*> out;
  if (letters.empty()) return out;
  for (const auto& s : db.stations) {
    // The code's first len(letters) bytes (all of it when shorter) must equal
    // the letters: a code shorter than the letters never matches.
    if (s.code.size() >= letters.size() && s.code.compare(0, letters.size(), letters) == 0)
      out.push_back(&s.name);
  }
  return out;
}

}  // namespace tt
