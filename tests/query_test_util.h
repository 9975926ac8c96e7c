// Helpers for the tests of station names, records, results and queries.
#pragma once

#include <string>
#include <string_view>

#include "test_util.h"
#include "timetable/model.h"
#include "timetable/results.h"

namespace qtest {

// Fields 0 .. fields-1 of a result row, decoded (station fields keep their
// internal names), UTF-8, joined by "|".
inline std::string RowText(const tt::ResultRow& row, int fields = 17) {
  std::string out;
  for (int f = 0; f < fields; ++f) {
    if (f) out += '|';
    const std::string& v = row[static_cast<std::size_t>(f)];
    out += testutil::U(f == 0 ? v : tt::DecodeStoredText(v));
  }
  return out;
}

// A result row in stored form from UTF-8 fields 0, 1, 2 ...
inline tt::ResultRow StoredRow(std::initializer_list<std::string_view> utf8Fields) {
  tt::ResultRow row;
  std::size_t f = 0;
  for (std::string_view v : utf8Fields) {
    const std::string gbk = testutil::G(v);
    row[f] = f == 0 ? gbk : tt::EncodeStoredText(gbk);
    ++f;
  }
  return row;
}

// Readable timetable text: a version line, the base date, the stations
// (one "name code" per line), the trains ("number|type|days|stops|keys"),
// the fare stream and, when given, the places ("name code station ..."),
// each section given as lines joined by "\n".
inline std::string Readable(std::string_view stations, std::string_view trains, std::string_view fares,
                            std::string_view baseDate = "2019-10-17", std::string_view places = {}) {
  std::string t = "test\n#\n";
  t += baseDate;
  t += "\n#\n";
  t += stations;
  t += "\n#\n";
  t += trains;
  t += "\n#\n";
  t += fares;
  t += "\n";
  if (!places.empty()) {
    t += "#\n";
    t += places;
    t += "\n";
  }
  return t;
}

}  // namespace qtest
