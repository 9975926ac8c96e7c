// A readable form of the timetable text: UTF-8, LF line ends, a line "#"
// between sections, and the fare stream (section 4) with plain digits.
// Used for small hand-written timetables and for inspecting a resource.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tt {

class TextFormError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readable UTF-8 to timetable text (GBK, CR LF, coded fare stream).
// Throws TextFormError when a line cannot be written in GBK.
std::string TimetableTextFromReadable(std::string_view utf8);

// Timetable text to the readable form.
std::string ReadableFromTimetableText(std::string_view gbk);

}  // namespace tt
