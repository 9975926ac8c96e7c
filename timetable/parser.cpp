#include "parser.h"

#include <array>
#include <string>

#include "gbk.h"
#include "places.h"
#include "resource.h"

namespace tt {
namespace {

// Splits at every `sep`; a trailing separator adds no empty last piece and an
// empty record has no pieces.
template <typename F>
std::size_t SplitLines(std::string_view rec, char sep, F&& piece) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < rec.size()) {
    std::size_t p = rec.find(sep, start);
    if (p == std::string_view::npos) p = rec.size();
    piece(count, rec.substr(start, p - start));
    ++count;
    start = p + 1;
  }
  return count;
}

struct DigitCode {
  std::array<signed char, 256> digitOf{};
  DigitCode() {
    digitOf.fill(-1);
    for (int d = 0; d < 10; ++d)
      digitOf[static_cast<unsigned char>(format::kDigitCode[static_cast<std::size_t>(d)])] =
          static_cast<signed char>(d);
  }
};
const DigitCode& Code() {
  static const DigitCode c;
  return c;
}

class Parser {
 public:
  explicit Parser(TimetableDb& db) : db_(db) {}

  void Record(int section, std::string_view rec) {
    switch (section) {
      case 0: db_.versionText.assign(rec); break;
      case 1: db_.baseDate.assign(rec); break;
      case 2: Station(rec); break;
      case 3: Train(rec); break;
      case 4: Fares(rec); break;
      case 5: ParsePlaceRecord(rec, db_); break;
      default: break;
    }
  }

  ParseCounts counts;

 private:
  void Station(std::string_view rec) {
    std::string_view parts[2];
    std::size_t n = SplitLines(rec, ' ', [&](std::size_t i, std::string_view p) {
      if (i < 2) parts[i] = p;
    });
    if (n < 2)
      throw ParseError("station record " + std::to_string(counts.stations + 1) +
                       " without a pinyin code: " + QuoteGbkForMessage(rec));
    if (counts.stations >= kMaxStations) throw ParseError("more stations than the table holds");
    if (db_.stations.size() <= counts.stations) db_.stations.resize(counts.stations + 1);
    StationRow& row = db_.stations[counts.stations];
    row.name.assign(parts[0].substr(0, 10));
    row.code.assign(parts[1].substr(0, 5));
    ++counts.stations;
  }

  void Train(std::string_view rec) {
    std::string_view f[5];
    std::size_t n = SplitLines(rec, '|', [&](std::size_t i, std::string_view p) {
      if (i < 5) f[i] = p;
    });
    if (n < 5)
      throw ParseError("train record " + std::to_string(counts.trains + 1) +
                       " with fewer than five fields: " + QuoteGbkForMessage(rec));
    if (counts.trains >= kMaxTrains) throw ParseError("more trains than the table holds");
    if (db_.trains.size() <= counts.trains) db_.trains.resize(counts.trains + 1);
    TrainRow& row = db_.trains[counts.trains];
    row.number.assign(f[0]);
    row.type.assign(f[1]);
    row.days.assign(f[2]);
    row.stops.assign(f[3]);
    row.fareKeys.assign(f[4]);
    ++counts.trains;
  }

  void Fares(std::string_view rec) {
    const auto& code = Code();
    std::size_t f = 0;
    std::string piece;
    for (char ch : rec) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c == ' ' || c == '|') {
        if (f >= kMaxFareEntries) throw ParseError("more fare entries than the table holds");
        if (f < db_.fares.size()) db_.fares[f].assign(piece);
        else db_.fares.push_back(piece);
        ++f;
        piece.clear();
        continue;
      }
      signed char d = code.digitOf[c];
      piece.push_back(d >= 0 ? static_cast<char>('0' + d) : ch);
    }
    counts.fareEntries = f;
  }

  TimetableDb& db_;
};

}  // namespace

std::string DecodeFareStream(std::string_view record) {
  const auto& code = Code();
  std::string out;
  out.reserve(record.size());
  for (char ch : record) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == ' ') out.push_back('|');
    else if (code.digitOf[c] >= 0) out.push_back(static_cast<char>('0' + code.digitOf[c]));
    else out.push_back(ch);
  }
  return out;
}

std::string EncodeFareStream(std::string_view plain) {
  std::string out;
  out.reserve(plain.size());
  for (char ch : plain) {
    if (ch >= '0' && ch <= '9') out.push_back(format::kDigitCode[static_cast<std::size_t>(ch - '0')]);
    else out.push_back(ch);
  }
  return out;
}

ParseCounts ParseTimetableText(std::string_view text, TimetableDb& db) {
  // Rows are added as records arrive, up to the capacities; the vectors are
  // trimmed to the rows filled at the end.
  db.stations.clear();
  db.trains.clear();
  db.fares.clear();
  ClearPlaces(db);
  db.stations.reserve(4096);
  db.trains.reserve(8192);

  Parser parser(db);
  int section = 0;
  std::string acc;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto trim = [&] {
    db.stations.resize(parser.counts.stations);
    db.trains.resize(parser.counts.trains);
    db.fares.resize(parser.counts.fareEntries);
  };
  try {
    while (i < n) {
      char c = text[i];
      if (c == '\0') break;
      if (c == '#') {
        ++section;
        i += 3;
      } else if (c == '\r') {
        parser.Record(section, acc);
        acc.clear();
        i += 2;
      } else {
        // Runs of ordinary bytes are appended in one step.
        std::size_t j = i + 1;
        while (j < n && text[j] != '\0' && text[j] != '#' && text[j] != '\r') ++j;
        acc.append(text.data() + i, j - i);
        i = j;
      }
    }
  } catch (...) {
    trim();
    FinishPlaces(db);
    throw;
  }
  trim();
  FinishPlaces(db);
  db.stations.shrink_to_fit();
  db.trains.shrink_to_fit();
  db.fares.shrink_to_fit();
  return parser.counts;
}

}  // namespace tt
