// Reader of a trains TSV (one line per stop: train_key, train_numbers, seq,
// station, arrive, depart, km), the form of the 2019 timetable, and the
// checks every station name of a source passes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "importer.h"
#include "source.h"

namespace ttpack {

// "train KEY, stop N (NAME)" for messages.
std::string TrainStop(std::string_view train, std::size_t stop, std::string_view name);

// The checks every station name of a source passes, and the substitutes
// for names the format cannot hold (noted in the report).
void CheckStopName(SourceStop& s, const std::function<std::string()>& where, ImportReport& report);

// The trains of a trains TSV; throws ImportError naming the file line of
// the first broken rule. Counts the source's trains and stops in `report`.
std::vector<SourceTrain> ReadTrains(const std::string& text, const std::string& file, const ImportLimits& limits,
                                    ImportReport& report);

}  // namespace ttpack
