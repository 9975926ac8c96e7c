// Parsing of the sectioned timetable text into TimetableDb.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "model.h"

namespace tt {

class ParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ParseCounts {
  std::size_t stations = 0;
  std::size_t trains = 0;
  std::size_t fareEntries = 0;
};

// The form the stop lists are put in while they are read.
enum class StopListForm { kPlain, kStored };

// Fills `db` from the plain (unscrambled) text, replacing what it held; the
// tables hold exactly the rows filled, at most their capacities, and the
// stop lists are in `form` (TimetableDb::StopListsArePlain says which). The
// station index (TimetableDb::stationIndex) is built from the lists on the
// way, and the places are resolved at the end.
// Throws ParseError on a malformed station or train record or a table over
// capacity; the tables then keep what was filled so far (and the index
// covers none of it).
ParseCounts ParseTimetableText(std::string_view text, TimetableDb& db, StopListForm form = StopListForm::kPlain);

// The same straight from a timetable resource, read piece by piece as it
// inflates (ResourceTextReader), never held whole; the stop lists in stored
// form. Throws ResourceError when the resource does not decode exactly
// (also where a record read from a damaged stream failed to parse), else
// ParseError as ParseTimetableText.
ParseCounts ParseTimetableResource(std::string_view resource, TimetableDb& db);

// The text after decoding of one section 4 record: digits restored from their
// code characters and blanks turned into "|".
std::string DecodeFareStream(std::string_view record);
// The inverse used by the builder: digits to code characters.
std::string EncodeFareStream(std::string_view plain);

}  // namespace tt
