// The station table's names and order: the station lists of the data folder
// (names with their pinyin initials) and the order in which the typing lists
// offer the stations, what a traveller most likely means first.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ttpack {

// A station list: names in list order and their pinyin initials.
struct StationSource {
  std::vector<std::string> order;                          // names in list order
  std::unordered_map<std::string, std::string> initials;  // name -> initials as given (may be empty)
};

// The list of a table with the columns name and pinyin_initials (UTF-8).
StationSource ReadStationList(const std::string& text, const std::string& file);

std::string UpperAscii(std::string s);

// 1 to kMaxCodeBytes letters A-Z.
bool IsStationCode(std::string_view code);

// `names` in their former order (UTF-8 display names), reordered for the
// typing lists, what a traveller most likely means first: the stations in
// groups, a group by the trains calling anywhere in it, most first; in a
// group the station carrying the group's name first, then the others by the
// trains calling there; ties keep the former order. A group is a place
// (`placeOf`: station -> its place's name; 北京 with 北京南, 北京朝阳, 清河 ...);
// a station of no place joins the station X when its stored name begins
// with X + 东, 西, 南 or 北 (the stations the queries widen X to), else it is
// a group of its own. `internalOf` maps a display name to the name the stop
// lists hold; `stationsOfTrains` holds each train's stations.
std::vector<std::string> OrderStations(const std::vector<std::string>& names,
                                       const std::unordered_map<std::string_view, std::string_view>& internalOf,
                                       const std::vector<std::vector<std::string>>& stationsOfTrains,
                                       const std::unordered_map<std::string, std::string>& placeOf);

}  // namespace ttpack
