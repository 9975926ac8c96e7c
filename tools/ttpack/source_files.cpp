// Finding and reading the files of a data folder.
#include "importer.h"
#include "text_rules.h"

namespace ttpack {

// Looks only at the folder's own entries, not subfolders. Each regular file is sorted by its
// prefix and suffix. stations.tsv and segments_km.tsv are taken by fixed name without checking
// that they exist. The places files are set only when present, and the renamed and coordinate
// files only when one was found.
SourcePaths FindSourceFiles(const std::filesystem::path& dir, const std::filesystem::path& source) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(dir)) throw ImportError(dir.string() + " is not a folder");
  SourcePaths p;
  std::vector<fs::path> trains, lists, coords, renamed;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // The name must be longer than prefix plus suffix, so "trains-.tsv" matches no pattern.
    auto is = [&](std::string_view start, std::string_view end) {
      return e.is_regular_file() && name.size() > start.size() + end.size() && name.rfind(start, 0) == 0 &&
             name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    if (is("trains-", ".tsv")) trains.push_back(e.path());
    else if (is("stations-", ".tsv")) lists.push_back(e.path());
    else if (is("station-coords-", ".csv")) coords.push_back(e.path());
    else if (is("renamed-since-", ".tsv")) renamed.push_back(e.path());
  }
  // Throws unless the pattern matched exactly one file, reporting how many were found.
  auto single = [&](std::vector<fs::path>& v, const char* pattern) {
    if (v.size() != 1)
      throw ImportError(dir.string() + ": expected exactly one " + pattern + ", found " + std::to_string(v.size()));
    return v.front();
  };
  // Returns an empty path when nothing matched; two or more matches are an error.
  auto atMostOne = [&](std::vector<fs::path>& v, const char* pattern) {
    if (v.size() > 1) throw ImportError(dir.string() + ": more than one " + std::string(pattern));
    return v.empty() ? fs::path() : v.front();
  };
  p.stationOrder = single(lists, "stations-*.tsv");
  p.stations = dir / "stations.tsv";
  p.segments = dir / "segments_km.tsv";
  p.renamed = atMostOne(renamed, "renamed-since-*.tsv");
  p.coordinates = atMostOne(coords, "station-coords-*.csv");
  if (fs::exists(dir / "places.tsv")) p.places = dir / "places.tsv";
  if (fs::exists(dir / "places-overrides.tsv")) p.placeOverrides = dir / "places-overrides.tsv";
  // Without an explicit source, the folder's single trains-*.tsv is the timetable.
  if (source.empty()) {
    p.trains = single(trains, "trains-*.tsv");
    return p;
  }
  // A name in the data folder, or a path.
  p.trains = !source.is_absolute() && fs::exists(dir / source) ? dir / source : source;
  if (!fs::exists(p.trains)) throw ImportError(source.string() + ": no such file or folder");
  const std::string name = p.trains.filename().string();
  // Anything but a regular file ending in ".tsv" is read as a crawl. A crawl then needs the
  // folder's single trains-*.tsv for reference distances.
  p.crawl = !(fs::is_regular_file(p.trains) && name.size() > 4 && name.compare(name.size() - 4, 4, ".tsv") == 0);
  if (p.crawl) {
    p.referenceTrains = single(trains, "trains-*.tsv (the reference distances)");
  }
  return p;
}

// Reads every located file whole. A crawl source goes through ReadSourceFiles, any other source
// through ReadWholeFile. Optional files are read only when a path was found.
SourceData ReadSourceData(const SourcePaths& paths) {
  SourceData d;
  if (paths.crawl) {
    d.crawl = ReadSourceFiles(paths.trains);
  } else {
    d.trains = ReadWholeFile(paths.trains);
  }
  d.stations = ReadWholeFile(paths.stations);
  d.stationOrder = ReadWholeFile(paths.stationOrder);
  d.segments = ReadWholeFile(paths.segments);
  if (!paths.referenceTrains.empty()) d.referenceTrains = ReadWholeFile(paths.referenceTrains);
  if (!paths.coordinates.empty()) d.coordinates = ReadWholeFile(paths.coordinates);
  if (!paths.renamed.empty()) d.renamed = ReadWholeFile(paths.renamed);
  if (!paths.places.empty()) d.places = ReadWholeFile(paths.places);
  if (!paths.placeOverrides.empty()) d.placeOverrides = ReadWholeFile(paths.placeOverrides);
  // Only file names, not folders, are kept; an optional file that was not found leaves its name
  // empty.
  d.trainsFile = paths.trains.filename().string();
  d.stationsFile = paths.stations.filename().string();
  d.stationOrderFile = paths.stationOrder.filename().string();
  d.segmentsFile = paths.segments.filename().string();
  d.referenceTrainsFile = paths.referenceTrains.filename().string();
  d.coordinatesFile = paths.coordinates.filename().string();
  d.renamedFile = paths.renamed.filename().string();
  d.placesFile = paths.places.filename().string();
  d.placeOverridesFile = paths.placeOverrides.filename().string();
  return d;
}

}  // namespace ttpack
