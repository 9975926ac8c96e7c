#include "install_location.h"

#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "timetable/gbk.h"

namespace tt {

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The folder part of a canonical path ("/" for a file at the root).
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

bool InPackageManagedFolder(std::string_view path) {
  if (StartsWith(path, "/usr/local/")) return false;
  for (std::string_view folder : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib32/", "/lib64/", "/libx32/", "/snap/",
                                  "/nix/store/", "/gnu/store/", "/var/lib/flatpak/", "/app/"})
    if (StartsWith(path, folder)) return true;
  return false;
}

ProgramLocation ClassifyProgramLocation(const ProgramFileFacts& facts) {
  if (facts.path.empty()) return ProgramLocation::kUnknown;
  // Checked before the permission: root may write /usr/bin, yet a file
  // replaced there behind the package manager's back breaks its records.
  if (InPackageManagedFolder(facts.path)) return ProgramLocation::kPackageManaged;
  if (!facts.folderWritable) return ProgramLocation::kNotWritable;
  return ProgramLocation::kReplaceable;
}

ProgramFileFacts InspectProgramFile(const std::string& path) {
  ProgramFileFacts facts;
  if (path.empty()) return facts;
  const std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  if (!resolved) return facts;
  facts.path = resolved.get();
  // The replacement renames a new file into the folder over the old entry:
  // that needs write and search permission on the folder, not on the file.
  facts.folderWritable = access(FolderOf(facts.path).c_str(), W_OK | X_OK) == 0;
  return facts;
}

std::string ProgramNotReplacedMessage(ProgramLocation location, std::string_view path) {
  const std::string shown = QuoteForMessage(path, 200);
  switch (location) {
    case ProgramLocation::kReplaceable:
      return {};
    case ProgramLocation::kPackageManaged:
      return Utf8ToGbkLossy("本程序 " + shown +
                            " 由系统的软件包管理器安装，请用软件包管理器升级（例如 sudo apt update && sudo apt "
                            "upgrade）。在线升级没有下载新程序，也没有改动任何文件。");
    case ProgramLocation::kNotWritable:
      return Utf8ToGbkLossy("没有替换 " + shown +
                            " 的权限：程序所在的文件夹不可写入。请把程序复制到自己的文件夹中再进行在线升级。"
                            "在线升级没有下载新程序，也没有改动任何文件。");
    case ProgramLocation::kUnknown:
      return Utf8ToGbkLossy("找不到程序文件 " + shown + "，无法替换它。在线升级没有下载新程序，也没有改动任何文件。");
  }
  return {};
}

std::string WhyProgramIsNotReplaced(const std::string& programPath) {
  const ProgramFileFacts facts = InspectProgramFile(programPath);
  const ProgramLocation location = ClassifyProgramLocation(facts);
  return ProgramNotReplacedMessage(location, facts.path.empty() ? programPath : facts.path);
}

}  // namespace tt
