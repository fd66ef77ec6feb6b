/*
 * Fills a series plan from a configuration record field by field, stopping at the first one it
 * refuses; what was copied before that stays in the plan, so the plan is usable only after true.
 */
#include "cli/PlanFile.h"

#include <cstring>

#include "cli/Texts.h"
#include "cli/series/LogRecord.h"

bool PlanFromRecord(const ConfigRecord& record, SeriesPlan& plan, std::string& reason) {
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = FieldText(record.blockBytes[block]);
        std::string why;
        const std::optional<BlockBytes> bytes = BlockFromText(text, why);
        if (!bytes) {
            // Numbered from 0: a refusal of the first block reads "block 0: ...".
            reason = "block " + std::to_string(block) + ": " + why;
            return false;
        }
        plan.blocks[block] = *bytes;
    }
    const std::string seed = FieldText(record.seedBytes);
    if (seed.empty()) {
        reason = "the file has no seed, and a UID is generated from the seed";
        return false;
    }
    // Cleared first, since the copy brings no terminator and a shorter seed would keep the tail of
    // an earlier one.
    plan.seed = {};
    std::memcpy(plan.seed.data(), seed.data(), seed.size());
    const std::string userId = FieldText(record.userIdBytes);
    // An empty field is accepted and leaves no user ID, even in a reused plan.
    plan.fileUserId.reset();
    if (!userId.empty()) {
        plan.fileUserId = ParseUserIdArgument(userId);
        if (!plan.fileUserId) {
            reason = "the file's user ID '" + OneLine(userId) + "' is not a number";
            return false;
        }
    }
    // The same product saved once more with its user ID is the same product.
    const ConfigIdentity identity = IdentityOf(record);
    // Reached only when no field was refused; until then the plan keeps its earlier CRCs.
    plan.context.configCrc32 = identity.configCrc32;
    plan.context.productCrc32 = identity.productCrc32;
    return true;
}
