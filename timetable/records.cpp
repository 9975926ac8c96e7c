#include "records.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace tt {
namespace {

constexpr std::size_t kMaxTokens = kStopRows * 4;



std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.2d", v);
  return buf;
}

}  // namespace

StopTable::StopTable() : rows_(kStopRows) {}

const std::string& StopTable::At(std::size_t row, std::size_t field) const {
  static const std::string kEmpty;
  if (row >= rows_.size() || field >= kStopFields) return kEmpty;
  return rows_[row][field];
}

std::string& StopTable::Cell(std::size_t row, std::size_t field) {
  if (row >= rows_.size() || field >= kStopFields) throw std::out_of_range("StopTable cell outside the table");
  touched_ = std::max(touched_, row + 1);
  return rows_[row][field];
}

std::size_t StopTable::UsedRows() const {
  std::size_t n = 0;
  while (n < rows_.size() && !rows_[n][kStopStation].empty()) ++n;
  return n;
}

void ClearStopTable(StopTable& stops) {
  for (std::size_t r = 0; r < stops.touched_; ++r)
    for (auto& f : stops.rows_[r]) f.clear();
  stops.touched_ = 0;
}

int LoadTrainStops(const TimetableDb& db, int train, StopTable& stops) {
  ClearStopTable(stops);
  std::string_view text;
  if (train >= 0 && static_cast<std::size_t>(train) < db.trains.size()) text = db.trains[static_cast<std::size_t>(train)].stops;
  if (!db.StopListsArePlain()) {
    thread_local std::string plain;
    plain.assign(text);
    DecodeStoredInPlace(plain);
    text = plain;
  }
  std::size_t tokens = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    stops.rows_[tokens / 4][tokens % 4].assign(text.substr(start, end - start));
    ++tokens;
    if (blank == std::string_view::npos || tokens == kMaxTokens) break;
    start = blank + 1;
  }
  stops.touched_ = (tokens + 3) / 4;
  return static_cast<int>((tokens - 1) / 4);
}

std::optional<int> ReadDigits(std::string_view s) {
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

int ClockMinutes(std::string_view t) {
  if (t.size() < 4) return -1;
  // Bytes 1-2 and 4-5: one or two digits each.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(t[0]) || !digit(t[1]) || !digit(t[3])) return -1;
  const int h = (t[0] - '0') * 10 + (t[1] - '0');
  if (t.size() == 4) return h * 60 + (t[3] - '0');
  if (!digit(t[4])) return -1;
  return h * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}

int MinutesOfDay(std::string_view time) {
  const int m = ClockMinutes(time);
  if (m < 0) return 0;
  return m == 0 ? 1 : m;
}

int MinutesBetween(std::string_view later, std::string_view earlier) {
  return MinutesBetweenClocks(ClockMinutes(later), ClockMinutes(earlier));
}

std::int64_t KilometreValue(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 15) return 0;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

int TravelMinutes(const StopTable& stops, std::string_view from, std::string_view to, int last) {
  last = std::clamp(last, 0, static_cast<int>(kStopRows) - 1);
  int f = 0, t = 0;
  if (from.empty() && to.empty()) {
    t = last;
  } else {
    for (int r = 0; r <= last; ++r) {
      const std::string& st = stops.At(static_cast<std::size_t>(r), kStopStation);
      if (st != from && st == to) {
        t = r;
        break;
      }
      if (st == from) f = r;
    }
  }
  return TravelMinutesBetween(stops, f, t);
}

int TravelMinutesBetween(const StopTable& stops, int from, int to) {
  return TravelMinutesOver(
      [&stops](int r, int field) {
        return ClockMinutes(stops.At(static_cast<std::size_t>(r), static_cast<std::size_t>(field)));
      },
      from, to);
}

std::string FormatTravelTime(int minutes, std::string_view selector) {
  const int h = minutes / 60, m = minutes % 60;
  if (selector == kTravelColon) return TwoDigits(h) + ":" + TwoDigits(m);
  if (selector == kTravelDot) return TwoDigits(h) + "." + TwoDigits(m);
  if (selector == kTravelHours)
    return TwoDigits(h) + std::string(kTravelHours) + TwoDigits(m) + std::string(kTravelMinutes);
  if (selector == kTravelMinutes) return std::to_string(minutes);
  return {};
}

std::string TravelTime(const StopTable& stops, std::string_view from, std::string_view to, int last,
                       std::string_view selector) {
  return FormatTravelTime(TravelMinutes(stops, from, to, last), selector);
}

std::string TravelTimeBetween(const StopTable& stops, int from, int to, std::string_view selector) {
  return FormatTravelTime(TravelMinutesBetween(stops, from, to), selector);
}

std::int64_t FarePairIndex(std::int64_t from, std::int64_t to, std::int64_t stops) {
  // Sum over i = 0 .. from-1 of (stops - 1 - i), in closed form.
  const std::int64_t before = from > 0 ? from * (stops - 1) - from * (from - 1) / 2 : 0;
  return before + (to - from);
}

void FillFares(const TimetableDb& db, int train, int last, int from, ResultRow& row, int to) {
  std::int64_t set = -1;
  if (train >= 0 && static_cast<std::size_t>(train) < db.trains.size()) {
    const std::string& keys = db.trains[static_cast<std::size_t>(train)].fareKeys;
    const std::int64_t k = FarePairIndex(from, to, static_cast<std::int64_t>(last) + 1);
    if (from >= 0 && from < to && to <= last && k >= 1 && static_cast<std::uint64_t>(k) <= keys.size() / 5) {
      // The whole key lies inside the keys, so it is exactly five bytes long.
      const auto key = ReadDigits(std::string_view(keys).substr(static_cast<std::size_t>(5 * (k - 1)), 5));
      if (key) set = *key;
    }
  }
  for (int c = 0; c < 4; ++c) {
    std::string& out = row[static_cast<std::size_t>(kFieldHardSeat + c)];
    const std::int64_t e = set < 0 ? -1 : 4 * set + c;
    if (e >= 0 && static_cast<std::uint64_t>(e) < db.fares.size() && !db.fares[static_cast<std::size_t>(e)].empty())
      out = db.fares[static_cast<std::size_t>(e)];
    else
      out.assign(1, '-');
  }
}

void EncodeStopTable(StopTable& stops) {
  for (std::size_t r = 0; r < kStopRows; ++r) {
    if (stops.At(r, kStopStation).empty()) break;
    for (std::size_t f = 0; f < 4; ++f) EncodeStoredInPlace(stops.Cell(r, f));
  }
}

}  // namespace tt
