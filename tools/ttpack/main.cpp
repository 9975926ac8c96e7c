// ttpack: builds the embedded timetable resource and decodes it back.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "importer.h"
#include "timetable/gbk.h"
#include "timetable/resource.h"
#include "timetable/textform.h"

namespace {

const char kUsage[] =
    "usage:\n"
    "  ttpack pack-text READABLE.txt OUT.res    pack a readable UTF-8 timetable text\n"
    "  ttpack pack TEXT.gbk OUT.res             pack a timetable text (GBK, CR LF)\n"
    "  ttpack --decode RES [OUT]                write the plain timetable text (GBK)\n"
    "  ttpack --decode --readable RES [OUT]     write it in readable UTF-8 form\n"
    "  ttpack gbk IN.utf8 OUT                   convert a UTF-8 file to GBK bytes\n"
    "  ttpack import DATA_DIR [OUT.res] [--text OUT.txt] [--report]\n"
    "         [--version TEXT] [--base-date YYYY-MM-DD]\n"
    "                                           build the timetable from the source data;\n"
    "                                           version text and base date default to\n"
    "                                           DATA_DIR/VERSION (text; optional date line)\n"
    "  ttpack update-data NEW_DIR DATA_DIR --version TEXT [--base-date YYYY-MM-DD]\n"
    "                                           import NEW_DIR and, when it passes, make its\n"
    "                                           files the project's data\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// Options after the positional arguments of import and update-data.
struct ImportArgs {
  std::vector<std::string> positional;
  std::string textOut;
  std::string version;
  std::string baseDate;
  bool report = false;
};

bool ParseImportArgs(const std::vector<std::string>& a, ImportArgs& out) {
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& x = a[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= a.size()) return false;
      into = a[++i];
      return true;
    };
    if (x == "--report") out.report = true;
    else if (x == "--text") { if (!value(out.textOut)) return false; }
    else if (x == "--version") { if (!value(out.version)) return false; }
    else if (x == "--base-date") { if (!value(out.baseDate)) return false; }
    else if (x.rfind("--", 0) == 0) return false;
    else out.positional.push_back(x);
  }
  return true;
}

// Version text and base date: given, or from DATA_DIR/VERSION (the version
// text on its first line, an optional base date on the second). Without a
// base date the version text gives it when it reads yyyy.mm.dd.
ttpack::ImportOptions OptionsFor(const ImportArgs& args, const std::filesystem::path& dataDir) {
  ttpack::ImportOptions o;
  o.versionText = args.version;
  o.baseDate = args.baseDate;
  if (o.versionText.empty()) {
    const auto file = dataDir / "VERSION";
    if (!std::filesystem::exists(file)) throw std::runtime_error("no --version given and no " + file.string());
    const std::string lines = ReadFile(file.string());
    const std::size_t eol = lines.find('\n');
    o.versionText = Trimmed(lines.substr(0, eol));
    if (o.baseDate.empty() && eol != std::string::npos) o.baseDate = Trimmed(lines.substr(eol + 1));
  }
  if (o.baseDate.empty()) {
    o.baseDate = o.versionText.substr(0, 10);
    for (char& c : o.baseDate)
      if (c == '.') c = '-';
  }
  return o;
}

int Import(const ImportArgs& args) {
  if (args.positional.empty() || args.positional.size() > 2 || (args.positional.size() == 1 && args.textOut.empty() && !args.report)) {
    std::cerr << kUsage;
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const std::filesystem::path dir = args.positional[0];
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(dir);
  const ttpack::ImportResult result = ttpack::ImportTimetable(ttpack::ReadSourceData(paths), OptionsFor(args, dir));
  const std::string text = ttpack::TimetableText(result.timetable);
  std::string resource;
  if (args.positional.size() == 2) {
    resource = tt::PackResource(text);
    WriteFile(args.positional[1], resource);
  }
  if (!args.textOut.empty()) WriteFile(args.textOut, text);
  if (args.report) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << ttpack::FormatReport(result) << "timetable text: " << text.size() << " bytes";
    if (!resource.empty()) std::cout << ", resource: " << resource.size() << " bytes";
    std::cout << "\nimport took " << static_cast<int>(seconds * 1000) << " ms\n";
  }
  return 0;
}

// Imports NEW_DIR; only when that succeeds, its files replace those of DATA_DIR.
int UpdateData(const ImportArgs& args) {
  namespace fs = std::filesystem;
  if (args.positional.size() != 2 || args.version.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  const fs::path from = args.positional[0], to = args.positional[1];
  const ttpack::SourcePaths paths = ttpack::FindSourceFiles(from);
  const ttpack::ImportResult result = ttpack::ImportTimetable(ttpack::ReadSourceData(paths), OptionsFor(args, from));
  if (!fs::is_directory(to)) throw std::runtime_error(to.string() + " is not a folder");
  for (const auto& e : fs::directory_iterator(to)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".tsv" && (name.rfind("trains-", 0) == 0 || name.rfind("stations-", 0) == 0))
      fs::remove(e.path());
  }
  for (const fs::path& p : {paths.trains, paths.stations, paths.stationOrder, paths.segments})
    fs::copy_file(p, to / p.filename(), fs::copy_options::overwrite_existing);
  WriteFile((to / "VERSION").string(), args.version + "\n" + (args.baseDate.empty() ? "" : args.baseDate + "\n"));
  std::cout << "data updated to " << args.version << ": " << result.timetable.trains.size() << " trains, "
            << result.timetable.stations.size() << " stations\n";
  return 0;
}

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
  if (cmd == "gbk" && a.size() == 3) {
    std::string gbk;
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
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::cerr << "ttpack: " << e.what() << '\n';
    return 1;
  }
}
