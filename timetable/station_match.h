// Station entry by pinyin initials.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace tt {

// Names of the stations whose pinyin code begins with `letters`, byte for
// byte, in table order. `letters` is expected upper case already; an empty
// `letters` matches nothing.
std::vector<const std::string*> MatchStationCodes(const TimetableDb& db, std::string_view letters);

}  // namespace tt
