// The stop events of the whole timetable in a compact form, built once after
// loading, for the journey planner: stations numbered, every train's stops
// with their times as minutes from 00:00 of the day the train leaves its
// first stop, the trains calling at each station, and the stations of each
// city.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "timetable/model.h"
#include "timetable/places.h"
#include "timetable/stations.h"

namespace tt {

inline constexpr int kMinutesPerDay = 1440;
// A service day that does not exist (no run of the train there).
inline constexpr int kNoServiceDay = INT32_MIN;

// Which runs of the trains exist. A run is named by its service day: the day
// it leaves its first stop, counted from the travel day (0), so a train that
// left yesterday evening and calls at a station this morning is the run of
// day -1.
struct TravelCalendar {
  // Days from the timetable's base date to the travel day. Empty: every train
  // runs every day (no running-day pattern is looked at).
  std::optional<int> travelDay;
};

// The first day after the base date (0 to 365) whose month and day are those
// of `monthDay` ("M.d", as the date strip and the running-day filter write
// it). Empty when the text is no such day or the base date ("yyyy-MM-dd") is
// not a date.
std::optional<int> TravelDayOf(std::string_view baseDate, std::string_view monthDay);

// The town a station's name gives it, for timetables that carry no places:
// a name made of a stem and one compass character (东 西 南 北) belongs to
// the stem when the stem is itself a station or at least two characters
// long (北京西 and 北京南 are 北京; 淮南 and 淮北 are not one town); any other
// name is its own. Returns the town's name. `isStation` tells whether a name
// is a station.
template <class IsStation>
std::string_view CityStem(std::string_view name, const IsStation& isStation);

class StopEvents {
 public:
  // Reads every train's stop list in the form it is in (stored lists are
  // decoded into a private buffer; the timetable is not changed). Tokens are
  // "name arrival departure km" per stop; an incomplete last group is left
  // out. Times: the first stop leaves at its departure clock time; every
  // later arrival and departure adds the piece from the previous time taken
  // modulo one day, as the travel times of the queries do. A time that does
  // not read adds 0.
  // The stations of one place are those of one place of the timetable's
  // place table; a timetable without places groups stations by their names
  // (CityStem).
  explicit StopEvents(const TimetableDb& db);

  struct Event {
    std::int32_t station;
    std::int32_t arrival;    // minutes after 00:00 of the run's service day
    std::int32_t departure;  // likewise; the first stop's arrival equals its departure
  };

  // Stations: every name found in a stop list, numbered from 0.
  int StationCount() const { return static_cast<int>(names_.size()); }
  int FindStation(std::string_view name) const;  // -1 when no stop list holds the name
  const std::string& StationName(int station) const { return names_[static_cast<std::size_t>(station)]; }
  // The other stations of the station's place, the stations a change
  // between stations leads to.
  std::span<const int> Siblings(int station) const;
  // The events at a station, in train order.
  std::span<const int> Visits(int station) const;

  // The events at a station where a train can be boarded (all but the last
  // stop of each train), with what boarding needs, in train order.
  struct Boarding {
    std::int32_t event;
    std::int32_t train;
    std::int32_t departure;    // at this stop
    std::int32_t nextArrival;  // at the next stop
  };
  std::span<const Boarding> Boardings(int station) const;

  // Trains: one per TrainTable row the timetable publishes; events are
  // numbered across all trains, a train's events are contiguous.
  int TrainCount() const { return static_cast<int>(trainFirst_.size()) - 1; }
  int FirstEvent(int train) const { return trainFirst_[static_cast<std::size_t>(train)]; }
  int EndEvent(int train) const { return trainFirst_[static_cast<std::size_t>(train) + 1]; }
  int TrainOf(int event) const { return eventTrain_[static_cast<std::size_t>(event)]; }
  // The event's stop index on its train (0 = first stop).
  int StopIndex(int event) const { return event - FirstEvent(TrainOf(event)); }
  const Event& At(int event) const { return events_[static_cast<std::size_t>(event)]; }
  const Event* Events() const { return events_.data(); }
  int Km(int event) const { return km_[static_cast<std::size_t>(event)]; }
  int EventCount() const { return static_cast<int>(events_.size()); }

  // Whether the run of service day `day` of the train exists.
  bool Runs(int train, int day, const TravelCalendar& calendar) const;
  // The first day >= `day` (and <= `limit`) with a run of the train, or
  // kNoServiceDay.
  bool Daily(int train) const { return daily_[static_cast<std::size_t>(train)] != 0; }
  int FirstRunFrom(int train, int day, int limit, const TravelCalendar& calendar) const {
    if (day > limit) return kNoServiceDay;
    if (daily_[static_cast<std::size_t>(train)] || !calendar.travelDay) return day;
    return FirstPatternRun(train, day, limit, *calendar.travelDay);
  }
  // The last day <= `day` (and >= `limit`) with a run, or kNoServiceDay.
  int LastRunUpTo(int train, int day, int limit, const TravelCalendar& calendar) const;

  // The stations of a place as far as stop lists hold them: the name, its
  // compass forms and the place's other stations.
  std::vector<int> StationsOf(const TypedPlace& place) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };

  int AddStation(std::string_view name);
  int FirstPatternRun(int train, int day, int limit, int travelDay) const;

  std::vector<std::string> names_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> ids_;
  void FindSiblings(const TimetableDb& db);
  std::vector<int> siblingFirst_, siblings_;
  std::vector<int> visitFirst_, visitEvents_;
  std::vector<int> boardingFirst_;
  std::vector<Boarding> boardings_;

  std::vector<int> trainFirst_;
  std::vector<int> eventTrain_;
  std::vector<Event> events_;
  std::vector<int> km_;
  // Running days: daily ("Q"), else the 0/1 pattern from the base date
  // (any other character is a day without a run).
  std::vector<std::uint8_t> daily_;
  std::vector<std::string> pattern_;
};

template <class IsStation>
std::string_view CityStem(std::string_view name, const IsStation& isStation) {
  // Walk the GBK characters to find where the last one begins.
  std::size_t last = 0, i = 0;
  while (i < name.size()) {
    last = i;
    i += static_cast<unsigned char>(name[i]) >= 0x81 && i + 1 < name.size() ? 2 : 1;
  }
  if (name.size() < 4 || name.size() - last != 2) return name;
  bool compass = false;
  for (std::string_view c : kCompassSuffixes) compass = compass || name.substr(last) == c;
  if (!compass) return name;
  const std::string_view stem = name.substr(0, last);
  if (stem.size() >= 4 || isStation(stem)) return stem;
  return name;
}

}  // namespace tt
