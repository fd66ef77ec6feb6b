#include "cli/series/PlanFile.h"

#include <cstring>

#include "cli/series/LogRecord.h"
#include "dongle/UserIds.h"

std::optional<Words> PlanFromRecord(const ConfigRecord& record, SeriesPlan& plan) {
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = FieldText(record.blockBytes[block]);
        std::string why;
        const std::optional<BlockBytes> bytes = BlockFromText(text, why);
        if (!bytes) return Words(Msg::Verbatim, {why}).Within(Msg::PlanBlock, {std::to_string(block)});
        plan.blocks[block] = *bytes;
    }
    const std::string seed = FieldText(record.seedBytes);
    if (seed.empty()) return Words(Msg::PlanNoSeed);
    plan.seed = {};
    std::memcpy(plan.seed.data(), seed.data(), seed.size());
    const std::string userId = FieldText(record.userIdBytes);
    plan.fileUserId.reset();
    if (!userId.empty()) {
        plan.fileUserId = ParseUserIdArgument(userId);
        if (!plan.fileUserId) return Words(Msg::PlanUserId, {OneLine(userId)});
    }
    // The same product saved once more with its user ID is the same product.
    const ConfigIdentity identity = IdentityOf(record);
    plan.context.configCrc32 = identity.configCrc32;
    plan.context.productCrc32 = identity.productCrc32;
    return std::nullopt;
}
