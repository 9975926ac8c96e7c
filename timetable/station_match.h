// Station entry by pinyin initials.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace tt {

// Names whose pinyin code begins with `letters`, byte for byte, in station
// table order: the stations, and before the first station of a place of the
// place table the place's name, when no station carries it (成都 before
// 成都东). `letters` is expected upper case already; an empty `letters`
// matches nothing.
std::vector<const std::string*> MatchStationCodes(const TimetableDb& db, std::string_view letters);

}  // namespace tt
