// ttpack: builds the embedded timetable resource and decodes it back.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "distance_files.h"
#include "distance_rules.h"
#include "importer.h"
#include "place_list.h"
#include "timetable/gbk.h"
#include "timetable/loader.h"
#include "timetable/resource.h"
#include "timetable/textform.h"

namespace {

// Printed to standard output for --help or -h (exit 0) and for no arguments (exit 2), and to
// standard error, with exit 2, whenever the arguments fit no command.
const char kUsage[] =
    "usage:\n"
    "  ttpack pack-text READABLE.txt OUT.res    pack a readable UTF-8 timetable text\n"
    "  ttpack pack TEXT.gbk OUT.res             pack a timetable text (GBK, CR LF)\n"
    "  ttpack --decode RES [OUT]                write the plain timetable text (GBK)\n"
    "  ttpack --decode --readable RES [OUT]     write it in readable UTF-8 form\n"
    "  ttpack gbk IN.utf8 OUT                   convert a UTF-8 file to GBK bytes\n"
    "  ttpack import DATA_DIR [OUT.res] [--source SOURCE] [--text OUT.txt]\n"
    "         [--report] [--report-to FILE] [--version TEXT] [--base-date YYYY-MM-DD]\n"
    "                                           build a timetable from a source and the\n"
    "                                           reference files of DATA_DIR. SOURCE: a\n"
    "                                           trains-*.tsv, or a crawl of the ticketing\n"
    "                                           service's stop lists (a folder of JSON\n"
    "                                           answers, .tar or .tar.xz), by its name in\n"
    "                                           DATA_DIR or a path; default: the first\n"
    "                                           source DATA_DIR/VERSION lists. Version text\n"
    "                                           and base date: given, else VERSION's line\n"
    "                                           of the source, else a date in its name\n"
    "                                           (crawl-2023-12-15 gives 2023.12.15)\n"
    "  ttpack places DATA_DIR [OUT]               write the place list (places.tsv: the\n"
    "                                           cities and towns a name stands for) from\n"
    "                                           DATA_DIR's stations.tsv, coordinates and\n"
    "                                           the trains of the first source VERSION\n"
    "                                           lists; the import applies places-\n"
    "                                           overrides.tsv to it\n"
    "  ttpack check-distances DATA_DIR RES [--list]\n"
    "                                           measure the distances of a timetable\n"
    "                                           resource against the rules (0 km, the\n"
    "                                           straight line between DATA_DIR's\n"
    "                                           coordinates, the train type's top speed,\n"
    "                                           5 km/h, one length per pair of stations);\n"
    "                                           --list names every segment that breaks one\n"
    "  ttpack update-data SOURCE DATA_DIR [--version TEXT] [--base-date YYYY-MM-DD]\n"
    "                                           import SOURCE with DATA_DIR's reference\n"
    "                                           files and, when it passes, copy it into\n"
    "                                           DATA_DIR as the source the programs embed\n";

// DATA_DIR/VERSION: one line per timetable source, "VERSION<TAB>BASE_DATE<TAB>SOURCE";
// the first line is the source the programs embed. Lines starting with "#"
// are comments.
struct VersionLine {
  // source is a name in DATA_DIR or a path. OptionsFor and UpdateData compare it by file name
  // only.
  std::string version, baseDate, source;
};

// Binary mode keeps CR LF and GBK bytes unchanged. A file that cannot be opened throws, which main
// reports with exit status 1.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An empty path or "-" means standard output. Otherwise the bytes go to path.tmp, which is then
// renamed to path, so the file at path is replaced only after the whole content was written.
void WriteFile(const std::string& path, const std::string& bytes) {
  if (path.empty() || path == "-") {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return;
  }
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
}

// Only trailing newlines, carriage returns and blanks are removed. Leading whitespace and tabs
// stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Options after the positional arguments of import and update-data.
struct ImportArgs {
  // For import: DATA_DIR [OUT.res]; for update-data: SOURCE DATA_DIR. An empty string in any field
  // below means the option was not given.
  std::vector<std::string> positional;
  std::string source;
  std::string textOut;
  std::string reportTo;
  std::string version;
  std::string baseDate;
  bool report = false;
};

// Starts at 1 to skip the command word. Returns false for an unknown "--" option or an option at
// the end that lacks its value. A repeated option keeps its last value, and a value is taken as it
// is even when it starts with "--", so "--text --report" sets textOut to "--report".
bool ParseImportArgs(const std::vector<std::string>& a, ImportArgs& out) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& x = a[i];
    // Consumes the next argument and moves i past it, so the loop does not read the value again as
    // an option.
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size()) return false;
      into = a[++i];
      return true;
    };
    if (x == "--report") out.report = true;
    else if (x == "--text") { if (!value(out.textOut)) return false; }
    else if (x == "--source") { if (!value(out.source)) return false; }
    else if (x == "--report-to") { if (!value(out.reportTo)) return false; }
    else if (x == "--version") { if (!value(out.version)) return false; }
    else if (x == "--base-date") { if (!value(out.baseDate)) return false; }
    else if (x.rfind("--", 0) == 0) return false;
    else out.positional.push_back(x);
  }
  return true;
}

// A missing VERSION gives an empty list, which callers take as the single trains-*.tsv case. Lines
// keep their file order, so the front is the embedded source. A line with fewer than three
// tab-separated fields throws, and any fields after the third are ignored.
std::vector<VersionLine> ReadVersionFile(const std::filesystem::path& dataDir) {
  std::vector<VersionLine> out;
  const auto file = dataDir / "VERSION";
  if (!std::filesystem::exists(file)) return out;
  std::istringstream in(ReadFile(file.string()));
  std::string line;
  while (std::getline(in, line)) {
    // Removing the CR of CR LF lines first keeps it out of the source field.
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    VersionLine v;
    std::istringstream fields(line);
    std::getline(fields, v.version, '\t');
    std::getline(fields, v.baseDate, '\t');
    std::getline(fields, v.source, '\t');
    if (v.source.empty()) throw std::runtime_error(file.string() + ": \"" + line + "\" is not VERSION<TAB>BASE_DATE<TAB>SOURCE");
    out.push_back(v);
  }
  return out;
}

// The source to import: given, or the first one VERSION lists.
std::string SourceFor(const ImportArgs& args, const std::vector<VersionLine>& lines) {
  if (!args.source.empty()) return args.source;
  if (lines.empty()) return {};  // the single trains-*.tsv
  return lines.front().source;
}

// Version text and base date: given; else the VERSION line of the source;
// else a date yyyy-mm-dd in the source's name. Without a base date the
// version text gives it when it reads yyyy.mm.dd.
ttpack::ImportOptions OptionsFor(const ImportArgs& args, const std::vector<VersionLine>& lines,
                                 const std::string& source) {
  ttpack::ImportOptions o;
  o.versionText = args.version;
  o.baseDate = args.baseDate;
  // Only the file name is compared, so a --source path still matches a VERSION line that lists
  // just the name.
  const std::string name = std::filesystem::path(source).filename().string();
  if (o.versionText.empty()) {
    for (const VersionLine& v : lines)
      if (std::filesystem::path(v.source).filename().string() == name || (source.empty() && &v == &lines.front())) {
        o.versionText = v.version;
        if (o.baseDate.empty()) o.baseDate = v.baseDate;
        break;
      }
  }
  if (o.versionText.empty()) {
    // Scans every 10-character window of the name. For "crawl-2023-12-15.tar.xz" the window at 6
    // is "2023-12-15", which gives "2023.12.15". Only the shape is tested: a digit first, dashes
    // at positions 4 and 7, and nothing but digits and dashes.
    for (std::size_t i = 0; i + 10 <= name.size(); ++i) {
      const std::string d = name.substr(i, 10);
      if (std::isdigit(static_cast<unsigned char>(d[0])) && d[4] == '-' && d[7] == '-' &&
          std::all_of(d.begin(), d.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-'; })) {
        o.versionText = d.substr(0, 4) + "." + d.substr(5, 2) + "." + d.substr(8, 2);
        break;
      }
    }
  }
  if (o.versionText.empty())
    throw std::runtime_error("no --version given, the data folder's VERSION does not list " +
                             (name.empty() ? std::string("the source") : name) + " and its name holds no date");
  // The base date is the first ten characters of the version text with dots turned into dashes, so
  // "2023.12.15" becomes "2023-12-15".
  if (o.baseDate.empty()) {
    o.baseDate = o.versionText.substr(0, 10);
    for (char& c : o.baseDate)
      if (c == '.') c = '-';
  }
  return o;
}

// With only DATA_DIR given, some output is required (--text, --report or --report-to); otherwise
// the command prints usage and exits 2. Nothing is written until ImportTimetable returns, so an
// import that throws leaves every output untouched.
int Import(const ImportArgs& args) {
  if (args.positional.empty() || args.positional.size() > 2 ||
      (args.positional.size() == 1 && args.textOut.empty() && !args.report && args.reportTo.empty())) {
    std::cerr << kUsage;
    return 2;
  }
  // The reported time also counts reading VERSION and the source files.
  const auto start = std::chrono::steady_clock::now();
  const std::filesystem::path dir = args.positional[0];
  const std::vector<VersionLine> lines = ReadVersionFile(dir);
  const std::string source = SourceFor(args, lines);
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(dir, source);
  const ttpack::ImportResult result = ttpack::ImportTimetable(ttpack::ReadSourceData(paths), OptionsFor(args, lines, source));
  const std::string text = ttpack::TimetableText(result.timetable);
  std::string resource;
  // The resource is built only when OUT.res is given. It otherwise stays empty, and the report
  // then leaves out its size.
  if (args.positional.size() == 2) {
    resource = tt::PackResource(text);
    WriteFile(args.positional[1], resource);
  }
  if (!args.textOut.empty()) WriteFile(args.textOut, text);
  if (args.report || !args.reportTo.empty()) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::string report = ttpack::FormatReport(result) + "\ntimetable text: " + std::to_string(text.size()) + " bytes";
    if (!resource.empty()) report += ", resource: " + std::to_string(resource.size()) + " bytes";
    // The millisecond count is truncated.
    report += "\nimport took " + std::to_string(static_cast<int>(seconds * 1000)) + " ms\n";
    if (args.report) std::cout << report;
    if (!args.reportTo.empty()) WriteFile(args.reportTo, report);
  }
  return 0;
}

// Imports SOURCE with DATA_DIR's reference files; only when that succeeds,
// SOURCE is copied into DATA_DIR and listed first in its VERSION.
int UpdateData(const ImportArgs& args) {
  namespace fs = std::filesystem;
  if (args.positional.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const fs::path from = args.positional[0], to = args.positional[1];
  if (!fs::is_directory(to)) throw std::runtime_error(to.string() + " is not a folder");
  std::vector<VersionLine> lines = ReadVersionFile(to);
  // No VERSION lines are passed, so the version comes only from --version or from a date in
  // SOURCE's name, even when VERSION already lists that source.
  const ttpack::ImportOptions options = OptionsFor(args, {}, from.string());
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(to, fs::absolute(from));
  // The import runs before anything is copied; if it throws, DATA_DIR and its VERSION stay as they
  // were.
  const ttpack::ImportResult result = ttpack::ImportTimetable(ttpack::ReadSourceData(paths), options);
  const fs::path target = to / from.filename();
  // Copying is skipped when SOURCE already is the entry in DATA_DIR. A folder is copied
  // recursively and overwrites files of the same names.
  if (fs::absolute(from) != fs::absolute(target)) {
    if (fs::is_directory(from)) fs::copy(from, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    else fs::copy_file(from, target, fs::copy_options::overwrite_existing);
  }
  // Any earlier line for this source is removed, so the source is listed once and first, and the
  // other lines keep their order.
  std::erase_if(lines, [&](const VersionLine& v) { return v.source == from.filename().string(); });
  lines.insert(lines.begin(), {options.versionText, options.baseDate, from.filename().string()});
  // Only this header survives the rewrite, because ReadVersionFile drops the comment lines of the
  // old file.
  std::string text = "# Timetable sources: VERSION<TAB>BASE_DATE<TAB>SOURCE; the first is the one the programs embed.\n";
  for (const VersionLine& v : lines) text += v.version + "\t" + v.baseDate + "\t" + v.source + "\n";
  WriteFile((to / "VERSION").string(), text);
  std::cout << "data updated to " << options.versionText << ": " << result.timetable.trains.size() << " trains, "
            << result.timetable.stations.size() << " stations\n";
  return 0;
}

// The place list of a data folder, from the traffic of the source the
// programs embed.
int MakePlaces(const std::vector<std::string>& a) {
  // Arguments: places DATA_DIR [OUT]. Without OUT the list goes to standard output.
  if (a.size() < 2 || a.size() > 3) {
    std::cerr << kUsage;
    return 2;
  }
  const std::filesystem::path dir = a[1];
  const std::vector<VersionLine> lines = ReadVersionFile(dir);
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(dir, lines.empty() ? std::string() : lines.front().source);
  const ttpack::SourceData data = ttpack::ReadSourceData(paths);
  // ReadSourceTrains fills a report that this command does not use.
  ttpack::ImportReport scratch;
  std::unordered_map<std::string, std::size_t> trainsAt;
  for (const ttpack::SourceTrain& t : ttpack::ReadSourceTrains(data, {}, scratch)) {
    // A station named twice in one train's stops still counts that train once, so trainsAt is the
    // number of trains calling there.
    std::unordered_set<std::string> seen;
    for (const ttpack::SourceStop& s : t.stops)
      if (seen.insert(s.name).second) ++trainsAt[s.name];
  }
  const auto places = ttpack::MakePlaceList(data.stations, data.stationsFile, ttpack::ReadCoordinates(data), trainsAt);
  WriteFile(a.size() > 2 ? a[2] : "-", ttpack::PlaceListText(places));
  return 0;
}

// The distances of a timetable resource against the rules, with the
// coordinates of a data folder.
int CheckDistances(const std::vector<std::string>& a) {
  // Arguments: check-distances DATA_DIR RES, with --list accepted only as the fourth argument.
  const bool list = a.size() == 4 && a[3] == "--list";
  if (a.size() != 3 && !list) {
    std::cerr << kUsage;
    return 2;
  }
  tt::TimetableDb db;
  const tt::LoadOutcome loaded = tt::LoadTimetableFrom(ReadFile(a[2]), db);
  if (!loaded.ok) throw std::runtime_error(a[2] + ": " + loaded.error);
  // The data folder's default source is read here only for its coordinates; the trains come from
  // the resource.
  const ttpack::SourceData data = ttpack::ReadSourceData(ttpack::FindSourceFiles(a[1]));
  const ttpack::DistanceFigures f =
      ttpack::MeasureDistances(ttpack::MeasuredTrainsOf(db), ttpack::ReadCoordinates(data));
  // The version text is stored as GBK and is converted to UTF-8 for printing.
  std::cout << "timetable " << tt::GbkToUtf8(db.versionText) << ", " << db.TrainCount() << " trains\n"
            << ttpack::FormatFigures(f, list);
  return 0;
}

// Returns the exit status: 0 on success and 2 for usage errors. Failures throw to main. Commands
// are tried in order, and a command word with the wrong number of arguments falls through to
// usage.
int Run(const std::vector<std::string>& a) {
  if (a.empty() || a[0] == "--help" || a[0] == "-h") {
    std::cout << kUsage;
    return a.empty() ? 2 : 0;
  }
  const std::string& cmd = a[0];
  if (cmd == "pack-text" && a.size() == 3) {
    WriteFile(a[2], tt::PackResource(tt::TimetableTextFromReadable(ReadFile(a[1]))));
    return 0;
  }
  if (cmd == "pack" && a.size() == 3) {
    WriteFile(a[2], tt::PackResource(ReadFile(a[1])));
    return 0;
  }
  if (cmd == "--decode" && a.size() >= 2) {
    bool readable = a[1] == "--readable";
    // k is the index of RES: "--decode --readable r.res" gives k = 2, while "--decode r.res
    // out.txt" gives k = 1 with out.txt at k + 1.
    std::size_t k = readable ? 2 : 1;
    if (a.size() <= k || a.size() > k + 2) {
      std::cerr << kUsage;
      return 2;
    }
    std::string text = tt::UnpackResource(ReadFile(a[k]));
    WriteFile(a.size() > k + 1 ? a[k + 1] : "-", readable ? tt::ReadableFromTimetableText(text) : text);
    return 0;
  }
  if (cmd == "import" || cmd == "update-data") {
    ImportArgs args;
    if (!ParseImportArgs(a, args)) {
      std::cerr << kUsage;
      return 2;
    }
    return cmd == "import" ? Import(args) : UpdateData(args);
  }
  if (cmd == "places") return MakePlaces(a);
  if (cmd == "check-distances") return CheckDistances(a);
  if (cmd == "gbk" && a.size() == 3) {
    std::string gbk;
    // Utf8ToGbk returns false when the text cannot be written in GBK, and the command then writes
    // nothing.
    if (!tt::Utf8ToGbk(ReadFile(a[1]), gbk)) throw std::runtime_error(a[1] + ": not writable in GBK");
    WriteFile(a[2], gbk);
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // argv[0] is dropped, so Run sees the command word first.
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    // Any std::exception becomes a one-line message and exit status 1, apart from usage errors
    // (2).
    std::cerr << "ttpack: " << e.what() << '\n';
    return 1;
  }
}
