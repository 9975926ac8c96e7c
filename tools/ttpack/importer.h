// The importer: turns the source data under data/ (UTF-8 TSV) into the
// timetable text the program embeds (GBK, CR LF, five sections).
//
//   stations  every station some train uses, by the name users type, with
//             its pinyin initials; in the order of the current station list,
//             then the rest;
//   trains    one row per physical train: source trains whose stop lists are
//             equal (stations, arrival and departure times) are merged and
//             their numbers joined by "/"; stop lists "name arr dep km ...",
//             with the internal names of the eleven stations that are stored
//             under a compass form; reference fares for every stop pair;
//   fares     the distinct fare sets, four texts each.
//
// Nothing is packed before the result has passed ValidateTimetable.
#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "timetable/model.h"

namespace ttpack {

class ImportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The source files, as text (UTF-8 TSV with a header line).
struct SourceData {
  std::string trains;        // one line per stop: train_key, train_numbers, seq, station, arrive, depart, km
  std::string stations;      // name, pinyin_initials (more columns are ignored)
  std::string stationOrder;  // the current station list: name, pinyin_initials; its order is kept
  std::string segments;      // station_a, station_b, km: distances between neighbouring stations
  // File names for messages.
  std::string trainsFile = "trains", stationsFile = "stations", stationOrderFile = "station list",
              segmentsFile = "segments";
};

// The files of a data folder: the single trains-*.tsv, stations.tsv, the
// single other stations-*.tsv (the current station list) and segments_km.tsv.
struct SourcePaths {
  std::filesystem::path trains, stations, stationOrder, segments;
};
SourcePaths FindSourceFiles(const std::filesystem::path& dir);
SourceData ReadSourceData(const SourcePaths& paths);

// Limits of the timetable format and of the program's tables.
struct ImportLimits {
  std::size_t maxStops = 256;          // rows of the stop table
  std::size_t maxStations = tt::kMaxStations;
  std::size_t maxTrains = tt::kMaxTrains;
  std::size_t maxFareEntries = tt::kMaxFareEntries;
  std::size_t maxFareSets = 100000;    // five-digit fare keys
};
inline constexpr std::size_t kMaxNameBytes = 10;
inline constexpr std::size_t kMaxCodeBytes = 5;

struct ImportOptions {
  std::string versionText = "2019.10.17";  // UTF-8
  std::string baseDate = "2019-10-17";     // yyyy-mm-dd
  ImportLimits limits;
};

// The timetable as the text holds it: GBK texts, stop lists in plain form.
struct BuiltTimetable {
  std::string versionText;
  std::string baseDate;
  std::vector<tt::StationRow> stations;
  std::vector<tt::TrainRow> trains;
  std::vector<std::string> fares;  // four entries per fare set
};

// What the validation report lists. Texts are UTF-8.
struct FilledDistance {
  std::string train;    // source train key
  std::size_t stop;     // 1-based
  std::string station;
  int km;
  std::string how;
};
struct FastSegment {
  std::string train;  // number field of the timetable row
  std::string from, to;
  int km;
  int minutes;
};
struct ImportReport {
  std::size_t sourceTrains = 0;  // train keys of the source
  std::size_t sourceStops = 0;
  std::size_t numbers = 0;       // distinct train numbers in the timetable
  std::size_t mergedRows = 0;    // rows that carry more than one number
  std::size_t stopPairs = 0;     // fare keys written
  std::vector<FilledDistance> filled;
  std::vector<std::string> substituted;        // "OLD -> NEW" station names
  std::vector<std::string> initialsFromTable;  // "NAME CODE" of stations the data has no initials for
  std::vector<FastSegment> fastSegments;       // faster than kFastKmh
  std::size_t fastTrains = 0;
};
inline constexpr int kFastKmh = 380;

struct ImportResult {
  BuiltTimetable timetable;
  ImportReport report;
};

// Builds and validates the timetable. Throws ImportError with a message that
// names the file line, or the train and stop, of the first broken rule.
ImportResult ImportTimetable(const SourceData& source, const ImportOptions& options = {});

// Checks every invariant the program relies on; throws ImportError naming
// the train and stop (or station, or fare entry) of the first violation.
void ValidateTimetable(const BuiltTimetable& timetable, const ImportLimits& limits = {});

// The timetable text: GBK, CR LF records, "#" section marks, the fare stream
// coded and ended with a separator.
std::string TimetableText(const BuiltTimetable& timetable);

// A short human-readable report (UTF-8).
std::string FormatReport(const ImportResult& result);

}  // namespace ttpack
