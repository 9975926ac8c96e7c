// wexur-cli: the offline timetable queries from a terminal, printing the rows
// the result grid of the desktop program would show.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command_line.h"
#include "plan_cmd.h"
#include "online_cmd.h"
#include "table_output.h"
#include "timetable_file.h"
#include "packaging/version.h"
#include "query/dispatch.h"
#include "query/detail.h"
#include "query/filter.h"
#include "query/sort.h"
#include "query/transfer.h"
#include "timetable/gbk.h"
#include "timetable/results.h"
#include "timetable/places.h"

namespace {

using cli::CommandLine;
using cli::CommandSpec;
using cli::LoadTimetable;
using cli::Quoted;
using cli::UsageError;

// The general help goes to stdout for --help when no command or a command without its own help is
// given, and to stderr when no command word is given.
const char kHelp[] =
    "wexur-cli — 离线列车时刻表查询 / offline timetable queries\n"
    "\n"
    "Commands:\n"
    "  zz FROM TO        trains from one station or city to another\n"
    "                      wexur-cli zz 北京 上海\n"
    "  cc NUMBER         the trains of a train number (fuzzy: 1461 finds 1461 and G1461)\n"
    "                      wexur-cli cc G1\n"
    "  cz STATION        all trains at a station or city\n"
    "                      wexur-cli cz 汉口\n"
    "  stops NUMBER      the stops of the trains of a train number, as the station\n"
    "                    window shows them (tsv: the train number first on each line)\n"
    "                      wexur-cli stops Z1 --format text\n"
    "  records MODE      train records, MODE 1..7: 1 longest, 2 shortest distance,\n"
    "                    3 longest, 4 shortest running time, 5 fastest, 6 slowest,\n"
    "                    7 most stops\n"
    "                      wexur-cli records 1\n"
    "  transfer FROM TO  stations where a journey from FROM to TO can change trains,\n"
    "                    shortest total time first: station, km before, km after,\n"
    "                    total km, time before, time after, total time, trains from\n"
    "                    FROM, trains to TO\n"
    "                      wexur-cli transfer 北京 乌鲁木齐\n"
    "  transfer FROM TO --via STATION\n"
    "                    the trains of both halves through one of those stations,\n"
    "                    ordered by their time there; second-half trains are the\n"
    "                    ones leaving it\n"
    "                      wexur-cli transfer 北京 乌鲁木齐 --via 兰州\n"
    "  plan FROM TO      journeys with up to two changes that can be made, each\n"
    "                    change long enough (wexur-cli plan --help)\n"
    "                      wexur-cli plan 北京 乌鲁木齐 --depart 08:00\n"
    "  tickets FROM TO   remaining tickets online (12306), with exit codes for no\n"
    "                    answer (1) and refused (3) (wexur-cli tickets --help)\n"
    "                      wexur-cli tickets 北京 上海 --date 12.20\n"
    "  fares TRAIN FROM TO  the fares of one train online (wexur-cli fares --help)\n"
    "                      wexur-cli fares G1 北京南 上海 --date 12.20\n"
    "  info              version, base date and table sizes of the timetable\n"
    "                      wexur-cli info\n"
    "  --version         the version of wexur-cli and of its built-in timetable\n"
    "\n"
    "Options (zz, cc, cz, and transfer with --via):\n"
    "  --filter CODE     All, SF (origin), ZD (terminus), SFZD, GLC (passing), D, G,\n"
    "                    DG, Z, TK\n"
    "                      wexur-cli zz 北京 上海 --filter G\n"
    "  --exact           exact station names (no other stations of the city)\n"
    "                      wexur-cli zz 北京 上海 --exact\n"
    "  --date M.d        keep trains running that day\n"
    "                      wexur-cli cz 北京 --date 10.18\n"
    "  --sort FIELD:DIR  sort by a column (车次 始发站 终点站 列车类型 发站 发时 到站\n"
    "                    到时 里程 历时 硬座 软座 硬卧中, or its number 1-13), DIR UP or DOWN\n"
    "                      wexur-cli zz 北京 上海 --sort 里程:UP\n"
    "Timetable (every command):\n"
    "  --timetable FILE  load a timetable resource file (as ttpack builds it)\n"
    "                    instead of the built-in timetable\n"
    "                      wexur-cli info --timetable timetable-2019.res\n"
    "Output:\n"
    "  --format tsv      one row per line, 14 fields joined by TAB (default when\n"
    "                    output is not a terminal); one change station per line,\n"
    "                    its nine fields joined by TAB\n"
    "  --format text     an aligned table with a last line 查询结果：N (default on a\n"
    "                    terminal); for change stations a last line 共找到N个中转站\n"
    "                      wexur-cli cc G1 --format text\n"
    "  --gbk             write GBK instead of UTF-8; input arguments are UTF-8 either way\n"
    "                      wexur-cli cz 上海 --gbk > shanghai.txt\n"
    "\n"
    "Exit codes: 0 answered (also with no rows, or no change station: a message on\n"
    "stderr), 2 bad input, 1 the timetable could not be read.\n";

// Column captions of the grid, fields 1 to 14.
const char* const kCaptions[14] = {"车次", "始发站", "终点站", "列车类型", "发站", "发时", "到站",
                                   "到时", "里程", "历时", "硬座", "软座", "硬卧中", "软卧下"};

// A column of --sort: its field (1 to 13) and direction.
struct SortOrder {
  // Stays 0 until a caption or number matches; ReadSortOption refuses 0.
  int field = 0;
  std::string direction;  // "UP" or "DOWN"
};

// "FIELD:DIR" with FIELD a caption or 1..13.
SortOrder ReadSortOption(const std::string& arg) {
  // The last colon splits name from direction, so the direction is whatever follows it.
  const auto colon = arg.rfind(':');
  if (colon == std::string::npos) throw UsageError("--sort takes FIELD:UP or FIELD:DOWN, not " + Quoted(arg));
  // Captions may be given as the headers spell them ("车  次"): blanks do not count.
  std::string name;
  // Removes only ASCII spaces from the name, so "车  次" becomes "车次" and then matches the caption.
  for (char c : arg.substr(0, colon))
    if (c != ' ') name += c;
  SortOrder order;
  // Case matters: "up" is refused.
  order.direction = arg.substr(colon + 1);
  if (order.direction != "UP" && order.direction != "DOWN")
    throw UsageError("--sort direction must be UP or DOWN, not " + Quoted(order.direction));
  // Only fields 1 to 13 can be chosen, so 软卧下 and "14" are unknown columns. Either the caption or
  // the decimal number matches: "9" and "里程" both give field 9.
  for (int f = 1; f <= 13; ++f)
    if (name == kCaptions[f - 1] || name == std::to_string(f)) order.field = f;
  if (order.field == 0) throw UsageError("--sort: unknown column " + Quoted(name));
  return order;
}

void ApplySort(tt::ResultSet& results, const SortOrder& order) {
  // Field 9 (里程) and fields 11 to 13 sort as numbers. Every other field sorts as a string,
  // including 历时 (field 10) and the times.
  const bool numeric = order.field == 9 || order.field >= 11;
  tt::SortResults(results, order.field, order.direction, numeric ? "Float" : "Str");
}

void PrintRows(const tt::TimetableDb& db, const tt::ResultSet& results, bool text, cli::Output& out) {
  // resultCount, not the size of `rows`, bounds the rows read, so the summary count equals the
  // rows printed.
  const int n = results.resultCount;
  std::vector<std::vector<std::string>> cells;
  for (int r = 0; r < n; ++r) {
    std::vector<std::string> row;
    // All 14 fields, 软卧下 included, go through ReadableField, while sorting covers only 13.
    for (int f = 1; f <= 14; ++f) row.push_back(tt::ReadableField(db, results.rows[static_cast<std::size_t>(r)], f));
    cells.push_back(std::move(row));
  }
  PrintTable(std::vector<const char*>(std::begin(kCaptions), std::end(kCaptions)), cells, text, out,
             "查询结果：" + std::to_string(n) + "\n", 14);
}

// Column captions of the transfer list.
const char* const kTransferCaptions[tt::kTransferFields] = {"中转站",     "中转前里程", "中转后里程",
                                                            "总里程",     "中转前历时", "中转后历时",
                                                            "总历时",     "发站车数",   "到站车数"};

// The change stations as the transfer list shows them: the station through
// DisplayStationName, the figures as they are.
void PrintCandidates(const tt::TimetableDb& db, const std::vector<tt::TransferCandidate>& candidates, bool text,
                     cli::Output& out) {
  std::vector<std::vector<std::string>> cells;
  for (const auto& c : candidates) {
    // The nine texts are copied as they are, and only the station field is replaced by its display
    // name.
    cells.emplace_back(c.texts.begin(), c.texts.end());
    cells.back()[tt::kTransferStation] = tt::DisplayStationName(db, c.texts[tt::kTransferStation]);
  }
  // The station left-aligned, the figures right-aligned.
  PrintTable(std::vector<const char*>(std::begin(kTransferCaptions), std::end(kTransferCaptions)), cells, text, out,
             "共找到" + std::to_string(cells.size()) + "个中转站\n", 1);
}

// Captions of the stop list, as the station window heads its columns.
const char* const kStopCaptions[tt::kStopColumns] = {"站序", "车站", "到时", "发时", "天数",
                                                      "历时", "里程", "区间历时", "区间均速", "区间里程"};

// The stops of every train the number finds, one table per train under its
// summary line (text) or one line per stop with the train number first (tsv).
void PrintStops(const tt::TimetableDb& db, tt::ResultSet& results, tt::StopTable& stops, bool text, cli::Output& out) {
  for (int r = 0; r < results.resultCount; ++r) {
    const tt::ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    // `stops` is shared across rows and refilled for each train, so each train's cells must be
    // read from it before the next row's detail is filled. A negative train means no detail could
    // be filled, and that row prints nothing.
    const tt::TrainDetail d = tt::FillOfflineDetail(db, stops, row);
    if (d.train < 0) continue;
    std::vector<std::vector<std::string>> cells;
    // lastStop is inclusive: stops 0 through lastStop are printed.
    for (int i = 0; i <= d.lastStop; ++i) {
      std::vector<std::string> line;
      for (int c = 0; c < tt::kStopColumns; ++c) line.push_back(tt::StopColumnText(db, stops, i, c));
      cells.push_back(std::move(line));
    }
    if (text) {
      if (r > 0) std::cout << '\n';
      // The summary line mixes GBK timetable text with UTF-8 literals, each written through
      // Output's matching method. The newline goes straight to std::cout.
      out.Gbk(d.trainLine);
      out.Utf8("  全程：");
      out.Gbk(d.whole);
      std::cout << '\n';
      PrintTable(std::vector<const char*>(std::begin(kStopCaptions), std::end(kStopCaptions)), cells, true, out, "", 2);
    } else {
      // In tsv, every stop line is prefixed with the row's decoded train number, so lines from
      // several trains can be told apart.
      const std::string number = tt::DecodeStoredText(row[tt::kFieldNumber]);
      for (auto& line : cells) line.insert(line.begin(), number);
      std::vector<const char*> captions{"车次"};
      captions.insert(captions.end(), std::begin(kStopCaptions), std::end(kStopCaptions));
      PrintTable(captions, cells, false, out, "", 0);
    }
  }
}

// --filter, --exact, --date and --sort, read before the timetable loads.
struct RowOptions {
  // "All" means no filter code.
  std::string filter = "All";
  bool exact = false;
  // Empty when --date is absent, which means no running-day filter.
  std::string date;
  std::optional<SortOrder> sort;
  // Lets transfer without --via refuse these options.
  bool any = false;  // one of them was given
};

RowOptions ReadRowOptions(const CommandLine& line) {
  RowOptions r;
  if (const auto filter = line.Value("--filter")) {
    bool known = false;
    // Only the codes in tt::kFilterCodes are accepted.
    for (auto code : tt::kFilterCodes) known = known || code == *filter;
    if (!known) throw UsageError("unknown filter " + Quoted(*filter));
    r.filter = *filter;
  }
  r.exact = line.Has("--exact");
  // DateOption checks the M.d form and throws on anything else; an absent --date leaves the string
  // empty.
  r.date = cli::DateOption(line).value_or("");
  if (const auto sort = line.Value("--sort")) r.sort = ReadSortOption(*sort);
  r.any = line.Has("--filter") || line.Has("--exact") || line.Has("--date") || line.Has("--sort");
  return r;
}

// The display filter and the sort of --filter, --exact, --date and --sort on
// the rows of an answer (savedResults holds the answer).
void FilterAndSort(const tt::TimetableDb& db, tt::ResultSet& results, const RowOptions& o, tt::PanelMode mode,
                   const std::string& from, const std::string& to) {
  tt::ResultFilterOptions f;
  f.code = o.filter;
  f.exact = o.exact;
  f.mode = mode;
  f.fromStation = from;
  f.toStation = to;
  f.runningDay = o.date;
  // A train-number query with filter All and no date skips the filter entirely, so --exact alone
  // changes nothing there. Every other mode always goes through ApplyResultFilter.
  if (mode != tt::PanelMode::kTrainNumber || o.filter != "All" || !o.date.empty())
    tt::ApplyResultFilter(db, results, f);
  // The sort runs after filtering, so only the kept rows are ordered.
  if (o.sort) ApplySort(results, *o.sort);
}

// The change station of --via, as the list of change stations names it:
// one of them, else a usage error that says why.
std::string ChangeStation(const tt::TimetableDb& db, const std::string& viaUtf8, const tt::PanelQuery& q,
                          const std::vector<tt::TransferCandidate>& candidates) {
  // A name of only blanks trims to empty and is refused before any lookup.
  const std::string via = tt::TrimPanelText(cli::ArgumentToGbk(viaUtf8));
  if (via.empty()) throw UsageError("--via needs a station name");
  // The list merges all stations of the capital into 北京 and shows the
  // display names.
  for (const auto& c : candidates) {
    const std::string& name = c.texts[tt::kTransferStation];
    // Either the listed name or its display name matches, and the listed form is returned; that
    // form is what BuildTransferLegs receives.
    if (via == name || via == tt::DisplayStationName(db, name)) return name;
  }
  // No candidate matched, so what follows only chooses the message. In order: a station of either
  // end, an unknown station, or a real station that is not a change station of this journey.
  const std::string internal = tt::InternalStationName(db, via);
  if (tt::TypedPlace(db, q.from).Contains(internal) || tt::TypedPlace(db, q.to).Contains(internal))
    throw UsageError("--via takes a change station other than both ends, not " + Quoted(viaUtf8));
  if (!tt::StationExists(db, internal)) throw UsageError("--via: no station " + Quoted(viaUtf8));
  // This path always throws; ChangeStation returns only a matched candidate's name.
  throw UsageError("--via: " + Quoted(viaUtf8) + " is no change station of this journey (wexur-cli transfer " +
                   tt::GbkToUtf8(q.from) + " " + tt::GbkToUtf8(q.to) + " lists them)");
}

// transfer FROM TO [--via STATION]
int RunTransfer(const CommandLine& line) {
  // Row options are read and checked before the timetable loads, so a bad --sort or --date fails
  // without loading.
  const RowOptions rowOptions = ReadRowOptions(line);
  const auto viaUtf8 = line.Value("--via");
  // Without --via the change-station list is printed, and these row options do not act on it.
  if (!viaUtf8 && rowOptions.any) throw UsageError("transfer without --via takes only --format, --gbk and --timetable");
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  // args holds exactly two entries, because ReadCommandLine enforced transfer's count of 2 to 2.
  q.from = cli::ArgumentToGbk(line.args[0]);
  q.to = cli::ArgumentToGbk(line.args[1]);
  tt::TimetableDb db;
  // A timetable that cannot be read gives exit code 1.
  if (!LoadTimetable(db, line.Value("--timetable"))) return 1;
  cli::Output out(line.Has("--gbk"));
  // A failed input check prints its GBK message as UTF-8 and exits with 2.
  const tt::PanelInputCheck check = tt::CheckPanelInput(db, q);
  if (check.error != tt::PanelInputError::kNone) {
    std::cerr << tt::GbkToUtf8(check.message) << '\n';
    return 2;
  }
  tt::TransferStations found = tt::FindTransferStations(db, q.from, q.to);
  if (!viaUtf8) {
    // No change station is still an answer: exit 0, with the message on stderr.
    if (found.candidates.empty()) {
      std::cerr << "两地间没有可以直接中转的车站。\n";
      return 0;
    }
    // Sorted by total time so the shortest journey comes first. The --via path uses the list
    // unsorted, since only membership matters there.
    tt::SortTransferCandidates(found.candidates, tt::kTransferTimeTotal);
    PrintCandidates(db, found.candidates, line.TextOutput(), out);
    return 0;
  }
  const std::string via = ChangeStation(db, *viaUtf8, q, found.candidates);
  tt::ResultSet results;
  tt::StopTable stops;
  results.resultCount = tt::BuildTransferLegs(db, results, stops, q.from, q.to, via);
  // The legs are shown in the grid as a station-to-station answer from FROM
  // to TO, and the display filter works on them as on any answer.
  if (results.resultCount > 0) tt::CopyToSavedResults(results);
  FilterAndSort(db, results, rowOptions, tt::PanelMode::kBetweenStations, q.from, q.to);
  PrintRows(db, results, line.TextOutput(), out);
  return 0;
}

int RunInfo(const CommandLine& line) {
  // The station and fare counts are container sizes, and the train count comes from TrainCount().
  tt::TimetableDb db;
  if (!LoadTimetable(db, line.Value("--timetable"))) return 1;
  cli::Output out(line.Has("--gbk"));
  out.Utf8("版本：");
  out.Gbk(db.versionText);
  out.Utf8("\n起始日期：");
  out.Gbk(db.baseDate);
  out.Utf8("\n车站：" + std::to_string(db.stations.size()) + "\n车次：" + std::to_string(db.TrainCount()) +
           "\n票价条目：" + std::to_string(db.fares.size()) + "\n");
  return 0;
}

int RunRecords(const CommandLine& line) {
  const std::string& mode = line.args[0];
  // The mode must be exactly one character from '1' to '7', so "01" or "8" are refused before any
  // loading.
  if (mode.size() != 1 || mode[0] < '1' || mode[0] > '7') throw UsageError("records takes one mode, 1 to 7");
  tt::TimetableDb db;
  if (!LoadTimetable(db, line.Value("--timetable"))) return 1;
  cli::Output out(line.Has("--gbk"));
  tt::ResultSet results;
  tt::StopTable stops;
  tt::RunRecordsQuery(db, results, stops, mode);
  PrintRows(db, results, line.TextOutput(), out);
  return 0;
}

// zz, cc, cz and stops: a query of the panel, its rows or (stops) the stops
// of its trains.
int RunPanelCommand(const CommandLine& line, tt::PanelMode mode, bool stopList) {
  const RowOptions rowOptions = ReadRowOptions(line);
  tt::PanelQuery q;
  q.mode = mode;
  // The table fixes the argument count: two for zz, one for cc, cz and stops.
  if (mode == tt::PanelMode::kBetweenStations) {
    q.from = cli::ArgumentToGbk(line.args[0]);
    q.to = cli::ArgumentToGbk(line.args[1]);
  } else if (mode == tt::PanelMode::kTrainNumber) {
    q.number = cli::ArgumentToGbk(line.args[0]);
  } else {
    q.station = cli::ArgumentToGbk(line.args[0]);
  }
  tt::TimetableDb db;
  if (!LoadTimetable(db, line.Value("--timetable"))) return 1;
  cli::Output out(line.Has("--gbk"));
  const tt::PanelInputCheck check = tt::CheckPanelInput(db, q);
  if (check.error != tt::PanelInputError::kNone) {
    std::cerr << tt::GbkToUtf8(check.message) << '\n';
    return 2;
  }
  tt::ResultSet results;
  tt::StopTable stops;
  tt::RunPanelQuery(db, results, stops, q);
  // The stops command's table declares no row options, so its train list is printed unfiltered and
  // unsorted.
  if (stopList) {
    PrintStops(db, results, stops, line.TextOutput(), out);
    return 0;
  }
  // A station query filters with the station as both ends; the other modes pass q.from and q.to,
  // which only zz sets here.
  const std::string& from = q.mode == tt::PanelMode::kStation ? q.station : q.from;
  const std::string& to = q.mode == tt::PanelMode::kStation ? q.station : q.to;
  FilterAndSort(db, results, rowOptions, q.mode, from, to);
  PrintRows(db, results, line.TextOutput(), out);
  return 0;
}

// Every command, its arguments and its options, in one table.
const std::vector<CommandSpec>& Commands() {
  using cli::OptionSpec;
  // Shared by zz, cc and cz, and with --via added by transfer. They are built on every call but
  // read only on the first, when the static table is initialized.
  const std::vector<OptionSpec> rowOptions = {{"--filter", true}, {"--exact", false}, {"--date", true}, {"--sort", true}};
  std::vector<OptionSpec> transferOptions = rowOptions;
  transferOptions.push_back({"--via", true});
  // Static, because CommandLine::command and UsageError::command point into this table after
  // Commands returns. The trailing {} leaves help empty, so the general help covers these
  // commands.
  static const std::vector<CommandSpec> commands = {
      {"zz", 2, 2, "two stations: FROM TO", rowOptions,
       [](const CommandLine& l) { return RunPanelCommand(l, tt::PanelMode::kBetweenStations, false); }, {}},
      {"cc", 1, 1, "one train number", rowOptions,
       [](const CommandLine& l) { return RunPanelCommand(l, tt::PanelMode::kTrainNumber, false); }, {}},
      {"cz", 1, 1, "one station", rowOptions,
       [](const CommandLine& l) { return RunPanelCommand(l, tt::PanelMode::kStation, false); }, {}},
      {"stops", 1, 1, "one train number", {},
       [](const CommandLine& l) { return RunPanelCommand(l, tt::PanelMode::kTrainNumber, true); }, {}},
      {"records", 1, 1, "one mode, 1 to 7", {}, &RunRecords, {}},
      {"transfer", 2, 2, "two stations: FROM TO", transferOptions, &RunTransfer, {}},
      cli::PlanCommand(),
      cli::TicketsCommand(),
      cli::FaresCommand(),
      {"info", 0, 0, "no argument", {}, &RunInfo, {}},
  };
  return commands;
}

int Run(int argc, char** argv) {
  // argv[0], the program name, is skipped when present, and argc 0 gives an empty list.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = cli::ReadCommandLine(arguments, Commands());
  // --help is answered before the command is checked or run, with the command's own help when it
  // has one, else the general help.
  if (line.help) {
    std::cout << (line.command && !line.command->help.empty() ? line.command->help : std::string_view(kHelp));
    return 0;
  }
  // With no command word, the help goes to stderr with exit code 2, as for a usage error.
  if (!line.command) {
    std::cerr << kHelp;
    return 2;
  }
  try {
    // A UsageError thrown without a command, as ReadSortOption's are, gets the running command
    // attached before rethrowing. main can then point to that command's --help.
    return line.command->run(line);
  } catch (UsageError& e) {
    if (!e.command) e.command = line.command;
    throw;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --version is checked before any parsing, so it needs no command word.
  if (tt::AsksForVersion(argc, argv)) return tt::PrintVersion("wexur-cli");
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "wexur-cli: " << e.what() << '\n';
    if (e.command && !e.command->help.empty())
      std::cerr << "(wexur-cli " << e.command->name << " --help lists the options)\n";
    else
      std::cerr << "(wexur-cli --help lists the commands)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "wexur-cli: " << e.what() << '\n';
    return 1;
  }
}
