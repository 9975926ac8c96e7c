#include "detail.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "timetable/places.h"
#include "timetable/stations.h"

namespace tt {
namespace {

// 当天 and 第 ... 天, GBK.
constexpr std::string_view kFirstDay = "\xB5\xB1\xCC\xEC";
constexpr std::string_view kDayPrefix = "\xB5\xDA";
constexpr std::string_view kDaySuffix = "\xCC\xEC";
// 车次：, 全程, 公里 平均时速：, 公里, 共, 站
constexpr std::string_view kTrainLabel = "\xB3\xB5\xB4\xCE\xA3\xBA";
constexpr std::string_view kWholeRun = "\xC8\xAB\xB3\xCC";
constexpr std::string_view kKmAverageSpeed = "\xB9\xAB\xC0\xEF\x20\xC6\xBD\xBE\xF9\xCA\xB1\xCB\xD9\xA3\xBA";
constexpr std::string_view kKm = "\xB9\xAB\xC0\xEF";
constexpr std::string_view kTotal = "\xB9\xB2";
constexpr std::string_view kStations = "\xD5\xBE";

// Data the detail cannot go on with.
struct Unreadable : std::runtime_error {
  Unreadable() : std::runtime_error("unreadable train data") {}
};

std::string HoursMinutes(long long minutes) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2lld:%.2lld", minutes / 60, minutes % 60);
  return buf;
}

std::string OneDecimal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3.1f", v);
  return buf;
}

// A distance text as a number; anything else stops the detail.
long long Kilometres(std::string_view s) {
  long long v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (s.empty() || ec != std::errc() || p != end) throw Unreadable();
  return v;
}

// Speed of `km` over `minutes`; a running time of zero is a division the
// detail cannot make.
double Speed(double km, int minutes) {
  if (minutes == 0) throw Unreadable();
  return km / minutes * 60;
}

std::string DayLabel(int day) {
  if (day <= 1) return std::string(kFirstDay);
  return std::string(kDayPrefix) + std::to_string(day) + std::string(kDaySuffix);
}

// Texts compared byte by byte; an interval later than its end crosses midnight.
bool InWindow(std::string_view now, std::string_view a, std::string_view z) {
  if (a > z) return (now >= a && now <= "23:99") || (now >= "00:00" && now <= z);
  return now >= a && now <= z;
}

}  // namespace

TrainDetail FillOfflineDetail(const TimetableDb& db, StopTable& stops, const ResultRow& row) {
  TrainDetail out;
  ClearStopTable(stops);
  const std::string& index = row[kFieldTrain];
  int train = -1;
  auto [p, ec] = std::from_chars(index.data(), index.data() + index.size(), train);
  if (index.empty() || ec != std::errc() || p != index.data() + index.size() || train < 0 ||
      train >= static_cast<int>(db.trains.size()))
    return out;
  out.train = train;
  const int last = LoadTrainStops(db, train, stops);
  out.lastStop = last;
  const std::string from = DecodeStoredText(row[kFieldFrom]);
  const std::string to = DecodeStoredText(row[kFieldTo]);
  auto at = [&](int r, int f) -> const std::string& {
    return stops.At(static_cast<std::size_t>(r), static_cast<std::size_t>(f));
  };
  auto set = [&](int r, int f, std::string v) { stops.Cell(static_cast<std::size_t>(r), static_cast<std::size_t>(f)) = std::move(v); };

  try {
    // The travelled section: from the boarding stop (the first stop of that
    // name) to the alighting stop (the first of its name after it), as the
    // queries find them; a train that comes back to its first station
    // travels from it to its second visit.
    // Without the boarding station only the alighting stop is marked, and
    // the section runs from the first stop.
    int board = -1, alight = -1;
    for (int i = 0; i <= last && board < 0; ++i)
      if (at(i, kStopStation) == from) board = i;
    for (int i = board + 1; i <= last && alight < 0; ++i)
      if (at(i, kStopStation) == to) alight = i;
    if (alight >= 0) set(alight, kStopTravelled, "Y");
    if (board >= 0)
      for (int i = board; i <= (alight < 0 ? last : alight); ++i) set(i, kStopTravelled, "Y");

    // Day labels: a new day when the clock goes back between two departures
    // (or between the last departure and the terminal's arrival).
    int day = 1;
    for (int i = 0; i <= last; ++i) {
      set(i, kStopDay, DayLabel(day));
      const std::string& dep = at(i, kStopDeparture);
      const std::string& nextDep = at(i + 1, kStopDeparture);
      if (nextDep == "-") {
        if (dep > at(i + 1, kStopArrival)) ++day;
      } else if (dep > nextDep) {
        ++day;
      }
    }

    std::string whole = TravelTime(stops, {}, {}, last, kTravelHours);
    whole += ' ';
    whole += kTotal;
    whole += std::to_string(last + 1);
    whole += kStations;
    out.whole = std::move(whole);
    out.section = TravelTimeBetween(stops, std::max(board, 0), alight, kTravelHours);

    set(0, kStopNumber, "1");
    for (int f : {kStopRunningTime, kStopLegSpeed, kStopLegTime, kStopLegLength}) set(0, f, "-");
    if (last >= 1) {
      set(1, kStopNumber, "2");
      const int m = MinutesBetween(at(1, kStopArrival), at(0, kStopDeparture));
      set(1, kStopRunningTime, HoursMinutes(m));
      set(1, kStopLegTime, HoursMinutes(m));
      set(1, kStopLegLength, at(1, kStopDistance));
      set(1, kStopLegSpeed,
          OneDecimal(Speed(static_cast<double>(Kilometres(at(1, kStopLegLength))), MinutesOfDay(at(1, kStopLegTime)))));
    }
    for (int i = 2; i <= last; ++i) {
      set(i, kStopRunningTime,
          HoursMinutes(static_cast<long long>(MinutesOfDay(at(i - 1, kStopRunningTime))) +
                       MinutesBetween(at(i, kStopArrival), at(i - 1, kStopArrival))));
      set(i, kStopNumber, std::to_string(i + 1));
      // Distances are fare distances and may go down along a train; a leg is
      // the absolute difference, as the queries take it.
      const long long leg = std::llabs(Kilometres(at(i, kStopDistance)) - Kilometres(at(i - 1, kStopDistance)));
      set(i, kStopLegLength, std::to_string(leg));
      set(i, kStopLegTime, HoursMinutes(MinutesBetween(at(i, kStopArrival), at(i - 1, kStopDeparture))));
      set(i, kStopLegSpeed, OneDecimal(Speed(static_cast<double>(leg), MinutesOfDay(at(i, kStopLegTime)))));
    }

    const std::string& total = at(last, kStopDistance);
    std::string line(kTrainLabel);
    line += DecodeStoredText(row[kFieldNumber]);
    line += ' ';
    line += kWholeRun;
    line += total;
    line += kKmAverageSpeed;
    line += OneDecimal(Speed(static_cast<double>(Kilometres(total)), MinutesOfDay(at(last, kStopRunningTime))));
    line += kKm;
    out.trainLine = std::move(line);
    out.complete = true;
  } catch (const Unreadable&) {
  }
  EncodeStopTable(stops);
  return out;
}

namespace {

template <class Display>
std::string ColumnText(const StopTable& stops, int row, int column, const Display& display) {
  // Stop-table field shown by each column.
  static constexpr int kColumnField[kStopColumns] = {kStopNumber,    kStopStation,     kStopArrival,   kStopDeparture,
                                                     kStopDay,       kStopRunningTime, kStopDistance,  kStopLegTime,
                                                     kStopLegSpeed,  kStopLegLength};
  if (row < 0 || column < 0 || column >= kStopColumns) return {};
  const auto r = static_cast<std::size_t>(row);
  if (stops.At(r, kStopDeparture).empty()) return {};
  const int field = kColumnField[column];
  const std::string& text = stops.At(r, static_cast<std::size_t>(field));
  if (field > kStopDistance) return text;
  std::string plain = DecodeStoredText(text);
  return field == kStopStation ? display(plain) : plain;
}

}  // namespace

std::string StopColumnText(const TimetableDb& db, const StopTable& stops, int row, int column) {
  return ColumnText(stops, row, column, [&db](std::string_view name) { return DisplayStationName(db, name); });
}

bool TrainNearStop(const StopTable& stops, int b, std::string_view now) {
  if (b < 0 || b >= static_cast<int>(kStopRows)) return false;
  auto time = [&](int r, int f) {
    return DecodeStoredText(stops.At(static_cast<std::size_t>(r), static_cast<std::size_t>(f)));
  };
  const std::string arr = time(b, kStopArrival);
  const std::string dep = time(b, kStopDeparture);
  const std::string nextArr = time(b + 1, kStopArrival);
  if (arr == "-") return InWindow(now, dep, nextArr);
  if (dep == "-") return b > 0 && InWindow(now, time(b - 1, kStopDeparture), arr);
  if (InWindow(now, arr, dep)) return true;
  if (b > 0 && InWindow(now, time(b - 1, kStopDeparture), arr)) return true;
  // The terminal carries its arrival as departure time too; past it there
  // is no leg to run (an empty next arrival would read as "until midnight").
  if (stops.At(static_cast<std::size_t>(b) + 1, kStopStation).empty()) return false;
  return InWindow(now, dep, nextArr);
}

}  // namespace tt
