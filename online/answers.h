// Readers of the ticketing service's answers as it gives them today:
// remaining tickets, a train's stop list and a train's fares. Each reader
// looks at the answer's shape first; the answers of about 2014 (train
// objects with named keys, read by the pattern scans of scan.h) stay
// readable, and an answer that is no answer at all (a refusal, an error
// page) is named as such, not read.
//
// Today's remaining-ticket answer (2016 on; seen from 2022 to 2026):
//   {"httpstatus":200,"data":{"result":["…|预订|24000000G10K|G1|VNP|SHH|VNP|SHH|07:00|11:29|04:29|Y|…"],
//    "flag":"1","map":{"VNP":"北京南","SHH":"上海"}},"messages":"","status":true}
// one "|"-separated string per train, read by index: 49 fields in 2022, 57
// in 2024, 58 in 2025-26 (more are tolerated). The fields read:
//   2 internal number, 3 train code, 4/5 telegraph codes of the train's
//   origin and terminus, 6/7 of the boarding and alighting stations, 8
//   departure, 9 arrival, 10 duration, 16/17 stop numbers of the boarding
//   and alighting stations, seat counts at 20 (优选一等座), 21 (高级软卧),
//   23 (软卧, 一等卧), 24 (软座), 25 (特等座), 26 (无座), 28 (硬卧, 二等卧),
//   29 (硬座), 30 (二等座), 31 (一等座), 32 (商务座), 33 (动卧), 35 seat
//   codes, 39 price and count of every class, 55 when the sale opened.
// Field 39 (yp_info_new) holds one group of 10 characters per class: the
// seat code, the fare in jiao (5 digits) and the seats left (4 digits; 3000
// and more is 无座, with 3000 taken off).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "online/scan.h"
#include "online/station_directory.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

enum class TicketAnswerShape {
  kRows,          // data.result: one "|"-separated string per train
  kNamedKeys,     // train objects with named keys (the answers of about 2014)
  kWrongAddress,  // {"status":false,"c_url":"leftTicket/queryG",…}: ask that address instead
  kBusy,          // "网络可能存在问题，请您重试一下！" or "系统繁忙，请稍后重试"
  kIllegal,       // "messages":["非法请求"]
  kErrorPage,     // another HTML page (error.html, a proxy's page)
  kEmpty,         // no text at all
  kUnknown,       // anything else, also a result list without one readable train
};

// What kind of answer a body is, by its shape alone: kRows for a JSON
// answer with data.result (whether or not its strings can be read),
// kNamedKeys for the answers of about 2014, kWrongAddress, kBusy, kIllegal,
// kErrorPage and kEmpty for refusals, kUnknown for the rest (also every
// other JSON answer, such as a stop list or fares).
TicketAnswerShape AnswerShape(std::string_view bodyUtf8);

// One class of a train as field 39 gives it.
struct SeatOffer {
  char code = 0;          // seat code ('O' 二等座 …), see SeatPrices
  bool standing = false;  // 无座, sold at this class's fare
  std::string fare;       // yuan: "669", "210.5"
  int left = 0;           // seats left
};

// What a row of today's answer says beyond the grid's cells.
struct TrainOffer {
  std::string trainNo;  // internal number, as field 17 of the row
  std::string number;   // train code (GBK)
  std::vector<SeatOffer> seats;

  // The fares by seat code; 无座 under 'W'.
  SeatPrices Prices() const;
};

// The name of a seat class (GBK): '9' 商务座, 'M' 一等座, 'D' 优选一等座,
// 'O' 二等座, 'I' 一等卧, 'J' 二等卧 … (the codes of SeatPrices, and 'P' 特等座,
// 'S' 二等包座, 'A' 高级动卧, 'H' 其他); 无座 for a standing offer; the code
// itself for a code not known.
std::string SeatClassName(char code, bool standing = false);

struct TicketReading {
  TicketAnswerShape shape = TicketAnswerShape::kUnknown;
  int rows = 0;                    // rows written (kRows, kNamedKeys)
  std::string address;             // kWrongAddress: the address named, "leftTicket/queryG"
  std::vector<TrainOffer> offers;  // kRows: one per row, in row order
};

// Reads a remaining-ticket answer into `results`. Today's answer (kRows)
// clears the set and writes one row per train in the answer's order, the
// same 20 fields as the answers of about 2014 give (ScanRemainingTickets),
// fields 1 to 19 in stored form: station names from the answer's "map",
// else from `stations` (may be null), else the telegraph code; the class
// from the train code; the seat columns from the counts (WriteSeatCountCells;
// a class the four columns have no place for stands in for a missing
// sleeper with its label, "商务:1"); a count "*" shows when the sale opens
// ("12月6日12:45起售"); a cancelled train shows its state ("列车停运") in
// field 11. Strings that are no train (fewer than 36 fields, no train code)
// are left out; a list without one train that can be read is kUnknown.
// Answers of about 2014 go to ScanRemainingTickets. Every other shape
// leaves `results` as it was.
TicketReading ReadRemainingTickets(std::string_view bodyUtf8, ResultSet& results,
                                   const StationDirectory* stations = nullptr);

// The offer of `offers` for an online row (same internal number), or null.
const TrainOffer* FindOffer(const std::vector<TrainOffer>& offers, const ResultRow& row);

// Reads a stop-list answer into `stops` (cleared first), as ScanTrainStops
// does: today's answers as JSON (data.data[], or data[] as some copies have
// it; any blanks between the tokens; fields beyond station_name,
// arrive_time and start_time, such as isChina or country_name, are not
// read), everything else by the pattern scan. Returns the number of stops.
int ReadTrainStops(std::string_view bodyUtf8, StopTable& stops);

// Reads a fare answer into the seat fields of `row` (WriteFareCells), as
// ScanRowFares does: today's answers as JSON (the "data" object, or the
// object itself; keys A1 … A9 by their digit, the letters P, M, O, D, I, J,
// F by themselves, WZ 无座), everything else by the pattern scan. False,
// with the row unchanged, for an answer without fares.
bool ReadRowFares(std::string_view bodyUtf8, ResultRow& row);

}  // namespace tt
