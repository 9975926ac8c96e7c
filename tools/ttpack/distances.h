// Distances for a timetable source that has none (the ticketing service's
// stop lists carry times only). Every stop gets whole, non-decreasing
// kilometres from the first stop, the sum of its train's stop-to-stop
// segments, and every segment keeps the rules of distance_rules.h: never
// 0 km, never shorter than the straight line, within the train's top speed
// and above 5 km/h, one length for every run between the same two stations.
//
// The runs between two neighbouring stations are taken together: the
// lengths all their running times allow (AllowedKm) bound their one length,
// which is, in this order:
//   1. the distance a train of the reference timetable (the 2019 one) runs
//      between the two stations, when it keeps the rules; a reference that
//      breaks them (shorter than the straight line, 0 km, or not within the
//      reference train's own speeds, or not within what the runs allow)
//      leaves the network before any shortest path is looked for;
//   2. the shortest path through the network of those distances and of the
//      lengths already derived (pairs are taken in the order of their
//      straight line, shortest first, so that a non-stop run follows the
//      stations the stopping runs call at), when it lies within what the
//      runs allow and is no longer than the longest detour the known
//      segments show (their 99th percentile of km / straight line);
//   3. the straight line times a detour factor fitted on the known segments
//      (per train class when that fits held-out segments better), brought
//      within what the runs allow;
//   4. without coordinates: the running time at the class's median speed on
//      known segments, brought within what the runs allow.
// When no one length fits all the runs of a pair, their running times show
// two lines: the runs are split by running time and each group gets its
// length; the report lists these pairs.
// Coordinates that contradict the runs (another station of the same name)
// are dropped first. The fit is measured: a tenth of the known segments (by
// a hash of the two names) is held out, estimated from a factor fitted on
// the rest, and the error of the estimate reported.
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
  // those that break the rules for the train that runs them (0 km, not
  // within its type's top speed or above 5 km/h: defects of the reference
  // data). Returns the number of pairs of stops left out.
  std::size_t ObserveTrains(const std::vector<SourceTrain>& trains);
  // A distance from a table of neighbouring stations: used only for a pair
  // no train has shown.
  void AddSegment(const std::string& a, const std::string& b, int km);
  // `name` is looked up as `known` (a station renamed since the reference).
  void AddAlias(const std::string& name, const std::string& known);

  // Settles the network: per pair the value seen most often (the smaller of
  // equally frequent ones) among those not shorter than the straight line
  // between the stations (less kStraightLineToleranceKm); a pair without
  // such a value leaves the network. Returns the number of pairs left out.
  std::size_t Settle(const std::unordered_map<std::string, Coordinates>& coordinates);

  bool Has(const std::string& name) const;
  // The settled distance of a neighbouring pair; -1 when the network has none.
  int Between(const std::string& a, const std::string& b) const;
  // The pair leaves the network (a reference refused for the runs between them).
  void Remove(const std::string& a, const std::string& b);
  // A derived length joins the network, for the paths of later pairs.
  void Add(const std::string& a, const std::string& b, int km);
  // The shortest path through the network, or -1 when there is none of at
  // most `limit` km.
  int ShortestPath(const std::string& a, const std::string& b, double limit) const;
  std::size_t Pairs() const { return observed_.size(); }

 private:
  std::string Node(const std::string& name) const;
  static std::string Key(const std::string& a, const std::string& b);
  int Index(const std::string& node);
  void Settled() const;

  std::unordered_map<std::string, std::unordered_map<int, int>> observed_;  // pair -> km -> times
  std::unordered_map<std::string, int> table_;                              // pair -> km, from the table
  std::unordered_map<std::string, std::string> alias_;
  // Settled: node numbers and the adjacency of the chosen distances.
  bool settled_ = false;
  std::unordered_map<std::string, int> chosen_;
  std::unordered_map<std::string, int> index_;
  std::vector<std::vector<std::pair<int, int>>> edges_;
};

struct DistanceInputs {
  DistanceNetwork network;
  std::size_t referenceRefused = 0;  // reference trains' neighbouring stops left out (ObserveTrains)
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
  std::size_t pairs = 0;            // neighbouring station pairs the segments run between
  std::size_t referenceRefused = 0;  // reference trains' neighbouring stops left out (their own speed, 0 km)
  std::size_t referenceShort = 0;    // reference pairs shorter than the straight line, left out
  std::size_t directRefused = 0;     // reference pairs not within what the runs allow, left out
  std::size_t pathsRefused = 0;      // shortest paths not within the bounds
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
  std::vector<std::string> droppedCoordinates;  // DropContradictingCoordinates
  std::vector<std::string> twoLines;            // pairs whose running times show two lines
};

// Gives every stop of the trains whose distances are all unknown its km
// from the first stop (trains with known distances are left as they are).
// `topKmh` holds each train's top speed (TopSpeedKmh of distance_rules.h).
// The coordinates that contradict the trains are dropped from `inputs`.
void DeriveDistances(std::vector<SourceTrain>& trains, const std::vector<int>& topKmh, DistanceInputs& inputs,
                     DistanceReport& report);

// Running minutes from the departure at stop k to the arrival at stop k + 1:
// from the days when the source tells them, else modulo one day.
int RunningMinutes(const SourceStop& from, const SourceStop& to);

// The top speed of a train of the source, by its class and first number.
int TopSpeedOfTrain(const SourceTrain& train);

}  // namespace ttpack
