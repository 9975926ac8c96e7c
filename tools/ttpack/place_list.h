// The place list of the data folder (places.tsv): the cities and towns a
// traveller means by a name, with their stations, one line per place and
// station, for a person to review. `ttpack places` makes it from the station
// table's city grouping and coordinates and the trains' traffic; the
// importer applies the hand-made additions and removals of
// places-overrides.tsv to it and carries the places in the timetable.
//
//   city  the ticketing service's city of a code (city_code, city in
//         stations.tsv): the stations of that code whose name begins with
//         the city's name (北京朝阳, 成都东), and the stations of the code
//         within kCityRadiusKm of the city's busiest station (清河 for 北京,
//         沙坪坝 for 重庆) - the busiest of those its name begins, or of the
//         code when no station's name begins with it (a code covers a whole
//         prefecture: 北安 is 黑河's busiest, 200 km from 黑河); never a
//         station of another code. Names longer than a station name may be
//         (kMaxNameBytes of GBK) are left out.
//   town  the other stations of one code that share a name apart from a
//         compass character (常平, 常平东, 常平南), named by that name; the
//         name is a station of the town, or no station at all.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "distances.h"

namespace ttpack {

inline constexpr double kCityRadiusKm = 25;

struct ListedStation {
  std::string name;  // UTF-8
  std::string why;   // "name", "12.3 km from 北京南", "compass", "added by hand: ..."
};

struct ListedPlace {
  std::string name;      // UTF-8
  std::string kind;      // "city" or "town"
  std::string cityCode;  // the ticketing service's city code
  std::vector<ListedStation> stations;
};

// The place list of the station table `stationsTsv` (name, city_code, city;
// stations without a code belong to no place), with the coordinates by
// station name and the number of trains calling at each station.
std::vector<ListedPlace> MakePlaceList(const std::string& stationsTsv, const std::string& stationsFile,
                                       const std::unordered_map<std::string, Coordinates>& coordinates,
                                       const std::unordered_map<std::string, std::size_t>& trainsAt);

// The list as places.tsv holds it: a comment line, the header
// place, kind, city_code, station, why, and one line per place and station.
std::string PlaceListText(const std::vector<ListedPlace>& places);

// The list of a places.tsv; throws ImportError naming the line of a row
// without a place or station.
std::vector<ListedPlace> ReadPlaceList(const std::string& text, const std::string& file);

// Applies the rows of places-overrides.tsv (action, place, station, note):
// "add" a station to a place (a new place is a city), "remove" one from it,
// "drop" the whole place. An override that finds nothing to change is an
// error (ImportError naming its line): the list has changed under it.
// Returns one line per override for the report.
std::vector<std::string> ApplyPlaceOverrides(std::vector<ListedPlace>& places, const std::string& text,
                                             const std::string& file);

}  // namespace ttpack
