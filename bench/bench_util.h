// Shared by the benchmark files: the embedded timetable, loaded once.
#pragma once

#include "timetable/model.h"

namespace benchutil {
tt::TimetableDb& LoadedDb();
}
