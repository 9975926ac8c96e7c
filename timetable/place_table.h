// The places a timetable carries: cities and towns with their stations, as
// the importer groups them (a city: the ticketing service's city of a station
// and its name; a town: stations sharing a name and a city), and which of the
// eleven internal station names the timetable uses.
//
// The timetable text holds one record per place in its sixth section,
//   NAME CODE STATION STATION ...
// GBK, blank-separated: the name a traveller types, its pinyin initials and
// the stations as the station table names them. A timetable without that
// section has no places; everything then works on names alone, as before
// timetables carried them. Filled by the parser (ParsePlaceRecord, then
// FinishPlaces once the text is read); read through places.h.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tt {

inline constexpr std::size_t kMaxPlaces = 8000;
inline constexpr std::size_t kStationNamePairCount = 11;

struct Place {
  std::string name;                    // GBK, as users type it
  std::string code;                    // pinyin initials, as the station table holds codes
  std::vector<std::string> stations;   // as the station table names them
  std::vector<std::string> stopNames;  // the same stations as the stop lists name them
  bool nameIsStation = false;          // a station of the station table carries the name
  // The stations beyond the name and its compass forms (the stop lists'
  // names), and the trains calling at one of them, ascending (when known:
  // found from the station index).
  std::vector<std::string> others;
  std::vector<int> trains;
  bool trainsKnown = false;
};

class PlaceTable {
 public:
  const std::vector<Place>& Places() const { return places_; }
  bool Empty() const { return places_.empty(); }

  // The place named `name` (GBK, as typed), or nullptr.
  const Place* Find(std::string_view name) const;
  // The place of a station as the stop lists name it, or nullptr.
  const Place* OfStopName(std::string_view stopName) const;
  // Index of the place of station-table row `row` in Places(), or -1.
  int OfStationRow(std::size_t row) const {
    return row < placeOfRow_.size() ? placeOfRow_[row] : -1;
  }

  // Whether the timetable uses pair `i` of StationNamePairs(): its stop
  // lists hold the internal name for the station shown under the display
  // name. A timetable whose station table carries the internal name itself
  // (a station of today's list under that name) does not.
  bool UsesNamePair(std::size_t i) const { return i < kStationNamePairCount && usesPair_[i]; }

 private:
  friend class PlaceTableBuilder;

  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  std::vector<Place> places_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> byName_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> byStopName_;
  std::vector<int> placeOfRow_;
  std::array<bool, kStationNamePairCount> usesPair_ = {true, true, true, true, true, true,
                                                       true, true, true, true, true};
};

}  // namespace tt
