/*
 * Builds the tickets and fares commands, which share one run. That run reads the host and the
 * travel day from the options, opens a ticketing session, fetches the station list, turns both
 * typed stations into telegraph codes and then queries the day's trains between them. Tickets
 * prints every row of that answer. Fares picks the row whose train number matches the first
 * argument, asks the session for that train's fares, prints the row and, as text, a seat table
 * built from the session's offers. A session failure becomes a message on stderr and an exit code
 * through ExitCode, while bad options throw UsageError.
 */
#include "online_cmd.h"

#include <unistd.h>

#include <ctime>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "online/answers.h"
#include "online/ticketing_session.h"
#include "command_line.h"
#include "table_output.h"
#include "timetable/gbk.h"
#include "timetable/model.h"
#include "timetable_file.h"

namespace cli {
namespace {

// The help text of both commands; the exit codes it lists are the constants below and the mapping
// in ExitCode.
const char kOnlineHelp[] =
    "wexur-cli tickets / fares — 12306在线余票和票价 / remaining tickets and fares online\n"
    "\n"
    "  tickets FROM TO         the trains from FROM to TO on the travel day with\n"
    "                          the seats left in the grid's four seat columns\n"
    "                            wexur-cli tickets 北京 上海 --date 12.20\n"
    "  fares TRAIN FROM TO     the fares of one train of that day: its row with the\n"
    "                          fares in the seat columns; as text also every seat\n"
    "                          class with its fare and the seats left\n"
    "                            wexur-cli fares G1 北京南 上海 --date 12.20\n"
    "\n"
    "FROM and TO are names of 12306's station list (a city's name stands for the\n"
    "station of that name, else the city's first one) or telegraph codes (VNP).\n"
    "The seat columns hold 二等座 and 一等座 on trains that have them, else 硬座 and\n"
    "软座, then 硬卧 (二等卧) and 软卧 (一等卧); a train without sleepers shows a\n"
    "class the columns have no place for there, labelled: 优选:4, 商务:1.\n"
    "The program talks to 12306 as its web page does: the query page first, its\n"
    "cookies kept in memory only, at least 3 seconds between queries, so a run\n"
    "takes a few seconds.\n"
    "\n"
    "Options:\n"
    "  --date M.d              the travel day, the next one of that date from\n"
    "                          today (default: tomorrow)\n"
    "  --format text|tsv       text: an aligned table (default on a terminal);\n"
    "                          tsv: one train per line, the grid's 14 fields joined\n"
    "                          by TAB (default otherwise)\n"
    "  --gbk                   write GBK instead of UTF-8\n"
    "  --ticketing-host URL    ask another host instead of https://kyfw.12306.cn,\n"
    "                          such as http://127.0.0.1:8080 (for tests)\n"
    "\n"
    "Exit codes:\n"
    "  0  answered (also with no train that day: a message on stderr)\n"
    "  1  no answer: 12306 could not be reached or sent nothing (fares: the train\n"
    "     is not among that day's trains)\n"
    "  2  bad input (options, date, a station 12306's list does not hold)\n"
    "  3  refused by 12306: too many queries (try again in a minute) or this\n"
    "     network is blocked\n"
    "  4  12306 answered in a way this program cannot read\n"
    "A message on stderr says which.\n";

// Exit codes besides 0; fares also returns kNoAnswer when its train is not among the day's rows.
constexpr int kNoAnswer = 1;
constexpr int kBadInput = 2;
constexpr int kRefused = 3;
constexpr int kUnreadable = 4;

// Captions of the grid in the online-tickets mode, fields 1 to 14.
const std::vector<const char*> kCaptions = {"车次", "始发站", "终点站", "列车类型", "发站", "发时", "到站",
                                            "到时", "里程", "历时", "硬座", "软座", "硬卧", "软卧"};

// The ticketing host of --ticketing-host, or the national service.
std::string TicketingHost(const CommandLine& line) {
  const std::optional<std::string> given = line.Value("--ticketing-host");
  // An absent option goes in as an empty setting; a setting that gives nothing back becomes a
  // UsageError quoting what was typed.
  const std::optional<std::string> host = tt::TicketingHostFromSetting(given.value_or(""));
  if (!host)
    throw UsageError("--ticketing-host takes http:// or https:// and a host, such as http://127.0.0.1:8080, not " +
                     Quoted(*given));
  return *host;
}

// "yyyy-MM-dd" of the next day from `today` on whose month and day `md`
// ("M.d") gives; tomorrow when `md` is empty. Nothing for a day no year has.
std::optional<std::string> TravelDate(const std::string& md, std::tm today) {
  today.tm_hour = 12;  // away from the ends of the day, whatever the clock changes
  // A negative tm_isdst lets mktime decide daylight saving itself.
  today.tm_isdst = -1;
  int month = 0, day = 0;
  if (md.empty()) {
    // The final mktime normalises a day past the month's end, so January 31 plus one becomes
    // February 1.
    ++today.tm_mday;
  } else {
    char dot = 0, extra = 0;
    // Turning the numbers back into text lets only the plain form pass: "12.20" and "12.5" pass,
    // while "012.20", "12.05", " 12.20" fail, and so does "12.20x", where the trailing %c makes
    // the count 4.
    if (std::sscanf(md.c_str(), "%d%c%d%c", &month, &dot, &day, &extra) != 3 || dot != '.' ||
        std::to_string(month) + "." + std::to_string(day) != md || month < 1 || month > 12 || day < 1 || day > 31)
      return std::nullopt;
    // The first of the years from this one on that has the day (2.29 waits
    // for a leap year).
    for (int years = 0; years <= 8; ++years) {
      std::tm t{};
      t.tm_year = today.tm_year + years;
      t.tm_mon = month - 1;
      t.tm_mday = day;
      t.tm_hour = 12;
      t.tm_isdst = -1;
      std::tm check = t;
      // mktime moves an impossible day into the next month, so 2.30, or 2.29 in a common year,
      // fails the check and the next year is tried; nine years cover 2.29 even across a century
      // year without a leap day.
      std::mktime(&check);
      if (check.tm_mon != month - 1 || check.tm_mday != day) continue;
      // In the current year a day already past is skipped, but today itself still counts.
      if (years == 0 && (month - 1 < today.tm_mon || (month - 1 == today.tm_mon && day < today.tm_mday))) continue;
      today = t;
      break;
    }
    // If no year matched, today still holds its own date, which differs from the asked one, so
    // nothing is returned.
    if (today.tm_mon != month - 1 || today.tm_mday != day) return std::nullopt;
  }
  std::mktime(&today);
  char buf[16];
  // Ten characters and the terminating NUL fit the buffer for a four-digit year.
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &today);
  return std::string(buf);
}

int ExitCode(tt::TicketingStatus s) {
  switch (s) {
    case tt::TicketingStatus::kAnswered: return 0;
    case tt::TicketingStatus::kThrottled:
    case tt::TicketingStatus::kBlocked: return kRefused;
    case tt::TicketingStatus::kChanged: return kUnreadable;
    case tt::TicketingStatus::kNoAnswer:
    case tt::TicketingStatus::kCancelled: return kNoAnswer;
  }
  // Reached only for a status value outside the enumerators.
  return kNoAnswer;
}

int Failure(const tt::TicketingOutcome& out) {
  // The session's message is GBK, so it is converted before it goes to stderr.
  std::cerr << tt::GbkToUtf8(out.message) << '\n';
  return ExitCode(out.status);
}

// The telegraph code of a station as the user typed it (UTF-8), through
// 12306's list.
std::string StationCode(const tt::StationDirectory& stations, const std::string& typedUtf8) {
  // An empty code means the list lacks the name; the caller turns that into kBadInput.
  return stations.CodeFor(ArgumentToGbk(typedUtf8));
}

std::vector<std::string> RowCells(const tt::ResultRow& row) {
  std::vector<std::string> cells;
  // Fields 1 to 14 in readable form, matching kCaptions one to one.
  for (int f = 1; f <= 14; ++f) cells.push_back(tt::ReadableField(row, f));
  return cells;
}

// Seats left as the web page shows them: 有 for plenty, 无 for none.
std::string SeatsLeft(int left) {
  // Twenty seats or more show as 有. For example, 25 gives 有, 7 gives "7" and 0 gives 无.
  if (left >= 20) return "有";
  if (left == 0) return "无";
  return std::to_string(left);
}

// Only ASCII letters change, so the bytes of UTF-8 multi-byte characters, all 0x80 or above, pass
// through untouched; "g1" becomes "G1" to match the decoded train numbers.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// `fares` selects the argument layout, TRAIN FROM TO instead of FROM TO, and the output after the
// query.
int RunOnlineQuery(const CommandLine& line, bool fares) {
  const std::string host = TicketingHost(line);
  const bool text = line.TextOutput();
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  // Local time, so "tomorrow" and "the next such day" follow the local calendar.
  localtime_r(&now, &today);
  const std::optional<std::string> day = DateOption(line);
  const std::optional<std::string> date = TravelDate(day.value_or(""), today);
  // Only a given --date can fail here, because the empty string always yields tomorrow.
  if (!date) throw UsageError("--date takes a day of the year as M.d, such as 12.20, not " + Quoted(day.value_or("")));

  tt::TicketingSessionOptions options;
  options.host = host;
  // As long as the desktop program waits for a connection.
  options.fetch.connectSeconds = 10;
  options.fetch.stallSeconds = 30;
  options.fetch.deadlineSeconds = 30;
  tt::TicketingSession session(options);

  tt::TicketingOutcome failure;
  // The station list comes first, because both later queries need the codes it gives.
  const tt::StationDirectory* stations = session.Stations(&failure);
  if (!stations) return Failure(failure);
  const std::string& fromTyped = line.args[fares ? 1 : 0];
  const std::string& toTyped = line.args[fares ? 2 : 1];
  const std::string from = StationCode(*stations, fromTyped);
  const std::string to = StationCode(*stations, toTyped);
  // FROM is checked first, so when both are missing the message names FROM.
  for (const auto& [code, typed] : {std::pair{from, fromTyped}, std::pair{to, toTyped}})
    if (code.empty()) {
      std::cerr << "12306的车站表里没有" << Quoted(typed) << "。\n";
      return kBadInput;
    }

  tt::ResultSet results;
  const tt::TicketingOutcome answer = session.QueryTickets(*date, from, to, results);
  if (!answer.Answered()) return Failure(answer);
  // The rows go into `results` in place, and the set's own count is set from the outcome's count.
  results.resultCount = answer.count;
  Output out(line.Has("--gbk"));

  if (!fares) {
    // An empty day is not a failure: the text table still prints its captions and a count of 0,
    // and the run exits 0.
    if (answer.count == 0) std::cerr << *date << " 没有从" << fromTyped << "到" << toTyped << "的列车。\n";
    std::vector<std::vector<std::string>> cells;
    for (int r = 0; r < answer.count; ++r) cells.push_back(RowCells(results.rows[static_cast<std::size_t>(r)]));
    // rightFrom 14 lies past the last field index 13, so every column is left-aligned.
    PrintTable(kCaptions, cells, text, out, "查询结果：" + std::to_string(answer.count) + "\n", 14);
    return 0;
  }

  const std::string train = Upper(line.args[0]);
  tt::ResultSet one;
  // The loop stops at the first row whose stored train number, decoded and converted to UTF-8,
  // equals the upper-cased argument; `one` then holds it as its only row.
  for (int r = 0; r < answer.count && one.resultCount == 0; ++r) {
    const tt::ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    if (tt::GbkToUtf8(tt::DecodeStoredText(row[tt::kFieldNumber])) != train) continue;
    one.rows[0] = row;
    one.resultCount = 1;
  }
  if (one.resultCount == 0) {
    std::cerr << *date << " 从" << fromTyped << "到" << toTyped << "的列车里没有" << Quoted(line.args[0]) << "。\n";
    return kNoAnswer;
  }
  // The fares query gets the one-row set, so only this train is asked about.
  const tt::TicketingOutcome fared = session.QueryFares(one, *date);
  if (!fared.Answered()) return Failure(fared);
  // An answer without fares still prints the row and exits 0.
  if (fared.count == 0) std::cerr << "12306没有给出" << train << "的票价。\n";
  PrintTable(kCaptions, {RowCells(one.rows[0])}, text, out, "", 14);
  // The seat table comes from the session's offers after QueryFares; in TSV, or without a matching
  // offer or its seats, only the row prints.
  const tt::TrainOffer* offer = tt::FindOffer(session.Offers(), one.rows[0]);
  if (text && offer && !offer->seats.empty()) {
    std::vector<std::vector<std::string>> seats;
    for (const tt::SeatOffer& s : offer->seats)
      seats.push_back({tt::SeatClassName(s.code, s.standing), tt::Utf8ToGbkLossy(s.fare + "元"),
                       tt::Utf8ToGbkLossy(SeatsLeft(s.left))});
    std::cout << '\n';
    // rightFrom 1 right-aligns the fare and seats-left columns under their captions.
    PrintTable({"座席", "票价", "余票"}, seats, true, out, "", 1);
  }
  return 0;
}

}  // namespace

// Exactly two arguments, FROM and TO; --date and --ticketing-host each take a value.
CommandSpec TicketsCommand() {
  return {"tickets",
          2,
          2,
          "two stations: FROM TO",
          {{"--date", true}, {"--ticketing-host", true}},
          [](const CommandLine& line) { return RunOnlineQuery(line, false); },
          kOnlineHelp,
          false};
}

// Exactly three arguments, with the train first; the options are the same as those of tickets.
CommandSpec FaresCommand() {
  return {"fares",
          3,
          3,
          "a train and two stations: TRAIN FROM TO",
          {{"--date", true}, {"--ticketing-host", true}},
          [](const CommandLine& line) { return RunOnlineQuery(line, true); },
          kOnlineHelp,
          false};
}

}  // namespace cli
