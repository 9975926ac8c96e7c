#include "distances.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <queue>
#include <set>

namespace ttpack {
namespace {

constexpr double kEarthRadiusKm = 6371.0088;
constexpr int kFastKmh = 380;
constexpr std::size_t kMinClassSamples = 50;  // fewer: the class takes the common factor
constexpr std::uint64_t kHoldOutEvery = 10;   // one known segment in ten is held out
constexpr double kNoCoordinatesLimitKm = 5000;

int ClockMinutes(std::string_view t) {
  if (t.size() != 5) return 0;
  return ((t[0] - '0') * 10 + (t[1] - '0')) * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}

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
  std::size_t rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
  if (rank == 0) rank = 1;
  return v[std::min(rank, v.size()) - 1];
}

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
  bool heldOut = false;
};

struct Fit {
  double common = 1;
  std::map<std::string, std::pair<double, std::size_t>> perClass;  // factor, samples
  double Factor(const std::string& c, bool byClass) const {
    if (!byClass) return common;
    auto it = perClass.find(c);
    return it != perClass.end() && it->second.second >= kMinClassSamples ? it->second.first : common;
  }
};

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

int Estimate(double gc, double factor) { return std::max(1, static_cast<int>(std::lround(gc * factor))); }

// A reference distance is taken for a pair whose coordinates are known only
// when it lies near what the straight line allows: not shorter than 0.8
// times the great-circle distance (less 2 km for the coordinates'
// precision), not longer than 2.5 times it (plus 5 km for short hops).
bool PlausibleDetour(int km, double gc) { return km >= 0.8 * gc - 2 && km <= 2.5 * gc + 5; }

}  // namespace

double GreatCircleKm(const Coordinates& a, const Coordinates& b) {
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const double p1 = a.lat * kRad, p2 = b.lat * kRad;
  const double dp = p2 - p1, dl = (b.lon - a.lon) * kRad;
  const double h =
      std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(h)));
}

bool PlausibleSpeed(int km, int minutes) {
  return static_cast<long long>(km) * 60 <= static_cast<long long>(kFastKmh) * std::max(minutes, 1);
}

int RunningMinutes(const SourceStop& from, const SourceStop& to) {
  const int m0 = ClockMinutes(from.depart), m1 = ClockMinutes(to.arrive);
  if (from.departDay != kUnknownDay && to.arriveDay != kUnknownDay) {
    const int d = (to.arriveDay * 1440 + m1) - (from.departDay * 1440 + m0);
    if (d >= 0) return d;
  }
  return (m1 - m0 + 1440) % 1440;
}

// ---------------------------------------------------------------------------

std::string DistanceNetwork::Key(const std::string& a, const std::string& b) {
  return a < b ? a + '\t' + b : b + '\t' + a;
}

std::string DistanceNetwork::Node(const std::string& name) const {
  auto it = alias_.find(name);
  return it == alias_.end() ? name : it->second;
}

void DistanceNetwork::Observe(const std::string& a, const std::string& b, int km) {
  if (a == b || km < 0) return;
  ++observed_[Key(a, b)][km];
  settled_ = false;
}

std::size_t DistanceNetwork::ObserveTrains(const std::vector<SourceTrain>& trains) {
  std::size_t refused = 0;
  for (const SourceTrain& t : trains)
    for (std::size_t k = 0; k + 1 < t.stops.size(); ++k) {
      const SourceStop &a = t.stops[k], &b = t.stops[k + 1];
      if (a.km < 0 || b.km < 0 || a.name == b.name) continue;
      const int km = std::abs(b.km - a.km);
      if (!PlausibleSpeed(km, RunningMinutes(a, b))) {
        ++refused;
        continue;
      }
      Observe(a.name, b.name, km);
    }
  return refused;
}

void DistanceNetwork::AddSegment(const std::string& a, const std::string& b, int km) {
  if (a == b || km < 0) return;
  table_.emplace(Key(a, b), km);
  settled_ = false;
}

void DistanceNetwork::AddAlias(const std::string& name, const std::string& known) {
  alias_[name] = known;
  settled_ = false;
}

void DistanceNetwork::Settle() const {
  if (settled_) return;
  chosen_.clear();
  index_.clear();
  edges_.clear();
  for (const auto& [key, counts] : observed_) {
    int best = -1, times = 0;
    for (const auto& [km, n] : counts)
      if (n > times || (n == times && km < best)) best = km, times = n;
    chosen_[key] = best;
  }
  for (const auto& [key, km] : table_) chosen_.emplace(key, km);
  auto index = [&](const std::string& name) {
    auto [it, fresh] = index_.try_emplace(name, static_cast<int>(edges_.size()));
    if (fresh) edges_.emplace_back();
    return it->second;
  };
  // In a fixed order, so that equal paths resolve the same way every time.
  std::map<std::string, int> ordered(chosen_.begin(), chosen_.end());
  for (const auto& [key, km] : ordered) {
    const std::size_t tab = key.find('\t');
    const int a = index(key.substr(0, tab)), b = index(key.substr(tab + 1));
    edges_[static_cast<std::size_t>(a)].push_back({b, km});
    edges_[static_cast<std::size_t>(b)].push_back({a, km});
  }
  settled_ = true;
}

bool DistanceNetwork::Has(const std::string& name) const {
  Settle();
  return index_.count(Node(name)) > 0;
}

int DistanceNetwork::Between(const std::string& a, const std::string& b) const {
  Settle();
  const std::string na = Node(a), nb = Node(b);
  if (na == nb) return 0;
  auto it = chosen_.find(Key(na, nb));
  return it == chosen_.end() ? -1 : it->second;
}

int DistanceNetwork::ShortestPath(const std::string& a, const std::string& b, double limit) const {
  Settle();
  auto ia = index_.find(Node(a)), ib = index_.find(Node(b));
  if (ia == index_.end() || ib == index_.end()) return -1;
  if (ia->second == ib->second) return 0;
  std::vector<long long> dist(edges_.size(), std::numeric_limits<long long>::max());
  using Item = std::pair<long long, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  dist[static_cast<std::size_t>(ia->second)] = 0;
  queue.push({0, ia->second});
  while (!queue.empty()) {
    const auto [d, u] = queue.top();
    queue.pop();
    if (d > dist[static_cast<std::size_t>(u)]) continue;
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

void DeriveDistances(std::vector<SourceTrain>& trains, const DistanceInputs& in, DistanceReport& report) {
  const DistanceNetwork& net = in.network;
  auto coords = [&](const std::string& name) -> const Coordinates* {
    auto it = in.coordinates.find(name);
    return it == in.coordinates.end() ? nullptr : &it->second;
  };
  auto unknown = [](const SourceTrain& t) {
    return std::all_of(t.stops.begin(), t.stops.end(), [](const SourceStop& s) { return s.km == kUnknownKm; });
  };

  // Known segments: one sample per class and station pair.
  std::map<std::string, Sample> samples;
  std::map<std::string, std::vector<double>> speeds;  // km per minute, by class
  std::vector<double> allSpeeds;
  for (const SourceTrain& t : trains) {
    if (!unknown(t)) continue;
    for (std::size_t k = 0; k + 1 < t.stops.size(); ++k) {
      const SourceStop &a = t.stops[k], &b = t.stops[k + 1];
      if (a.name == b.name) continue;
      const int km = net.Between(a.name, b.name);
      if (km <= 0) continue;
      const int minutes = RunningMinutes(a, b);
      const Coordinates *ca = coords(a.name), *cb = coords(b.name);
      const double gc = ca && cb ? GreatCircleKm(*ca, *cb) : -1;
      if (!PlausibleSpeed(km, minutes) || (gc >= 0 && !PlausibleDetour(km, gc))) continue;
      if (minutes > 0) {
        speeds[t.trainClass].push_back(static_cast<double>(km) / minutes);
        allSpeeds.push_back(static_cast<double>(km) / minutes);
      }
      if (gc < 1) continue;
      const std::string pair = a.name < b.name ? a.name + '\t' + b.name : b.name + '\t' + a.name;
      samples.try_emplace(t.trainClass + '\n' + pair, Sample{t.trainClass, gc, km, Fnv1a(pair) % kHoldOutEvery == 0});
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
  report.maxDetour = ratios.empty() ? 1.5 : Quantile(ratios, 0.99);
  {
    const Fit trial = FitFactors(fitOn);
    std::vector<double> errGlobal, errClass;
    for (const Sample* s : heldOut) {
      errGlobal.push_back(100.0 * std::abs(Estimate(s->gc, trial.Factor(s->trainClass, false)) - s->km) / s->km);
      errClass.push_back(100.0 * std::abs(Estimate(s->gc, trial.Factor(s->trainClass, true)) - s->km) / s->km);
    }
    report.medianErrorGlobal = Quantile(errGlobal, 0.5);
    report.p95ErrorGlobal = Quantile(errGlobal, 0.95);
    report.medianErrorPerClass = Quantile(errClass, 0.5);
    report.p95ErrorPerClass = Quantile(errClass, 0.95);
    report.perClass = report.medianErrorPerClass < report.medianErrorGlobal;
  }
  const Fit fit = FitFactors(all);
  report.factors.push_back({"", fit.common, all.size()});
  for (const auto& [c, fs] : fit.perClass) report.factors.push_back({c, fs.first, fs.second});
  auto speedOf = [&](const std::string& c) {
    auto it = speeds.find(c);
    if (it != speeds.end() && it->second.size() >= kMinClassSamples) return Quantile(it->second, 0.5);
    return allSpeeds.empty() ? 1.0 : Quantile(allSpeeds, 0.5);
  };

  std::set<std::string> withoutCoordinates;
  std::map<std::string, int> pathCache;  // pair -> shortest path within its search limit, or -1
  for (SourceTrain& t : trains) {
    if (!unknown(t)) continue;
    ++report.trains;
    EstimatedRun run;
    run.train = JoinNumbers(t.numbers);
    int km = 0;
    t.stops.front().km = 0;
    for (std::size_t k = 0; k + 1 < t.stops.size(); ++k) {
      const SourceStop& a = t.stops[k];
      SourceStop& b = t.stops[k + 1];
      ++report.segments;
      ++run.segments;
      int seg = net.Between(a.name, b.name);
      bool estimated = false;
      const Coordinates *ca = coords(a.name), *cb = coords(b.name);
      const double gc = ca && cb ? GreatCircleKm(*ca, *cb) : -1;
      const int minutes = RunningMinutes(a, b);
      if (seg > 0 && (!PlausibleSpeed(seg, minutes) || (gc >= 0 && !PlausibleDetour(seg, gc)))) {
        ++report.directRefused;
        seg = -1;
      }
      if (seg >= 0) {
        ++report.direct;
      } else {
        const double limit = gc >= 0 ? report.maxDetour * gc : kNoCoordinatesLimitKm;
        const std::string pair = a.name < b.name ? a.name + '\t' + b.name : b.name + '\t' + a.name;
        auto cached = pathCache.find(pair);
        if (cached == pathCache.end())
          cached = pathCache.emplace(pair, net.ShortestPath(a.name, b.name, 3 * limit + 50)).first;
        const int path = cached->second;
        const bool plausible = path >= 0 && PlausibleSpeed(path, minutes) && (gc >= 0 ? path <= limit : minutes > 0);
        if (plausible) {
          seg = path;
          ++report.shortestPath;
        } else {
          if (path >= 0) ++report.pathsRefused;
          estimated = true;
          const int fromCoordinates = gc >= 0 ? Estimate(gc, fit.Factor(t.trainClass, report.perClass)) : -1;
          if (fromCoordinates >= 0 && PlausibleSpeed(fromCoordinates, minutes)) {
            seg = fromCoordinates;
            ++report.fromCoordinates;
          } else {
            // No coordinates, or coordinates the run could not cover in its
            // time (of another station of the same name, say).
            seg = std::max(1, static_cast<int>(std::lround(minutes * speedOf(t.trainClass))));
            ++report.fromRunningTime;
            const std::string note = gc >= 0 ? " (coordinates too far apart)" : "";
            if (!ca || gc >= 0) withoutCoordinates.insert(a.name + note);
            if (!cb || gc >= 0) withoutCoordinates.insert(b.name + note);
          }
        }
      }
      km += seg;
      b.km = km;
      if (estimated) {
        ++run.estimated;
        run.estimatedKm += seg;
      }
    }
    run.totalKm = km;
    if (run.estimated > 0)
      report.estimatedRuns.push_back(std::move(run));
    else
      ++report.trainsKnown;
  }
  report.withoutCoordinates.assign(withoutCoordinates.begin(), withoutCoordinates.end());
}

}  // namespace ttpack
