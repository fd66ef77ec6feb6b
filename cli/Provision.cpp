#include "cli/Provision.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/Crc32.h"
#include "cli/Json.h"

namespace {

// Why a dongle failed: the step, the block when one is concerned, the
// library's failure code when a call failed; the reason in English for the
// log and in the station's words for people.
struct Failure {
    Step step = Step::Open;
    int block = -1;
    std::optional<int32_t> code;
    std::string reason;
    std::string shown;
};

enum class WaitEnd { Reached, TimedOut, Stopped };

// Until the re-plug, the dongle in hand holds in this block a text of its own
// take-up in place of the file's: after the re-plug the dongle that answers the
// series' UID and holds that text is the one in hand, whatever else is
// attached, and a dongle interrupted there is never taken for a finished one.
constexpr int kMarkerBlock = kBlockCount - 1;

// What an open by the series' UID finds among the attached dongles.
enum class Seen {
    None,      // no attached dongle answers the UID (or it holds other blocks)
    Finished,  // a dongle answers and holds the file's five blocks
    Unknown,   // a dongle answers but a read failed
};

// What an open by the new UID finds while the dongle in hand is awaited.
struct Probe {
    enum Kind { InHand, Finished, Other, NoAnswer } kind = NoAnswer;
    int32_t code = 0;  // NoAnswer: the failing call's result
};

uint64_t Nonce() {
    // Two sources, so that a platform whose random device is a fixed sequence
    // still gives each take-up its own text.
    std::random_device device;
    const uint64_t random = (static_cast<uint64_t>(device()) << 32) ^ device();
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return random ^ static_cast<uint64_t>(now);
}

class Loop {
public:
    Loop(DongleCalls& dongle, const ProvisionPlan& plan, Host& host, LogSink& log, bool json, StationConsole& screen)
        : dongle(dongle), plan(plan), host(host), log(log), json(json), station(screen, DisplayOf(plan)) {
        for (const BlockBytes& block : plan.blocks)
            crcs.push_back(CodeHex(static_cast<int32_t>(Crc32(std::string_view(block.data(), block.size())))));
        // The UID of the series' finished dongles, where it is known before
        // the first one: the file names it, or an earlier run with the same
        // file logged it.
        seriesUid = plan.fileUserId ? plan.fileUserId : plan.loggedUid;
        summary.planned = plan.count;
    }

    ProvisionSummary Run();

private:
    static StationOptions DisplayOf(const ProvisionPlan& plan) {
        StationOptions options = plan.display;
        options.wanted = plan.count;
        return options;
    }

    // A JSON event (standard output) with the time, the event's facts as keys
    // and its English text; only with --json.
    void Event(const char* event, const std::string& english, const JsonObject& facts = JsonObject()) {
        if (!json) return;
        host.console.Out(JsonObject()
                             .Add("event", event)
                             .Add("time", host.clock.UtcTimestamp())
                             .Merge(facts)
                             .Add("message", english)
                             .Text() +
                         "\n");
    }
    // A line for people through the station; only without --json.
    void Tell(Msg key, std::initializer_list<std::string_view> args = {}) {
        if (!json) station.Tell(key, args);
    }
    // Both: the event for a script, the station's line for people.
    void Say(const char* event, const std::string& english, const JsonObject& facts, Msg key,
             std::initializer_list<std::string_view> args = {}) {
        Event(event, english, facts);
        Tell(key, args);
    }

    Failure LibraryFailed(Step step, int block, int32_t code) const {
        return Failure{step, block, code, "the library failed", station.Say(Msg::ReasonLibrary, {CodeHex(code)})};
    }

    // Polls the number of attached dongles until `decide` says the wait is
    // over. `decide` gets the count (a failed find is reported once per code
    // and counts as no answer) and returns true to end the wait. The wait ends
    // as stopped once Ctrl+C was pressed `stopPresses` times.
    // `prompt` is what the station says once the wait begins, when the
    // prompt before the wait did not say it already.
    template <class Decide>
    WaitEnd Wait(const std::string& waitingFor, const char* awaiting, std::optional<Msg> prompt, int stopPresses,
                 Decide decide) {
        const double start = host.clock.Seconds();
        bool announced = false;
        int32_t lastFailure = 0;
        for (;;) {
            const int presses = host.stop.Presses();
            if (presses >= stopPresses) return WaitEnd::Stopped;
            if (presses > 0 && !toldFinishing) {
                Event("finishing", "Ctrl+C: the dongle in hand is finished first; press Ctrl+C again to abandon it");
                if (!json) station.StopPressed();
                toldFinishing = true;
            }
            const int32_t count = dongle.Find();
            if (count < 0) {
                if (count != lastFailure)
                    Say("findFailed", "RY2_Find failed with code " + CodeHex(count) + "; still waiting",
                        JsonObject().Add("code", count).Add("codeHex", CodeHex(count)), Msg::FindFailed,
                        {CodeHex(count)});
                lastFailure = count;
            } else {
                lastFailure = 0;
                if (decide(count)) return WaitEnd::Reached;
            }
            if (!announced) {
                Event("waiting", waitingFor, JsonObject().Add("awaiting", awaiting));
                if (prompt) Tell(*prompt);
                announced = true;
            }
            if (plan.timeoutSeconds && host.clock.Seconds() - start >= *plan.timeoutSeconds)
                return WaitEnd::TimedOut;
            host.clock.SleepMilliseconds(plan.pollMilliseconds);
        }
    }

    void TellMany(int32_t count, bool& told) {
        if (count <= 1 || told) return;
        Say("tooMany", std::to_string(count) + " dongles attached: unplug all but one",
            JsonObject().Add("count", count), Msg::SeveralAttached, {std::to_string(count)});
        told = true;
    }

    WaitEnd WaitForOne();
    // Until no dongle is attached or, for a finished dongle, until no attached
    // dongle is a finished one (a swap faster than a poll).
    WaitEnd WaitForRemoval(bool finished);
    Seen LookForFinished(int32_t uid);
    // Opens by the new UID; `inHand` keeps the handle when the dongle in hand answered.
    Probe LookForInHand(int32_t uid, const BlockBytes& marker, DongleHandle& inHand);

    // The steps of one dongle, each returning its failure or nothing.
    BlockBytes MarkerFor(int64_t sequence) const;
    // With the dongle opened whatever its UID: write (the marker in its
    // block), read back, generate the UID with the blocks left writable.
    std::optional<Failure> Prepare(int32_t handle, const BlockBytes& marker, std::optional<int32_t>& uid);
    std::optional<Failure> CheckUid(int32_t uid, bool& endSeries);
    // Finds the dongle in hand by its new UID and its marker (asking for the
    // re-plug when it does not answer at once), then finishes it.
    std::optional<Failure> ConfirmAndFinish(int32_t uid, const BlockBytes& marker);
    std::optional<Failure> AwaitReplug(int32_t uid, const BlockBytes& marker, DongleHandle& inHand);
    std::optional<Failure> Finish(int32_t handle, int32_t uid);
    std::optional<Failure> Verify(int32_t handle, const std::array<BlockBytes, kBlockCount>& blocks, Step step);
    // A wait for the operator that ends the series when it times out.
    void TellTimedOut();

    // Writes the record and the result line; false when the log failed.
    bool Report(int64_t sequence, const std::string& time, const std::string& localTime, std::optional<int32_t> hid,
                std::optional<int32_t> uid, const std::optional<Failure>& failure, double seconds);
    void Summarise();

    DongleCalls& dongle;
    const ProvisionPlan& plan;
    Host& host;
    LogSink& log;
    bool json;
    Station station;
    std::vector<std::string> crcs;
    std::optional<int32_t> seriesUid;
    bool toldFinishing = false;
    ProvisionSummary summary;
};

WaitEnd Loop::WaitForOne() {
    bool toldMany = false;
    std::string what = "waiting for dongle " + std::to_string(summary.provisioned + 1);
    if (plan.count) what += " of " + std::to_string(plan.count);
    return Wait(what + ": plug it in", "dongle", Msg::WaitNext, 1, [&](int32_t count) {
        TellMany(count, toldMany);
        return count == 1;
    });
}

WaitEnd Loop::WaitForRemoval(bool finished) {
    int polls = 0;
    // The station asked for the removal before the wait.
    return Wait("waiting for the dongle to be removed", "removal", std::nullopt, 1, [&](int32_t count) {
        if (count == 0) return true;
        // A failed dongle can only be seen to go by a removal: nothing tells it
        // from the next one.
        if (!finished || !seriesUid || ++polls % plan.swapCheckPolls != 0) return false;
        return LookForFinished(*seriesUid) == Seen::None;
    });
}

Seen Loop::LookForFinished(int32_t uid) {
    DongleHandle opened(dongle);
    int32_t filled = 0;
    if (opened.Open(kOpenByUserId, uid, &filled) < 0) return Seen::None;
    const std::optional<BlockMismatch> mismatch = ReadAndCompareBlocks(dongle, opened.Get(), plan.blocks);
    if (!mismatch) return Seen::Finished;
    return mismatch->code ? Seen::Unknown : Seen::None;
}

Probe Loop::LookForInHand(int32_t uid, const BlockBytes& marker, DongleHandle& inHand) {
    int32_t filled = 0;
    const int32_t handle = inHand.Open(kOpenByUserId, uid, &filled);
    if (handle < 0) return {Probe::NoAnswer, handle};
    char buffer[kBlockBufferSize] = {};
    const int32_t result = dongle.Read(handle, kMarkerBlock, buffer);
    Probe probe{Probe::NoAnswer, result};
    if (result >= 0) {
        if (!FirstDifference(buffer, marker)) return {Probe::InHand, 0};
        probe.kind = FirstDifference(buffer, plan.blocks[kMarkerBlock]) ? Probe::Other : Probe::Finished;
    }
    inHand.Close();
    return probe;
}

std::optional<Failure> Loop::Verify(int32_t handle, const std::array<BlockBytes, kBlockCount>& blocks, Step step) {
    const std::optional<BlockMismatch> mismatch = ReadAndCompareBlocks(dongle, handle, blocks);
    if (!mismatch) return std::nullopt;
    if (mismatch->code) return LibraryFailed(step, mismatch->block, *mismatch->code);
    const std::string at = std::to_string(*mismatch->byte);
    return Failure{step, mismatch->block, std::nullopt, "the block differs from the file at byte " + at,
                   station.Say(Msg::ReasonDiffers, {at})};
}

void Loop::TellTimedOut() {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", plan.timeoutSeconds.value_or(0));
    Tell(Msg::TimedOut, {seconds});
}

BlockBytes Loop::MarkerFor(int64_t sequence) const {
    char nonce[20];
    std::snprintf(nonce, sizeof nonce, "%016llx", static_cast<unsigned long long>(Nonce()));
    std::string text = "veltor-cli take-up " + plan.run + " #" + std::to_string(sequence) + " " + nonce;
    if (text.size() > kBlockBytes) text.resize(kBlockBytes);
    BlockBytes marker{};
    std::memcpy(marker.data(), text.data(), text.size());
    // It must differ from the file's block, or a finished dongle would pass for the one in hand.
    if (marker == plan.blocks[kMarkerBlock]) marker[0] ^= 1;
    return marker;
}

std::optional<Failure> Loop::Prepare(int32_t handle, const BlockBytes& marker, std::optional<int32_t>& uid) {
    std::array<BlockBytes, kBlockCount> blocks = plan.blocks;
    blocks[kMarkerBlock] = marker;
    // Writing comes before the UID: it works whatever the protection then guards.
    for (int block = 0; block < kBlockCount; ++block) {
        BlockBuffer buffer = BlockBufferFor(blocks[block]);
        const int32_t result = dongle.Write(handle, block, buffer.data());
        if (result < 0) return LibraryFailed(Step::Write, block, result);
    }
    if (std::optional<Failure> failure = Verify(handle, blocks, Step::ReadBack)) return failure;

    // Writable for now, whatever the series' protection: the dongle is made
    // read-only only once its UID is known to be the right one.
    int32_t generated = 0;
    std::array<char, kSeedBufferSize> seed = plan.seed;
    const int32_t result = dongle.GenUid(handle, &generated, seed.data(), ProtectFlag(ProtectMode::ReadWrite));
    if (result < 0) return LibraryFailed(Step::GenerateUid, -1, result);
    uid = generated;
    return std::nullopt;
}

std::optional<Failure> Loop::CheckUid(int32_t uid, bool& endSeries) {
    // The vendor's software looks for the file's user ID. The seed gives every
    // dongle the same UID, so a difference means the file is wrong and every
    // next dongle would fail the same way.
    if (plan.fileUserId && *plan.fileUserId != uid) {
        endSeries = true;
        summary.wrongFile = true;
        return Failure{Step::FileUserId, -1, std::nullopt,
                       "the file's user ID " + std::to_string(*plan.fileUserId) + " differs from the UID " +
                           std::to_string(uid) + " its seed generates: the file is wrong, the series stops",
                       station.Say(Msg::ReasonUserId, {std::to_string(*plan.fileUserId), std::to_string(uid)})};
    }
    if (seriesUid && *seriesUid != uid) {
        endSeries = true;
        summary.libraryFault = true;
        return Failure{Step::GenerateUid, -1, std::nullopt,
                       "the seed generated UID " + std::to_string(uid) + ", not UID " + std::to_string(*seriesUid) +
                           " of the series' finished dongles: finished dongles can no longer be told, the series stops",
                       station.Say(Msg::ReasonOtherUid, {std::to_string(uid), std::to_string(*seriesUid)})};
    }
    seriesUid = uid;
    return std::nullopt;
}

std::optional<Failure> Loop::AwaitReplug(int32_t uid, const BlockBytes& marker, DongleHandle& inHand) {
    Say("replug", "UID " + std::to_string(uid) + " generated: re-plug the dongle now", JsonObject().Add("uid", uid),
        Msg::PullAndPlug);
    bool sawNone = false;
    bool toldMany = false;
    bool toldOther = false;
    double backSince = -1;  // when the count came back after a removal; -1: not since one
    std::optional<int32_t> lastCode;
    bool gaveUp = false;
    const WaitEnd end = Wait("waiting for the dongle to be re-plugged", "replug", std::nullopt, 2, [&](int32_t count) {
        if (count == 0) {
            sawNone = true;
            toldOther = false;
            backSince = -1;
            return false;
        }
        TellMany(count, toldMany);
        if (sawNone && backSince < 0) backSince = host.clock.Seconds();
        // Tried at every poll, also before any removal was seen: a re-plug
        // can be quicker than a poll.
        const Probe probe = LookForInHand(uid, marker, inHand);
        if (probe.kind == Probe::InHand) return true;
        if (probe.kind == Probe::NoAnswer) {
            lastCode = probe.code;
            gaveUp = backSince >= 0 && host.clock.Seconds() - backSince >= plan.replugRetrySeconds;
            return gaveUp;
        }
        if (!toldOther)
            Say("notInHand",
                probe.kind == Probe::Finished
                    ? "that is a finished dongle, not the one in hand: take it out and re-plug the one in hand"
                    : "that dongle is not the one in hand: take it out and re-plug the one in hand",
                JsonObject().Add("finished", probe.kind == Probe::Finished),
                probe.kind == Probe::Finished ? Msg::NotTheOneInHand : Msg::NotInHandOther);
        toldOther = true;
        sawNone = false;
        backSince = -1;
        return false;
    });
    if (end == WaitEnd::Stopped) {
        Tell(Msg::Abandoned);
        return Failure{Step::PullAndPlug, -1, std::nullopt,
                       "abandoned by a second Ctrl+C while waiting for the re-plug", station.Say(Msg::ReasonStopped)};
    }
    if (end == WaitEnd::TimedOut) {
        summary.timedOut = true;
        return Failure{Step::PullAndPlug, -1, std::nullopt, "timed out waiting for the re-plug",
                       station.Say(Msg::ReasonTimedOut)};
    }
    if (gaveUp)
        return Failure{Step::Reopen, -1, lastCode, "the dongle does not answer to its new UID",
                       station.Say(Msg::ReasonNoAnswer)};
    return std::nullopt;
}

std::optional<Failure> Loop::ConfirmAndFinish(int32_t uid, const BlockBytes& marker) {
    DongleHandle inHand(dongle);
    // A library may give the new UID at once, and a dongle taken up again may
    // have it already: then there is nothing to re-plug.
    if (LookForInHand(uid, marker, inHand).kind != Probe::InHand)
        if (std::optional<Failure> failure = AwaitReplug(uid, marker, inHand)) return failure;
    return Finish(inHand.Get(), uid);
}

std::optional<Failure> Loop::Finish(int32_t handle, int32_t uid) {
    BlockBuffer buffer = BlockBufferFor(plan.blocks[kMarkerBlock]);
    const int32_t written = dongle.Write(handle, kMarkerBlock, buffer.data());
    if (written < 0) return LibraryFailed(Step::WriteAfterPlug, kMarkerBlock, written);
    if (plan.protect == ProtectMode::ReadOnly) {
        int32_t again = 0;
        std::array<char, kSeedBufferSize> seed = plan.seed;
        const int32_t result = dongle.GenUid(handle, &again, seed.data(), ProtectFlag(ProtectMode::ReadOnly));
        if (result < 0) return LibraryFailed(Step::Protect, -1, result);
        if (again != uid)
            return Failure{Step::Protect, -1, std::nullopt,
                           "the UID generated again, " + std::to_string(again) + ", differs from " +
                               std::to_string(uid),
                           station.Say(Msg::ReasonUidChanged, {std::to_string(again), std::to_string(uid)})};
    }
    return Verify(handle, plan.blocks, Step::ReadAfterPlug);
}

bool Loop::Report(int64_t sequence, const std::string& time, const std::string& localTime,
                  std::optional<int32_t> hid, std::optional<int32_t> uid, const std::optional<Failure>& failure,
                  double seconds) {
    JsonObject record;
    record.Add("seq", sequence).Add("time", time);
    record.Add("station", plan.station).Add("run", plan.run).Add("file", plan.file).Add("configCrc32",
                                                                                          plan.configCrc32);
    if (hid) record.Add("hid", *hid).Add("hidHex", CodeHex(*hid));
    else record.AddNull("hid").AddNull("hidHex");
    if (uid) record.Add("uid", *uid);
    else record.AddNull("uid");
    record.Add("protect", ProtectModeName(plan.protect)).Add("blockCrc32", crcs);
    record.Add("result", failure ? "failed" : "ok");
    if (failure) {
        record.Add("step", StepLogName(failure->step));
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
        DongleOutcome outcome;
        outcome.sequence = static_cast<int>(sequence);
        outcome.ok = !failure;
        if (failure) {
            outcome.step = failure->step;
            outcome.block = failure->block;
            outcome.reason = failure->shown;
        }
        outcome.hid = hid;
        outcome.uid = uid;
        outcome.localTime = localTime;
        outcome.seconds = seconds;
        outcome.crcs = crcs;
        outcome.readOnly = plan.protect == ProtectMode::ReadOnly;
        station.Result(outcome);
    }
    if (!logged) Say("logFailed", "the log could not be written: the series stops here", JsonObject(), Msg::LogFailed);
    return logged;
}

ProvisionSummary Loop::Run() {
    int64_t sequence = plan.lastSeq;
    if (!json) station.ShowTitle();
    while (plan.count == 0 || summary.provisioned < plan.count) {
        if (host.stop.IsSet()) break;
        const WaitEnd found = WaitForOne();
        if (found == WaitEnd::TimedOut) {
            summary.timedOut = true;
            TellTimedOut();
        }
        if (found != WaitEnd::Reached) break;

        if (seriesUid) {
            const Seen seen = LookForFinished(*seriesUid);
            if (seen != Seen::None) {
                // A finished dongle is sent away untouched. One that answers the
                // series' UID but cannot be read may be a finished one too: it
                // is not written over either, and goes aside.
                if (seen == Seen::Finished)
                    Say("alreadyProvisioned",
                        "this dongle is already provisioned (UID " + std::to_string(*seriesUid) +
                            " and the file's blocks): take it out and plug in the next one",
                        JsonObject().Add("uid", *seriesUid), Msg::AlreadyDone);
                else
                    Say("unreadable",
                        "this dongle answers the series' UID " + std::to_string(*seriesUid) +
                            " but its blocks cannot be read: take it out and put it aside",
                        JsonObject().Add("uid", *seriesUid), Msg::Unreadable);
                const WaitEnd removed = WaitForRemoval(seen == Seen::Finished);
                if (removed == WaitEnd::TimedOut) {
                    summary.timedOut = true;
                    TellTimedOut();
                }
                if (removed != WaitEnd::Reached) break;
                continue;
            }
        }

        ++sequence;
        const double start = host.clock.Seconds();
        const std::string time = host.clock.UtcTimestamp();
        const std::string localTime = host.clock.LocalTimeOfDay();
        std::optional<int32_t> hid;
        std::optional<int32_t> uid;
        std::optional<Failure> failure;
        bool endSeries = false;
        const BlockBytes marker = MarkerFor(sequence);
        {
            DongleHandle opened(dongle);
            int32_t filled = 0;
            const int32_t handle = opened.Open(kOpenAnyDongle, 0, &filled);
            if (handle < 0) {
                failure = LibraryFailed(Step::Open, -1, handle);
            } else {
                hid = filled;  // for people only: it may mean nothing
                Say("writing", "dongle #" + std::to_string(sequence) + ": writing and verifying the blocks",
                    JsonObject().Add("seq", sequence).Add("hid", filled), Msg::Writing);
                failure = Prepare(handle, marker, uid);
            }
        }
        if (!failure) failure = CheckUid(*uid, endSeries);
        if (!failure) failure = ConfirmAndFinish(*uid, marker);

        if (failure) {
            ++summary.failed;
            summary.failures.push_back({sequence, hid, StepLogName(failure->step), failure->reason});
        } else {
            ++summary.provisioned;
        }
        if (!Report(sequence, time, localTime, hid, uid, failure, host.clock.Seconds() - start)) {
            summary.logFailed = true;
            break;
        }
        if (endSeries || host.stop.IsSet()) break;
        if (plan.count && summary.provisioned >= plan.count) break;

        Say("remove", failure ? "remove the dongle (it failed)" : "remove the dongle",
            JsonObject().Add("seq", sequence).Add("result", failure ? "failed" : "ok"),
            failure ? Msg::RemoveFailed : Msg::Remove);
        const WaitEnd removed = WaitForRemoval(!failure);
        if (removed == WaitEnd::TimedOut) {
            summary.timedOut = true;
            TellTimedOut();
        }
        if (removed != WaitEnd::Reached) break;
    }
    summary.stopped = host.stop.IsSet();
    Summarise();
    return summary;
}

void Loop::Summarise() {
    if (summary.stopped) Say("stopped", "stopped by Ctrl+C", JsonObject(), Msg::Stopping);
    if (json) {
        std::vector<JsonObject> failures;
        for (const FailedDongle& failed : summary.failures) {
            JsonObject entry;
            entry.Add("seq", failed.seq);
            if (failed.hid) entry.Add("hid", *failed.hid).Add("hidHex", CodeHex(*failed.hid));
            else entry.AddNull("hid").AddNull("hidHex");
            failures.push_back(entry.Add("step", failed.step).Add("reason", failed.reason));
        }
        host.console.Out(JsonObject()
                             .Add("event", "summary")
                             .Add("time", host.clock.UtcTimestamp())
                             .Add("provisioned", summary.provisioned)
                             .Add("failed", summary.failed)
                             .Add("planned", summary.planned)
                             .Add("complete", summary.Complete())
                             .Add("timedOut", summary.timedOut)
                             .Add("stopped", summary.stopped)
                             .Add("failures", failures)
                             .Add("exitCode", ExitCodeOf(summary))
                             .Text() +
                         "\n");
        return;
    }
    // The counts and the failed dongles, then why the series ended early.
    station.Summary();
    if (summary.wrongFile) station.Tell(Msg::WrongFile);
    if (summary.libraryFault) station.Tell(Msg::OtherUidStops);
    if (!summary.Complete() && summary.planned > 0)
        station.Tell(Msg::EndedShort, {std::to_string(summary.provisioned), std::to_string(summary.planned)});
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
    plan.configCrc32 = CodeHex(static_cast<int32_t>(
        Crc32(std::string_view(reinterpret_cast<const char*>(&record), sizeof record))));
    return true;
}

LogHistory ReadLogHistory(std::string_view logText, std::string_view configCrc32) {
    LogHistory history;
    size_t start = 0;
    while (start < logText.size()) {
        size_t end = logText.find('\n', start);
        if (end == std::string_view::npos) end = logText.size();
        std::string_view line = logText.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_discarded() || !record.is_object() || !record.contains("seq") ||
            !record["seq"].is_number_integer()) {
            ++history.skippedLines;
            continue;
        }
        history.lastSeq = record["seq"].get<int64_t>();
        const auto text = [&](const char* key) {
            const auto it = record.find(key);
            return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const auto uid = record.find("uid");
        if (text("result") == "ok" && !configCrc32.empty() && text("configCrc32") == configCrc32 &&
            uid != record.end() && uid->is_number_integer()) {
            const int64_t value = uid->get<int64_t>();
            if (value >= INT32_MIN && value <= INT32_MAX) history.loggedUid = static_cast<int32_t>(value);
        }
    }
    return history;
}

bool ProvisionSummary::Complete() const {
    if (logFailed || wrongFile || libraryFault) return false;
    if (planned > 0) return provisioned >= planned;
    return !timedOut;
}

int ExitCodeOf(const ProvisionSummary& summary) {
    if (summary.logFailed || summary.libraryFault) return kExitFailed;
    if (summary.wrongFile) return kExitUsage;
    if (!summary.Complete() || summary.timedOut) return kExitSeriesIncomplete;
    if (summary.failed > 0) return kExitFailed;
    return kExitOk;
}

ProvisionSummary Provision(DongleCalls& dongle, const ProvisionPlan& plan, Host& host, LogSink& log, bool json,
                           StationConsole& screen) {
    return Loop(dongle, plan, host, log, json, screen).Run();
}

void PlainStationConsole::Line(std::span<const Piece> pieces) {
    std::string text;
    for (const Piece& piece : pieces) text += piece.text;
    console.Err(text);
}
