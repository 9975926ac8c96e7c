/*
 * Rebuilds the shown result rows from savedResults under a filter code, an optional exact station
 * match and an optional running day. ApplyResultFilter walks the saved rows in order and tests
 * each with PassesCode. When exact is set it also applies PassesExact, and when a running day is
 * given it checks the train's running days; the kept rows are packed from row 0. ExpandRunningDays
 * turns each '1' of a running-day code into an "M.d" date counted from the base date.
 */
#include "filter.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>

#include "timetable/places.h"
#include "timetable/records.h"

namespace tt {
namespace {

// " " + text + " ".
std::string Padded(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += ' ';
  out += text;
  out += ' ';
  return out;
}

// Whether a station field of the row (a name as shown) is in the place the
// query's station names.
bool InPlace(const TimetableDb& db, const ResultRow& row, int field, std::string_view place) {
  return !place.empty() && StationInPlace(db, place, ReadableField(db, row, field));
}

bool PassesCode(const TimetableDb& db, std::string_view code, const ResultRow& row, const ResultFilterOptions& o) {
  if (code == "All") return true;
  if (code == "SF" || code == "ZD" || code == "SFZD" || code == "GLC") {
    const bool sf = InPlace(db, row, kFieldOrigin, o.fromStation);
    const bool zd = InPlace(db, row, kFieldTerminus, o.toStation);
    if (code == "SF") return sf;
    if (code == "ZD") return zd;
    if (code == "SFZD") return sf && zd;
    // GLC: neither end lies in its place; an empty station name makes InPlace false, so that side
    // passes.
    return !sf && !zd;
  }
  const std::string number = ReadableField(row, kFieldNumber);
  // An empty train number fails every class code.
  if (number.empty()) return false;
  const char c = number.front();
  if (code == "D") return c == 'D' || c == 'C';
  if (code == "G") return c == 'G';
  if (code == "DG") return c == 'G' || c == 'D' || c == 'C';
  if (code == "Z") return c == 'Z';
  // Every train no other class filter takes: T, K, Y, digits, S ...
  if (code == "TK") return c != 'G' && c != 'D' && c != 'C' && c != 'Z';
  return false;
}

bool PassesExact(const TimetableDb& db, const ResultRow& row, const ResultFilterOptions& o) {
  switch (o.mode) {
    case PanelMode::kBetweenStations:
      return ReadableField(db, row, kFieldFrom) == o.fromStation && ReadableField(db, row, kFieldTo) == o.toStation;
    case PanelMode::kStation:
      return ReadableField(db, row, kFieldFrom) == o.fromStation || ReadableField(db, row, kFieldTo) == o.toStation;
    case PanelMode::kTrainNumber:
      break;
  }
  return true;
}

}  // namespace

std::string ExpandRunningDays(std::string_view baseDate, std::string_view code) {
  using namespace std::chrono;
  const auto y = ReadDigits(baseDate.substr(0, 4));
  const auto m = baseDate.size() > 5 ? ReadDigits(baseDate.substr(5, 2)) : std::nullopt;
  // The size checks keep substr from starting past the end, where it would throw; a text too short
  // gives nullopt and so an empty result.
  const auto d = baseDate.size() > 8 ? ReadDigits(baseDate.substr(8, 2)) : std::nullopt;
  if (!y || !m || !d) return {};
  const year_month_day base{year{*y}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
  if (!base.ok()) return {};
  const sys_days first{base};
  std::string out;
  for (std::size_t k = 0; k < code.size(); ++k) {
    if (code[k] != '1') continue;
    // Position k is the base date plus k days, so code "0101" adds the dates one and three days
    // after the base.
    const year_month_day date{first + days{static_cast<int>(k)}};
    out += ' ';
    out += std::to_string(static_cast<unsigned>(date.month()));
    out += '.';
    out += std::to_string(static_cast<unsigned>(date.day()));
  }
  return out;
}

std::string ExpandRunningDays(const TimetableDb& db, std::string_view code) {
  return ExpandRunningDays(db.baseDate, code);
}

int ApplyResultFilter(const TimetableDb& db, ResultSet& results, const ResultFilterOptions& options) {
  // Blanks on both sides make the search match whole dates only: " 1.1 " is not found in " 11.10
  // ".
  const std::string dayKey = Padded(options.runningDay);
  // One verdict per distinct code, so each code is expanded at most once per call.
  std::unordered_map<std::string, bool> runsThatDay;  // by running-day code
  auto runs = [&](const std::string& code) {
    auto it = runsThatDay.find(code);
    if (it == runsThatDay.end()) {
      const std::string dates = Padded(ExpandRunningDays(db.baseDate, code));
      it = runsThatDay.emplace(code, dates.find(dayKey) != std::string::npos).first;
    }
    return it->second;
  };

  std::size_t kept = 0;
  const std::size_t n = std::min(results.savedResults.size(), results.rows.size());
  for (std::size_t r = 0; r < n; ++r) {
    const ResultRow& row = results.savedResults[r];
    // The first saved row without a train number ends the pass, even if rows after it are filled.
    if (row[kFieldNumber].empty()) break;
    bool keep = PassesCode(db, options.code, row, options);
    if (keep && options.exact) keep = PassesExact(db, row, options);
    if (keep && !options.runningDay.empty()) {
      const auto train = ReadDigits(row[kFieldTrain]);
      if (train && static_cast<std::size_t>(*train) < db.trains.size()) {
        const std::string& days = db.trains[static_cast<std::size_t>(*train)].days;
        // "Q" counts as every day; a row whose field 0 is not a valid train index keeps its
        // earlier verdict.
        keep = days == "Q" || runs(days);
      }
    }
    if (keep) results.rows[kept++] = row;
  }
  // Rows below the kept ones are emptied so nothing from an earlier pass stays shown.
  for (std::size_t r = kept; r < results.rows.size(); ++r)
    for (auto& f : results.rows[r]) f.clear();
  results.resultCount = static_cast<int>(kept);
  return results.resultCount;
}

}  // namespace tt
