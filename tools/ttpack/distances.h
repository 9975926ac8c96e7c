// Distances for a timetable source that has none (the ticketing service's
// stop lists carry times only). Every stop gets whole, non-decreasing
// kilometres from the first stop, the sum of its train's stop-to-stop
// segments, each derived in this order:
//   1. the distance between the two stations as a train of the reference
//      timetable (the 2019 one) runs it from one to the other, unless the
//      run would need more than 380 km/h for it or it lies far from the
//      great-circle distance (a defect of the reference, or another station
//      of the same name);
//   2. the shortest path between them through the network of those
//      distances, for trains that pass stops the reference trains make;
//      taken only when it is no longer than the longest detour the known
//      segments show (their 99th percentile of km / great-circle km), or,
//      without coordinates, when it does not need more than 380 km/h;
//   3. the great-circle distance between the stations' coordinates times a
//      detour factor fitted on the known segments (per train class when
//      that fits the held-out segments better);
//   4. without coordinates, or when the estimate from them would need more
//      than 380 km/h at the run's times (coordinates of another station of
//      the same name): the running time times the class's median speed on
//      known segments.
// The fit is measured: a tenth of the known segments (by a hash of the two
// names) is held out, estimated from a factor fitted on the rest, and the
// error of the estimate reported.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "source.h"

namespace ttpack {

struct Coordinates {
  double lon = 0;
  double lat = 0;
};

// Great-circle distance in km.
double GreatCircleKm(const Coordinates& a, const Coordinates& b);

class DistanceNetwork {
 public:
  // One observed distance between two neighbouring stations.
  void Observe(const std::string& a, const std::string& b, int km);
  // Every neighbouring pair of stops of trains with known distances, except
  // pairs the train would need more than 380 km/h for (defects of the
  // reference data). Returns the number of pairs left out.
  std::size_t ObserveTrains(const std::vector<SourceTrain>& trains);
  // A distance from a table of neighbouring stations: used only for a pair
  // no train has shown.
  void AddSegment(const std::string& a, const std::string& b, int km);
  // `name` is looked up as `known` (a station renamed since the reference).
  void AddAlias(const std::string& name, const std::string& known);

  bool Has(const std::string& name) const;
  // The distance of a neighbouring pair: the value seen most often, the
  // smaller of equally frequent ones; -1 when the pair was never seen.
  int Between(const std::string& a, const std::string& b) const;
  // The shortest path through the network, or -1 when there is none of at
  // most `limit` km.
  int ShortestPath(const std::string& a, const std::string& b, double limit) const;
  std::size_t Pairs() const { return observed_.size(); }

 private:
  std::string Node(const std::string& name) const;
  static std::string Key(const std::string& a, const std::string& b);
  void Settle() const;

  std::unordered_map<std::string, std::unordered_map<int, int>> observed_;  // pair -> km -> times
  std::unordered_map<std::string, int> table_;                              // pair -> km, from the table
  std::unordered_map<std::string, std::string> alias_;
  // Built on first use: node numbers and the adjacency of the settled distances.
  mutable bool settled_ = false;
  mutable std::unordered_map<std::string, int> chosen_;
  mutable std::unordered_map<std::string, int> index_;
  mutable std::vector<std::vector<std::pair<int, int>>> edges_;
};

struct DistanceInputs {
  DistanceNetwork network;
  std::size_t referenceRefused = 0;
  std::unordered_map<std::string, Coordinates> coordinates;  // by station name
};

struct EstimatedRun {
  std::string train;  // the numbers joined by "/"
  std::size_t segments = 0;
  std::size_t estimated = 0;  // segments from coordinates or running time
  int estimatedKm = 0;
  int totalKm = 0;
};

struct ClassFactor {
  std::string trainClass;  // empty: every class
  double factor = 0;
  std::size_t samples = 0;
};

struct DistanceReport {
  std::size_t segments = 0;  // stop-to-stop segments of the trains derived
  std::size_t direct = 0;
  std::size_t shortestPath = 0;
  std::size_t fromCoordinates = 0;
  std::size_t fromRunningTime = 0;
  std::size_t pathsRefused = 0;  // shortest paths longer than the detour bound
  // Reference distances not taken: more than 380 km/h at the run's times, or
  // far from the great-circle distance (less than 0.8 or more than 2.5 times).
  std::size_t directRefused = 0;
  std::size_t referenceRefused = 0;  // reference trains' neighbouring pairs left out (over 380 km/h)
  std::size_t trains = 0;
  std::size_t trainsKnown = 0;  // every segment direct or by shortest path
  double maxDetour = 0;         // the bound for shortest paths
  // The fit: one factor for all classes, or one per class.
  bool perClass = false;
  std::vector<ClassFactor> factors;  // the global one first
  // Held-out known segments estimated from the other nine tenths: error of
  // the estimate in % of the true distance.
  std::size_t fitted = 0;
  std::size_t heldOut = 0;
  double medianErrorGlobal = 0, p95ErrorGlobal = 0;
  double medianErrorPerClass = 0, p95ErrorPerClass = 0;
  std::vector<EstimatedRun> estimatedRuns;
  std::vector<std::string> withoutCoordinates;  // stations of segments estimated from the running time
};

// Gives every stop of the trains whose distances are all unknown its km
// from the first stop (trains with known distances are left as they are).
void DeriveDistances(std::vector<SourceTrain>& trains, const DistanceInputs& inputs, DistanceReport& report);

// Whether `km` in `minutes` (at least one) stays within 380 km/h.
bool PlausibleSpeed(int km, int minutes);

// Running minutes from the departure at stop k to the arrival at stop k + 1:
// from the days when the source tells them, else modulo one day.
int RunningMinutes(const SourceStop& from, const SourceStop& to);

}  // namespace ttpack
