#include "cli/Verify.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/series/Crc32.h"
#include "cli/series/LogRecord.h"
#include "cli/Texts.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

std::string Dump(const OrderedJson& object) {
    return object.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Ends the audit with a message for people, or an error object with --json;
// `extra` adds the facts a script needs, such as the failure code.
int Fail(Host& host, bool json, int exitCode, const std::string& message, OrderedJson extra = OrderedJson::object()) {
    if (json) {
        OrderedJson object;
        object["command"] = "verify";
        object["ok"] = false;
        object["exitCode"] = exitCode;
        object["error"] = message;
        object.update(extra);
        host.console.Out(Dump(object) + "\n");
    } else {
        host.console.Err("veltor-cli: " + message);
    }
    return exitCode;
}

OrderedJson CodeFacts(const char* step, int block, int32_t code) {
    OrderedJson facts;
    facts["step"] = step;
    facts["block"] = block >= 0 ? OrderedJson(block) : OrderedJson(nullptr);
    facts["code"] = code;
    facts["codeHex"] = CodeHex(code);
    return facts;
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
    for (int block = 0; block < kBlockCount; ++block) {
        std::string why;
        const std::optional<BlockBytes> bytes = BlockFromText(FieldText(record.blockBytes[block]), why);
        if (!bytes) {
            reason = "the file's block " + std::to_string(block) + ": " + why;
            return false;
        }
        expected[block] = *bytes;
    }
    if (given) {
        uids = {{*given, "option", {}}};
        return true;
    }
    const std::string text = FieldText(record.userIdBytes);
    if (!text.empty()) {
        const std::optional<int32_t> uid = ParseUserIdArgument(text);
        if (!uid) {
            reason = "the file's user ID '" + OneLine(text) + "' is not a number";
            return false;
        }
        uids = {{*uid, "file", {}}};
        return true;
    }
    if (!log) {
        reason = "the file has no user ID; give one with --uid, or the series' log with --log";
        return false;
    }
    const ConfigIdentity identity = IdentityOf(record);
    uids = LoggedUids(*log, identity);
    if (uids.empty()) {
        reason = "the file has no user ID, and the log " + OneLine(log->name) + " has no \"ok\" record of its product "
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

int RunVerify(DongleCalls& dongle, const ConfigRecord& record, std::optional<int32_t> uid, Host& host, bool json,
              const AuditLog* log) {
    // The file first: a file that cannot be audited is refused before the library is touched.
    std::array<BlockBytes, kBlockCount> expected{};
    std::vector<AuditUid> uids;
    std::string reason;
    if (!AuditPlan(record, uid, log, expected, uids, reason)) return Fail(host, json, kExitUsage, reason);

    const FindAnswer found = AskAttached(dongle);
    if (found.attached == Attached::FindFailed)
        return Fail(host, json, kExitFailed, "RY2_Find failed with code " + CodeHex(found.result),
                    CodeFacts("find", -1, found.result));
    if (found.attached == Attached::None) return Fail(host, json, kExitNoDongle, "no dongle attached");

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
            if (!candidate.record.empty()) tried += " (" + OneLine(candidate.record) + ")";
        }
        if (!opened)
            return Fail(host, json, kExitNoDongle,
                        "no attached dongle answers user ID " + tried + " (RY2_Open code " + CodeHex(code) + ")",
                        CodeFacts("open", -1, code));
        for (int block = 0; block < kBlockCount; ++block) {
            char buffer[kBlockBufferSize] = {};
            const int32_t result = dongle.Read(handle.Get(), block, buffer);
            if (result < 0)
                return Fail(host, json, kExitFailed,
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
    if (json) {
        OrderedJson object;
        object["command"] = "verify";
        object["ok"] = differing == 0;
        object["uid"] = *uid;
        object["uidFrom"] = opened->from;
        object["uidRecord"] = opened->record.empty() ? OrderedJson(nullptr) : OrderedJson(opened->record);
        object["hid"] = hid;
        object["hidHex"] = CodeHex(hid);
        object["equal"] = differing == 0;
        object["blocks"] = OrderedJson::array();
        for (int block = 0; block < kBlockCount; ++block) {
            const BlockAudit& audit = audits[block];
            OrderedJson entry;
            entry["block"] = block;
            entry["equal"] = !audit.firstDifference;
            entry["crc32Dongle"] = CodeHex(static_cast<int32_t>(audit.crcDongle));
            entry["crc32File"] = CodeHex(static_cast<int32_t>(audit.crcFile));
            if (audit.firstDifference) entry["firstDifference"] = *audit.firstDifference;
            object["blocks"].push_back(entry);
        }
        host.console.Out(Dump(object) + "\n");
    } else {
        std::string text = "user ID " + std::to_string(*uid);
        if (!opened->record.empty()) text += " (logged in " + OneLine(opened->record) + ")";
        text += ", hid " + CodeHex(hid) + "\n";
        for (int block = 0; block < kBlockCount; ++block) {
            const BlockAudit& audit = audits[block];
            text += "block " + std::to_string(block) + ": ";
            if (audit.firstDifference) {
                text += "differs from the file at byte " + std::to_string(*audit.firstDifference) + " (crc32 dongle " +
                        CodeHex(static_cast<int32_t>(audit.crcDongle)) + ", file " +
                        CodeHex(static_cast<int32_t>(audit.crcFile)) + ")\n";
            } else {
                text += "equal (crc32 " + CodeHex(static_cast<int32_t>(audit.crcDongle)) + ")\n";
            }
        }
        text += differing ? std::to_string(differing) + " of " + std::to_string(kBlockCount) +
                                " blocks differ from the file\n"
                          : "all " + std::to_string(kBlockCount) + " blocks equal the file\n";
        host.console.Out(text);
    }
    return differing ? kExitFailed : kExitOk;
}
