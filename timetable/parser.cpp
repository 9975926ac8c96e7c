#include "parser.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "byte_table.h"
#include "gbk.h"
#include "places.h"
#include "resource.h"

namespace tt {
namespace {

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

// Reads the records of one text into a timetable (ParseTimetableText).
class TimetableTextParser {
 public:
  TimetableTextParser(TimetableDb& db, StopListForm form) : db_(db), stored_(form == StopListForm::kStored) {
    db_.stopListsPlain_ = !stored_;
  }

  // `readableEnd`: the end of the buffer `rec` lies in.
  void Record(int section, std::string_view rec, const char* readableEnd) {
    readableEnd_ = readableEnd;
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

  StationIndex FinishIndex() { return index_.Finish(); }

  ParseCounts counts;

 private:
  // The first `count` pieces of `rec` split at `sep` (SplitLines), and
  // whether it has that many.
  template <std::size_t count>
  static bool FirstPieces(std::string_view rec, char sep, std::string_view (&pieces)[count]) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (start >= rec.size()) return false;
      std::size_t p = rec.find(sep, start);
      if (p == std::string_view::npos) p = rec.size();
      pieces[i] = rec.substr(start, p - start);
      start = p + 1;
    }
    return true;
  }

  void Station(std::string_view rec) {
    std::string_view parts[2];
    if (!FirstPieces(rec, ' ', parts))
      throw ParseError("station record " + std::to_string(counts.stations + 1) +
                       " without a pinyin code: " + QuoteGbkForMessage(rec));
    if (counts.stations >= kMaxStations) throw ParseError("more stations than the table holds");
    StationRow& row = db_.stations.emplace_back();
    row.name.assign(parts[0].substr(0, 10));
    row.code.assign(parts[1].substr(0, 5));
    ++counts.stations;
  }

  void Train(std::string_view rec) {
    std::string_view f[5];
    if (!FirstPieces(rec, '|', f))
      throw ParseError("train record " + std::to_string(counts.trains + 1) +
                       " with fewer than five fields: " + QuoteGbkForMessage(rec));
    if (counts.trains >= kMaxTrains) throw ParseError("more trains than the table holds");
    TrainRow& row = db_.trains.emplace_back();
    row.number.assign(f[0]);
    row.type.assign(f[1]);
    row.days.assign(f[2]);
    if (stored_) {
      row.stops.resize(f[3].size());
      TranslateBytes(StoredFormBytes(), f[3].data(), row.stops.data(), f[3].size());
    } else {
      row.stops.assign(f[3]);
    }
    row.fareKeys.assign(f[4]);
    index_.AddTrain(f[3], readableEnd_);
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
  bool stored_;
  const char* readableEnd_ = nullptr;
  StationIndexBuilder index_;
};


namespace {

// The text as one piece.
class WholeText {
 public:
  explicit WholeText(std::string_view text) : text_(text) {}
  std::string_view View() const { return text_; }
  bool More(std::size_t) { return false; }

 private:
  std::string_view text_;
};

// The text of a resource, read piece by piece into a buffer that keeps the
// bytes not yet used (a record longer than the buffer makes it grow).
class ResourcePieces {
 public:
  explicit ResourcePieces(ResourceTextReader& reader) : reader_(reader), buffer_(std::size_t{256} << 10, '\0') {}
  std::string_view View() const { return {buffer_.data(), filled_}; }
  // Drops the bytes before `keep` and reads more after the rest; false at
  // the end of the text.
  bool More(std::size_t keep) {
    std::memmove(buffer_.data(), buffer_.data() + keep, filled_ - keep);
    filled_ -= keep;
    if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const std::size_t got = reader_.Read(buffer_.data() + filled_, buffer_.size() - filled_);
    filled_ += got;
    return got > 0;
  }

 private:
  ResourceTextReader& reader_;
  std::string buffer_;
  std::size_t filled_ = 0;
};

// Hands the records of the text `source` gives to the parser, section by
// section (see ParseTimetableText).
template <class Source>
void ReadRecords(Source& source, TimetableTextParser& parser) {
  int section = 0;
  // A record that a "#" interrupts goes on after it: its bytes collect here.
  std::string acc;
  std::size_t pos = 0;      // where the next run begins (may lie past the view's end)
  std::size_t scanned = 0;  // no mark lies in [pos, scanned)
  for (;;) {
    const std::string_view text = source.View();
    const std::size_t j =
        pos < text.size() ? FindFirstOf3(text, std::max(pos, scanned), '\r', '#', '\0') : text.size();
    if (j == text.size()) {
      // No mark before the end of the view: the rest of the run stays for
      // the next piece.
      const std::size_t keep = std::min(pos, text.size());
      const std::size_t past = pos - keep;
      if (!source.More(keep)) return;
      pos = past;
      scanned = std::max(pos, text.size() - keep);
      continue;
    }
    const std::string_view run = text.substr(pos, j - pos);
    const char* end = text.data() + text.size();
    if (text[j] == '\0') return;  // the end of the text
    if (text[j] == '#') {
      acc.append(run);
      ++section;
      pos = j + 3;
    } else {
      if (acc.empty()) {
        parser.Record(section, run, end);
      } else {
        acc.append(run);
        parser.Record(section, acc, acc.data() + acc.size());
        acc.clear();
      }
      pos = j + 2;
    }
    scanned = pos;
  }
}

// Room for the trains of a text of `textBytes` bytes (a train record takes
// about 500 bytes): enough for most texts without moving the rows.
std::size_t TrainsToExpect(std::uint64_t textBytes) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(textBytes / 400, 256, kMaxTrains));
}

// Gives back the room a table does not use when that is much.
template <class Row>
void Trim(std::vector<Row>& rows) {
  if (rows.capacity() > rows.size() + rows.size() / 2 + 64) rows.shrink_to_fit();
}

template <class Source>
ParseCounts ParseRecords(Source& source, TimetableDb& db, StopListForm form, std::uint64_t textBytes) {
  // Rows are added as records arrive, up to the capacities; the vectors are
  // trimmed to the rows filled at the end.
  db.stations.clear();
  db.trains.clear();
  db.fares.clear();
  db.stationIndex = StationIndex();
  ClearPlaces(db);
  db.stations.reserve(4096);
  db.trains.reserve(TrainsToExpect(textBytes));

  TimetableTextParser parser(db, form);
  // A later fare record starts again at entry 0: only the last one's
  // entries stay.
  try {
    ReadRecords(source, parser);
  } catch (...) {
    db.fares.resize(parser.counts.fareEntries);
    FinishPlaces(db);
    throw;
  }
  db.fares.resize(parser.counts.fareEntries);
  db.stationIndex = parser.FinishIndex();
  FinishPlaces(db);
  Trim(db.stations);
  Trim(db.trains);
  Trim(db.fares);
  return parser.counts;
}

}  // namespace

ParseCounts ParseTimetableText(std::string_view text, TimetableDb& db, StopListForm form) {
  WholeText source(text);
  return ParseRecords(source, db, form, text.size());
}

ParseCounts ParseTimetableResource(std::string_view resource, TimetableDb& db) {
  ResourceTextReader reader(resource, /*unscramble=*/true);
  ResourcePieces source(reader);
  ParseCounts counts;
  try {
    counts = ParseRecords(source, db, StopListForm::kStored, reader.TextBytes());
  } catch (const ParseError&) {
    // A damaged stream is reported as such, even where a record read
    // from it did not parse first.
    reader.Finish();
    throw;
  }
  reader.Finish();
  return counts;
}

}  // namespace tt
