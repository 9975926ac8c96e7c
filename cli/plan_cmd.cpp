/*
 * Runs the plan command. It reads and checks the options first, then loads the timetable, checks
 * the two places against it and asks the journey planner either for the earliest arrivals after a
 * departure time or for the whole day's journeys. The journeys print either as aligned text, with
 * a header line per journey and a line per leg, or as TSV J and L records linked by a journey
 * index. Station names and train numbers stay GBK until Output writes them, so padding can count
 * GBK bytes.
 */
#include "plan_cmd.h"

#include "command_line.h"
#include "table_output.h"
#include "timetable_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "query/dispatch.h"
#include "query/planner.h"
#include "timetable/gbk.h"
#include "timetable/places.h"

namespace cli {
namespace {

const char kPlanHelp[] =
    "wexur-cli plan FROM TO — 换乘不超过两次的行程 / journeys with up to two changes\n"
    "\n"
    "  wexur-cli plan 北京 乌鲁木齐 --depart 08:00\n"
    "  wexur-cli plan 拉萨 三亚\n"
    "\n"
    "With --depart: for 0, 1 and 2 changes the earliest arrival leaving at or\n"
    "after that time (the first train within 24 hours), each when it beats\n"
    "fewer changes, with the latest departure that still reaches it.\n"
    "Without --depart: every journey whose first train leaves that day and no\n"
    "other journey beats (none leaves later, arrives earlier and changes less).\n"
    "A city name takes all its stations (北京: 北京, 北京西, 北京南, 北京朝阳 ...);\n"
    "a change between two stations of one city is a leg of its own (换乘). No\n"
    "journey comes back to its departure city or passes its arrival city.\n"
    "\n"
    "Options:\n"
    "  --depart HH:MM      leave at or after this time (default: the whole day)\n"
    "  --date M.d          the travel day: trains with running days run only on\n"
    "                      theirs (default: every train runs every day)\n"
    "  --changes N         at most N changes, 0 to 2 (default 2)\n"
    "  --min-change MIN    minutes for a change at one station (default 15)\n"
    "  --city-change MIN   minutes for a change between two stations of one city\n"
    "                      (default 90)\n"
    "  --format text|tsv   text (default on a terminal): per journey a line\n"
    "                      方案N departure → arrival, total time, changes, km,\n"
    "                      reference fare (each train's lowest fare, summed),\n"
    "                      then one line per leg: train, from, departure, to,\n"
    "                      arrival; a time on a later day carries +N days.\n"
    "                      tsv (default otherwise), fields joined by TAB:\n"
    "                        J  n  departure  day  arrival  day  total  changes  km  fare\n"
    "                        L  n  train  from  departure  day  to  arrival  day\n"
    "                      (train 换乘 on a change between stations; day 0 is the\n"
    "                      travel day, total is h:mm, fare - when a leg has none)\n"
    "  --gbk               write GBK instead of UTF-8\n"
    "  --timetable FILE    load a timetable resource file instead of the built-in one\n"
    "\n"
    "Exit codes: 0 answered (also with no journey: a message on stderr), 2 bad\n"
    "input, 1 the timetable could not be read.\n";

// Accepts only plain decimal text within [low, high]: "15" passes, while "+15", "015", " 15", "-0"
// and "15m" fail. At most five characters keeps any value inside int.
int Number(const std::string& s, const char* option, int low, int high) {
  int v = 0;
  char extra = 0;
  if (s.empty() || s.size() > 5 || std::sscanf(s.c_str(), "%d%c", &v, &extra) != 1 || v < low || v > high ||
      std::to_string(v) != s)
    throw UsageError(std::string(option) + " takes a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not " + Quoted(s));
  return v;
}

// "HH:MM", 00:00 to 23:59.
int Clock(const std::string& s) {
  if (s.size() == 5 && s[2] == ':') {
    const auto h = tt::ReadDigits(s.substr(0, 2)), m = tt::ReadDigits(s.substr(3, 2));
    // Minutes after midnight: 08:30 gives 510.
    if (h && m && *h < 24 && *m < 60) return *h * 60 + *m;
  }
  throw UsageError("--depart takes a time as HH:MM, such as 08:00, not " + Quoted(s));
}

// "hh:mm", with "+N" on a later day.
std::string TimeText(int minutes) {
  const int day = tt::PlanDay(minutes);
  // Day 0 adds no suffix, so a time on the travel day shows as plain hh:mm.
  return tt::PlanClock(minutes) + (day > 0 ? "+" + std::to_string(day) : "");
}

// GBK, padded with blanks to `width` bytes (two per Chinese character, the
// width on a terminal); a longer text keeps one blank after it.
std::string Pad(std::string s, std::size_t width) {
  // At width 12 a 4-byte name gets 8 blanks; a text of exactly 12 bytes also gets one blank, so
  // neighbouring columns never touch.
  s.append(s.size() < width ? width - s.size() : 1, ' ');
  return s;
}

// The header line is UTF-8 and goes through Utf8, while leg lines are built from GBK pieces,
// because Pad measures GBK bytes.
void PrintText(const tt::TimetableDb& db, const std::vector<tt::Journey>& journeys, Output& out) {
  const std::string change = tt::Utf8ToGbkLossy("换乘");
  int n = 0;
  for (const tt::Journey& j : journeys) {
    const auto fare = tt::JourneyFareCents(db, j);
    out.Utf8("方案" + std::to_string(++n) + "  " + TimeText(j.depart) + " → " + TimeText(j.arrive) + "  历时 " +
             tt::PlanDuration(j.Minutes()) + "  " +
             (j.changes == 0 ? std::string("直达") : "换乘" + std::to_string(j.changes) + "次") + "  " +
             std::to_string(j.km) + "公里  参考票价 " + (fare ? tt::FareText(*fare) + "元" : std::string("-")) +
             "\n");
    for (const tt::JourneyLeg& l : j.legs) {
      // A negative train index marks a change between two stations of one city, shown as 换乘.
      const std::string train = l.train >= 0 ? db.trains[static_cast<std::size_t>(l.train)].number : change;
      std::string line = "  " + Pad(train, 12) + Pad(tt::DisplayStationName(db, l.from), 12) +
                         Pad(TimeText(l.depart), 9) + tt::Utf8ToGbkLossy("→  ") +
                         Pad(tt::DisplayStationName(db, l.to), 12) + TimeText(l.arrive);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out.Gbk(line);
      // The newline is ASCII, the same in both encodings, so it goes straight to cout.
      std::cout << '\n';
    }
  }
  // The total goes after all journeys, as the text format's closing line.
  out.Utf8("共" + std::to_string(journeys.size()) + "个方案\n");
}

// Fields follow the J and L layouts of the help. ASCII separators and numbers go straight to cout,
// and only GBK names pass through out.Gbk.
void PrintTsv(const tt::TimetableDb& db, const std::vector<tt::Journey>& journeys, Output& out) {
  const std::string change = tt::Utf8ToGbkLossy("换乘");
  int n = 0;
  for (const tt::Journey& j : journeys) {
    const auto fare = tt::JourneyFareCents(db, j);
    const std::string index = std::to_string(++n);
    // The fare field is "-" when JourneyFareCents gives no value.
    std::cout << "J\t" << index << '\t' << tt::PlanClock(j.depart) << '\t' << tt::PlanDay(j.depart) << '\t'
              << tt::PlanClock(j.arrive) << '\t' << tt::PlanDay(j.arrive) << '\t' << tt::PlanDuration(j.Minutes())
              << '\t' << j.changes << '\t' << j.km << '\t' << (fare ? tt::FareText(*fare) : "-") << '\n';
    for (const tt::JourneyLeg& l : j.legs) {
      std::cout << "L\t" << index << '\t';
      out.Gbk(l.train >= 0 ? db.trains[static_cast<std::size_t>(l.train)].number : change);
      std::cout << '\t';
      out.Gbk(tt::DisplayStationName(db, l.from));
      std::cout << '\t' << tt::PlanClock(l.depart) << '\t' << tt::PlanDay(l.depart) << '\t';
      out.Gbk(tt::DisplayStationName(db, l.to));
      std::cout << '\t' << tt::PlanClock(l.arrive) << '\t' << tt::PlanDay(l.arrive) << '\n';
    }
  }
}

// The options as numbers, read before the timetable loads.
struct PlanOptionsGiven {
  // Minutes after midnight, as Clock returns them.
  std::optional<int> depart;
  std::optional<std::string> date;
  // Fields stay at their PlanOptions defaults unless their option is given.
  tt::PlanOptions options;
};

// A bad value throws UsageError here, before any timetable work. --changes is capped by
// kMaxPlanChanges, and the change minutes by 1440, one day.
PlanOptionsGiven ReadPlanOptions(const CommandLine& line) {
  PlanOptionsGiven p;
  if (const auto v = line.Value("--depart")) p.depart = Clock(*v);
  p.date = DateOption(line);
  if (const auto v = line.Value("--changes")) p.options.maxChanges = Number(*v, "--changes", 0, tt::kMaxPlanChanges);
  if (const auto v = line.Value("--min-change")) p.options.minChange = Number(*v, "--min-change", 0, 1440);
  if (const auto v = line.Value("--city-change")) p.options.cityChange = Number(*v, "--city-change", 0, 1440);
  return p;
}

}  // namespace

int RunPlan(const CommandLine& line) {
  PlanOptionsGiven p = ReadPlanOptions(line);
  tt::PlanOptions& options = p.options;
  tt::TimetableDb db;
  // On failure LoadTimetable has already reported it; 1 is the exit code for an unreadable
  // timetable.
  if (!LoadTimetable(db, line.Value("--timetable"))) return 1;

  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = ArgumentToGbk(line.args[0]);
  q.to = ArgumentToGbk(line.args[1]);
  // Both places are checked in one call, and its message is GBK.
  const tt::PanelInputCheck check = tt::CheckPanelInput(db, q);
  if (check.error != tt::PanelInputError::kNone) {
    std::cerr << tt::GbkToUtf8(check.message) << '\n';
    return 2;
  }
  if (p.date) {
    // A date needs the timetable's base date to pick its year, so it is checked only after
    // loading; a day that year lacks is a usage error.
    options.calendar.travelDay = tt::TravelDayOf(db.baseDate, *p.date);
    if (!options.calendar.travelDay)
      throw UsageError("--date: the year of the timetable from " + tt::GbkToUtf8(db.baseDate) + " has no day " +
                       Quoted(*p.date));
  }

  tt::JourneyPlanner planner(db);
  const std::vector<tt::Journey> journeys =
      p.depart ? planner.Earliest(q.from, q.to, *p.depart, options) : planner.Day(q.from, q.to, options);
  if (journeys.empty()) {
    // Finding no journey still exits 0; the message names the change limit in force.
    std::cerr << "没有找到换乘不超过" << options.maxChanges << "次的行程。\n";
    return 0;
  }
  Output out(line.Has("--gbk"));
  if (line.TextOutput()) PrintText(db, journeys, out);
  else PrintTsv(db, journeys, out);
  return 0;
}

CommandSpec PlanCommand() {
  // Exactly two arguments, FROM and TO; each listed option takes a value, and RunPlan is the
  // runner.
  return {"plan",
          2,
          2,
          "two stations: FROM TO",
          {{"--depart", true}, {"--date", true}, {"--changes", true}, {"--min-change", true}, {"--city-change", true}},
          &RunPlan,
          kPlanHelp};
}

}  // namespace cli
