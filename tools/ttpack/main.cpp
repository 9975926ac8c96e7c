// ttpack: builds the embedded timetable resource and decodes it back.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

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
    "  ttpack gbk IN.utf8 OUT                   convert a UTF-8 file to GBK bytes\n";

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
