// Whether the online update may replace the program file: a copy in the
// user's folder yes; a packaged copy in a system folder, a file in a folder
// the user may not write, or a file that cannot be found, no, each with a
// message that says so.
#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "online/install_location.h"
#include "test_util.h"

namespace fs = std::filesystem;
using testutil::U;
using tt::ProgramLocation;

namespace {

struct LocationCase {
  const char* name;
  const char* path;
  bool folderWritable;
  ProgramLocation expected;
};

// Failure output and test names show the case by its name.
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class ProgramLocationRule : public testing::TestWithParam<LocationCase> {};

TEST_P(ProgramLocationRule, DecidesByFolderThenPermission) {
  const LocationCase& c = GetParam();
  EXPECT_EQ(tt::ClassifyProgramLocation({c.path, c.folderWritable}), c.expected) << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramLocationRule,
    testing::Values(
        // The user's own copies.
        LocationCase{"HomeFolder", "/home/li/bin/wexur", true, ProgramLocation::kReplaceable},
        LocationCase{"BuildTree", "/home/li/src/wexur/build/release/app/wexur", true, ProgramLocation::kReplaceable},
        LocationCase{"HomeReadOnly", "/home/li/bin/wexur", false, ProgramLocation::kNotWritable},
        // Installed by hand under /usr/local or /opt: the permission decides.
        LocationCase{"UsrLocalAsRoot", "/usr/local/bin/wexur", true, ProgramLocation::kReplaceable},
        LocationCase{"UsrLocalAsUser", "/usr/local/bin/wexur", false, ProgramLocation::kNotWritable},
        LocationCase{"OptAsUser", "/opt/wexur/wexur", false, ProgramLocation::kNotWritable},
        // A package manager's folders, even where the user (root) may write.
        LocationCase{"DebianPackage", "/usr/bin/wexur", false, ProgramLocation::kPackageManaged},
        LocationCase{"DebianPackageAsRoot", "/usr/bin/wexur", true, ProgramLocation::kPackageManaged},
        LocationCase{"UsrLibexec", "/usr/lib/wexur/wexur", true, ProgramLocation::kPackageManaged},
        LocationCase{"Bin", "/bin/wexur", true, ProgramLocation::kPackageManaged},
        LocationCase{"Sbin", "/sbin/wexur", true, ProgramLocation::kPackageManaged},
        LocationCase{"Snap", "/snap/wexur/12/usr/bin/wexur", false, ProgramLocation::kPackageManaged},
        LocationCase{"Nix", "/nix/store/0a1b2c-wexur-1.0.0/bin/wexur", false, ProgramLocation::kPackageManaged},
        LocationCase{"Guix", "/gnu/store/0a1b2c-wexur-1.0.0/bin/wexur", false, ProgramLocation::kPackageManaged},
        LocationCase{"FlatpakInside", "/app/bin/wexur", false, ProgramLocation::kPackageManaged},
        LocationCase{"FlatpakOutside", "/var/lib/flatpak/app/org.wexur.wexur/x86_64/stable/active/files/bin/wexur",
                     true, ProgramLocation::kPackageManaged},
        // Names that only begin like a system folder are not one.
        LocationCase{"UsrLookalike", "/usrdata/wexur", true, ProgramLocation::kReplaceable},
        LocationCase{"BinLookalike", "/binaries/wexur", false, ProgramLocation::kNotWritable},
        LocationCase{"AppLookalike", "/apps/wexur", true, ProgramLocation::kReplaceable},
        // No file found: nothing to replace.
        LocationCase{"NotFound", "", true, ProgramLocation::kUnknown}),
    [](const testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

// Each refusal names the file and says what to do; a replaceable copy has
// nothing to say.
TEST(ProgramLocationMessage, NamesTheFileAndTheWayOut) {
  EXPECT_EQ(tt::ProgramNotReplacedMessage(ProgramLocation::kReplaceable, "/home/li/wexur"), "");
  struct Case {
    ProgramLocation location;
    const char* path;
    const char* says;
  };
  for (const Case& c : {Case{ProgramLocation::kPackageManaged, "/usr/bin/wexur", "软件包管理器"},
                        Case{ProgramLocation::kNotWritable, "/opt/wexur/wexur", "不可写入"},
                        Case{ProgramLocation::kUnknown, "/gone/wexur", "找不到程序文件"}}) {
    const std::string text = U(tt::ProgramNotReplacedMessage(c.location, c.path));
    EXPECT_NE(text.find(c.path), std::string::npos) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find("没有改动任何文件"), std::string::npos) << text;
  }
}

class ProgramFileOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("wexur-location-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "real");
    program_ = dir_ / "real" / "wexur";
    std::ofstream(program_) << "#!/bin/sh\n";
    canonical_ = fs::canonical(program_).string();
  }
  void TearDown() override {
    fs::permissions(dir_ / "real", fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  fs::path dir_, program_;
  std::string canonical_;
};

TEST_F(ProgramFileOnDisk, CopyInTheUsersFolderIsReplaced) {
  const tt::ProgramFileFacts facts = tt::InspectProgramFile(program_.string());
  EXPECT_EQ(facts.path, canonical_);
  EXPECT_TRUE(facts.folderWritable);
  EXPECT_EQ(tt::WhyProgramIsNotReplaced(program_.string()), "");
}

// The file behind links and "..": the one the replacement would move over.
TEST_F(ProgramFileOnDisk, LinksAndDotsLeadToTheRealFile) {
  fs::create_symlink(program_, dir_ / "bin" / "wexur");
  EXPECT_EQ(tt::InspectProgramFile((dir_ / "bin" / "wexur").string()).path, canonical_);
  EXPECT_EQ(tt::InspectProgramFile((dir_ / "bin" / ".." / "real" / "wexur").string()).path, canonical_);
}

// A link in the user's folder to a program in a system folder: the system's
// copy is the one that runs, so the package manager's rule holds.
TEST_F(ProgramFileOnDisk, LinkToASystemProgramIsPackageManaged) {
  const fs::path system = "/usr/bin/env";
  ASSERT_TRUE(fs::exists(system));
  fs::create_symlink(system, dir_ / "bin" / "wexur");
  const std::string link = (dir_ / "bin" / "wexur").string();
  const tt::ProgramFileFacts facts = tt::InspectProgramFile(link);
  EXPECT_TRUE(tt::InPackageManagedFolder(facts.path)) << facts.path;
  const std::string text = U(tt::WhyProgramIsNotReplaced(link));
  EXPECT_NE(text.find("软件包管理器"), std::string::npos) << text;
  EXPECT_NE(text.find(facts.path), std::string::npos) << text;
}

TEST_F(ProgramFileOnDisk, MissingFileIsNotReplaced) {
  for (const std::string& path : {(dir_ / "real" / "gone").string(), (dir_ / "nofolder" / "wexur").string(),
                                 std::string()}) {
    EXPECT_EQ(tt::InspectProgramFile(path).path, "") << path;
    EXPECT_NE(U(tt::WhyProgramIsNotReplaced(path)).find("找不到程序文件"), std::string::npos) << path;
  }
}

// Whether the program file looks replaceable to a user who may not write
// its folder: as root, in a child process that became "nobody" (root may
// write any folder); otherwise here.
bool ReplaceableForAnotherUser(const std::string& path) {
  auto replaceable = [&path] {
    return tt::InspectProgramFile(path).folderWritable || tt::WhyProgramIsNotReplaced(path).empty() ||
           U(tt::WhyProgramIsNotReplaced(path)).find("不可写入") == std::string::npos;
  };
  if (geteuid() != 0) return replaceable();
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(replaceable() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return true;
  EXPECT_NE(WEXITSTATUS(status), 2) << "could not become nobody";
  return WEXITSTATUS(status) != 0;
}

// The folder's permission counts, not the file's: the replacement renames a
// new file over the old entry.
TEST_F(ProgramFileOnDisk, FolderPermissionDecides) {
  fs::permissions(program_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  EXPECT_TRUE(tt::InspectProgramFile(program_.string()).folderWritable);
  EXPECT_EQ(tt::WhyProgramIsNotReplaced(program_.string()), "");
  fs::permissions(dir_, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(dir_ / "real", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  EXPECT_FALSE(ReplaceableForAnotherUser(program_.string()));
}

}  // namespace
