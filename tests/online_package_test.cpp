// Packages of the online update under the vendor's signed statement: the
// statement's form and signature, version order, the decision which package
// to keep, packages waiting for their use, the vendor's statement script,
// and the whole fetch against an HTTPS server on 127.0.0.1 that misbehaves
// on purpose.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "loopback_server.h"
#include "online/package.h"
#include "online/signature.h"
#include "online/statement.h"
#include "signing_util.h"
#include "temp_folder.h"
#include "test_util.h"
#include "tls_loopback.h"

using namespace loopback;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempFolder;
using testutil::WriteFile;
using tt::PackageKind;
using tt::PackageVerdict;

namespace {

// Produces bytes across the whole 0 to 255 range, not text; a different seed shifts every byte.
// For example, seed 1 gives 1 for i=0 and 32 for i=1. The i / 251 term moves the sequence after
// each 251 bytes, so long runs do not repeat exactly.
std::string Pattern(std::size_t n, int seed = 1) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 31 + i / 251 + static_cast<std::size_t>(seed)) & 0xFF);
  return s;
}

// The names in a folder, so that a test can say nothing else is left there.
std::set<std::string> NamesIn(const fs::path& folder) {
  // directory_iterator skips "." and "..". The set keeps only the names and sorts them, so two
  // listings compare equal regardless of order.
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// ---------------------------------------------------------------- the statement's form

// One change to a valid statement file; none of them may be read.
struct Mutation {
  const char* name;
  std::string from;
  std::string to;
};

// The statement is first read back, and its signed body is everything before "signature ". The
// offsets below follow from the format: "sha256 " is 7 characters followed by 64 hex digits, and
// "signature " is 10 characters followed by 128 hex digits.
TEST(Statement, OnlyItsExactFormIsRead) {
  const testutil::TestSigner vendor;
  const std::string package = Pattern(3000);
  const std::string file = vendor.Statement(PackageKind::kProgram, "1.4.2", package);
  const auto parts = tt::ParseStatementFile(file);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->statement.kind, PackageKind::kProgram);
  EXPECT_EQ(parts->statement.version, "1.4.2");
  EXPECT_EQ(parts->statement.size, 3000u);
  EXPECT_EQ(parts->statement.sha256, tt::Sha256Of(package));
  // The signed body ends just before the signature line, so the signature cannot cover itself.
  EXPECT_EQ(parts->body, file.substr(0, file.find("signature ")));
  EXPECT_TRUE(tt::VerifySignature(parts->body, parts->signature, vendor.PublicKey()));

  const std::string hash = file.substr(file.find("sha256 ") + 7, 64);
  const std::string signature = file.substr(file.find("signature ") + 10, 128);
  std::string upperHash = hash;
  std::transform(upperHash.begin(), upperHash.end(), upperHash.begin(), ::toupper);
  // Each change keeps the statement otherwise intact, so a refusal can only come from that one
  // change.
  const Mutation mutations[] = {
      {"CR LF line ends", "\n", "\r\n"},
      {"another format number", "statement 1\n", "statement 2\n"},
      {"kind in capitals", "kind program", "kind Program"},
      {"unknown kind", "kind program", "kind library"},
      {"two blanks", "kind program", "kind  program"},
      {"empty version number", "version 1.4.2", "version 1..2"},
      {"version with a letter", "version 1.4.2", "version 1.4b"},
      {"version of eleven numbers", "version 1.4.2", "version 1.2.3.4.5.6.7.8.9.10.11"},
      {"version number of ten digits", "version 1.4.2", "version 1.4.1234567890"},
      {"size 0", "size 3000", "size 0"},
      {"size with a sign", "size 3000", "size +3000"},
      {"size with a leading zero", "size 3000", "size 03000"},
      {"size beyond 64 bits", "size 3000", "size 99999999999999999999"},
      {"hash in capitals", hash, upperHash},
      {"hash one digit short", hash, hash.substr(1)},
      {"signature one digit short", signature, signature.substr(1)},
      {"lines swapped", "kind program\nversion 1.4.2\n", "version 1.4.2\nkind program\n"},
      {"a line missing", "size 3000\n", ""},
      {"a line more", "size 3000\n", "size 3000\nnote x\n"},
      {"a blank after the signature", signature + "\n", signature + " \n"},
      {"no end of the last line", signature + "\n", signature},
      {"a line after the signature", signature + "\n", signature + "\n\n"},
  };
  // ASSERT_NE makes sure each text to change really occurs, so no mutation can pass without
  // changing anything. The CR LF case rewrites every line end; every other case replaces only the
  // first occurrence.
  for (const Mutation& m : mutations) {
    std::string changed = file;
    const std::size_t at = changed.find(m.from);
    ASSERT_NE(at, std::string::npos) << m.name;
    if (m.from == "\n") {
      std::string all;
      for (char c : file) all += c == '\n' ? std::string("\r\n") : std::string(1, c);
      changed = all;
    } else {
      changed.replace(at, m.from.size(), m.to);
    }
    EXPECT_FALSE(tt::ParseStatementFile(changed)) << m.name;
  }
  EXPECT_FALSE(tt::ParseStatementFile(""));
  // An otherwise valid file followed by kMaxStatementBytes newlines is certainly over the size
  // limit, and it is refused.
  EXPECT_FALSE(tt::ParseStatementFile(file + std::string(tt::kMaxStatementBytes, '\n')));
}

TEST(Statement, VerifiesOnlyWithTheVendorsKey) {
  const testutil::TestSigner vendor, other;
  const std::string package = Pattern(500);
  const std::string file = vendor.Statement(PackageKind::kTimetable, "2024.01.10", package);
  std::string newerClaim = file;
  // The 10 characters of "2024.01.10" are overwritten with a later date. The signature was made
  // over the old text, so it no longer matches.
  newerClaim.replace(newerClaim.find("2024.01.10"), 10, "2099.01.10");
  const auto placeholder = tt::ParsePublicKeyHex("ee5d18f7f27c7d317c4cf7bb0b79a5043dd6e97bf989c20c5c8bc833dc25301b");
  ASSERT_TRUE(placeholder);
  struct Case {
    const char* name;
    std::string file;
    tt::PublicKey key;
    tt::StatementStatus status;
  };
  // Each key and file pair maps to one status. A statement signed by another key, a check with
  // another key and a change after signing all give kBadSignature. A signature on its own is not a
  // statement form and gives kMalformed.
  const Case cases[] = {
      {"the vendor's statement", file, vendor.PublicKey(), tt::StatementStatus::kValid},
      {"another key's statement", other.Statement(PackageKind::kTimetable, "2024.01.10", package), vendor.PublicKey(),
       tt::StatementStatus::kBadSignature},
      {"checked with another key", file, other.PublicKey(), tt::StatementStatus::kBadSignature},
      {"version changed after signing", newerClaim, vendor.PublicKey(), tt::StatementStatus::kBadSignature},
      {"a bare signature", vendor.Sign(package), vendor.PublicKey(), tt::StatementStatus::kMalformed},
      {"the placeholder key", file, *placeholder, tt::StatementStatus::kNoUpdateKey},
      {"a key of zeros", file, tt::PublicKey{}, tt::StatementStatus::kNoUpdateKey},
  };
  for (const Case& c : cases) {
    const tt::StatementCheck check = tt::CheckStatement(c.file, c.key);
    EXPECT_EQ(check.status, c.status) << c.name;
    if (c.status == tt::StatementStatus::kValid) {
      EXPECT_EQ(check.statement.kind, PackageKind::kTimetable);
      EXPECT_EQ(check.statement.version, "2024.01.10");
    }
  }
  // The placeholder key accepts nothing, not even a bare signature.
  EXPECT_FALSE(tt::UpdatesAcceptedWith(*placeholder));
  EXPECT_TRUE(tt::UpdatesAcceptedWith(vendor.PublicKey()));
}

// When both texts are of statement form, the comparison goes number by number. Missing trailing
// numbers count as zero ("1.2" equals "1.2.0"), and leading zeros are ignored ("007" equals "7").
// Otherwise the texts are compared byte by byte, so in "2099.9<b>" against "2099.10", '9' above
// '1' makes the first larger.
TEST(Statement, VersionsCompareNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int order;  // sign of CompareVersions(a, b)
  };
  const Case cases[] = {
      {"1.10", "1.9", 1},          {"1.2", "1.2.0", 0},          {"1.2.1", "1.2", 1},
      {"2", "10", -1},             {"2023.12.15", "2024.01.01", -1}, {"2099.01.01", "2050.01.01", 1},
      {"1.0.0", "1.0.0", 0},       {"007", "7", 0},              {"t-small", "t-smalm", -1},
      {"2024.1.1", "2024.01.01", 0}, {"2099.9<b>", "2099.10", 1},  // not both of the form: byte order
  };
  for (const Case& c : cases) {
    const int order = tt::CompareVersions(c.a, c.b);
    // Only the sign is checked. Swapping the arguments must flip it, which catches an order that
    // is not antisymmetric.
    EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " vs " << c.b;
    const int back = tt::CompareVersions(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.order) << c.b << " vs " << c.a;
  }
  // Statement versions are dot-separated runs of digits with no empty run. A run may have nine
  // digits but not ten, and eleven runs are too many.
  for (const char* good : {"1", "1.0", "2023.12.15", "999999999.0"}) EXPECT_TRUE(tt::IsStatementVersion(good)) << good;
  for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.a", "1 .2", "-1", "1234567890", "1.2.3.4.5.6.7.8.9.10.11"})
    EXPECT_FALSE(tt::IsStatementVersion(bad)) << bad;
}

// ---------------------------------------------------------------- the decision

TEST(PackageDecision, StatementsAreJudgedByKindSizeAndVersion) {
  // A check built by hand needs no real signature or hash; JudgeStatement reads only the status
  // and the stated kind, version and size.
  auto valid = [](PackageKind kind, const char* version, std::uint64_t size) {
    tt::StatementCheck c;
    c.status = tt::StatementStatus::kValid;
    c.statement.kind = kind;
    c.statement.version = version;
    c.statement.size = size;
    return c;
  };
  auto status = [](tt::StatementStatus s) {
    tt::StatementCheck c;
    c.status = s;
    return c;
  };
  // The fields are the kind, the version now in use and the largest size allowed: a stated size of
  // 1000 is accepted and 1001 is refused.
  const tt::PackageWanted program{PackageKind::kProgram, "1.4.0", 1000};
  const tt::PackageWanted timetable{PackageKind::kTimetable, "2023.12.15", 1000};
  struct Case {
    const char* name;
    tt::StatementCheck check;
    tt::PackageWanted wanted;
    std::optional<std::string> waiting;
    PackageVerdict verdict;
  };
  // The rules shown: the kind must match. The version must exceed both the one in use and any
  // waiting one, and equal is not newer ("1.4" against "1.4.0"). The size must be within the limit
  // even for a newer version. A statement status that is not valid maps directly to its own
  // verdict.
  const Case cases[] = {
      {"newer program", valid(PackageKind::kProgram, "1.5", 1000), program, std::nullopt, PackageVerdict::kAccepted},
      {"a timetable offered as the program", valid(PackageKind::kTimetable, "2099.1.1", 900), program, std::nullopt,
       PackageVerdict::kWrongKind},
      {"a program offered as a timetable", valid(PackageKind::kProgram, "2099.1.1", 900), timetable, std::nullopt,
       PackageVerdict::kWrongKind},
      {"older release (downgrade)", valid(PackageKind::kProgram, "1.3.9", 900), program, std::nullopt,
       PackageVerdict::kNotNewer},
      {"the same release", valid(PackageKind::kProgram, "1.4", 900), program, std::nullopt, PackageVerdict::kNotNewer},
      {"older than the waiting timetable (rollback)", valid(PackageKind::kTimetable, "2050.01.01", 900), timetable,
       "2099.01.01", PackageVerdict::kNotNewer},
      {"the waiting timetable again", valid(PackageKind::kTimetable, "2099.01.01", 900), timetable, "2099.01.01",
       PackageVerdict::kNotNewer},
      {"newer than both", valid(PackageKind::kTimetable, "2099.01.02", 900), timetable, "2099.01.01",
       PackageVerdict::kAccepted},
      {"larger than allowed", valid(PackageKind::kProgram, "2.0", 1001), program, std::nullopt,
       PackageVerdict::kTooLarge},
      {"bad signature", status(tt::StatementStatus::kBadSignature), program, std::nullopt,
       PackageVerdict::kBadSignature},
      {"malformed", status(tt::StatementStatus::kMalformed), program, std::nullopt, PackageVerdict::kMalformedStatement},
      {"no update key", status(tt::StatementStatus::kNoUpdateKey), program, std::nullopt, PackageVerdict::kNoUpdateKey},
  };
  // The verdict text is what the user sees, so an empty one for any verdict fails here.
  for (const Case& c : cases) EXPECT_EQ(tt::JudgeStatement(c.check, c.wanted, c.waiting), c.verdict) << c.name;
  // Every verdict has words for the user.
  for (const Case& c : cases) EXPECT_FALSE(tt::PackageVerdictText(c.verdict).empty()) << c.name;
}

TEST(PackageDecision, AddressesOfTheStatement) {
  // ".statement" goes before the query string, so the server still receives its query; a path
  // without a query simply gets the suffix.
  EXPECT_EQ(tt::StatementUrlOf("https://d/w.bin"), "https://d/w.bin.statement");
  EXPECT_EQ(tt::StatementUrlOf("https://d/get?f=w"), "https://d/get.statement?f=w");
  EXPECT_EQ(tt::StatementPathOf("/data/wexurnj"), "/data/wexurnj.statement");
}

// ---------------------------------------------------------------- packages waiting on disk

struct WaitingCase {
  const char* name;
  PackageKind statedKind;
  std::string statedVersion;
  bool altered;    // the file changed after its statement was made
  bool statement;  // a statement lies beside it
  bool otherKey;
  PackageVerdict verdict;
};

// CheckWaitingProgram checks the program waiting on disk against the running version. Any verdict
// other than kAccepted deletes both the program and its statement. An accepted one keeps both and
// reports the stated version.
TEST(WaitingPackage, ANewProgramIsInstalledOnlyWhenItsStatementHolds) {
  const testutil::TestSigner vendor, other;
  const std::string newer = "99.0";
  const WaitingCase cases[] = {
      {"verified and newer", PackageKind::kProgram, newer, false, true, false, PackageVerdict::kAccepted},
      {"as old as the running program", PackageKind::kProgram, std::string(tt::RunningProgramVersion()), false, true, false,
       PackageVerdict::kNotNewer},
      {"older than the running program", PackageKind::kProgram, "0.1", false, true, false, PackageVerdict::kNotNewer},
      {"changed after its statement", PackageKind::kProgram, newer, true, true, false, PackageVerdict::kHashMismatch},
      {"without statement", PackageKind::kProgram, newer, false, false, false, PackageVerdict::kMalformedStatement},
      {"stated as a timetable", PackageKind::kTimetable, newer, false, true, false, PackageVerdict::kWrongKind},
      {"stated with another key", PackageKind::kProgram, newer, false, true, true, PackageVerdict::kBadSignature},
  };
  for (const WaitingCase& c : cases) {
    TempFolder dir("waiting");
    const std::string path = dir / "wexurnj";
    const std::string program = "#!/bin/sh\necho new\n" + Pattern(20000);
    // The statement is always made over the unaltered bytes, so the one appended byte makes the
    // hash differ while the signature still holds.
    WriteFile(path, c.altered ? program + "!" : program);
    if (c.statement)
      WriteFile(tt::StatementPathOf(path), (c.otherKey ? other : vendor).Statement(c.statedKind, c.statedVersion, program));
    const tt::WaitingPackage w = tt::CheckWaitingProgram(path, vendor.PublicKey());
    EXPECT_TRUE(w.present) << c.name;
    EXPECT_EQ(w.verdict, c.verdict) << c.name;
    const bool kept = c.verdict == PackageVerdict::kAccepted;
    EXPECT_EQ(fs::exists(path), kept) << c.name;
    EXPECT_EQ(fs::exists(tt::StatementPathOf(path)), kept) << c.name;
    if (kept) {
      EXPECT_EQ(w.version, newer);
    }
  }
  // In a folder with no waiting program, present is false rather than reporting a refusal.
  TempFolder empty("waiting");
  EXPECT_FALSE(tt::CheckWaitingProgram(empty / "wexurnj", vendor.PublicKey()).present);
}

// The downloaded timetable is compared with the embedded one of version 2023.12.15. The "stated
// newer than it is" case shows that the version inside the timetable is checked as well as the
// statement's. Any refusal removes both files and gives a reason, while a timetable that is used
// has an empty reason.
TEST(WaitingPackage, ADownloadedTimetableIsUsedOnlyWhenItsStatementHoldsAndItIsNewer) {
  const testutil::TestSigner vendor, other;
  const std::string embedded = testutil::SampleTimetableOfVersion("2023.12.15");
  struct Case {
    const char* name;
    std::string innerVersion;  // "" for bytes that are no timetable
    PackageKind statedKind;
    std::string statedVersion;
    bool altered;
    bool used;
  };
  const Case cases[] = {
      {"newer", "2024.01.10", PackageKind::kTimetable, "2024.01.10", false, true},
      {"the same", "2023.12.15", PackageKind::kTimetable, "2023.12.15", false, false},
      {"older", "2023.06.01", PackageKind::kTimetable, "2023.06.01", false, false},
      {"stated as a program", "2024.01.10", PackageKind::kProgram, "2024.01.10", false, false},
      {"stated newer than it is", "2023.06.01", PackageKind::kTimetable, "2099.01.01", false, false},
      {"changed after its statement", "2024.01.10", PackageKind::kTimetable, "2024.01.10", true, false},
      {"no timetable", "", PackageKind::kTimetable, "2024.01.10", false, false},
  };
  for (const Case& c : cases) {
    TempFolder dir("choice");
    const std::string path = dir / "timetable.res";
    // The seeded byte pattern cannot load as a timetable. It still gets a valid statement, so only
    // the load check can refuse it.
    const std::string bytes = c.innerVersion.empty() ? Pattern(3000) : testutil::SampleTimetableOfVersion(c.innerVersion);
    WriteFile(path, c.altered ? bytes + "x" : bytes);
    WriteFile(tt::StatementPathOf(path), vendor.Statement(c.statedKind, c.statedVersion, bytes));
    const tt::TimetableChoice choice = tt::ChooseStatedTimetable(embedded, path, vendor.PublicKey());
    EXPECT_EQ(choice.useDownloaded, c.used) << c.name;
    EXPECT_EQ(choice.reason.empty(), c.used) << c.name << ": " << choice.reason;
    EXPECT_EQ(choice.removed, !c.used) << c.name;
    EXPECT_EQ(fs::exists(path), c.used) << c.name;
    EXPECT_EQ(fs::exists(tt::StatementPathOf(path)), c.used) << c.name;
    if (c.used) {
      EXPECT_EQ(choice.resource, bytes);
      EXPECT_EQ(choice.version, c.innerVersion);
    }
  }
  // Nothing there: the embedded timetable, no reason; a statement alone goes.
  TempFolder dir("choice");
  WriteFile(dir / "timetable.res.statement", "stray");
  const tt::TimetableChoice none = tt::ChooseStatedTimetable(embedded, dir / "timetable.res", vendor.PublicKey());
  EXPECT_FALSE(none.useDownloaded);
  EXPECT_TRUE(none.reason.empty());
  EXPECT_TRUE(NamesIn(dir.Path()).empty());
}

// ---------------------------------------------------------------- the vendor's script

int Shell(const std::string& command) {
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(StatementScript, WritesStatementsTheProgramAccepts) {
  // Without the openssl command, the key cannot be made, so the test is skipped rather than
  // failed.
  if (Shell("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command on this machine";
  TempFolder dir("script");
  const std::string script = std::string(WEXUR_SOURCE_DIR) + "/tools/make-statement.sh";
  const std::string key = dir / "vendor.pem";
  // An ed25519 key is generated, and the script's --public-key mode prints it as hex. Trailing
  // newlines are stripped before parsing, because the file ends with one.
  ASSERT_EQ(Shell("openssl genpkey -algorithm ed25519 -out '" + key + "' 2>/dev/null"), 0);
  ASSERT_EQ(Shell("'" + script + "' --public-key '" + key + "' > '" + (dir / "key.hex") + "'"), 0);
  std::string hex = ReadFile(dir / "key.hex");
  while (!hex.empty() && hex.back() == '\n') hex.pop_back();
  const auto publicKey = tt::ParsePublicKeyHex(hex);
  ASSERT_TRUE(publicKey) << hex;

  struct Case {
    const char* kind;
    const char* version;
    std::string package;
  };
  const Case cases[] = {
      {"program", "1.4.2", "#!/bin/sh\n" + Pattern(70000)},
      {"timetable", "2024.01.10", testutil::SampleTimetableOfVersion("2024.01.10")},
  };
  // Each statement the script writes must check as valid under the derived key, match the
  // package's kind, version, size and SHA-256, and let JudgePackageFile accept the file as
  // written.
  for (const Case& c : cases) {
    const std::string package = dir / c.kind;
    WriteFile(package, c.package);
    const std::string out = dir / (std::string(c.kind) + ".statement");
    ASSERT_EQ(Shell("'" + script + "' '" + key + "' " + c.kind + " " + c.version + " '" + package + "' > '" + out + "'"),
              0);
    const tt::StatementCheck check = tt::CheckStatement(ReadFile(out), *publicKey);
    ASSERT_EQ(check.status, tt::StatementStatus::kValid) << ReadFile(out);
    EXPECT_EQ(tt::PackageKindName(check.statement.kind), c.kind);
    EXPECT_EQ(check.statement.version, c.version);
    EXPECT_EQ(check.statement.size, c.package.size());
    EXPECT_EQ(check.statement.sha256, tt::Sha256Of(c.package));
    EXPECT_EQ(tt::JudgePackageFile(package, check.statement), PackageVerdict::kAccepted) << c.kind;
  }
  // Arguments it cannot state.
  const std::vector<std::string> refused = {"program", "library 1.0 '" + (dir / "program") + "'",
                                            "program 1..2 '" + (dir / "program") + "'",
                                            "program 1.0 '" + (dir / "missing") + "'"};
  // A missing argument, an unknown kind, a malformed version and a missing file each end with exit
  // code 2, and nothing is printed to the test output.
  for (const std::string& args : refused)
    EXPECT_EQ(Shell("'" + script + "' '" + key + "' " + args + " >/dev/null 2>&1"), 2) << args;
}

// ---------------------------------------------------------------- the whole fetch

#ifdef WEXUR_TEST_TLS

class StatedPackageFetch : public ::testing::Test {
 protected:
  // As for the fetch tests, the loopback addresses are kept out of any proxy.
  static void SetUpTestSuite() {
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  }
  // The options trust this fixture's certificate. The 20 s deadline makes a hanging case fail
  // instead of holding up the suite.
  tt::FetchOptions Options() const {
    tt::FetchOptions o;
    o.caFile = tls_.CertFile();
    o.deadlineSeconds = 20;
    return o;
  }
  // gtest builds a new fixture for each test, so every test gets its own certificate and its own
  // two signing keys.
  SelfSigned tls_;
  testutil::TestSigner vendor_, other_;
};

// What the server offers and what comes of it.
struct FetchCase {
  // The defaults describe the accepted case: a program of version 9.0, stated as such by the
  // vendor's key and fetched over https. Each case changes only the fields that make it different.
  const char* name;
  PackageKind wanted = PackageKind::kProgram;
  PackageKind stated = PackageKind::kProgram;
  std::string statedVersion = "9.0";
  std::string offeredVersion = "9.0";   // a timetable's own version text
  std::string waitingVersion;           // "" when nothing waits
  bool statementForOtherBytes = false;  // the statement's hash is of other bytes
  bool packageLonger = false;           // the server sends more than stated
  bool otherKey = false;
  bool noStatement = false;
  bool plainAddress = false;       // the package is offered over http
  bool statementToPlain = false;   // the statement's address redirects to http
  bool packageToPlain = false;     // the package's address redirects to http
  bool placeholderKey = false;
  bool noTimetable = false;        // the timetable package does not load
  PackageVerdict verdict = PackageVerdict::kAccepted;
  bool packageAsked = true;        // the package itself was requested
};

// gtest prints a case by its name in failure messages.
void PrintTo(const FetchCase& c, std::ostream* os) { *os << c.name; }

class StatedPackage : public StatedPackageFetch, public ::testing::WithParamInterface<FetchCase> {};

// A program is a shell script naming its version plus 40000 pattern bytes. A timetable is a sample
// of that version, or seeded bytes that do not load.
std::string BytesOf(PackageKind kind, const std::string& version, bool noTimetable) {
  if (kind == PackageKind::kProgram) return "#!/bin/sh\necho " + version + "\n" + Pattern(40000);
  return noTimetable ? Pattern(5000, 7) : testutil::SampleTimetableOfVersion(version);
}

// The plain server always serves the genuine package and statement, so any request that reaches it
// would succeed. The test then requires that it receives none. The secure server's routes are bent
// per case, and a waiting package is written first when the case asks for one. The folder listing
// taken before the fetch is what a refusal must restore.
TEST_P(StatedPackage, IsKeptOnlyWhenItsStatementHoldsAndLeavesNothingBehindOtherwise) {
  const FetchCase& c = GetParam();
  const bool timetable = c.wanted == PackageKind::kTimetable;
  const std::string bytes = BytesOf(c.wanted, c.offeredVersion, c.noTimetable);
  const std::string stated = c.statementForOtherBytes ? bytes + "other" : bytes;
  const std::string statement = (c.otherKey ? other_ : vendor_).Statement(c.stated, c.statedVersion, stated);

  LoopbackServer plain({{"/dl/pkg", Page(bytes)}, {"/dl/pkg.statement", Page(statement)}});
  std::map<std::string, Reply> routes;
  routes["/dl/pkg"] = c.packageLonger ? Page(bytes + Pattern(100)) : Page(bytes);
  if (!c.noStatement) routes["/dl/pkg.statement"] = Page(statement);
  if (c.packageToPlain)
    routes["/dl/pkg"] = {{Head(302, "Found", 0, "Location: " + plain.Base() + "/dl/pkg\r\n"), 0ms}};
  if (c.statementToPlain)
    routes["/dl/pkg.statement"] = {{Head(302, "Found", 0, "Location: " + plain.Base() + "/dl/pkg.statement\r\n"), 0ms}};
  LoopbackServer secure(routes, tls_.Wrap(), true);

  TempFolder dir("stated");
  const std::string target = dir / (timetable ? "timetable.res" : "wexurnj");
  std::string waitingBytes;
  if (!c.waitingVersion.empty()) {
    waitingBytes = BytesOf(c.wanted, c.waitingVersion, false);
    WriteFile(target, waitingBytes);
    WriteFile(tt::StatementPathOf(target), vendor_.Statement(c.wanted, c.waitingVersion, waitingBytes));
  }
  const std::set<std::string> before = NamesIn(dir.Path());

  // A program is wanted above version 1.0 and may be up to 1 << 20 = 1048576 bytes, well over the
  // roughly 40000 bytes sent. A timetable's limits come from TimetablePackageWanted.
  const tt::PackageWanted wanted =
      timetable ? tt::TimetablePackageWanted("2023.12.15") : tt::PackageWanted{PackageKind::kProgram, "1.0", 1 << 20};
  tt::PublicKey key = vendor_.PublicKey();
  if (c.placeholderKey) key = *tt::ParsePublicKeyHex("ee5d18f7f27c7d317c4cf7bb0b79a5043dd6e97bf989c20c5c8bc833dc25301b");
  const std::string address = (c.plainAddress ? plain.Base() : secure.Base()) + "/dl/pkg";
  std::vector<std::uint64_t> progress;
  // "{G}" reaches the server as the encoded query "%7bG%7d" on both requests. The callback records
  // each byte count received so far, and returning true lets the download go on.
  const tt::PackageFetch got = tt::FetchStatedPackage(address, "{G}", target, wanted, key, Options(),
                                                      [&progress](std::uint64_t now, std::uint64_t) {
                                                        progress.push_back(now);
                                                        return true;
                                                      });
  EXPECT_EQ(got.verdict, c.verdict) << tt::PackageVerdictText(got.verdict);

  // Nothing goes over plain http.
  EXPECT_TRUE(plain.Requests().empty());
  const std::vector<std::string> asked = secure.Targets();
  // The package counts as requested only with the encoded query, so the address of the request is
  // checked together with the fact that it was made.
  const bool packageAsked = std::find(asked.begin(), asked.end(), "/dl/pkg?%7bG%7d") != asked.end();
  EXPECT_EQ(packageAsked, c.packageAsked);
  if (!asked.empty()) {
    // The statement is always fetched first, so a refused statement never costs the package
    // download.
    EXPECT_EQ(asked[0], "/dl/pkg.statement?%7bG%7d") << "the statement comes first";
  }

  // An accepted package is checked again with CheckWaitingPackage. Only the package and its
  // statement may be left, with no ".part" file, and the last progress count equals the package
  // size.
  if (c.verdict == PackageVerdict::kAccepted) {
    EXPECT_EQ(ReadFile(target), bytes);
    EXPECT_EQ(ReadFile(tt::StatementPathOf(target)), statement);
    EXPECT_EQ(got.version, c.statedVersion);
    EXPECT_EQ(tt::CheckWaitingPackage(target, c.wanted, vendor_.PublicKey(), wanted.maxBytes).verdict,
              PackageVerdict::kAccepted);
    EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{fs::path(target).filename().string(),
                                                          fs::path(target).filename().string() + ".statement"}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), bytes.size());
  } else {
    // Refused: the folder is as it was; a waiting package stays untouched.
    EXPECT_EQ(NamesIn(dir.Path()), before);
    if (!c.waitingVersion.empty()) {
      EXPECT_EQ(ReadFile(target), waitingBytes);
    }
  }
}

// A default case renamed, with its expected verdict and whether the package itself must be
// requested.
FetchCase Named(const char* name, PackageVerdict verdict, bool packageAsked) {
  FetchCase c;
  c.name = name;
  c.verdict = verdict;
  c.packageAsked = packageAsked;
  return c;
}

// Cases whose statement alone decides the outcome expect no package request: wrong kind, not
// newer, another key, no statement, a plain address or the placeholder key. A hash, length,
// version or load failure needs the bytes, so there the package is requested.
std::vector<FetchCase> FetchCases() {
  std::vector<FetchCase> v;
  v.push_back(Named("NewerProgram", PackageVerdict::kAccepted, true));
  {
    FetchCase c = Named("TimetableOfferedAsTheProgram", PackageVerdict::kWrongKind, false);
    c.stated = PackageKind::kTimetable;
    v.push_back(c);
  }
  {
    // 0.9 is below the 1.0 wanted.
    FetchCase c = Named("OlderProgram", PackageVerdict::kNotNewer, false);
    c.statedVersion = "0.9";
    v.push_back(c);
  }
  {
    // "1.0.0" equals "1.0" under number-by-number comparison, so it is not newer.
    FetchCase c = Named("SameProgram", PackageVerdict::kNotNewer, false);
    c.statedVersion = "1.0.0";
    v.push_back(c);
  }
  {
    // The waiting 10.0 is above the offered 9.0, so the offer would roll it back.
    FetchCase c = Named("OlderThanTheWaitingProgram", PackageVerdict::kNotNewer, false);
    c.waitingVersion = "10.0";
    v.push_back(c);
  }
  {
    FetchCase c = Named("NewerThanTheWaitingProgram", PackageVerdict::kAccepted, true);
    c.waitingVersion = "8.5";
    v.push_back(c);
  }
  {
    FetchCase c = Named("WrongHash", PackageVerdict::kHashMismatch, true);
    c.statementForOtherBytes = true;
    v.push_back(c);
  }
  {
    // The server sends 100 bytes more than the statement names, and the result is a hash mismatch.
    FetchCase c = Named("LongerThanStated", PackageVerdict::kHashMismatch, true);
    c.packageLonger = true;
    v.push_back(c);
  }
  {
    FetchCase c = Named("SignedWithAnotherKey", PackageVerdict::kBadSignature, false);
    c.otherKey = true;
    v.push_back(c);
  }
  {
    // The secure server has no statement route, so the statement cannot be fetched and the package
    // is never asked for.
    FetchCase c = Named("NoStatement", PackageVerdict::kDownloadFailed, false);
    c.noStatement = true;
    v.push_back(c);
  }
  {
    // A plain http address is refused before any request is sent.
    FetchCase c = Named("PlainHttpAddress", PackageVerdict::kNotHttps, false);
    c.plainAddress = true;
    v.push_back(c);
  }
  {
    FetchCase c = Named("StatementRedirectedToHttp", PackageVerdict::kNotHttps, false);
    c.statementToPlain = true;
    v.push_back(c);
  }
  {
    // The package request does reach the secure server, but its redirect to http is not followed.
    FetchCase c = Named("PackageRedirectedToHttp", PackageVerdict::kNotHttps, true);
    c.packageToPlain = true;
    v.push_back(c);
  }
  {
    FetchCase c = Named("PlaceholderKey", PackageVerdict::kNoUpdateKey, false);
    c.placeholderKey = true;
    v.push_back(c);
  }
  // Each case is taken by value, so the changes below go into the copy that is pushed. All
  // timetable cases start as a 2050.01.01 timetable stated as such. The in-use version is
  // 2023.12.15, so 2023.06.01 is older. Bytes saying 2049.01.01 under a 2050.01.01 statement give
  // a version mismatch.
  for (FetchCase c : {Named("NewerTimetable", PackageVerdict::kAccepted, true),
                      Named("TimetableRolledBackBelowTheWaitingOne", PackageVerdict::kNotNewer, false),
                      Named("TimetableOlderThanTheOneInUse", PackageVerdict::kNotNewer, false),
                      Named("TimetableStatedWithAnotherVersion", PackageVerdict::kVersionMismatch, true),
                      Named("TimetableThatDoesNotLoad", PackageVerdict::kNotLoadable, true),
                      Named("ProgramOfferedAsTheTimetable", PackageVerdict::kWrongKind, false)}) {
    c.wanted = c.stated = PackageKind::kTimetable;
    c.statedVersion = c.offeredVersion = "2050.01.01";
    const std::string name = c.name;
    if (name == "TimetableRolledBackBelowTheWaitingOne") c.waitingVersion = "2099.01.01";
    if (name == "TimetableOlderThanTheOneInUse") c.statedVersion = c.offeredVersion = "2023.06.01";
    if (name == "TimetableStatedWithAnotherVersion") c.offeredVersion = "2049.01.01";
    if (name == "TimetableThatDoesNotLoad") c.noTimetable = true;
    if (name == "ProgramOfferedAsTheTimetable") c.stated = PackageKind::kProgram;
    v.push_back(c);
  }
  return v;
}

// Each instance takes its case name as its suffix, which is why the names are written as single
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, StatedPackage, ::testing::ValuesIn(FetchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The cancel flag ends the package's download; nothing is left.
TEST_F(StatedPackageFetch, CancelLeavesNothing) {
  // The package's first 1000 bytes come at once and the rest only after 30 s. The cancel set after
  // 0.5 s therefore ends the download well before the 20 s deadline.
  const std::string bytes = BytesOf(PackageKind::kProgram, "9.0", false);
  Reply slow = {{Head(200, "OK", bytes.size()) + bytes.substr(0, 1000), 0ms}, {bytes.substr(1000), 30000ms}};
  LoopbackServer secure({{"/dl/pkg", slow}, {"/dl/pkg.statement", Page(vendor_.Statement(PackageKind::kProgram, "9.0", bytes))}},
                        tls_.Wrap(), true);
  TempFolder dir("statedcancel");
  std::atomic<bool> cancel{false};
  tt::FetchOptions options = Options();
  // The flag lives on this test's stack, which outlives the fetch, and the thread is joined before
  // the checks.
  options.cancel = &cancel;
  std::thread stopper([&cancel] {
    std::this_thread::sleep_for(500ms);
    cancel = true;
  });
  const tt::PackageFetch got = tt::FetchStatedPackage(secure.Base() + "/dl/pkg", "{G}", dir / "wexurnj",
                                                      tt::PackageWanted{PackageKind::kProgram, "1.0", 1 << 20},
                                                      vendor_.PublicKey(), options);
  stopper.join();
  EXPECT_EQ(got.verdict, PackageVerdict::kCancelled);
  // An empty folder shows that no partial package and no statement were left after cancelling.
  EXPECT_TRUE(NamesIn(dir.Path()).empty());
}

#else

// The skip reports the lack of OpenSSL instead of leaving the stated-package cases silently
// absent.
TEST(StatedPackage, NeedsTls) { GTEST_SKIP() << "built without OpenSSL"; }

#endif

}  // namespace
