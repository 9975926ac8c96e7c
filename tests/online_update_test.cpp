// The online update without a window: the check's address and the reading
// of its answer, downloads with progress and cancel, Ed25519 signatures (of
// the statements of packages), the vendor's notices and links, and the
// companion script run on a temporary folder. Downloads go to a real HTTP
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <ostream>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "online/fetch.h"
#include "online/notice.h"
#include "online/pages.h"
#include "online/replace.h"
#include "online/signature.h"
#include "online/update.h"
#include "signing_util.h"
#include "temp_folder.h"
#include "test_util.h"

using namespace loopback;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testutil::G;

namespace {

// Fixture base for the tests that reach the loopback server; only its suite setup runs, once
// before the first test of each suite that uses it.
class Loopback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
};

using testutil::ReadFile;
using testutil::TempFolder;
using testutil::WriteFile;

// Builds n test bytes. Byte i is (i*31 + i/251) & 0xFF: i=1 gives 31, i=9 gives 279&255=23, i=251
// gives 7782&255=102. The i/251 term shifts the 256-byte cycle of i*31 every 251 bytes, so a chunk
// written at the wrong offset changes the compared content.
std::string Pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 31 + i / 251) & 0xFF);
  return s;
}

// ---------------------------------------------------------------- the answer

struct AnswerCase {
  // Used as the test name by the instantiation's name generator, so it must be a valid test-name
  // identifier.
  const char* name;
  std::string body;
  // Expected kind; each of the other three expectations is compared even when it is empty.
  tt::UpdateAnswer::Kind kind;
  // Expected text after the leading "info" word, with the line end removed.
  std::string info;
  std::string programUrl;
  // Expected address from a "timetable" line; empty when no acceptable line exists.
  std::string timetableUrl;
};

// Failure output and test names show the case by its name.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// Parameterised suite that runs one test per AnswerCase listed in the instantiation below.
class UpdateAnswerRead : public ::testing::TestWithParam<AnswerCase> {};

// All four fields are checked in every case, so the cases also pin down that fields unrelated to
// the chosen kind stay empty.
TEST_P(UpdateAnswerRead, DecidesByTheTrimmedFirstLine) {
  const AnswerCase& c = GetParam();
  const tt::UpdateAnswer a = tt::ReadUpdateAnswer(c.body);
  EXPECT_EQ(a.kind, c.kind);
  EXPECT_EQ(a.info, c.info);
  EXPECT_EQ(a.programUrl, c.programUrl);
  EXPECT_EQ(a.timetableUrl, c.timetableUrl);
}

using K = tt::UpdateAnswer::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateAnswerRead,
    ::testing::Values(
        AnswerCase{"InfoShowsTheRest", "info" + G("已是最新版本") + "\r\n", K::kInfo, G("已是最新版本"), "", ""},
        AnswerCase{"InfoAloneShowsNothingMuch", "info", K::kInfo, "", "", ""},
        AnswerCase{"BlanksAroundAreTrimmed", "  \thttp://dl.example/wexur-2.bin  \r\nrest", K::kProgram, "",
                   "http://dl.example/wexur-2.bin", ""},
        AnswerCase{"HttpsIsAnHttpAnswer", "https://dl.example/w", K::kProgram, "", "https://dl.example/w", ""},
        AnswerCase{"CaseMatters", "HTTP://dl.example/w", K::kNothing, "", "", ""},
        AnswerCase{"EmptyAnswer", "", K::kNothing, "", "", ""},
        AnswerCase{"ErrorPage", "<html><body>404</body></html>", K::kNothing, "", "", ""},
        AnswerCase{"OnlySecondLineCounts", "\nhttp://dl.example/w", K::kNothing, "", "", ""},
        AnswerCase{"TimetableBesideInfo", "info" + G("新时刻表") + "\r\ntimetable https://dl.example/t.res\r\n", K::kInfo,
                   G("新时刻表"), "", "https://dl.example/t.res"},
        AnswerCase{"TimetableBesideProgram", "http://dl.example/w\ntimetable http://dl.example/t.res", K::kProgram, "",
                   "http://dl.example/w", "http://dl.example/t.res"},
        AnswerCase{"TimetableWithOtherFirstLine", "nothing new\n  timetable   http://dl.example/t.res  ", K::kNothing,
                   "", "", "http://dl.example/t.res"},
        AnswerCase{"TimetableNotOnTheFirstLine", "timetable http://dl.example/t.res", K::kNothing, "", "", ""},
        AnswerCase{"TimetableOfOtherSchemeIgnored", "info\ntimetable file:///etc/passwd\ntimetable ftp://x/y", K::kInfo,
                   "", "", ""},
        AnswerCase{"FirstTimetableLineCounts", "info\ntimetable http://a/1\ntimetable http://a/2", K::kInfo, "", "",
                   "http://a/1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The check address is the vendor address plus "/update_p.asp?V=<version>&n=<key>". Values are
// percent-encoded with lower-case hex: '{' becomes %7b, a blank becomes '+', and '&', '=' and '#'
// are escaped. Digits, letters, '.' and '-' pass unchanged, and each non-ASCII byte gets an escape
// of its own.
TEST(UpdateAddresses, CheckValuesArePercentEncoded) {
  tt::OnlineHosts hosts;
  hosts.vendor = "http://v.example";
  EXPECT_EQ(tt::UpdateCheckUrl(hosts, "2019.10.17", "{0123ABCD-0123-4567-89AB-0123456789AB}"),
            "http://v.example/update_p.asp?V=2019.10.17&n=%7b0123ABCD-0123-4567-89AB-0123456789AB%7d");
  // A version text with a blank, an ampersand and a GBK character cannot
  // break out of its value.
  EXPECT_EQ(tt::UpdateCheckUrl(hosts, "1 a&b=" + G("版"), "x#y"),
            "http://v.example/update_p.asp?V=1+a%26b%3d%b0%e6&n=x%23y");
}

// The encoded key is appended as a bare parameter with no name. It follows '?' when the address
// has no query yet, and '&' when it already has one.
TEST(UpdateAddresses, RequestKeyAfterTheAddress) {
  EXPECT_EQ(tt::WithRequestKey("http://d/w.bin", "{A}"), "http://d/w.bin?%7bA%7d");
  EXPECT_EQ(tt::WithRequestKey("http://d/get?f=w", "{A}"), "http://d/get?f=w&%7bA%7d");
}

// Every page address is the vendor address plus a fixed path whose letter case is compared byte
// for byte, as in "/Channel/" for maps. Values are escaped as in the check address; for example,
// the ':' of the time becomes %3a. The journey advert carries two stations and the station advert
// one, with different t values.
TEST(UpdateAddresses, VendorPagesEncodeStationNames) {
  tt::OnlineHosts hosts;
  hosts.vendor = "http://v";
  EXPECT_EQ(tt::JourneyAdvertUrl(hosts, G("北京"), G("上海"), "2024-01-02T03:04:05"),
            "http://v/ad_new/ad_k.asp?u=f&t=ZZ&c1=%b1%b1%be%a9&c2=%c9%cf%ba%a3&time=2024-01-02T03%3a04%3a05");
  EXPECT_EQ(tt::StationAdvertUrl(hosts, "a&b", "t"), "http://v/ad_new/ad_k.asp?u=f&t=CZ&c1=a%26b&time=t");
  EXPECT_EQ(tt::FlightsPageUrl(hosts, "A", "B", "0759"), "http://v/channel/plane_p.asp?FromCity=A&ToCity=B&time=0759");
  EXPECT_EQ(tt::HotelsPageUrl(hosts, "A", "0759"), "http://v/channel/hotel_p.asp?ToCity=A&time=0759");
  EXPECT_EQ(tt::MapsPageUrl(hosts, "0759"), "http://v/Channel/Maps_k.asp?time=0759");
  EXPECT_EQ(tt::AgentsPageUrl(hosts, "A B", "C"), "http://v/dingpiaodian/dpd.asp?city=A+B&to=C");
  EXPECT_EQ(tt::AgentsIndexUrl(hosts), "http://v/dingpiaodian/");
  EXPECT_EQ(tt::ErrorReportUrl(hosts), "http://v/forum/jiucuo.asp");
  EXPECT_EQ(tt::DownloadPageUrl(hosts, "0759"), "http://v/channel/xiazai_p.asp?time=0759");
}

// ---------------------------------------------------------------- local pages

// What another user or an earlier run may have left where a page goes: the
// page is written as a file of its own and nothing else changes.
TEST(LocalPages, PlantedLinksAndFilesChangeNothingButThePage) {
  // MakeRunFolder returns an optional path of a new folder under the given base; the test stops
  // here if none was made.
  TempFolder root("pages");
  const auto folder = tt::MakeRunFolder(root.Path().string());
  ASSERT_TRUE(folder);
  // A file outside the run folder that the planted links point at; its content must survive every
  // case.
  const std::string victim = root / "victim.txt";
  // plant prepares what already stands at the page path before the write; written says whether
  // WritePrivateFile is expected to succeed.
  struct Case {
    const char* name;
    std::function<void(const std::string& page)> plant;
    bool written;
  };
  // A link, whether to the victim or dangling, and an older page must all end as a plain page
  // file. Only a folder at that path makes the write fail.
  const std::vector<Case> cases = {
      {"nothing there", [](const std::string&) {}, true},
      {"a link to another file", [&](const std::string& page) { fs::create_symlink(victim, page); }, true},
      {"a dangling link", [&](const std::string& page) { fs::create_symlink(root / "created.txt", page); }, true},
      {"an older page", [](const std::string& page) { WriteFile(page, "old page"); }, true},
      {"a folder", [](const std::string& page) { fs::create_directory(page); }, false},
  };
  for (const Case& c : cases) {
    // The victim is rewritten each round so that every case checks its own effect on it.
    WriteFile(victim, "keep me");
    const std::string page = *folder + "/wexurhtm.htm";
    // Clears whatever the previous case left, including a folder, so each plant starts from an
    // empty path.
    fs::remove_all(page);
    c.plant(page);
    const tt::PageWrite w = tt::WritePrivateFile(*folder, "wexurhtm.htm", "<html>tips</html>");
    EXPECT_EQ(w.ok, c.written) << c.name << ": " << w.error;
    if (c.written) {
      // symlink_status does not follow links, so a link still at the page path would fail this
      // check even if the page text were written through it.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(page))) << c.name;
      EXPECT_EQ(ReadFile(page), "<html>tips</html>") << c.name;
    } else {
      // On failure, the error text must name the page path it refused.
      EXPECT_NE(w.error.find(page), std::string::npos) << w.error;
    }
    EXPECT_EQ(ReadFile(victim), "keep me") << c.name;
    // The dangling link's target must never have been created by writing through the link.
    EXPECT_FALSE(fs::exists(root / "created.txt")) << c.name;
    // No temporary file stays beside the page.
    std::set<std::string> names;
    // The folder must hold exactly the page, so any leftover temporary file from the write fails
    // the case.
    for (const auto& e : fs::directory_iterator(*folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"wexurhtm.htm"}) << c.name;
  }
  // After the last case the page path is a folder; removal takes it too, and the victim check
  // below shows removal did not reach outside.
  tt::RemoveRunFolder(*folder);
  EXPECT_FALSE(fs::exists(*folder));
  EXPECT_EQ(ReadFile(victim), "keep me");
}

TEST(LocalPages, OnlyAPrivateFolderOfOneRunTakesThem) {
  TempFolder root("pagefolders");
  // Two calls on the same base must give two different folders.
  const auto a = tt::MakeRunFolder(root.Path().string()), b = tt::MakeRunFolder(root.Path().string());
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b) << "two runs, two folders";
  for (const std::string& f : {*a, *b})
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_all) << f;
  // A base folder that does not exist yields no run folder.
  EXPECT_FALSE(tt::MakeRunFolder((root / "no such folder")));

  const std::string shared = root / "shared";
  fs::create_directory(shared);
  // A folder writable by everyone is not a private run folder, so writes there must fail.
  fs::permissions(shared, fs::perms::all);
  // A link to a genuine run folder must still be refused as a folder to write into.
  fs::create_directory_symlink(*a, root / "link");
  struct Case {
    std::string folder;
    std::string name;
  };
  // Refused cases are the shared folder, the link, a missing folder, a name that climbs out with
  // "../", an empty name and "..". Each must fail and explain why.
  for (const Case& c : {Case{shared, "wexurhtm.htm"}, Case{root / "link", "wexurhtm.htm"},
                        Case{root / "missing", "wexurhtm.htm"}, Case{*a, "../escape.htm"}, Case{*a, ""},
                        Case{*a, ".."}}) {
    const tt::PageWrite w = tt::WritePrivateFile(c.folder, c.name, "page");
    EXPECT_FALSE(w.ok) << c.folder << " " << c.name;
    EXPECT_FALSE(w.error.empty());
  }
  // None of the refused writes left a file behind, including at the escape target in the base.
  EXPECT_FALSE(fs::exists(shared + "/wexurhtm.htm"));
  EXPECT_FALSE(fs::exists(*a + "/wexurhtm.htm"));
  EXPECT_FALSE(fs::exists(root / "escape.htm"));
  tt::RemoveRunFolder(*a);
  tt::RemoveRunFolder(*b);
}

// A run that was killed leaves its folder; the next start removes it, and
// nothing else.
TEST(LocalPages, FoldersOfEndedRunsAreRemovedAtTheNextStart) {
  TempFolder root("abandoned");
  const std::string base = root.Path().string();
  // A process that has ended.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  // Makes a run folder and, when owner is non-empty, writes that text as its owner file; it
  // returns an empty string if no folder was made.
  auto folderOf = [&](const std::string& owner) {
    const auto f = tt::MakeRunFolder(base);
    if (f && !owner.empty()) {
      EXPECT_TRUE(tt::WritePrivateFile(*f, "owner", owner).ok);
    }
    return f.value_or(std::string());
  };
  const std::string running = folderOf("");
  // Claiming writes the current process id as the owner, as the next line checks.
  ASSERT_TRUE(tt::ClaimRunFolder(running).ok);
  EXPECT_EQ(ReadFile(running + "/owner"), std::to_string(getpid()));
  // Owned by the ended child and holding a page: the only folder that removal should take.
  const std::string ended = folderOf(std::to_string(child));
  WriteFile(ended + "/wexurhtm.htm", "page");
  // No owner file, and an owner text that is not a number: neither proves the run ended, so both
  // stay.
  const std::string unclaimed = folderOf("");
  const std::string garbled = folderOf("12x");
  // Named like a run folder but no folder of a run: a link to an ended
  // run's folder, a folder of another name.
  const std::string elsewhere = root / "elsewhere";
  fs::create_directory(elsewhere);
  WriteFile(elsewhere + "/owner", std::to_string(child));
  fs::create_directory_symlink(elsewhere, root / "wexur-link00");
  // Not a run folder's name, so it is kept despite its ended owner.
  const std::string otherName = root / "wexur-longer-name";
  fs::create_directory(otherName);
  WriteFile(otherName + "/owner", std::to_string(child));

  tt::RemoveAbandonedRunFolders(base);
  EXPECT_FALSE(fs::exists(ended));
  for (const std::string& kept : {running, unclaimed, garbled, elsewhere, otherName, root / "wexur-link00"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
  // The link was not followed into the outside folder.
  EXPECT_TRUE(fs::exists(elsewhere + "/owner"));
  for (const std::string& f : {running, unclaimed, garbled}) tt::RemoveRunFolder(f);
}

TEST(UpdateAddresses, GuidInRegistryForm) {
  std::array<unsigned char, 16> b{};
  // Byte i is 0x10*i+0x0A, so byte 3 is 0x3A and byte 15 is 0xFA.
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(0x10 * i + 0x0A);
  // Bytes appear in their stored order as upper-case hex, with dashes after bytes 4, 6, 8 and 10
  // and braces around, giving 38 characters.
  EXPECT_EQ(tt::GuidText(b), "{0A1A2A3A-4A5A-6A7A-8A9A-AABACADAEAFA}");
  const std::string a = tt::NewGuidText(), c = tt::NewGuidText();
  ASSERT_EQ(a.size(), 38u);
  EXPECT_NE(a, c);
  // Checks the registry layout character by character: braces at 0 and 37, dashes at 9, 14, 19 and
  // 24, and upper-case hex everywhere else.
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char ch = a[i];
    if (i == 0) EXPECT_EQ(ch, '{');
    else if (i == 37) EXPECT_EQ(ch, '}');
    else if (i == 9 || i == 14 || i == 19 || i == 24) EXPECT_EQ(ch, '-');
    else EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << a;
  }
}

// The cases show the mapping from bytes done and total to bar range and position. 50 of 1000
// stands at 50, but 1000 of 1000 at 900 and 101 of 101 at 1, while 100 of 100 reaches 100. With a
// total of 0 the maximum is 0 and the position is the byte count, e.g. 300.
TEST(UpdateProgress, FinishedTransferStandsShortOfTheEnd) {
  struct Case {
    std::uint64_t now, total, maximum, position;
  };
  for (const Case& c : {Case{50, 1000, 1000, 50}, Case{1000, 1000, 1000, 900}, Case{100, 100, 100, 100},
                        Case{101, 101, 101, 1}, Case{0, 0, 0, 0}, Case{300, 0, 0, 300}}) {
    const tt::ProgressBarState s = tt::UpdateProgressBar(c.now, c.total);
    EXPECT_EQ(s.maximum, c.maximum) << c.now << "/" << c.total;
    EXPECT_EQ(s.position, c.position) << c.now << "/" << c.total;
  }
}

// ---------------------------------------------------------------- downloads

using Download = Loopback;

TEST_F(Download, WholeBodyLandsInTheFileWithProgress) {
  // The 300000-byte body is large enough to arrive in several reads, so several progress reports
  // are expected.
  const std::string body = Pattern(300000);
  LoopbackServer server({{"/pkg", Page(body)}});
  TempFolder dir("dl");
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  // Empty braces pass default fetch options; the receiver records each report and returns true to
  // continue.
  const tt::DownloadOutcome out = tt::DownloadToFile(server.Base() + "/pkg", dir / "wexurnj", {},
                                                     [&](std::uint64_t now, std::uint64_t total) {
                                                       reports.emplace_back(now, total);
                                                       return true;
                                                     });
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out.bytes, body.size());
  EXPECT_EQ(ReadFile(dir / "wexurnj"), body);
  // No file with the .part suffix may remain after success.
  EXPECT_FALSE(fs::exists(dir / "wexurnj.part"));
  ASSERT_FALSE(reports.empty());
  // The bytes done must never go down from one report to the next.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].first, reports[i - 1].first);
  // The last report must show the whole body as both done and total.
  EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{body.size()}, std::uint64_t{body.size()}));
}

TEST_F(Download, FailuresLeaveNoFileBehind) {
  const std::string body = Pattern(5000);
  // /broken sends a head built with 10000 and then only 5000 body bytes, so the body falls short;
  // /big is twice the 10000-byte limit used for it.
  LoopbackServer server({{"/missing", Page("<html>no</html>", 404, "Not Found")},
                         {"/broken", {{Head(200, "OK", 10000) + body, 0ms}}},
                         {"/big", Page(Pattern(20000))}});
  struct Case {
    std::string url;
    tt::DownloadOutcome::Status status;
    std::size_t limit;
  };
  // Outcomes are an HTTP error for 404, failure for a short body and for a closed port, too large
  // over the limit, and refusal for a file: address.
  const std::vector<Case> cases = {
      {server.Base() + "/missing", tt::DownloadOutcome::Status::kHttpError, 1u << 20},
      {server.Base() + "/broken", tt::DownloadOutcome::Status::kFailed, 1u << 20},
      {server.Base() + "/big", tt::DownloadOutcome::Status::kTooLarge, 10000},
      {ClosedAddress() + "/pkg", tt::DownloadOutcome::Status::kFailed, 1u << 20},
      {"file:///etc/hostname", tt::DownloadOutcome::Status::kRefused, 1u << 20},
  };
  TempFolder dir("dlfail");
  for (const Case& c : cases) {
    // An older package is placed first; every failure must remove it as well as leave no partial
    // file, so a failed download never leaves an old package to be used.
    WriteFile(dir / "wexurnj", "an older package");
    tt::FetchOptions options;
    options.maxBodyBytes = c.limit;
    const tt::DownloadOutcome out = tt::DownloadToFile(c.url, dir / "wexurnj", options);
    EXPECT_EQ(out.status, c.status) << c.url;
    EXPECT_FALSE(fs::exists(dir / "wexurnj")) << c.url;
    EXPECT_FALSE(fs::exists(dir / "wexurnj.part")) << c.url;
  }
}

TEST_F(Download, ProgressReceiverCancels) {
  const std::string body = Pattern(4000);
  // The head and the first 1000 bytes come at once, then three 1000-byte pieces 300 ms apart.
  Reply slow = {{Head(200, "OK", body.size()) + body.substr(0, 1000), 0ms}};
  for (int i = 1; i < 4; ++i) slow.push_back({body.substr(static_cast<std::size_t>(i) * 1000, 1000), 300ms});
  LoopbackServer server({{"/slow", slow}});
  TempFolder dir("dlcancel");
  const tt::DownloadOutcome out =
      tt::DownloadToFile(server.Base() + "/slow", dir / "wexurnj", {},
                         [](std::uint64_t now, std::uint64_t) { return now < 1000; });
  EXPECT_EQ(out.status, tt::DownloadOutcome::Status::kCancelled);
  EXPECT_FALSE(fs::exists(dir / "wexurnj"));
  EXPECT_FALSE(fs::exists(dir / "wexurnj.part"));
}

TEST_F(Download, FetchUrlTellsWhetherTheAnswerCameWhole) {
  LoopbackServer server({{"/ok", Page("info hi")}, {"/missing", Page("gone", 404, "Not Found")}});
  const tt::FetchResult ok = tt::FetchUrl(server.Base() + "/ok");
  // complete requires a whole answer with status 200.
  EXPECT_TRUE(ok.complete);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "info hi");
  const tt::FetchResult missing = tt::FetchUrl(server.Base() + "/missing");
  // A 404 still returns its body and status but is not complete.
  EXPECT_FALSE(missing.complete);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "gone");
  const tt::FetchResult refused = tt::FetchUrl(ClosedAddress() + "/x");
  EXPECT_FALSE(refused.complete);
  // With no connection there is no status, shown as 0.
  EXPECT_EQ(refused.status, 0);
}

// ---------------------------------------------------------------- signatures

TEST(Signature, PublicKeyTextMustBeSixtyFourHexDigits) {
  // Sixty-four hex digits in either case; bytes keep the written order, so "00ff10AB" gives 0x00,
  // 0xFF, 0x10, 0xAB.
  const auto key = tt::ParsePublicKeyHex("00ff10AB" + std::string(56, '7'));
  ASSERT_TRUE(key);
  EXPECT_EQ((*key)[0], 0x00);
  EXPECT_EQ((*key)[1], 0xFF);
  EXPECT_EQ((*key)[2], 0x10);
  EXPECT_EQ((*key)[3], 0xAB);
  EXPECT_EQ((*key)[31], 0x77);
  // Rejected inputs are 63 digits, 65 digits, a non-hex 'g' in the last place, and the empty text.
  for (const std::string& bad : {std::string(63, '0'), std::string(65, '0'), std::string(63, '0') + "g", std::string()})
    EXPECT_FALSE(tt::ParsePublicKeyHex(bad)) << bad;
  // The key the program was built with is a well-formed key.
  EXPECT_NE(tt::UpdatePublicKey(), tt::PublicKey{});
}

TEST(Signature, OnlyTheVendorsSignatureOfTheWholeDataPasses) {
  // Two independent signers; each yields its own key and signatures.
  const testutil::TestSigner vendor, other;
  const std::string data = Pattern(10000);
  const std::string sig = vendor.Sign(data);
  EXPECT_TRUE(tt::VerifySignature(data, sig, vendor.PublicKey()));

  std::string altered = data;
  // Flipping one bit in the middle must break the check.
  altered[5000] = static_cast<char>(altered[5000] ^ 1);
  EXPECT_FALSE(tt::VerifySignature(altered, sig, vendor.PublicKey()));
  // Removing the last byte or appending one must each fail, so the whole data is covered, not a
  // prefix.
  EXPECT_FALSE(tt::VerifySignature(data.substr(0, 9999), sig, vendor.PublicKey()));
  EXPECT_FALSE(tt::VerifySignature(data + "x", sig, vendor.PublicKey()));
  EXPECT_FALSE(tt::VerifySignature(data, other.Sign(data), vendor.PublicKey()));
  EXPECT_FALSE(tt::VerifySignature(data, sig, other.PublicKey()));
  // An Ed25519 signature is 64 bytes; one byte short or one extra must fail rather than be padded
  // or cut.
  EXPECT_FALSE(tt::VerifySignature(data, sig.substr(0, 63), vendor.PublicKey()));
  EXPECT_FALSE(tt::VerifySignature(data, sig + "x", vendor.PublicKey()));
  EXPECT_FALSE(tt::VerifySignature(data, "", vendor.PublicKey()));
  EXPECT_FALSE(tt::VerifySignature(data, sig, tt::PublicKey{}));
}

// The cancel flag ends a request while data flows and while the server is
// quiet (nothing arrives to report), for a fetch and for a download.
TEST_F(Download, CancelFlagStopsFetchesAndDownloads) {
  const std::string body = Pattern(4000);
  // Pieces come 400 ms apart, so the 200 ms cancel falls while data still flows.
  Reply slow = {{Head(200, "OK", body.size()) + body.substr(0, 1000), 0ms}};
  for (int i = 1; i < 4; ++i) slow.push_back({body.substr(static_cast<std::size_t>(i) * 1000, 1000), 400ms});
  // After the first 1000 bytes the rest waits 50 s; only a cancel noticed with no data arriving
  // ends this case in time.
  const Reply quiet = {{Head(200, "OK", body.size()) + body.substr(0, 1000), 0ms}, {body.substr(1000), 50000ms}};
  TempFolder dir("cancelflag");
  for (const Reply& reply : {slow, quiet}) {
    for (int kind = 0; kind < 2; ++kind) {
      // A new server for each round, so a stalled connection from an earlier round cannot affect
      // this one.
      LoopbackServer server({{"/slow", reply}});
      std::atomic<bool> cancel{false};
      tt::FetchOptions options;
      options.cancel = &cancel;
      // Sets the shared flag after 200 ms from another thread while the request blocks this one.
      std::thread stopper([&cancel] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
      });
      if (kind == 0) {
        const tt::FetchResult r = tt::FetchUrl(server.Base() + "/slow", options);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.end, tt::FetchEnd::kCancelled);
        // The fetch returns the partial body it had when cancelled.
        EXPECT_LT(r.body.size(), body.size());
      } else {
        const tt::DownloadOutcome out = tt::DownloadToFile(server.Base() + "/slow", dir / "pkg", options);
        EXPECT_EQ(out.status, tt::DownloadOutcome::Status::kCancelled);
        EXPECT_FALSE(fs::exists(dir / "pkg"));
        EXPECT_FALSE(fs::exists(dir / "pkg.part"));
      }
      // Joined in each round before the server and flag go out of scope, since the thread holds a
      // reference to the flag.
      stopper.join();
    }
  }
}

// ---------------------------------------------------------------- notices

TEST(Notice, PageTitleRule) {
  // title is the page title text; accepted is whether it may carry notices.
  struct Case {
    const char* title;
    bool accepted;
  };
  // Per the cases, blanks at either end are ignored and a sign must touch the digits that follow.
  // Titles starting with letters, full-width digits or a host with a port are refused; "2014 news"
  // passes but "201 4" and "20a7.01" do not.
  for (const Case& c : {Case{"2007.07.02", true}, Case{"  2014 news ", true}, Case{"12", true}, Case{"-123abc", true},
                        Case{"+1", true}, Case{"", false}, Case{"   ", false}, Case{"abc", false},
                        Case{"20a7.01", false}, Case{"201 4", false}, Case{"- 12", false}, Case{"+", false},
                        Case{"北京2014", false}, Case{"２０１４", false}, Case{"127.0.0.1:8080/x", false},
                        Case{"http://www.example/", false}})
    EXPECT_EQ(tt::PageTitleAccepted(c.title), c.accepted) << '"' << c.title << '"';
}

TEST(Notice, ValueSplitsIntoItems) {
  using V = std::vector<std::string>;
  // Items are separated by "<|>"; line breaks "\r\n" and "\r" also separate.
  EXPECT_EQ(tt::SplitNoticeValue("VtMsg<|>2014.09.01.2<|>text<|>VTUP"), (V{"VtMsg", "2014.09.01.2", "text", "VTUP"}));
  // The empty item between two separators stays; only the final empty one after the last separator
  // is dropped.
  EXPECT_EQ(tt::SplitNoticeValue("VtMsg<|>1<|><|>"), (V{"VtMsg", "1", ""}));  // a trailing break adds no item
  EXPECT_EQ(tt::SplitNoticeValue("VtMsg<|>1<|><|>x"), (V{"VtMsg", "1", "", "x"}));
  EXPECT_EQ(tt::SplitNoticeValue("a\r\nb<|>c\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(tt::SplitNoticeValue(""), V{});
  // An incomplete separator stays as plain text.
  EXPECT_EQ(tt::SplitNoticeValue("<|"), V{"<|"});
}

// The cases place the threshold at the version followed by ".1": ".1" and the bare version hide
// the badge, while ".2" and ".10" show it because a proper prefix compares smaller. A larger year
// such as "2015" shows it; an empty id never does.
TEST(Notice, BadgeComparesTheVersionWithSuffixByteByByte) {
  EXPECT_FALSE(tt::BadgeShown("2014.09.01", "2014.09.01.1"));
  EXPECT_TRUE(tt::BadgeShown("2014.09.01", "2014.09.01.2"));
  EXPECT_TRUE(tt::BadgeShown("2014.09.01", "2014.09.01.10"));  // a proper prefix is smaller
  EXPECT_FALSE(tt::BadgeShown("2014.09.01", "2014.09.01"));
  EXPECT_TRUE(tt::BadgeShown("2014.09.01", "2015"));
  EXPECT_FALSE(tt::BadgeShown("2014.09.01", ""));
}

// Links are never empty here: an empty last item after a final "<|>" is no
// item (ValueSplitsIntoItems), which would make the value malformed.
std::string Msg(const std::string& id, const std::string& text, const std::string& link = "http://v/") {
  // Builds the four items kind tag, id, text and link, joined by "<|>".
  return "VtMsg<|>" + id + "<|>" + text + "<|>" + link;
}
std::string Ver(const std::string& id, const std::string& text, const std::string& link = "http://v/") {
  // Same layout as Msg, with the tag for a version notice.
  return "VtVer<|>" + id + "<|>" + text + "<|>" + link;
}

TEST(Notice, NewMessageOpensOnceAndClosingStoresIt) {
  tt::NoticeState s;  // stored "0" and "0"
  const std::string version = "2014.09.01";
  // The message id passes the badge rule for this version, so the badge is set; open records that
  // a notice is now showing.
  tt::NoticeOutcome out = tt::CheckNoticeFields(s, version, Msg("2014.09.01.2", "hello", "VTUP"), Ver("", ""));
  ASSERT_TRUE(out.notice);
  EXPECT_EQ(out.notice->text, "hello");
  EXPECT_EQ(out.notice->link, "VTUP");
  EXPECT_EQ(out.badge, std::optional<bool>(true));
  EXPECT_TRUE(s.open);
  // While it is open, the same page again raises nothing.
  out = tt::CheckNoticeFields(s, version, Msg("2014.09.01.2", "hello", "VTUP"), Ver("", ""));
  EXPECT_FALSE(out.notice);
  // Closing stores the shown message id, which keeps it from opening again.
  tt::CloseNotice(s);
  EXPECT_EQ(s.storedMsg, "2014.09.01.2");
  EXPECT_EQ(s.storedVer, "");  // no version notice shown in this run
  EXPECT_FALSE(s.open);
  // After closing, the same message stays away.
  out = tt::CheckNoticeFields(s, version, Msg("2014.09.01.2", "hello", "VTUP"), Ver("", ""));
  EXPECT_FALSE(out.notice);
  // A message stored in an earlier run stays away too.
  tt::NoticeState earlier;
  earlier.storedMsg = "2014.09.01.2";
  // A fresh state with the id already stored behaves like a later run: nothing opens.
  EXPECT_FALSE(tt::CheckNoticeFields(earlier, version, Msg("2014.09.01.2", "hello"), Ver("", "")).notice);
}

TEST(Notice, VersionNoticeWaitsForTheOpenOneAndNeedsAText) {
  tt::NoticeState s;
  s.storedMsg = "m1";
  // The message is known; the version announcement opens and stores both ids.
  tt::NoticeOutcome out = tt::CheckNoticeFields(s, "2014.09.01", Msg("m1", "old"), Ver("3.0", "new version", "http://x/"));
  ASSERT_TRUE(out.notice);
  EXPECT_EQ(out.notice->text, "new version");
  tt::CloseNotice(s);
  EXPECT_EQ(s.storedMsg, "m1");
  EXPECT_EQ(s.storedVer, "3.0");

  // A blank version text raises no notice.
  tt::NoticeState blank;
  blank.storedMsg = "m1";
  // A text of blanks only counts as empty, so no notice opens and open stays false.
  EXPECT_FALSE(tt::CheckNoticeFields(blank, "2014.09.01", Msg("m1", "old"), Ver("3.0", "  ")).notice);
  EXPECT_FALSE(blank.open);

  // One at a time: a new message opens; the version waits for the next page
  // after the message is closed.
  tt::NoticeState one;
  out = tt::CheckNoticeFields(one, "2014.09.01", Msg("m2", "message"), Ver("3.0", "version"));
  ASSERT_TRUE(out.notice);
  EXPECT_EQ(out.notice->text, "message");
  // The version is still held back while the message remains open.
  out = tt::CheckNoticeFields(one, "2014.09.01", Msg("m2", "message"), Ver("3.0", "version"));
  EXPECT_FALSE(out.notice);
  tt::CloseNotice(one);
  // After closing the message, the next page raises the version notice.
  out = tt::CheckNoticeFields(one, "2014.09.01", Msg("m2", "message"), Ver("3.0", "version"));
  ASSERT_TRUE(out.notice);
  EXPECT_EQ(out.notice->text, "version");
}

TEST(Notice, MalformedOrMissingFieldsChangeNothing) {
  struct Case {
    std::optional<std::string> msg, ver;
    bool badgeSet;
  };
  // Each case is malformed or missing, and no case may open a notice, set open, or set the badge.
  const std::vector<Case> cases = {
      {std::nullopt, Ver("3", "v"), false},                  // element missing
      {Msg("m9", "x"), std::nullopt, false},                 // element missing
      {std::string("VtMsg<|>m9<|>x"), Ver("3", "v"), false},  // three items
      {std::string(""), Ver("3", "v"), false},               // the local page's empty fields
      {Msg("m9", "x") + "<|>more", Ver("3", "v"), false},     // five items
      {Msg("m9", "x", ""), Ver("3", "v"), false},            // an empty link ends the value early
  };
  for (const Case& c : cases) {
    tt::NoticeState s;
    const tt::NoticeOutcome out = tt::CheckNoticeFields(s, "2014.09.01", c.msg, c.ver);
    EXPECT_FALSE(out.notice);
    EXPECT_EQ(out.badge.has_value(), c.badgeSet);
    EXPECT_FALSE(s.open);
  }
  // A broken version value keeps only the version notice away.
  tt::NoticeState s;
  s.storedMsg = "2014.09.01.2";
  // Only the version value is broken; the valid message still sets the badge because its id passes
  // the badge rule.
  const tt::NoticeOutcome out =
      tt::CheckNoticeFields(s, "2014.09.01", Msg("2014.09.01.2", "x"), std::string("VtVer<|>3"));
  EXPECT_FALSE(out.notice);
  EXPECT_EQ(out.badge, std::optional<bool>(true));
  // Items in the wrong field are not notices.
  tt::NoticeState wrong;
  // A version item in the message field and a message item in the version field raise nothing.
  EXPECT_FALSE(tt::CheckNoticeFields(wrong, "1", Ver("m1", "x"), Msg("3", "v")).notice);
}

TEST(Notice, OnlyWebAddressesAndTheUpdateWordAreOpened) {
  using L = tt::NoticeLink;
  struct Case {
    const char* link;
    L kind;
  };
  // Blanks around a link are trimmed. http and https match in any case, but the update word only
  // in upper case. An http address needs a host without blanks. Every other scheme or a bare path
  // is ignored.
  for (const Case& c : {Case{"http://www.example/a?b=1", L::kWebAddress}, Case{"HTTPS://www.example/", L::kWebAddress},
                        Case{" https://x ", L::kWebAddress}, Case{"VTUP", L::kUpdateWindow},
                        Case{" VTUP ", L::kUpdateWindow}, Case{"vtup", L::kIgnored}, Case{"", L::kIgnored},
                        Case{"file:///etc/passwd", L::kIgnored}, Case{"/usr/bin/xterm", L::kIgnored},
                        Case{"C:\\Windows\\System32\\calc.exe", L::kIgnored}, Case{"javascript:alert(1)", L::kIgnored},
                        Case{"mailto:a@b", L::kIgnored}, Case{"http://", L::kIgnored},
                        Case{"http:///etc/passwd", L::kIgnored}, Case{"http://a b", L::kIgnored},
                        Case{"ftp://x/y", L::kIgnored}, Case{"httpx://x", L::kIgnored}})
    EXPECT_EQ(tt::ClassifyNoticeLink(c.link), c.kind) << c.link;
}

// Notices come only from the vendor's own pages: the same scheme, host and
// port as the vendor's address.
TEST(Notice, OnlyTheVendorsOwnPagesCarryNotices) {
  tt::OnlineHosts hosts;
  hosts.vendor = "https://www.wexur.org";
  struct Case {
    const char* page;
    bool vendor;
  };
  // Scheme and host match in any case, and an explicit 443 equals https's default port. Another
  // scheme or port, a longer or shorter host, text before '@', the host only in the path, a
  // backslash, local files, about:blank and empty text are all refused.
  for (const Case& c : {Case{"https://www.wexur.org/ad_new/ad_k.asp?u=f", true}, Case{"https://WWW.Wexur.ORG/", true},
                        Case{"https://www.wexur.org:443/x", true}, Case{"HTTPS://www.wexur.org", true},
                        Case{"http://www.wexur.org/", false}, Case{"https://www.wexur.org:8443/", false},
                        Case{"https://www.wexur.org.evil.example/", false},
                        Case{"https://www.wexur.org@evil.example/", false}, Case{"https://evil.example/www.wexur.org", false},
                        Case{"https://wexur.org/", false}, Case{"file:///tmp/wexurhtm.htm", false},
                        Case{"/tmp/wexurhtm.htm", false}, Case{"about:blank", false}, Case{"", false},
                        Case{"https://www.wexur.org\\@evil/", false}})
    EXPECT_EQ(tt::IsVendorPage(c.page, hosts), c.vendor) << c.page;
  // A vendor on a port of its own (as the tests serve it).
  hosts.vendor = "http://127.0.0.1:8080";
  // With a port in the vendor address, the port must match exactly; leaving it out does not match.
  EXPECT_TRUE(tt::IsVendorPage("http://127.0.0.1:8080/page.htm", hosts));
  EXPECT_FALSE(tt::IsVendorPage("http://127.0.0.1:8081/page.htm", hosts));
  EXPECT_FALSE(tt::IsVendorPage("http://127.0.0.1/page.htm", hosts));
}

// ---------------------------------------------------------------- companion script

// A process that the test reaps as soon as it ends, so that the script sees
// it gone (an unreaped child would linger as a zombie).
class Sleeper {
 public:
  // The child replaces itself with sleep; if that fails it exits with 127 so it never runs the
  // rest of the test.
  explicit Sleeper(int seconds) {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("sleep", "sleep", std::to_string(seconds).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The reaper waits for the child as soon as it ends, so its id stops naming a live process
    // while the test still runs.
    reaper_ = std::thread([pid = pid_] {
      int status = 0;
      waitpid(pid, &status, 0);
    });
  }
  ~Sleeper() {
    // Ends the child early if still sleeping; the join waits until the reaper has collected it.
    kill(pid_, SIGKILL);
    reaper_.join();
  }
  // Returned as long to fit the plan's process-id field.
  long Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::thread reaper_;
};

// The id of a process that has ended and been reaped.
long EndedPid() {
  // The child exits at once and is reaped here, so the returned id names no running process.
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

int RunScript(const std::string& path) {
  // The path is quoted for the shell and all output discarded; std::system returns a wait status,
  // which is decoded to the exit code or -1 when the shell did not exit normally.
  const int rc = std::system(("/bin/sh " + tt::ShellQuote(path) + " >/dev/null 2>&1").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Polls every 50 ms until the file exists and is non-empty, since the started program may create
// the file before it writes to it.
bool WaitForFile(const std::string& path, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(path) && fs::file_size(path) > 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// A program folder with the old program and a neighbour, and a data folder
// with the new program, whose run writes where it was started.
struct ScriptFolders {
  // root is declared first, so it is built before the constructor body uses it. The program
  // folder's name holds a blank and single quotes, so unquoted paths in the script would break.
  ScriptFolders() : root("script") {
    fs::create_directories(root.Path() / "app dir 'x'");
    fs::create_directories(root.Path() / "data");
    program = (root.Path() / "app dir 'x'" / "wexur").string();
    neighbour = (root.Path() / "app dir 'x'" / "wexur.conf").string();
    package = (root.Path() / "data" / "wexurnj").string();
    script = (root.Path() / "data" / "ds.sh").string();
    marker = (root.Path() / "started").string();
    WriteFile(program, "#!/bin/sh\necho old\n");
    WriteFile(neighbour, "keep me");
    // The new program only writes its working folder to the marker, which shows where it was
    // started.
    WriteFile(package, "#!/bin/sh\npwd > " + tt::ShellQuote(marker) + "\n");
  }
  TempFolder root;
  std::string program, neighbour, package, script, marker;
};

TEST(ReplacementScript, WaitsForTheProgramThenMovesStartsAndRemovesItself) {
  ScriptFolders f;
  const std::string newProgram = ReadFile(f.package);
  Sleeper running(2);
  // The plan names the program to replace, the new package, a process id that stays alive for
  // about two seconds, and a wait value of 30.
  tt::ReplacementPlan plan{f.program, f.package, running.Pid(), 30};
  WriteFile(f.script, tt::ReplacementScript(plan));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(RunScript(f.script), 0);
  // It did not move the file while the old process ran.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 1s);
  EXPECT_EQ(ReadFile(f.program), newProgram);
  // The replaced program must keep owner execute permission.
  EXPECT_TRUE((fs::status(f.program).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_FALSE(fs::exists(f.package));
  EXPECT_FALSE(fs::exists(f.script));
  EXPECT_EQ(ReadFile(f.neighbour), "keep me");
  // The new program was started from its own folder.
  ASSERT_TRUE(WaitForFile(f.marker, 10s));
  // pwd of the new program must be the program's own folder, followed by the newline it prints.
  EXPECT_EQ(ReadFile(f.marker), (f.root.Path() / "app dir 'x'").string() + "\n");
  // Nothing else appeared in the two folders.
  std::set<std::string> names;
  // The recursive listing shows no backup, temporary or leftover file in either folder.
  for (const auto& e : fs::recursive_directory_iterator(f.root.Path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"app dir 'x'", "data", "wexur", "wexur.conf", "started"}));
}

TEST(ReplacementScript, GivesUpAfterItsWaitAndChangesNothing) {
  ScriptFolders f;
  const std::string oldProgram = ReadFile(f.program);
  Sleeper running(60);
  // A wait of 1 against a process that lives 60 seconds forces the script to give up.
  tt::ReplacementPlan plan{f.program, f.package, running.Pid(), 1};
  WriteFile(f.script, tt::ReplacementScript(plan));
  // Exit status 1 marks giving up; the old program and the package both stay, yet the script still
  // removes itself.
  EXPECT_EQ(RunScript(f.script), 1);
  EXPECT_EQ(ReadFile(f.program), oldProgram);
  EXPECT_TRUE(fs::exists(f.package));
  EXPECT_FALSE(fs::exists(f.script));
  // Gives a wrongly started program time to write its marker before the check.
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(f.marker));
}

TEST(ReplacementScript, FailedMoveStartsNothing) {
  ScriptFolders f;
  // The target folder does not exist, so the move fails; the process has already ended, so there
  // is no wait first.
  tt::ReplacementPlan plan{(f.root.Path() / "no such dir" / "wexur").string(), f.package, EndedPid(), 5};
  WriteFile(f.script, tt::ReplacementScript(plan));
  // Exit status 2 marks a failed move; the package stays in place and nothing is started.
  EXPECT_EQ(RunScript(f.script), 2);
  EXPECT_TRUE(fs::exists(f.package));
  EXPECT_FALSE(fs::exists(f.script));
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(fs::exists(f.marker));
}

TEST(ReplacementScript, QuotesEveryPath) {
  // Wraps the text in single quotes, inside which the shell treats blanks, '$' and backquotes
  // literally.
  EXPECT_EQ(tt::ShellQuote("a b"), "'a b'");
  // An embedded single quote ends the quoting, adds an escaped quote, and reopens it.
  EXPECT_EQ(tt::ShellQuote("it's"), "'it'\\''s'");
  EXPECT_EQ(tt::ShellQuote("$(rm -rf /)`x`"), "'$(rm -rf /)`x`'");
}

}  // namespace
