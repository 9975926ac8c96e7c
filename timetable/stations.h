// Station names: internal names in the stop lists versus the names shown to
// users, and finding a station or a city on one train.
//
// Stations of one city are stored under the city name, optionally followed by
// one compass character (东, 西, 南, 北). Eleven stations whose official names
// do not follow that scheme are stored under such a compass name and
// translated at the edges: InternalStationName on what the user typed,
// DisplayStationName on everything shown, printed or exported.
// All names are GBK bytes and compare as whole texts, byte for byte.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tt {

// The compass suffixes (GBK), in the order in which they are tried.
inline constexpr std::array<std::string_view, 4> kCompassSuffixes = {
    "\xB6\xAB",  // 东
    "\xCE\xF7",  // 西
    "\xC4\xCF",  // 南
    "\xB1\xB1",  // 北
};

struct StationNamePair {
  std::string_view internal;  // as the stop lists hold it
  std::string_view display;   // as users type and see it
};

// The eleven stations stored under an internal compass name, GBK, in order.
std::span<const StationNamePair> StationNamePairs();

// The display name when `name` is one of the eleven internal names, else `name`.
std::string DisplayStationName(std::string_view name);

// The internal name when `name` is one of the eleven display names, else `name`.
std::string InternalStationName(std::string_view name);

struct StationOnTrain {
  std::string name;          // the station as the train stores it: S, or S + compass
  std::size_t position = 0;  // 1-based byte position of the hit in " " + stops + " "; 0: not served
};

// Whether the train whose plain stop list is `stops` serves the station or
// city `station` (an internal name), and under which name: first the exact
// name as a whole stop token anywhere on the train, otherwise the first
// suffix of kCompassSuffixes for which some token begins with station +
// suffix, at its first occurrence. `name` is empty when position is 0.
StationOnTrain ResolveStationOnTrain(std::string_view station, std::string_view stops);

// The same search prepared once for many trains, on stop lists either in
// plain or in stored form (the keys are put into the same form as the text,
// so a stored list is searched without decoding it).
class StationResolver {
 public:
  StationResolver(std::string_view station, bool storedForm);

  struct Hit {
    std::size_t position = 0;  // as StationOnTrain::position
    int form = -1;             // 0: the exact name, 1 to 4: kCompassSuffixes[form - 1]
  };
  Hit Find(std::string_view stops) const;

  // Plain name for a hit's form: the station, or station + suffix.
  std::string NameOf(int form) const;

 private:
  std::string plain_;                   // the station, plain
  std::string key_;                     // the station in the text's form
  std::array<std::string, 4> suffix_;   // compass suffixes in the text's form
  char blank_;                          // ' ' in the text's form
};

}  // namespace tt
