#include "cli/series/Series.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

#include "cli/series/Crc32.h"
#include "cli/series/ReplugWait.h"

namespace {

// Until the dongle in hand is finished, this block holds a text of its own
// take-up in place of the file's: after the re-plug the dongle that answers
// the new UID and holds that text is the one in hand, whatever else is
// attached, and a dongle left unfinished never holds all of the file's blocks.
constexpr int kMarkBlock = kBlockCount - 1;
// The block whose own bytes are written again to learn whether a dongle is
// read-only (a read-only dongle refuses the write, and a writable one is left
// as it was).
constexpr int kProbeBlock = 0;

uint32_t CrcOf(const BlockBytes& block) { return Crc32(std::string_view(block.data(), block.size())); }

uint64_t Nonce() {
    // Two sources, so that a platform whose random device is a fixed sequence
    // still gives each take-up its own text.
    std::random_device device;
    const uint64_t random = (static_cast<uint64_t>(device()) << 32) ^ device();
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return random ^ static_cast<uint64_t>(now);
}

std::string Decimal(int64_t value) { return std::to_string(value); }

}  // namespace

// The machine behind Series: its state, the dongle in hand and the waits.
class SeriesMachine {
public:
    SeriesMachine(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, StopFlag& stop, LogSink& log,
                  SeriesEvents& events)
        : dongle(dongle), plan(plan), clock(clock), stop(stop), log(log), events(events), inHandHandle(dongle),
          replug(plan.replugRetrySeconds) {
        // The UID of the series' finished dongles, where it is known before
        // the first one: the file names it, or an earlier run of the same
        // product and protection logged it.
        seriesUid = plan.fileUserId ? plan.fileUserId : plan.loggedUid;
        summary.planned = plan.count;
        sequence = plan.lastSeq;
    }

    std::optional<int> Step();
    SeriesState state = SeriesState::AwaitingDongle;
    SeriesSummary summary;

private:
    // Whether the dongle awaited out is one the swap check can tell: a
    // finished one, known to be the attached one (after a failure, or when
    // it is unsure what is attached, only a removal tells that it went).
    // Where the dongle in hand is once it ended.
    enum class Where { Out, In, Unsure };
    Where InHandWhere(bool ok);

    // ---- waits ----
    void BeginWait(SeriesState next) {
        state = next;
        waitStart = clock.Seconds();
        lastChange = waitStart;
        lastSwapCheck = waitStart;
        lastCount.reset();
        lastFindFailure = 0;
        waitAnnounced = false;
    }
    // Polls the number of attached dongles; nothing when the call failed (said once per code).
    std::optional<int32_t> Poll();
    // A wait for the operator timed out before the series' count: it ends short.
    void EndsShort() {
        summary.timedOut = true;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", plan.timeoutSeconds.value_or(0));
        Notice("timedOut", Msg::TimedOut, {seconds});
    }
    bool TimedOut() const {
        return plan.timeoutSeconds && clock.Seconds() - waitStart >= *plan.timeoutSeconds;
    }
    // The wait before the next poll: quick while an operator's act is due,
    // slower when nothing happens, and never so quick that the library's
    // own time is more than a small share.
    int Pace(double stepStart) const;

    std::optional<int> AwaitDongle(double stepStart);
    std::optional<int> AwaitReplug(double stepStart);
    std::optional<int> AwaitRemoval(double stepStart);
    void TakeUp();
    void Finish();

    // ---- the dongle in hand ----
    BlockBytes MarkFor(int64_t seq) const;
    std::array<BlockBytes, kBlockCount> WithMark() const {
        std::array<BlockBytes, kBlockCount> blocks = plan.blocks;
        blocks[kMarkBlock] = mark;
        return blocks;
    }
    // False once Ctrl+C was pressed twice: the dongle in hand is abandoned
    // before the next write.
    bool GoOn(::Step step, int block = -1) {
        NoteStop();
        if (stop.Presses() < 2) return true;
        Notice("abandoned", Msg::Abandoned);
        Failure(step, block, std::nullopt, Msg::ReasonStopped);
        abandoned = true;
        return false;
    }
    void NoteStop() {
        if (stop.Presses() >= 1 && !toldFinishing) {
            toldFinishing = true;
            Notice("finishing", Msg::StopOnce);
        }
    }
    bool Write(int32_t handle, int block, const BlockBytes& bytes, ::Step step);
    // The UID from the plan's seed with the protect flag of `mode`, or
    // nothing once the failure is noted (a second Ctrl+C, or the library's).
    std::optional<int32_t> GenerateUid(int32_t handle, ProtectMode mode, ::Step step) {
        if (!GoOn(step)) return std::nullopt;
        int32_t uid = 0;
        std::array<char, kSeedBufferSize> seed = plan.seed;
        const int32_t result = dongle.GenUid(handle, &uid, seed.data(), ProtectFlag(mode));
        if (result >= 0) return uid;
        LibraryFailure(step, -1, result);
        return std::nullopt;
    }
    // Reads the blocks through the handle and compares; false after failing the dongle.
    bool ReadBackMatches(int32_t handle, const std::array<BlockBytes, kBlockCount>& expected, ::Step step);
    // Leaves the dongle in hand unfinished again after a failure late in its
    // steps: its mark goes back into the mark block, so that it never holds
    // all of the file's blocks without its "ok" record.
    void Unfinish();
    // True once the dongle failed because the UID it got is not the file's
    // user ID (the file is wrong) or not the UID `known` of the series' other
    // dongles (the library is): either way every next dongle would fail the
    // same way, and the series ends.
    bool RefusesUid(int32_t uid, std::optional<int32_t> fileUserId, std::optional<int32_t> known, ::Step step) {
        if (fileUserId && *fileUserId != uid) {
            summary.wrongFile = true;
            Failure(::Step::FileUserId, -1, std::nullopt, Msg::ReasonUserId, {Decimal(*fileUserId), Decimal(uid)});
        } else if (known && *known != uid) {
            summary.libraryFault = true;
            Failure(step, -1, std::nullopt, Msg::ReasonOtherUid, {Decimal(uid), Decimal(*known)});
        } else {
            return false;
        }
        endSeries = true;
        Failed();
        return true;
    }
    // Notes why the dongle in hand fails; Failed then ends it.
    void Failure(::Step step, int block, std::optional<int32_t> code, Msg reason, std::vector<std::string> args = {});
    void LibraryFailure(::Step step, int block, int32_t code) {
        Failure(step, block, code, Msg::ReasonLibrary, {CodeHex(code)});
    }
    void Failed();
    void Fail(::Step step, int block, std::optional<int32_t> code, Msg reason, std::vector<std::string> args = {}) {
        Failure(step, block, code, reason, std::move(args));
        Failed();
    }
    // The dongle's record goes to the log; then it is shown and counted, and
    // the operator is told what to do with it. False when the log failed.
    bool Conclude();
    void AfterDongle(bool ok);

    // ---- what a dongle is ----
    enum class Kind { Unfinished, Finished, NotThisSeries, Unreadable };
    Kind Inspect(int32_t handle, std::array<BlockBytes, kBlockCount>& held, int32_t& code);
    // True when a write of the block's own bytes is refused twice.
    std::optional<bool> IsReadOnly(int32_t handle, const BlockBytes& own);
    bool AnswersSeriesUid();
    bool StillTheFinishedOne();
    ReplugWait::Seen ProbeForInHand(std::optional<int32_t>& code);

    // ---- events and the end ----
    void Notice(const char* name, Msg key, std::vector<std::string> args = {}, EventFacts facts = {},
                bool forPeople = true) {
        SeriesEvent event;
        event.name = name;
        event.key = key;
        event.args = std::move(args);
        event.facts = facts;
        event.forPeople = forPeople;
        events.Notice(event);
    }
    void End();
    SeriesTally Tally() const { return {summary.provisioned, summary.failed, plan.count}; }

    DongleCalls& dongle;
    const SeriesPlan& plan;
    Clock& clock;
    StopFlag& stop;
    LogSink& log;
    SeriesEvents& events;

    bool begun = false;
    int64_t sequence = 0;
    std::optional<int32_t> seriesUid;    // the UID of the series' finished dongles
    std::optional<int32_t> writableUid;  // read-only series: the UID the writable stage gives

    // The wait in progress.
    double waitStart = 0;
    double lastChange = 0;
    double lastSwapCheck = 0;
    std::optional<int32_t> lastCount;
    int32_t lastFindFailure = 0;
    bool waitAnnounced = false;
    bool toldMany = false;
    bool toldFinishing = false;
    bool finishedLeftIn = false;
    bool endAfterRemoval = false;

    // The dongle in hand, from its take-up to its record.
    DongleRecord record;
    BlockBytes mark{};
    double dongleStart = 0;
    int32_t firstUid = 0;  // generated with the blocks left writable
    DongleHandle inHandHandle;
    ReplugWait replug;
    bool endSeries = false;  // the file or the library proved wrong at this dongle
    bool abandoned = false;  // Ctrl+C twice: no further write to it
    // The marks of this run's failed dongles: one taken up again is known by it.
    std::map<std::string, int64_t> failedMarks;
};

std::optional<int> SeriesMachine::Step() {
    if (!begun) {
        begun = true;
        events.Begin(Tally());
        BeginWait(SeriesState::AwaitingDongle);
    }
    const double stepStart = clock.Seconds();
    std::optional<int> wait;
    switch (state) {
        case SeriesState::AwaitingDongle: wait = AwaitDongle(stepStart); break;
        case SeriesState::TakingUp: TakeUp(); wait = 0; break;
        case SeriesState::AwaitingReplug: wait = AwaitReplug(stepStart); break;
        case SeriesState::Finishing: Finish(); wait = 0; break;
        case SeriesState::AwaitingRemoval: wait = AwaitRemoval(stepStart); break;
        case SeriesState::Ended: return std::nullopt;
    }
    if (state == SeriesState::Ended) return std::nullopt;
    return wait.value_or(0);
}

std::optional<int32_t> SeriesMachine::Poll() {
    const int32_t count = dongle.Find();
    if (count < 0) {
        if (count != lastFindFailure)
            Notice("findFailed", Msg::FindFailed, {CodeHex(count)}, EventFacts().Code(count));
        lastFindFailure = count;
        return std::nullopt;
    }
    lastFindFailure = 0;
    if (lastCount != count) {
        if (lastCount) lastChange = clock.Seconds();
        lastCount = count;
    }
    if (count > 1) {
        if (!toldMany) Notice("tooMany", Msg::SeveralAttached, {Decimal(count)}, EventFacts().Count(count));
        toldMany = true;
    } else {
        toldMany = false;
    }
    return count;
}

int SeriesMachine::Pace(double stepStart) const {
    const double now = clock.Seconds();
    const double quiet = now - lastChange;
    double interval = plan.pollMilliseconds;
    if (quiet > plan.quickPollSeconds) {
        // From the quick interval to the idle one over as long again.
        const double ramp = std::min(1.0, (quiet - plan.quickPollSeconds) / std::max(plan.quickPollSeconds, 0.001));
        interval += (plan.idlePollMilliseconds - plan.pollMilliseconds) * ramp;
    }
    const double libraryMs = (now - stepStart) * 1000.0;
    interval = std::max(interval, libraryMs * plan.pollShareOfLibrary);
    return static_cast<int>(std::min(interval, 2000.0));
}

std::optional<int> SeriesMachine::AwaitDongle(double stepStart) {
    if (stop.IsSet()) {
        End();
        return std::nullopt;
    }
    const std::optional<int32_t> count = Poll();
    if (count == 1) {
        // Ctrl+C pressed during this poll's calls is honoured before any take-up.
        if (stop.IsSet()) {
            End();
            return std::nullopt;
        }
        state = SeriesState::TakingUp;
        return 0;
    }
    // "Plug in one" only once nothing is attached: with several attached the
    // operator is told to leave one, and that one is taken.
    if (!waitAnnounced && (!count || *count == 0)) {
        Notice("waiting", Msg::WaitNext, {}, EventFacts().Awaiting("dongle"));
        waitAnnounced = true;
    }
    if (TimedOut()) {
        EndsShort();
        End();
        return std::nullopt;
    }
    return Pace(stepStart);
}

BlockBytes SeriesMachine::MarkFor(int64_t seq) const {
    char nonce[20];
    std::snprintf(nonce, sizeof nonce, "%016llx", static_cast<unsigned long long>(Nonce()));
    std::string text = "veltor take-up " + plan.context.run + " #" + Decimal(seq) + " " + nonce;
    if (text.size() > kBlockBytes) text.resize(kBlockBytes);
    BlockBytes bytes{};
    std::memcpy(bytes.data(), text.data(), text.size());
    // It must differ from the file's block, or a finished dongle would pass for the one in hand.
    if (bytes == plan.blocks[kMarkBlock]) bytes[0] ^= 1;
    return bytes;
}

std::optional<bool> SeriesMachine::IsReadOnly(int32_t handle, const BlockBytes& own) {
    // Writing a block's own bytes changes nothing on a writable dongle. A
    // refusal may be a glitch: it counts only when the block still reads as
    // it was and a second write is refused too.
    for (int attempt = 0; attempt < 2; ++attempt) {
        BlockBuffer buffer = BlockBufferFor(own);
        if (dongle.Write(handle, kProbeBlock, buffer.data()) >= 0) return false;
        if (ReadAndCompare(dongle, handle, kProbeBlock, own)) return std::nullopt;
    }
    return true;
}

bool SeriesMachine::AnswersSeriesUid() {
    // The UID is checked through a dongle that answers it and holds the
    // file's blocks too (another attached dongle may answer instead).
    DongleHandle byUid(dongle);
    int32_t filled = 0;
    if (byUid.Open(kOpenByUserId, *seriesUid, &filled) < 0) return false;
    return !ReadAndCompareBlocks(dongle, byUid.Get(), plan.blocks);
}

SeriesMachine::Kind SeriesMachine::Inspect(int32_t handle, std::array<BlockBytes, kBlockCount>& held,
                                           int32_t& code) {
    for (int block = 0; block < kBlockCount; ++block) {
        char buffer[kBlockBufferSize] = {};
        int32_t result = dongle.Read(handle, block, buffer);
        if (result < 0) {  // once more: a glitch is no reason to send a dongle away
            std::memset(buffer, 0, sizeof buffer);
            result = dongle.Read(handle, block, buffer);
        }
        if (result < 0) {
            code = result;
            return Kind::Unreadable;
        }
        std::memcpy(held[block].data(), buffer, kBlockBytes);
    }
    // A finished dongle holds the file's five blocks: one that does not is
    // not finished, whatever its UID.
    if (held != plan.blocks) return Kind::Unfinished;
    if (plan.protect == ProtectMode::ReadOnly) {
        // Of a read-only series only a read-only dongle is finished; a
        // writable one (finished by a read/write run, or whose read-only
        // step failed) is done again.
        const std::optional<bool> readOnly = IsReadOnly(handle, held[kProbeBlock]);
        if (!readOnly) {
            code = 0;
            return Kind::Unreadable;
        }
        if (!*readOnly) return Kind::Unfinished;
        if (seriesUid && !AnswersSeriesUid()) return Kind::NotThisSeries;
        return Kind::Finished;
    }
    // With no UID known yet, the five blocks tell a finished dongle. One
    // that holds them but does not answer the series' UID (or whose answer
    // cannot be read) is not written over either: it may be a finished one
    // the library failed to answer for.
    if (seriesUid && !AnswersSeriesUid()) return Kind::NotThisSeries;
    return Kind::Finished;
}

void SeriesMachine::TakeUp() {
    NoteStop();
    if (stop.IsSet()) {
        End();
        return;
    }
    // The record's room first: a dongle is touched only when the log can take its record.
    if (!log.Reserve(kRecordRoom)) {
        summary.logFailed = true;
        Notice("logFailed", Msg::LogFailed);
        End();
        return;
    }
    DongleHandle opened(dongle);
    int32_t filled = 0;
    const int32_t handle = opened.Open(kOpenAnyDongle, 0, &filled);
    std::array<BlockBytes, kBlockCount> held{};
    int32_t code = handle;
    const Kind kind = handle < 0 ? Kind::Unreadable : Inspect(handle, held, code);
    if (kind != Kind::Unfinished) {
        opened.Close();
        if (kind == Kind::Finished) {
            EventFacts facts;
            facts.uid = seriesUid;
            facts.awaiting = "removal";
            Notice("alreadyProvisioned", Msg::AlreadyDone, {}, facts);
            finishedLeftIn = true;
        } else if (kind == Kind::NotThisSeries) {
            Notice("notThisSeries", Msg::NotThisSeries, {Decimal(*seriesUid)},
                   EventFacts().Uid(seriesUid).Awaiting("removal"));
            finishedLeftIn = false;
        } else {
            EventFacts facts;
            if (code < 0) facts.code = code;
            facts.awaiting = "removal";
            Notice("unreadable", Msg::Unreadable, {code < 0 ? CodeHex(code) : std::string("-")}, facts);
            finishedLeftIn = false;
        }
        endAfterRemoval = false;
        BeginWait(SeriesState::AwaitingRemoval);
        Notice("waiting", Msg::WaitRemoval, {}, EventFacts().Awaiting("removal"), false);
        return;
    }
    // Ctrl+C before the first write: nothing was taken up.
    if (stop.IsSet()) {
        End();
        return;
    }

    record = DongleRecord{};
    record.seq = ++sequence;
    record.time = clock.UtcTimestamp();
    record.localTime = clock.LocalTimeOfDay();
    record.hid = filled;  // for people only: it may mean nothing
    record.protect = plan.protect;
    dongleStart = clock.Seconds();
    endSeries = false;
    abandoned = false;
    replug = ReplugWait(plan.replugRetrySeconds);
    const std::string heldMark(held[kMarkBlock].data(), kBlockBytes);
    if (auto it = failedMarks.find(heldMark); it != failedMarks.end()) record.redoes = it->second;
    mark = MarkFor(record.seq);
    Notice("writing", Msg::Writing, {}, EventFacts().Seq(record.seq).Hid(filled));

    // The mark first, so that a dongle interrupted at any later write is
    // known again by it; then the file's blocks; all read back.
    if (!Write(handle, kMarkBlock, mark, ::Step::Write)) return Failed();
    for (int block = 0; block < kMarkBlock; ++block)
        if (!Write(handle, block, plan.blocks[block], ::Step::Write)) return Failed();
    if (!ReadBackMatches(handle, WithMark(), ::Step::ReadBack)) return Failed();

    // Writable for now, whatever the series' protection: the dongle is made
    // read-only only once it is the one in hand after the re-plug.
    const std::optional<int32_t> made = GenerateUid(handle, ProtectMode::ReadWrite, ::Step::GenerateUid);
    if (!made) return Failed();
    const int32_t generated = *made;
    firstUid = generated;
    record.uid = generated;
    opened.Close();

    // The seed gives every dongle the same UID, so a difference means the
    // file is wrong (or the library is), and every next dongle would fail
    // the same way. A library may give a read-only dongle another UID than a
    // writable one: in a read-only series the UID that counts is known only
    // after the read-only step.
    const bool refused = plan.protect == ProtectMode::ReadWrite
                             ? RefusesUid(generated, plan.fileUserId, seriesUid, ::Step::GenerateUid)
                             : RefusesUid(generated, std::nullopt, writableUid, ::Step::GenerateUid);
    if (refused) return;

    // A library may give the new UID at once: then there is nothing to re-plug.
    std::optional<int32_t> probeCode;
    if (ProbeForInHand(probeCode) == ReplugWait::Seen::InHand) {
        state = SeriesState::Finishing;
        return;
    }
    Notice("replug", Msg::PullAndPlug, {}, EventFacts().Seq(record.seq).Uid(generated));
    BeginWait(SeriesState::AwaitingReplug);
    Notice("waiting", Msg::PullAndPlug, {}, EventFacts().Awaiting("replug"), false);
}

ReplugWait::Seen SeriesMachine::ProbeForInHand(std::optional<int32_t>& code) {
    int32_t filled = 0;
    const int32_t handle = inHandHandle.Open(kOpenByUserId, firstUid, &filled);
    char buffer[kBlockBufferSize] = {};
    if (handle >= 0) {
        const int32_t result = dongle.Read(handle, kMarkBlock, buffer);
        if (result >= 0) {
            if (!FirstDifference(buffer, mark)) return ReplugWait::Seen::InHand;
            inHandHandle.Close();
            return FirstDifference(buffer, plan.blocks[kMarkBlock]) ? ReplugWait::Seen::Other
                                                                     : ReplugWait::Seen::Finished;
        }
        inHandHandle.Close();
        code = result;
        return ReplugWait::Seen::NoAnswer;
    }
    code = handle;
    // Nothing answers the new UID: is the dongle in hand there at all?
    DongleHandle any(dongle);
    if (any.Open(kOpenAnyDongle, 0, &filled) < 0) return ReplugWait::Seen::NoAnswer;
    std::memset(buffer, 0, sizeof buffer);
    if (dongle.Read(any.Get(), kMarkBlock, buffer) < 0) return ReplugWait::Seen::NoAnswer;
    return FirstDifference(buffer, mark) ? ReplugWait::Seen::Other : ReplugWait::Seen::InHandNoUid;
}

std::optional<int> SeriesMachine::AwaitReplug(double stepStart) {
    if (!GoOn(::Step::PullAndPlug)) {
        Failed();
        return 0;
    }
    const std::optional<int32_t> count = Poll();
    if (count) {
        std::optional<int32_t> code;
        const ReplugWait::Seen seen = *count == 0 ? ReplugWait::Seen::NoDongle : ProbeForInHand(code);
        switch (replug.Saw(seen, clock.Seconds(), code)) {
            case ReplugWait::Next::Done: state = SeriesState::Finishing; return 0;
            case ReplugWait::Next::TellFinished:
                Notice("notInHand", Msg::NotTheOneInHand, {}, EventFacts().Finished(true));
                break;
            case ReplugWait::Next::TellOther:
                Notice("notInHand", Msg::NotInHandOther, {}, EventFacts().Finished(false));
                break;
            case ReplugWait::Next::GiveUp: {
                const std::optional<int32_t> last = replug.LastCode();
                Fail(::Step::Reopen, -1, last, Msg::ReasonNoAnswer, {last ? CodeHex(*last) : std::string("-")});
                return std::nullopt;
            }
            case ReplugWait::Next::Wait: break;
        }
    }
    if (TimedOut()) {
        // Only this dongle fails; the series goes on with the next.
        Fail(::Step::PullAndPlug, -1, std::nullopt, Msg::ReasonTimedOut);
        return std::nullopt;
    }
    return Pace(stepStart);
}

bool SeriesMachine::Write(int32_t handle, int block, const BlockBytes& bytes, ::Step step) {
    if (!GoOn(step, block)) return false;
    BlockBuffer buffer = BlockBufferFor(bytes);
    // What the block may hold from now on, even when the call reports a failure.
    record.written[block] = CrcOf(bytes);
    const int32_t result = dongle.Write(handle, block, buffer.data());
    if (result >= 0) return true;
    LibraryFailure(step, block, result);
    return false;
}

bool SeriesMachine::ReadBackMatches(int32_t handle, const std::array<BlockBytes, kBlockCount>& expected, ::Step step) {
    const std::optional<BlockMismatch> mismatch = ReadAndCompareBlocks(dongle, handle, expected);
    if (!mismatch) return true;
    if (mismatch->code) LibraryFailure(step, mismatch->block, *mismatch->code);
    else Failure(step, mismatch->block, std::nullopt, Msg::ReasonDiffers, {Decimal(static_cast<int64_t>(*mismatch->byte))});
    return false;
}

void SeriesMachine::Unfinish() {
    BlockBuffer buffer = BlockBufferFor(mark);
    if (dongle.Write(inHandHandle.Get(), kMarkBlock, buffer.data()) >= 0) record.written[kMarkBlock] = CrcOf(mark);
}

void SeriesMachine::Finish() {
    const int32_t handle = inHandHandle.Get();
    // A failure once the last block may hold the file's text leaves the
    // dongle unfinished again, unless Ctrl+C forbids any further write.
    const auto failAfterLastBlock = [&] {
        if (!abandoned) Unfinish();
        Failed();
    };
    if (!Write(handle, kMarkBlock, plan.blocks[kMarkBlock], ::Step::WriteAfterPlug)) return failAfterLastBlock();
    if (!ReadBackMatches(handle, plan.blocks, ::Step::ReadAfterPlug)) return failAfterLastBlock();
    int32_t uid = firstUid;
    if (plan.protect == ProtectMode::ReadOnly) {
        const std::optional<int32_t> made = GenerateUid(handle, ProtectMode::ReadOnly, ::Step::Protect);
        if (!made) return failAfterLastBlock();
        const int32_t again = *made;
        uid = again;
        record.uid = again;
        // From here the dongle is read-only: nothing undoes it. A wrong file
        // or library makes at most this one dongle read-only.
        if (RefusesUid(again, plan.fileUserId, seriesUid, ::Step::Protect)) return;
        // Read-only means that the dongle refuses a write: one of a block's
        // own bytes, which changes nothing, must be refused now.
        BlockBuffer probe = BlockBufferFor(plan.blocks[kProbeBlock]);
        if (dongle.Write(handle, kProbeBlock, probe.data()) >= 0) {
            Failure(::Step::Protect, -1, std::nullopt, Msg::ReasonStillWritable);
            return failAfterLastBlock();
        }
        if (!ReadBackMatches(handle, plan.blocks, ::Step::ReadAfterPlug)) return Failed();
        writableUid = firstUid;
    }
    seriesUid = uid;
    record.ok = true;
    if (!Conclude()) return;
    AfterDongle(true);
}

void SeriesMachine::Failure(::Step step, int block, std::optional<int32_t> code, Msg reason,
                            std::vector<std::string> args) {
    record.ok = false;
    record.step = step;
    record.block = block;
    record.code = code;
    record.reason = reason;
    record.reasonArgs = std::move(args);
}

void SeriesMachine::Failed() {
    if (!Conclude()) return;
    AfterDongle(false);
}

bool SeriesMachine::Conclude() {
    record.seconds = clock.Seconds() - dongleStart;
    if (!log.Append(RecordLine(plan.context, record))) {
        // The log failed although its room was made: a finished dongle is
        // left unfinished again where it is still writable.
        if (record.ok && !abandoned) Unfinish();
        summary.logFailed = true;
        summary.unrecorded = record.seq;
        Notice("logFailed", Msg::LogFailedInHand, {Decimal(record.seq)}, EventFacts().Seq(record.seq));
        inHandHandle.Close();
        End();
        return false;
    }
    if (record.ok) {
        ++summary.provisioned;
    } else {
        ++summary.failed;
        summary.failures.push_back(record);
        failedMarks[std::string(mark.data(), kBlockBytes)] = record.seq;
    }
    if (record.ok && record.redoes) {
        // The failed dongle was done again: it is no longer to be put aside.
        auto& failures = summary.failures;
        failures.erase(std::remove_if(failures.begin(), failures.end(),
                                      [&](const DongleRecord& failed) { return failed.seq == *record.redoes; }),
                       failures.end());
    }
    events.Dongle(record, plan.context, Tally());
    return true;
}

SeriesMachine::Where SeriesMachine::InHandWhere(bool ok) {
    const int32_t count = dongle.Find();
    if (count == 0) return Where::Out;
    if (count < 0) return Where::Unsure;
    // RY2_Find's count means "at least one": look at the attached dongle
    // itself. A finished one holds the file's blocks, a failed one (once
    // written) its take-up's mark; anything else may be another dongle.
    DongleHandle any(dongle);
    int32_t filled = 0;
    if (any.Open(kOpenAnyDongle, 0, &filled) < 0) return Where::Unsure;
    if (ok) return ReadAndCompareBlocks(dongle, any.Get(), plan.blocks) ? Where::Unsure : Where::In;
    if (!record.written[kMarkBlock]) return Where::Unsure;
    char buffer[kBlockBufferSize] = {};
    if (dongle.Read(any.Get(), kMarkBlock, buffer) < 0) return Where::Unsure;
    return FirstDifference(buffer, mark) ? Where::Unsure : Where::In;
}

void SeriesMachine::AfterDongle(bool ok) {
    // Where the dongle in hand is now, as far as the library can tell: the
    // operator may have pulled it during its steps, or, at the re-plug, may
    // hold it while another dongle is plugged in (beside it, or instead).
    // Where it cannot be told, every dongle is asked out, and the words say
    // which one goes where.
    inHandHandle.Close();
    const Where where = InHandWhere(ok);
    const EventFacts facts = EventFacts().Seq(record.seq).Awaiting("removal").Result(ok ? "ok" : "failed");
    static constexpr Msg kGood[] = {Msg::DonePilePulled, Msg::Remove, Msg::DonePileAmongOthers};
    static constexpr Msg kFailed[] = {Msg::AsidePulled, Msg::RemoveFailed, Msg::AsideAmongOthers};
    Notice("remove", (ok ? kGood : kFailed)[static_cast<int>(where)], {}, facts);
    finishedLeftIn = ok && where == Where::In;
    // The file or the library proved wrong, or Ctrl+C: the series ends once
    // the operator was told what to do with the dongle.
    if (endSeries || stop.IsSet()) {
        End();
        return;
    }
    endAfterRemoval = plan.count > 0 && summary.provisioned >= plan.count;
    BeginWait(SeriesState::AwaitingRemoval);
    Notice("waiting", Msg::WaitRemoval, {}, EventFacts().Awaiting("removal"), false);
}

bool SeriesMachine::StillTheFinishedOne() {
    DongleHandle opened(dongle);
    int32_t filled = 0;
    if (opened.Open(kOpenAnyDongle, 0, &filled) < 0) return true;
    const std::optional<BlockMismatch> mismatch = ReadAndCompareBlocks(dongle, opened.Get(), plan.blocks);
    return !mismatch || mismatch->code.has_value();
}

std::optional<int> SeriesMachine::AwaitRemoval(double stepStart) {
    if (stop.IsSet()) {
        End();
        return std::nullopt;
    }
    const std::optional<int32_t> count = Poll();
    bool gone = count == 0;
    // A finished dongle may be swapped for the next one quicker than a
    // poll: once the attached dongle no longer holds the file's blocks,
    // the finished one is gone. After a failure only a removal counts.
    if (count && *count >= 1 && finishedLeftIn &&
        clock.Seconds() - lastSwapCheck >= plan.swapCheckSeconds) {
        lastSwapCheck = clock.Seconds();
        gone = !StillTheFinishedOne();
    }
    if (gone) {
        if (endAfterRemoval) {
            End();
            return std::nullopt;
        }
        BeginWait(SeriesState::AwaitingDongle);
        return 0;
    }
    if (TimedOut()) {
        // The count reached, the series is complete whether or not the last
        // dongle was taken out; otherwise it ends short.
        if (!endAfterRemoval) EndsShort();
        End();
        return std::nullopt;
    }
    return Pace(stepStart);
}

void SeriesMachine::End() {
    if (state == SeriesState::Ended) return;
    inHandHandle.Close();
    state = SeriesState::Ended;
    summary.stopped = stop.IsSet();
    if (summary.stopped) Notice("stopped", Msg::Stopping);
    events.End(summary);
}

Series::Series(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, StopFlag& stop, LogSink& log,
               SeriesEvents& events)
    : machine(std::make_unique<SeriesMachine>(dongle, plan, clock, stop, log, events)) {}
Series::~Series() = default;
std::optional<int> Series::Step() { return machine->Step(); }
SeriesState Series::State() const { return machine->state; }
const SeriesSummary& Series::Summary() const { return machine->summary; }

SeriesSummary RunSeries(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, StopFlag& stop, LogSink& log,
                        SeriesEvents& events) {
    Series series(dongle, plan, clock, stop, log, events);
    while (const std::optional<int> wait = series.Step())
        if (*wait > 0) clock.SleepMilliseconds(*wait);
    return series.Summary();
}

const char* SeriesStateName(SeriesState state) {
    switch (state) {
        case SeriesState::AwaitingDongle: return "awaiting a dongle";
        case SeriesState::TakingUp: return "taking up";
        case SeriesState::AwaitingReplug: return "awaiting the re-plug";
        case SeriesState::Finishing: return "finishing";
        case SeriesState::AwaitingRemoval: return "awaiting the removal";
        case SeriesState::Ended: return "ended";
    }
    return "";
}

bool SeriesSummary::Complete() const {
    if (logFailed || wrongFile || libraryFault) return false;
    if (planned > 0) return provisioned >= planned;
    return true;
}

int ExitCodeOf(const SeriesSummary& summary) {
    if (summary.wrongFile) return kExitUsage;
    if (summary.logFailed || summary.libraryFault || summary.unrecorded) return kExitFailed;
    if (summary.planned > 0 && summary.provisioned < summary.planned) return kExitNoDongle;
    if (!summary.failures.empty()) return kExitFailed;
    return kExitOk;
}

LogHistory ReadLogHistory(std::string_view logText, std::string_view productCrc32, std::string_view configCrc32,
                          ProtectMode protect) {
    LogHistory history;
    const ConfigIdentity identity{std::string(configCrc32), std::string(productCrc32)};
    for (const LogLine& line : ReadLogLines(logText)) {
        if (line.seq) history.lastSeq = *line.seq;
        if (!line.record) {
            ++history.skippedLines;
            continue;
        }
        const LogRecord& record = *line.record;
        // The same product, whether or not the file was saved with its user ID
        // since; the same protection, since a library may give a read-only
        // dongle another UID than a writable one.
        if (record.Ok() && IsOfProduct(record, identity) && record.protect == ProtectModeName(protect) && record.uid &&
            *record.uid >= INT32_MIN && *record.uid <= INT32_MAX)
            history.loggedUid = static_cast<int32_t>(*record.uid);
    }
    return history;
}
