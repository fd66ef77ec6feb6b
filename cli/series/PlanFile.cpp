/*
 * Turns the text fields of a configuration record into what a series works with. ProductFromRecord
 * parses the blocks and the user ID and computes the identity; PlanFromRecord adds the seed and
 * moves it all into the plan. Both return the reason for a refusal, or nothing on success.
 */
#include "cli/series/PlanFile.h"

#include <cstring>

#include "cli/series/LogRecord.h"
#include "dongle/UserIds.h"

std::optional<Words> ProductFromRecord(const ConfigRecord& record, FileProduct& product, bool readUserId) {
    for (int block = 0; block < kBlockCount; ++block) {
        std::string why;
        const std::optional<BlockBytes> bytes = BlockFromText(FieldText(record.blockBytes[block]), why);
        if (!bytes) return Words(Msg::Verbatim, {why}).Within(Msg::PlanBlock, {std::to_string(block)});
        product.blocks[block] = *bytes;
    }
    const std::string userId = FieldText(record.userIdBytes);
    // Stays unset, without a refusal, when the field is empty or readUserId is false.
    product.userId.reset();
    if (readUserId && !userId.empty()) {
        product.userId = ParseUserIdArgument(userId);
        if (!product.userId) return Words(Msg::PlanUserId, {userId});
    }
    // The same product saved once more with its user ID is the same product.
    product.identity = IdentityOf(record);
    return std::nullopt;
}

std::optional<Words> PlanFromRecord(const ConfigRecord& record, SeriesPlan& plan) {
    // Filled apart from the plan, so that any refusal, an empty seed's included, leaves the plan
    // as it was.
    FileProduct product;
    if (std::optional<Words> why = ProductFromRecord(record, product)) return why;
    const std::string seed = FieldText(record.seedBytes);
    if (seed.empty()) return Words(Msg::PlanNoSeed);
    plan.blocks = product.blocks;
    // Cleared first, so that a shorter seed leaves no bytes of an earlier one behind it.
    plan.seed = {};
    std::memcpy(plan.seed.data(), seed.data(), seed.size());
    plan.fileUserId = product.userId;
    plan.context.configCrc32 = product.identity.configCrc32;
    plan.context.productCrc32 = product.identity.productCrc32;
    return std::nullopt;
}
