// Ordering of the current result rows by one field.
#pragma once

#include <string_view>

#include "timetable/results.h"

namespace tt {

// Reorders the current rows 0 .. resultCount - 1 by field `field` (0 to 19),
// direction "UP" or "DOWN", kind "Str" (byte order of the decoded text) or
// "Float" (SortValue of the decoded text). Any other field, direction or
// kind, or fewer than two rows in use, leaves the rows as they are.
// Rows move whole, in stored form; savedResults is not touched.
//
// The order is exactly that of this adjacent-exchange sort: n passes, pass p
// comparing rows i and i + 1 for i = 0 .. n - p - 2, exchanging when the
// lower row's field b is not empty and
//   Str   UP:   a > b          Str   DOWN: a < b
//   Float UP:   a is "-", or b is not "-" and value(b) < value(a)
//   Float DOWN: a is "-", or b is not "-" and value(b) > value(a)
// So equal keys keep their order, except that rows whose field is "-" are
// exchanged with each other (they end reversed) and end below all values;
// under "Str" "UP" a row with an empty field never moves. The result is
// computed by stable sorting where that gives the same order, and by the
// exchange sort itself on pre-decoded keys where empty fields meet "Float".
void SortResults(ResultSet& results, int field, std::string_view direction, std::string_view kind);

// Numeric value of a field under "Float": the text before its first "/",
// read as a decimal number with "." as the decimal point (optional sign and
// exponent, blanks around it ignored); 0 when it does not read as a number.
double SortValue(std::string_view text);

}  // namespace tt
