// Feeds arbitrary bytes to the readers of the ticketing service's answers as
// it gives them today (remaining tickets by index, stop lists and fares as
// JSON, the station list) and checks that what they report matches what they
// wrote.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "online/answers.h"
#include "online/station_directory.h"
#include "online/ticketing_session.h"
#include "timetable/records.h"
#include "timetable/results.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Kept across inputs, as the program keeps its one set and table.
  static tt::ResultSet results;
  static tt::StopTable stops;

  const tt::StationDirectory stations = tt::StationDirectory::FromScript(bytes);
  for (const char* code : {"VNP", "SHH", "AAA"}) {
    const std::string name = stations.NameOf(code);
    if (!name.empty() && stations.CodeFor(name).empty()) __builtin_trap();
  }

  const tt::TicketReading reading = tt::ReadRemainingTickets(bytes, results, &stations);
  if (reading.rows < 0 || static_cast<std::size_t>(reading.rows) > tt::kResultRows ||
      results.rows.size() != tt::kResultRows)
    __builtin_trap();
  if (reading.shape == tt::TicketAnswerShape::kRows) {
    // One offer per row, the rows in use end where the answer's trains end.
    if (reading.offers.size() != static_cast<std::size_t>(reading.rows)) __builtin_trap();
    if (tt::RowsInUse(results.rows) != reading.rows) __builtin_trap();
    for (int r = 0; r < reading.rows; ++r)
      if (tt::FindOffer(reading.offers, results.rows[static_cast<std::size_t>(r)]) == nullptr) __builtin_trap();
  }
  if (reading.shape != tt::TicketAnswerShape::kWrongAddress && !reading.address.empty()) __builtin_trap();
  tt::AnswerShape(bytes);

  const int n = tt::ReadTrainStops(bytes, stops);
  if (n < 0 || static_cast<std::size_t>(n) > tt::kStopRows || stops.UsedRows() != static_cast<std::size_t>(n))
    __builtin_trap();

  tt::ResultRow row;
  const bool fares = tt::ReadRowFares(bytes, row);
  if (fares == row[tt::kFieldHardSeat].empty()) __builtin_trap();

  tt::TicketingHostFromSetting(bytes);
  return 0;
}
