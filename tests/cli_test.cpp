// wexur-cli end to end, on the timetable built into it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_run.h"
#include "test_util.h"
#include "timetable/resource.h"

namespace {

using testutil::Cli;
using testutil::CliRun;

// Keeps empty fields between separators but not one after a final separator. For example, "a\n"
// gives {"a"}, "a\n\nb" gives {"a", "", "b"}, and an empty text gives no field, so a program's
// trailing newline adds no line.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    const std::size_t p = s.find(sep, start);
    if (p == std::string::npos) {
      if (start < s.size()) out.push_back(s.substr(start));
      break;
    }
    out.push_back(s.substr(start, p - start));
    start = p + 1;
  }
  return out;
}

TEST(Cli, StationToStationAsTabSeparatedRows) {
  const CliRun r = Cli("zz 北京 上海");
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Split(r.out, '\n');
  // This pair has more than ten rows, and each must have 14 cells.
  ASSERT_GT(lines.size(), 10u);
  std::string previous;
  for (const auto& line : lines) {
    const auto f = Split(line, '\t');
    ASSERT_EQ(f.size(), 14u) << line;
    // Times are compared as text, which gives their time order only because they have one fixed
    // width, as "07:00" and "11:29" do.
    EXPECT_GE(f[5], previous) << "sorted by departure time";
    previous = f[5];
    // rfind at position 0 tests for a prefix: field 4 must start with 北京 and field 6 with 上海.
    EXPECT_EQ(f[4].rfind("北京", 0), 0u) << line;
    EXPECT_EQ(f[6].rfind("上海", 0), 0u) << line;  // 上海, 上海虹桥, 上海南 ...
  }
}

// A command line refused as bad input: exit code 2, a message on standard
// error, nothing on standard output.
struct Refused {
  // The whole command line after the program name, handed to the shell as it stands.
  std::string args;
  const char* message;  // a piece of the message
};

// Each case is checked on its own: exit code 2, the piece in standard error, and nothing on
// standard output.
void ExpectRefused(const std::vector<Refused>& cases) {
  for (const Refused& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

// The shell hands ' ' and ' 北京 ' over as single arguments with their spaces. A name of spaces
// alone counts as empty, and ' 北京 ' counts as the same name as 北京.
TEST(Cli, InputErrorsGoToStandardErrorWithCode2) {
  ExpectRefused({
      {"zz 北京 火星站", "【到站】站名输入错误。"},
      {"zz ' ' 上海", "【发站】内容不能为空。"},
      {"zz 北京 ' 北京 '", "【发站】、【到站】站名重复。"},
      {"cc ' '", "【车次】内容不能为空。"},
      {"cz 火星站", "【站名】输入错误。"},
      {"records 9", "records takes one mode"},
      {"zz 北京 上海 --filter XX", "unknown filter"},
  });
}

// The text form: a heading, one line per train, the count last. Each query
// finds trains, so the count says how many rows came before it.
TEST(Cli, TextFormatEndsWithTheCount) {
  for (const char* query : {"cc G1", "zz 北京 上海", "cz 拉萨"}) {
    const CliRun r = Cli(std::string(query) + " --format text");
    ASSERT_EQ(r.code, 0) << query << "\n" << r.err;
    const auto lines = Split(r.out, '\n');
    ASSERT_GE(lines.size(), 3u) << query << ": a heading, at least one train, the count";
    EXPECT_EQ(lines.front().rfind("车次", 0), 0u) << query;
    // The heading is the first line and the count the last, so the count must equal the number of
    // lines between them.
    EXPECT_EQ(lines.back(), "查询结果：" + std::to_string(lines.size() - 2)) << query;
  }
}

TEST(Cli, StopsOfATrain) {
  const CliRun r = Cli("stops Z1");
  ASSERT_EQ(r.code, 0);
  const auto lines = Split(r.out, '\n');
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = Split(lines[i], '\t');
    // Eleven cells per stop. Cell 1 is the stop's number, counting from 1 down the lines.
    ASSERT_EQ(f.size(), 11u);
    EXPECT_EQ(f[0], "Z1");
    EXPECT_EQ(f[1], std::to_string(i + 1));
  }
}

TEST(Cli, NoChangeStationIsSaidOnStandardError) {
  const CliRun r = Cli("transfer 丹霞山 日喀则");
  // Finding no change station is not an error: exit code 0, nothing on standard output, and the
  // message on standard error.
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("两地间没有可以直接中转的车站。"), std::string::npos) << r.err;
  const CliRun same = Cli("transfer 北京 北京");
  EXPECT_EQ(same.code, 2);  // the same station twice is an input error
}

TEST(Cli, GbkOutputOnRequest) {
  const CliRun r = Cli("cz 汉口 --gbk");
  ASSERT_EQ(r.code, 0);
  // The output must hold testutil::G("汉口") and must not hold the name as it is written in this
  // source.
  EXPECT_NE(r.out.find(testutil::G("汉口")), std::string::npos);
  EXPECT_EQ(r.out.find("汉口"), std::string::npos);
}

// A file written for one test, removed at its end.
class TempFile {
 public:
  // The process id in the name keeps the files of parallel test processes apart. When fopen fails
  // nothing is written, and the test finds no file at that path.
  TempFile(const std::string& name, const std::string& bytes)
      : path_(::testing::TempDir() + "wexur_cli_" + std::to_string(getpid()) + "_" + name) {
    FILE* f = fopen(path_.c_str(), "wb");
    if (f) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      fclose(f);
    }
  }
  // Removes the file when the object goes out of scope, including when an assertion ends the test
  // early.
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Sections are separated by "#" lines. The test below reads back its version, its start line, two
// stations, one train and four fare entries.
const char kSmallTimetable[] = "t-small\n#\n2023-12-15\n#\n北京 BJ\n上海 SH\n#\n"
                               "G1|高速动车|Q|北京 09:00 09:00 0 上海 13:00 13:00 1318|00000\n#\n553|933|||\n";

TEST(Cli, TimetableFileInsteadOfTheBuiltInOne) {
  const std::string good = testutil::PackReadable(kSmallTimetable);
  std::string flipped = good;
  // Flipping a bit of the middle byte or of the last byte, or cutting the last byte off, each make
  // the file unreadable, as do a packed empty text, a packed "#" text and 100 zero bytes.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
  std::string checksum = good;
  checksum.back() = static_cast<char>(checksum.back() ^ 0x01);
  // Only the first loads.
  const TempFile files[] = {
      {"good.res", good},
      {"checksum.res", checksum},
      {"flipped.res", flipped},
      {"short.res", good.substr(0, good.size() - 1)},
      {"n0.res", tt::PackResource("")},
      {"zeros.res", std::string(100, '\0')},
      {"hash.res", tt::PackResource("#")},
  };
  const CliRun ok = Cli("info --timetable '" + files[0].Path() + "'");
  ASSERT_EQ(ok.code, 0) << ok.err;
  // The exact output: the version and start line as written in the text, two stations, one train
  // and four fare entries.
  EXPECT_EQ(ok.out, "版本：t-small\n起始日期：2023-12-15\n车站：2\n车次：1\n票价条目：4\n");
  const CliRun zz = Cli("zz 北京 上海 --timetable '" + files[0].Path() + "'");
  ASSERT_EQ(zz.code, 0) << zz.err;
  // A single row, for the only train, G1.
  EXPECT_EQ(Split(zz.out, '\n').size(), 1u);
  EXPECT_EQ(Split(zz.out, '\t')[0], "G1");

  // A path that is never created heads the list, followed by every file except the first.
  std::vector<std::string> bad = {::testing::TempDir() + "no_such_timetable.res"};
  for (std::size_t i = 1; i < std::size(files); ++i) bad.push_back(files[i].Path());
  for (const std::string& path : bad) {
    const CliRun r = Cli("zz 北京 上海 --timetable '" + path + "'");
    EXPECT_EQ(r.code, 1) << path;
    EXPECT_TRUE(r.out.empty()) << path;
    // The message quotes the path exactly as it was given.
    EXPECT_NE(r.err.find("the timetable could not be read: \"" + path + "\""), std::string::npos) << r.err;
  }
}

// Files that are no timetable are refused with exit code 1, naming the file
// and the reason, before they are read whole or inflated.
TEST(Cli, HostileTimetableFilesAreRefusedNamingTheFile) {
  const std::string good = testutil::PackReadable(kSmallTimetable);
  // 4 MB after a header announcing 4 GiB of text.
  std::string bomb = std::string("\xFF\xFF\xFF\xFF\x78\x9C", 6) + std::string(4u << 20, '\x55');
  const TempFile files[] = {{"bomb.res", bomb}, {"appended.res", good}};
  // Grows the copy of the good file past 4 GiB without writing the new bytes. The expected reason
  // shows the size is refused before the file is read.
  truncate(files[1].Path().c_str(), static_cast<off_t>(good.size() + (std::uint64_t{4} << 30)));
  const TempFile folder("folder.res", "");
  // The TempFile only reserves a unique path: its file is removed and a directory is made in its
  // place, which rmdir removes at the end.
  std::remove(folder.Path().c_str());
  ASSERT_EQ(mkdir(folder.Path().c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/dev/zero", "is no timetable resource"},
      {files[0].Path(), "announces 4294967295 bytes"},
      {files[1].Path(), "is larger than 64 MB"},
      {folder.Path(), "is a directory"},
      {"/", "is a directory"},
  };
  for (const Case& c : cases) {
    // A command that only loads and one that queries must refuse each file in the same way.
    for (const char* command : {"info", "plan 北京 上海"}) {
      const CliRun r = Cli(std::string(command) + " --timetable '" + c.path + "'");
      EXPECT_EQ(r.code, 1) << c.path;
      EXPECT_TRUE(r.out.empty()) << c.path;
      EXPECT_NE(r.err.find("the timetable could not be read: \"" + c.path + "\": "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
  }
  rmdir(folder.Path().c_str());
}

TEST(Cli, DatesAMonthDoesNotHaveAreRefused) {
  // Days past a month's end, month 13, a month or day of 0, and a leading zero are all refused,
  // with the argument quoted in the message.
  for (const char* day : {"2.30", "4.31", "13.1", "0.5", "2.0", "02.3"}) {
    const CliRun r = Cli(std::string("cz 北京 --date ") + day);
    EXPECT_EQ(r.code, 2) << day;
    EXPECT_NE(r.err.find(std::string("not \"") + day + "\""), std::string::npos) << r.err;
  }
  // February 29 is accepted.
  for (const char* day : {"2.29", "12.31", "1.1"}) EXPECT_EQ(Cli(std::string("cz 北京 --date ") + day).code, 0) << day;
}

TEST(Cli, UsageErrorsQuoteAShortPrintableArgument) {
  // The shell builds the argument from G, an escape byte, [31m and 60 x's.
  const CliRun r = Cli("zz 北京 上海 --filter \"$(printf 'G\\033[31m')$(printf 'x%.0s' $(seq 1 60))\"");
  EXPECT_EQ(r.code, 2);
  const std::string line = Split(r.err, '\n').at(0);
  // The escape byte is shown as \x1B. The quote keeps 40 characters of the argument (1 for G, 1
  // for the escape byte, 4 for [31m and 34 x's) and ends with an ellipsis.
  EXPECT_EQ(line, "wexur-cli: unknown filter \"G\\x1B[31m" + std::string(34, 'x') + "…\"");
  const CliRun sort = Cli("zz 北京 上海 --sort \"$(printf '站名\\n:UP')\"");
  EXPECT_EQ(sort.code, 2);
  // The newline is shown as \n. Only the text before the colon is quoted as the column, so the
  // quote holds 站名 and the newline.
  EXPECT_NE(sort.err.find("--sort: unknown column \"站名\\n\""), std::string::npos) << sort.err;
}

// The legs through a change station are rows of the grid: the display
// filter, the running day and the sort apply to them.
TEST(Cli, TransferLegsTakeFiltersDateAndSort) {
  // G1 and K2 run 甲 to 乙 (300 and 310 km), and D3 and K4 run 乙 to 丙 (150 and 160 km). K4 alone has
  // a run-day field other than Q.
  const std::string small =
      "t\n#\n2023-12-15\n#\n甲 J\n乙 Y\n丙 B\n#\n"
      "G1|高速动车|Q|甲 08:00 08:00 0 乙 09:00 09:00 300|00000\n"
      "K2|快速|Q|甲 07:00 07:00 0 乙 10:00 10:00 310|00001\n"
      "D3|动车组|Q|乙 11:00 11:00 0 丙 12:00 12:00 150|00000\n"
      "K4|快速|0000001|乙 10:30 10:30 0 丙 13:00 13:00 160|00001\n#\n"
      "100|160|||50|60|90|120|\n";
  const TempFile file("legs.res", testutil::PackReadable(small));
  const std::string base = "transfer 甲 丙 --via 乙 --timetable '" + file.Path() + "'";
  // Takes the first cell of each output line; no output gives an empty list.
  auto numbers = [](const CliRun& r) {
    std::vector<std::string> out;
    for (const auto& line : Split(r.out, '\n')) out.push_back(Split(line, '\t').at(0));
    return out;
  };
  struct Case {
    std::string options;
    std::vector<std::string> rows;
  };
  // The filters here keep the trains whose numbers begin with one of their letters. Sorting by
  // distance, descending, gives K2 310, G1 300, K4 160 and D3 150 km.
  const Case cases[] = {
      {"", {"G1", "K2", "K4", "D3"}},  // by the time at 乙: arrivals 09:00, 10:00; departures 10:30, 11:00
      {"--filter G", {"G1"}},
      {"--filter TK", {"K2", "K4"}},
      {"--filter DG", {"G1", "D3"}},
      {"--date 12.21", {"G1", "K2", "K4", "D3"}},  // K4 runs on the seventh day only
      {"--date 12.16", {"G1", "K2", "D3"}},
      {"--sort 里程:DOWN", {"K2", "G1", "K4", "D3"}},
      {"--exact", {}},  // no leg runs from 甲 to 丙
  };
  for (const Case& c : cases) {
    const CliRun r = Cli(base + " " + c.options);
    EXPECT_EQ(r.code, 0) << c.options << ": " << r.err;
    EXPECT_EQ(numbers(r), c.rows) << c.options;
  }
  const CliRun list = Cli("transfer 甲 丙 --filter G --timetable '" + file.Path() + "'");
  // Without --via the command lists change stations, and --filter is refused there with exit code
  // 2.
  EXPECT_EQ(list.code, 2) << "the list of change stations is no row answer";
}

// Every command takes only the arguments and options it uses; anything else
// is refused with exit code 2.
TEST(Cli, WhatACommandDoesNotTakeIsRefused) {
  // 甲西 is a separate station with K5 running straight to 丙, and 丁 has no train.
  const std::string small =
      "t\n#\n2023-12-15\n#\n甲 J\n甲西 JX\n乙 Y\n丙 B\n丁 D\n#\n"
      "G1|高速动车|Q|甲 08:00 08:00 0 乙 09:00 09:00 300|00000\n"
      "D3|动车组|Q|乙 11:00 11:00 0 丙 12:00 12:00 150|00000\n"
      "K5|快速|Q|甲西 07:00 07:00 0 丙 12:00 12:00 500|00000\n#\n"
      "100|160|||50|60|90|120|\n";
  const TempFile file("refuse.res", testutil::PackReadable(small));
  // Appended only to the transfer cases, so that they read this small table; the other cases use
  // the built-in one.
  const std::string on = " --timetable '" + file.Path() + "'";
  // --via 甲西 is refused with the same message as --via 甲. 丁, a known station with no train, is
  // reported as no change station of the journey.
  ExpectRefused({
      {"records 1 --filter G --sort 车次:DOWN --date 2.29 --exact", "records: unknown option \"--filter\""},
      {"records 1 --exact", "records: unknown option \"--exact\""},
      {"records 3 --sort xxxx", "records: unknown option \"--sort\""},
      {"info EXTRA", "info takes no argument"},
      {"stops Z1 --date 1.1", "stops: unknown option \"--date\""},
      {"cc G1 G2", "cc takes one train number"},
      {"cz", "cz takes one station"},
      {"zz 北京", "zz takes two stations"},
      {"zz 北京 上海 --via 兰州", "zz: unknown option \"--via\""},
      {"zz 北京 上海 --depart 08:00", "zz: unknown option \"--depart\""},
      {"plan 北京 上海 --sort 1:UP", "plan: unknown option \"--sort\""},
      {"plan 北京 上海 extra", "plan takes two stations"},
      {"plan 北京 上海 --changes", "--changes needs a value"},
      {"-x plan 北京 上海", "unknown option \"-x\""},
      {"zz -x 北京 上海", "unknown option \"-x\""},
      {"--nothing zz 北京 上海", "unknown option \"--nothing\""},
      {"nosuch 1", "unknown command \"nosuch\""},
      {"zz 北京 上海 --format xml", "--format is tsv or text"},
      {"transfer 甲 丙" + on + " --via 甲", "other than both ends"},
      {"transfer 甲 丙" + on + " --via 丙", "other than both ends"},
      {"transfer 甲 丙" + on + " --via 甲西", "other than both ends"},
      {"transfer 甲 丙" + on + " --via 火星", "--via: no station \"火星\""},
      {"transfer 甲 丙" + on + " --via 丁", "is no change station of this journey"},
      {"transfer 甲 丙" + on + " --via ' '", "--via needs a station name"},
  });
  // The change station itself is taken; options may stand before the command.
  const CliRun legs = Cli("--format tsv transfer 甲 丙 --via 乙" + on);
  EXPECT_EQ(legs.code, 0) << legs.err;
  // Two lines: G1 to 乙 and D3 on to 丙; K5 does not pass 乙.
  EXPECT_EQ(Split(legs.out, '\n').size(), 2u) << legs.out;
  // Every command takes the common options.
  for (const char* args : {"records 1", "info", "stops G1", "cc G1", "cz 甲", "zz 甲 乙", "plan 甲 丙"})
    EXPECT_EQ(Cli(std::string(args) + on + " --format text --gbk").code, 0) << args;
}

// Every command that takes --date reads it the same way.
TEST(Cli, EveryCommandReadsDatesTheSameWay) {
  struct Case {
    const char* date;
    int code;
  };
  // Leading zeros, a trailing dot, a plus sign, a lone number and an empty argument are all
  // refused.
  const Case dates[] = {{"1.1", 0}, {"12.31", 0}, {"2.29", 0}, {"01.01", 2}, {"1.01", 2}, {"2.30", 2},
                        {"1.1.", 2}, {"+1.1", 2},  {"1", 2},    {"", 2}};
  for (const char* command : {"cz 北京", "zz 北京 上海", "cc G1", "plan 北京 上海 --depart 08:00"}) {
    for (const Case& d : dates) {
      // The date is quoted for the shell, so the empty case reaches the program as an empty
      // argument.
      const CliRun r = Cli(std::string(command) + " --date '" + d.date + "'");
      EXPECT_EQ(r.code, d.code) << command << " --date " << d.date << "\n" << r.err;
      if (d.code == 2) {
        // Every refusal gives the same usage message, whichever command it came from.
        EXPECT_NE(r.err.find("--date takes a day of the year as M.d"), std::string::npos) << r.err;
      }
    }
  }
}

// The built-in timetable is the national timetable of December 2023: lines
// opened since 2019 have trains.
TEST(Cli, TheBuiltInTimetableIsTheDecember2023One) {
  const CliRun info = Cli("info");
  ASSERT_EQ(info.code, 0);
  // The test is skipped when info reports another version, so the checks below hold only for that
  // one table.
  if (info.out.find("版本：2023.12.15\n") == std::string::npos) GTEST_SKIP() << "this build embeds another timetable";
  EXPECT_NE(info.out.find("起始日期：2023-12-15\n"), std::string::npos);
  EXPECT_NE(info.out.find("车次：10469\n"), std::string::npos) << info.out;
  // Pairs on lines the table must cover; each must give at least two rows.
  for (const char* pair : {"北京 张家口", "郑州东 重庆北", "拉萨 林芝", "北京 雄安", "昆明 磨憨"}) {
    const CliRun r = Cli(std::string("zz ") + pair);
    EXPECT_EQ(r.code, 0) << pair << ": " << r.err;
    EXPECT_GE(Split(r.out, '\n').size(), 2u) << pair;
  }
}

// The October 2019 timetable, built as a resource file, answers as it did
// when it was the built-in one; the train detail's legs are absolute
// differences of the distances (上饶 450 km, then 鹰潭北 442 km).
TEST(Cli, The2019TimetableFromItsResourceFile) {
  // WEXUR_2019_RES is a path set at build time, quoted here for the shell.
  const std::string file = std::string(" --timetable '") + WEXUR_2019_RES + "'";
  const CliRun info = Cli("info" + file);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_EQ(info.out, "版本：2019.10.17\n起始日期：2019-10-17\n车站：3016\n车次：8049\n票价条目：16360\n");
  const CliRun stops = Cli("stops G1461" + file);
  ASSERT_EQ(stops.code, 0);
  bool seen = false;
  for (const auto& line : Split(stops.out, '\n')) {
    const auto f = Split(line, '\t');
    // Only the line of the 鹰潭北 stop is checked, and requiring 11 cells skips any other line.
    if (f.size() == 11 && f[2] == "鹰潭北") {
      seen = true;
      EXPECT_EQ(f[7], "442");
      EXPECT_EQ(f[9], "18.5");
      // Cell 10 is the distance from the stop before: |442 − 450| = 8 km.
      EXPECT_EQ(f[10], "8");
    }
  }
  EXPECT_TRUE(seen) << stops.out;
}

}  // namespace
