#include "station_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "byte_table.h"
#include "records.h"

namespace tt {

// ---------------------------------------------------------------- the index

bool StationIndex::FindsOnlyStops(std::string_view name) const {
  if (!timesAndDistancesAscii_) return false;
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::size_t StationIndex::FirstNameNotBefore(std::string_view name) const {
  return static_cast<std::size_t>(
      std::lower_bound(names_.begin(), names_.end(), name,
                       [](const std::string& a, std::string_view b) { return std::string_view(a) < b; }) -
      names_.begin());
}

std::span<const int> StationIndex::TrainsAt(std::string_view name) const {
  const std::size_t i = FirstNameNotBefore(name);
  if (i == names_.size() || names_[i] != name) return {};
  return TrainsOfName(i);
}

int StationIndex::RunningMinutes(int train) const {
  if (train < 0 || static_cast<std::size_t>(train) >= runningMinutes_.size()) return 0;
  return runningMinutes_[static_cast<std::size_t>(train)];
}

std::int64_t StationIndex::LastDistance(int train) const {
  if (train < 0 || static_cast<std::size_t>(train) >= lastDistance_.size()) return 0;
  return lastDistance_[static_cast<std::size_t>(train)];
}

// ---------------------------------------------------------------- building

namespace {

constexpr std::size_t kFirstSlots = 1 << 13;
// Tokens a train's stops are read from, as LoadTrainStops reads them.
constexpr std::size_t kStopTokens = kStopRows * 4;

std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The first min(8, size) bytes of a token as a little-endian word, the rest
// zero; 8 bytes are read at once when they lie before `readableEnd`.
std::uint64_t HeadWord(std::string_view token, const char* readableEnd) {
  const std::size_t n = token.size();
  if (n >= 8) return Load8(token.data());
  if (n == 0) return 0;
  if (readableEnd - token.data() >= 8) return Load8(token.data()) & (~std::uint64_t{0} >> (64 - 8 * n));
  std::uint64_t a = 0;
  for (std::size_t i = 0; i < n; ++i) a |= std::uint64_t{static_cast<unsigned char>(token[i])} << (8 * i);
  return a;
}

// Names shorter than 8 bytes with the same hash and length are the same
// name (the product with an odd number is one to one).
std::uint64_t HashOf(std::string_view token, std::uint64_t head) {
  const std::size_t n = token.size();
  const std::uint64_t tail = n > 8 ? Load8(token.data() + n - 8) : n == 8 ? head : 0;
  // The slot is taken from the top bits of the product, which depend on
  // every byte.
  return (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ (std::uint64_t{n} << 56)) * 0xC2B2AE3D27D4EB4Full;
}

std::size_t SlotOf(std::uint64_t hash, std::size_t slots) {
  return static_cast<std::size_t>(hash >> (64 - std::countr_zero(slots)));
}

bool HasHighByte(std::string_view token, const char* readableEnd) {
  if (token.size() <= 8) return (HeadWord(token, readableEnd) & kHighBits) != 0;
  for (char c : token)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

StationIndexBuilder::StationIndexBuilder() : slots_(kFirstSlots, 0) {
  names_.reserve(4096);
  hashes_.reserve(4096);
  lastTrainOfName_.reserve(4096);
  stops_.reserve(1 << 17);
}

void StationIndexBuilder::Grow() {
  std::vector<std::int32_t> bigger(slots_.size() * 2, 0);
  const std::size_t mask = bigger.size() - 1;
  for (std::size_t id = 0; id < names_.size(); ++id) {
    std::size_t s = SlotOf(hashes_[id], bigger.size());
    while (bigger[s] != 0) s = (s + 1) & mask;
    bigger[s] = static_cast<std::int32_t>(id + 1);
  }
  slots_ = std::move(bigger);
}

std::uint32_t StationIndexBuilder::IdOf(std::string_view name, const char* readableEnd) {
  const std::uint64_t hash = HashOf(name, HeadWord(name, readableEnd));
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = SlotOf(hash, slots_.size());
  while (const std::int32_t slot = slots_[s]) {
    const auto id = static_cast<std::uint32_t>(slot - 1);
    if (hashes_[id] == hash && names_[id].size() == name.size() &&
        (name.size() < 8 || std::memcmp(names_[id].data(), name.data(), name.size()) == 0))
      return id;
    s = (s + 1) & mask;
  }
  const auto id = static_cast<std::uint32_t>(names_.size());
  names_.push_back(ownNames_.emplace_back(name));
  hashes_.push_back(hash);
  lastTrainOfName_.push_back(-1);
  slots_[s] = static_cast<std::int32_t>(id + 1);
  if (names_.size() * 2 > slots_.size()) Grow();
  return id;
}

void StationIndexBuilder::AddTrain(std::string_view stops, const char* readableEnd) {
  const int train = static_cast<int>(runningMinutes_.size());
  std::size_t k = 0, start = 0;
  int departure0 = -1, previousArrival = -1, minutes = 0;
  auto token = [&](std::size_t end) {
    const std::string_view t = stops.substr(start, end - start);
    const std::size_t field = k % 4;
    if (field == 0) {
      const std::uint32_t id = IdOf(t, readableEnd);
      if (lastTrainOfName_[id] != train) {
        lastTrainOfName_[id] = train;
        stops_.push_back({id, train});
      }
    } else {
      if (timesAndDistancesAscii_ && HasHighByte(t, readableEnd)) timesAndDistancesAscii_ = false;
      if (k < kStopTokens) {
        // The running time: departure of stop 0, then each arrival after
        // the one before (TrainRunningMinutes).
        if (k == 2) {
          departure0 = ClockMinutes(t);
        } else if (field == 1 && k > 1) {
          const int arrival = ClockMinutes(t);
          minutes += MinutesBetweenClocks(arrival, k == 5 ? departure0 : previousArrival);
          previousArrival = arrival;
        }
      }
    }
    ++k;
    start = end + 1;
  };
  ForEachByteEqual(stops, ' ', token);
  const std::size_t lastStart = start;
  token(stops.size());
  runningMinutes_.push_back(minutes);
  lastDistance_.push_back(KilometreValue(stops.substr(lastStart)));
}

StationIndex StationIndexBuilder::Finish() {
  StationIndex index;
  const std::size_t names = names_.size();
  std::vector<std::uint32_t> order(names);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) { return names_[a] < names_[b]; });
  std::vector<std::uint32_t> rank(names);
  index.names_.reserve(names);
  for (std::size_t r = 0; r < names; ++r) {
    rank[order[r]] = static_cast<std::uint32_t>(r);
    index.names_.emplace_back(names_[order[r]]);
  }
  // Trains by name: counted, then placed in table order (so ascending).
  index.firstOfName_.assign(names + 1, 0);
  for (const Stop& s : stops_) ++index.firstOfName_[rank[s.name] + 1];
  for (std::size_t r = 0; r < names; ++r) index.firstOfName_[r + 1] += index.firstOfName_[r];
  index.trainsOfNames_.resize(stops_.size());
  std::vector<std::uint32_t> next(index.firstOfName_.begin(), index.firstOfName_.end() - 1);
  for (const Stop& s : stops_) index.trainsOfNames_[next[rank[s.name]]++] = s.train;

  index.trains_ = runningMinutes_.size();
  index.runningMinutes_ = std::move(runningMinutes_);
  index.lastDistance_ = std::move(lastDistance_);
  index.timesAndDistancesAscii_ = timesAndDistancesAscii_;
  index.built_ = true;
  return index;
}

}  // namespace tt
