#include "cli/Verify.h"

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/series/Crc32.h"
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

}  // namespace

namespace {

// The file's blocks as a dongle holds them and the user ID to open by, or the
// reason the file cannot be audited.
bool AuditPlan(const ConfigRecord& record, std::optional<int32_t>& uid, std::array<BlockBytes, kBlockCount>& expected,
               std::string& reason) {
    for (int block = 0; block < kBlockCount; ++block) {
        std::string why;
        const std::optional<BlockBytes> bytes = BlockFromText(FieldText(record.blockBytes[block]), why);
        if (!bytes) {
            reason = "the file's block " + std::to_string(block) + ": " + why;
            return false;
        }
        expected[block] = *bytes;
    }
    if (!uid) {
        const std::string text = FieldText(record.userIdBytes);
        if (text.empty()) {
            reason = "the file has no user ID; give one with --uid";
            return false;
        }
        uid = ParseUserIdArgument(text);
        if (!uid) {
            reason = "the file's user ID '" + OneLine(text) + "' is not a number";
            return false;
        }
    }
    return true;
}

}  // namespace

std::string VerifyFileProblem(const ConfigRecord& record, std::optional<int32_t> uid) {
    std::array<BlockBytes, kBlockCount> expected{};
    std::string reason;
    return AuditPlan(record, uid, expected, reason) ? std::string() : reason;
}

int RunVerify(DongleCalls& dongle, const ConfigRecord& record, std::optional<int32_t> uid, Host& host, bool json) {
    // The file first: a file that cannot be audited is refused before the library is touched.
    std::array<BlockBytes, kBlockCount> expected{};
    std::string reason;
    if (!AuditPlan(record, uid, expected, reason)) return Fail(host, json, kExitUsage, reason);

    const FindAnswer found = AskAttached(dongle);
    if (found.attached == Attached::FindFailed)
        return Fail(host, json, kExitFailed, "RY2_Find failed with code " + CodeHex(found.result),
                    CodeFacts("find", -1, found.result));
    if (found.attached == Attached::None) return Fail(host, json, kExitNoDongle, "no dongle attached");

    std::array<BlockAudit, kBlockCount> audits{};
    int32_t hid = 0;
    {
        DongleHandle opened(dongle);
        const int32_t handle = opened.Open(kOpenByUserId, *uid, &hid);
        if (handle < 0)
            return Fail(host, json, kExitNoDongle,
                        "no attached dongle answers user ID " + std::to_string(*uid) + " (RY2_Open code " +
                            CodeHex(handle) + ")",
                        CodeFacts("open", -1, handle));
        for (int block = 0; block < kBlockCount; ++block) {
            char buffer[kBlockBufferSize] = {};
            const int32_t result = dongle.Read(handle, block, buffer);
            if (result < 0)
                return Fail(host, json, kExitFailed,
                            "read of block " + std::to_string(block) + " failed with code " + CodeHex(result),
                            CodeFacts("read", block, result));
            audits[block].crcDongle = Crc32(std::string_view(buffer, kBlockBytes));
            audits[block].crcFile = Crc32(std::string_view(expected[block].data(), kBlockBytes));
            audits[block].firstDifference = FirstDifference(buffer, expected[block]);
        }
    }

    int differing = 0;
    for (const BlockAudit& audit : audits) differing += audit.firstDifference.has_value();
    if (json) {
        OrderedJson object;
        object["command"] = "verify";
        object["ok"] = differing == 0;
        object["uid"] = *uid;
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
        std::string text = "user ID " + std::to_string(*uid) + ", hid " + CodeHex(hid) + "\n";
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
