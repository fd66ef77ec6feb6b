#include "cli/series/PlanFile.h"

#include <cstring>

#include "dongle/UserIds.h"
#include "cli/series/Crc32.h"

namespace {

std::string CrcText(const ConfigRecord& record) {
    return CodeHex(static_cast<int32_t>(Crc32(std::string_view(reinterpret_cast<const char*>(&record), sizeof record))));
}

}  // namespace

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
    plan.context.configCrc32 = CrcText(record);
    // The same product saved once more with its user ID is the same product.
    ConfigRecord product = record;
    std::memset(product.userIdBytes, 0, sizeof product.userIdBytes);
    plan.context.productCrc32 = CrcText(product);
    return std::nullopt;
}
