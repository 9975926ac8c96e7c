/*
 * Reads the station lists and orders the station names for the typing lists. OrderStations first
 * asks GroupHeads for each station's group head: its place, or the station its name widens from by
 * a compass character. It then counts the distinct trains calling at each station and at each
 * group. A stable sort ranks groups by those counts and ranks stations within each group.
 */
#include "station_order.h"

#include <algorithm>
#include <unordered_set>

#include "importer.h"
#include "tsv.h"

namespace ttpack {

// Rows with an empty name are skipped. A name keeps the position of its first row. A later row
// with the same name only fills initials the first row left empty: rows (A, "") and (A, "ab") give
// order [A] with initials "ab".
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

// Only the bytes a to z change, so multibyte UTF-8 characters pass through untouched.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool IsStationCode(std::string_view code) {
  return !code.empty() && code.size() <= kMaxCodeBytes &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

namespace {

// UTF-8 compass suffixes, in the order the queries try them.
constexpr std::string_view kCompass[] = {"东", "西", "南", "北"};

// The head of each station's group (per station of `names`): the name of
// its place when `placeOf` has one, else the longest other station X such
// that its stored name is X + 东, 西, 南 or 北 + the rest (the stations the
// queries widen X to), followed to the end of such a chain; else itself.
std::vector<std::string> GroupHeads(const std::vector<std::string>& names,
                                    const std::unordered_map<std::string_view, std::string_view>& internalOf,
                                    const std::unordered_map<std::string, std::string>& placeOf) {
  // Stations with a place get no parent; their place is applied when heads are resolved.
  std::unordered_set<std::string> isStation(names.begin(), names.end());
  std::unordered_map<std::string, std::string> parent;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (placeOf.count(names[i])) continue;
    auto in = internalOf.find(names[i]);
    const std::string stored = in != internalOf.end() ? std::string(in->second) : names[i];
    std::string best;
    // Every byte cut of the stored name is tried. For 常平东 the cut after 常平 finds the station 常平
    // followed by 东, so 常平 becomes the parent. The longest such station wins.
    for (std::size_t cut = 1; cut < stored.size(); ++cut) {
      const std::string x = stored.substr(0, cut);
      // Skips a prefix equal to the station's own display name, which can occur when the stored
      // internal name begins with it.
      if (x == names[i] || !isStation.count(x)) continue;
      for (std::string_view c : kCompass)
        if (stored.compare(cut, c.size(), c) == 0 && x.size() > best.size()) best = x;
    }
    if (!best.empty()) parent[names[i]] = best;
  }
  std::vector<std::string> heads(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string head = names[i];
    // Follows the chain at most eight hops, so a loop of parents cannot run forever. If the last
    // head has a place, the place's name becomes the head.
    for (int hops = 0; hops < 8 && parent.count(head); ++hops) head = parent[head];
    auto place = placeOf.find(head);
    heads[i] = place != placeOf.end() ? place->second : head;
  }
  return heads;
}

}  // namespace

std::vector<std::string> OrderStations(const std::vector<std::string>& names,
                                       const std::unordered_map<std::string_view, std::string_view>& internalOf,
                                       const std::vector<std::vector<std::string>>& stationsOfTrains,
                                       const std::unordered_map<std::string, std::string>& placeOf) {
  const std::vector<std::string> heads = GroupHeads(names, internalOf, placeOf);
  std::unordered_map<std::string, std::size_t> position, trainsAt, groupTrains, groupPosition;
  std::unordered_map<std::string, std::string> headOf;
  for (std::size_t i = 0; i < names.size(); ++i) {
    position[names[i]] = i;
    headOf[names[i]] = heads[i];
    // A group's position is that of its first member in the former order, since try_emplace keeps
    // the first.
    groupPosition.try_emplace(heads[i], i);
  }
  // A train counts once per station and once per group, however often it calls there. A train
  // calling at 北京南 and 清河, both of 北京, adds one to 北京's group.
  for (const auto& stations : stationsOfTrains) {
    std::unordered_set<std::string> seen, groups;
    for (const std::string& n : stations) {
      if (seen.insert(n).second) ++trainsAt[n];
      // A station missing from `names` has no head, so it counts only in trainsAt.
      auto h = headOf.find(n);
      if (h != headOf.end() && groups.insert(h->second).second) ++groupTrains[h->second];
    }
  }
  std::vector<std::string> out = names;
  // Maps are read with operator[], so a missing count reads as 0. Ties fall back to the former
  // position, and stable_sort keeps equal names in their order.
  std::stable_sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
    const std::string &ha = headOf[a], &hb = headOf[b];
    if (ha != hb) {
      if (groupTrains[ha] != groupTrains[hb]) return groupTrains[ha] > groupTrains[hb];
      return groupPosition[ha] < groupPosition[hb];
    }
    if ((a == ha) != (b == hb)) return a == ha;  // the plain name first
    if (trainsAt[a] != trainsAt[b]) return trainsAt[a] > trainsAt[b];
    return position[a] < position[b];
  });
  return out;
}

}  // namespace ttpack
