// Feeds arbitrary bytes to the readers of a timetable crawl: the JSON reader,
// the stop-list answer reader, the tar reader and the xz unpacker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/ttpack/archive.h"
#include "tools/ttpack/crawl.h"
#include "timetable/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    tt::ParseJson(bytes);
  } catch (const tt::JsonError&) {
  }
  try {
    ttpack::CrawlReport report;
    const auto trains = ttpack::ReadCrawl({{"utf8/G/run.json", bytes}}, report);
    for (const auto& t : trains)
      if (t.stops.size() < 2 || t.numbers.empty()) __builtin_trap();
  } catch (const ttpack::ImportError&) {
  }
  try {
    ttpack::TarFiles(bytes);
  } catch (const ttpack::ImportError&) {
  }
  try {
    ttpack::XzDecompress(bytes, 1 << 20);
  } catch (const ttpack::ImportError&) {
  }
  return 0;
}
