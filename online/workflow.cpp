/*
 * Small checks on online result rows, and the marking of the travelled section of a stop list.
 */
#include "workflow.h"

#include <algorithm>

namespace tt {
namespace {

constexpr std::size_t kStopTravelledField = 6;

}  // namespace

bool IsOnlineRow(const ResultRow& row) { return !row[kFieldOnline3].empty(); }

void MarkTravelledSection(StopTable& stops, int count, std::string_view boarding, std::string_view alighting) {
  // count is clamped to 0..kStopRows. Stops A, B, C, D with boarding B and alighting D get B, C
  // and D marked.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), kStopRows);
  bool on = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = stops.At(i, kStopStation);
    if (name == boarding) on = true;
    if (name != boarding && name == alighting) {
      stops.Cell(i, kStopTravelledField) = "Y";
      break;
    }
    if (on) stops.Cell(i, kStopTravelledField) = "Y";
  }
}

bool RowsAreOnline(const ResultSet& results) {
  return !results.rows.empty() && !results.rows[0][kFieldOnline1].empty();
}

}  // namespace tt
