// Feeds arbitrary bytes to every reader of the online answers, and checks
// that none of them writes past its table.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "online/scan.h"
#include "online/urls.h"
#include "timetable/records.h"
#include "timetable/results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Kept across inputs, as the program keeps its one set and table.
  static tt::ResultSet results;
  static tt::StopTable stops;

  const int rows = tt::ScanRemainingTickets(bytes, results);
  if (rows < 0 || static_cast<std::size_t>(rows) > tt::kResultRows || results.rows.size() != tt::kResultRows)
    __builtin_trap();
  // The rows in use end where the answer's trains end.
  if (rows > 0 && static_cast<std::size_t>(rows) < tt::kResultRows &&
      !results.rows[static_cast<std::size_t>(rows)][tt::kFieldTrain].empty())
    __builtin_trap();

  const int n = tt::ScanTrainStops(bytes, stops);
  if (n < 0 || static_cast<std::size_t>(n) > tt::kStopRows || stops.UsedRows() != static_cast<std::size_t>(n))
    __builtin_trap();

  tt::ResultRow row;
  tt::ScanRowFares(bytes, row);

  if (tt::UrlEncode(bytes).size() < size) __builtin_trap();
  return 0;
}
