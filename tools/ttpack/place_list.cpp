/*
 * Derives the place list from the stations table, grouping stations by city_code in the order the
 * codes first appear. For each code, MakePlaceList first forms a "city" place: the stations that
 * carry the city's name, plus those within kCityRadiusKm of the city's busiest station. The
 * stations left over form "town" places, grouped by their name with a trailing compass character
 * removed. Each place name is used once across the whole list. PlaceListText writes the list as
 * TSV and ReadPlaceList reads such text back, after which ApplyPlaceOverrides edits the places in
 * the order of its rows.
 */
#include "place_list.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "importer.h"
#include "timetable/gbk.h"
#include "tsv.h"

namespace ttpack {
namespace {

constexpr std::string_view kCompassUtf8[] = {"东", "西", "南", "北"};

// This is a strict prefix test, since s must be longer than prefix. Callers test equality with the
// city name separately.
bool BeginsWith(std::string_view s, std::string_view prefix) {
  return s.size() > prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Characters of a UTF-8 text.
std::size_t Characters(std::string_view s) {
  // Counts every byte that is not a UTF-8 continuation byte, so a two-character name gives 2
  // whatever its byte length.
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Holds only when the name converts to GBK, is not empty and is at most kMaxNameBytes GBK bytes
// long.
bool FitsStationName(const std::string& utf8) {
  std::string gbk;
  return tt::Utf8ToGbk(utf8, gbk) && !gbk.empty() && gbk.size() <= kMaxNameBytes;
}

// The name a station shares with others of its town: the name without its
// last compass character, when that leaves two characters or a station.
std::string TownStem(const std::string& name, const std::unordered_set<std::string>& stations) {
  // Only one trailing compass character is removed. "福州南" gives "福州", while a one-character stem
  // such as "城" from "城东" is kept only when "城" is itself a station.
  for (std::string_view c : kCompassUtf8)
    if (name.size() > c.size() && name.compare(name.size() - c.size(), c.size(), c) == 0) {
      const std::string stem = name.substr(0, name.size() - c.size());
      if (Characters(stem) >= 2 || stations.count(stem)) return stem;
    }
  return name;
}

std::string Km(double km) {
  char buf[32];
  // One decimal place, so 12.345 prints as "12.3".
  std::snprintf(buf, sizeof buf, "%.1f", km);
  return buf;
}

}  // namespace

std::vector<ListedPlace> MakePlaceList(const std::string& stationsTsv, const std::string& stationsFile,
                                       const std::unordered_map<std::string, Coordinates>& coordinates,
                                       const std::unordered_map<std::string, std::size_t>& trainsAt) {
  TsvTable t(stationsTsv, stationsFile);
  const std::size_t cName = t.Column("name"), cCode = t.Column("city_code"), cCity = t.Column("city");
  struct Code {
    std::string city;
    std::vector<std::string> stations;
  };
  std::vector<std::string> codeOrder;
  std::unordered_map<std::string, Code> codes;
  std::unordered_set<std::string> allStations;
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    const std::string name(t.Cell(r, cName)), code(t.Cell(r, cCode));
    // The first row of a name wins. A name is recorded in allStations even when its code is empty,
    // so it still counts for the stem checks below.
    if (name.empty() || !allStations.insert(name).second || code.empty()) continue;
    auto [it, fresh] = codes.try_emplace(code);
    if (fresh) codeOrder.push_back(code);
    // The city name comes from the first row of the code that has one.
    if (it->second.city.empty()) it->second.city = t.Cell(r, cCity);
    it->second.stations.push_back(name);
  }
  auto trains = [&](const std::string& s) {
    auto it = trainsAt.find(s);
    return it == trainsAt.end() ? std::size_t{0} : it->second;
  };
  auto coordinatesOf = [&](const std::string& s) -> const Coordinates* {
    auto it = coordinates.find(s);
    return it == coordinates.end() ? nullptr : &it->second;
  };

  std::vector<ListedPlace> out;
  std::unordered_set<std::string> placeNames;
  for (const std::string& code : codeOrder) {
    const Code& c = codes.at(code);
    std::unordered_set<std::string> inCity;
    if (!c.city.empty() && FitsStationName(c.city)) {
      // The city's busiest station: of those its name begins, when there
      // are any (a code covers a whole prefecture, whose busiest station may
      // lie in another town).
      std::vector<std::string> named;
      for (const std::string& s : c.stations)
        if (s == c.city || BeginsWith(s, c.city)) named.push_back(s);
      const std::vector<std::string>& candidates = named.empty() ? c.stations : named;
      // Ties keep the earlier station because the test is a strict >. With no train counts the
      // first candidate is chosen.
      std::string busiest = candidates.front();
      for (const std::string& s : candidates)
        if (trains(s) > trains(busiest)) busiest = s;
      // Without coordinates for the busiest station, only stations that carry the city's name join
      // the city.
      const Coordinates* centre = coordinatesOf(busiest);
      ListedPlace city{c.city, "city", code, {}};
      for (const std::string& s : c.stations) {
        if (s == c.city || BeginsWith(s, c.city)) {
          city.stations.push_back({s, "name"});
        } else if (const Coordinates* at = coordinatesOf(s); centre && at) {
          const double km = GreatCircleKm(*centre, *at);
          if (km <= kCityRadiusKm) city.stations.push_back({s, Km(km) + " km from " + busiest});
        }
      }
      // If the city name is already taken, or no station qualifies, inCity stays empty and every
      // station of the code is offered to the towns.
      if (!city.stations.empty() && placeNames.insert(city.name).second) {
        for (const ListedStation& s : city.stations) inCity.insert(s.name);
        out.push_back(std::move(city));
      }
    }
    // Towns of the stations left, in the order of their first station.
    std::vector<std::string> stems;
    std::unordered_map<std::string, std::vector<std::string>> towns;
    for (const std::string& s : c.stations) {
      if (inCity.count(s)) continue;
      const std::string stem = TownStem(s, allStations);
      auto [it, fresh] = towns.try_emplace(stem);
      if (fresh) stems.push_back(stem);
      it->second.push_back(s);
    }
    // Example: the remaining stations "沙湾" and "沙湾东" share the stem "沙湾" and form the town "沙湾",
    // with "name" and "compass" as the reasons. A single station does not make a town.
    for (const std::string& stem : stems) {
      const std::vector<std::string>& members = towns.at(stem);
      const bool stemHere = std::find(members.begin(), members.end(), stem) != members.end();
      // A stem that is a station of another code is that station's name.
      if (members.size() < 2 || (!stemHere && allStations.count(stem)) || !FitsStationName(stem) ||
          !placeNames.insert(stem).second)
        continue;
      ListedPlace town{stem, "town", code, {}};
      for (const std::string& s : members) town.stations.push_back({s, s == stem ? "name" : "compass"});
      out.push_back(std::move(town));
    }
  }
  return out;
}

// One row per station of each place, so a place without stations writes no row and will not come
// back through ReadPlaceList.
std::string PlaceListText(const std::vector<ListedPlace>& places) {
  std::string s = "place\tkind\tcity_code\tstation\twhy\n";
  for (const ListedPlace& p : places)
    for (const ListedStation& st : p.stations)
      s += p.name + '\t' + p.kind + '\t' + p.cityCode + '\t' + st.name + '\t' + st.why + '\n';
  return s;
}

// Rows are grouped by place in the order of first appearance. Kind and city_code are taken from
// the place's first row only, and later rows of the same place add only their station and why.
std::vector<ListedPlace> ReadPlaceList(const std::string& text, const std::string& file) {
  TsvTable t(text, file);
  const std::size_t cPlace = t.Column("place"), cKind = t.Column("kind"), cCode = t.Column("city_code"),
                    cStation = t.Column("station"), cWhy = t.Column("why");
  std::vector<ListedPlace> out;
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    const std::string place(t.Cell(r, cPlace)), station(t.Cell(r, cStation));
    if (place.empty() || station.empty()) throw ImportError(t.Where(r) + ": a place and a station are needed");
    auto [it, fresh] = index.try_emplace(place, out.size());
    if (fresh) out.push_back({place, std::string(t.Cell(r, cKind)), std::string(t.Cell(r, cCode)), {}});
    out[it->second].stations.push_back({station, std::string(t.Cell(r, cWhy))});
  }
  return out;
}

// Rows apply in order, so a later row sees the effect of earlier ones; for example, "add" after
// "drop" recreates the place. The returned lines describe each change for the import report. Empty
// text changes nothing.
std::vector<std::string> ApplyPlaceOverrides(std::vector<ListedPlace>& places, const std::string& text,
                                             const std::string& file) {
  std::vector<std::string> applied;
  if (text.empty()) return applied;
  TsvTable t(text, file);
  const std::size_t cAction = t.Column("action"), cPlace = t.Column("place"), cStation = t.Column("station"),
                    cNote = t.Column("note");
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    const std::string action(t.Cell(r, cAction)), place(t.Cell(r, cPlace)), station(t.Cell(r, cStation));
    const std::string note(t.Cell(r, cNote));
    // Only the first place with this name is edited.
    auto p = std::find_if(places.begin(), places.end(), [&](const ListedPlace& x) { return x.name == place; });
    auto has = [&](const ListedPlace& x) {
      return std::find_if(x.stations.begin(), x.stations.end(),
                          [&](const ListedStation& s) { return s.name == station; });
    };
    if (place.empty()) throw ImportError(t.Where(r) + ": no place");
    if (action == "add") {
      if (station.empty()) throw ImportError(t.Where(r) + ": add needs a station");
      // A place that does not exist is created as a "city" with an empty city_code and placed
      // last.
      if (p == places.end()) p = places.insert(places.end(), ListedPlace{place, "city", "", {}});
      if (has(*p) != p->stations.end())
        throw ImportError(t.Where(r) + ": " + place + " already holds " + station);
      p->stations.push_back({station, "added by hand" + (note.empty() ? std::string() : ": " + note)});
      applied.push_back("added " + station + " to " + place + (note.empty() ? "" : " (" + note + ")"));
    } else if (action == "remove") {
      if (p == places.end()) throw ImportError(t.Where(r) + ": no place " + place);
      auto s = has(*p);
      if (s == p->stations.end()) throw ImportError(t.Where(r) + ": " + place + " holds no " + station);
      // Removing the last station leaves the place in the list with no stations.
      p->stations.erase(s);
      applied.push_back("removed " + station + " from " + place + (note.empty() ? "" : " (" + note + ")"));
    } else if (action == "drop") {
      if (p == places.end()) throw ImportError(t.Where(r) + ": no place " + place);
      places.erase(p);
      applied.push_back("dropped " + place + (note.empty() ? "" : " (" + note + ")"));
    } else {
      throw ImportError(t.Where(r) + ": action \"" + action + "\" is none of add, remove, drop");
    }
  }
  return applied;
}

}  // namespace ttpack
