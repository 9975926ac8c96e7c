#include "importer.h"

#include <algorithm>
#include <optional>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <fstream>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "fares.h"
#include "crawl.h"
#include "distances.h"
#include "pinyin.h"
#include "timetable/gbk.h"
#include "timetable/parser.h"
#include "timetable/resource.h"
#include "timetable/stations.h"
#include "tsv.h"

namespace ttpack {

namespace {

// Stations whose name cannot be stored: the second byte of a GBK character
// may be the byte of "|", which would split the train record. Each gets a
// name it has also been known by.
struct Substitute {
  std::string_view name;
  std::string_view stored;
};
constexpr Substitute kSubstituteNames[] = {
    {"香港红磡", "九龙"},  // 磡 is B4 7C in GBK; Kowloon is the station's former name
};

constexpr std::size_t kFareKeyDigits = 5;
constexpr std::size_t kFareKeyRange = 100000;  // 10^kFareKeyDigits

// ---------------------------------------------------------------------------
// Small text helpers.

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// hh:mm with hours 00-23 and minutes 00-59.
bool IsClockTime(std::string_view s) {
  if (s.size() != 5 || s[2] != ':' || !IsDigits(s.substr(0, 2)) || !IsDigits(s.substr(3, 2))) return false;
  return (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6';
}

// The first byte a record field must not hold, or 0. A blank, "|" or "#"
// would split the record or end the section; line breaks and NUL end it.
char ForbiddenByte(std::string_view s, bool allowBlank = false) {
  for (char c : s)
    if ((c == ' ' && !allowBlank) || c == '|' || c == '#' || c == '\r' || c == '\n' || c == '\0' || c == '\t')
      return c;
  return 0;
}

std::string DescribeByte(char c) {
  switch (c) {
    case ' ': return "a blank";
    case '|': return "\"|\"";
    case '#': return "\"#\"";
    case '\t': return "a TAB";
    case '\0': return "a NUL byte";
    default: return "a line break";
  }
}

// Well-formed GBK: ASCII, or a lead byte 0x81-0xFE and a trail byte 0x40-0xFE other than 0x7F.
bool IsWellFormedGbk(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) continue;
    if (c == 0x80 || c == 0xFF || i + 1 >= s.size()) return false;
    auto t = static_cast<unsigned char>(s[++i]);
    if (t < 0x40 || t == 0x7F || t == 0xFF) return false;
  }
  return true;
}

// n below 100000, as five digits with leading zeros.
void AppendFiveDigits(std::string& out, std::size_t n) {
  char buf[5];
  for (int i = 4; i >= 0; --i, n /= 10) buf[i] = static_cast<char>('0' + n % 10);
  out.append(buf, 5);
}

int MinutesBetween(std::string_view later, std::string_view earlier) {
  auto m = [](std::string_view t) { return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0'); };
  int d = m(later) - m(earlier);
  return d < 0 ? d + 1440 : d;
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ImportError("cannot open " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---------------------------------------------------------------------------
// The source trains.

std::string TrainStop(std::string_view train, std::size_t stop, std::string_view name) {
  return "train " + std::string(train) + ", stop " + std::to_string(stop) + " (" + std::string(name) + ")";
}

// The checks every station name of a source passes, and the substitutes
// for names the format cannot hold.
void CheckStopName(SourceStop& s, const std::function<std::string()>& where, ImportReport& report) {
  if (s.name.empty()) throw ImportError(where() + ": empty station name");
  if (char c = ForbiddenByte(s.name)) throw ImportError(where() + ": station name holds " + DescribeByte(c));
  for (const Substitute& sub : kSubstituteNames)
    if (s.name == sub.name) {
      const std::string note = s.name + " -> " + std::string(sub.stored);
      if (std::find(report.substituted.begin(), report.substituted.end(), note) == report.substituted.end())
        report.substituted.push_back(note);
      s.name = sub.stored;
    }
}

std::vector<SourceTrain> ReadTrains(const std::string& text, const std::string& file, const ImportLimits& limits,
                                    ImportReport& report) {
  TsvTable t(text, file);
  const std::size_t cKey = t.Column("train_key"), cNumbers = t.Column("train_numbers"), cSeq = t.Column("seq"),
                    cStation = t.Column("station"), cArrive = t.Column("arrive"), cDepart = t.Column("depart"),
                    cKm = t.Column("km");
  std::vector<SourceTrain> trains;
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    const std::string_view key = t.Cell(r, cKey);
    if (key.empty()) throw ImportError(t.Where(r) + ": empty train_key");
    auto [it, fresh] = index.try_emplace(std::string(key), trains.size());
    if (fresh) {
      SourceTrain tr;
      tr.key = key;
      std::string_view numbers = t.Cell(r, cNumbers);
      if (numbers.empty()) throw ImportError(t.Where(r) + ": train " + std::string(key) + " has no train number");
      std::size_t start = 0;
      while (start <= numbers.size()) {
        std::size_t p = std::min(numbers.find('/', start), numbers.size());
        std::string_view n = numbers.substr(start, p - start);
        if (n.empty() || ForbiddenByte(n))
          throw ImportError(t.Where(r) + ": train " + std::string(key) + ": train number " + Quoted(n) +
                            " is empty or holds a blank, \"|\" or \"#\"");
        if (std::find(tr.numbers.begin(), tr.numbers.end(), n) == tr.numbers.end()) tr.numbers.emplace_back(n);
        start = p + 1;
      }
      trains.push_back(std::move(tr));
    }
    SourceTrain& tr = trains[it->second];
    SourceStop s;
    const std::size_t stopNo = tr.stops.size() + 1;
    s.name = t.Cell(r, cStation);
    auto where = [&] { return t.Where(r) + ": " + TrainStop(tr.key, stopNo, s.name); };
    if (stopNo > limits.maxStops)
      throw ImportError(where() + ": more than " + std::to_string(limits.maxStops) +
                        " stops, the stop table holds no more");
    CheckStopName(s, where, report);
    const std::string_view seq = t.Cell(r, cSeq);
    if (!IsDigits(seq) || seq.size() > 6) throw ImportError(where() + ": seq " + Quoted(seq) + " is not a number");
    s.seq = std::stol(std::string(seq));
    if (!tr.stops.empty() && s.seq <= tr.stops.back().seq)
      throw ImportError(where() + ": seq " + std::string(seq) + " does not follow " + std::to_string(tr.stops.back().seq));
    s.arrive = t.Cell(r, cArrive);
    s.depart = t.Cell(r, cDepart);
    if (!s.arrive.empty() && !IsClockTime(s.arrive))
      throw ImportError(where() + ": arrival time " + Quoted(s.arrive) + " is not hh:mm");
    if (!s.depart.empty() && !IsClockTime(s.depart))
      throw ImportError(where() + ": departure time " + Quoted(s.depart) + " is not hh:mm");
    // The origin has no arrival and the terminus no departure: the other
    // time stands in, so every time of the stop list parses.
    if (s.arrive.empty()) s.arrive = s.depart;
    if (s.depart.empty()) s.depart = s.arrive;
    if (s.arrive.empty()) throw ImportError(where() + ": neither arrival nor departure time");
    const std::string_view km = t.Cell(r, cKm);
    if (km == "-1") s.km = -1;
    else if (IsDigits(km) && km.size() <= 6) s.km = std::stoi(std::string(km));
    else throw ImportError(where() + ": distance " + Quoted(km) + " is not whole kilometres (or -1 for unknown)");
    tr.stops.push_back(std::move(s));
  }
  if (trains.empty()) throw ImportError(file + ": no trains");
  for (const SourceTrain& tr : trains)
    if (tr.stops.size() < 2)
      throw ImportError("train " + tr.key + " has a single stop; a train needs at least two");
  report.sourceTrains = trains.size();
  report.sourceStops = t.Rows();
  return trains;
}

// ---------------------------------------------------------------------------
// Distances between neighbouring stations, and the filling of unknown ones.

class Segments {
 public:
  Segments(const std::string& text, const std::string& file) {
    TsvTable t(text, file);
    const std::size_t a = t.Column("station_a"), b = t.Column("station_b"), k = t.Column("km");
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      std::string_view km = t.Cell(r, k);
      if (!IsDigits(km) || km.size() > 6) throw ImportError(t.Where(r) + ": km " + Quoted(km) + " is not a number");
      km_.emplace(Key(t.Cell(r, a), t.Cell(r, b)), std::stoi(std::string(km)));
    }
  }
  // Distance between two neighbouring stations in either direction, or -1.
  int Between(std::string_view a, std::string_view b) const {
    auto it = km_.find(Key(a, b));
    return it == km_.end() ? -1 : it->second;
  }

 private:
  static std::string Key(std::string_view a, std::string_view b) {
    if (b < a) std::swap(a, b);
    return std::string(a) + '\t' + std::string(b);
  }
  std::unordered_map<std::string, int> km_;
};

// Fills the stops of unknown distance (km -1): the previous stop's distance
// plus the segment between the two stations, or the next stop's minus its
// segment, or an interpolation by running time between the neighbouring
// stops. A segment is trusted only when the result lies between the known
// distances around the stop.
void FillDistances(SourceTrain& tr, const Segments& segments, ImportReport& report) {
  auto& s = tr.stops;
  const std::size_t n = s.size();
  std::vector<bool> known(n);
  for (std::size_t i = 0; i < n; ++i) known[i] = s[i].km >= 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (known[i]) continue;
    if (i == 0) {
      s[0].km = 0;
      report.filled.push_back({tr.key, 1, s[0].name, 0, "origin"});
      continue;
    }
    const int prev = s[i - 1].km;  // known or filled already
    std::size_t next = i + 1;
    while (next < n && !known[next]) ++next;
    auto fits = [&](int km) {
      if (km < 0) return false;
      if (next == n) return true;
      return km >= std::min(prev, s[next].km) && km <= std::max(prev, s[next].km);
    };
    int km = -1;
    std::string how;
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
      km = total > 0 ? prev + (s[next].km - prev) * part / total : prev;
      how = "between " + s[i - 1].name + " and " + s[next].name + " by running time";
    } else {
      km = prev;
      how = "as the previous stop " + s[i - 1].name;
    }
    s[i].km = km;
    report.filled.push_back({tr.key, i + 1, s[i].name, km, how});
  }
}

// ---------------------------------------------------------------------------
// Stations.

struct StationSource {
  std::vector<std::string> order;                          // names in list order
  std::unordered_map<std::string, std::string> initials;  // name -> initials as given (may be empty)
};

StationSource ReadStationList(const std::string& text, const std::string& file) {
  TsvTable t(text, file);
  const std::size_t cName = t.Column("name"), cInitials = t.Column("pinyin_initials");
  StationSource out;
  for (std::size_t r = 0; r < t.Rows(); ++r) {
    std::string name(t.Cell(r, cName));
    if (name.empty()) continue;
    auto [it, fresh] = out.initials.try_emplace(name, t.Cell(r, cInitials));
    if (fresh) out.order.push_back(name);
    else if (it->second.empty()) it->second = t.Cell(r, cInitials);
  }
  return out;
}

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool IsStationCode(std::string_view code) {
  return !code.empty() && code.size() <= kMaxCodeBytes &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// ---------------------------------------------------------------------------
// Conversion to GBK with messages.

class GbkNames {
 public:
  // GBK of a station name; the message names the place where it was met.
  const std::string& Convert(const std::string& utf8, const std::string& where) {
    auto it = cache_.find(utf8);
    if (it != cache_.end()) return it->second;
    std::string gbk;
    if (!tt::Utf8ToGbk(utf8, gbk)) throw ImportError(where + ": station name cannot be written in GBK");
    if (char c = ForbiddenByte(gbk))
      throw ImportError(where + ": the GBK bytes of the station name hold " + DescribeByte(c) +
                        ", which would split the record; give it a substitute in kSubstituteNames");
    if (gbk.size() > kMaxNameBytes)
      throw ImportError(where + ": station name is " + std::to_string(gbk.size()) + " GBK bytes, at most " +
                        std::to_string(kMaxNameBytes) + " fit");
    return cache_.emplace(utf8, std::move(gbk)).first->second;
  }

 private:
  std::unordered_map<std::string, std::string> cache_;
};

std::string ToGbk(std::string_view utf8, const std::string& what) {
  std::string gbk;
  if (!tt::Utf8ToGbk(utf8, gbk)) throw ImportError(what + " " + Quoted(utf8) + " cannot be written in GBK");
  return gbk;
}

// ---------------------------------------------------------------------------
// Fare sets, shared between stop pairs and trains.

class FareSets {
 public:
  explicit FareSets(std::size_t maxSets) : maxSets_(std::min(maxSets, kFareKeyRange)) {}

  // The fare set of a journey; kFull when a new set would not fit.
  static constexpr std::size_t kFull = static_cast<std::size_t>(-1);
  std::size_t Of(Tariff tariff, bool sleepers, int km) {
    const std::uint64_t key = (static_cast<std::uint64_t>(tariff) << 40) | (static_cast<std::uint64_t>(sleepers) << 32) |
                              static_cast<std::uint32_t>(km);
    auto hit = byJourney_.find(key);
    if (hit != byJourney_.end()) return hit->second;
    const FareAmounts a = ComputeFares(tariff, km, sleepers);
    std::string joined;
    for (int v : a) joined += FareText(v) + '|';
    auto [it, fresh] = byText_.try_emplace(joined, fares_.size() / 4);
    if (fresh) {
      if (it->second >= maxSets_) {
        byText_.erase(it);
        return kFull;
      }
      for (int v : a) fares_.push_back(FareText(v));
    }
    byJourney_.emplace(key, it->second);
    return it->second;
  }
  std::size_t MaxSets() const { return maxSets_; }
  std::vector<std::string> Take() { return std::move(fares_); }

 private:
  std::size_t maxSets_;
  std::unordered_map<std::uint64_t, std::size_t> byJourney_;
  std::unordered_map<std::string, std::size_t> byText_;
  std::vector<std::string> fares_;
};

// ---------------------------------------------------------------------------
// Validation helpers.

std::string U(std::string_view gbk) { return tt::GbkToUtf8(gbk); }

std::vector<std::string_view> SplitBlanks(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find(' ', start);
    if (p == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

// ---------------------------------------------------------------------------
// Reference files of a source without distances.

// Coordinates by station name: the coordinates file first, then the lon and
// lat columns of the station table where it has them.
std::unordered_map<std::string, Coordinates> ReadCoordinates(const SourceData& source) {
  std::unordered_map<std::string, Coordinates> out;
  auto add = [&](const TsvTable& t, std::size_t cName, std::size_t cLon, std::size_t cLat) {
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      const std::string name(t.Cell(r, cName));
      const std::string lon(t.Cell(r, cLon)), lat(t.Cell(r, cLat));
      if (name.empty() || lon.empty() || lat.empty() || out.count(name)) continue;
      char* end = nullptr;
      const double x = std::strtod(lon.c_str(), &end);
      if (end != lon.c_str() + lon.size()) throw ImportError(t.Where(r) + ": lon " + Quoted(lon) + " is not a number");
      const double y = std::strtod(lat.c_str(), &end);
      if (end != lat.c_str() + lat.size()) throw ImportError(t.Where(r) + ": lat " + Quoted(lat) + " is not a number");
      if (x < -180 || x > 180 || y < -90 || y > 90)
        throw ImportError(t.Where(r) + ": coordinates " + lon + ", " + lat + " lie outside the globe");
      out.emplace(name, Coordinates{x, y});
    }
  };
  if (!source.coordinates.empty()) {
    TsvTable t(source.coordinates, source.coordinatesFile, ',');
    add(t, t.Column("station_name"), t.Column("lon"), t.Column("lat"));
  }
  if (!source.stations.empty()) {
    TsvTable t(source.stations, source.stationsFile);
    const std::size_t cLon = t.FindColumn("lon"), cLat = t.FindColumn("lat");
    if (cLon != TsvTable::kNoColumn && cLat != TsvTable::kNoColumn) add(t, t.Column("name"), cLon, cLat);
  }
  return out;
}

// The network of the reference trains' neighbouring-stop distances and the
// table of neighbouring stations; stations renamed since the reference are
// looked up under their old name when the source no longer uses that name.
DistanceInputs ReadDistanceInputs(const SourceData& source, const std::vector<SourceTrain>& trains,
                                  const ImportLimits& limits) {
  DistanceInputs in;
  if (!source.referenceTrains.empty()) {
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
  std::unordered_set<std::string> used;
  for (const SourceTrain& tr : trains)
    for (const SourceStop& s : tr.stops) used.insert(s.name);
  in.coordinates = ReadCoordinates(source);
  if (!source.renamed.empty()) {
    TsvTable t(source.renamed, source.renamedFile);
    const std::size_t cOld = t.Column("old_name_in_trains"), cNew = t.Column("name_in_2026_list");
    for (std::size_t r = 0; r < t.Rows(); ++r) {
      const std::string oldName(t.Cell(r, cOld)), newName(t.Cell(r, cNew));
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

// ---------------------------------------------------------------------------
// The station table's order: what a traveller most likely means first.

// UTF-8 compass suffixes, in the order the queries try them.
constexpr std::string_view kCompass[] = {"东", "西", "南", "北"};

// `names` in their former order (UTF-8 display names); `internalOf` maps a
// display name to the name the stop lists hold; `trainsAt` counts the trains
// calling at each station, `groupTrains` the trains calling anywhere in a
// group (by its head). A city's plain name X (a station) heads the group of
// the stations whose stored name begins with X + 东, 西, 南 or 北, the
// stations the queries widen X to; every other station is a group of its own.
struct StationGroups {
  std::vector<std::string> headOf;  // per station of `names`: its group's head
};

StationGroups GroupStations(const std::vector<std::string>& names,
                            const std::unordered_map<std::string_view, std::string_view>& internalOf) {
  std::unordered_set<std::string> isStation(names.begin(), names.end());
  StationGroups g;
  g.headOf.resize(names.size());
  std::unordered_map<std::string, std::string> parent;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto in = internalOf.find(names[i]);
    const std::string stored = in != internalOf.end() ? std::string(in->second) : names[i];
    // The longest X: a station, X != the station, stored name = X + compass + rest.
    std::string best;
    for (std::size_t cut = 1; cut < stored.size(); ++cut) {
      const std::string x = stored.substr(0, cut);
      if (x == names[i] || !isStation.count(x)) continue;
      for (std::string_view c : kCompass)
        if (stored.compare(cut, c.size(), c) == 0 && x.size() > best.size()) best = x;
    }
    if (!best.empty()) parent[names[i]] = best;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string head = names[i];
    for (int hops = 0; hops < 8 && parent.count(head); ++hops) head = parent[head];
    g.headOf[i] = head;
  }
  return g;
}

std::vector<std::string> OrderStations(const std::vector<std::string>& names,
                                       const std::unordered_map<std::string_view, std::string_view>& internalOf,
                                       const std::vector<std::vector<std::string>>& stationsOfTrains) {
  const StationGroups g = GroupStations(names, internalOf);
  std::unordered_map<std::string, std::size_t> position, trainsAt, groupTrains;
  std::unordered_map<std::string, std::string> headOf;
  for (std::size_t i = 0; i < names.size(); ++i) {
    position[names[i]] = i;
    headOf[names[i]] = g.headOf[i];
  }
  for (const auto& stations : stationsOfTrains) {
    std::unordered_set<std::string> seen, groups;
    for (const std::string& n : stations) {
      if (seen.insert(n).second) ++trainsAt[n];
      auto h = headOf.find(n);
      if (h != headOf.end() && groups.insert(h->second).second) ++groupTrains[h->second];
    }
  }
  std::vector<std::string> out = names;
  std::stable_sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
    const std::string &ha = headOf[a], &hb = headOf[b];
    if (ha != hb) {
      if (groupTrains[ha] != groupTrains[hb]) return groupTrains[ha] > groupTrains[hb];
      return position[ha] < position[hb];
    }
    if ((a == ha) != (b == hb)) return a == ha;  // the plain name first
    if (trainsAt[a] != trainsAt[b]) return trainsAt[a] > trainsAt[b];
    return position[a] < position[b];
  });
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------

SourcePaths FindSourceFiles(const std::filesystem::path& dir, const std::filesystem::path& source) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(dir)) throw ImportError(dir.string() + " is not a folder");
  SourcePaths p;
  std::vector<fs::path> trains, lists, coords, renamed;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    auto is = [&](std::string_view start, std::string_view end) {
      return e.is_regular_file() && name.size() > start.size() + end.size() && name.rfind(start, 0) == 0 &&
             name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (is("trains-", ".tsv")) trains.push_back(e.path());
    else if (is("stations-", ".tsv")) lists.push_back(e.path());
    else if (is("station-coords-", ".csv")) coords.push_back(e.path());
    else if (is("renamed-since-", ".tsv")) renamed.push_back(e.path());
  }
  auto single = [&](std::vector<fs::path>& v, const char* pattern) {
    if (v.size() != 1)
      throw ImportError(dir.string() + ": expected exactly one " + pattern + ", found " + std::to_string(v.size()));
    return v.front();
  };
  auto atMostOne = [&](std::vector<fs::path>& v, const char* pattern) {
    if (v.size() > 1) throw ImportError(dir.string() + ": more than one " + std::string(pattern));
    return v.empty() ? fs::path() : v.front();
  };
  p.stationOrder = single(lists, "stations-*.tsv");
  p.stations = dir / "stations.tsv";
  p.segments = dir / "segments_km.tsv";
  if (source.empty()) {
    p.trains = single(trains, "trains-*.tsv");
    return p;
  }
  // A name in the data folder, or a path.
  p.trains = !source.is_absolute() && fs::exists(dir / source) ? dir / source : source;
  if (!fs::exists(p.trains)) throw ImportError(source.string() + ": no such file or folder");
  const std::string name = p.trains.filename().string();
  p.crawl = !(fs::is_regular_file(p.trains) && name.size() > 4 && name.compare(name.size() - 4, 4, ".tsv") == 0);
  if (p.crawl) {
    p.referenceTrains = single(trains, "trains-*.tsv (the reference distances)");
    p.coordinates = atMostOne(coords, "station-coords-*.csv");
    p.renamed = atMostOne(renamed, "renamed-since-*.tsv");
  }
  return p;
}

SourceData ReadSourceData(const SourcePaths& paths) {
  SourceData d;
  if (paths.crawl) {
    d.crawl = ReadSourceFiles(paths.trains);
  } else {
    d.trains = ReadWholeFile(paths.trains);
  }
  d.stations = ReadWholeFile(paths.stations);
  d.stationOrder = ReadWholeFile(paths.stationOrder);
  d.segments = ReadWholeFile(paths.segments);
  if (!paths.referenceTrains.empty()) d.referenceTrains = ReadWholeFile(paths.referenceTrains);
  if (!paths.coordinates.empty()) d.coordinates = ReadWholeFile(paths.coordinates);
  if (!paths.renamed.empty()) d.renamed = ReadWholeFile(paths.renamed);
  d.trainsFile = paths.trains.filename().string();
  d.stationsFile = paths.stations.filename().string();
  d.stationOrderFile = paths.stationOrder.filename().string();
  d.segmentsFile = paths.segments.filename().string();
  d.referenceTrainsFile = paths.referenceTrains.filename().string();
  d.coordinatesFile = paths.coordinates.filename().string();
  d.renamedFile = paths.renamed.filename().string();
  return d;
}

ImportResult ImportTimetable(const SourceData& source, const ImportOptions& options) {
  ImportResult result;
  ImportReport& report = result.report;
  BuiltTimetable& out = result.timetable;

  if (options.baseDate.size() != 10 || !IsDigits(options.baseDate.substr(0, 4)) ||
      !IsDigits(options.baseDate.substr(5, 2)) || !IsDigits(options.baseDate.substr(8, 2)))
    throw ImportError("base date " + Quoted(options.baseDate) + " is not yyyy-mm-dd");
  out.versionText = ToGbk(options.versionText, "version text");
  out.baseDate = options.baseDate;

  // The eleven stations stored under an internal compass name. The source
  // data is UTF-8; the program's table of these names is GBK.
  std::vector<std::pair<std::string, std::string>> utf8Pairs;  // display, internal
  for (const tt::StationNamePair& p : tt::StationNamePairs())
    utf8Pairs.emplace_back(tt::GbkToUtf8(p.display), tt::GbkToUtf8(p.internal));
  std::unordered_map<std::string_view, std::string_view> internalOf, displayOf;
  for (const auto& [display, internal] : utf8Pairs) {
    internalOf.emplace(display, internal);
    displayOf.emplace(internal, display);
  }

  // Read the source into the model.
  std::vector<SourceTrain> trains;
  if (!source.crawl.empty()) {
    report.crawl = true;
    trains = ReadCrawl(source.crawl, report.crawlReport);
    report.sourceTrains = report.crawlReport.answers;
    report.sourceStops = report.crawlReport.stops;
    for (SourceTrain& tr : trains) {
      if (tr.stops.size() > options.limits.maxStops)
        throw ImportError("train " + tr.key + ": " + std::to_string(tr.stops.size()) + " stops, more than " +
                          std::to_string(options.limits.maxStops) + ", the stop table holds no more");
      for (std::size_t k = 0; k < tr.stops.size(); ++k)
        CheckStopName(tr.stops[k], [&] { return TrainStop(tr.key, k + 1, tr.stops[k].name); }, report);
    }
  } else {
    trains = ReadTrains(source.trains, source.trainsFile, options.limits, report);
  }
  if (trains.empty()) throw ImportError(source.trainsFile + ": no trains");

  // A station the source calls by one of the internal names is the station
  // the program shows under its display name (咸阳西 was 咸阳秦都).
  for (SourceTrain& tr : trains)
    for (SourceStop& s : tr.stops)
      if (auto d = displayOf.find(s.name); d != displayOf.end()) {
        const std::string note = s.name + " (shown as " + std::string(d->second) + ")";
        if (std::find(report.internalNamed.begin(), report.internalNamed.end(), note) == report.internalNamed.end())
          report.internalNamed.push_back(note);
        s.name = d->second;
      }

  // Distances: derived for trains that have none, filled where some are unknown.
  if (std::any_of(trains.begin(), trains.end(), [](const SourceTrain& t) {
        return std::all_of(t.stops.begin(), t.stops.end(), [](const SourceStop& s) { return s.km == kUnknownKm; });
      })) {
    report.derived = true;
    DistanceInputs inputs = ReadDistanceInputs(source, trains, options.limits);
    // Stations known by their display name in the coordinates.
    for (const auto& [display, internal] : utf8Pairs)
      if (!inputs.coordinates.count(display) && inputs.coordinates.count(internal))
        inputs.coordinates.emplace(display, inputs.coordinates.at(internal));
    DeriveDistances(trains, inputs, report.distances);
    report.distances.referenceRefused = inputs.referenceRefused;
  }
  {
    const Segments segments(source.segments, source.segmentsFile);
    for (SourceTrain& tr : trains) FillDistances(tr, segments, report);
  }

  // Merge trains with equal stop lists; rows keep the order of first appearance.
  struct Row {
    std::vector<std::string> numbers;
    const SourceTrain* train;
  };
  std::vector<Row> rows;
  {
    std::unordered_map<std::string, std::size_t> rowOf;
    for (const SourceTrain& tr : trains) {
      std::string sig;
      for (const SourceStop& s : tr.stops) sig += s.name + '\t' + s.arrive + '\t' + s.depart + '\n';
      auto [it, fresh] = rowOf.try_emplace(std::move(sig), rows.size());
      if (fresh) rows.push_back({{}, &tr});
      else
        report.mergedRuns.push_back(rows[it->second].train->numbers.front() + " (" + rows[it->second].train->key +
                                    ") and " + tr.numbers.front() + " (" + tr.key + ")");
      auto& nums = rows[it->second].numbers;
      for (const std::string& n : tr.numbers)
        if (std::find(nums.begin(), nums.end(), n) == nums.end()) nums.push_back(n);
    }
  }

  // Stations used by the trains, where each is first met.
  std::unordered_map<std::string, std::string> firstSeen;
  std::vector<std::string> usedInOrder;
  std::vector<std::vector<std::string>> stationsOfRows;
  GbkNames gbkNames;
  for (const Row& row : rows) {
    const SourceTrain& tr = *row.train;
    stationsOfRows.emplace_back();
    for (std::size_t k = 0; k < tr.stops.size(); ++k) {
      const std::string& name = tr.stops[k].name;
      stationsOfRows.back().push_back(name);
      if (firstSeen.count(name)) continue;
      const std::string where = TrainStop(tr.key, k + 1, name);
      gbkNames.Convert(name, where);
      auto in = internalOf.find(name);
      if (in != internalOf.end()) gbkNames.Convert(std::string(in->second), where);
      firstSeen.emplace(name, where);
      usedInOrder.push_back(name);
    }
  }

  // Station table: pinyin initials from the current list, else made by the
  // importer; ordered for the typing lists.
  const StationSource current = ReadStationList(source.stationOrder, source.stationOrderFile);
  const StationSource all = ReadStationList(source.stations, source.stationsFile);
  {
    std::unordered_set<std::string> placed;
    std::vector<std::string> ordered;  // the former order: the current list's, the station table's, first seen
    auto place = [&](const std::vector<std::string>& names) {
      for (const std::string& n : names)
        if (firstSeen.count(n) && placed.insert(n).second) ordered.push_back(n);
    };
    place(current.order);
    place(all.order);
    place(usedInOrder);
    for (const std::string& name : OrderStations(ordered, internalOf, stationsOfRows)) {
      std::string code;
      auto listed = current.initials.find(name);
      if (listed != current.initials.end()) code = UpperAscii(listed->second);
      const std::optional<std::string> made = MakeInitials(name);
      if (!code.empty() && made) {
        ++report.initialsChecked;
        if (*made != code) report.initialsMismatches.push_back({name, code, *made});
      }
      if (code.empty() && made) {
        code = *made;
        report.initialsMade.push_back(name + " " + code);
      }
      if (code.empty()) {
        auto it = all.initials.find(name);
        if (it != all.initials.end()) code = UpperAscii(it->second);
      }
      if (code.empty())
        throw ImportError("station " + name + " (first at " + firstSeen[name] +
                          ") has no pinyin initials; add its pinyin to tools/ttpack/pinyin.cpp");
      if (!IsStationCode(code))
        throw ImportError("station " + name + ": pinyin initials " + Quoted(code) + " are not 1 to " +
                          std::to_string(kMaxCodeBytes) + " letters A-Z");
      out.stations.push_back({gbkNames.Convert(name, firstSeen[name]), code});
    }
  }

  // Train rows with stop lists and fare keys.
  std::unordered_map<std::string, std::string> typeGbk;
  std::set<std::string> unknownClasses;
  FareSets fareSets(options.limits.maxFareSets);
  std::set<std::string> allNumbers;
  for (const Row& row : rows) {
    const SourceTrain& tr = *row.train;
    tt::TrainRow t;
    std::string number;
    for (const std::string& n : row.numbers) {
      if (!number.empty()) number += '/';
      number += n;
      allNumbers.insert(n);
    }
    t.number = ToGbk(number, "train number");
    if (row.numbers.size() > 1) ++report.mergedRows;
    const std::optional<TrainKind> ofClass = KindOfClass(tr.trainClass, row.numbers.front());
    if (!ofClass && !tr.trainClass.empty()) unknownClasses.insert(tr.trainClass);
    const TrainKind kind = ofClass ? *ofClass : KindOfTrain(row.numbers.front());
    auto ty = typeGbk.find(std::string(kind.typeText));
    if (ty == typeGbk.end())
      ty = typeGbk.emplace(std::string(kind.typeText), ToGbk(kind.typeText, "train type")).first;
    t.type = ty->second;
    t.days = "Q";

    int minKm = tr.stops.front().km, maxKm = minKm;
    for (std::size_t k = 0; k < tr.stops.size(); ++k) {
      const SourceStop& s = tr.stops[k];
      minKm = std::min(minKm, s.km);
      maxKm = std::max(maxKm, s.km);
      auto in = internalOf.find(s.name);
      const std::string& name =
          gbkNames.Convert(in != internalOf.end() ? std::string(in->second) : s.name, TrainStop(tr.key, k + 1, s.name));
      if (k) t.stops += ' ';
      t.stops += name + ' ' + s.arrive + ' ' + s.depart + ' ' + std::to_string(s.km);
    }
    const bool sleepers = CarriesSleepers(kind.tariff, maxKm - minKm);
    const std::size_t n = tr.stops.size();
    t.fareKeys.reserve(kFareKeyDigits * n * (n - 1) / 2);
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        const int km = std::abs(tr.stops[j].km - tr.stops[i].km);
        const std::size_t set = fareSets.Of(kind.tariff, sleepers, km);
        if (set == FareSets::kFull)
          throw ImportError(TrainStop(tr.key, i + 1, tr.stops[i].name) + " to stop " + std::to_string(j + 1) +
                            ": more than " + std::to_string(fareSets.MaxSets()) +
                            " distinct fare sets, the five-digit fare keys cannot address them");
        AppendFiveDigits(t.fareKeys, set);
        ++report.stopPairs;
      }

    // Segments faster than a train can run, flagged for the report.
    bool fast = false;
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const int km = std::abs(tr.stops[k + 1].km - tr.stops[k].km);
      const int minutes = RunningMinutes(tr.stops[k], tr.stops[k + 1]);
      if (km > 0 && static_cast<long>(km) * 60 > static_cast<long>(kFastKmh) * minutes) {
        report.fastSegments.push_back({number, tr.stops[k].name, tr.stops[k + 1].name, km, minutes});
        fast = true;
      }
    }
    if (fast) ++report.fastTrains;
    out.trains.push_back(std::move(t));
  }
  report.numbers = allNumbers.size();
  report.unknownClasses.assign(unknownClasses.begin(), unknownClasses.end());
  out.fares = fareSets.Take();

  ValidateTimetable(out, options.limits);
  return result;
}

void ValidateTimetable(const BuiltTimetable& t, const ImportLimits& limits) {
  if (t.versionText.empty()) throw ImportError("empty version text");
  if (char c = ForbiddenByte(t.versionText, true)) throw ImportError("version text holds " + DescribeByte(c));
  const std::string& d = t.baseDate;
  if (d.size() != 10 || !IsDigits(d.substr(0, 4)) || !IsDigits(d.substr(5, 2)) || !IsDigits(d.substr(8, 2)))
    throw ImportError("base date " + Quoted(d) + " is not yyyy-mm-dd");

  if (t.stations.size() > limits.maxStations)
    throw ImportError(std::to_string(t.stations.size()) + " stations, the station table holds " +
                      std::to_string(limits.maxStations));
  if (t.trains.size() > limits.maxTrains)
    throw ImportError(std::to_string(t.trains.size()) + " trains, the train table holds " +
                      std::to_string(limits.maxTrains));
  if (t.fares.size() % 4 != 0)
    throw ImportError(std::to_string(t.fares.size()) + " fare entries, not four per fare set");
  const std::size_t sets = t.fares.size() / 4;
  const std::size_t maxSets = std::min(limits.maxFareSets, kFareKeyRange);
  if (sets > maxSets)
    throw ImportError(std::to_string(sets) + " fare sets, the five-digit fare keys address at most " +
                      std::to_string(maxSets));
  if (t.fares.size() > limits.maxFareEntries)
    throw ImportError(std::to_string(t.fares.size()) + " fare entries, the fare table holds " +
                      std::to_string(limits.maxFareEntries));

  std::unordered_set<std::string> stationNames;
  for (std::size_t i = 0; i < t.stations.size(); ++i) {
    const tt::StationRow& s = t.stations[i];
    const std::string what = "station " + std::to_string(i + 1) + " (" + U(s.name) + ")";
    if (s.name.empty()) throw ImportError(what + ": empty name");
    if (char c = ForbiddenByte(s.name)) throw ImportError(what + ": name holds " + DescribeByte(c));
    if (!IsWellFormedGbk(s.name)) throw ImportError(what + ": name is not GBK text");
    if (s.name.size() > kMaxNameBytes)
      throw ImportError(what + ": name is " + std::to_string(s.name.size()) + " bytes, at most " +
                        std::to_string(kMaxNameBytes) + " fit");
    if (!IsStationCode(s.code))
      throw ImportError(what + ": pinyin code " + Quoted(s.code) + " is not 1 to " +
                        std::to_string(kMaxCodeBytes) + " letters A-Z");
    if (!stationNames.insert(s.name).second) throw ImportError(what + ": the station table holds it twice");
  }

  for (std::size_t i = 0; i < t.fares.size(); ++i) {
    const std::string& f = t.fares[i];
    const std::string what = "fare entry " + std::to_string(i) + " (fare set " + std::to_string(i / 4) + ") " + Quoted(f);
    if (char c = ForbiddenByte(f)) throw ImportError(what + " holds " + DescribeByte(c));
    if (f.find_first_of(tt::format::kDigitCode) != std::string::npos)
      throw ImportError(what + " holds a character of the fare stream's digit code");
  }

  std::unordered_map<std::string, std::string> displayOf;
  for (const tt::StationNamePair& p : tt::StationNamePairs())
    displayOf.emplace(std::string(p.internal), std::string(p.display));

  for (const tt::TrainRow& r : t.trains) {
    const std::string train = "train " + (r.number.empty() ? std::string("(no number)") : U(r.number));
    if (r.number.empty()) throw ImportError(train + ": empty train number");
    if (char c = ForbiddenByte(r.number)) throw ImportError(train + ": train number holds " + DescribeByte(c));
    {
      std::set<std::string_view> seen;
      std::string_view all(r.number);
      std::size_t start = 0;
      while (start <= all.size()) {
        std::size_t p = std::min(all.find('/', start), all.size());
        std::string_view n = all.substr(start, p - start);
        if (n.empty()) throw ImportError(train + ": empty number between \"/\"");
        if (!seen.insert(n).second) throw ImportError(train + ": number " + std::string(n) + " appears twice");
        start = p + 1;
      }
    }
    if (char c = ForbiddenByte(r.type)) throw ImportError(train + ": train type holds " + DescribeByte(c));
    if (r.days != "Q" && (r.days.empty() || r.days.find_first_not_of("01") != std::string::npos))
      throw ImportError(train + ": running days " + Quoted(r.days) + " are neither Q nor a 0/1 pattern");
    if (r.stops.find_first_of("|#\r\n\t") != std::string::npos || r.stops.find('\0') != std::string::npos)
      throw ImportError(train + ": stop list holds \"|\", \"#\", a TAB, NUL or a line break");

    const std::vector<std::string_view> tok = SplitBlanks(r.stops);
    if (tok.size() % 4 != 0)
      throw ImportError(train + ": stop list has " + std::to_string(tok.size()) + " tokens, not four per stop");
    const std::size_t n = tok.size() / 4;
    if (n > limits.maxStops)
      throw ImportError(train + ": " + std::to_string(n) + " stops, the stop table holds " +
                        std::to_string(limits.maxStops));
    if (n < 2) throw ImportError(train + ": a single stop; a train needs at least two");
    for (std::size_t k = 0; k < n; ++k) {
      const std::string_view name = tok[4 * k], arr = tok[4 * k + 1], dep = tok[4 * k + 2], km = tok[4 * k + 3];
      const std::string where = train + ", stop " + std::to_string(k + 1) + " (" + U(name) + ")";
      if (name.empty()) throw ImportError(where + ": empty station name (two blanks in a row?)");
      if (!IsWellFormedGbk(name)) throw ImportError(where + ": station name is not GBK text");
      if (name.size() > kMaxNameBytes)
        throw ImportError(where + ": station name is " + std::to_string(name.size()) + " bytes, at most " +
                          std::to_string(kMaxNameBytes) + " fit");
      auto disp = displayOf.find(std::string(name));
      if (!stationNames.count(disp != displayOf.end() ? disp->second : std::string(name)))
        throw ImportError(where + ": the station table lacks this station");
      if (!IsClockTime(arr)) throw ImportError(where + ": arrival time " + Quoted(arr) + " is not hh:mm");
      if (!IsClockTime(dep)) throw ImportError(where + ": departure time " + Quoted(dep) + " is not hh:mm");
      if (!IsDigits(km) || km.size() > 6)
        throw ImportError(where + ": distance " + Quoted(km) + " is not whole kilometres");
    }

    const std::size_t need = kFareKeyDigits * n * (n - 1) / 2;
    if (r.fareKeys.size() != need)
      throw ImportError(train + ": fare keys are " + std::to_string(r.fareKeys.size()) + " digits, a train of " +
                        std::to_string(n) + " stops needs exactly " + std::to_string(need));
    std::size_t pos = 0;
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j, pos += kFareKeyDigits) {
        const std::string_view key = std::string_view(r.fareKeys).substr(pos, kFareKeyDigits);
        const std::string where = train + ", stops " + std::to_string(i + 1) + " (" + U(tok[4 * i]) + ") to " +
                                  std::to_string(j + 1) + " (" + U(tok[4 * j]) + ")";
        if (!IsDigits(key)) throw ImportError(where + ": fare key " + Quoted(key) + " is not five digits");
        const std::size_t set = static_cast<std::size_t>(std::stoul(std::string(key)));
        if (set >= sets)
          throw ImportError(where + ": fare key " + std::string(key) + " lies beyond the fare table (" +
                            std::to_string(sets) + " fare sets)");
      }
  }
}

std::string TimetableText(const BuiltTimetable& t) {
  std::size_t size = 64;
  for (const auto& r : t.trains) size += r.number.size() + r.type.size() + r.stops.size() + r.fareKeys.size() + 8;
  std::string out;
  out.reserve(size + t.fares.size() * 6 + t.stations.size() * 12);
  out += t.versionText + "\r\n#\r\n";
  out += t.baseDate + "\r\n#\r\n";
  for (const auto& s : t.stations) out += s.name + ' ' + s.code + "\r\n";
  out += "#\r\n";
  for (const auto& r : t.trains) {
    out += r.number;
    out += '|';
    out += r.type;
    out += '|';
    out += r.days;
    out += '|';
    out += r.stops;
    out += '|';
    out += r.fareKeys;
    out += "\r\n";
  }
  out += "#\r\n";
  std::string stream;
  for (const auto& f : t.fares) {
    stream += f;
    stream += '|';
  }
  out += tt::EncodeFareStream(stream);
  out += "\r\n";
  return out;
}

namespace {

std::string Percent(std::size_t part, std::size_t whole, int decimals = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f %%", decimals, whole ? 100.0 * static_cast<double>(part) / whole : 0.0);
  return buf;
}

std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Items of a list, `perLine` to a line, indented.
std::string Lines(const std::vector<std::string>& items, std::size_t perLine, const std::string& sep = ", ") {
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i)
    s += (i % perLine == 0 ? "  " : sep) + items[i] + (i % perLine == perLine - 1 || i + 1 == items.size() ? "\n" : "");
  return s;
}

}  // namespace

std::string FormatReport(const ImportResult& result) {
  const ImportReport& r = result.report;
  const BuiltTimetable& t = result.timetable;
  std::string s;
  s += "timetable " + U(t.versionText) + ", base date " + t.baseDate + "\n";
  if (r.crawl) {
    const CrawlReport& c = r.crawlReport;
    s += "source: " + std::to_string(c.answers) + " stop-list answers (train runs), " + std::to_string(c.stops) +
         " stops; " + std::to_string(c.numberChanges) + " runs change their number on the way\n";
    s += "runs that are no train: " + std::to_string(c.skipped.size()) + "\n";
    for (const std::string& k : c.skipped) s += "  " + k + "\n";
    s += "station names with blanks inside, repaired: " + std::to_string(c.repairedNames.size()) + "\n";
    s += Lines(c.repairedNames, 4);
  } else {
    s += "source: " + std::to_string(r.sourceTrains) + " trains, " + std::to_string(r.sourceStops) + " stops\n";
  }
  s += "trains: " + std::to_string(t.trains.size()) + " (" + std::to_string(r.numbers) + " numbers; " +
       std::to_string(r.mergedRows) + " trains run under several numbers)\n";
  if (r.crawl) {
    s += "runs with the same stops and times as an earlier run, merged into its train: " +
         std::to_string(r.mergedRuns.size()) + "\n";
    s += Lines(r.mergedRuns, 3, "; ");
  }
  s += "stations: " + std::to_string(t.stations.size()) + "\n";
  s += "fare sets: " + std::to_string(t.fares.size() / 4) + " (" + std::to_string(t.fares.size()) +
       " fare entries) for " + std::to_string(r.stopPairs) + " stop pairs\n";
  for (const std::string& n : r.internalNamed)
    s += "station named by an internal name, stored as the station of that name: " + n + "\n";
  for (const std::string& sub : r.substituted) s += "station name not storable in GBK, substituted: " + sub + "\n";
  if (!r.unknownClasses.empty()) {
    s += "train classes without a train type, typed by the number: ";
    for (std::size_t i = 0; i < r.unknownClasses.size(); ++i) s += (i ? ", " : "") + r.unknownClasses[i];
    s += "\n";
  }

  if (r.derived) {
    const DistanceReport& d = r.distances;
    s += "\ndistances derived for " + std::to_string(d.trains) + " trains, " + std::to_string(d.segments) +
         " stop-to-stop segments:\n";
    s += "  reference trains' neighbouring stops left out of the network (over " + std::to_string(kFastKmh) +
         " km/h at the reference's times): " + std::to_string(d.referenceRefused) + "\n";
    s += "  neighbouring stops of the reference trains: " + std::to_string(d.direct) + " (" +
         Percent(d.direct, d.segments) + ")\n";
    s += "    refused (over " + std::to_string(kFastKmh) +
         " km/h at the run's times, or under 0.8 / over 2.5 x the great-circle distance): " +
         std::to_string(d.directRefused) + "\n";
    s += "  shortest path through the reference network: " + std::to_string(d.shortestPath) + " (" +
         Percent(d.shortestPath, d.segments) + "; together " + Percent(d.direct + d.shortestPath, d.segments) + ")\n";
    s += "    refused as longer than " + Fixed(d.maxDetour, 3) +
         " x the great-circle distance (the 99th percentile of the known segments): " + std::to_string(d.pathsRefused) +
         "\n";
    s += "  estimated from the coordinates: " + std::to_string(d.fromCoordinates) + " (" +
         Percent(d.fromCoordinates, d.segments) + ")\n";
    s += "  estimated from the running time (no coordinates, or too far apart for the run's time): " +
         std::to_string(d.fromRunningTime) + " (" + Percent(d.fromRunningTime, d.segments) + ")\n";
    s += "  trains with every distance from the reference: " + std::to_string(d.trainsKnown) +
         ", with estimated ones: " + std::to_string(d.estimatedRuns.size()) + "\n";
    s += "detour factor (km / great-circle km, median of " +
         std::to_string(d.factors.empty() ? 0 : d.factors[0].samples) +
         " known segments): " + (d.factors.empty() ? std::string("-") : Fixed(d.factors[0].factor, 3)) +
         " for all classes";
    for (std::size_t i = 1; i < d.factors.size(); ++i)
      s += (i == 1 ? "; per class " : ", ") +
           (d.factors[i].trainClass.empty() ? std::string("(none)") : d.factors[i].trainClass) + " " +
           Fixed(d.factors[i].factor, 3) + " (" + std::to_string(d.factors[i].samples) + ")";
    s +=
        "\n  used: " +
        std::string(d.perClass ? "the factor of the class (classes of fewer than 50 known segments take the common one)"
                               : "one factor for all classes") +
        "\n";
    s += "error of the estimate, measured on " + std::to_string(d.heldOut) +
         " held-out known segments (factor fitted on the other " + std::to_string(d.fitted) + "):\n";
    s += "  one factor:       median " + Fixed(d.medianErrorGlobal, 1) + " %, 95th percentile " +
         Fixed(d.p95ErrorGlobal, 1) + " %\n";
    s += "  factor per class: median " + Fixed(d.medianErrorPerClass, 1) + " %, 95th percentile " +
         Fixed(d.p95ErrorPerClass, 1) + " %\n";
    if (!d.withoutCoordinates.empty()) {
      s += "stations of the segments estimated from the running time (no coordinates, or coordinates too far apart "
           "for the run's time): " +
           std::to_string(d.withoutCoordinates.size()) + "\n";
      s += Lines(d.withoutCoordinates, 5);
    }
    s += "runs with estimated distances: " + std::to_string(d.estimatedRuns.size()) +
         " (estimated segments of all; estimated km of all)\n";
    std::vector<std::string> runs;
    for (const EstimatedRun& e : d.estimatedRuns)
      runs.push_back(e.train + " " + std::to_string(e.estimated) + "/" + std::to_string(e.segments) + " " +
                     std::to_string(e.estimatedKm) + "/" + std::to_string(e.totalKm) + " km");
    s += Lines(runs, 4, "; ");
  }

  s += "\ndistances filled: " + std::to_string(r.filled.size()) + " stops\n";
  for (const FilledDistance& f : r.filled)
    s += "  " + f.train + " stop " + std::to_string(f.stop) + " " + f.station + ": " + std::to_string(f.km) + " km (" +
         f.how + ")\n";

  s += "\npinyin initials made by the importer for the stations the current list lacks: " +
       std::to_string(r.initialsMade.size()) + "\n";
  s += Lines(r.initialsMade, 8);
  s += "check of the importer's initials against the current list: " + std::to_string(r.initialsChecked) +
       " stations, " + std::to_string(r.initialsChecked - r.initialsMismatches.size()) + " agree (" +
       Percent(r.initialsChecked - r.initialsMismatches.size(), r.initialsChecked, 2) +
       "); mismatches: " + std::to_string(r.initialsMismatches.size()) + "\n";
  std::vector<std::string> mismatches;
  for (const InitialsMismatch& m : r.initialsMismatches)
    mismatches.push_back(m.station + " " + m.listed + "/" + m.made);
  s += Lines(mismatches, 6);

  s += "\nsegments faster than " + std::to_string(kFastKmh) + " km/h: " + std::to_string(r.fastSegments.size()) +
       " on " + std::to_string(r.fastTrains) + " trains\n";
  for (const FastSegment& f : r.fastSegments) {
    s += "  " + f.train + " " + f.from + " -> " + f.to + ": " + std::to_string(f.km) + " km in " +
         std::to_string(f.minutes) + " min";
    if (f.minutes > 0) s += " (" + std::to_string(f.km * 60 / f.minutes) + " km/h)";
    s += "\n";
  }
  if (r.crawl) {
    s += "\ntimes that go backwards (an arrival before the previous departure, by the days of the source): " +
         std::to_string(r.crawlReport.backwards.size()) + "\n";
    for (const std::string& b : r.crawlReport.backwards) s += "  " + b + "\n";
  }
  return s;
}

}  // namespace ttpack
