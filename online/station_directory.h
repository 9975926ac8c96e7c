// The ticketing service's list of stations: the names and telegraph codes
// its answers and requests use. The service publishes it as a script
// (station_name.js: var station_names ='@bjb|北京北|VAP|beijingbei|bjb|0|0357|北京|||@…'),
// one record per station after an "@", fields separated by "|": short
// pinyin, name, telegraph code, pinyin, initials, order, city code, city.
// Records of older lists end after the order; they have no city.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tt {

// The pieces of `text` between the separators, empty ones included (a text
// without separator is one piece).
std::vector<std::string_view> SplitFields(std::string_view text, char separator);

class StationDirectory {
 public:
  struct Station {
    std::string name;      // GBK
    std::string telecode;  // three capital letters
    std::string city;      // GBK; empty when the list gives none
  };

  // Reads the script's text (UTF-8). Records without a name or without a
  // telegraph code of three capital letters are left out; of two records
  // with one code or one name the first counts. An empty directory means
  // the text held no station.
  static StationDirectory FromScript(std::string_view scriptUtf8);

  bool Empty() const { return stations_.empty(); }
  std::size_t Size() const { return stations_.size(); }

  // The name (GBK) of a telegraph code, or an empty text.
  std::string NameOf(std::string_view telecode) const;

  // The telegraph code for what a user typed (GBK): a station's name; else a
  // city's name, which gives the station of that name or, without one, the
  // city's first station in the list; else a telegraph code the list holds.
  // A name the timetable spells otherwise (its internal and display names,
  // 咸阳西 and 咸阳秦都 …) is looked up in both spellings. Empty when nothing
  // matches.
  std::string CodeFor(std::string_view typedGbk) const;

 private:
  std::vector<Station> stations_;
  std::unordered_map<std::string, std::size_t> byCode_;
  std::unordered_map<std::string, std::size_t> byName_;
  std::unordered_map<std::string, std::size_t> byCity_;  // the city's first station
};

}  // namespace tt
