#include "planner.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <limits>
#include <queue>
#include <utility>

#include "queries.h"
#include "timetable/stations.h"

namespace tt {
namespace {

constexpr int kInf = std::numeric_limits<int>::max() / 4;
constexpr int kNegInf = -kInf;
constexpr int kMaxTrips = kMaxPlanChanges + 1;
constexpr int kRounds = kMaxTrips + 1;  // round 0: the start (or the destination)
constexpr int kDay = kMinutesPerDay;

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

// The first run of a train (service day) leaving at `departure` minutes of
// its run that leaves at or after `ready`: ceil((ready - departure) / 1440).
inline int RunAtOrAfter(int ready, int departure) {
  // Shifted by a whole number of days so that the division is of a
  // non-negative number for every time a search meets.
  constexpr int kShift = 1 << 16;
  return (ready - departure + kDay * kShift + kDay - 1) / kDay - kShift;
}

// The train leg behind a label: boarded at event `board`, left at event
// `alight`, on the run of service day `day`, taken in round `round`.
struct TripRef {
  int board = -1;
  int alight = -1;
  int day = 0;
  int round = 0;
};

// Where a change label comes from: the label of `station` in `round`
// (station -1: the start of the search, or the destination backwards).
struct LinkRef {
  int station = -1;
  int round = 0;
};

// A list of stations without repeats.
class StationList {
 public:
  void Resize(int n) { in_.assign(static_cast<std::size_t>(n), 0); }
  void Add(int s) {
    if (in_[static_cast<std::size_t>(s)]) return;
    in_[static_cast<std::size_t>(s)] = 1;
    list_.push_back(s);
  }
  void Clear() {
    for (int s : list_) in_[static_cast<std::size_t>(s)] = 0;
    list_.clear();
  }
  const std::vector<int>& Items() const { return list_; }
  bool Contains(int s) const { return in_[static_cast<std::size_t>(s)] != 0; }
  const unsigned char* Flags() const { return in_.data(); }
  bool Empty() const { return list_.empty(); }

 private:
  std::vector<unsigned char> in_;
  std::vector<int> list_;
};

int ClampChanges(int n) { return std::clamp(n, 0, kMaxPlanChanges); }

}  // namespace

class JourneyPlanner::Impl {
 public:
  explicit Impl(const TimetableDb& db) : db_(db), ev_(db) {
    const int n = ev_.StationCount();
    for (int k = 0; k < kRounds; ++k) {
      time_[k].assign(static_cast<std::size_t>(n), kInf);
      link_[k].assign(static_cast<std::size_t>(n), kInf);
      tripRef_[k].resize(static_cast<std::size_t>(n));
      linkRef_[k].resize(static_cast<std::size_t>(n));
      timeChanged_[k].Resize(n);
      linkChanged_[k].Resize(n);
      tripChanged_[k].Resize(n);
      marked_[k].Resize(n);
    }
    isStart_.assign(static_cast<std::size_t>(n), 0);
    isEnd_.assign(static_cast<std::size_t>(n), 0);
    toEnd_.assign(static_cast<std::size_t>(n), kInf);
    BuildRides();
    queueFirst_.assign(static_cast<std::size_t>(ev_.TrainCount()), -1);
    queueLast_.assign(static_cast<std::size_t>(ev_.TrainCount()), -1);
  }

  const StopEvents& Events() const { return ev_; }

  std::vector<Journey> Earliest(std::string_view from, std::string_view to, int depart, const PlanOptions& o);
  std::vector<Journey> Day(std::string_view from, std::string_view to, const PlanOptions& o);

 private:
  // ---- setup
  bool SetPlaces(std::string_view from, std::string_view to);
  void ClearPlaces();
  void ResetLabels(int fill);
  void BuildRides();
  void BoundToEnd();
  void ClearLists();

  // ---- forward search: time_ = earliest arrival, link_ = earliest moment
  // ready to board, by round (at most k trains).
  void CopyDown(int k);
  void Queue(int train, int event);
  void QueueForward(int k);
  void QueueBackward(int k);
  template <bool kCarried>
  void ScanForward(int k);
  void ScanForwardFrom(int event, int day);
  void RelaxForward(int k);
  Journey ForwardJourney(int k);

  // ---- backward search for the latest departure: time_ = latest
  // departure boarding a train at the station, link_ = latest arrival there
  // that still makes it, by round.
  void CopyUp(int k);
  void ScanBackward(int k);
  void RelaxBackward(int k);
  std::optional<Journey> LatestDeparture(int arrival, int trips);

  Journey Assemble(std::vector<JourneyLeg> legs) const;
  JourneyLeg TrainLeg(const TripRef& r) const;
  JourneyLeg ChangeLeg(int fromStation, int toStation, int at) const;

  const TimetableDb& db_;
  StopEvents ev_;
  PlanOptions opt_;
  int trips_ = kMaxTrips;

  std::array<std::vector<int>, kRounds> time_, link_;
  std::array<std::vector<TripRef>, kRounds> tripRef_;
  std::array<std::vector<LinkRef>, kRounds> linkRef_;
  std::array<StationList, kRounds> timeChanged_, linkChanged_, tripChanged_, marked_;
  std::array<int, kRounds> best_{};         // forward: earliest arrival at the end with at most k trains
  std::array<int, kRounds> bestStation_{};  // where best_ was reached
  std::vector<unsigned char> isStart_, isEnd_;
  // Between neighbouring stops of any train, by the later station: the
  // earlier station and the shortest running time between the two.
  std::vector<int> rideFirst_, rideFrom_, rideMinutes_;
  // A lower bound of the minutes from each station to the destination
  // (running times and changes between stations, no waiting); kInf where
  // no train leads there.
  std::vector<int> toEnd_;
  int maxRide_ = 0;
  std::vector<std::vector<int>> buckets_;
  std::vector<int> starts_, ends_;
  // Per queued train: its first and last event at a station marked in the
  // round before.
  std::vector<int> queueFirst_, queueLast_;
  std::vector<int> queued_;

  // Forward labels that equal the best arrival are kept too when slack_ is
  // 1: the backward search bounds itself by them.
  int slack_ = 0;
  // Day profiles: by round and event, the earliest run of the train taken
  // there so far (labels carry over from later departures, so a later or
  // the same run finds nothing new).
  bool carryRuns_ = false;
  std::array<std::vector<int>, kRounds> runAt_;
  // Backward bounds from the forward search, by the number of trains before
  // the station: the earliest arrival there and the earliest moment ready to
  // board there (the start included).
  std::array<std::vector<int>, kRounds> reachedBy_, readyBy_;
  int backwardTrips_ = 0;

  // The first train's departure lies in [windowBegin_, windowEnd_).
  int windowBegin_ = 0;
  int windowEnd_ = kDay;
  // Backward: the latest departure found so far and its leg.
  int latest_ = kNegInf;
  TripRef latestRef_;
};

// ------------------------------------------------------------------ setup

void JourneyPlanner::Impl::BuildRides() {
  const int n = ev_.StationCount();
  // By the later station: the earlier station and the running time.
  std::vector<std::vector<std::pair<int, int>>> into(static_cast<std::size_t>(n));
  for (int t = 0; t < ev_.TrainCount(); ++t)
    for (int e = ev_.FirstEvent(t); e + 1 < ev_.EndEvent(t); ++e)
      into[static_cast<std::size_t>(ev_.At(e + 1).station)].push_back(
          {ev_.At(e).station, ev_.At(e + 1).arrival - ev_.At(e).departure});
  rideFirst_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int s = 0; s < n; ++s) {
    auto& r = into[static_cast<std::size_t>(s)];
    std::sort(r.begin(), r.end());  // by earlier station, the shortest first
    r.erase(std::unique(r.begin(), r.end(), [](const auto& x, const auto& y) { return x.first == y.first; }), r.end());
    for (const auto& [from, minutes] : r) {
      rideFrom_.push_back(from);
      rideMinutes_.push_back(minutes);
      maxRide_ = std::max(maxRide_, minutes);
    }
    rideFirst_[static_cast<std::size_t>(s) + 1] = static_cast<int>(rideFrom_.size());
  }
}

// Shortest paths backwards from the destination stations.
void JourneyPlanner::Impl::BoundToEnd() {
  std::fill(toEnd_.begin(), toEnd_.end(), kInf);
  // Dial's buckets: every edge is shorter than the ring of buckets.
  const int ring = std::max(maxRide_, opt_.cityChange) + 1;
  if (static_cast<int>(buckets_.size()) < ring) buckets_.resize(static_cast<std::size_t>(ring));
  int waiting = 0;
  for (int p : ends_) {
    toEnd_[static_cast<std::size_t>(p)] = 0;
    buckets_[0].push_back(p);
    ++waiting;
  }
  for (int d = 0; waiting > 0; ++d) {
    std::vector<int>& bucket = buckets_[static_cast<std::size_t>(d % ring)];
    for (std::size_t i = 0; i < bucket.size(); ++i) {
      const int q = bucket[i];
      --waiting;
      const auto qi = static_cast<std::size_t>(q);
      if (toEnd_[qi] != d) continue;
      auto offer = [&](int p, int via) {
        const auto pi = static_cast<std::size_t>(p);
        if (d + via < toEnd_[pi]) {
          toEnd_[pi] = d + via;
          buckets_[static_cast<std::size_t>((d + via) % ring)].push_back(p);
          ++waiting;
        }
      };
      for (int r = rideFirst_[qi]; r < rideFirst_[qi + 1]; ++r)
        offer(rideFrom_[static_cast<std::size_t>(r)], rideMinutes_[static_cast<std::size_t>(r)]);
      for (int p : ev_.Siblings(q)) offer(p, opt_.cityChange);
    }
    bucket.clear();
  }
}

// The arrival place's stations end a journey, the departure place's others
// begin it. The departure station itself, when it is one of the arrival
// place's stations, is taken as that station alone (汉口 to 武汉 leaves from
// 汉口 for the other stations of 武汉), as the station-to-station query
// takes it.
bool JourneyPlanner::Impl::SetPlaces(std::string_view from, std::string_view to) {
  ClearPlaces();
  const TypedPlace fromPlace(db_, from), toPlace(db_, to);
  const int exactFrom = ev_.FindStation(fromPlace.StopName());
  for (int s : ev_.StationsOf(toPlace))
    if (s != exactFrom) {
      ends_.push_back(s);
      isEnd_[static_cast<std::size_t>(s)] = 1;
    }
  for (int s : ev_.StationsOf(fromPlace))
    if (!isEnd_[static_cast<std::size_t>(s)]) {
      starts_.push_back(s);
      isStart_[static_cast<std::size_t>(s)] = 1;
    }
  return !starts_.empty() && !ends_.empty();
}

void JourneyPlanner::Impl::ClearPlaces() {
  for (int s : starts_) isStart_[static_cast<std::size_t>(s)] = 0;
  for (int s : ends_) isEnd_[static_cast<std::size_t>(s)] = 0;
  starts_.clear();
  ends_.clear();
}

void JourneyPlanner::Impl::ResetLabels(int fill) {
  for (int k = 0; k < kRounds; ++k) {
    std::fill(time_[k].begin(), time_[k].end(), fill);
    std::fill(link_[k].begin(), link_[k].end(), fill);
  }
  ClearLists();
}

void JourneyPlanner::Impl::ClearLists() {
  for (int k = 0; k < kRounds; ++k) {
    timeChanged_[k].Clear();
    linkChanged_[k].Clear();
    tripChanged_[k].Clear();
    marked_[k].Clear();
  }
}

// The trains calling at a station whose label the round before improved.
// Only there can a train be boarded (forwards) or left (backwards) in a way
// that was not tried before: a label that did not improve has already been
// tried on every train through its station, in this search or, for a day,
// for a later departure.
void JourneyPlanner::Impl::Queue(int t, int e) {
  const auto ti = static_cast<std::size_t>(t);
  if (queueFirst_[ti] < 0) {
    queued_.push_back(t);
    queueFirst_[ti] = queueLast_[ti] = e;
  } else {
    queueFirst_[ti] = std::min(queueFirst_[ti], e);
    queueLast_[ti] = std::max(queueLast_[ti], e);
  }
}

void JourneyPlanner::Impl::QueueBackward(int k) {
  for (int p : marked_[k - 1].Items())
    for (int e : ev_.Visits(p)) Queue(ev_.TrainOf(e), e);
}

// Forwards, a train is queued only where boarding it can reach its next
// stop earlier than known: in time for the best arrival, and (for a day) on
// an earlier run than taken there before.
void JourneyPlanner::Impl::QueueForward(int k) {
  const std::vector<int>& ready = link_[k - 1];
  const bool calendar = opt_.calendar.travelDay.has_value();
  for (int p : marked_[k - 1].Items()) {
    const int r = ready[static_cast<std::size_t>(p)];
    if (r >= kInf) continue;
    for (const StopEvents::Boarding& b : ev_.Boardings(p)) {
      int s = RunAtOrAfter(r, b.departure);
      if (k == 1 && s * kDay + b.departure >= windowEnd_) continue;
      if (calendar && !ev_.Daily(b.train)) {
        s = ev_.FirstRunFrom(b.train, s, k == 1 ? FloorDiv(windowEnd_ - 1 - b.departure, kDay) : INT_MAX,
                             opt_.calendar);
        if (s == kNoServiceDay) continue;
      }
      if (s * kDay + b.nextArrival >= best_[k] + slack_) continue;
      if (carryRuns_ && s >= runAt_[k][static_cast<std::size_t>(b.event) + 1]) continue;
      Queue(b.train, b.event);
    }
  }
}

// ------------------------------------------------------------------ forward

// Round k starts from everything round k-1 knows (at most k-1 trains is also
// at most k trains). The start's own label of round 0 is not carried: the
// first train is boarded in round 1 only, inside the departure window.
void JourneyPlanner::Impl::CopyDown(int k) {
  best_[k] = std::min(best_[k], best_[k - 1]);
  if (best_[k] == best_[k - 1]) bestStation_[k] = bestStation_[k - 1];
  if (k == 1) return;
  for (int p : timeChanged_[k - 1].Items()) {
    const auto i = static_cast<std::size_t>(p);
    if (time_[k - 1][i] < time_[k][i]) {
      time_[k][i] = time_[k - 1][i];
      tripRef_[k][i] = tripRef_[k - 1][i];
      timeChanged_[k].Add(p);
    }
  }
  for (int p : linkChanged_[k - 1].Items()) {
    const auto i = static_cast<std::size_t>(p);
    if (link_[k - 1][i] < link_[k][i]) {
      link_[k][i] = link_[k - 1][i];
      linkRef_[k][i] = linkRef_[k - 1][i];
      linkChanged_[k].Add(p);
    }
  }
}

template <bool kCarried>
void JourneyPlanner::Impl::ScanForward(int k) {
  const StopEvents::Event* ev = ev_.Events();
  int* arrival = time_[k].data();
  TripRef* ref = tripRef_[k].data();
  const int* ready = link_[k - 1].data();
  const int* toEnd = toEnd_.data();
  const unsigned char* isEnd = isEnd_.data();
  const unsigned char* isStart = isStart_.data();
  const unsigned char* boardAt = marked_[k - 1].Flags();
  int* runAt = kCarried ? runAt_[k].data() : nullptr;
  int bound = best_[k] + slack_;
  for (int t : queued_) {
    const auto ti = static_cast<std::size_t>(t);
    int e = queueFirst_[ti];
    const int last = queueLast_[ti];
    queueFirst_[ti] = queueLast_[ti] = -1;
    const int end = ev_.EndEvent(t);
    int day = kNoServiceDay, board = -1;
    for (; e < end; ++e) {
      const StopEvents::Event& x = ev[e];
      const int p = x.station;
      if (day != kNoServiceDay) {
        if constexpr (kCarried) {
          // A run of this train no earlier than one taken here before (for
          // a later departure) reaches nothing earlier, here or further on.
          int& before = runAt[e];
          if (day >= before) day = kNoServiceDay;
          else before = day;
        }
      }
      if (day != kNoServiceDay) {
        const int a = day * kDay + x.arrival;
        if (a >= bound) {
          // Every later stop is reached later still.
          day = kNoServiceDay;
        } else if (isStart[p]) {
          // No journey comes back to its departure place: a later train
          // that calls there is left before; the first one is not left there.
          if (k > 1) day = kNoServiceDay;
        } else if (a < arrival[p] && a + toEnd[p] < bound) {
          arrival[p] = a;
          ref[p] = TripRef{board, e, day, k};
          timeChanged_[k].Add(p);
          tripChanged_[k].Add(p);
          if (isEnd[p]) {
            best_[k] = a;
            bestStation_[k] = p;
            bound = a + slack_;
          }
        }
        // Nor does it pass its arrival place before its end.
        if (isEnd[p]) day = kNoServiceDay;
      }
      if (day == kNoServiceDay && e > last) break;
      if (e + 1 == end || !boardAt[p]) continue;
      const int r = ready[p];
      if (r >= kInf) continue;
      const int want = RunAtOrAfter(r, x.departure);
      if (day != kNoServiceDay && want >= day) continue;
      int limit = day == kNoServiceDay ? INT_MAX : day - 1;
      if (k == 1) limit = std::min(limit, FloorDiv(windowEnd_ - 1 - x.departure, kDay));
      const int s = ev_.FirstRunFrom(t, want, limit, opt_.calendar);
      if (s != kNoServiceDay) {
        day = s;
        board = e;
      }
    }
  }
  queued_.clear();
}

// Round 1 of a day profile: one train boarded at a start station.
void JourneyPlanner::Impl::ScanForwardFrom(int event, int day) {
  const StopEvents::Event* ev = ev_.Events();
  const int t = ev_.TrainOf(event);
  const int end = ev_.EndEvent(t);
  std::vector<int>& arrival = time_[1];
  for (int e = event + 1; e < end; ++e) {
    const StopEvents::Event& x = ev[e];
    const auto p = static_cast<std::size_t>(x.station);
    const int a = day * kDay + x.arrival;
    if (a >= best_[1]) break;
    if (isStart_[p]) continue;  // not left in the departure place
    if (a < arrival[p] && a + toEnd_[p] < best_[1]) {
      arrival[p] = a;
      tripRef_[1][p] = TripRef{event, e, day, 1};
      timeChanged_[1].Add(x.station);
      tripChanged_[1].Add(x.station);
      if (isEnd_[p]) {
        best_[1] = a;
        bestStation_[1] = x.station;
      }
    }
    if (isEnd_[p]) break;  // nor ridden through the arrival place
  }
}

// The change labels of the stations a train reached in round k: the same
// station after minChange, the other stations of its place after
// cityChange. Nobody changes in the departure or the arrival place: a
// journey that reaches the arrival place has ended.
void JourneyPlanner::Impl::RelaxForward(int k) {
  auto offer = [&](int q, int at, int from) {
    const auto i = static_cast<std::size_t>(q);
    if (isStart_[i] || isEnd_[i]) return;
    if (at >= link_[k][i] || at + toEnd_[i] >= best_[k] + slack_) return;
    link_[k][i] = at;
    linkRef_[k][i] = LinkRef{from, k};
    linkChanged_[k].Add(q);
    marked_[k].Add(q);
  };
  for (int p : tripChanged_[k].Items()) {
    const int a = time_[k][static_cast<std::size_t>(p)];
    if (isEnd_[static_cast<std::size_t>(p)]) continue;
    offer(p, a + opt_.minChange, p);
    for (int q : ev_.Siblings(p)) offer(q, a + opt_.cityChange, p);
  }
}

JourneyLeg JourneyPlanner::Impl::TrainLeg(const TripRef& r) const {
  JourneyLeg leg;
  leg.train = ev_.TrainOf(r.board);
  leg.boardStop = ev_.StopIndex(r.board);
  leg.alightStop = ev_.StopIndex(r.alight);
  leg.from = ev_.StationName(ev_.At(r.board).station);
  leg.to = ev_.StationName(ev_.At(r.alight).station);
  leg.depart = r.day * kDay + ev_.At(r.board).departure;
  leg.arrive = r.day * kDay + ev_.At(r.alight).arrival;
  leg.km = std::abs(ev_.Km(r.alight) - ev_.Km(r.board));
  return leg;
}

JourneyLeg JourneyPlanner::Impl::ChangeLeg(int fromStation, int toStation, int at) const {
  JourneyLeg leg;
  leg.from = ev_.StationName(fromStation);
  leg.to = ev_.StationName(toStation);
  leg.depart = at;
  leg.arrive = at + opt_.cityChange;
  return leg;
}

Journey JourneyPlanner::Impl::Assemble(std::vector<JourneyLeg> legs) const {
  Journey j;
  j.legs = std::move(legs);
  int trains = 0;
  for (const JourneyLeg& l : j.legs)
    if (l.train >= 0) {
      ++trains;
      j.km += l.km;
    }
  j.changes = trains - 1;
  j.depart = j.legs.front().depart;
  j.arrive = j.legs.back().arrive;
  return j;
}

// The journey behind best_[k], read back through the labels.
Journey JourneyPlanner::Impl::ForwardJourney(int k) {
  std::vector<JourneyLeg> legs;
  TripRef trip = tripRef_[k][static_cast<std::size_t>(bestStation_[k])];
  for (;;) {
    legs.push_back(TrainLeg(trip));
    if (trip.round <= 1) break;
    const int q = ev_.At(trip.board).station;
    const LinkRef link = linkRef_[trip.round - 1][static_cast<std::size_t>(q)];
    const TripRef before = tripRef_[link.round][static_cast<std::size_t>(link.station)];
    if (link.station != q) legs.push_back(ChangeLeg(link.station, q, before.day * kDay + ev_.At(before.alight).arrival));
    trip = before;
  }
  std::reverse(legs.begin(), legs.end());
  return Assemble(std::move(legs));
}

// ------------------------------------------------------------------ backward

void JourneyPlanner::Impl::CopyUp(int k) {
  for (int p : timeChanged_[k - 1].Items()) {
    const auto i = static_cast<std::size_t>(p);
    if (time_[k - 1][i] > time_[k][i]) {
      time_[k][i] = time_[k - 1][i];
      tripRef_[k][i] = tripRef_[k - 1][i];
      timeChanged_[k].Add(p);
    }
  }
  for (int p : linkChanged_[k - 1].Items()) {
    const auto i = static_cast<std::size_t>(p);
    if (link_[k - 1][i] > link_[k][i]) {
      link_[k][i] = link_[k - 1][i];
      linkRef_[k][i] = linkRef_[k - 1][i];
      linkChanged_[k].Add(p);
    }
  }
}

void JourneyPlanner::Impl::ScanBackward(int k) {
  const StopEvents::Event* ev = ev_.Events();
  std::vector<int>& departure = time_[k];
  const std::vector<int>& need = link_[k - 1];
  const std::vector<int>& readyBefore = readyBy_[backwardTrips_ - k];
  const StationList& leaveAt = marked_[k - 1];
  for (int t : queued_) {
    const auto ti = static_cast<std::size_t>(t);
    int e = queueLast_[ti];
    const int firstMarked = queueFirst_[ti];
    queueFirst_[ti] = queueLast_[ti] = -1;
    const int first = ev_.FirstEvent(t);
    int day = kNoServiceDay, alight = -1;
    // Whether the train has called at a station of the departure place
    // since it was left: it can then be the first train only.
    bool passedStart = false;
    for (; e >= first; --e) {
      const StopEvents::Event& x = ev[e];
      const auto p = static_cast<std::size_t>(x.station);
      if (day != kNoServiceDay) {
        const int d = day * kDay + x.departure;
        if (d <= latest_ || isEnd_[p]) {
          // Every earlier stop is left earlier still; and no journey passes
          // its arrival place before its end.
          day = kNoServiceDay;
        } else {
          if (isStart_[p]) {
            // The first train must leave inside the window: an earlier run
            // of the same train reaches every later stop earlier still.
            const int cap = FloorDiv(windowEnd_ - 1 - x.departure, kDay);
            const int low = CeilDiv(windowBegin_ - x.departure, kDay);
            const int s = ev_.LastRunUpTo(t, std::min(day, cap), low, opt_.calendar);
            if (s != kNoServiceDay && s * kDay + x.departure > latest_) {
              latest_ = s * kDay + x.departure;
              latestRef_ = TripRef{e, alight, s, k};
            }
          }
          if (!isStart_[p] && !passedStart && d > departure[p] && d > latest_ && d >= readyBefore[p]) {
            departure[p] = d;
            tripRef_[k][p] = TripRef{e, alight, day, k};
            timeChanged_[k].Add(x.station);
            tripChanged_[k].Add(x.station);
          }
          if (isStart_[p]) passedStart = true;
        }
      }
      if (day == kNoServiceDay && e < firstMarked) break;
      if (e == first || !leaveAt.Contains(x.station)) continue;
      const int q = need[p];
      if (q <= kNegInf) continue;
      const int want = FloorDiv(q - x.arrival, kDay);
      if (day != kNoServiceDay && want <= day) continue;
      const int limit = day == kNoServiceDay ? INT_MIN / 2 : day + 1;
      const int s = ev_.LastRunUpTo(t, want, limit, opt_.calendar);
      if (s != kNoServiceDay) {
        day = s;
        alight = e;
        passedStart = false;
      }
    }
  }
  queued_.clear();
}

void JourneyPlanner::Impl::RelaxBackward(int k) {
  // The trains before the arrival at these stations: at most trips - k.
  if (k >= backwardTrips_) return;
  const std::vector<int>& reached = reachedBy_[backwardTrips_ - k];
  auto offer = [&](int q, int at, int from) {
    const auto i = static_cast<std::size_t>(q);
    if (isStart_[i] || isEnd_[i]) return;  // no change in the departure or arrival place
    if (at <= link_[k][i] || at <= latest_ || at < reached[i]) return;
    link_[k][i] = at;
    linkRef_[k][i] = LinkRef{from, k};
    linkChanged_[k].Add(q);
    marked_[k].Add(q);
  };
  for (int p : tripChanged_[k].Items()) {
    const int d = time_[k][static_cast<std::size_t>(p)];
    offer(p, d - opt_.minChange, p);
    for (int q : ev_.Siblings(p)) offer(q, d - opt_.cityChange, p);
  }
}

// The latest departure inside the window of a journey of at most `trips`
// trains that arrives by `arrival`, with its legs.
std::optional<Journey> JourneyPlanner::Impl::LatestDeparture(int arrival, int trips) {
  backwardTrips_ = trips;
  ResetLabels(kNegInf);
  latest_ = windowBegin_ - 1;
  for (int p : ends_)
    for (int k = 0; k < kRounds; ++k) {
      link_[k][static_cast<std::size_t>(p)] = arrival;
      linkRef_[k][static_cast<std::size_t>(p)] = LinkRef{-1, 0};
    }
  for (int p : ends_) marked_[0].Add(p);
  for (int k = 1; k <= trips; ++k) {
    if (k > 1) CopyUp(k);
    QueueBackward(k);
    if (queued_.empty()) break;
    ScanBackward(k);
    RelaxBackward(k);
  }
  if (latest_ < windowBegin_) {
    ClearLists();
    return std::nullopt;
  }
  std::vector<JourneyLeg> legs;
  TripRef trip = latestRef_;
  for (;;) {
    legs.push_back(TrainLeg(trip));
    const int p = ev_.At(trip.alight).station;
    const LinkRef link = linkRef_[trip.round - 1][static_cast<std::size_t>(p)];
    if (link.station < 0) break;
    if (link.station != p) legs.push_back(ChangeLeg(p, link.station, legs.back().arrive));
    trip = tripRef_[link.round][static_cast<std::size_t>(link.station)];
  }
  ClearLists();
  return Assemble(std::move(legs));
}

// ------------------------------------------------------------------ queries

std::vector<Journey> JourneyPlanner::Impl::Earliest(std::string_view from, std::string_view to, int depart,
                                                    const PlanOptions& o) {
  std::vector<Journey> out;
  opt_ = o;
  opt_.minChange = std::max(0, o.minChange);
  opt_.cityChange = std::max(0, o.cityChange);
  trips_ = ClampChanges(o.maxChanges) + 1;
  if (!SetPlaces(from, to)) return out;
  // A single search does not win back the cost of the bound.
  std::fill(toEnd_.begin(), toEnd_.end(), 0);
  windowBegin_ = depart;
  windowEnd_ = depart + kDay;

  ResetLabels(kInf);
  best_.fill(kInf);
  for (int p : starts_) {
    link_[0][static_cast<std::size_t>(p)] = depart;
    linkRef_[0][static_cast<std::size_t>(p)] = LinkRef{-1, 0};
    marked_[0].Add(p);
  }
  slack_ = 1;
  carryRuns_ = false;
  for (int k = 1; k <= trips_; ++k) {
    CopyDown(k);
    QueueForward(k);
    ScanForward<false>(k);
    RelaxForward(k);
  }
  ClearLists();
  for (int k = 0; k <= trips_; ++k) {
    reachedBy_[k] = time_[k];
    readyBy_[k] = link_[k];
    for (std::size_t i = 0; i < readyBy_[k].size(); ++i) readyBy_[k][i] = std::min(readyBy_[k][i], link_[0][i]);
  }
  std::array<int, kRounds> arrival = best_;
  for (int k = 1; k <= trips_; ++k) {
    if (arrival[k] >= kInf || (k > 1 && arrival[k] >= arrival[k - 1])) continue;
    if (auto j = LatestDeparture(arrival[k], k)) out.push_back(std::move(*j));
  }
  ClearPlaces();
  return out;
}

std::vector<Journey> JourneyPlanner::Impl::Day(std::string_view from, std::string_view to, const PlanOptions& o) {
  std::vector<Journey> out;
  opt_ = o;
  opt_.minChange = std::max(0, o.minChange);
  opt_.cityChange = std::max(0, o.cityChange);
  trips_ = ClampChanges(o.maxChanges) + 1;
  if (!SetPlaces(from, to)) return out;
  BoundToEnd();
  windowBegin_ = 0;
  windowEnd_ = kDay;

  // The first trains of the day, latest first.
  struct Start {
    int time, event, day;
  };
  std::vector<Start> departures;
  for (int p : starts_)
    for (int e : ev_.Visits(p)) {
      const int t = ev_.TrainOf(e);
      if (e + 1 == ev_.EndEvent(t)) continue;
      const int dep = ev_.At(e).departure;
      const int s = CeilDiv(windowBegin_ - dep, kDay);
      if (s * kDay + dep >= windowEnd_ || !ev_.Runs(t, s, opt_.calendar)) continue;
      departures.push_back({s * kDay + dep, e, s});
    }
  std::sort(departures.begin(), departures.end(),
            [](const Start& a, const Start& b) { return a.time != b.time ? a.time > b.time : a.event < b.event; });

  // Labels carry over from later departures to earlier ones: a journey that
  // leaves later also leaves after the earlier time.
  ResetLabels(kInf);
  best_.fill(kInf);
  slack_ = 0;
  carryRuns_ = true;
  for (int k = 2; k <= trips_; ++k) runAt_[k].assign(static_cast<std::size_t>(ev_.EventCount()), INT_MAX);
  for (std::size_t g = 0; g < departures.size();) {
    const int time = departures[g].time;
    const std::array<int, kRounds> before = best_;
    for (; g < departures.size() && departures[g].time == time; ++g)
      ScanForwardFrom(departures[g].event, departures[g].day);
    best_[1] = std::min(best_[1], best_[0]);
    RelaxForward(1);
    for (int k = 2; k <= trips_; ++k) {
      CopyDown(k);
      QueueForward(k);
      ScanForward<true>(k);
      RelaxForward(k);
    }
    for (int k = 1; k <= trips_; ++k)
      if (best_[k] < before[k] && (k == 1 || best_[k] < best_[k - 1])) out.push_back(ForwardJourney(k));
    ClearLists();
  }
  ClearPlaces();
  std::stable_sort(out.begin(), out.end(), [](const Journey& a, const Journey& b) {
    return a.depart != b.depart ? a.depart < b.depart : a.arrive < b.arrive;
  });
  return out;
}

// ------------------------------------------------------------------ public

JourneyPlanner::JourneyPlanner(const TimetableDb& db) : impl_(std::make_unique<Impl>(db)) {}
JourneyPlanner::~JourneyPlanner() = default;

const StopEvents& JourneyPlanner::Events() const { return impl_->Events(); }

std::vector<Journey> JourneyPlanner::Earliest(std::string_view from, std::string_view to, int depart,
                                              const PlanOptions& options) {
  return impl_->Earliest(from, to, depart, options);
}

std::vector<Journey> JourneyPlanner::Day(std::string_view from, std::string_view to, const PlanOptions& options) {
  return impl_->Day(from, to, options);
}

std::string PlanClock(int minutes) {
  const int m = minutes - PlanDay(minutes) * kDay;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m / 60, m % 60);
  return buf;
}

int PlanDay(int minutes) { return FloorDiv(minutes, kDay); }

std::string PlanDuration(int minutes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", minutes / 60, std::abs(minutes % 60));
  return buf;
}

namespace {

// A fare text ("54.5", "553") in hundredths; empty for "-" or anything else.
std::optional<long long> FareValue(std::string_view s) {
  long long whole = 0, part = 0;
  std::size_t i = 0;
  int digits = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++digits) {
    if (digits > 12) return std::nullopt;
    whole = whole * 10 + (s[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    ++i;
    int places = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9' && places < 2; ++i, ++places) part = part * 10 + (s[i] - '0');
    if (places == 1) part *= 10;
    if (i != s.size()) return std::nullopt;
  }
  return whole * 100 + part;
}

}  // namespace

std::optional<long long> JourneyFareCents(const TimetableDb& db, const Journey& journey) {
  long long sum = 0;
  ResultRow row;
  for (const JourneyLeg& l : journey.legs) {
    if (l.train < 0) continue;
    if (static_cast<std::size_t>(l.train) >= db.trains.size()) return std::nullopt;
    // The train's last stop index as the fare keys count stops.
    int last = 0;
    {
      std::string list = db.trains[static_cast<std::size_t>(l.train)].stops;
      if (!db.StopListsArePlain()) DecodeStoredInPlace(list);
      const auto blanks = std::count(list.begin(), list.end(), ' ');
      last = static_cast<int>(blanks / 4);
    }
    for (int f = kFieldHardSeat; f <= kFieldSoftSleeper; ++f) row[static_cast<std::size_t>(f)].clear();
    FillFares(db, l.train, last, l.boardStop, row, l.alightStop);
    std::optional<long long> lowest;
    for (int f = kFieldHardSeat; f <= kFieldSoftSleeper; ++f)
      if (auto v = FareValue(row[static_cast<std::size_t>(f)]); v && (!lowest || *v < *lowest)) lowest = v;
    if (!lowest) return std::nullopt;
    sum += *lowest;
  }
  return sum;
}

std::string FareText(long long cents) {
  std::string s = std::to_string(cents / 100);
  const long long part = cents % 100;
  if (part == 0) return s;
  char buf[32];
  if (part % 10 == 0) std::snprintf(buf, sizeof buf, ".%lld", part / 10);
  else std::snprintf(buf, sizeof buf, ".%02lld", part);
  return s + buf;
}

void SortJourneys(std::vector<Journey>& journeys, JourneyOrder order, bool descending) {
  auto key = [order](const Journey& j) {
    switch (order) {
      case JourneyOrder::kDeparture: return j.depart;
      case JourneyOrder::kArrival: return j.arrive;
      case JourneyOrder::kMinutes: return j.Minutes();
      case JourneyOrder::kChanges: return j.changes;
    }
    return 0;
  };
  std::stable_sort(journeys.begin(), journeys.end(), [&](const Journey& a, const Journey& b) {
    return descending ? key(b) < key(a) : key(a) < key(b);
  });
}

int WriteJourneyLegs(const TimetableDb& db, ResultSet& results, StopTable& stops, const Journey& journey) {
  ClearResults(results);
  int r = 0;
  for (const JourneyLeg& l : journey.legs) {
    if (l.train < 0 || r >= static_cast<int>(kResultRows)) continue;
    ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    if (!WriteJourneyRowAt(db, stops, l.train, l.boardStop, l.alightStop, row)) continue;
    if (r > 0) row[kFieldMarker].assign(1, 'C');
    ++r;
  }
  if (r > 0) EncodeResults(results);
  results.resultCount = r;
  return r;
}

}  // namespace tt
