#pragma once
// A series' plan from a configuration file's record, with the window's
// limits: nothing is cut, and what the window would not write is refused.

#include <optional>

#include "cli/series/Series.h"
#include "cli/series/Station.h"
#include "editor/ConfigRecord.h"

// The blocks, the seed and the file's user ID into the plan, and the
// record's CRC-32s (the whole record; the product: the record without its
// user ID). The reason, when a block text is over 512 bytes, the seed is
// empty, or the user ID is no number; else nothing.
std::optional<Words> PlanFromRecord(const ConfigRecord& record, SeriesPlan& plan);
