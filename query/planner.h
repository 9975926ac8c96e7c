// Journey planning: the journeys from one station or city to another that
// can really be made, with up to two changes.
//
// A journey is one to three train legs. The first leaves a station of the
// departure place, the last arrives at a station of the arrival place (the
// places as the station-to-station query takes the names: TypedPlace of
// timetable/places.h; the departure station itself, when it is one of the
// arrival place's stations, is taken alone, and no station is of both).
// Between two legs the traveller changes
//   - at one station: the next train leaves at least minChange minutes after
//     the previous one arrived;
//   - between two stations of one place (StopEvents::Siblings): at least
//     cityChange minutes, shown as a leg of its own (train -1);
// never in the departure or the arrival place: no journey comes back to its
// departure place (no train after the first calls there on the way) or
// passes its arrival place before its end (no train calls there on the way).
// Trains run on the days their running-day pattern names (every day when no
// calendar is given); a train leaving its first stop on one day and calling
// at a station days later is the same run, so journeys may span days. Times
// are minutes after 00:00 of the travel day (1440 = 00:00 the day after).
//
// The search is a round-based scan over the stop events (one round per
// train leg), exact: the tests compare it with an enumeration of every
// journey.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "planner_events.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

inline constexpr int kDefaultMinChange = 15;
inline constexpr int kDefaultCityChange = 90;
inline constexpr int kMaxPlanChanges = 2;

struct PlanOptions {
  int minChange = kDefaultMinChange;    // minutes, change at one station (below 0: 0)
  int cityChange = kDefaultCityChange;  // minutes, change between two stations of one city (below 0: 0)
  int maxChanges = kMaxPlanChanges;     // 0 to 2; other values are taken as the nearest
  TravelCalendar calendar;
};

struct JourneyLeg {
  int train = -1;       // TrainTable row; -1: change between two stations of one city
  int boardStop = -1;   // stop indices on the train (-1 on a change leg)
  int alightStop = -1;
  std::string from;     // internal station names, GBK
  std::string to;
  int depart = 0;       // minutes after 00:00 of the travel day
  int arrive = 0;       // on a change leg: departure + cityChange
  int km = 0;           // between the two stops, as an absolute difference
};

struct Journey {
  std::vector<JourneyLeg> legs;
  int depart = 0;   // the first train's departure
  int arrive = 0;   // the last train's arrival
  int changes = 0;  // train legs - 1
  int km = 0;       // sum of the train legs
  int Minutes() const { return arrive - depart; }
};

class JourneyPlanner {
 public:
  // Builds the stop-event view of the timetable (once; the timetable must
  // not change while the planner lives).
  explicit JourneyPlanner(const TimetableDb& db);
  ~JourneyPlanner();
  JourneyPlanner(const JourneyPlanner&) = delete;
  JourneyPlanner& operator=(const JourneyPlanner&) = delete;

  const StopEvents& Events() const;

  // Leaving at or after `depart`, the first train within 24 hours of it:
  // for 0, 1 and 2 changes (up to options.maxChanges) the earliest arrival,
  // listed when it is earlier than with fewer changes, each with the latest
  // departure that still reaches it. Fewest changes first. `from` and `to`
  // are names as the user entered them (display names are mapped).
  std::vector<Journey> Earliest(std::string_view from, std::string_view to, int depart, const PlanOptions& options);

  // Every journey whose first train leaves on the travel day (00:00 to
  // 23:59) and that no other such journey beats: none leaves later, arrives
  // earlier and changes less with at least one of the three strictly
  // better. One journey for each (departure, arrival, changes); ordered by
  // departure, then arrival.
  std::vector<Journey> Day(std::string_view from, std::string_view to, const PlanOptions& options);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// "hh:mm" of a time (the clock time, whatever the day).
std::string PlanClock(int minutes);
// The day of a time: 0 the travel day, 1 the day after ...
int PlanDay(int minutes);
// "h:mm" of a duration, hours not padded ("50:05").
std::string PlanDuration(int minutes);

// The sum, over the train legs, of each leg's lowest reference fare (the
// cheapest of the four fares of its stop pair), in hundredths of a yuan.
// Empty when a leg has no fare.
std::optional<long long> JourneyFareCents(const TimetableDb& db, const Journey& journey);
// A fare in hundredths as the grid writes amounts: "54.5", "553", "10.05".
std::string FareText(long long cents);

enum class JourneyOrder { kDeparture, kArrival, kMinutes, kChanges };
// Stable; ties keep their order.
void SortJourneys(std::vector<Journey>& journeys, JourneyOrder order, bool descending = false);

// Fills the current rows with the journey's train legs, each as the
// station-to-station query writes its rows (change legs have no row); every
// leg after the first is marked "C" in field 15, as the second half of the
// change-station legs is. The rows are put in stored form, resultCount is
// set; returns the number of rows.
int WriteJourneyLegs(const TimetableDb& db, ResultSet& results, StopTable& stops, const Journey& journey);

}  // namespace tt
