#include "cli/Verify.h"

#include <array>
#include <string>

#include "cli/series/Crc32.h"
#include "cli/series/LogRecord.h"
#include "cli/series/PlanFile.h"
#include "cli/Values.h"

namespace {

// A library call that failed: the step, the block (null when none), the code.
JsonObject CodeFacts(const char* step, int block, int32_t code) {
    JsonObject facts;
    facts.Add("step", step);
    if (block >= 0) facts.Add("block", block);
    else facts.AddNull("block");
    return facts.Add("code", code).Add("codeHex", CodeHex(code));
}

struct BlockAudit {
    uint32_t crcDongle = 0;
    uint32_t crcFile = 0;
    std::optional<size_t> firstDifference;
};

// A user ID to open by, and where it came from.
struct AuditUid {
    int32_t uid = 0;
    const char* from = "file";  // "option", "file" or "log"
    std::string record;         // for "log": the record that logged it, "day.jsonl:7"
};

// The UIDs the log's "ok" records of this product hold, the last logged first, each once.
std::vector<AuditUid> LoggedUids(const AuditLog& log, const ConfigIdentity& identity) {
    std::vector<AuditUid> uids;
    const std::vector<LogLine> lines = ReadLogLines(log.text);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!line->record) continue;
        const LogRecord& record = *line->record;
        if (!record.Ok() || !IsOfProduct(record, identity) || !record.uid || *record.uid < INT32_MIN ||
            *record.uid > INT32_MAX)
            continue;
        const int32_t uid = static_cast<int32_t>(*record.uid);
        bool known = false;
        for (const AuditUid& seen : uids) known = known || seen.uid == uid;
        if (!known) uids.push_back({uid, "log", log.name + ":" + std::to_string(line->number)});
    }
    return uids;
}

// The file's blocks as a dongle holds them and the user IDs to open by, or the
// reason the file cannot be audited.
bool AuditPlan(const ConfigRecord& record, std::optional<int32_t> given, const AuditLog* log,
               std::array<BlockBytes, kBlockCount>& expected, std::vector<AuditUid>& uids, std::string& reason) {
    FileProduct product;
    if (const std::optional<Words> why = ProductFromRecord(record, product, !given)) {
        reason = why->Text(Lang::En);
        return false;
    }
    expected = product.blocks;
    if (given) {
        uids = {{*given, "option", {}}};
        return true;
    }
    if (product.userId) {
        uids = {{*product.userId, "file", {}}};
        return true;
    }
    if (!log) {
        reason = "the file has no user ID; give one with --uid, or the series' log with --log";
        return false;
    }
    const ConfigIdentity& identity = product.identity;
    uids = LoggedUids(*log, identity);
    if (uids.empty()) {
        reason = "the file has no user ID, and the log " + log->name + " has no \"ok\" record of its product "
                 "(productCrc32 " + identity.productCrc32 + ", configCrc32 " + identity.configCrc32 +
                 "); give the user ID with --uid";
        return false;
    }
    return true;
}

}  // namespace

std::string VerifyFileProblem(const ConfigRecord& record, std::optional<int32_t> uid, const AuditLog* log) {
    std::array<BlockBytes, kBlockCount> expected{};
    std::vector<AuditUid> uids;
    std::string reason;
    return AuditPlan(record, uid, log, expected, uids, reason) ? std::string() : reason;
}

int RunVerify(DongleCalls& dongle, const ConfigRecord& record, std::optional<int32_t> uid, Output& out,
              const AuditLog* log) {
    // The file first: a file that cannot be audited is refused before the library is touched.
    std::array<BlockBytes, kBlockCount> expected{};
    std::vector<AuditUid> uids;
    std::string reason;
    if (!AuditPlan(record, uid, log, expected, uids, reason)) return out.Fail(kExitUsage, reason);

    const FindAnswer found = AskAttached(dongle);
    if (found.attached == Attached::FindFailed)
        return out.Fail(kExitFailed, "RY2_Find failed with code " + CodeHex(found.result),
                    CodeFacts("find", -1, found.result));
    if (found.attached == Attached::None) return out.Fail(kExitNoDongle, "no dongle attached");

    std::array<BlockAudit, kBlockCount> audits{};
    int32_t hid = 0;
    const AuditUid* opened = nullptr;
    {
        DongleHandle handle(dongle);
        // Each user ID in turn, until one answers.
        int32_t code = 0;
        std::string tried;
        for (const AuditUid& candidate : uids) {
            code = handle.Open(kOpenByUserId, candidate.uid, &hid);
            if (code >= 0) {
                opened = &candidate;
                break;
            }
            tried += (tried.empty() ? "" : " or ") + std::to_string(candidate.uid);
            if (!candidate.record.empty()) tried += " (" + candidate.record + ")";
        }
        if (!opened)
            return out.Fail(kExitNoDongle,
                        "no attached dongle answers user ID " + tried + " (RY2_Open code " + CodeHex(code) + ")",
                        CodeFacts("open", -1, code));
        for (int block = 0; block < kBlockCount; ++block) {
            char buffer[kBlockBufferSize] = {};
            const int32_t result = dongle.Read(handle.Get(), block, buffer);
            if (result < 0)
                return out.Fail(kExitFailed,
                            "read of block " + std::to_string(block) + " failed with code " + CodeHex(result),
                            CodeFacts("read", block, result));
            audits[block].crcDongle = Crc32(std::string_view(buffer, kBlockBytes));
            audits[block].crcFile = Crc32(std::string_view(expected[block].data(), kBlockBytes));
            audits[block].firstDifference = FirstDifference(buffer, expected[block]);
        }
    }
    uid = opened->uid;

    int differing = 0;
    for (const BlockAudit& audit : audits) differing += audit.firstDifference.has_value();
    JsonObject facts;
    facts.Add("uid", *uid).Add("uidFrom", opened->from);
    if (opened->record.empty()) facts.AddNull("uidRecord");
    else facts.Add("uidRecord", out.ForJson(opened->record));
    facts.Add("hid", hid).Add("hidHex", CodeHex(hid)).Add("equal", differing == 0);
    std::vector<JsonObject> blocks;
    std::string text = "user ID " + std::to_string(*uid);
    if (!opened->record.empty()) text += " (logged in " + OneLine(opened->record) + ")";
    text += ", hid " + CodeHex(hid) + "\n";
    for (int block = 0; block < kBlockCount; ++block) {
        const BlockAudit& audit = audits[block];
        const std::string crcDongle = CodeHex(static_cast<int32_t>(audit.crcDongle));
        const std::string crcFile = CodeHex(static_cast<int32_t>(audit.crcFile));
        JsonObject entry;
        entry.Add("block", block).Add("equal", !audit.firstDifference).Add("crc32Dongle", crcDongle).Add(
            "crc32File", crcFile);
        if (audit.firstDifference) entry.Add("firstDifference", static_cast<int64_t>(*audit.firstDifference));
        blocks.push_back(entry);
        text += "block " + std::to_string(block) + ": ";
        if (audit.firstDifference)
            text += "differs from the file at byte " + std::to_string(*audit.firstDifference) + " (crc32 dongle " +
                    crcDongle + ", file " + crcFile + ")\n";
        else
            text += "equal (crc32 " + crcDongle + ")\n";
    }
    facts.Add("blocks", blocks);
    text += differing ? std::to_string(differing) + " of " + std::to_string(kBlockCount) + " blocks differ from the file\n"
                      : "all " + std::to_string(kBlockCount) + " blocks equal the file\n";
    return out.Result(facts, text, differing ? kExitFailed : kExitOk);

}
