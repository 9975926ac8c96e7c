// The loader's decode-and-parse sequence, independent of the GUI.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model.h"

namespace tt {

struct LoadOutcome {
  bool ok = false;
  std::string error;  // empty on success; record bytes quoted in UTF-8, cut short
};

// Inflates, unscrambles and parses `resource` into `db`: it loads when the
// resource decodes exactly (InflateResource), the text parses and it holds
// at least one station and one train. On success calls
// `onVersion` with the version text (the GUI posts it to its label). Then,
// whatever happened (also when `prepare` or any step threw): stop lists go to
// stored form, the train count is published on success only, and the ready
// flag is raised. `prepare` runs first inside the protected region (the GUI
// writes its local pages there); it may be empty.
LoadOutcome LoadTimetableFrom(std::string_view resource, TimetableDb& db,
                              const std::function<void()>& prepare = {},
                              const std::function<void(const std::string&)>& onVersion = {});

// Whether `resource` would load (the same decode, parse and content checks as
// LoadTimetableFrom, into a scratch table that is dropped again), and its
// version text. Chooses between timetables before one is loaded.
struct ResourceCheck {
  bool ok = false;
  std::string version;  // when ok
  std::string error;    // when not
};
ResourceCheck CheckTimetableResource(std::string_view resource);

}  // namespace tt
