/*
 * Checks SortResults against a reference exchange sort written here from the ordering's rules. The
 * inputs are hand-picked cases, thousands of random answers, an answer filling every row, and an
 * answer queried from the embedded timetable. Both sorts reorder rs.rows in place by one decoded
 * field, and every whole row must end up identical, not only the key. FillRows builds each answer
 * with field 0 holding the row's starting position, and Order reads these back as the resulting
 * permutation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "query/queries.h"
#include "query/sort.h"
#include "query_test_util.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

using testutil::G;

namespace {

// Numeric value as the ordering defines it, for the reference sort below:
// the text before the first "/", when all of it reads as a number.
double ReferenceValue(const std::string& t) {
  // Only the text before the first "/" counts, so "10/1" reads as 10. strtod must consume all of
  // that text, so "05:30" stops at ":" and reads 0, and so does "abc".
  const std::string s = t.substr(0, t.find('/'));
  if (s.empty()) return 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() ? v : 0;
}

// The adjacent-exchange sort, literally: n passes, every comparison decodes
// both fields.
void ReferenceSort(tt::ResultSet& rs, int field, const std::string& dir, const std::string& kind) {
  // A field outside 0 to 19, or an unknown direction or kind, leaves the rows untouched. The
  // strings are matched exactly, so "up" is rejected.
  if (field < 0 || field > 19 || (dir != "UP" && dir != "DOWN") || (kind != "Str" && kind != "Float")) return;
  auto& rows = rs.rows;
  // If row 1 is unused there is no pair to compare, whatever resultCount says.
  if (rows[1][0].empty()) return;
  // Both the number of passes and how far each pass reaches come from resultCount, not from the
  // rows in use.
  const int n = rs.resultCount;
  const auto f = static_cast<std::size_t>(field);
  for (int p = 0; p < n; ++p)
    for (int i = 0; i <= n - p - 2; ++i) {
      const auto u = static_cast<std::size_t>(i);
      const std::string a = tt::DecodeStoredText(rows[u][f]);
      const std::string b = tt::DecodeStoredText(rows[u + 1][f]);
      // An empty lower field blocks the exchange, so under UP an empty field splits the rows. In
      // "c","b","","a","0" the rows above it sort among themselves, and so do the rows below it.
      if (b.empty()) continue;
      bool exchange;
      if (kind == "Str") {
        // std::string compares bytes as unsigned char, so high bytes sort after ASCII and a prefix
        // sorts before its extensions. An empty upper field is the smallest string, so under DOWN
        // it sinks.
        exchange = dir == "UP" ? a > b : a < b;
      } else {
        // A dash above always moves down, even past another dash, and nothing moves up past a
        // dash. So dashes gather at the bottom in reverse order. Under UP, "-","30","-","10","20"
        // ends as 10, 20, 30, the dash from position 2, then the dash from position 0.
        const bool up = dir == "UP";
        // An empty upper field reads as 0, so a negative value below it still rises. Under UP, 5,
        // "", -1 ends as -1, 5, "".
        exchange = a == "-" || (b != "-" && (up ? ReferenceValue(b) < ReferenceValue(a)
                                                 : ReferenceValue(b) > ReferenceValue(a)));
      }
      if (exchange) std::swap(rows[u], rows[u + 1]);
    }
}

// Rows in use with field 0 = their starting position and `field` = value.
void FillRows(tt::ResultSet& rs, int field, const std::vector<std::string>& values) {
  tt::ClearResults(rs);
  for (std::size_t r = 0; r < values.size(); ++r) {
    rs.rows[r][0] = std::to_string(r);
    std::string number = std::to_string(r);
    number.insert(number.begin(), 'N');
    rs.rows[r][1] = tt::EncodeStoredText(number);
    rs.rows[r][static_cast<std::size_t>(field)] = tt::EncodeStoredText(values[r]);
  }
  rs.resultCount = static_cast<int>(values.size());
}

// Starting positions of the rows, top to bottom.
std::vector<std::string> Order(const tt::ResultSet& rs, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t r = 0; r < n; ++r) out.push_back(rs.rows[r][0]);
  return out;
}

using V = std::vector<std::string>;

struct SortCase {
  const char* label;
  const char* dir;
  const char* kind;
  V values;
  V order;  // starting positions after sorting
};

TEST(SortResults, OrdersLikeTheExchangeSort) {
  // Each expected order lists starting positions from top to bottom. For UP on
  // "23:10","05:30","12:00" the order 1,2,0 means 05:30, 12:00, 23:10. Equal keys are never
  // exchanged, so ties keep their order.
  const SortCase cases[] = {
      {"departure times", "UP", "Str", {"23:10", "05:30", "12:00"}, {"1", "2", "0"}},
      {"equal times keep their order", "UP", "Str", {"12:00", "08:00", "12:00", "08:00"}, {"1", "3", "0", "2"}},
      {"text descending", "DOWN", "Str", {"b", "a", "c", "a"}, {"2", "0", "1", "3"}},
      {"bytes compare unsigned, a prefix is less", "UP", "Str", {"\xB1\xB1", "A", "AB", "\x7F"}, {"1", "2", "3", "0"}},
      {"empty field never moves under UP", "UP", "Str", {"c", "b", "", "a", "0"}, {"1", "0", "2", "4", "3"}},
      {"empty field sinks under DOWN", "DOWN", "Str", {"", "a", "", "b"}, {"3", "1", "0", "2"}},
      {"dashes to the bottom, reversed, UP", "UP", "Float", {"-", "30", "-", "10", "20"}, {"3", "4", "1", "2", "0"}},
      {"dashes to the bottom, reversed, DOWN", "DOWN", "Float", {"-", "30", "-", "10", "20"}, {"1", "4", "3", "2", "0"}},
      {"first amount of a/b", "UP", "Float", {"10/1", "9.5/100", "10"}, {"1", "0", "2"}},
      {"numbers, not text", "UP", "Float", {"100", "9", "25.5"}, {"1", "2", "0"}},
      {"text reads as 0", "DOWN", "Float", {"abc", "-1", "2"}, {"2", "0", "1"}},
      {"empty field under Float UP stops values from above", "UP", "Float", {"5", "", "1"}, {"0", "1", "2"}},
      {"a negative value passes an empty field upwards", "UP", "Float", {"5", "", "-1"}, {"2", "0", "1"}},
      {"unknown direction", "up", "Str", {"b", "a"}, {"0", "1"}},
      {"unknown kind", "UP", "Number", {"b", "a"}, {"0", "1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    tt::ResultSet rs;
    // Field 11 is written encoded, so the sort has to decode it before comparing. A separate set
    // is filled the same way for the reference.
    FillRows(rs, 11, c.values);
    tt::SortResults(rs, 11, c.dir, c.kind);
    EXPECT_EQ(Order(rs, c.values.size()), c.order);
    // The reference agrees with the table.
    tt::ResultSet ref;
    FillRows(ref, 11, c.values);
    ReferenceSort(ref, 11, c.dir, c.kind);
    EXPECT_EQ(Order(ref, c.values.size()), c.order);
  }
}

TEST(SortResults, RowsMoveWholeAndSavedResultsStay) {
  tt::ResultSet rs;
  // Two rows that must swap: row 0's field 19 and field 1 must arrive in row 1 with it, the saved
  // copy of row 0 must stay in place, and row 2 must stay unused.
  FillRows(rs, 6, {"12:00", "05:30"});
  rs.rows[0][19] = tt::EncodeStoredText("last field of row 0");
  rs.savedResults[0] = rs.rows[0];
  tt::SortResults(rs, 6, "UP", "Str");
  EXPECT_EQ(rs.rows[1][0], "0");
  EXPECT_EQ(tt::DecodeStoredText(rs.rows[1][19]), "last field of row 0");
  EXPECT_EQ(tt::DecodeStoredText(rs.rows[1][1]), "N0");
  EXPECT_EQ(rs.savedResults[0][0], "0");
  EXPECT_EQ(rs.rows[2][0], "");
}

TEST(SortResults, NothingToOrder) {
  tt::ResultSet rs;
  FillRows(rs, 6, {"12:00"});
  rs.resultCount = 5;  // row 1 is not in use: no comparison at all
  tt::SortResults(rs, 6, "UP", "Str");
  EXPECT_EQ(rs.rows[0][0], "0");
  FillRows(rs, 6, {"b", "a"});
  // A field outside 0 to 19 is rejected before any row moves, so the two rows keep their order.
  for (int field : {-1, 20, 99}) {
    tt::SortResults(rs, field, "UP", "Str");
    EXPECT_EQ(Order(rs, 2), (V{"0", "1"}));
  }
}

TEST(SortValue, ReadsTheFirstAmount) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"553", 553},   {"54.5", 54.5}, {"10/20", 10}, {" 7 ", 7},   {"+3", 3},     {"-2.5", -2.5}, {".5", 0.5},
      {"5.", 5},      {"1e2", 100},   {"-", 0},      {"", 0},      {"abc", 0},    {"05:30", 0},   {"1,5", 0},
      {"inf", 0},     {"nan", 0},     {"0x10", 0},   {"1e", 0},    {"/5", 0},     {"1e999", 0},
  };
  // By these cases, blanks around the number, a sign, a bare point and an exponent are accepted.
  // Hex, inf, nan, a comma, an out-of-range exponent such as "1e999", a time and an empty part
  // before "/" all read as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(tt::SortValue(c.text), c.value);
  }
}

// Many random answers, both kinds and directions, fields drawn from small
// pools so that ties, dashes, empty fields and odd texts meet often.
TEST(SortResults, MatchesTheExchangeSortOnRandomAnswers) {
  // The pools repeat "12:00" and "-" so that ties and dashes come up often, and they hold
  // multibyte names and a high byte so unsigned ordering is exercised.
  const V strPool = {"", "-", "05:30", "12:00", "23:10", "12:00", "a", "ab", "b", G("北京"), G("上海"), "\xFF", "A"};
  const V floatPool = {"", "-", "0", "1", "2", "2.5", "10", "-3", "-0.5", "abc", "10/5", "2/99", "1e1", "05:30", "-"};
  // A fixed seed makes every run draw the same answers, so a failure can be repeated.
  std::mt19937 rng(20240501);
  for (int iter = 0; iter < 4000; ++iter) {
    const bool str = rng() % 2;
    const V& pool = str ? strPool : floatPool;
    const std::string dir = rng() % 2 ? "UP" : "DOWN";
    const std::string kind = str ? "Str" : "Float";
    // Every 50th iteration has 150 to 249 rows and the others 0 to 24, so empty and one-row
    // answers are drawn as well.
    const std::size_t n = iter % 50 == 0 ? 150 + rng() % 100 : rng() % 25;
    // Some draws leave out empty fields or dashes entirely.
    const int mode = static_cast<int>(rng() % 3);
    V values;
    for (std::size_t i = 0; i < n; ++i) {
      std::string v;
      do v = pool[rng() % pool.size()];
      while ((mode == 1 && v.empty()) || (mode == 2 && (v.empty() || v == "-")));
      values.push_back(v);
    }
    const int field = rng() % 2 ? 6 : 11;
    tt::ResultSet a, b;
    FillRows(a, field, values);
    FillRows(b, field, values);
    if (iter % 7 == 0) {  // a count that disagrees with the rows in use
      // The count is n-2 to n+2, clamped at 0, so the passes can stop short of the last rows or
      // reach into unused rows after them.
      const int count = static_cast<int>(n) + static_cast<int>(rng() % 5) - 2;
      a.resultCount = b.resultCount = count < 0 ? 0 : count;
    }
    ReferenceSort(a, field, dir, kind);
    tt::SortResults(b, field, dir, kind);
    SCOPED_TRACE("iteration " + std::to_string(iter) + " " + kind + " " + dir);
    // Three rows past the answer are compared too, so any difference in how far the passes reach
    // also shows.
    for (std::size_t r = 0; r < n + 3; ++r) ASSERT_EQ(a.rows[r], b.rows[r]) << "row " << r;
  }
}

TEST(SortResults, MatchesTheExchangeSortOnAFullAnswer) {
  std::mt19937 rng(7);
  V values;
  for (std::size_t i = 0; i < tt::kResultRows; ++i)
    values.push_back(i % 13 == 0 ? "-" : std::to_string(rng() % 500) + "." + std::to_string(rng() % 2 * 5));
  for (const char* dir : {"UP", "DOWN"}) {
    tt::ResultSet a, b;
    FillRows(a, 12, values);
    FillRows(b, 12, values);
    ReferenceSort(a, 12, dir, "Float");
    tt::SortResults(b, 12, dir, "Float");
    for (std::size_t r = 0; r < tt::kResultRows; ++r) ASSERT_EQ(a.rows[r], b.rows[r]) << dir << " row " << r;
  }
}

// The largest real answer (all trains at 广州, or at the first station of a
// small timetable), ordered by a fare, the distance and the departure time.
TEST(SortResults, MatchesTheExchangeSortOnTheEmbeddedTimetable) {
  auto db = std::make_unique<tt::TimetableDb>();
  ASSERT_TRUE(tt::LoadTimetableFrom(tt::EmbeddedResource("TXT", "DUV"), *db).ok);
  auto answer = std::make_unique<tt::ResultSet>();
  tt::StopTable stops;
  std::string station = G("广州");
  // If 广州 is absent, the first station of the timetable is used, so a small timetable still yields
  // an answer. With no stations the name stays 广州.
  if (!tt::StationExists(*db, station) && !db->stations.empty()) station = db->stations[0].name;
  // The number QueryStation returns becomes resultCount, which sets how far both sorts go.
  answer->resultCount = tt::QueryStation(*db, *answer, stops, station);
  struct Case {
    int field;
    const char* dir;
    const char* kind;
  } cases[] = {{11, "UP", "Float"}, {13, "DOWN", "Float"}, {6, "UP", "Str"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.dir);
    // Each case sorts fresh copies of the same answer, so one case's order never feeds into the
    // next.
    auto a = std::make_unique<tt::ResultSet>(*answer);
    auto b = std::make_unique<tt::ResultSet>(*answer);
    ReferenceSort(*a, c.field, c.dir, c.kind);
    tt::SortResults(*b, c.field, c.dir, c.kind);
    ASSERT_EQ(a->rows, b->rows);
  }
}

}  // namespace
