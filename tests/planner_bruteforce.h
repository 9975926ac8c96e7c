// A slow, plain enumeration of every journey of up to three trains, to hold
// the journey planner against. It reads the timetable on its own (through
// LoadTrainStops and MinutesBetween, not through the planner's stop-event
// view) and applies the rules as they are written:
//   - the first train leaves a station of the departure place inside the
//     window, the last one arrives at a station of the arrival place (the
//     places as tt::TypedPlace names them; a departure station that is one
//     of the arrival place's stations is that station alone);
//   - the next train leaves the same station at least minChange minutes
//     after the arrival, or another station of the same place at least
//     cityChange minutes after it (one place of the timetable's place table;
//     a timetable without places: stations whose names give one town,
//     tt::CityStem);
//   - nobody changes in the departure or the arrival place, no train after
//     the first calls at a station of the departure place on the way, and no
//     train calls at a station of the arrival place on the way.
// For every first leg (train, boarding stop, run inside the window,
// alighting stop) it tries every second and third train at every station of
// the place, on the first run of that train that can still be caught (a
// later run of the same train reaches every stop later still, so it can only
// do worse), and keeps the earliest arrival per number of changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/planner.h"
#include "timetable/model.h"

namespace bruteforce {

struct Outcome {
  int depart = 0;
  int arrive = 0;
  int changes = 0;
  bool operator==(const Outcome&) const = default;
  bool operator<(const Outcome& o) const {
    if (depart != o.depart) return depart < o.depart;
    if (arrive != o.arrive) return arrive < o.arrive;
    return changes < o.changes;
  }
};

class Enumerator {
 public:
  explicit Enumerator(const tt::TimetableDb& db);

  // What JourneyPlanner::Earliest answers: per number of changes the
  // earliest arrival when it beats fewer changes, with the latest departure
  // reaching it; fewest changes first.
  std::vector<Outcome> Earliest(std::string_view from, std::string_view to, int depart,
                                const tt::PlanOptions& options) const;

  // What JourneyPlanner::Day answers: the journeys leaving on the travel day
  // that no other beats, ordered by departure, then arrival.
  std::vector<Outcome> Day(std::string_view from, std::string_view to, const tt::PlanOptions& options) const;

  // Empty when `journey` is a journey the rules allow from `from` to `to`
  // with its first train inside [windowBegin, windowEnd) and its figures add
  // up; else what is wrong with it.
  std::string Check(const tt::Journey& journey, std::string_view from, std::string_view to, int windowBegin,
                    int windowEnd, const tt::PlanOptions& options) const;

 private:
  struct Stop {
    std::string name;
    int station = 0;  // number of the name in names_
    int arrive = 0;
    int depart = 0;
    int km = 0;
  };
  struct Train {
    std::vector<Stop> stops;
    std::string days;
  };
  struct Visit {
    int train;
    int stop;
  };

  // Every journey's (first departure, earliest arrival, changes), per first leg.
  std::vector<Outcome> All(std::string_view from, std::string_view to, int windowBegin, int windowEnd,
                           const tt::PlanOptions& options) const;
  // Numbers of the stations a journey from `from` to `to` starts and ends at.
  struct Ends {
    std::vector<char> start, end;  // by station number
  };
  Ends EndsOf(std::string_view from, std::string_view to) const;
  bool OneCity(const std::string& a, const std::string& b) const;
  bool Runs(int train, int day, const tt::PlanOptions& options) const;
  // The first run of the train on or after `day`; nothing when there is none.
  std::optional<int> FirstRun(int train, int day, const tt::PlanOptions& options) const;

  const tt::TimetableDb& db_;
  std::vector<Train> trains_;
  std::map<std::string, int> ids_;
  std::vector<std::string> names_;
  std::vector<std::vector<Visit>> visits_;  // by station number
  // By station number: the station and the other stations of its place.
  std::vector<std::vector<int>> cities_;
};

}  // namespace bruteforce
