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

#include "plan_cmd.h"
#include "timetable_file.h"
#include "query/dispatch.h"
#include "query/detail.h"
#include "query/filter.h"
#include "query/sort.h"
#include "query/transfer.h"
#include "timetable/gbk.h"
#include "timetable/results.h"
#include "timetable/places.h"

namespace {

using cli::LoadTimetable;
using cli::Quoted;

const char kHelp[] =
    "wexur-cli — 离线列车时刻表查询 / offline timetable queries\n"
    "\n"
    "Commands:\n"
    "  zz FROM TO        trains from one station or city to another\n"
    "                      wexur-cli zz 北京 上海\n"
    "  cc NUMBER         the trains of a train number (fuzzy: 1461 finds K1461)\n"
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
    "  info              version, base date and table sizes of the timetable\n"
    "                      wexur-cli info\n"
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

struct Options {
  std::string command;
  std::vector<std::string> args;
  std::string filter = "All";
  bool exact = false;
  std::string date;
  std::optional<std::string> sort;
  std::optional<std::string> format;
  std::optional<std::string> via;
  std::optional<std::string> timetable;
  bool gbk = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Options ParseArgs(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) {
      if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
      return std::string(argv[++i]);
    };
    if (a == "--help" || a == "-h") o.command = "help";
    else if (a == "--filter") o.filter = value("--filter");
    else if (a == "--exact") o.exact = true;
    else if (a == "--date") o.date = value("--date");
    else if (a == "--sort") o.sort = value("--sort");
    else if (a == "--format") o.format = value("--format");
    else if (a == "--gbk") o.gbk = true;
    else if (a == "--via") o.via = value("--via");
    else if (a == "--timetable") o.timetable = value("--timetable");
    else if (a.size() > 2 && a.compare(0, 2, "--") == 0) throw UsageError("unknown option " + Quoted(a));
    else if (o.command.empty()) o.command = a;
    else o.args.push_back(a);
  }
  return o;
}

// Arguments arrive as UTF-8; the core works on GBK.
std::string ArgToGbk(const std::string& utf8) {
  std::string out;
  if (!tt::Utf8ToGbk(utf8, out)) throw UsageError("not a GBK text: " + Quoted(utf8));
  return out;
}

class Output {
 public:
  explicit Output(bool gbk) : gbk_(gbk) {}
  // Writes a GBK text in the chosen output encoding.
  void Gbk(std::string_view s) {
    if (gbk_) std::cout << s;
    else std::cout << tt::GbkToUtf8(s);
  }
  // Writes a UTF-8 literal in the chosen output encoding.
  void Utf8(std::string_view s) {
    if (gbk_) std::cout << tt::Utf8ToGbkLossy(s);
    else std::cout << s;
  }

 private:
  bool gbk_;
};

// "M.d" of a day some year has: 2.29 is taken, 2.30 and 4.31 are not.
bool ParseMonthDay(const std::string& s) {
  static constexpr int kDaysIn[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int m = 0, d = 0;
  char dot = 0, extra = 0;
  if (std::sscanf(s.c_str(), "%d%c%d%c", &m, &dot, &d, &extra) != 3 || dot != '.') return false;
  return m >= 1 && m <= 12 && d >= 1 && d <= kDaysIn[m - 1] && std::to_string(m) + "." + std::to_string(d) == s;
}

// "FIELD:DIR" with FIELD a caption or 1..13.
void ApplySort(tt::ResultSet& results, const std::string& arg) {
  const auto colon = arg.rfind(':');
  if (colon == std::string::npos) throw UsageError("--sort takes FIELD:UP or FIELD:DOWN, not " + Quoted(arg));
  // Captions may be given as the headers spell them ("车  次"): blanks do not count.
  std::string name;
  for (char c : arg.substr(0, colon))
    if (c != ' ') name += c;
  const std::string dir = arg.substr(colon + 1);
  if (dir != "UP" && dir != "DOWN") throw UsageError("--sort direction must be UP or DOWN, not " + Quoted(dir));
  int field = 0;
  for (int f = 1; f <= 13; ++f)
    if (name == kCaptions[f - 1] || name == std::to_string(f)) field = f;
  if (field == 0) throw UsageError("--sort: unknown column " + Quoted(name));
  const bool numeric = field == 9 || field >= 11;
  tt::SortResults(results, field, dir, numeric ? "Float" : "Str");
}

// Rows of GBK cells: TAB-separated lines, or an aligned table under its
// captions followed by `lastLine`. Columns from `rightFrom` on are aligned
// to the right. GBK byte length is the width on a terminal: two columns for
// a Chinese character.
void PrintTable(const std::vector<const char*>& captionsUtf8, const std::vector<std::vector<std::string>>& cells,
                bool text, Output& out, const std::string& lastLineUtf8, std::size_t rightFrom) {
  const std::size_t n = captionsUtf8.size();
  if (!text) {
    for (const auto& row : cells) {
      for (std::size_t f = 0; f < n; ++f) {
        if (f) std::cout << '\t';
        out.Gbk(row[f]);
      }
      std::cout << '\n';
    }
    return;
  }
  std::vector<std::string> captions;
  std::vector<std::size_t> width(n);
  for (std::size_t f = 0; f < n; ++f) {
    captions.push_back(tt::Utf8ToGbkLossy(captionsUtf8[f]));
    width[f] = captions.back().size();
  }
  for (const auto& row : cells)
    for (std::size_t f = 0; f < n; ++f) width[f] = std::max(width[f], row[f].size());
  auto line = [&](const std::vector<std::string>& row) {
    std::string s;
    for (std::size_t f = 0; f < n; ++f) {
      const std::string pad(width[f] - row[f].size(), ' ');
      if (f >= rightFrom) {
        s += "  " + pad + row[f];
      } else {
        s += row[f];
        if (f + 1 < n) s += pad + "  ";
      }
    }
    out.Gbk(s);
    std::cout << '\n';
  };
  line(captions);
  for (const auto& row : cells) line(row);
  out.Utf8(lastLineUtf8);
}

void PrintRows(const tt::TimetableDb& db, const tt::ResultSet& results, bool text, Output& out) {
  const int n = results.resultCount;
  std::vector<std::vector<std::string>> cells;
  for (int r = 0; r < n; ++r) {
    std::vector<std::string> row;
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
                     Output& out) {
  std::vector<std::vector<std::string>> cells;
  for (const auto& c : candidates) {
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
void PrintStops(const tt::TimetableDb& db, tt::ResultSet& results, tt::StopTable& stops, bool text, Output& out) {
  for (int r = 0; r < results.resultCount; ++r) {
    const tt::ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    const tt::TrainDetail d = tt::FillOfflineDetail(db, stops, row);
    if (d.train < 0) continue;
    std::vector<std::vector<std::string>> cells;
    for (int i = 0; i <= d.lastStop; ++i) {
      std::vector<std::string> line;
      for (int c = 0; c < tt::kStopColumns; ++c) line.push_back(tt::StopColumnText(db, stops, i, c));
      cells.push_back(std::move(line));
    }
    if (text) {
      if (r > 0) std::cout << '\n';
      out.Gbk(d.trainLine);
      out.Utf8("  全程：");
      out.Gbk(d.whole);
      std::cout << '\n';
      PrintTable(std::vector<const char*>(std::begin(kStopCaptions), std::end(kStopCaptions)), cells, true, out, "", 2);
    } else {
      const std::string number = tt::DecodeStoredText(row[tt::kFieldNumber]);
      for (auto& line : cells) line.insert(line.begin(), number);
      std::vector<const char*> captions{"车次"};
      captions.insert(captions.end(), std::begin(kStopCaptions), std::end(kStopCaptions));
      PrintTable(captions, cells, false, out, "", 0);
    }
  }
}

// The display filter and the sort of --filter, --exact, --date and --sort on
// the rows of an answer (savedResults holds the answer).
void FilterAndSort(const tt::TimetableDb& db, tt::ResultSet& results, const Options& o, tt::PanelMode mode,
                   const std::string& from, const std::string& to) {
  tt::ResultFilterOptions f;
  f.code = o.filter;
  f.exact = o.exact;
  f.mode = mode;
  f.fromStation = from;
  f.toStation = to;
  f.runningDay = o.date;
  if (mode != tt::PanelMode::kTrainNumber || o.filter != "All" || !o.date.empty())
    tt::ApplyResultFilter(db, results, f);
  if (o.sort) ApplySort(results, *o.sort);
}

// transfer FROM TO [--via STATION]
int RunTransfer(const tt::TimetableDb& db, const Options& o, bool text, Output& out) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = ArgToGbk(o.args[0]);
  q.to = ArgToGbk(o.args[1]);
  const tt::PanelInputCheck check = tt::CheckPanelInput(db, q);
  if (check.error != tt::PanelInputError::kNone) {
    std::cerr << tt::GbkToUtf8(check.message) << '\n';
    return 2;
  }
  if (!o.via) {
    tt::TransferStations found = tt::FindTransferStations(db, q.from, q.to);
    if (found.candidates.empty()) {
      std::cerr << "两地间没有可以直接中转的车站。\n";
      return 0;
    }
    tt::SortTransferCandidates(found.candidates, tt::kTransferTimeTotal);
    PrintCandidates(db, found.candidates, text, out);
    return 0;
  }
  // The change station is taken as the list shows it, not checked against
  // the station names: the list merges all stations of the capital into 北京.
  const std::string via = tt::TrimPanelText(ArgToGbk(*o.via));
  if (via.empty()) throw UsageError("--via needs a station name");
  tt::ResultSet results;
  tt::StopTable stops;
  results.resultCount = tt::BuildTransferLegs(db, results, stops, q.from, q.to, via);
  // The legs are shown in the grid as a station-to-station answer from FROM
  // to TO, and the display filter works on them as on any answer.
  if (results.resultCount > 0) tt::CopyToSavedResults(results);
  FilterAndSort(db, results, o, tt::PanelMode::kBetweenStations, q.from, q.to);
  PrintRows(db, results, text, out);
  return 0;
}

int Run(int argc, char** argv) {
  Options o = ParseArgs(argc, argv);
  if (o.command == "help") {
    std::cout << kHelp;
    return 0;
  }
  if (o.command.empty()) {
    std::cerr << kHelp;
    return 2;
  }
  const bool text = o.format ? *o.format == "text" : isatty(STDOUT_FILENO) != 0;
  if (o.format && *o.format != "text" && *o.format != "tsv") throw UsageError("--format is tsv or text");
  bool knownFilter = false;
  for (auto code : tt::kFilterCodes) knownFilter = knownFilter || code == o.filter;
  if (!knownFilter) throw UsageError("unknown filter " + Quoted(o.filter));
  if (!o.date.empty() && !ParseMonthDay(o.date))
    throw UsageError("--date takes a day of the year as M.d, such as 10.18, not " + Quoted(o.date));
  if (o.command == "transfer") {
    if (o.args.size() != 2) throw UsageError("transfer takes two stations: FROM TO");
    if (!o.via && (o.filter != "All" || o.exact || !o.date.empty() || o.sort))
      throw UsageError("transfer without --via takes only --format and --gbk");
  } else if (o.via) {
    throw UsageError("--via belongs to transfer");
  }

  tt::TimetableDb db;
  if (!LoadTimetable(db, o.timetable)) return 1;
  Output out(o.gbk);

  if (o.command == "info") {
    out.Utf8("版本：");
    out.Gbk(db.versionText);
    out.Utf8("\n起始日期：");
    out.Gbk(db.baseDate);
    out.Utf8("\n车站：" + std::to_string(db.stations.size()) + "\n车次：" + std::to_string(db.TrainCount()) +
             "\n票价条目：" + std::to_string(db.fares.size()) + "\n");
    return 0;
  }

  if (o.command == "transfer") return RunTransfer(db, o, text, out);

  tt::ResultSet results;
  tt::StopTable stops;
  if (o.command == "records") {
    if (o.args.size() != 1 || o.args[0].size() != 1 || o.args[0][0] < '1' || o.args[0][0] > '7')
      throw UsageError("records takes one mode, 1 to 7");
    tt::RunRecordsQuery(db, results, stops, o.args[0]);
    PrintRows(db, results, text, out);
    return 0;
  }

  tt::PanelQuery q;
  const bool stopList = o.command == "stops";
  if (stopList && o.args.size() == 1) {
    if (o.filter != "All" || o.exact || !o.date.empty() || o.sort)
      throw UsageError("stops takes only --format and --gbk");
    q.mode = tt::PanelMode::kTrainNumber;
    q.number = ArgToGbk(o.args[0]);
  } else if (o.command == "zz" && o.args.size() == 2) {
    q.mode = tt::PanelMode::kBetweenStations;
    q.from = ArgToGbk(o.args[0]);
    q.to = ArgToGbk(o.args[1]);
  } else if (o.command == "cc" && o.args.size() == 1) {
    q.mode = tt::PanelMode::kTrainNumber;
    q.number = ArgToGbk(o.args[0]);
  } else if (o.command == "cz" && o.args.size() == 1) {
    q.mode = tt::PanelMode::kStation;
    q.station = ArgToGbk(o.args[0]);
  } else {
    throw UsageError("unknown command or wrong number of arguments: " + Quoted(o.command));
  }
  const tt::PanelInputCheck check = tt::CheckPanelInput(db, q);
  if (check.error != tt::PanelInputError::kNone) {
    std::cerr << tt::GbkToUtf8(check.message) << '\n';
    return 2;
  }
  tt::RunPanelQuery(db, results, stops, q);
  if (stopList) {
    PrintStops(db, results, stops, text, out);
    return 0;
  }

  const std::string& from = q.mode == tt::PanelMode::kStation ? q.station : q.from;
  const std::string& to = q.mode == tt::PanelMode::kStation ? q.station : q.to;
  FilterAndSort(db, results, o, q.mode, from, to);
  PrintRows(db, results, text, out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (cli::IsPlanCommand(argc, argv)) return cli::RunPlan(argc, argv);
  try {
    return Run(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "wexur-cli: " << e.what() << "\n(wexur-cli --help lists the commands)\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "wexur-cli: " << e.what() << '\n';
    return 1;
  }
}
