#include "sort.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "timetable/model.h"

namespace tt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [+-] digits [. digits] [e [+-] digits], with at least one mantissa digit.
bool IsDecimalNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

enum class Kind { kEmpty, kDash, kValue };

struct FloatKey {
  Kind kind;
  double value;  // SortValue of the text; 0 for an empty one
};

// The exchange rule under "Float", for upper row a and lower row b.
bool FloatExchange(const FloatKey& a, const FloatKey& b, bool up) {
  if (b.kind == Kind::kEmpty) return false;
  if (a.kind == Kind::kDash) return true;
  if (b.kind == Kind::kDash) return false;
  return up ? b.value < a.value : b.value > a.value;
}

// Fills `order` (row numbers, top to bottom) for a "Float" sort.
void FloatOrder(const std::vector<ResultRow>& rows, std::size_t field, bool up, std::vector<int>& order) {
  const int n = static_cast<int>(order.size());
  std::vector<FloatKey> key(order.size());
  bool anyEmpty = false;
  for (int i = 0; i < n; ++i) {
    const std::string t = DecodeStoredText(rows[static_cast<std::size_t>(i)][field]);
    FloatKey& k = key[static_cast<std::size_t>(i)];
    if (t.empty()) {
      k = {Kind::kEmpty, 0.0};
      anyEmpty = true;
    } else if (t == "-") {
      k = {Kind::kDash, 0.0};
    } else {
      k = {Kind::kValue, SortValue(t)};
    }
  }

  if (anyEmpty) {
    // An empty field stops rows from above but lets some values through from
    // below, which no stable sort reproduces: run the exchange sort itself,
    // on the decoded keys.
    std::vector<FloatKey> k = key;
    for (int p = 0; p < n; ++p)
      for (int i = 0; i + 1 < n - p; ++i) {
        const auto a = static_cast<std::size_t>(i), b = a + 1;
        if (FloatExchange(k[a], k[b], up)) {
          std::swap(k[a], k[b]);
          std::swap(order[a], order[b]);
        }
      }
    return;
  }

  // Without empty fields the exchange sort orders the values stably and
  // carries every "-" row to the bottom: the topmost "-" sinks first, each
  // pass one more, so they end in reverse order.
  std::vector<int> values, dashes;
  for (int i = 0; i < n; ++i) (key[static_cast<std::size_t>(i)].kind == Kind::kDash ? dashes : values).push_back(i);
  auto val = [&](int i) { return key[static_cast<std::size_t>(i)].value; };
  if (up)
    std::stable_sort(values.begin(), values.end(), [&](int a, int b) { return val(a) < val(b); });
  else
    std::stable_sort(values.begin(), values.end(), [&](int a, int b) { return val(a) > val(b); });
  std::copy(values.begin(), values.end(), order.begin());
  std::copy(dashes.rbegin(), dashes.rend(), order.begin() + static_cast<std::ptrdiff_t>(values.size()));
}

// A text of at most 7 bytes as a number that orders as the text does (byte
// by byte, unsigned, a prefix first): its plain bytes from the top, its
// length in the lowest byte. Nothing for a longer text.
std::optional<std::uint64_t> ShortKey(std::string_view stored) {
  if (stored.size() > 7) return std::nullopt;
  const ByteTable& plain = PlainFormBytes();
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < stored.size(); ++i)
    key |= std::uint64_t{plain[static_cast<unsigned char>(stored[i])]} << (56 - 8 * i);
  return key | stored.size();
}

// Orders `order` by `key` (any type ordered as the texts are), a "Str" sort.
template <class Key>
void OrderByKeys(const std::vector<Key>& key, bool up, std::vector<int>& order) {
  const std::size_t n = order.size();
  auto less = [&](int a, int b) { return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)]; };
  if (!up) {
    // Exchange when a < b: a plain stable descending sort; an empty field is
    // the smallest text and ends at the bottom.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    return;
  }
  // Exchange when b is not empty and a > b: an empty field is never
  // exchanged at all, so the rows between two empty fields sort on their own.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= n; ++i) {
    if (i < n && key[i] != Key{}) continue;
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start), order.begin() + static_cast<std::ptrdiff_t>(i),
                     less);
    start = i + 1;
  }
}

// Fills `order` for a "Str" sort.
void StrOrder(const std::vector<ResultRow>& rows, std::size_t field, bool up, std::vector<int>& order) {
  const std::size_t n = order.size();
  std::vector<std::uint64_t> shortKeys(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto k = ShortKey(rows[i][field]);
    if (!k) {
      // A longer text: the texts themselves.
      std::vector<std::string> key(n);
      for (std::size_t r = 0; r < n; ++r) key[r] = DecodeStoredText(rows[r][field]);
      OrderByKeys(key, up, order);
      return;
    }
    shortKeys[i] = *k;
  }
  OrderByKeys(shortKeys, up, order);
}

// Puts rows[order[i]] at row i for every i, in place.
void Permute(std::vector<ResultRow>& rows, const std::vector<int>& order) {
  const std::size_t n = order.size();
  std::vector<bool> placed(n, false);
  for (std::size_t start = 0; start < n; ++start) {
    if (placed[start] || static_cast<std::size_t>(order[start]) == start) continue;
    ResultRow held = std::move(rows[start]);
    std::size_t at = start;
    for (;;) {
      placed[at] = true;
      const auto from = static_cast<std::size_t>(order[at]);
      if (from == start) {
        rows[at] = std::move(held);
        break;
      }
      rows[at] = std::move(rows[from]);
      at = from;
    }
  }
}

}  // namespace

double SortValue(std::string_view text) {
  std::string_view s = text.substr(0, text.find('/'));
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (!IsDecimalNumber(s)) return 0.0;
  if (s.front() == '+') s.remove_prefix(1);
  double v = 0.0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0.0;
  return v;
}

void SortResults(ResultSet& results, int field, std::string_view direction, std::string_view kind) {
  if (field < 0 || field >= static_cast<int>(kResultFields)) return;
  const bool up = direction == "UP";
  if (!up && direction != "DOWN") return;
  const bool str = kind == "Str";
  if (!str && kind != "Float") return;
  auto& rows = results.rows;
  if (rows.size() < 2 || rows[1][kFieldTrain].empty()) return;
  const int n = std::clamp(results.resultCount, 0, static_cast<int>(rows.size()));
  if (n < 2) return;

  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  const auto f = static_cast<std::size_t>(field);
  if (str)
    StrOrder(rows, f, up, order);
  else
    FloatOrder(rows, f, up, order);

  Permute(rows, order);
}

}  // namespace tt
