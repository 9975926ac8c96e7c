/*
 * Derives kilometre positions for trains whose stops all lack distances. A DistanceNetwork
 * collects reference distances (Observe, ObserveTrains) and table distances (AddSegment). Settle
 * then picks one km per station pair and builds an adjacency list; the query methods settle lazily
 * whenever an input changed since. DeriveDistances groups the derived trains' stop-to-stop runs
 * into station pairs and fits detour factors (km over great-circle km) on the pairs whose
 * reference length every run allows. It then gives each pair a length from the reference, a
 * shortest path, the fitted factor or the running time, and sums the lengths into each stop's km.
 * A length derived for a pair whose runs need only one length is added back to the network, so
 * longer pairs handled later can route over it.
 */
#include "distances.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <queue>
#include <set>

#include "distance_rules.h"
#include "fares.h"

namespace ttpack {
namespace {

// Also the number of speeds a class needs before speedOf uses its own median instead of the median
// over all classes.
constexpr std::size_t kMinClassSamples = 50;  // fewer: the class takes the common factor
// Applied to the hash of the pair key alone, so a pair is held out for every class that runs it.
constexpr std::uint64_t kHoldOutEvery = 10;   // one known segment in ten is held out

// Reads "HH:MM" by fixed positions into minutes after midnight, e.g. "07:45" gives 7*60+45 = 465;
// the character at position 2 is not read, and a string of any other length counts as 0.
int ClockMinutes(std::string_view t) {
  if (t.size() != 5) return 0;
  return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}

// Hashes each byte by xor then multiply; its only use is choosing held-out samples, so the same
// pairs are held out on every run.
std::uint64_t Fnv1a(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// The value at quantile q (0 to 1) of sorted values, by nearest rank.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Rank is ceil(q*n), kept between 1 and n. E.g. n = 4: q = 0.5 gives rank 2, so v[1]; q = 0.99
  // gives ceil(3.96) = 4, so v[3]. The vector is taken by value, so sorting leaves the caller's
  // order alone.
  std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
  if (rank == 0) rank = 1;
  return v[std::min(rank, v.size()) - 1];
}

// E.g. {"K1", "K2"} gives "K1/K2"; no slash goes before the first number.
std::string JoinNumbers(const std::vector<std::string>& numbers) {
  std::string s;
  for (const std::string& n : numbers) s += (s.empty() ? "" : "/") + n;
  return s;
}

// A known segment of the trains derived: its class, great-circle and true km.
struct Sample {
  std::string trainClass;
  double gc = 0;
  int km = 0;
  // Set when the pair key's hash is divisible by kHoldOutEvery; such samples are left out of the
  // trial fit and measure its error.
  bool heldOut = false;
};

// Detour factors: the median km/gc over all samples, and per class its median with its sample
// count.
struct Fit {
  double common = 1;
  std::map<std::string, std::pair<double, std::size_t>> perClass;  // factor, samples
  // A class factor is used only when byClass is set and the class had at least kMinClassSamples
  // samples; a class with 49 samples takes the common factor.
  double Factor(const std::string& c, bool byClass) const {
    if (!byClass) return common;
    auto it = perClass.find(c);
    return it != perClass.end() && it->second.second >= kMinClassSamples ? it->second.first : common;
  }
};

// The only caller that adds samples adds those with gc >= 1, so km/gc is finite; with no samples
// the common factor stays 1.
Fit FitFactors(const std::vector<const Sample*>& samples) {
  Fit f;
  std::vector<double> all;
  std::map<std::string, std::vector<double>> byClass;
  for (const Sample* s : samples) {
    all.push_back(s->km / s->gc);
    byClass[s->trainClass].push_back(s->km / s->gc);
  }
  f.common = all.empty() ? 1.0 : Quantile(all, 0.5);
  for (auto& [c, v] : byClass) f.perClass[c] = {Quantile(v, 0.5), v.size()};
  return f;
}

// Rounds to the nearest km and never gives less than 1, so no estimate is 0 km. E.g. gc 12.3 and
// factor 1.2 give 14.76, so 15.
int Estimate(double gc, double factor) { return std::max(1, static_cast<int>(std::lround(gc * factor))); }

// Raising the upper bound to low when high < low keeps std::clamp's precondition; an empty span
// then yields its low bound.
int Clamp(int km, const KmSpan& span) { return std::clamp(km, span.low, std::max(span.low, span.high)); }

// One run between two neighbouring stops of a derived train.
struct Run {
  std::size_t train;
  std::size_t stop;  // the run leaves stop `stop` for stop + 1
  // From RunningMinutes, so it wraps within one day when the days are unknown.
  int minutes;
  KmSpan allowed;
};

// The runs between two stations, and what they allow together.
struct Pair {
  std::string a, b;
  // -1 when either station has no coordinates; such pairs sort last and are estimated from running
  // time.
  double gc = -1;
  std::vector<Run> runs;
  // Starts unbounded and is narrowed by each run's span; it becomes empty when the runs cannot
  // share one length.
  KmSpan allowed{1, INT_MAX};
};

// Where a run's length came from; kCoordinates and kRunningTime mark a segment as estimated in the
// report.
enum class Source { kDirect, kPath, kCoordinates, kRunningTime };

}  // namespace

// Haversine on a sphere of the mean Earth radius; min(1, sqrt(h)) keeps asin in its domain when
// rounding pushes h just above 1.
double GreatCircleKm(const Coordinates& a, const Coordinates& b) {
  constexpr double kEarthRadiusKm = 6371.0088;
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double p1 = a.lat * kRad, p2 = b.lat * kRad;
  const double dp = p2 - p1, dl = (b.lon - a.lon) * kRad;
  const double h =
      std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

// The day numbers count only when both are known and give a non-negative difference. Otherwise the
// difference wraps: departing 23:50 and arriving 00:20 gives (20 - 1430 + 1440) % 1440 = 30.
int RunningMinutes(const SourceStop& from, const SourceStop& to) {
  const int m0 = ClockMinutes(from.depart), m1 = ClockMinutes(to.arrive);
  if (from.departDay != kUnknownDay && to.arriveDay != kUnknownDay) {
    const int d = (to.arriveDay * 1440 + m1) - (from.departDay * 1440 + m0);
    if (d >= 0) return d;
  }
  return (m1 - m0 + 1440) % 1440;
}

// The class decides the kind when KindOfClass knows it, otherwise the first number does; a train
// without numbers uses an empty number.
int TopSpeedOfTrain(const SourceTrain& train) {
  const std::string first = train.numbers.empty() ? std::string() : train.numbers.front();
  const std::optional<TrainKind> ofClass = KindOfClass(train.trainClass, first);
  return TopSpeedKmh((ofClass ? *ofClass : KindOfTrain(first)).typeText, first);
}

// ---------------------------------------------------------------------------

std::string DistanceNetwork::Key(const std::string& a, const std::string& b) {
  // Orders the names, so (a, b) and (b, a) share one key; Settle and Remove split keys again at
  // the first tab.
  return a < b ? a + '\t' + b : b + '\t' + a;
}

// Follows one alias step only: an alias of an alias stays at the intermediate name.
std::string DistanceNetwork::Node(const std::string& name) const {
  auto it = alias_.find(name);
  return it == alias_.end() ? name : it->second;
}

// Counts how often each km was seen for a pair. Self-pairs and negative km are ignored; 0 km is
// counted but Settle never chooses it. Any change makes the next query resettle.
void DistanceNetwork::Observe(const std::string& a, const std::string& b, int km) {
  if (a == b || km < 0) return;
  ++observed_[Key(a, b)][km];
  settled_ = false;
}

// Segments with an unknown km at either end, or the same station twice, are skipped without
// counting. Only CheckSegment faults count as refused. The absolute difference lets a train listed
// in either direction agree.
std::size_t DistanceNetwork::ObserveTrains(const std::vector<SourceTrain>& trains) {
  std::size_t refused = 0;
  for (const SourceTrain& t : trains) {
    const int top = TopSpeedOfTrain(t);
    for (std::size_t k = 0; k + 1 < t.stops.size(); ++k) {
      const SourceStop &a = t.stops[k], &b = t.stops[k + 1];
      if (a.km < 0 || b.km < 0 || a.name == b.name) continue;
      const int km = std::abs(b.km - a.km);
      if (CheckSegment(km, RunningMinutes(a, b), top, -1) != SegmentFault::kNone) {
        ++refused;
        continue;
      }
      Observe(a.name, b.name, km);
    }
  }
  return refused;
}

// emplace keeps the first km given for a pair; later table entries for that pair are ignored.
void DistanceNetwork::AddSegment(const std::string& a, const std::string& b, int km) {
  if (a == b || km <= 0) return;
  table_.emplace(Key(a, b), km);
  settled_ = false;
}

void DistanceNetwork::AddAlias(const std::string& name, const std::string& known) {
  alias_[name] = known;
  settled_ = false;
}

// Numbers nodes in order of first appearance and grows edges_ with them, so every index_ value is
// a valid edges_ position.
int DistanceNetwork::Index(const std::string& node) {
  auto [it, fresh] = index_.try_emplace(node, static_cast<int>(edges_.size()));
  if (fresh) edges_.emplace_back();
  return it->second;
}

std::size_t DistanceNetwork::Settle(const std::unordered_map<std::string, Coordinates>& coordinates) {
  chosen_.clear();
  index_.clear();
  edges_.clear();
  // -1 when either station lacks coordinates, which turns the straight-line check off for that
  // pair.
  auto straight = [&](const std::string& key) {
    const std::size_t tab = key.find('\t');
    auto a = coordinates.find(key.substr(0, tab)), b = coordinates.find(key.substr(tab + 1));
    return a == coordinates.end() || b == coordinates.end() ? -1.0 : GreatCircleKm(a->second, b->second);
  };
  std::size_t refused = 0;
  for (const auto& [key, counts] : observed_) {
    const double line = straight(key);
    int best = -1, times = 0;
    // Among positive km not shorter than the line less the tolerance, the most frequent wins and
    // ties go to the smaller. E.g. counts {40:3, 42:3, 55:1} choose 40.
    for (const auto& [km, n] : counts)
      if (km > 0 && (line < 0 || km >= line - kStraightLineToleranceKm) && (n > times || (n == times && km < best)))
        best = km, times = n;
    // A pair with no acceptable km gets no chosen_ entry and counts as refused.
    if (best > 0) chosen_[key] = best;
    else ++refused;
  }
  for (const auto& [key, km] : table_) {
    // Table distances fill only pairs no train observed, so a pair whose observed values were all
    // refused stays out.
    if (chosen_.count(key) || observed_.count(key)) continue;
    const double line = straight(key);
    if (line >= 0 && km < line - kStraightLineToleranceKm) ++refused;
    else chosen_.emplace(key, km);
  }
  // In a fixed order, so that equal paths resolve the same way every time.
  const std::map<std::string, int> ordered(chosen_.begin(), chosen_.end());
  for (const auto& [key, km] : ordered) {
    const std::size_t tab = key.find('\t');
    // Undirected: each edge goes into both nodes' lists.
    const int a = Index(key.substr(0, tab)), b = Index(key.substr(tab + 1));
    edges_[static_cast<std::size_t>(a)].push_back({b, km});
    edges_[static_cast<std::size_t>(b)].push_back({a, km});
  }
  settled_ = true;
  return refused;
}

void DistanceNetwork::Settled() const {
  // A lazy settle passes no coordinates, so no straight-line check applies to it; DeriveDistances
  // settles with coordinates first.
  if (!settled_) const_cast<DistanceNetwork*>(this)->Settle({});
}

bool DistanceNetwork::Has(const std::string& name) const {
  Settled();
  // A station is present only when it belongs to some chosen pair.
  return index_.count(Node(name)) > 0;
}

int DistanceNetwork::Between(const std::string& a, const std::string& b) const {
  Settled();
  const std::string na = Node(a), nb = Node(b);
  if (na == nb) return 0;
  auto it = chosen_.find(Key(na, nb));
  return it == chosen_.end() ? -1 : it->second;
}

// Edits the settled graph in place and leaves settled_ set. A later Observe, AddSegment or
// AddAlias makes the next query resettle and lose these edits.
void DistanceNetwork::Remove(const std::string& a, const std::string& b) {
  Settled();
  const std::string na = Node(a), nb = Node(b);
  if (chosen_.erase(Key(na, nb)) == 0) return;
  // Both nodes are indexed, because every pair in chosen_ was indexed when it entered.
  const int ia = index_.at(na), ib = index_.at(nb);
  auto drop = [&](int from, int to) {
    auto& e = edges_[static_cast<std::size_t>(from)];
    e.erase(std::remove_if(e.begin(), e.end(), [&](const auto& x) { return x.first == to; }), e.end());
  };
  drop(ia, ib);
  drop(ib, ia);
}

void DistanceNetwork::Add(const std::string& a, const std::string& b, int km) {
  Settled();
  const std::string na = Node(a), nb = Node(b);
  // An existing distance wins: a failed emplace returns before the edge is added a second time.
  if (na == nb || km <= 0 || !chosen_.emplace(Key(na, nb), km).second) return;
  const int ia = Index(na), ib = Index(nb);
  edges_[static_cast<std::size_t>(ia)].push_back({ib, km});
  edges_[static_cast<std::size_t>(ib)].push_back({ia, km});
}

int DistanceNetwork::ShortestPath(const std::string& a, const std::string& b, double limit) const {
  Settled();
  auto ia = index_.find(Node(a)), ib = index_.find(Node(b));
  if (ia == index_.end() || ib == index_.end()) return -1;
  if (ia->second == ib->second) return 0;
  // Dijkstra with lazy deletion; long long sums of int weights cannot overflow over realistic
  // paths.
  std::vector<long long> dist(edges_.size(), std::numeric_limits<long long>::max());
  using Item = std::pair<long long, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  dist[static_cast<std::size_t>(ia->second)] = 0;
  queue.push({0, ia->second});
  while (!queue.empty()) {
    const auto [d, u] = queue.top();
    queue.pop();
    // A stale entry, superseded by a shorter distance pushed later.
    if (d > dist[static_cast<std::size_t>(u)]) continue;
    // Entries pop in increasing distance, so once one exceeds limit, none within limit remains.
    if (static_cast<double>(d) > limit) break;
    if (u == ib->second) return static_cast<int>(d);
    for (const auto& [v, w] : edges_[static_cast<std::size_t>(u)]) {
      const long long nd = d + w;
      if (nd < dist[static_cast<std::size_t>(v)]) {
        dist[static_cast<std::size_t>(v)] = nd;
        queue.push({nd, v});
      }
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------

void DeriveDistances(std::vector<SourceTrain>& trains, const std::vector<int>& topKmh, DistanceInputs& in,
                     DistanceReport& report) {
  DistanceNetwork& net = in.network;
  // A train is derived only when every one of its stops has kUnknownKm; trains with any known km
  // keep them.
  auto unknown = [](const SourceTrain& t) {
    return std::all_of(t.stops.begin(), t.stops.end(), [](const SourceStop& s) { return s.km == kUnknownKm; });
  };
  std::vector<std::size_t> derived;
  for (std::size_t t = 0; t < trains.size(); ++t)
    if (unknown(trains[t])) derived.push_back(t);

  // Coordinates that contradict the runs are another station's.
  {
    std::vector<SegmentRun> runs;
    for (std::size_t t : derived)
      for (std::size_t k = 0; k + 1 < trains[t].stops.size(); ++k)
        runs.push_back({JoinNumbers(trains[t].numbers), trains[t].stops[k].name, trains[t].stops[k + 1].name, 0,
                        RunningMinutes(trains[t].stops[k], trains[t].stops[k + 1]), topKmh[t]});
    // Done before any straight line is measured, so dropped coordinates affect neither Settle's
    // check nor the pairs' gc.
    report.droppedCoordinates = DropContradictingCoordinates(in.coordinates, runs);
  }
  auto straight = [&](const std::string& a, const std::string& b) {
    auto ia = in.coordinates.find(a), ib = in.coordinates.find(b);
    return ia == in.coordinates.end() || ib == in.coordinates.end() ? -1.0 : GreatCircleKm(ia->second, ib->second);
  };
  // Settling here applies the straight-line check; later queries find the network settled and keep
  // this result.
  report.referenceShort = net.Settle(in.coordinates);

  // The pairs of neighbouring stations and their runs.
  std::map<std::string, Pair> pairs;
  for (std::size_t t : derived) {
    const SourceTrain& tr = trains[t];
    for (std::size_t k = 0; k + 1 < tr.stops.size(); ++k) {
      const std::string &a = tr.stops[k].name, &b = tr.stops[k + 1].name;
      ++report.segments;
      if (a == b) continue;  // the same station twice: 0 km
      Pair& p = pairs[a < b ? a + '\t' + b : b + '\t' + a];
      // The first run fixes the ordered names and gc; later runs only add their spans.
      if (p.runs.empty()) {
        p.a = std::min(a, b);
        p.b = std::max(a, b);
        p.gc = straight(a, b);
      }
      const int minutes = RunningMinutes(tr.stops[k], tr.stops[k + 1]);
      p.runs.push_back({t, k, minutes, AllowedKm(minutes, topKmh[t], p.gc)});
      p.allowed = Intersect(p.allowed, p.runs.back().allowed);
    }
  }
  report.pairs = pairs.size();

  // The known segments: references the runs allow. One sample per class and
  // pair for the fit; km per minute by class for the running-time estimate.
  std::map<std::string, Sample> samples;
  std::map<std::string, std::vector<double>> speeds;
  std::vector<double> allSpeeds;
  for (const auto& [key, p] : pairs) {
    const int km = net.Between(p.a, p.b);
    // Only references that every run allows give speeds or samples, the same test step 1 uses.
    if (km <= 0 || p.allowed.Empty() || !p.allowed.Holds(km)) continue;
    for (const Run& r : p.runs) {
      const std::string& c = trains[r.train].trainClass;
      if (r.minutes > 0) {
        speeds[c].push_back(static_cast<double>(km) / r.minutes);
        allSpeeds.push_back(static_cast<double>(km) / r.minutes);
      }
      // try_emplace keeps one sample per class and pair, however many runs. Pairs with gc < 1,
      // including -1, give speeds but no sample, so km/gc stays bounded.
      if (p.gc >= 1) samples.try_emplace(c + '\n' + key, Sample{c, p.gc, km, Fnv1a(key) % kHoldOutEvery == 0});
    }
  }

  // The fit, measured on the held-out tenth.
  std::vector<const Sample*> fitOn, all, heldOut;
  std::vector<double> ratios;
  for (const auto& [key, s] : samples) {
    all.push_back(&s);
    ratios.push_back(s.km / s.gc);
    (s.heldOut ? heldOut : fitOn).push_back(&s);
  }
  report.fitted = fitOn.size();
  report.heldOut = heldOut.size();
  // The 99th percentile of km/gc over all samples, or 1.5 without samples; it caps shortest paths
  // below.
  report.maxDetour = ratios.empty() ? 1.5 : Quantile(ratios, 0.99);
  {
    const Fit trial = FitFactors(fitOn);
    std::vector<double> errGlobal, errClass;
    for (const Sample* s : heldOut) {
      // Error in percent of the true km. E.g. gc 100 and factor 1.2 estimate 120 against a true
      // 110: 9.09%.
      errGlobal.push_back(100.0 * std::abs(Estimate(s->gc, trial.Factor(s->trainClass, false)) - s->km) / s->km);
      errClass.push_back(100.0 * std::abs(Estimate(s->gc, trial.Factor(s->trainClass, true)) - s->km) / s->km);
    }
    report.medianErrorGlobal = Quantile(errGlobal, 0.5);
    report.p95ErrorGlobal = Quantile(errGlobal, 0.95);
    report.medianErrorPerClass = Quantile(errClass, 0.5);
    report.p95ErrorPerClass = Quantile(errClass, 0.95);
    // Strictly lower median error is needed; with no held-out samples both medians are 0 and the
    // common factor is used.
    report.perClass = report.medianErrorPerClass < report.medianErrorGlobal;
  }
  // The factors used are refitted on all samples, the held-out ones included.
  const Fit fit = FitFactors(all);
  report.factors.push_back({"", fit.common, all.size()});
  for (const auto& [c, fs] : fit.perClass) report.factors.push_back({c, fs.first, fs.second});
  auto speedOf = [&](const std::string& c) {
    auto it = speeds.find(c);
    // Class median km per minute; else the median over all classes; else 1 km per minute.
    if (it != speeds.end() && it->second.size() >= kMinClassSamples) return Quantile(it->second, 0.5);
    return allSpeeds.empty() ? 1.0 : Quantile(allSpeeds, 0.5);
  };

  // The length of every run, and where it came from.
  std::map<std::pair<std::size_t, std::size_t>, std::pair<int, Source>> lengths;
  auto give = [&](const std::vector<Run>& runs, int km, Source source) {
    // Keyed by train and stop; a later group cannot overwrite, as each run belongs to one pair and
    // one group.
    for (const Run& r : runs) lengths[{r.train, r.stop}] = {km, source};
  };

  // 1. References within what the runs allow; the others leave the network.
  std::vector<Pair*> open;
  for (auto& [key, p] : pairs) {
    const int km = net.Between(p.a, p.b);
    if (km > 0 && !p.allowed.Empty() && p.allowed.Holds(km)) {
      give(p.runs, km, Source::kDirect);
      continue;
    }
    if (km > 0) {
      ++report.directRefused;
      // A refused reference leaves the network so that no shortest path runs over it.
      net.Remove(p.a, p.b);
    }
    open.push_back(&p);
  }

  // 2 to 4, the short pairs first: their lengths join the network for the
  // non-stop runs over them.
  std::stable_sort(open.begin(), open.end(), [](const Pair* x, const Pair* y) {
    // Pairs without coordinates sort last as 1e9; stable_sort keeps key order among equals, so
    // results repeat.
    const double kx = x->gc >= 0 ? x->gc : 1e9, ky = y->gc >= 0 ? y->gc : 1e9;
    return kx < ky;
  });
  std::set<std::string> withoutCoordinates;
  for (Pair* p : open) {
    // The runs in groups one length fits: all of them, or by running time.
    std::vector<std::vector<Run>> groups;
    if (!p->allowed.Empty()) {
      groups.push_back(p->runs);
    } else {
      // Sorted by minutes and cut greedily: a run starts a new group when its span misses the
      // current group's. E.g. spans [10,20], [15,25], [30,40] form the groups {1,2} and {3}.
      std::vector<Run> byTime = p->runs;
      std::stable_sort(byTime.begin(), byTime.end(), [](const Run& x, const Run& y) { return x.minutes < y.minutes; });
      KmSpan span{1, INT_MAX};
      for (const Run& r : byTime) {
        const KmSpan next = Intersect(span, r.allowed);
        if (groups.empty() || next.Empty()) {
          groups.emplace_back();
          span = r.allowed;
        } else {
          span = next;
        }
        groups.back().push_back(r);
      }
    }
    std::string lines;
    int single = 0;
    for (const std::vector<Run>& g : groups) {
      KmSpan span{1, INT_MAX};
      std::vector<double> minutes;
      for (const Run& r : g) {
        span = Intersect(span, r.allowed);
        minutes.push_back(r.minutes);
      }
      // Limited by the group's upper bound and, with coordinates, by maxDetour*gc. E.g. gc 50,
      // maxDetour 1.3 and high 80 give 65.
      const double limit = p->gc >= 0 ? std::min<double>(span.high, report.maxDetour * p->gc) : span.high;
      const int path = net.ShortestPath(p->a, p->b, limit);
      int km = 0;
      Source source = Source::kPath;
      // The limit covers only the upper side; the path must also reach the span's low bound.
      if (path >= 0 && span.Holds(path)) {
        km = path;
      } else {
        if (path >= 0) ++report.pathsRefused;
        const std::string& c = trains[g.front().train].trainClass;
        if (p->gc >= 0) {
          km = Clamp(Estimate(p->gc, fit.Factor(c, report.perClass)), span);
          source = Source::kCoordinates;
        } else {
          // Median running time of the group times the class speed, at least 1 km, then clamped
          // into the span.
          km = Clamp(std::max(1, static_cast<int>(std::lround(Quantile(minutes, 0.5) * speedOf(c)))), span);
          source = Source::kRunningTime;
          for (const std::string& s : {p->a, p->b})
            if (!in.coordinates.count(s)) withoutCoordinates.insert(s);
        }
      }
      give(g, km, source);
      // Used only when there is one group.
      single = km;
      lines += " " + std::to_string(km) + " km (" + std::to_string(g.size()) + " runs of " +
               std::to_string(static_cast<int>(minutes.front())) + "-" +
               std::to_string(static_cast<int>(minutes.back())) + " min)";
    }
    // Only a single length joins the network; Add ignores it when the pair already has a distance.
    if (groups.size() == 1) net.Add(p->a, p->b, single);
    else report.twoLines.push_back(p->a + " - " + p->b + ":" + lines);
  }
  report.withoutCoordinates.assign(withoutCoordinates.begin(), withoutCoordinates.end());

  // Every stop's km from the first stop.
  for (std::size_t t : derived) {
    SourceTrain& tr = trains[t];
    ++report.trains;
    EstimatedRun run;
    run.train = JoinNumbers(tr.numbers);
    int km = 0;
    // The first stop is 0 and each later stop adds its segment, so km never decreases.
    tr.stops.front().km = 0;
    for (std::size_t k = 0; k + 1 < tr.stops.size(); ++k) {
      ++run.segments;
      auto it = lengths.find({t, k});
      // A segment with no length, the same station twice, adds 0 km and counts as direct.
      const auto [seg, source] = it == lengths.end() ? std::make_pair(0, Source::kDirect) : it->second;
      switch (source) {
        case Source::kDirect: ++report.direct; break;
        case Source::kPath: ++report.shortestPath; break;
        case Source::kCoordinates: ++report.fromCoordinates; break;
        case Source::kRunningTime: ++report.fromRunningTime; break;
      }
      if (source == Source::kCoordinates || source == Source::kRunningTime) {
        ++run.estimated;
        run.estimatedKm += seg;
      }
      km += seg;
      tr.stops[k + 1].km = km;
    }
    run.totalKm = km;
    // A train counts as known when no segment was estimated.
    if (run.estimated > 0)
      report.estimatedRuns.push_back(std::move(run));
    else
      ++report.trainsKnown;
  }
}

}  // namespace ttpack
