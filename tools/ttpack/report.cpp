// The validation report of an import.
#include <cstdio>

#include "importer.h"
#include "distance_rules.h"
#include "text_rules.h"

namespace ttpack {

namespace {

// Returns the share of `part` in `whole` as a percentage with a trailing " %", e.g. Percent(1, 3)
// gives "33.3 %" and Percent(1, 3, 2) gives "33.33 %". A zero `whole` prints 0 instead of dividing
// by zero.
std::string Percent(std::size_t part, std::size_t whole, int decimals = 1) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f %%", decimals, whole ? 100.0 * static_cast<double>(part) / whole : 0.0);
  return buf;
}

// Formats `v` with a fixed number of decimals, e.g. Fixed(1.23456, 3) gives "1.235".
std::string Fixed(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// Items of a list, `perLine` to a line, indented.
std::string Lines(const std::vector<std::string>& items, std::size_t perLine, const std::string& sep = ", ") {
  // Each line opens with two blanks, and items on the same line are joined by `sep`. A line break
  // follows every perLine-th item and the last item. Five items a to e at four per line give "  a,
  // b, c, d\n  e\n". An empty list gives an empty string.
  std::string s;
  for (std::size_t i = 0; i < items.size(); ++i)
    s += (i % perLine == 0 ? "  " : sep) + items[i] + (i % perLine == perLine - 1 || i + 1 == items.size() ? "\n" : "");
  return s;
}

}  // namespace

// Builds the report as plain text. It opens with the timetable's version, its source counts
// (per-run answers for a crawl, trains and stops for a TSV) and its totals. Then come places,
// substituted names and untyped classes. The derivation section appears only when distances were
// derived. After that come the filled stops, the pinyin-initials check, the rule figures and, for
// a crawl, times that go backwards.
std::string FormatReport(const ImportResult& result) {
  const ImportReport& r = result.report;
  const BuiltTimetable& t = result.timetable;
  std::string s;
  // The version text is stored in GBK and converted to UTF-8 here; the base date is appended as it
  // is.
  s += "timetable " + U(t.versionText) + ", base date " + t.baseDate + "\n";
  // The crawl's own findings (skipped runs, repaired names, runs cut short) appear only when the
  // source was a crawl.
  if (r.crawl) {
    const CrawlReport& c = r.crawlReport;
    s += "source: " + std::to_string(c.answers) + " stop-list answers (train runs), " + std::to_string(c.stops) +
         " stops; " + std::to_string(c.numberChanges) + " runs change their number on the way\n";
    s += "runs that are no train: " + std::to_string(c.skipped.size()) + "\n";
    for (const std::string& k : c.skipped) s += "  " + k + "\n";
    s += "station names with blanks inside, repaired: " + std::to_string(c.repairedNames.size()) + "\n";
    s += Lines(c.repairedNames, 4);
    s += "runs the crawl cuts short (their stops do not reach the ends the answer names): " +
         std::to_string(c.cutShort.size()) + "\n";
    for (const std::string& k : c.cutShort) s += "  " + k + "\n";
  } else {
    s += "source: " + std::to_string(r.sourceTrains) + " trains, " + std::to_string(r.sourceStops) + " stops\n";
  }
  s += "trains: " + std::to_string(t.trains.size()) + " (" + std::to_string(r.numbers) + " numbers; " +
       std::to_string(r.mergedRows) + " trains run under several numbers)\n";
  // Merging of identical runs is reported only for a crawl, three runs to a line.
  if (r.crawl) {
    s += "runs with the same stops and times as an earlier run, merged into its train: " +
         std::to_string(r.mergedRuns.size()) + "\n";
    s += Lines(r.mergedRuns, 3, "; ");
  }
  s += "stations: " + std::to_string(t.stations.size()) + "\n";
  // The fare entries are counted as sets of four; integer division drops any remainder.
  s += "fare sets: " + std::to_string(t.fares.size() / 4) + " (" + std::to_string(t.fares.size()) +
       " fare entries) for " + std::to_string(r.stopPairs) + " stop pairs\n";
  for (const std::string& n : r.internalNamed)
    s += "station named by an internal name, stored as the station of that name: " + n + "\n";
  for (const std::string& n : r.ownNamed)
    s += "station named by an internal name that today's station list carries, shown and typed as it is: " + n +
         "\n";
  // The places section is printed only when places were carried or overrides were applied; each
  // override's line comes from ApplyPlaceOverrides.
  if (r.places > 0 || !r.placeOverrides.empty()) {
    s += "places (cities and towns a name stands for): " + std::to_string(r.places) + " with " +
         std::to_string(r.placeStations) + " stations of this timetable; hand-made overrides: " +
         std::to_string(r.placeOverrides.size()) + "\n";
    for (const std::string& o : r.placeOverrides) s += "  " + o + "\n";
  }
  for (const std::string& sub : r.substituted) s += "station name not storable in GBK, substituted: " + sub + "\n";
  // All untyped classes go on one line, separated by commas.
  if (!r.unknownClasses.empty()) {
    s += "train classes without a train type, typed by the number: ";
    for (std::size_t i = 0; i < r.unknownClasses.size(); ++i) s += (i ? ", " : "") + r.unknownClasses[i];
    s += "\n";
  }

  // Every percentage in this section is taken of d.segments, the derived stop-to-stop segments.
  if (r.derived) {
    const DistanceReport& d = r.distances;
    s += "\ndistances derived for " + std::to_string(d.trains) + " trains, " + std::to_string(d.segments) +
         " stop-to-stop segments between " + std::to_string(d.pairs) +
         " pairs of neighbouring stations (one length for every run between two stations, within what their "
         "running times allow):\n";
    s += "  reference trains' neighbouring stops left out of the network (0 km, or not within the reference "
         "train's own top speed and 5 km/h): " +
         std::to_string(d.referenceRefused) + "\n";
    s += "  reference pairs left out as shorter than the straight line: " + std::to_string(d.referenceShort) + "\n";
    s += "  neighbouring stops of the reference trains: " + std::to_string(d.direct) + " (" +
         Percent(d.direct, d.segments) + ")\n";
    s += "    references left out of the network as not within what the runs between the two stations allow: " +
         std::to_string(d.directRefused) + "\n";
    s += "  shortest path through the reference network and the lengths derived before: " +
         std::to_string(d.shortestPath) + " (" + Percent(d.shortestPath, d.segments) + "; together " +
         Percent(d.direct + d.shortestPath, d.segments) + ")\n";
    s += "    refused as longer than " + Fixed(d.maxDetour, 3) +
         " x the great-circle distance (the 99th percentile of the known segments) or not within what the runs "
         "allow: " +
         std::to_string(d.pathsRefused) + "\n";
    s += "  estimated from the coordinates: " + std::to_string(d.fromCoordinates) + " (" +
         Percent(d.fromCoordinates, d.segments) + ")\n";
    s += "  estimated from the running time (a station without coordinates): " + std::to_string(d.fromRunningTime) +
         " (" + Percent(d.fromRunningTime, d.segments) + ")\n";
    s += "  trains with every distance from the reference: " + std::to_string(d.trainsKnown) +
         ", with estimated ones: " + std::to_string(d.estimatedRuns.size()) + "\n";
    // factors[0] holds the factor of all classes; an empty list prints 0 samples and "-".
    s += "detour factor (km / great-circle km, median of " +
         std::to_string(d.factors.empty() ? 0 : d.factors[0].samples) +
         " known segments): " + (d.factors.empty() ? std::string("-") : Fixed(d.factors[0].factor, 3)) +
         " for all classes";
    // Class factors start at index 1. The first is prefixed with "; per class " and the rest with
    // ", ". A class with an empty name shows as "(none)".
    for (std::size_t i = 1; i < d.factors.size(); ++i)
      s += (i == 1 ? "; per class " : ", ") +
           (d.factors[i].trainClass.empty() ? std::string("(none)") : d.factors[i].trainClass) + " " +
           Fixed(d.factors[i].factor, 3) + " (" + std::to_string(d.factors[i].samples) + ")";
    s +=
        "\n  used: " +
        std::string(d.perClass ? "the factor of the class (classes of fewer than 50 known segments take the common one)"
                               : "one factor for all classes") +
        "\n";
    s += "error of the estimate, measured on " + std::to_string(d.heldOut) +
         " held-out known segments (factor fitted on the other " + std::to_string(d.fitted) + "):\n";
    s += "  one factor:       median " + Fixed(d.medianErrorGlobal, 1) + " %, 95th percentile " +
         Fixed(d.p95ErrorGlobal, 1) + " %\n";
    s += "  factor per class: median " + Fixed(d.medianErrorPerClass, 1) + " %, 95th percentile " +
         Fixed(d.p95ErrorPerClass, 1) + " %\n";
    s += "coordinates dropped as another station's (a neighbour farther away than the run could go): " +
         std::to_string(d.droppedCoordinates.size()) + "\n";
    for (const std::string& x : d.droppedCoordinates) s += "  " + x + "\n";
    // The stations without coordinates are listed only when there are any, five to a line.
    if (!d.withoutCoordinates.empty()) {
      s += "stations of the segments estimated from the running time (without coordinates): " +
           std::to_string(d.withoutCoordinates.size()) + "\n";
      s += Lines(d.withoutCoordinates, 5);
    }
    s += "pairs of stations whose runs' times show two lines (no one length fits them all): " +
         std::to_string(d.twoLines.size()) + "\n";
    for (const std::string& x : d.twoLines) s += "  " + x + "\n";
    s += "runs with estimated distances: " + std::to_string(d.estimatedRuns.size()) +
         " (estimated segments of all; estimated km of all)\n";
    std::vector<std::string> runs;
    // Each run reads as train, estimated over all segments, then estimated over total km, e.g. "G1
    // 2/10 35/1200 km".
    for (const EstimatedRun& e : d.estimatedRuns)
      runs.push_back(e.train + " " + std::to_string(e.estimated) + "/" + std::to_string(e.segments) + " " +
                     std::to_string(e.estimatedKm) + "/" + std::to_string(e.totalKm) + " km");
    s += Lines(runs, 4, "; ");
  }

  s += "\ndistances filled: " + std::to_string(r.filled.size()) + " stops\n";
  for (const FilledDistance& f : r.filled)
    s += "  " + f.train + " stop " + std::to_string(f.stop) + " " + f.station + ": " + std::to_string(f.km) + " km (" +
         f.how + ")\n";

  s += "\npinyin initials made by the importer for the stations the current list lacks: " +
       std::to_string(r.initialsMade.size()) + "\n";
  s += Lines(r.initialsMade, 8);
  // The agreeing count is the checked count minus the mismatches, shown with two decimals. Nothing
  // checked gives "0.00 %".
  s += "check of the importer's initials against the current list: " + std::to_string(r.initialsChecked) +
       " stations, " + std::to_string(r.initialsChecked - r.initialsMismatches.size()) + " agree (" +
       Percent(r.initialsChecked - r.initialsMismatches.size(), r.initialsChecked, 2) +
       "); mismatches: " + std::to_string(r.initialsMismatches.size()) + "\n";
  std::vector<std::string> mismatches;
  for (const InitialsMismatch& m : r.initialsMismatches)
    mismatches.push_back(m.station + " " + m.listed + "/" + m.made);
  s += Lines(mismatches, 6);

  // Without derivation the figures judge the source's own distances, and the heading says so.
  s += "\ndistances against the rules (every segment that breaks one is listed)" +
       std::string(r.derived ? "" : "; the source's own distances are kept as they are") + ":\n";
  s += FormatFigures(r.distanceFigures, true);
  // Backward times come from the crawl report, so they are listed only for a crawl.
  if (r.crawl) {
    s += "\ntimes that go backwards (an arrival before the previous departure, by the days of the source): " +
         std::to_string(r.crawlReport.backwards.size()) + "\n";
    for (const std::string& b : r.crawlReport.backwards) s += "  " + b + "\n";
  }
  return s;
}


}  // namespace ttpack
