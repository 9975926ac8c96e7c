// The queries that look only at the trains the station index names, and
// read a train's fields from its stop list in place, give the same rows in
// the same order with the same texts as the plain way: every train looked
// at, its stops split into a stop table. Checked on the embedded timetable
// and on the October 2019 one, for every station and place name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "query/dispatch.h"
#include "query/filter.h"
#include "query/queries.h"
#include "test_util.h"
#include "timetable/embedded.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/places.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace {

using testutil::G;

// The station query the plain way: every train, its whole stop table.
int PlainStationQuery(const tt::TimetableDb& db, tt::ResultSet& results, tt::StopTable& stops,
                      std::string_view station) {
  tt::ClearResults(results);
  const tt::TypedPlace place(db, station);
  const tt::PlaceOnTrain onTrain(place, !db.StopListsArePlain());
  auto stop = [&stops](int row, tt::StopField field) -> const std::string& {
    return stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(field));
  };
  auto km = [&stop](int row) { return tt::KilometreValue(stop(row, tt::kStopDistance)); };
  int r = 0;
  for (int n = 0; n < db.TrainsToScan() && r < static_cast<int>(tt::kResultRows); ++n) {
    const auto hit = onTrain.Find(db.trains[static_cast<std::size_t>(n)].stops, 0, n);
    if (hit.position == 0) continue;
    const std::string name = onTrain.NameOf(hit);
    const int last = tt::LoadTrainStops(db, n, stops);
    int j = 0;
    while (j <= last && stop(j, tt::kStopStation) != name) ++j;
    if (j > last) continue;
    tt::ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    row[tt::kFieldTrain] = std::to_string(n);
    row[tt::kFieldNumber] = db.trains[static_cast<std::size_t>(n)].number;
    row[tt::kFieldType] = db.trains[static_cast<std::size_t>(n)].type;
    row[tt::kFieldOrigin] = stop(0, tt::kStopStation);
    row[tt::kFieldTerminus] = stop(last, tt::kStopStation);
    const int i = j == last ? 0 : j;
    const std::int64_t base = j == last ? 0 : km(j);
    row[tt::kFieldFrom] = stop(i, tt::kStopStation);
    row[tt::kFieldDeparture] = stop(i, tt::kStopDeparture);
    row[tt::kFieldTo] = stop(last, tt::kStopStation);
    row[tt::kFieldArrival] = stop(last, tt::kStopArrival);
    row[tt::kFieldDistance] = std::to_string(km(last) - base);
    row[tt::kFieldStopCount] = std::to_string(last - i);
    row[tt::kFieldTravelTime] = tt::TravelTimeBetween(stops, i, last, tt::kTravelColon);
    if (row[tt::kFieldFrom] == row[tt::kFieldOrigin]) row[tt::kFieldMarker].assign(1, 'Y');
    tt::FillFares(db, n, last, i, row, last);
    ++r;
  }
  if (r > 0) tt::EncodeResults(results);
  return r;
}

std::unique_ptr<tt::TimetableDb> Load(std::string_view resource) {
  auto db = std::make_unique<tt::TimetableDb>();
  if (!tt::LoadTimetableFrom(resource, *db).ok) return nullptr;
  return db;
}

std::string File2019() {
  const tt::FileRead file = tt::ReadTimetableFile(WEXUR_2019_RES);
  return file.ok ? file.bytes : std::string();
}

// Typed names: every station, every place, the first character of some
// stations (a name that only begins others), some names the index cannot
// answer for (digits and letters, which times and distances hold too), and
// names no train calls at.
std::vector<std::string> TypedNames(const tt::TimetableDb& db) {
  std::vector<std::string> names;
  for (const auto& s : db.stations) names.push_back(s.name);
  for (const auto& p : db.places.Places()) names.push_back(p.name);
  for (std::size_t i = 0; i < db.stations.size(); i += 97) names.push_back(db.stations[i].name.substr(0, 2));
  for (const char* odd : {"1", "12", "0", "G", "-", "", " ", "\xFF", "\xB1"}) names.push_back(odd);
  for (const char* odd : {"北京站", "不存在的站"}) names.push_back(G(odd));
  return names;
}

class IndexedQueries : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::string resource = GetParam() == 0 ? std::string(tt::EmbeddedResource("TXT", "DUV")) : File2019();
    ASSERT_FALSE(resource.empty());
    indexed_ = Load(resource);
    plain_ = Load(resource);
    ASSERT_TRUE(indexed_ && plain_);
    ASSERT_TRUE(indexed_->stationIndex.Covers(indexed_->trains.size()));
    // A timetable without the index: the queries look at every train.
    plain_->stationIndex = tt::StationIndex();
  }
  std::unique_ptr<tt::TimetableDb> indexed_, plain_;
  std::unique_ptr<tt::ResultSet> a_ = std::make_unique<tt::ResultSet>();
  std::unique_ptr<tt::ResultSet> b_ = std::make_unique<tt::ResultSet>();
  tt::StopTable stops_;
};

TEST_P(IndexedQueries, StationQueryGivesThePlainRows) {
  std::size_t rows = 0, answered = 0;
  for (const std::string& name : TypedNames(*indexed_)) {
    const int plain = PlainStationQuery(*plain_, *a_, stops_, name);
    const int indexed = tt::QueryStation(*indexed_, *b_, stops_, name);
    ASSERT_EQ(indexed, plain) << testutil::U(name);
    ASSERT_EQ(b_->rows, a_->rows) << testutil::U(name);
    // Without the index (for some of the names), the same rows too.
    if (answered % 5 == 0) {
      ASSERT_EQ(tt::QueryStation(*plain_, *b_, stops_, name), plain) << testutil::U(name);
      ASSERT_EQ(b_->rows, a_->rows) << testutil::U(name);
    }
    rows += static_cast<std::size_t>(plain);
    answered += plain > 0;
  }
  // The comparison saw real answers: most stations have trains.
  EXPECT_GT(answered, indexed_->stations.size() / 2);
  EXPECT_GT(rows, 20 * indexed_->stations.size());
}

TEST_P(IndexedQueries, StationQueryInsideTheBracketGivesThePlainRows) {
  // The stop lists decoded (the other form the fields are read in).
  tt::StopListsPlain open(*indexed_);
  for (std::size_t i = 0; i < indexed_->stations.size(); i += 7) {
    const std::string& name = indexed_->stations[i].name;
    ASSERT_EQ(tt::QueryStation(*indexed_, *b_, stops_, name), PlainStationQuery(*indexed_, *a_, stops_, name));
    ASSERT_EQ(b_->rows, a_->rows) << testutil::U(name);
  }
}

TEST_P(IndexedQueries, BetweenStationsGivesThePlainRows) {
  // Each sampled name to the origins and termini of trains through it and
  // to a few other sampled names.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < indexed_->stations.size(); i += 61) names.push_back(indexed_->stations[i].name);
  for (const auto& p : indexed_->places.Places()) names.push_back(p.name);
  std::size_t rows = 0;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& from = names[k];
    std::vector<std::string> tos;
    const int found = tt::QueryStation(*indexed_, *a_, stops_, from);
    for (int r = 0; r < found; r += 1 + found / 6) {
      tos.push_back(tt::DecodeStoredText(a_->rows[static_cast<std::size_t>(r)][tt::kFieldTerminus]));
      tos.push_back(tt::DecodeStoredText(a_->rows[static_cast<std::size_t>(r)][tt::kFieldOrigin]));
    }
    for (std::size_t d = 1; d < names.size(); d += 1 + names.size() / 5) tos.push_back(names[(k + d) % names.size()]);
    if (k % 3 != 0) tos.resize(std::min<std::size_t>(tos.size(), 2));
    for (const std::string& to : tos) {
      const int plain = tt::QueryBetweenStations(*plain_, *a_, stops_, from, to);
      ASSERT_EQ(tt::QueryBetweenStations(*indexed_, *b_, stops_, from, to), plain)
          << testutil::U(from) << " -> " << testutil::U(to);
      ASSERT_EQ(b_->rows, a_->rows) << testutil::U(from) << " -> " << testutil::U(to);
      rows += static_cast<std::size_t>(plain);
    }
  }
  EXPECT_GT(rows, 1000u);
}

TEST_P(IndexedQueries, RecordsGiveThePlainRow) {
  for (const char* mode : {"1", "2", "3", "4", "5", "6", "7"}) {
    ASSERT_EQ(tt::QuerySuperlative(*indexed_, *b_, stops_, mode), tt::QuerySuperlative(*plain_, *a_, stops_, mode));
    ASSERT_EQ(b_->rows, a_->rows) << "mode " << mode;
    ASSERT_FALSE(a_->rows[0][tt::kFieldNumber].empty()) << "mode " << mode;
  }
}

// The panel's query without a running day keeps its rows as the filter
// "All" would put them.
TEST_P(IndexedQueries, PanelQueryShowsWhatTheFilterAllShows) {
  std::vector<tt::PanelQuery> queries;
  for (std::size_t i = 0; i < indexed_->stations.size(); i += 41) {
    tt::PanelQuery q;
    q.mode = tt::PanelMode::kStation;
    q.station = indexed_->stations[i].name;
    queries.push_back(q);
    q.mode = tt::PanelMode::kBetweenStations;
    q.from = q.station;
    q.to = G("北京");
    queries.push_back(q);
  }
  for (const tt::PanelQuery& q : queries) {
    const tt::PanelOutcome out = tt::RunPanelQuery(*indexed_, *a_, stops_, q);
    *b_ = *a_;
    tt::ResultFilterOptions all;
    all.mode = q.mode;
    ASSERT_EQ(tt::ApplyResultFilter(*indexed_, *b_, all), out.shown) << testutil::U(q.station);
    ASSERT_EQ(b_->rows, a_->rows) << testutil::U(q.station);
    ASSERT_EQ(a_->resultCount, out.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Timetables, IndexedQueries, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "Embedded" : "October2019");
                         });

// A train's stop list read in place gives the tokens, clocks and distances
// of its stop table, for every train, at rest and inside the bracket.
TEST(StopListTokens, ReadAsTheStopTable) {
  for (int which = 0; which < 2; ++which) {
    const auto db = Load(which == 0 ? std::string(tt::EmbeddedResource("TXT", "DUV")) : File2019());
    ASSERT_TRUE(db);
    tt::StopTable stops;
    tt::StopListTokens tokens;
    for (int form = 0; form < 2; ++form) {
      std::unique_ptr<tt::StopListsPlain> open;
      if (form == 1) open = std::make_unique<tt::StopListsPlain>(*db);
      const int trains = static_cast<int>(db->trains.size());
      for (int n = -1; n <= trains; ++n) {
        const int last = tt::LoadTrainStops(*db, n, stops);
        ASSERT_EQ(tokens.Load(*db, n), last) << "train " << n;
        ASSERT_EQ(tokens.Stored(), form == 0);
        for (int row = 0; row <= std::min(last + 1, 255); ++row) {
          for (int f = 0; f < 4; ++f) {
            const std::string& want = stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(f));
            const std::string got(tokens.Field(row, f));
            ASSERT_EQ(form == 0 ? tt::DecodeStoredText(got) : got, want) << "train " << n << " row " << row;
            if (f == tt::kStopArrival || f == tt::kStopDeparture) {
              ASSERT_EQ(tokens.Clock(row, f), tt::ClockMinutes(want)) << "train " << n << " row " << row;
            }
          }
          ASSERT_EQ(tokens.Kilometres(row), tt::KilometreValue(stops.At(static_cast<std::size_t>(row), 3)));
        }
      }
    }
  }
}

// Lists the timetable does not hold: more stops than the table has rows,
// blanks in a row, a blank at the end, no blank at all.
TEST(StopListTokens, OddListsReadAsTheStopTable) {
  std::string longList;
  for (int s = 0; s < 300; ++s) longList += "S" + std::to_string(s) + " 01:0" + std::to_string(s % 10) + " 02:00 " + std::to_string(s) + " ";
  for (const std::string& list : {longList, std::string("A  B 1 2"), std::string("A 01:00 01:05 12 "), std::string("A"),
                                  std::string(""), std::string("A 1:0 :00 -5 B 23:59 00:01 12345678901234567")}) {
    tt::TimetableDb db;
    db.trains.push_back({});
    db.trains.back().stops = list;
    ASSERT_TRUE(db.StopListsArePlain());
    tt::StopTable stops;
    tt::StopListTokens tokens;
    for (int form = 0; form < 2; ++form) {
      if (form == 1) tt::EncodeAllStopLists(db);
      const int last = tt::LoadTrainStops(db, 0, stops);
      ASSERT_EQ(tokens.Load(db, 0), last) << list.substr(0, 40);
      for (int row = 0; row <= std::min(last + 1, 255); ++row) {
        for (int f = 0; f < 4; ++f) {
          const std::string got(tokens.Field(row, f));
          ASSERT_EQ(form == 1 ? tt::DecodeStoredText(got) : got,
                    stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(f)))
              << list.substr(0, 40) << " row " << row << " field " << f;
        }
        ASSERT_EQ(tokens.Kilometres(row), tt::KilometreValue(stops.At(static_cast<std::size_t>(row), 3)));
        ASSERT_EQ(tokens.Clock(row, 1), tt::ClockMinutes(stops.At(static_cast<std::size_t>(row), 1)));
      }
    }
  }
}

}  // namespace
