// The rules every stop-to-stop segment of a timetable with derived
// distances keeps, and the measurement of a timetable against them (what
// `ttpack check-distances` prints and the import report lists):
//   - two different stations are never 0 km apart, and never closer than the
//     straight line between their coordinates (less kStraightLineToleranceKm
//     for the coordinates' precision);
//   - a train needs no more than its top speed for a segment (350 km/h for
//     高速动车 and G numbers, 250 for 动车组 and 城际动车, 160 for 市郊列车 and the
//     locomotive-hauled types), with one minute more than its times say (they
//     are whole minutes), and no less than kSlowestKmh with one minute less;
//   - every run between the same two stations without a stop has the same
//     length, unless no one length fits all their running times (another
//     line).
// Coordinates that contradict the timetable (a neighbour farther away than
// any train could go in the time) are another station's of the same name:
// they are dropped before the rules are applied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "distances.h"
#include "timetable/model.h"

namespace ttpack {

inline constexpr double kStraightLineToleranceKm = 2;
inline constexpr int kSlowestKmh = 5;

// Top speed in km/h of a train of type `typeText` (UTF-8, as the train type
// column holds it) whose (first) number is `number`.
int TopSpeedKmh(std::string_view typeText, std::string_view number);

// The lengths in whole km a segment may have: low to high, inclusive.
struct KmSpan {
  int low = 1;
  int high = 0;
  bool Empty() const { return low > high; }
  bool Holds(int km) const { return km >= low && km <= high; }
};
// For a run of `minutes` by a train of top speed `topKmh` between stations
// `straightKm` apart (negative: coordinates unknown).
KmSpan AllowedKm(int minutes, int topKmh, double straightKm);
// The span every one of several runs allows.
KmSpan Intersect(const KmSpan& a, const KmSpan& b);

enum class SegmentFault { kNone, kZero, kBelowStraightLine, kTooFast, kTooSlow };
SegmentFault CheckSegment(int km, int minutes, int topKmh, double straightKm);
std::string_view FaultText(SegmentFault fault);

// One run between two neighbouring stops.
struct SegmentRun {
  std::string train;  // numbers, for messages
  std::string from;   // station names, UTF-8, as shown
  std::string to;
  int km = 0;         // the segment's length (unused where lengths are not known yet)
  int minutes = 0;
  int topKmh = 0;
};

// Removes from `coordinates` the stations whose coordinates contradict the
// runs: one at a time, the station with the most neighbours farther away
// than a run could go, until no run contradicts. Returns what was dropped,
// one text per station ("松江河: 1356 km from 泉阳, 28 min").
std::vector<std::string> DropContradictingCoordinates(std::unordered_map<std::string, Coordinates>& coordinates,
                                                      const std::vector<SegmentRun>& runs);

// A timetable measured against the rules.
struct DistanceFigures {
  std::size_t segments = 0;            // between two different stations
  std::size_t withoutCoordinates = 0;  // of them, a station without coordinates
  std::size_t zero = 0, belowStraightLine = 0, tooFast = 0, tooSlow = 0;
  std::vector<std::string> faults;  // "TRAIN A -> B: KM km in MIN min: REASON"
  // Neighbouring stations run between by two or more runs, and of them
  // those whose runs have different lengths (listed with the lengths).
  std::size_t sharedSegments = 0;
  std::vector<std::string> severalLengths;
  // Stations (A before B on a train) served by two or more trains, and of
  // them those whose lengths differ by more than 15 % and 20 km.
  std::size_t servedPairs = 0;
  std::size_t divergingPairs = 0;
  std::vector<std::string> droppedCoordinates;
};

// The trains of a timetable as the measurement reads them.
struct MeasuredStop {
  std::string name;  // UTF-8, as shown
  int km = 0;        // from the first stop
};
struct MeasuredTrain {
  std::string numbers;
  int topKmh = 0;
  std::vector<MeasuredStop> stops;
  std::vector<int> legMinutes;  // per segment: departure to the next arrival
};

// The trains of a loaded timetable, station names as it shows them.
std::vector<MeasuredTrain> MeasuredTrainsOf(const tt::TimetableDb& db);

// Measures every segment of the trains against the rules (after dropping
// the coordinates that contradict them), and the lengths between every two
// stations of a train against those of the other trains.
DistanceFigures MeasureDistances(const std::vector<MeasuredTrain>& trains,
                                 std::unordered_map<std::string, Coordinates> coordinates);

// The figures as `ttpack check-distances` prints them (`list`: every fault
// and every pair of several lengths too).
std::string FormatFigures(const DistanceFigures& f, bool list);

}  // namespace ttpack
