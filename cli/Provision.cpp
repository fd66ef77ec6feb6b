#include "cli/Provision.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/Crc32.h"
#include "cli/Json.h"

namespace {

// Why a dongle failed: the step, the block when one is concerned, the
// library's failure code when a call failed.
struct Failure {
    std::string step;
    int block = -1;
    std::optional<int32_t> code;
    std::string reason;
};

std::string Describe(const Failure& failure) {
    std::string text = failure.step;
    if (failure.block >= 0) text += " of block " + std::to_string(failure.block);
    text += " failed: " + failure.reason;
    if (failure.code) text += " (code " + CodeHex(*failure.code) + ")";
    return text;
}

enum class WaitEnd { Reached, TimedOut, Stopped };

class Loop {
public:
    Loop(DongleCalls& dongle, const ProvisionPlan& plan, Host& host, LogSink& log, bool json)
        : dongle(dongle), plan(plan), host(host), log(log), json(json) {
        for (const BlockBytes& block : plan.blocks)
            crcs.push_back(CodeHex(static_cast<int32_t>(Crc32(std::string_view(block.data(), block.size())))));
    }

    ProvisionSummary Run();

private:
    // One line for people (standard error), or a JSON event (standard output).
    void Say(const char* event, const std::string& text) {
        if (json) {
            host.console.Out(JsonObject().Add("event", event).Add("message", text).Text() + "\n");
        } else {
            host.console.Err(text);
        }
    }

    // Polls the number of attached dongles until `decide` says the wait is
    // over. `decide` gets the count (a failed find is reported once per code
    // and counts as no answer) and returns true to end the wait.
    template <class Decide>
    WaitEnd Wait(const std::string& waitingFor, Decide decide) {
        const double start = host.clock.Seconds();
        bool announced = false;
        int32_t lastFailure = 0;
        for (;;) {
            if (host.stop.IsSet()) return WaitEnd::Stopped;
            const int32_t count = dongle.Find();
            if (count < 0) {
                if (count != lastFailure)
                    Say("findFailed", "RY2_Find failed with code " + CodeHex(count) + "; still waiting");
                lastFailure = count;
            } else {
                lastFailure = 0;
                if (decide(count)) return WaitEnd::Reached;
            }
            if (!announced) {
                Say("waiting", waitingFor);
                announced = true;
            }
            if (plan.timeoutSeconds && host.clock.Seconds() - start >= *plan.timeoutSeconds)
                return WaitEnd::TimedOut;
            host.clock.SleepMilliseconds(plan.pollMilliseconds);
        }
    }

    WaitEnd WaitForOne(int number);
    // Until no dongle is attached, or until a dongle other than `hid` is the
    // only one attached (a swap faster than a poll).
    WaitEnd WaitForRemoval(std::optional<int32_t> hid);
    // Until the re-plugged dongle answers to `uid`; `opened` gets its handle
    // when the answer came from an open by UID.
    WaitEnd WaitForReplug(int32_t uid, std::optional<int32_t>& opened);

    // The steps of one dongle, each returning its failure or nothing.
    // With the dongle opened whatever its UID: write, read back, generate the UID.
    std::optional<Failure> Prepare(int32_t handle, std::optional<int32_t>& uid);
    std::optional<Failure> CheckFileUserId(int32_t uid) const;
    // Re-plug, open by the new UID, read back. A time-out or Ctrl+C while
    // waiting fails the dongle and sets endSeries.
    std::optional<Failure> ConfirmAfterReplug(int32_t uid, bool& endSeries);
    std::optional<Failure> Verify(int32_t handle, const char* step);

    // Writes the record and the result line; false when the log failed.
    bool Report(int sequence, const std::string& time, std::optional<int32_t> hid, std::optional<int32_t> uid,
                const std::optional<Failure>& failure, double seconds);

    DongleCalls& dongle;
    const ProvisionPlan& plan;
    Host& host;
    LogSink& log;
    bool json;
    std::vector<std::string> crcs;
    ProvisionSummary summary;
};

WaitEnd Loop::WaitForOne(int number) {
    bool toldMany = false;
    std::string what = "waiting for dongle " + std::to_string(number);
    if (plan.count) what += " of " + std::to_string(plan.count);
    return Wait(what + ": plug it in", [&](int32_t count) {
        if (count > 1 && !toldMany) {
            Say("tooMany", std::to_string(count) + " dongles attached: unplug all but one");
            toldMany = true;
        }
        return count == 1;
    });
}

WaitEnd Loop::WaitForRemoval(std::optional<int32_t> hid) {
    int polls = 0;
    return Wait("waiting for the dongle to be removed", [&](int32_t count) {
        if (count == 0) return true;
        if (count != 1 || !hid || ++polls % plan.swapCheckPolls != 0) return false;
        DongleHandle attached(dongle);
        int32_t other = 0;
        return attached.Open(kOpenAnyDongle, 0, &other) >= 0 && other != *hid;
    });
}

WaitEnd Loop::WaitForReplug(int32_t uid, std::optional<int32_t>& opened) {
    bool sawNone = false;
    bool toldMany = false;
    return Wait("waiting for the dongle to be re-plugged", [&](int32_t count) {
        if (count == 0) sawNone = true;
        if (count > 1 && !toldMany) {
            Say("tooMany", std::to_string(count) + " dongles attached: unplug all but one");
            toldMany = true;
        }
        if (count != 1) return false;
        if (sawNone) return true;
        // A re-plug quicker than a poll: the dongle answers to its new UID.
        int32_t hid = 0;
        const int32_t handle = dongle.Open(kOpenByUserId, uid, &hid);
        if (handle < 0) return false;
        opened = handle;
        return true;
    });
}

std::optional<Failure> Loop::Verify(int32_t handle, const char* step) {
    for (int block = 0; block < kBlockCount; ++block) {
        char buffer[kBlockBufferSize] = {};
        const int32_t result = dongle.Read(handle, block, buffer);
        if (result < 0) return Failure{step, block, result, "the library failed"};
        if (const std::optional<size_t> at = FirstDifference(buffer, plan.blocks[block]))
            return Failure{step, block, std::nullopt, "the block differs from the file at byte " + std::to_string(*at)};
    }
    return std::nullopt;
}

std::optional<Failure> Loop::Prepare(int32_t handle, std::optional<int32_t>& uid) {
    // Writing comes before the UID: it works whatever the protection then guards.
    for (int block = 0; block < kBlockCount; ++block) {
        char buffer[kBlockBufferSize] = {};
        std::memcpy(buffer, plan.blocks[block].data(), kBlockBytes);
        const int32_t result = dongle.Write(handle, block, buffer);
        if (result < 0) return Failure{"write", block, result, "the library failed"};
    }
    if (std::optional<Failure> failure = Verify(handle, "read-back")) return failure;

    int32_t generated = 0;
    std::array<char, kSeedBufferSize> seed = plan.seed;
    const int32_t result = dongle.GenUid(handle, &generated, seed.data(), plan.protect);
    if (result < 0) return Failure{"generate-uid", -1, result, "the library failed"};
    uid = generated;
    return std::nullopt;
}

std::optional<Failure> Loop::CheckFileUserId(int32_t uid) const {
    // The vendor's software would look for the file's user ID: checked before
    // the re-plug, so that the operator is not asked for one in vain.
    if (!plan.fileUserId || *plan.fileUserId == uid) return std::nullopt;
    return Failure{"file-user-id", -1, std::nullopt,
                   "the file's user ID " + std::to_string(*plan.fileUserId) + " differs from the generated UID " +
                       std::to_string(uid)};
}

std::optional<Failure> Loop::ConfirmAfterReplug(int32_t uid, bool& endSeries) {
    Say("replug", "UID " + std::to_string(uid) + " generated: re-plug the dongle now");
    std::optional<int32_t> quick;
    const WaitEnd replugged = WaitForReplug(uid, quick);
    if (replugged != WaitEnd::Reached) {
        endSeries = true;
        if (replugged == WaitEnd::Stopped) return Failure{"replug", -1, std::nullopt, "stopped before the re-plug"};
        summary.timedOut = true;
        return Failure{"replug", -1, std::nullopt, "timed out waiting for the re-plug"};
    }
    DongleHandle opened(dongle);
    if (quick) {
        opened.Adopt(*quick);
    } else {
        int32_t hid = 0;
        const int32_t result = opened.Open(kOpenByUserId, uid, &hid);
        if (result < 0) return Failure{"reopen", -1, result, "the dongle does not answer to its new UID"};
    }
    return Verify(opened.Get(), "read-after-replug");
}

bool Loop::Report(int sequence, const std::string& time, std::optional<int32_t> hid, std::optional<int32_t> uid,
                  const std::optional<Failure>& failure, double seconds) {
    JsonObject record;
    record.Add("seq", sequence).Add("time", time);
    if (hid) record.Add("hid", *hid).Add("hidHex", CodeHex(*hid));
    else record.AddNull("hid").AddNull("hidHex");
    if (uid) record.Add("uid", *uid);
    else record.AddNull("uid");
    record.Add("protect", plan.protect == kProtectReadOnly ? "ro" : "rw").Add("blockCrc32", crcs);
    record.Add("result", failure ? "failed" : "ok");
    if (failure) {
        record.Add("step", failure->step);
        if (failure->block >= 0) record.Add("block", failure->block);
        else record.AddNull("block");
        if (failure->code) record.Add("code", *failure->code).Add("codeHex", CodeHex(*failure->code));
        else record.AddNull("code").AddNull("codeHex");
        record.Add("reason", failure->reason);
    }
    record.AddFixed("seconds", seconds);

    const bool logged = log.Append(record.Text());

    if (json) {
        host.console.Out(JsonObject().Add("event", "dongle").Merge(record).Text() + "\n");
    } else {
        char secondsText[32];
        std::snprintf(secondsText, sizeof secondsText, "%.1f s", seconds);
        std::string line = "#" + std::to_string(sequence) + " " + time + " hid " +
                           (hid ? CodeHex(*hid) : std::string("-")) + " uid " +
                           (uid ? std::to_string(*uid) : std::string("-")) + " " +
                           (plan.protect == kProtectReadOnly ? "ro" : "rw") + " crc32";
        for (const std::string& crc : crcs) line += " " + crc;
        line += failure ? " FAILED: " + Describe(*failure) : std::string(" ok");
        line += std::string(" ") + secondsText + "\n";
        host.console.Out(line);
    }
    if (!logged) Say("logFailed", "the log could not be written: the series stops here");
    return logged;
}

ProvisionSummary Loop::Run() {
    std::optional<int32_t> lastProvisioned;  // hardware id of the last dongle that succeeded
    int sequence = 0;
    while (plan.count == 0 || sequence < plan.count) {
        if (host.stop.IsSet()) break;
        const WaitEnd found = WaitForOne(sequence + 1);
        if (found == WaitEnd::TimedOut) summary.timedOut = true;
        if (found != WaitEnd::Reached) break;

        const double start = host.clock.Seconds();
        const std::string time = host.clock.UtcTimestamp();
        DongleHandle opened(dongle);
        int32_t filled = 0;
        const int32_t handle = opened.Open(kOpenAnyDongle, 0, &filled);
        if (handle >= 0 && lastProvisioned && filled == *lastProvisioned) {
            // The dongle just prepared, plugged in again: not a new one.
            opened.Close();
            Say("sameDongle", "dongle " + CodeHex(filled) + " was just provisioned: take it out and plug in the next one");
            const WaitEnd removed = WaitForRemoval(filled);
            if (removed == WaitEnd::TimedOut) summary.timedOut = true;
            if (removed != WaitEnd::Reached) break;
            continue;
        }
        ++sequence;
        std::optional<int32_t> hid;
        std::optional<int32_t> uid;
        std::optional<Failure> failure;
        bool endSeries = false;
        if (handle < 0) {
            failure = Failure{"open", -1, handle, "the library failed"};
        } else {
            hid = filled;
            Say("writing", "dongle " + CodeHex(filled) + ": writing and verifying the blocks");
            failure = Prepare(handle, uid);
        }
        opened.Close();
        if (!failure) failure = CheckFileUserId(*uid);
        if (!failure) failure = ConfirmAfterReplug(*uid, endSeries);

        if (failure) {
            ++summary.failed;
        } else {
            ++summary.provisioned;
            lastProvisioned = hid;
        }
        if (!Report(sequence, time, hid, uid, failure, host.clock.Seconds() - start)) {
            summary.logFailed = true;
            break;
        }
        if (endSeries || host.stop.IsSet()) break;
        if (plan.count && sequence >= plan.count) break;

        Say("remove", failure ? "remove the dongle (it failed)" : "remove the dongle");
        const WaitEnd removed = WaitForRemoval(hid);
        if (removed == WaitEnd::TimedOut) summary.timedOut = true;
        if (removed != WaitEnd::Reached) break;
    }

    if (host.stop.IsSet()) Say("stopped", "stopped by Ctrl+C");
    const std::string text =
        std::to_string(summary.provisioned) + " provisioned, " + std::to_string(summary.failed) + " failed";
    if (json) {
        host.console.Out(JsonObject()
                             .Add("event", "summary")
                             .Add("provisioned", summary.provisioned)
                             .Add("failed", summary.failed)
                             .Add("timedOut", summary.timedOut)
                             .Add("stopped", host.stop.IsSet())
                             .Add("exitCode", ExitCodeOf(summary))
                             .Text() +
                         "\n");
    } else {
        host.console.Out(text + "\n");
        if (summary.timedOut) host.console.Err("a wait for the operator timed out");
    }
    return summary;
}

}  // namespace

bool PlanFromRecord(const ConfigRecord& record, ProvisionPlan& plan, std::string& reason) {
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = FieldText(record.blockBytes[block]);
        std::string why;
        const std::optional<BlockBytes> bytes = BlockFromText(text, why);
        if (!bytes) {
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
    plan.seed = {};
    std::memcpy(plan.seed.data(), seed.data(), seed.size());
    const std::string userId = FieldText(record.userIdBytes);
    plan.fileUserId.reset();
    if (!userId.empty()) {
        plan.fileUserId = ParseUserIdArgument(userId);
        if (!plan.fileUserId) {
            reason = "the file's user ID '" + OneLine(userId) + "' is not a number";
            return false;
        }
    }
    return true;
}

int ExitCodeOf(const ProvisionSummary& summary) {
    if (summary.failed > 0 || summary.logFailed) return kExitFailed;
    if (summary.timedOut) return kExitNoDongle;
    return kExitOk;
}

ProvisionSummary Provision(DongleCalls& dongle, const ProvisionPlan& plan, Host& host, LogSink& log, bool json) {
    return Loop(dongle, plan, host, log, json).Run();
}
