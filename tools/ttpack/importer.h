// The importer: turns a timetable source and the reference files of the
// data folder into the timetable text the program embeds (GBK, CR LF, five
// sections). A source is read into the one model of source.h by its reader
// (the 2019 TSV below, the ticketing service's stop-list answers in
// crawl.h); everything after works on that model:
//
//   distances  a source without distances gets them derived (distances.h);
//              unknown distances of a source that has them are filled;
//   trains     one row per physical train: trains whose stop lists are
//              equal (stations, arrival and departure times) are merged and
//              their numbers joined by "/"; stop lists "name arr dep km ...",
//              with the internal names of the eleven stations that are stored
//              under a compass form; reference fares for every stop pair;
//   stations   every station some train uses, by the name users type, with
//              the current list's pinyin initials or initials the importer
//              makes; ordered as the typing lists should offer them (a
//              city's plain name, then its stations by trains calling there;
//              groups by the trains of the whole group);
//   fares      the distinct fare sets, four texts each.
//
// Nothing is packed before the result has passed ValidateTimetable.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive.h"
#include "crawl.h"
#include "distance_rules.h"
#include "distances.h"
#include "source.h"
#include "timetable/model.h"

namespace ttpack {

// The source files, as text.
struct SourceData {
  // The timetable: a trains TSV (one line per stop: train_key,
  // train_numbers, seq, station, arrive, depart, km) or, when `crawl` is not
  // empty, the files of a crawl of stop-list answers.
  std::string trains;
  std::vector<SourceFile> crawl;
  std::string stations;      // name, pinyin_initials; lon, lat where known (more columns are ignored)
  std::string stationOrder;  // the current station list: name, pinyin_initials
  std::string segments;      // station_a, station_b, km: distances between neighbouring stations
  // For a source without distances: a trains TSV with distances (the
  // reference network), station coordinates (CSV station_name, lon, lat) and
  // stations renamed since the reference (old_name_in_trains,
  // name_in_2026_list). Each may be empty.
  std::string referenceTrains;
  std::string coordinates;
  std::string renamed;
  // The place list (place, kind, city_code, station, why; place_list.h) and
  // its hand-made overrides (action, place, station, note). Each may be
  // empty: the timetable then carries no places.
  std::string places;
  std::string placeOverrides;
  // File names for messages.
  std::string trainsFile = "trains", stationsFile = "stations", stationOrderFile = "station list",
              segmentsFile = "segments", referenceTrainsFile = "reference trains", coordinatesFile = "coordinates",
              renamedFile = "renamed stations", placesFile = "places", placeOverridesFile = "place overrides";
};

// The files of a data folder: the timetable source (`source`: a trains-*.tsv,
// a crawl folder, a .tar or .tar.xz archive, a name in `dir` or a path;
// without it the single trains-*.tsv), stations.tsv, the single other
// stations-*.tsv (the current station list), segments_km.tsv,
// station-coords-*.csv, renamed-since-*.tsv, places.tsv and
// places-overrides.tsv when they are there, and for a crawl the single
// trains-*.tsv as the reference.
struct SourcePaths {
  std::filesystem::path trains, stations, stationOrder, segments;
  std::filesystem::path referenceTrains, coordinates, renamed;  // empty when not used
  std::filesystem::path places, placeOverrides;                 // empty when not there
  bool crawl = false;
};
SourcePaths FindSourceFiles(const std::filesystem::path& dir, const std::filesystem::path& source = {});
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

// A place as the timetable carries it: GBK name, pinyin initials and its
// stations as the station table names them, in station table order.
struct BuiltPlace {
  std::string name;
  std::string code;
  std::vector<std::string> stations;
};

// The timetable as the text holds it: GBK texts, stop lists in plain form.
struct BuiltTimetable {
  std::string versionText;
  std::string baseDate;
  std::vector<tt::StationRow> stations;
  std::vector<tt::TrainRow> trains;
  std::vector<std::string> fares;  // four entries per fare set
  std::vector<BuiltPlace> places;  // none: the text has no places section
};

// What the validation report lists. Texts are UTF-8.
struct FilledDistance {
  std::string train;    // source train key
  std::size_t stop;     // 1-based
  std::string station;
  int km;
  std::string how;
};
struct InitialsMismatch {
  std::string station;  // UTF-8
  std::string listed;   // the current list's initials
  std::string made;     // the importer's
};
struct ImportReport {
  std::size_t sourceTrains = 0;  // trains (train keys, or runs of a crawl) of the source
  std::size_t sourceStops = 0;
  std::size_t numbers = 0;       // distinct train numbers in the timetable
  std::size_t mergedRows = 0;    // rows that carry more than one number
  std::vector<std::string> mergedRuns;  // "KEY and KEY": source trains merged into one row
  std::size_t stopPairs = 0;     // fare keys written
  bool crawl = false;
  CrawlReport crawlReport;       // the reading of a crawl
  bool derived = false;
  DistanceReport distances;      // the derivation of distances, when the source had none
  std::vector<FilledDistance> filled;
  std::vector<std::string> substituted;        // "OLD -> NEW" station names
  std::vector<std::string> internalNamed;      // stations the source calls by an internal name
  std::vector<std::string> ownNamed;           // ... that today's station list carries: shown as they are
  std::size_t places = 0;                      // places the timetable carries
  std::size_t placeStations = 0;               // stations in them
  std::vector<std::string> placeOverrides;     // what the hand-made overrides changed
  std::vector<std::string> initialsMade;       // "NAME CODE" of stations the current list lacks
  std::size_t initialsChecked = 0;             // stations of the list the importer made initials for too
  std::vector<InitialsMismatch> initialsMismatches;
  DistanceFigures distanceFigures;             // every train's segments against the rules of distances
  std::vector<std::string> unknownClasses;     // train classes typed by the number instead
};

struct ImportResult {
  BuiltTimetable timetable;
  ImportReport report;
};

// Builds and validates the timetable. Throws ImportError with a message that
// names the file line, or the train and stop, of the first broken rule.
ImportResult ImportTimetable(const SourceData& source, const ImportOptions& options = {});

// The trains of the source, read by its reader (a crawl or a trains TSV),
// every station name checked; counts go to `report`.
std::vector<SourceTrain> ReadSourceTrains(const SourceData& source, const ImportLimits& limits, ImportReport& report);

// Checks every invariant the program relies on; throws ImportError naming
// the train and stop (or station, or fare entry) of the first violation.
void ValidateTimetable(const BuiltTimetable& timetable, const ImportLimits& limits = {});

// The timetable text: GBK, CR LF records, "#" section marks, the fare stream
// coded and ended with a separator.
std::string TimetableText(const BuiltTimetable& timetable);

// The validation report (UTF-8): counts, what was filled, derived or
// estimated with the measured error of the estimate and the runs concerned,
// the initials made and their check against the current list, the segments
// against the rules of distances (every one that breaks a rule), times that
// go backwards.
std::string FormatReport(const ImportResult& result);

}  // namespace ttpack
