/*
 * Reads one train's stop list as rows of four tokens (station, arrival, departure, distance), and
 * derives clock minutes, distances, travel times and fares from them. LoadTrainStops copies the
 * tokens into the StopTable, decoding a stored list into a thread-local buffer first.
 * StopListTokens keeps only token offsets into the list and decodes single fields where they are
 * read. TravelMinutesOver holds the leg-and-dwell sum for both layouts. FillFares maps a stop pair
 * to a five-digit key and that key to four fare entries.
 */
#include "records.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tt {
namespace {

// 256 rows × 4 fields gives 1024 tokens. Splitting stops at this count.
constexpr std::size_t kMaxTokens = kStopRows * 4;



// printf's "%.2d": at least two digits.
std::string TwoDigits(int v) {
  if (v >= 0 && v < 10) return std::string{'0', static_cast<char>('0' + v)};
  if (v >= 10) return std::to_string(v);
  char buf[16];
  // Negative values fall back to printf, so -5 gives "-05".
  std::snprintf(buf, sizeof buf, "%.2d", v);
  return buf;
}

}  // namespace

StopTable::StopTable() : rows_(kStopRows) {}

const std::string& StopTable::At(std::size_t row, std::size_t field) const {
  static const std::string kEmpty;
  // The function returns a static empty string, so reads past the used rows need no checks by the
  // caller.
  if (row >= rows_.size() || field >= kStopFields) return kEmpty;
  return rows_[row][field];
}

std::string& StopTable::Cell(std::size_t row, std::size_t field) {
  if (row >= rows_.size() || field >= kStopFields) throw std::out_of_range("StopTable cell outside the table");
  // touched_ is raised here so ClearStopTable reaches every row written through Cell.
  touched_ = std::max(touched_, row + 1);
  return rows_[row][field];
}

std::size_t StopTable::UsedRows() const {
  std::size_t n = 0;
  while (n < rows_.size() && !rows_[n][kStopStation].empty()) ++n;
  return n;
}

void ClearStopTable(StopTable& stops) {
  // Rows at or past touched_ are already empty, so only the rows below it are cleared.
  for (std::size_t r = 0; r < stops.touched_; ++r)
    for (auto& f : stops.rows_[r]) f.clear();
  stops.touched_ = 0;
}

int LoadTrainStops(const TimetableDb& db, int train, StopTable& stops) {
  ClearStopTable(stops);
  std::string_view text;
  if (train >= 0 && static_cast<std::size_t>(train) < db.trains.size()) text = db.trains[static_cast<std::size_t>(train)].stops;
  if (!db.StopListsArePlain()) {
    // The buffer is per thread. `text` views it, so the decoded list stays valid until this thread
    // loads again.
    thread_local std::string plain;
    plain.assign(text);
    DecodeStoredInPlace(plain);
    text = plain;
  }
  std::size_t tokens = 0;
  std::size_t start = 0;
  // The loop always writes at least one token, so an empty list becomes a single empty station
  // name.
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    stops.rows_[tokens / 4][tokens % 4].assign(text.substr(start, end - start));
    ++tokens;
    if (blank == std::string_view::npos || tokens == kMaxTokens) break;
    start = blank + 1;
  }
  stops.touched_ = (tokens + 3) / 4;
  // For example, 9 tokens fill rows 0 to 2, and the function returns (9 - 1) / 4 = 2.
  return static_cast<int>((tokens - 1) / 4);
}

int StopListTokens::Load(const TimetableDb& db, int train) {
  stored_ = !db.StopListsArePlain();
  plain_ = &PlainFormBytes();
  list_ = {};
  if (train >= 0 && static_cast<std::size_t>(train) < db.trains.size()) list_ = db.trains[static_cast<std::size_t>(train)].stops;
  // In stored form the blank itself is encoded, so the split looks for the encoded byte.
  const char blank = stored_ ? static_cast<char>(StoredFormBytes()[' ']) : ' ';
  // Room for every token start and the end once; written through a pointer.
  if (starts_.size() < kMaxTokens + 1) starts_.resize(kMaxTokens + 1);
  std::uint32_t* const out = starts_.data();
  std::size_t count = 0;
  // Each entry is the byte offset where a token starts. Each blank at byte j starts the next token
  // at j + 1.
  out[count++] = 0;
  const char* p = list_.data();
  const std::size_t n = list_.size();
  std::size_t i = 0;
  // The blanks, 16 bytes at a time; the kMaxTokens-th token ends at its blank.
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(blank);
  for (; i + 16 <= n && count < kMaxTokens; i += 16) {
    // Each set bit of the mask marks a blank among the 16 bytes at offset i.
    auto bits = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), needle)));
    if (count + 16 <= kMaxTokens) {
      // Room for all sixteen: no count to watch.
      for (; bits; bits &= bits - 1)
        out[count++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(bits)) + 1);
      continue;
    }
    while (bits && count < kMaxTokens) {
      out[count++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(bits)) + 1);
      bits &= bits - 1;
    }
    // Bits left over mean kMaxTokens was reached mid-block. The scalar loop below then adds
    // nothing, because count is already at the limit.
    if (bits) break;
  }
#endif
  for (; i < n && count < kMaxTokens; ++i)
    if (p[i] == blank) out[count++] = static_cast<std::uint32_t>(i + 1);
  const std::size_t tokens = count;
  if (tokens == kMaxTokens) {
    // The last token read ends at the blank after it, if any.
    const std::size_t from = out[count - 1];
    const std::size_t b = list_.find(blank, from);
    out[count++] = static_cast<std::uint32_t>((b == std::string_view::npos ? n : b) + 1);
  } else {
    // The closing entry is one past the end, so for every token, starts_[k + 1] - 1 is where it
    // ends. For example, "a b" gives {0, 2, 4}, and Field(0, 1) is substr(2, 1).
    out[count++] = static_cast<std::uint32_t>(n + 1);
  }
  count_ = count;
  last_ = static_cast<int>((tokens - 1) / 4);
  return last_;
}

int StopListTokens::RowAtOrAfter(std::size_t offset) const {
  const auto end = starts_.begin() + static_cast<std::ptrdiff_t>(count_) - 1;
  // The closing entry is excluded. lower_bound finds the first token starting at or after offset.
  const auto it = std::lower_bound(starts_.begin(), end, static_cast<std::uint32_t>(offset));
  const auto k = static_cast<std::size_t>(it - starts_.begin());
  // Station tokens are at multiples of 4, so rounding up gives the first row whose station starts
  // at or after offset. For example, token 5 gives row 2, and token 4 gives row 1.
  return static_cast<int>((k + 3) / 4);
}

int StopListTokens::Clock(int row, int field) const {
  const std::string_view t = Field(row, field);
  if (!stored_) return ClockMinutes(t);
  // ClockMinutes reads the first five bytes and whether there are more.
  const ByteTable& plain = *plain_;
  char head[5];
  // Only the bytes ClockMinutes reads are decoded. A longer field is cut to 5 bytes, which
  // ClockMinutes treats the same way.
  const std::size_t n = std::min<std::size_t>(t.size(), 5);
  for (std::size_t i = 0; i < n; ++i) head[i] = static_cast<char>(plain[static_cast<unsigned char>(t[i])]);
  return ClockMinutes({head, n});
}

std::int64_t StopListTokens::Kilometres(int row) const {
  const std::string_view t = Field(row, kStopDistance);
  if (!stored_) return KilometreValue(t);
  // KilometreValue takes at most 16 bytes ("-" and 15 digits).
  if (t.size() > 16) return 0;
  const ByteTable& plain = *plain_;
  char text[16];
  for (std::size_t i = 0; i < t.size(); ++i) text[i] = static_cast<char>(plain[static_cast<unsigned char>(t[i])]);
  return KilometreValue({text, t.size()});
}

std::optional<int> ReadDigits(std::string_view s) {
  // Nine digits at most is 999,999,999, which fits an int.
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

int MinutesOfDay(std::string_view time) {
  const int m = ClockMinutes(time);
  if (m < 0) return 0;
  // Midnight maps to 1, so 0 remains the value for unreadable text.
  return m == 0 ? 1 : m;
}

int MinutesBetween(std::string_view later, std::string_view earlier) {
  return MinutesBetweenClocks(ClockMinutes(later), ClockMinutes(earlier));
}

std::int64_t KilometreValue(std::string_view s) {
  bool negative = false;
  if (!s.empty() && s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // Fifteen digits fit std::int64_t. A lone "-" returns 0.
  if (s.empty() || s.size() > 15) return 0;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

int TravelMinutes(const StopTable& stops, std::string_view from, std::string_view to, int last) {
  last = std::clamp(last, 0, static_cast<int>(kStopRows) - 1);
  int f = 0, t = 0;
  if (from.empty() && to.empty()) {
    t = last;
  } else {
    // f tracks the last row named `from` before the first row that is `to` and not `from`. For
    // example, with stops A, B, A, C, from A to C: f = 2 and t = 3. If `to` is never found, t
    // stays 0 and the range is empty.
    for (int r = 0; r <= last; ++r) {
      const std::string& st = stops.At(static_cast<std::size_t>(r), kStopStation);
      if (st != from && st == to) {
        t = r;
        break;
      }
      if (st == from) f = r;
    }
  }
  return TravelMinutesBetween(stops, f, t);
}

int TravelMinutesBetween(const StopTable& stops, int from, int to) {
  return TravelMinutesOver(
      [&stops](int r, int field) {
        return ClockMinutes(stops.At(static_cast<std::size_t>(r), static_cast<std::size_t>(field)));
      },
      from, to);
}

std::string FormatTravelTime(int minutes, std::string_view selector) {
  // For example, 125 minutes gives h = 2 and m = 5, which formats as "02:05", "02.05", or
  // "02小时05分钟".
  const int h = minutes / 60, m = minutes % 60;
  if (selector == kTravelColon) {
    std::string out = TwoDigits(h);
    out += ':';
    out += TwoDigits(m);
    return out;
  }
  if (selector == kTravelDot) return TwoDigits(h) + "." + TwoDigits(m);
  if (selector == kTravelHours)
    return TwoDigits(h) + std::string(kTravelHours) + TwoDigits(m) + std::string(kTravelMinutes);
  if (selector == kTravelMinutes) return std::to_string(minutes);
  return {};
}

std::string TravelTime(const StopTable& stops, std::string_view from, std::string_view to, int last,
                       std::string_view selector) {
  return FormatTravelTime(TravelMinutes(stops, from, to, last), selector);
}

std::string TravelTimeBetween(const StopTable& stops, int from, int to, std::string_view selector) {
  return FormatTravelTime(TravelMinutesBetween(stops, from, to), selector);
}

std::int64_t FarePairIndex(std::int64_t from, std::int64_t to, std::int64_t stops) {
  // Sum over i = 0 .. from-1 of (stops - 1 - i), in closed form.
  const std::int64_t before = from > 0 ? from * (stops - 1) - from * (from - 1) / 2 : 0;
  return before + (to - from);
}

void FillFares(const TimetableDb& db, int train, int last, int from, ResultRow& row, int to) {
  std::int64_t set = -1;
  if (train >= 0 && static_cast<std::size_t>(train) < db.trains.size()) {
    const std::string& keys = db.trains[static_cast<std::size_t>(train)].fareKeys;
    const std::int64_t k = FarePairIndex(from, to, static_cast<std::int64_t>(last) + 1);
    // Key k occupies bytes 5(k−1) to 5k−1, so k may not exceed keys.size() / 5.
    if (from >= 0 && from < to && to <= last && k >= 1 && static_cast<std::uint64_t>(k) <= keys.size() / 5) {
      // The whole key lies inside the keys, so it is exactly five bytes long.
      const auto key = ReadDigits(std::string_view(keys).substr(static_cast<std::size_t>(5 * (k - 1)), 5));
      if (key) set = *key;
    }
  }
  for (int c = 0; c < 4; ++c) {
    std::string& out = row[static_cast<std::size_t>(kFieldHardSeat + c)];
    // Fare set s owns four consecutive entries, one per column. For example, key "00012" gives
    // entries 48 to 51.
    const std::int64_t e = set < 0 ? -1 : 4 * set + c;
    if (e >= 0 && static_cast<std::uint64_t>(e) < db.fares.size() && !db.fares[static_cast<std::size_t>(e)].empty())
      out = db.fares[static_cast<std::size_t>(e)];
    else
      out.assign(1, '-');
  }
}

void EncodeStopTable(StopTable& stops) {
  for (std::size_t r = 0; r < kStopRows; ++r) {
    // Encoding stops at the first empty station, matching the used rows. Cell raises touched_ only
    // up to rows already in use.
    if (stops.At(r, kStopStation).empty()) break;
    for (std::size_t f = 0; f < 4; ++f) EncodeStoredInPlace(stops.Cell(r, f));
  }
}

}  // namespace tt
