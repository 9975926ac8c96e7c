#include "station_match.h"

namespace tt {

std::vector<const std::string*> MatchStationCodes(const TimetableDb& db, std::string_view letters) {
  std::vector<const std::string*> out;
  if (letters.empty()) return out;
  // The code's first len(letters) bytes (all of it when shorter) must equal
  // the letters: a code shorter than the letters never matches.
  auto matches = [&](const std::string& code) {
    return code.size() >= letters.size() && code.compare(0, letters.size(), letters) == 0;
  };
  const std::vector<Place>& places = db.places.Places();
  std::vector<char> offered(places.size(), 0);
  for (std::size_t r = 0; r < db.stations.size(); ++r) {
    if (const int p = db.places.OfStationRow(r); p >= 0 && !offered[static_cast<std::size_t>(p)]) {
      offered[static_cast<std::size_t>(p)] = 1;
      const Place& place = places[static_cast<std::size_t>(p)];
      if (!place.nameIsStation && matches(place.code)) out.push_back(&place.name);
    }
    if (matches(db.stations[r].code)) out.push_back(&db.stations[r].name);
  }
  return out;
}

}  // namespace tt
