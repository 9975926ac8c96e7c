// Helpers shared by the core tests: tiny timetables written as readable text.
#pragma once

#include <string>
#include <string_view>

#include "timetable/model.h"

namespace testutil {

// Packs a readable timetable text (UTF-8, "#" lines between sections) into a
// resource through the same builder the program uses.
std::string PackReadable(std::string_view readable);

// Loads a readable timetable into `db` as the program's loader does; the
// stop lists end up in stored form and the train count is published.
void LoadReadable(std::string_view readable, tt::TimetableDb& db);

// The sample timetable of data/sample with another version text, packed.
std::string SampleTimetableOfVersion(const std::string& version);

// A recorded answer of the ticketing service from tests/fixtures/online.
std::string Recorded(const std::string& name);

// The bytes of a file under tests/fixtures ("online/price-02.json").
std::string FixtureFile(const std::string& path);

// UTF-8 literal to GBK bytes, and back.
std::string G(std::string_view utf8);
std::string U(std::string_view gbk);

}  // namespace testutil
