// Resources built into the executable at compile time.
#pragma once

#include <string_view>

namespace tt {

// The resource of the given type and name ("TXT"/"DUV" the timetable,
// "TXT"/"HTML" and "TXT"/"HTML2" the two local pages); empty when missing.
std::string_view EmbeddedResource(std::string_view type, std::string_view name);

}  // namespace tt
