#pragma once
// A series' plan from a configuration file's record, with the window's
// limits: nothing is cut, and what the window would not write is refused.

#include <optional>

#include <array>
#include <cstdint>

#include "cli/series/LogRecord.h"
#include "cli/series/Series.h"
#include "cli/series/Station.h"
#include "editor/ConfigRecord.h"

// What a configuration file says of its product: the blocks as a dongle holds
// them, the file's user ID if it has one, and the record's CRC-32s.
struct FileProduct {
    std::array<BlockBytes, kBlockCount> blocks{};
    std::optional<int32_t> userId;
    ConfigIdentity identity;
};

// The one reader of a file's product, for the series and the audit: the
// reason, when a block text is over 512 bytes or the user ID is no number;
// else nothing. Without `readUserId` (an audit by a user ID given in its
// place) the file's user ID is not looked at.
std::optional<Words> ProductFromRecord(const ConfigRecord& record, FileProduct& product, bool readUserId = true);

// The blocks, the seed and the file's user ID into the plan, and the
// record's CRC-32s (the whole record; the product: the record without its
// user ID). The reason, when a block text is over 512 bytes, the seed is
// empty, or the user ID is no number; else nothing.
std::optional<Words> PlanFromRecord(const ConfigRecord& record, SeriesPlan& plan);
