#include "scan.h"

#include <array>
#include <initializer_list>
#include <string>

#include "online/urls.h"
#include "timetable/gbk.h"
#include "timetable/model.h"
#include "timetable/records.h"

namespace tt {
namespace {

// GBK texts written into rows.
constexpr std::string_view kNone = "\xCE\xDE";                  // 无
constexpr std::string_view kSoldOut = "\xCA\xDB\xCD\xEA";       // 售完
constexpr std::string_view kStanding = "\xD5\xBE\xC6\xB1:";     // 站票:
constexpr std::string_view kTickets = "\xD5\xC5";               // 张
constexpr std::string_view kYuan = "\xD4\xAA";                  // 元
constexpr std::string_view kBullet = "\xB6\xAF\xB3\xB5";        // 动车
constexpr std::string_view kHighSpeed = "\xB8\xDF\xCC\xFA";     // 高铁
constexpr std::string_view kIntercity = "\xB3\xC7\xBC\xCA\xB8\xDF\xCB\xD9";  // 城际高速
constexpr std::string_view kExpress = "\xCC\xD8\xBF\xEC";       // 特快
constexpr std::string_view kFast = "\xBF\xEC\xCB\xD9";          // 快速
constexpr std::string_view kOrdinary = "\xC6\xD5\xBF\xEC";      // 普快

// Yen signs as UTF-8: full width (U+FFE5) and the one the service sends
// (U+00A5, which GBK cannot hold).
constexpr std::string_view kFullWidthYen = "\xEF\xBF\xA5";
constexpr std::string_view kYen = "\xC2\xA5";

// Every occurrence of `what` replaced by `with`, left to right, in one pass.
std::string ReplaceAll(std::string_view s, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(s.size());
  std::size_t from = 0;
  for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, from)) {
    out.append(s.substr(from, at - from));
    out.append(with);
    from = at + what.size();
  }
  out.append(s.substr(from));
  return out;
}

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

// A key as it is looked for, and how many characters after it are skipped
// before the value.
struct Key {
  std::string_view match;
  std::size_t skip;
};

// The scan over one answer text: position by position, a key at the
// position takes its value and the scan goes on after the value's closing
// quote.
class PatternScan {
 public:
  explicit PatternScan(std::string_view text) : t_(text) {}

  // True while there is a position to look at; the last character of the
  // text is never one.
  bool More() const { return pos_ + 1 < t_.size(); }
  std::size_t Pos() const { return pos_; }
  char At() const { return t_[pos_]; }
  void Step() { ++pos_; }

  // Index of the first key of `keys` that stands at the position, or -1.
  template <std::size_t N>
  int KeyHere(const std::array<Key, N>& keys) const {
    const std::string_view rest = t_.substr(pos_);
    for (std::size_t i = 0; i < N; ++i)
      if (rest.starts_with(keys[i].match)) return static_cast<int>(i);
    return -1;
  }

  // The value of `key` standing at the position; moves past it.
  std::string_view TakeValue(const Key& key) {
    const std::size_t start = pos_ + key.match.size() + key.skip;
    if (start >= t_.size()) {
      pos_ = start + 1;
      return {};
    }
    // Once no quote follows some position, none follows any later one.
    const std::size_t quote = quotesLeft_ ? t_.find('"', start) : std::string_view::npos;
    std::string_view value;
    if (quote == std::string_view::npos) {
      quotesLeft_ = false;
      value = t_.substr(start);
      pos_ = start + 1;
    } else {
      value = t_.substr(start, quote - start);
      pos_ = quote + 1;
    }
    return value.substr(0, GbkPrefixLength(value, kMaxAnswerValueBytes));
  }

 private:
  std::string_view t_;
  std::size_t pos_ = 0;
  bool quotesLeft_ = true;
};

// ---------------------------------------------------------------- remaining tickets

enum TicketKey : int {
  kTrainNo, kTrainCode, kStartStation, kEndStation, kFromStation, kToStation, kFromNo, kToNo,
  kStartTime, kArriveTime, kClassName, kLishi, kNote, kFromTelecode, kToTelecode, kSeatTypes,
  kWz, kYz, kYw, kRz, kRw, kZe, kZy, kTicketKeyCount
};

// In the order they are tried. "wz_num" with its opening quote, so that it is
// not the tail of a longer key; "lishi" and "note" with their closing quote,
// so that they are not the head of one.
constexpr std::array<Key, kTicketKeyCount> kTicketKeys = {{
    {"train_no", 3},
    {"station_train_code", 3},
    {"start_station_name", 3},
    {"end_station_name", 3},
    {"from_station_name", 3},
    {"to_station_name", 3},
    {"from_station_no", 3},
    {"to_station_no", 3},
    {"start_time", 3},
    {"arrive_time", 3},
    {"train_class_name", 3},
    {"lishi\"", 2},
    {"note\"", 2},
    {"from_station_telecode", 3},
    {"to_station_telecode", 3},
    {"seat_types", 3},
    {"\"wz_num", 3},
    {"yz_num", 3},
    {"yw_num", 3},
    {"rz_num", 3},
    {"rw_num", 3},
    {"ze_num", 3},
    {"zy_num", 3},
}};

std::string NormalisedCount(std::string_view count) {
  if (count == "--") return "-";
  if (count == kNone) return std::string(kSoldOut);
  return std::string(count);
}

void WriteTicketRow(const std::array<std::string_view, kTicketKeyCount>& v, const std::string& note,
                    ResultRow& row) {
  WriteOnlineRow({.trainNo = v[kTrainNo],
                  .number = v[kTrainCode],
                  .origin = v[kStartStation],
                  .terminus = v[kEndStation],
                  .className = v[kClassName],
                  .from = v[kFromStation],
                  .departure = v[kStartTime],
                  .to = v[kToStation],
                  .arrival = v[kArriveTime],
                  .duration = v[kLishi],
                  .fromNo = v[kFromNo],
                  .toNo = v[kToNo],
                  .seatTypes = v[kSeatTypes],
                  .fromCode = v[kFromTelecode],
                  .toCode = v[kToTelecode],
                  .counts = {.standing = v[kWz],
                             .hardSeat = v[kYz],
                             .softSeat = v[kRz],
                             .hardSleeper = v[kYw],
                             .softSleeper = v[kRw],
                             .second = v[kZe],
                             .first = v[kZy]},
                  .note = note},
                 row);
}

// ---------------------------------------------------------------- stop lists

// Fields of a StopTable row beyond the four of the timetable.
constexpr std::size_t kStopDayField = 5;
constexpr std::size_t kStopTravelledField = 6;
constexpr std::size_t kStopNumberField = 7;

enum StopKey : int { kStationName, kStopStart, kStopArrive, kStopKeyCount };

constexpr std::array<Key, kStopKeyCount> kStopKeys = {{
    {"\"station_name", 3},
    {"\"start_time", 3},
    {"\"arrive_time", 3},
}};

// ---------------------------------------------------------------- fares

constexpr std::string_view kWaitingList = "\xBA\xF2\xB2\xB9";  // 候补

// A fare with a label: "商务:2337"; a count with one: "商务:1".
template <std::size_t N>
const StandInClass* FirstStandIn(const StandInClass (&classes)[N], const SeatPrices& prices) {
  for (const StandInClass& c : classes)
    if (prices.contains(c.code)) return &c;
  return nullptr;
}

enum FareKey : int { kA1, kA2, kA3, kA4, kO, kM, kFareKeyCount };

// Each with both quotes and the colon; the value's opening quote is skipped.
constexpr std::array<Key, kFareKeyCount> kFareKeys = {{
    {"\"A1\":", 1},
    {"\"A2\":", 1},
    {"\"A3\":", 1},
    {"\"A4\":", 1},
    {"\"O\":", 1},
    {"\"M\":", 1},
}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Amounts whose fraction is only zeros lose it ("54.0" and "100.00" become
// "54" and "100"); any other text, "10.05" among it, stays as it is.
std::string WithoutZeroFractions(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '.' && i > 0 && IsDigit(s[i - 1]) && i + 1 < s.size() && s[i + 1] == '0') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] == '0') ++j;
      if (j == s.size() || !IsDigit(s[j])) {
        i = j;
        continue;
      }
    }
    out += s[i];
    ++i;
  }
  return out;
}

// The fare answer as it is scanned: yen signs out, then the zero fractions.
std::string FareAnswerText(std::string_view bodyUtf8) {
  const std::string noYen = ReplaceAll(ReplaceAll(TrimBlanks(bodyUtf8), kFullWidthYen, ""), kYen, "");
  return WithoutZeroFractions(Utf8ToGbkLossy(noYen));
}

}  // namespace

std::string AnswerText(std::string_view bodyUtf8) { return Utf8ToGbkLossy(TrimBlanks(bodyUtf8)); }

std::string TrainClassFromCode(std::string_view code) {
  const char c = code.empty() ? '\0' : code.front();
  switch (c) {
    case 'D': return std::string(kBullet);
    case 'G': return std::string(kHighSpeed);
    case 'C': return std::string(kIntercity);
    case 'T':
    case 'Z': return std::string(kExpress);
    case 'K':
    case 'Y': return std::string(kFast);
    default: return std::string(kOrdinary);
  }
}

int ScanRemainingTickets(std::string_view answerUtf8, ResultSet& results) {
  const std::string t = AnswerText(answerUtf8);
  if (t.size() < 10) return 0;
  ClearResults(results);

  std::array<std::string_view, kTicketKeyCount> values{};
  std::string note;
  std::size_t rows = 0;
  PatternScan scan(t);
  while (scan.More() && rows < results.rows.size()) {
    const int k = scan.KeyHere(kTicketKeys);
    if (k >= 0) {
      values[static_cast<std::size_t>(k)] = scan.TakeValue(kTicketKeys[static_cast<std::size_t>(k)]);
      if (k == kNote) note = ReplaceAll(values[kNote], "<br/>", "");
      continue;
    }
    if (scan.At() == '}' && !values[kTrainCode].empty()) {
      WriteTicketRow(values, note, results.rows[rows]);
      ++rows;
      // What was collected belongs to that train only.
      values = {};
      note.clear();
    }
    scan.Step();
  }
  if (rows > 0) EncodeResults(results);
  return static_cast<int>(rows);
}

int ScanTrainStops(std::string_view answerUtf8, StopTable& stops) {
  ClearStopTable(stops);
  const std::string t = AnswerText(answerUtf8);
  std::array<std::string_view, kStopKeyCount> values{};
  std::size_t n = 0;
  PatternScan scan(t);
  while (scan.More() && n < kStopRows) {
    const int k = scan.KeyHere(kStopKeys);
    if (k >= 0) {
      values[static_cast<std::size_t>(k)] = scan.TakeValue(kStopKeys[static_cast<std::size_t>(k)]);
      continue;
    }
    if (scan.At() == '}' && !values[kStationName].empty()) {
      WriteOnlineStop(stops, n, values[kStationName], values[kStopArrive], values[kStopStart]);
      ++n;
      values[kStationName] = {};
    }
    scan.Step();
  }
  if (n > 0) stops.Cell(n - 1, kStopDeparture) = "-";
  return static_cast<int>(n);
}

bool ScanRowFares(std::string_view answerUtf8, ResultRow& row) {
  const std::string t = FareAnswerText(answerUtf8);
  std::array<std::string_view, kFareKeyCount> values{};
  auto anyFare = [&values] {
    for (auto v : values)
      if (!v.empty()) return true;
    return false;
  };
  PatternScan scan(t);
  while (scan.More()) {
    const int k = scan.KeyHere(kFareKeys);
    if (k >= 0) {
      values[static_cast<std::size_t>(k)] = scan.TakeValue(kFareKeys[static_cast<std::size_t>(k)]);
      continue;
    }
    if (scan.At() == '}' && anyFare()) {
      static constexpr char kCodes[kFareKeyCount] = {'1', '2', '3', '4', 'O', 'M'};
      SeatPrices prices;
      for (std::size_t i = 0; i < kFareKeyCount; ++i)
        if (!values[i].empty()) prices[kCodes[i]] = values[i];
      return WriteFareCells(prices, row);
    }
    scan.Step();
  }
  return false;
}

void WriteOnlineRow(const OnlineTrain& t, ResultRow& row) {
  row[kFieldTrain] = "0";
  row[kFieldNumber] = t.number;
  row[kFieldOrigin] = t.origin;
  row[kFieldTerminus] = t.terminus;
  row[kFieldType] = TrimBlanks(t.className).empty() ? TrainClassFromCode(t.number) : std::string(t.className);
  row[kFieldFrom] = t.from;
  row[kFieldDeparture] = t.departure;
  row[kFieldTo] = t.to;
  row[kFieldArrival] = t.arrival;
  row[kFieldDistance] = "-";
  row[kFieldTravelTime] = t.duration;
  WriteSeatCountCells(t.counts, t.note, row);
  row[kFieldMarker].clear();
  row[kFieldStopCount].clear();
  row[kFieldOnline1] = t.trainNo;
  // The arguments of the next requests: the answer's values go into them
  // percent-encoded, so none can add a key or leave its value.
  const std::string trainNo = UrlEncode(t.trainNo);
  row[kFieldOnline2] = Cat({"train_no=", trainNo, "&from_station_no=", UrlEncode(t.fromNo), "&to_station_no=",
                            UrlEncode(t.toNo), "&seat_types=", UrlEncode(t.seatTypes)});
  row[kFieldOnline3] = Cat({"train_no=", trainNo, "&from_station_telecode=", UrlEncode(t.fromCode),
                            "&to_station_telecode=", UrlEncode(t.toCode)});
}

void WriteSeatCountCells(const SeatCounts& counts, std::string_view note, ResultRow& row) {
  const std::string wz = NormalisedCount(counts.standing);
  const std::string yz = NormalisedCount(counts.hardSeat);
  const std::string yw = NormalisedCount(counts.hardSleeper);
  const std::string rz = NormalisedCount(counts.softSeat);
  const std::string rw = NormalisedCount(counts.softSleeper);
  const std::string ze = NormalisedCount(counts.second);
  const std::string zy = NormalisedCount(counts.first);
  // Second and first class where the train has either, else hard and soft seat.
  const bool classes = ze != "-" || zy != "-";
  const std::string& first = classes ? ze : yz;
  const std::string& second = classes ? zy : rz;
  // A count, not a state, is counted in tickets.
  auto stays = [](const std::string& c) { return c == "-" || c.empty() || c == kWaitingList; };

  if (first == "*") row[kFieldHardSeat] = note;
  else if (first == kSoldOut) row[kFieldHardSeat] = Cat({kStanding, wz});
  else if (stays(first)) row[kFieldHardSeat] = first;
  else row[kFieldHardSeat] = Cat({first, kTickets});

  row[kFieldSoftSeat] = second == "*" ? std::string(note) : second;

  if (yw == "*") row[kFieldHardSleeper] = note;
  else if (yw == kSoldOut || stays(yw)) row[kFieldHardSleeper] = yw;
  else row[kFieldHardSleeper] = Cat({yw, kTickets});

  row[kFieldSoftSleeper] = rw == "*" ? std::string(note) : rw;
}

bool WriteFareCells(const SeatPrices& prices, ResultRow& row) {
  auto fare = [&prices](char code) -> const std::string* {
    auto it = prices.find(code);
    return it == prices.end() || it->second.empty() ? nullptr : &it->second;
  };
  auto either = [&fare](char a, char b) {
    const std::string* f = fare(a);
    return f ? f : fare(b);
  };
  auto sleeper = [&](char a, char b, const auto& standIns) -> std::string {
    if (const std::string* f = either(a, b)) return Cat({*f, kYuan});
    if (const StandInClass* c = FirstStandIn(standIns, prices)) return Cat({c->label, ":", prices.at(c->code)});
    return "-";
  };
  const std::string* seat = either('O', '1');
  const std::string* upper = either('M', '2');
  const std::string hardSleeper = sleeper('3', 'J', kHardSleeperStandIns);
  const std::string softSleeper = sleeper('4', 'I', kSoftSleeperStandIns);
  if (!seat && !upper && hardSleeper == "-" && softSleeper == "-") return false;
  row[kFieldHardSeat] = EncodeStoredText(seat ? *seat : std::string("-"));
  row[kFieldSoftSeat] = EncodeStoredText(upper ? *upper : std::string("-"));
  row[kFieldHardSleeper] = EncodeStoredText(hardSleeper);
  row[kFieldSoftSleeper] = EncodeStoredText(softSleeper);
  return true;
}

std::string FareValueText(std::string_view valueUtf8) { return FareAnswerText(valueUtf8); }

void WriteOnlineStop(StopTable& stops, std::size_t n, std::string_view station, std::string_view arrival,
                     std::string_view departure) {
  stops.Cell(n, kStopStation) = station;
  stops.Cell(n, kStopArrival) = ReplaceAll(arrival, "----", "-");
  stops.Cell(n, kStopDeparture) = ReplaceAll(departure, "----", "-");
  stops.Cell(n, kStopDistance) = "-";
  stops.Cell(n, kStopDayField) = "-";
  stops.Cell(n, kStopTravelledField).clear();
  stops.Cell(n, kStopNumberField) = std::to_string(n + 1);
}

}  // namespace tt
