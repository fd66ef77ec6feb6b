#pragma once
// A series' plan from a configuration file's record, with the window's
// limits: nothing is cut, and what the window would not write is refused.

#include <string>

#include "cli/series/Series.h"
#include "editor/ConfigRecord.h"

// The blocks, the seed and the file's user ID into the plan, and the
// record's CRC-32s (the whole record; the product: the record without its
// user ID). False with the reason for a block text over 512 bytes, an empty
// seed, or a user ID that is no number.
bool PlanFromRecord(const ConfigRecord& record, SeriesPlan& plan, std::string& reason);
