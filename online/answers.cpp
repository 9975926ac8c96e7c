/*
 * Reads the ticketing service's answers into the result grid, the stop table and a row's fare
 * cells. Each reader parses the trimmed body as JSON when it can, and hands the body to a pattern
 * scan of scan.h when the JSON lacks the expected layout. ShapeOf classifies a remaining-ticket
 * body first, and ReadRemainingTickets reads only the kRows and kNamedKeys shapes. RowWriter turns
 * one '|'-separated train string into a ResultRow and a TrainOffer, naming stations from the
 * answer's map, then the station directory. Text values pass through Gbk, which converts them and
 * cuts them to kMaxAnswerValueBytes.
 */
#include "answers.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "timetable/gbk.h"
#include "timetable/json.h"
#include "timetable/model.h"

namespace tt {
namespace {

// ---------------------------------------------------------------- shapes

constexpr std::string_view kBusyPage = "网络可能存在问题";  // …，请您重试一下！
// Matched as a substring, both in a body that is not JSON and inside a JSON answer's messages.
constexpr std::string_view kBusyMessage = "系统繁忙";       // …，请稍后重试
constexpr std::string_view kIllegalMessage = "非法请求";
// Every answer of about 2014 names its trains' codes with this key.
constexpr std::string_view kNamedTrainKey = "station_train_code";

// Turns a parse failure into nullopt so that callers can fall back to a pattern scan instead of
// catching JsonError.
std::optional<JsonValue> ParsedOrNothing(std::string_view text) {
  try {
    return ParseJson(text);
  } catch (const JsonError&) {
    return std::nullopt;
  }
}

// Only the first 512 bytes after trimming are looked at, lowercased for ASCII only; a leading '<'
// is enough even without an html tag.
bool LooksLikeHtml(std::string_view text) {
  const std::string_view head = TrimBlanks(text).substr(0, 512);
  std::string lower(head);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.starts_with('<') || lower.find("<html") != std::string::npos;
}

// Whether the "messages" of an answer (a text or a list of texts) hold `what`.
bool MessagesHold(const JsonValue& root, std::string_view what) {
  const JsonValue* m = root.Find("messages");
  if (!m) return false;
  if (m->IsString()) return m->Text().find(what) != std::string::npos;
  // A messages value of any other type, or a list item that is not a string, holds nothing.
  if (m->IsArray())
    for (const JsonValue& item : m->Items())
      if (item.IsString() && item.Text().find(what) != std::string::npos) return true;
  return false;
}

// Follows nested keys from root, so {"data","result"} yields root.data.result; the result is null
// as soon as one key is missing.
const JsonValue* Path(const JsonValue& root, std::initializer_list<std::string_view> names) {
  const JsonValue* v = &root;
  for (auto name : names) {
    v = v->Find(name);
    if (!v) return nullptr;
  }
  return v;
}

// ---------------------------------------------------------------- today's rows

enum RowIndex : std::size_t {
  // Zero-based positions in the split train string; field 1, the train's state, is read directly
  // in Write.
  kTrainNoAt = 2,
  kCodeAt = 3,
  kOriginAt = 4,
  kTerminusAt = 5,
  kFromAt = 6,
  kToAt = 7,
  kDepartAt = 8,
  kArriveAt = 9,
  kDurationAt = 10,
  kFromNoAt = 16,
  kToNoAt = 17,
  kPremiumFirstAt = 20,  // 优选一等座 (D)
  kDeluxeSleeperAt = 21, // 高级软卧 (6)
  kSoftSleeperAt = 23,   // 软卧 (4), 一等卧 (I)
  kSoftSeatAt = 24,      // 软座 (2)
  kSpecialAt = 25,       // 特等座 (P)
  kStandingAt = 26,      // 无座
  kHardSleeperAt = 28,   // 硬卧 (3), 二等卧 (J)
  kHardSeatAt = 29,      // 硬座 (1)
  kSecondAt = 30,        // 二等座 (O)
  kFirstAt = 31,         // 一等座 (M)
  kBusinessAt = 32,      // 商务座 (9)
  kBulletSleeperAt = 33, // 动卧 (F)
  kSeatTypesAt = 35,
  kPricesAt = 39,
  kSaleTimeAt = 55,
};

// A string of the result list with fewer fields is no train.
constexpr std::size_t kMinRowFields = kSeatTypesAt + 1;

// The seat counts of the classes that stand in for a missing sleeper.
std::size_t StandInCountIndex(char code) {
  // A code without a count column here maps to 0, a position Write never fills.
  switch (code) {
    case 'F': return kBulletSleeperAt;
    case 'D': return kPremiumFirstAt;
    case '6': return kDeluxeSleeperAt;
    case '9': return kBusinessAt;
    case 'P': return kSpecialAt;
    default: return 0;
  }
}

constexpr std::string_view kMonth = "\xD4\xC2";         // 月
constexpr std::string_view kDay = "\xC8\xD5";           // 日
constexpr std::string_view kSaleOpens = "\xC6\xF0\xCA\xDB";  // 起售
constexpr std::string_view kCancelled = "\xCD\xA3\xD4\xCB";  // 停运 (列车停运)

// An empty string is not all digits, so an empty group or sale time is rejected.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "202512061245" → "12月6日12:45起售"; "*" without a sale time.
std::string SaleNote(std::string_view saleTime) {
  // Positions 4-5 give the month, 6-7 the day, 8-9 the hour and 10-11 the minute, and the year is
  // not shown. to_string drops a leading zero, so "06" becomes "6", while the hour and minute are
  // copied as written.
  if (saleTime.size() != 12 || !AllDigits(saleTime)) return "*";
  auto number = [&](std::size_t at) { return std::to_string((saleTime[at] - '0') * 10 + (saleTime[at + 1] - '0')); };
  std::string note = number(4);
  note += kMonth;
  note += number(6);
  note += kDay;
  note += saleTime.substr(8, 2);
  note += ':';
  note += saleTime.substr(10, 2);
  note += kSaleOpens;
  return note;
}

// A field of a row as GBK, cut like every value of an answer.
std::string Gbk(std::string_view utf8) {
  // Lossy conversion first, then cut to the prefix GbkPrefixLength allows within
  // kMaxAnswerValueBytes.
  std::string s = Utf8ToGbkLossy(utf8);
  s.resize(GbkPrefixLength(s, kMaxAnswerValueBytes));
  return s;
}

// Field 39: groups of 10 characters, code + fare in jiao + seats left.
std::vector<SeatOffer> SeatOffers(std::string_view prices) {
  // Trailing characters short of a full group are ignored. A group is skipped unless its last nine
  // characters are all digits; its first character is the seat code. For example, "O006693005"
  // gives code 'O', 669 jiao, and 3005 left, which becomes standing with 5 left.
  constexpr std::size_t kGroup = 10;
  constexpr int kStandingFrom = 3000;
  std::vector<SeatOffer> out;
  for (std::size_t at = 0; at + kGroup <= prices.size(); at += kGroup) {
    const std::string_view g = prices.substr(at, kGroup);
    if (!AllDigits(g.substr(1))) continue;
    SeatOffer o;
    o.code = g[0];
    int jiao = 0;
    for (char c : g.substr(1, 5)) jiao = jiao * 10 + (c - '0');
    for (char c : g.substr(6, 4)) o.left = o.left * 10 + (c - '0');
    if (o.left >= kStandingFrom) {
      o.standing = true;
      o.left -= kStandingFrom;
    }
    // Jiao to yuan: 6690 gives "669" and 669 gives "66.9"; a zero tenth is left off.
    o.fare = std::to_string(jiao / 10);
    if (jiao % 10 != 0) o.fare += "." + std::to_string(jiao % 10);
    out.push_back(std::move(o));
  }
  return out;
}

// Borrows the answer's data.map and the station directory, either of which may be null; both must
// outlive the writer.
class RowWriter {
 public:
  RowWriter(const JsonValue* names, const StationDirectory* stations) : names_(names), stations_(stations) {}

  // False for a string that is no train.
  bool Write(std::string_view line, ResultRow& row, TrainOffer& offer) const {
    const std::vector<std::string_view> f = SplitFields(line, '|');
    // Fields past the seat codes, that is the prices at 39 and the sale time at 55, are optional
    // and read only when the string reaches them.
    if (f.size() < kMinRowFields || TrimBlanks(f[kCodeAt]).empty()) return false;
    // g and counts are indexed by field number, so only the listed positions are filled and the
    // others stay empty.
    std::array<std::string, kSaleTimeAt + 1> g;  // the fields read, as GBK
    for (std::size_t i : {kTrainNoAt, kCodeAt, kFromAt, kToAt, kDepartAt, kArriveAt, kDurationAt, kFromNoAt, kToNoAt,
                          kSeatTypesAt})
      g[i] = Gbk(f[i]);
    std::array<std::string, kSaleTimeAt + 1> counts;
    for (std::size_t i : {kPremiumFirstAt, kDeluxeSleeperAt, kSoftSleeperAt, kSoftSeatAt, kSpecialAt, kStandingAt,
                          kHardSleeperAt, kHardSeatAt, kSecondAt, kFirstAt, kBusinessAt, kBulletSleeperAt})
      counts[i] = Count(f[i]);
    const std::string origin = StationName(f[kOriginAt]), terminus = StationName(f[kTerminusAt]);
    const std::string from = StationName(f[kFromAt]), to = StationName(f[kToAt]);
    const std::string note = SaleNote(f.size() > kSaleTimeAt ? f[kSaleTimeAt] : std::string_view());
    // The boarding and alighting codes go in twice: resolved to names in from and to, and
    // converted unchanged in fromCode and toCode.
    WriteOnlineRow({.trainNo = g[kTrainNoAt],
                    .number = g[kCodeAt],
                    .origin = origin,
                    .terminus = terminus,
                    .className = {},
                    .from = from,
                    .departure = g[kDepartAt],
                    .to = to,
                    .arrival = g[kArriveAt],
                    .duration = g[kDurationAt],
                    .fromNo = g[kFromNoAt],
                    .toNo = g[kToNoAt],
                    .seatTypes = g[kSeatTypesAt],
                    .fromCode = g[kFromAt],
                    .toCode = g[kToAt],
                    .counts = {.standing = counts[kStandingAt],
                               .hardSeat = counts[kHardSeatAt],
                               .softSeat = counts[kSoftSeatAt],
                               .hardSleeper = counts[kHardSleeperAt],
                               .softSleeper = counts[kSoftSleeperAt],
                               .second = counts[kSecondAt],
                               .first = counts[kFirstAt]},
                    .note = note},
                   row);
    // Runs after WriteOnlineRow and replaces only a sleeper cell that WriteOnlineRow left as "-".
    StandIn(kHardSleeperStandIns, counts, row[kFieldHardSleeper]);
    StandIn(kSoftSleeperStandIns, counts, row[kFieldSoftSleeper]);
    // When field 1 contains kCancelled, the state replaces the hard-seat cell written above.
    const std::string state = Gbk(f[1]);
    if (state.find(kCancelled) != std::string::npos) row[kFieldHardSeat] = state;

    offer.trainNo = g[kTrainNoAt];
    offer.number = g[kCodeAt];
    // Without field 39 the offer carries no seats, but the row is still written.
    offer.seats = f.size() > kPricesAt ? SeatOffers(f[kPricesAt]) : std::vector<SeatOffer>{};
    return true;
  }

 private:
  // The answer's name for a telegraph code, else the station list's, else
  // the code itself.
  std::string StationName(std::string_view telecode) const {
    if (names_) {
      const JsonValue* n = names_->Find(telecode);
      // A blank name in the map falls through to the directory and then to the code.
      if (n && n->IsString() && !TrimBlanks(n->Text()).empty()) return Gbk(n->Text());
    }
    if (stations_) {
      std::string n = stations_->NameOf(telecode);
      if (!n.empty()) return n;
    }
    return Gbk(telecode);
  }

  // Today's answers leave a class the train lacks empty; the old ones wrote "--".
  static std::string Count(std::string_view value) {
    // A blank count becomes "--" so that StandIn can tell an absent class from a count such as "0"
    // or "*".
    const std::string_view v = TrimBlanks(value);
    return v.empty() ? std::string("--") : Gbk(v);
  }

  // A missing sleeper's column shows the first class standing in for it.
  template <std::size_t N>
  static void StandIn(const StandInClass (&classes)[N], const std::array<std::string, kSaleTimeAt + 1>& counts,
                      std::string& cell) {
    if (cell != "-") return;
    for (const StandInClass& c : classes) {
      const std::string& count = counts[StandInCountIndex(c.code)];
      if (count == "--") continue;
      cell = std::string(c.label) + ":" + count;
      return;
    }
  }

  const JsonValue* names_;
  const StationDirectory* stations_;
};

// ---------------------------------------------------------------- stops and fares

std::string Member(const JsonValue& object, std::string_view name) {
  // A missing or non-string member gives an empty string, which ReadTrainStops treats as a stop
  // without a name.
  const JsonValue* v = object.Find(name);
  return v && v->IsString() ? Gbk(v->Text()) : std::string();
}

// The seat code of a fare answer's key, or 0 for a key that is no fare.
char FareCode(std::string_view key) {
  // "WZ" gives 'W', "A4" gives '4' and "M" gives 'M'; "AB", "A10" or a lowercase key gives 0.
  if (key == "WZ") return 'W';
  if (key.size() == 2 && key[0] == 'A' && key[1] >= '0' && key[1] <= '9') return key[1];
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return key[0];
  return 0;
}

}  // namespace

// standing overrides the code, so a standing offer of any class gets the same name as 'W'.
std::string SeatClassName(char code, bool standing) {
  if (standing || code == 'W') return "\xCE\xDE\xD7\xF9";  // 无座
  switch (code) {
    case '9': return "\xC9\xCC\xCE\xF1\xD7\xF9";                  // 商务座
    case 'P': return "\xCC\xD8\xB5\xC8\xD7\xF9";                  // 特等座
    case 'M': return "\xD2\xBB\xB5\xC8\xD7\xF9";                  // 一等座
    case 'D': return "\xD3\xC5\xD1\xA1\xD2\xBB\xB5\xC8\xD7\xF9";  // 优选一等座
    case 'O': return "\xB6\xFE\xB5\xC8\xD7\xF9";                  // 二等座
    case 'S': return "\xB6\xFE\xB5\xC8\xB0\xFC\xD7\xF9";          // 二等包座
    case '6': return "\xB8\xDF\xBC\xB6\xC8\xED\xCE\xD4";          // 高级软卧
    case 'A': return "\xB8\xDF\xBC\xB6\xB6\xAF\xCE\xD4";          // 高级动卧
    case '4': return "\xC8\xED\xCE\xD4";                          // 软卧
    case 'I': return "\xD2\xBB\xB5\xC8\xCE\xD4";                  // 一等卧
    case 'F': return "\xB6\xAF\xCE\xD4";                          // 动卧
    case '3': return "\xD3\xB2\xCE\xD4";                          // 硬卧
    case 'J': return "\xB6\xFE\xB5\xC8\xCE\xD4";                  // 二等卧
    case '2': return "\xC8\xED\xD7\xF9";                          // 软座
    case '1': return "\xD3\xB2\xD7\xF9";                          // 硬座
    case 'H': return "\xC6\xE4\xCB\xFB";                          // 其他
    default: return std::string(1, code);
  }
}

// try_emplace keeps the first fare per code, so when several offers are standing, the first one's
// fare is the 'W' price.
SeatPrices TrainOffer::Prices() const {
  SeatPrices prices;
  for (const SeatOffer& s : seats) prices.try_emplace(s.standing ? 'W' : s.code, s.fare);
  return prices;
}

namespace {

// The shape of an answer and, when it is JSON, the parsed answer.
TicketAnswerShape ShapeOf(std::string_view text, const std::optional<JsonValue>& root, std::string* address) {
  // The checks run in order. An empty body comes first. For a body that is not JSON, the busy
  // texts are tested before the named key and the HTML test, so a busy HTML page is kBusy. For
  // JSON, c_url beats data.result, which beats messages.
  if (text.empty()) return TicketAnswerShape::kEmpty;
  // Looked for in the raw text, so a JSON answer without a result list can still be kNamedKeys.
  const bool named = text.find(kNamedTrainKey) != std::string_view::npos;
  if (!root) {
    if (text.find(kBusyPage) != std::string_view::npos || text.find(kBusyMessage) != std::string_view::npos)
      return TicketAnswerShape::kBusy;
    if (named) return TicketAnswerShape::kNamedKeys;
    if (LooksLikeHtml(text)) return TicketAnswerShape::kErrorPage;
    return TicketAnswerShape::kUnknown;
  }
  if (const JsonValue* c = root->Find("c_url"); c && c->IsString()) {
    if (address) *address = c->Text();
    return TicketAnswerShape::kWrongAddress;
  }
  // kRows is chosen whatever the list's items hold; ReadRemainingTickets decides later whether any
  // of them is a train.
  if (const JsonValue* list = Path(*root, {"data", "result"}); list && list->IsArray()) return TicketAnswerShape::kRows;
  if (MessagesHold(*root, kIllegalMessage)) return TicketAnswerShape::kIllegal;
  if (MessagesHold(*root, kBusyMessage)) return TicketAnswerShape::kBusy;
  return named ? TicketAnswerShape::kNamedKeys : TicketAnswerShape::kUnknown;
}

}  // namespace

TicketAnswerShape AnswerShape(std::string_view bodyUtf8) {
  // Trimming before both the empty test and parsing makes a body of only blanks kEmpty.
  const std::string_view text = TrimBlanks(bodyUtf8);
  return ShapeOf(text, ParsedOrNothing(text), nullptr);
}

TicketReading ReadRemainingTickets(std::string_view bodyUtf8, ResultSet& results, const StationDirectory* stations) {
  TicketReading reading;
  const std::string_view text = TrimBlanks(bodyUtf8);
  const std::optional<JsonValue> root = text.empty() ? std::nullopt : ParsedOrNothing(text);
  reading.shape = ShapeOf(text, root, &reading.address);
  if (reading.shape == TicketAnswerShape::kNamedKeys) {
    // The untrimmed body goes to the pattern scan, which writes into results itself.
    reading.rows = ScanRemainingTickets(bodyUtf8, results);
  } else if (reading.shape == TicketAnswerShape::kRows) {
    const JsonValue& list = *Path(*root, {"data", "result"});
    const RowWriter writer(Path(*root, {"data", "map"}), stations);
    std::vector<ResultRow> rows;
    for (const JsonValue& item : list.Items()) {
      // At most as many trains as the set has rows are read; later items are dropped without
      // error.
      if (rows.size() == results.rows.size()) break;
      ResultRow row;
      TrainOffer offer;
      // Non-string items and strings that are no train are skipped together, so rows and offers
      // stay in step, index by index.
      if (!item.IsString() || !writer.Write(item.Text(), row, offer)) continue;
      rows.push_back(std::move(row));
      reading.offers.push_back(std::move(offer));
    }
    // A list of trains none of which can be read is an answer that changed.
    if (rows.empty() && !list.Items().empty()) {
      reading.shape = TicketAnswerShape::kUnknown;
      return reading;
    }
    // Clearing happens only after reading, so an unreadable list leaves the earlier results in
    // place, while an empty list clears them with zero rows.
    ClearResults(results);
    std::move(rows.begin(), rows.end(), results.rows.begin());
    reading.rows = static_cast<int>(reading.offers.size());
    if (reading.rows > 0) EncodeResults(results);
  }
  return reading;
}

const TrainOffer* FindOffer(const std::vector<TrainOffer>& offers, const ResultRow& row) {
  // Compares the decoded internal number stored in kFieldOnline1 with each offer's trainNo; the
  // first match wins, and a row without a number matches nothing.
  const std::string trainNo = DecodeStoredText(row[kFieldOnline1]);
  if (trainNo.empty()) return nullptr;
  for (const TrainOffer& o : offers)
    if (o.trainNo == trainNo) return &o;
  return nullptr;
}

int ReadTrainStops(std::string_view bodyUtf8, StopTable& stops) {
  // Looks for data.data first, then data itself. A body that is not JSON, or JSON without either
  // list, goes to ScanTrainStops.
  const std::optional<JsonValue> root = ParsedOrNothing(TrimBlanks(bodyUtf8));
  const JsonValue* list = root ? Path(*root, {"data", "data"}) : nullptr;
  if (root && (!list || !list->IsArray())) list = root->Find("data");
  if (!list || !list->IsArray()) return ScanTrainStops(bodyUtf8, stops);
  ClearStopTable(stops);
  std::size_t n = 0;
  for (const JsonValue& stop : list->Items()) {
    // At most kStopRows stops are written; non-object items and stops without a name take no row.
    if (n == kStopRows) break;
    if (!stop.IsObject()) continue;
    const std::string name = Member(stop, "station_name");
    if (name.empty()) continue;
    WriteOnlineStop(stops, n, name, Member(stop, "arrive_time"), Member(stop, "start_time"));
    ++n;
  }
  // The last stop written gets "-" as its departure, whatever start_time the answer gave.
  if (n > 0) stops.Cell(n - 1, kStopDeparture) = "-";
  return static_cast<int>(n);
}

bool ReadRowFares(std::string_view bodyUtf8, ResultRow& row) {
  const std::optional<JsonValue> root = ParsedOrNothing(TrimBlanks(bodyUtf8));
  // A root that is not an object, such as an array or text that does not parse, goes to the
  // pattern scan.
  if (!root || !root->IsObject()) return ScanRowFares(bodyUtf8, row);
  const JsonValue* data = root->Find("data");
  // Fares are read from "data" when it is an object, else from the root's own members.
  const JsonValue& fares = data && data->IsObject() ? *data : *root;
  SeatPrices prices;
  for (const auto& [key, value] : fares.Members()) {
    const char code = FareCode(key);
    if (code == 0 || !value.IsString()) continue;
    std::string fare = FareValueText(value.Text());
    // Each fare is cut like other values. An empty fare is dropped, and the first fare per seat
    // code is kept.
    fare.resize(GbkPrefixLength(fare, kMaxAnswerValueBytes));
    if (!fare.empty()) prices.try_emplace(code, std::move(fare));
  }
  return WriteFareCells(prices, row);
}

}  // namespace tt
