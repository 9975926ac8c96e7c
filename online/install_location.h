// Whether the online update may put a downloaded program over the running
// program's own file. A copy the user keeps in a folder of their own is
// replaced when the program ends; a copy that a package manager installed
// into a system folder (/usr/bin/wexur from the Debian package) belongs to
// that package manager, and a file in a folder the user may not write is left
// alone. In both of the latter cases nothing is downloaded or touched and the
// user is told why.
#pragma once

#include <string>
#include <string_view>

namespace tt {

enum class ProgramLocation {
  kReplaceable,     // in a folder the user may write, outside the system folders
  kPackageManaged,  // in a folder a package manager owns: it updates the program
  kNotWritable,     // elsewhere, in a folder the user may not write
  kUnknown,         // the program's own file cannot be found
};

// What the decision needs to know about the program file.
struct ProgramFileFacts {
  std::string path;             // the file's canonical path; empty when it cannot be found
  bool folderWritable = false;  // the user may add and remove files in its folder
};

// Whether a canonical path lies in a folder that package managers own: under
// /usr (but not /usr/local), /bin, /sbin, /lib*, /snap, /nix/store,
// /gnu/store, /var/lib/flatpak or /app (a Flatpak's own tree).
bool InPackageManagedFolder(std::string_view canonicalPath);

// The decision: not found, else in a package manager's folder, else by the
// folder's write permission.
ProgramLocation ClassifyProgramLocation(const ProgramFileFacts& facts);

// Resolves `path` (links, "..") to its canonical form and asks whether the
// current user may write its folder.
ProgramFileFacts InspectProgramFile(const std::string& path);

// What the update window shows instead of downloading a program it may not
// put in place, as GBK text naming the file; empty for kReplaceable.
std::string ProgramNotReplacedMessage(ProgramLocation location, std::string_view path);

// Inspect, classify and explain in one: empty when the program at
// `programPath` may be replaced, else the message to show.
std::string WhyProgramIsNotReplaced(const std::string& programPath);

}  // namespace tt
