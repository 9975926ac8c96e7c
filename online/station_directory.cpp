/*
 * Parses the service's station script into a directory of GBK-named stations and looks stations up
 * by telegraph code, name or city. FromScript cuts the text into "@" records, splits each with
 * SplitFields, converts the names to GBK and appends each kept station to stations_ while storing
 * its index in three maps. Stations are only ever appended, so the stored indexes stay valid.
 * NameOf and CodeFor only read those maps.
 */
#include "station_directory.h"

#include "timetable/gbk.h"
#include "timetable/records.h"
#include "timetable/stations.h"

namespace tt {
namespace {

// True only for exactly three bytes, each an ASCII capital letter: "VAP" passes, "vap" and "VA" do
// not.
bool IsTelecode(std::string_view s) {
  if (s.size() != 3) return false;
  for (char c : s)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// Names in the list never exceed a few characters; a longer field is not a
// name and is not kept.
constexpr std::size_t kMaxNameBytes = 64;

}  // namespace

// Each piece runs from just after one separator to the next separator, and the last piece runs to
// the end. With '|', "a||b" gives "a", "", "b", and an empty text gives one empty piece. The views
// point into `text`, so it must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    out.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

StationDirectory StationDirectory::FromScript(std::string_view scriptUtf8) {
  StationDirectory d;
  // The records run from the first "@" to the closing quote of the string.
  std::size_t at = scriptUtf8.find('@');
  while (at != std::string_view::npos) {
    const std::size_t next = scriptUtf8.find('@', at + 1);
    // A record runs from after this "@" to just before the next "@", or to the end of the text for
    // the last record.
    std::string_view record = scriptUtf8.substr(at + 1, next == std::string_view::npos ? std::string_view::npos
                                                                                        : next - at - 1);
    // The last record would otherwise run into the script's closing quote and semicolon; cutting
    // at the first quote, semicolon or newline keeps those out of the fields.
    if (const std::size_t quote = record.find_first_of("'\";\n"); quote != std::string_view::npos)
      record = record.substr(0, quote);
    at = next;
    const std::vector<std::string_view> f = SplitFields(record, '|');
    if (f.size() < 3 || !IsTelecode(f[2])) continue;
    const std::string_view nameUtf8 = TrimBlanks(f[1]);
    if (nameUtf8.empty() || nameUtf8.size() > kMaxNameBytes) continue;
    Station s;
    // A name that has no GBK form drops the whole record, while the city below is converted
    // lossily and kept.
    if (!Utf8ToGbk(nameUtf8, s.name)) continue;
    s.telecode = std::string(f[2]);
    if (f.size() > 7 && TrimBlanks(f[7]).size() <= kMaxNameBytes) s.city = Utf8ToGbkLossy(TrimBlanks(f[7]));
    // Checking both maps before inserting anything keeps the first record for a repeated code or
    // name, and keeps the three maps in step with stations_.
    if (d.byCode_.contains(s.telecode) || d.byName_.contains(s.name)) continue;
    const std::size_t index = d.stations_.size();
    d.byCode_.emplace(s.telecode, index);
    d.byName_.emplace(s.name, index);
    // emplace leaves an existing entry alone, so a city keeps the first station that named it.
    if (!s.city.empty()) d.byCity_.emplace(s.city, index);
    d.stations_.push_back(std::move(s));
  }
  return d;
}

std::string StationDirectory::NameOf(std::string_view telecode) const {
  const auto it = byCode_.find(std::string(telecode));
  return it == byCode_.end() ? std::string() : stations_[it->second].name;
}

std::string StationDirectory::CodeFor(std::string_view typedGbk) const {
  const std::string typed(TrimBlanks(typedGbk));
  // The three spellings are tried in turn, and for each one a station name is tried before a city
  // name. A typed text is taken as a code only after every spelling has failed.
  for (const std::string& name : {typed, InternalStationName(typed), DisplayStationName(typed)}) {
    if (const auto it = byName_.find(name); it != byName_.end()) return stations_[it->second].telecode;
    if (const auto it = byCity_.find(name); it != byCity_.end()) return stations_[it->second].telecode;
  }
  if (byCode_.contains(typed)) return typed;
  return {};
}

}  // namespace tt
