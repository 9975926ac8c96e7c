// The distance files of the data folder: the table of neighbouring
// stations' distances (filling the unknown distances of a source that has
// them), and for a source without distances the reference network,
// coordinates and renamed stations the derivation works with.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "distances.h"
#include "importer.h"
#include "source.h"

namespace ttpack {

// Distances between neighbouring stations (station_a, station_b, km).
class Segments {
 public:
  Segments(const std::string& text, const std::string& file);
  // Distance between two neighbouring stations in either direction, or -1.
  int Between(std::string_view a, std::string_view b) const;

 private:
  static std::string Key(std::string_view a, std::string_view b);
  std::unordered_map<std::string, int> km_;
};

// Fills the stops of unknown distance (km -1): the previous stop's distance
// plus the segment between the two stations, or the next stop's minus its
// segment, or an interpolation by running time between the neighbouring
// stops. A segment is trusted only when the result lies between the known
// distances around the stop.
void FillDistances(SourceTrain& tr, const Segments& segments, ImportReport& report);

// Coordinates by station name: the coordinates file first, then the lon and
// lat columns of the station table where it has them; the eleven stations
// stored under an internal name by their display names too.
std::unordered_map<std::string, Coordinates> ReadCoordinates(const SourceData& source);

// The network of the reference trains' neighbouring-stop distances and the
// table of neighbouring stations; stations renamed since the reference are
// looked up under their old name when the source no longer uses that name.
DistanceInputs ReadDistanceInputs(const SourceData& source, const std::vector<SourceTrain>& trains,
                                  const ImportLimits& limits);

}  // namespace ttpack
