/*
 * Reads the distance tables of a source and fills in missing stop distances. Segments maps an
 * unordered station pair to a km value for FillDistances, which walks a train's stops and reports
 * each value it sets. ReadCoordinates merges coordinate columns from two tables, with the first
 * value for a name winning. ReadDistanceInputs combines the reference trains, the segment table,
 * the coordinates and the renaming table into DistanceInputs. It reads the coordinates before the
 * renames, so a renamed station can take its old name's coordinates.
 */
#include "distance_files.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "text_rules.h"
#include "timetable/gbk.h"
#include "timetable/stations.h"
#include "trains_tsv.h"
#include "tsv.h"

namespace ttpack {
namespace {

// Returns the difference of two hh:mm times, wrapped once past midnight: 00:10 after 23:50 gives
// 20, and equal times give 0, never 1440.
int MinutesBetween(std::string_view later, std::string_view earlier) {
  auto m = [](std::string_view t) { return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0'); };
  int d = m(later) - m(earlier);
  return d < 0 ? d + 1440 : d;
}

}  // namespace

Segments::Segments(const std::string& text, const std::string& file) {
  TsvTable t(text, file);
  const std::size_t a = t.Column("station_a"), b = t.Column("station_b"), k = t.Column("km");
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    std::string_view km = t.Cell(r, k);
    // Allowing at most six digits keeps std::stoi within int. A duplicate pair, in either order,
    // keeps its first row, because emplace does not overwrite.
    if (!IsDigits(km) || km.size() > 6) throw ImportError(t.Where(r) + ": km " + Quoted(km) + " is not a number");
    km_.emplace(Key(t.Cell(r, a), t.Cell(r, b)), std::stoi(std::string(km)));
  }
}

int Segments::Between(std::string_view a, std::string_view b) const {
  auto it = km_.find(Key(a, b));
  return it == km_.end() ? -1 : it->second;
}

std::string Segments::Key(std::string_view a, std::string_view b) {
  // Sorting the names makes the pair read the same in both directions; the tab separates them.
  if (b < a) std::swap(a, b);
  return std::string(a) + '\t' + std::string(b);
}

void FillDistances(SourceTrain& tr, const Segments& segments, ImportReport& report) {
  auto& s = tr.stops;
  const std::size_t n = s.size();
  // Taken before any filling, so a value set in this pass serves as prev for the following stop
  // but never as the known stop after a gap.
  std::vector<bool> known(n);
  for (std::size_t i = 0; i < n; ++i) known[i] = s[i].km >= 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (known[i]) continue;
    if (i == 0) {
      // An unknown origin becomes 0 without consulting segments.
      s[0].km = 0;
      report.filled.push_back({tr.key, 1, s[0].name, 0, "origin"});
      continue;
    }
    const int prev = s[i - 1].km;  // known or filled already
    // next is the first originally known stop after i, or n when none remains.
    std::size_t next = i + 1;
    while (next < n && !known[next]) ++next;
    // With no known stop ahead, any non-negative value fits. Otherwise the value must lie between
    // prev and that stop's km, in either order, since distances may fall.
    auto fits = [&](int km) {
      if (km < 0) return false;
      if (next == n) return true;
      return km >= std::min(prev, s[next].km) && km <= std::max(prev, s[next].km);
    };
    int km = -1;
    std::string how;
    // Candidates are tried in order, and the first that fits wins: previous stop plus segment,
    // then next known stop minus segment (only when that stop directly follows), then running-time
    // interpolation, then prev itself.
    if (int seg = segments.Between(s[i - 1].name, s[i].name); seg >= 0 && fits(prev + seg)) {
      km = prev + seg;
      how = "previous stop " + s[i - 1].name + " + segment " + std::to_string(seg) + " km";
    } else if (int seg2 = next == i + 1 ? segments.Between(s[i].name, s[next].name) : -1;
               seg2 >= 0 && fits(s[next].km - seg2)) {
      km = s[next].km - seg2;
      how = "next stop " + s[next].name + " - segment " + std::to_string(seg2) + " km";
    } else if (next < n) {
      int total = 0;
      for (std::size_t k = i - 1; k < next; ++k) {
        total += MinutesBetween(s[k + 1].arrive, s[k].depart);
        if (k + 1 < next) total += MinutesBetween(s[k + 1].depart, s[k + 1].arrive);
      }
      const int part = MinutesBetween(s[i].arrive, s[i - 1].depart);
      // total is the running and dwell minutes from the previous departure to the next known
      // arrival, and part is the running time to this stop. Example: prev 100 km, next 160 km, 20
      // min to here, 5 min dwell, 35 min on gives total 60 and part 20, so km = 100 + 60*20/60 =
      // 120. Integer division truncates, and a total of 0 gives prev.
      km = total > 0 ? prev + (s[next].km - prev) * part / total : prev;
      how = "between " + s[i - 1].name + " and " + s[next].name + " by running time";
    } else {
      km = prev;
      how = "as the previous stop " + s[i - 1].name;
    }
    s[i].km = km;
    // Records the train key, the 1-based stop number, the name, the km and how the value was
    // obtained.
    report.filled.push_back({tr.key, i + 1, s[i].name, km, how});
  }
}

std::unordered_map<std::string, Coordinates> ReadCoordinates(const SourceData& source) {
  std::unordered_map<std::string, Coordinates> out;
  auto add = [&](const TsvTable& t, std::size_t cName, std::size_t cLon, std::size_t cLat) {
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      const std::string name(t.Cell(r, cName));
      const std::string lon(t.Cell(r, cLon)), lat(t.Cell(r, cLat));
      // A name seen earlier keeps its first coordinates, so the coordinates file overrides the
      // station table. Rows with any empty field are skipped.
      if (name.empty() || lon.empty() || lat.empty() || out.count(name)) continue;
      char* end = nullptr;
      const double x = std::strtod(lon.c_str(), &end);
      // strtod must consume the whole cell; any trailing text makes the row an error.
      if (end != lon.c_str() + lon.size()) throw ImportError(t.Where(r) + ": lon " + Quoted(lon) + " is not a number");
      const double y = std::strtod(lat.c_str(), &end);
      if (end != lat.c_str() + lat.size()) throw ImportError(t.Where(r) + ": lat " + Quoted(lat) + " is not a number");
      if (x < -180 || x > 180 || y < -90 || y > 90)
        throw ImportError(t.Where(r) + ": coordinates " + lon + ", " + lat + " lie outside the globe");
      out.emplace(name, Coordinates{x, y});
    }
  };
  if (!source.coordinates.empty()) {
    // This table is comma-separated, unlike the other tables.
    TsvTable t(source.coordinates, source.coordinatesFile, ',');
    add(t, t.Column("station_name"), t.Column("lon"), t.Column("lat"));
  }
  if (!source.stations.empty()) {
    TsvTable t(source.stations, source.stationsFile);
    const std::size_t cLon = t.FindColumn("lon"), cLat = t.FindColumn("lat");
    // The station table contributes only when it has both lon and lat columns; missing columns are
    // not an error here.
    if (cLon != TsvTable::kNoColumn && cLat != TsvTable::kNoColumn) add(t, t.Column("name"), cLon, cLat);
  }
  // The eleven stations stored under an internal name are known by their
  // display names too.
  for (const tt::StationNamePair& p : tt::StationNamePairs()) {
    const std::string display = tt::GbkToUtf8(p.display), internal = tt::GbkToUtf8(p.internal);
    // Only fills a gap: a display name that already has coordinates keeps them. Both names are
    // passed through GbkToUtf8 before the lookup.
    if (!out.count(display) && out.count(internal)) out.emplace(display, out.at(internal));
  }
  return out;
}

DistanceInputs ReadDistanceInputs(const SourceData& source, const std::vector<SourceTrain>& trains,
                                  const ImportLimits& limits) {
  DistanceInputs in;
  if (!source.referenceTrains.empty()) {
    // The reference trains' import notes go to a throwaway report, so they never enter the
    // caller's report.
    ImportReport scratch;
    in.referenceRefused =
        in.network.ObserveTrains(ReadTrains(source.referenceTrains, source.referenceTrainsFile, limits, scratch));
  }
  if (!source.segments.empty()) {
    TsvTable t(source.segments, source.segmentsFile);
    const std::size_t a = t.Column("station_a"), b = t.Column("station_b"), k = t.Column("km");
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      const std::string_view km = t.Cell(r, k);
      if (!IsDigits(km) || km.size() > 6) throw ImportError(t.Where(r) + ": km " + Quoted(km) + " is not a number");
      in.network.AddSegment(std::string(t.Cell(r, a)), std::string(t.Cell(r, b)), std::stoi(std::string(km)));
    }
  }
  // Collects the station names the source trains use; a renamed station whose old name is still in
  // use is left alone.
  std::unordered_set<std::string> used;
  for (const SourceTrain& tr : trains)
    for (const SourceStop& s : tr.stops) used.insert(s.name);
  in.coordinates = ReadCoordinates(source);
  if (!source.renamed.empty()) {
    TsvTable t(source.renamed, source.renamedFile);
    const std::size_t cOld = t.Column("old_name_in_trains"), cNew = t.Column("name_in_2026_list");
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      const std::string oldName(t.Cell(r, cOld)), newName(t.Cell(r, cNew));
      // An alias is added only when the source no longer uses the old name, the network lacks the
      // new name and has the old one. Coordinates are copied under the same rule, and only into a
      // gap.
      if (oldName.empty() || newName.empty() || used.count(oldName) || in.network.Has(newName) ||
          !in.network.Has(oldName))
        continue;
      in.network.AddAlias(newName, oldName);
      if (!in.coordinates.count(newName) && in.coordinates.count(oldName))
        in.coordinates.emplace(newName, in.coordinates.at(oldName));
    }
  }
  return in;
}

}  // namespace ttpack
