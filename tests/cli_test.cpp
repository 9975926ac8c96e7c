// wexur-cli end to end, on the timetable built into it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs the tool with fixed arguments (no user text reaches the shell).
CliRun Cli(const std::string& args) {
  // Tests run in parallel processes: each run has a file of its own.
  static int runs = 0;
  const std::string errFile =
      ::testing::TempDir() + "wexur_cli_err_" + std::to_string(getpid()) + "_" + std::to_string(++runs) + ".txt";
  const std::string cmd = std::string("'") + WEXUR_CLI + "' " + args + " 2>'" + errFile + "'";
  CliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* e = fopen(errFile.c_str(), "rb")) {
    while ((n = fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
    fclose(e);
  }
  std::remove(errFile.c_str());
  return r;
}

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
  ASSERT_GT(lines.size(), 10u);
  std::string previous;
  for (const auto& line : lines) {
    const auto f = Split(line, '\t');
    ASSERT_EQ(f.size(), 14u) << line;
    EXPECT_GE(f[5], previous) << "sorted by departure time";
    previous = f[5];
    EXPECT_EQ(f[4].rfind("北京", 0), 0u) << line;
    EXPECT_EQ(f[6].rfind("上海", 0), 0u) << line;  // 上海, 上海虹桥, 上海南 ...
  }
}

TEST(Cli, InputErrorsGoToStandardErrorWithCode2) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"zz 北京 火星站", "【到站】站名输入错误。"},
      {"zz ' ' 上海", "【发站】内容不能为空。"},
      {"zz 北京 ' 北京 '", "【发站】、【到站】站名重复。"},
      {"cc ' '", "【车次】内容不能为空。"},
      {"cz 火星站", "【站名】输入错误。"},
      {"records 9", "records takes one mode"},
      {"zz 北京 上海 --filter XX", "unknown filter"},
  };
  for (const Case& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args;
  }
}

TEST(Cli, TextFormatEndsWithTheCount) {
  const CliRun r = Cli("cc k1461 --format text");
  ASSERT_EQ(r.code, 0);
  const auto lines = Split(r.out, '\n');
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front().rfind("车次", 0), 0u);
  EXPECT_EQ(lines.back(), "查询结果：" + std::to_string(lines.size() - 2));
}

TEST(Cli, StopsOfATrain) {
  const CliRun r = Cli("stops Z1");
  ASSERT_EQ(r.code, 0);
  const auto lines = Split(r.out, '\n');
  ASSERT_GE(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto f = Split(lines[i], '\t');
    ASSERT_EQ(f.size(), 11u);
    EXPECT_EQ(f[0], "Z1");
    EXPECT_EQ(f[1], std::to_string(i + 1));
  }
}

TEST(Cli, NoChangeStationIsSaidOnStandardError) {
  const CliRun r = Cli("transfer 丹霞山 拉萨");
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("两地间没有可以直接中转的车站。"), std::string::npos) << r.err;
  const CliRun same = Cli("transfer 北京 北京");
  EXPECT_EQ(same.code, 2);  // the same station twice is an input error
}

TEST(Cli, GbkOutputOnRequest) {
  const CliRun r = Cli("cz 汉口 --gbk");
  ASSERT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(testutil::G("汉口")), std::string::npos);
  EXPECT_EQ(r.out.find("汉口"), std::string::npos);
}

}  // namespace
