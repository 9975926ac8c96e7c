#include "station_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "byte_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

// Bits set in a word (without the processor's popcount, which the baseline
// instruction set lacks).
std::size_t BitCount(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<std::size_t>((x * 0x0101010101010101ull) >> 56);
}

// Bytes above 0x7F among the eight of a word.
std::size_t HighBytesOf(std::uint64_t word) {
  return static_cast<std::size_t>((((word & kHighBits) >> 7) * 0x0101010101010101ull) >> 56);
}

struct ChunkBits {
  std::uint64_t blanks;  // bit i: byte i is a blank
  std::uint64_t high;    // bit i: byte i is above 0x7F
};

// The bits of up to 64 bytes.
ChunkBits BlanksAndHighBytes(const char* p, std::size_t n) {
  char chunk[64];
  if (n < 64) {
    std::memset(chunk, 0, sizeof chunk);
    std::memcpy(chunk, p, n);
    p = chunk;
  }
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  ChunkBits bits{0, 0};
  for (int q = 0; q < 4; ++q) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q));
    bits.blanks |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, blank)))} << (16 * q);
    bits.high |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(x))} << (16 * q);
  }
  return bits;
#else
  ChunkBits bits{0, 0};
  for (int i = 0; i < 64; ++i) {
    bits.blanks |= std::uint64_t{p[i] == ' '} << i;
    bits.high |= std::uint64_t{static_cast<unsigned char>(p[i]) >> 7} << i;
  }
  return bits;
#endif
}

}  // namespace

StationIndexBuilder::StationIndexBuilder() : slots_(kFirstSlots) {
  names_.reserve(4096);
  stops_.reserve(1 << 17);
}

void StationIndexBuilder::Grow() {
  std::vector<Slot> bigger(slots_.size() * 2);
  const std::size_t mask = bigger.size() - 1;
  for (const Slot& old : slots_) {
    if (old.id == 0) continue;
    std::size_t s = SlotOf(old.hash, bigger.size());
    while (bigger[s].id != 0) s = (s + 1) & mask;
    bigger[s] = old;
  }
  slots_ = std::move(bigger);
}

void StationIndexBuilder::AddStop(std::string_view name, std::uint64_t hash, int train) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t s = SlotOf(hash, slots_.size());
  for (;; s = (s + 1) & mask) {
    Slot& slot = slots_[s];
    if (slot.id == 0) break;
    // A name shorter than 8 bytes is its hash; a longer one is compared.
    if (slot.hash != hash ||
        (name.size() >= 8 && std::string_view(names_[slot.id - 1]) != name))
      continue;
    if (slot.lastTrain != train) {
      slot.lastTrain = train;
      stops_.push_back({slot.id - 1, train});
    }
    return;
  }
  const auto id = static_cast<std::uint32_t>(names_.size());
  names_.push_back(ownNames_.emplace_back(name));
  slots_[s] = {hash, id + 1, train};
  stops_.push_back({id, train});
  if (names_.size() * 2 > slots_.size()) Grow();
}

void StationIndexBuilder::AddTrain(std::string_view stops, const char* readableEnd) {
  const int train = static_cast<int>(runningMinutes_.size());
  const char* p = stops.data();
  const std::size_t n = stops.size();
  std::size_t k = 0, start = 0;
  int departure0 = -1, previousArrival = -1, minutes = 0;
  // Bytes above 0x7F in the list, and in its station names: where they
  // differ, a time or a distance holds one.
  std::size_t highBytes = 0, highBytesInNames = 0;
  // The stations are looked up once the list is read, their slots fetched
  // ahead meanwhile.
  pending_.clear();
  auto token = [&](std::size_t end) {
    const std::string_view t(p + start, end - start);
    switch (k & 3) {
      case 0: {
        const std::uint64_t head = HeadWord(t, readableEnd);
        highBytesInNames += HighBytesOf(head);
        for (std::size_t i = 8; i < t.size(); ++i) highBytesInNames += static_cast<unsigned char>(t[i]) >> 7;
        const std::uint64_t hash = HashOf(t, head);
        __builtin_prefetch(&slots_[SlotOf(hash, slots_.size())]);
        pending_.push_back({t, hash});
        break;
      }
      case 1:
        // The running time: departure of stop 0, then each arrival after
        // the one before (TrainRunningMinutes).
        if (k > 1 && k < kStopTokens) {
          const int arrival = ClockMinutes(t);
          minutes += MinutesBetweenClocks(arrival, k == 5 ? departure0 : previousArrival);
          previousArrival = arrival;
        }
        break;
      case 2:
        if (k == 2) departure0 = ClockMinutes(t);
        break;
      default:
        break;
    }
    ++k;
    start = end + 1;
  };
  // 64 bytes at a time: the blanks end tokens, the top bits are counted.
  for (std::size_t base = 0; base < n; base += 64) {
    const auto [blanks, high] = BlanksAndHighBytes(p + base, std::min<std::size_t>(64, n - base));
    highBytes += BitCount(high);
    for (std::uint64_t b = blanks; b != 0; b &= b - 1) token(base + static_cast<std::size_t>(std::countr_zero(b)));
  }
  const std::size_t lastStart = start;
  token(n);
  for (const PendingStop& stop : pending_) AddStop(stop.name, stop.hash, train);
  if (highBytes != highBytesInNames) timesAndDistancesAscii_ = false;
  runningMinutes_.push_back(minutes);
  lastDistance_.push_back(KilometreValue(stops.substr(lastStart)));
}

StationIndex StationIndexBuilder::Finish() {
  StationIndex index;
  const std::size_t names = names_.size();
  // In byte order: by the first eight bytes as a number (most significant
  // first), then the rest.
  struct Keyed {
    std::uint64_t head;
    std::uint32_t id;
  };
  std::vector<Keyed> keyed(names);
  for (std::uint32_t id = 0; id < names; ++id) {
    std::uint64_t head = 0;
    const std::string_view name = names_[id];
    for (std::size_t i = 0; i < 8; ++i)
      head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    keyed[id] = {head, id};
  }
  std::sort(keyed.begin(), keyed.end(), [this](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    return names_[a.id] < names_[b.id];
  });
  std::vector<std::uint32_t> order(names);
  for (std::size_t r = 0; r < names; ++r) order[r] = keyed[r].id;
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
