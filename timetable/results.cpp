/*
 * Maintains the query result tables: emptying both, encoding and counting the current rows in use,
 * copying them to the saved table, and turning a field back into display text. Every loop over
 * rows stops at the first row whose train field is empty, so rows in use must stay contiguous from
 * row 0.
 */
#include "results.h"

#include <algorithm>
#include <initializer_list>

#include "model.h"
#include "places.h"
#include "stations.h"

namespace tt {

void ClearResults(ResultSet& results) {
  // Most rows are empty already: they are only read.
  for (auto* table : {&results.rows, &results.savedResults})
    for (auto& row : *table)
      for (auto& f : row)
        if (!f.empty()) f.clear();
}

void EncodeResults(ResultSet& results) {
  for (auto& row : results.rows) {
    if (row[kFieldTrain].empty()) break;
    // Field 0 stays plain, so encoding starts at field 1.
    for (std::size_t f = 1; f < kResultFields; ++f) EncodeStoredInPlace(row[f]);
  }
}

int RowsInUse(const std::vector<ResultRow>& table) {
  int n = 0;
  for (const auto& row : table) {
    if (row[kFieldTrain].empty()) break;
    ++n;
  }
  return n;
}

void CopyToSavedResults(ResultSet& results) {
  // The smaller of the two sizes bounds r, so both tables can be indexed.
  const std::size_t n = std::min(results.rows.size(), results.savedResults.size());
  for (std::size_t r = 0; r < n; ++r) {
    if (results.rows[r][kFieldTrain].empty()) break;
    results.savedResults[r] = results.rows[r];
  }
}

bool IsStationField(int field) {
  return field == kFieldOrigin || field == kFieldTerminus || field == kFieldFrom || field == kFieldTo;
}

namespace {

template <class Display>
std::string Readable(const ResultRow& row, int field, const Display& display) {
  // A field number outside 0 to 19 yields an empty string instead of indexing past the row.
  if (field < 0 || field >= static_cast<int>(kResultFields)) return {};
  const std::string& f = row[static_cast<std::size_t>(field)];
  if (field == kFieldTrain) return f;
  std::string plain = DecodeStoredText(f);
  return IsStationField(field) ? display(plain) : plain;
}

}  // namespace

std::string ReadableField(const ResultRow& row, int field) {
  return Readable(row, field, [](std::string_view name) { return DisplayStationName(name); });
}

std::string ReadableField(const TimetableDb& db, const ResultRow& row, int field) {
  return Readable(row, field, [&db](std::string_view name) { return DisplayStationName(db, name); });
}

}  // namespace tt
