/*
 * Plays a case, made of dongles, library choices and runs, through Series against a modelled
 * library, clock, log and human operator, and checks seven promises on the way. World is all the
 * surroundings at once: Series calls the model library, whose hooks report each call back, and
 * sends its notices to World, which changes what the operator does at the next sleep. Slips and
 * faults wait for an anchor, then fire at a counted call or sleep. Dongles, piles and logs live on
 * from run to run, while StartRun resets the per-run state. The first broken promise ends the case
 * with a trace.
 */
#include "SeriesCase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <ostream>
#include <set>
#include <sstream>

namespace {

// Steps one run may take before it counts as one that never ends: far more
// than any run takes whose every wait ends by its time-out.
constexpr int kStepBound = 20000;
// The library's own time for one call, on the model's clock.
constexpr double kCallSeconds = 0.0005;
// Counted on the model's clock, so no real time passes. A wait that made calls and never slept
// would need 4 / 0.0005 = 8000 calls to use it up.
constexpr double kTimeoutSeconds = 4;

// Text longer than a block is cut and shorter text is padded with zero bytes, so two blocks
// compare equal exactly when their cut texts do.
BlockBytes BlockOf(const std::string& text) {
    BlockBytes bytes{};
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size()));
    return bytes;
}

// Each block carries its own number, so a block written to the wrong place shows up as a
// difference. The name with " seed" added has to fit into plan.seed, because the copy below takes
// its length from the text.
SeriesPlan MakeProduct(const std::string& name) {
    SeriesPlan plan;
    for (int block = 0; block < kBlockCount; ++block)
        plan.blocks[block] = BlockOf(name + " block " + std::to_string(block));
    const std::string seed = name + " seed";
    std::memcpy(plan.seed.data(), seed.data(), seed.size());
    return plan;
}

// Built once at the first call and then shared, so the reference stays valid. Another name gives
// other blocks and another seed than ProductPlan has.
const SeriesPlan& OtherProduct() {
    static const SeriesPlan plan = MakeProduct("another product");
    return plan;
}

const char* Name(DongleStart start) {
    switch (start) {
        case DongleStart::Blank: return "blank";
        case DongleStart::HalfDone: return "half-done";
        case DongleStart::FinishedRw: return "finished read/write";
        case DongleStart::FinishedRo: return "finished read-only";
        case DongleStart::OtherProduct: return "another product's, read-only";
    }
    return "";
}

const char* Name(Anchor anchor) {
    switch (anchor) {
        case Anchor::RunStart: return "the run's start";
        case Anchor::WaitNext: return "\"plug in one\"";
        case Anchor::Writing: return "\"writing\"";
        case Anchor::PullAndPlug: return "\"pull and plug\"";
        case Anchor::Remove: return "\"done pile\"";
        case Anchor::RemoveFailed: return "\"put it aside\"";
        case Anchor::AlreadyDone: return "\"already finished\"";
        case Anchor::NotInHand: return "\"not the one in hand\"";
    }
    return "";
}

// Two messages share NotInHand and are therefore counted together: one of each makes the second a
// "2." moment. RunStart has no message here, since StartRun arms it itself.
std::optional<Anchor> AnchorOf(Msg key) {
    switch (key) {
        case Msg::WaitNext: return Anchor::WaitNext;
        case Msg::Writing: return Anchor::Writing;
        case Msg::PullAndPlug: return Anchor::PullAndPlug;
        case Msg::Remove: return Anchor::Remove;
        case Msg::RemoveFailed: return Anchor::RemoveFailed;
        case Msg::AlreadyDone: return Anchor::AlreadyDone;
        case Msg::NotTheOneInHand:
        case Msg::NotInHandOther: return Anchor::NotInHand;
        default: return std::nullopt;
    }
}

// The number is shown as the case holds it, before DoSlip wraps it to the size of the pile: "#3"
// with two dongles attached means index 3 % 2 = 1. A stall shows one more than its number because
// DoSlip counts it that way.
std::string Name(const Act act, int which) {
    const std::string n = std::to_string(which);
    switch (act) {
        case Act::PullInHand: return "pulls the dongle in hand out";
        case Act::PullOne: return "pulls attached dongle #" + n + " out";
        case Act::PlugFresh: return "plugs in the next dongle of the pile";
        case Act::PlugDone: return "puts done dongle #" + n + " back in";
        case Act::PlugAside: return "puts aside dongle #" + n + " back in";
        case Act::QuickReplug: return "re-plugs attached dongle #" + n + " between two polls";
        case Act::CtrlC: return "presses Ctrl+C";
        case Act::CloseConsole: return "closes the console";
        case Act::Stall: return "does nothing for " + std::to_string(which + 1) + " sleeps";
    }
    return "";
}

// The second "writing" with calls 3 reads: at the 2. "writing", 3. call after. The run's start
// comes once per run and so gets no count.
std::string Name(const Moment& at) {
    std::string text = "at ";
    if (at.anchor != Anchor::RunStart) text += "the " + std::to_string(at.nth) + ". ";
    text += Name(at.anchor);
    text += at.calls == 0 ? ", next sleep" : ", " + std::to_string(at.calls) + ". call after";
    return text;
}

const char* MsgName(Msg key) {
    switch (key) {
        case Msg::WaitNext: return "WaitNext";
        case Msg::SeveralAttached: return "SeveralAttached";
        case Msg::Writing: return "Writing";
        case Msg::PullAndPlug: return "PullAndPlug";
        case Msg::AlreadyDone: return "AlreadyDone";
        case Msg::Unreadable: return "Unreadable";
        case Msg::NotTheOneInHand: return "NotTheOneInHand";
        case Msg::Remove: return "Remove";
        case Msg::RemoveFailed: return "RemoveFailed";
        case Msg::StopOnce: return "StopOnce";
        case Msg::Stopping: return "Stopping";
        case Msg::Abandoned: return "Abandoned";
        case Msg::TimedOut: return "TimedOut";
        case Msg::FindFailed: return "FindFailed";
        case Msg::NotInHandOther: return "NotInHandOther";
        case Msg::LogFailed: return "LogFailed";
        case Msg::AsidePulled: return "AsidePulled";
        case Msg::AsideAmongOthers: return "AsideAmongOthers";
        case Msg::DonePilePulled: return "DonePilePulled";
        case Msg::DonePileAmongOthers: return "DonePileAmongOthers";
        case Msg::NotThisSeries: return "NotThisSeries";
        case Msg::LogFailedInHand: return "LogFailedInHand";
        default: return "other";
    }
}

// The log a run appends to: a file on a disk that may fill up.
struct ModelLog {
    // Lines are held without their line ends. Text puts them back, since ReadLogHistory takes the
    // log as one text.
    std::vector<std::string> lines;
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    }
};

// Where a dongle lies while it is not plugged in. Put and Attach both clear the old place first,
// so a dongle is in one pile at most and in none while attached. Hand is for one just pulled that
// has not been laid down yet.
enum class Pile { Fresh, Done, Aside, Hand };

// A slip or a fault waiting for its moment.
struct Pending {
    // Points into the SeriesCase, as do slip and fault, so the case has to stay unchanged while it
    // is played. StartRun sets exactly one of slip and fault.
    const Moment* at;
    const Slip* slip = nullptr;
    const Fault* fault = nullptr;
    // Arm sets armed once the anchor has come up for the nth time; done keeps the entry from
    // firing twice in a run. With atSleep set, Sleep fires it and fireCall plays no part.
    bool armed = false, done = false, atSleep = false;
    int fireCall = 0;
};

// The library's hooks, the clock and the log sink all hold a pointer or reference to this object,
// and it refers to the case, so it must stay where it was built and the case must outlive it.
class World final : public SeriesEvents {
public:
    // Dongles are added in the case's order, and the id the library returns is also the index into
    // library.dongles used everywhere below. The plan here is the bare product, before any run
    // sets its protect mode.
    World(const SeriesCase& sc) : sc(sc), library(sc.library) {
        for (DongleStart start : sc.dongles) {
            ModelDongle dongle;
            const SeriesPlan& plan = ProductPlan();
            switch (start) {
                case DongleStart::Blank: break;
                case DongleStart::HalfDone:
                    // All blocks are right but the last, which holds a take-up text instead. That
                    // alone keeps Finished false, whatever UID the dongle answers.
                    dongle.blocks = plan.blocks;
                    dongle.blocks[kBlockCount - 1] = BlockOf("veltor take-up old #7 0123456789abcdef");
                    dongle.uid = 0x1111;
                    break;
                case DongleStart::FinishedRw:
                    dongle.blocks = plan.blocks;
                    dongle.uid = library.UidFor(plan.seed.data(), 0);
                    break;
                case DongleStart::FinishedRo:
                    dongle.blocks = plan.blocks;
                    // The flag 1 matters only when the library's choice lets the protect flag into
                    // the UID. A read/write series may then see another UID than its own on this
                    // dongle, even though the blocks match.
                    dongle.uid = library.UidFor(plan.seed.data(), 1);
                    dongle.readOnly = true;
                    break;
                case DongleStart::OtherProduct:
                    dongle.blocks = OtherProduct().blocks;
                    dongle.uid = library.UidFor(OtherProduct().seed.data(), 1);
                    dongle.readOnly = true;
                    break;
            }
            fresh.push_back(library.Add(dongle));
        }
        library.before = [this](DongleEntry entry) { return BeforeCall(entry); };
        library.after = [this](const CallSeen& seen) { AfterCall(seen); };
        // A dongle pulled by a fault goes to the hand, just like one pulled by a slip, so React
        // can put it back on a pile or plug it in again.
        library.pulled = [this](int id) { Put(id, Pile::Hand); };
    }

    CaseOutcome Run();

    // ---- SeriesEvents ----
    void Begin(const SeriesTally&) override { Trace("begin"); }
    void Notice(const SeriesEvent& event) override;
    void Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally& tally) override;
    void End(const SeriesSummary& summary) override;

private:
    struct ModelClock final : Clock {
        World& world;
        // Moves only in BeforeCall and Sleep. A run that loops without calls or sleeps never
        // reaches its time-out, and it is the step bound that stops it.
        double now = 1000;
        explicit ModelClock(World& world) : world(world) {}
        double Seconds() override { return now; }
        std::string UtcTimestamp() override { return "2026-03-01T08:00:00Z"; }
        // The operator acts inside this call: everything done by React, or by a slip waiting for a
        // sleep, happens before Series gets control back.
        void SleepMilliseconds(int ms) override { world.Sleep(ms); }
    };
    struct ModelStop final : StopFlag {
        // Goes up by one for Ctrl+C and by two for a closed console, so a closed console looks
        // like a second press at once.
        int presses = 0;
        bool IsSet() const override { return presses > 0; }
        int Presses() const override { return presses; }
    };
    struct ModelLogSink final : LogSink {
        World& world;
        explicit ModelLogSink(World& world) : world(world) {}
        bool Append(std::string_view line) override { return world.LogAppend(line); }
        bool Reserve(size_t bytes) override { return world.LogReserve(bytes); }
    };

    // ---- the run ----
    void StartRun(size_t index);
    void EndRun(const SeriesSummary& summary);
    void AfterRun();
    // Depends on plan.protect, so it is right only after StartRun has set that for the run.
    int32_t SeriesUid() const { return library.UidFor(plan.seed.data(), ProtectFlag(plan.protect)); }
    // Model truth: the dongle holds the plan's blocks, answers the series'
    // UID (or will after a re-plug) and, for a read-only series, is read-only.
    bool Finished(int id, bool afterReplug = false) const {
        // With afterReplug a pending UID counts as if it already answered. A dongle given its UID
        // a moment ago can thus be unfinished by Finished(id) and finished by Finished(id, true)
        // until it is plugged in again.
        const ModelDongle& d = library.dongles[id];
        const int32_t uid = afterReplug ? d.pending.value_or(d.uid) : d.uid;
        return d.blocks == plan.blocks && uid == SeriesUid() && (plan.protect == ProtectMode::ReadWrite || d.readOnly);
    }
    // Takes -1, which DongleOf gives for an unknown number, and answers false. Other ids must be
    // valid indexes.
    bool Attached(int id) const { return id >= 0 && library.dongles[id].attached; }
    std::string DongleName(std::optional<int> id) const {
        return id && *id >= 0 ? library.dongles[*id].name : std::string("none");
    }
    // Knows only the numbers that a "writing" notice of this run named; for others, such as those
    // of an earlier run, it gives -1.
    int DongleOf(int64_t seq) const {
        auto it = seqDongle.find(seq);
        return it == seqDongle.end() ? -1 : it->second;
    }

    // ---- the library's calls ----
    CallFault BeforeCall(DongleEntry entry);
    void AfterCall(const CallSeen& seen);

    // ---- the log ----
    bool DiskFull() { return runChoice->diskFullAt && logOps >= *runChoice->diskFullAt; }
    // Both limits are compared after logOps was raised, so a limit of 3 refuses the third
    // operation and those after it. Unlike a full disk, a broken log also refuses a line whose
    // space was reserved.
    bool LogBroken() { return runChoice->logBrokenAt && logOps >= *runChoice->logBrokenAt; }
    // The size is not modelled: a reservation that succeeds covers one line of whatever length,
    // until the next successful Append uses it up.
    bool LogReserve(size_t) {
        ++logOps;
        if (DiskFull() || LogBroken()) {
            // EndRun accepts a summary that says the log failed only if this was set, and with it
            // set it no longer accepts exit 0.
            logRefused = true;
            Trace("log: Reserve refused (disk full)");
            return false;
        }
        reserved = true;
        return true;
    }
    bool LogAppend(std::string_view line) {
        ++logOps;
        // With diskFullAt 2, Reserve is operation 1 and succeeds, and the Append as operation 2
        // still goes through on that reservation. The next Reserve, operation 3, is refused.
        if ((DiskFull() && !reserved) || LogBroken()) {
            logRefused = true;
            Trace(LogBroken() ? "log: Append refused (the log is broken)" : "log: Append refused (disk full)");
            return false;
        }
        reserved = false;
        logs[logIndex].lines.emplace_back(line);
        return true;
    }

    // ---- the operator ----
    void Sleep(int ms);
    void Arm(Anchor anchor, int nth);
    void DoSlip(const Slip& slip);
    void React();
    void TakeOut(Pile pile);
    void Put(int id, Pile pile, bool front = false);
    void Unpile(int id);
    // The id is taken by value because callers pass an element of a pile, such as fresh.front(),
    // and Unpile erases that very element.
    void Attach(int id) {
        Unpile(id);
        library.Plug(id, true);
        Trace("operator plugs " + DongleName(id) + " in");
    }
    // The front flag counts only for the fresh pile, where it makes the dongle the next one to be
    // plugged in.
    void Detach(int id, Pile pile, bool front = false) {
        library.Plug(id, false);
        Put(id, pile, front);
        Trace("operator pulls " + DongleName(id) + " out");
    }

    // ---- checks ----
    void Break(int promise, const std::string& detail);
    void Trace(const std::string& line);

    const SeriesCase& sc;
    ModelLibrary library;
    ModelClock clock{*this};
    ModelStop stop;
    ModelLogSink logSink{*this};
    std::vector<ModelLog> logs;
    CaseOutcome outcome;
    std::vector<std::string> trace;
    int repeats = 0;

    // The operator's piles.
    std::deque<int> fresh;
    std::vector<int> done, aside, hand;

    // The run in progress.
    size_t runIndex = 0;
    // Points into the case's runs and stays set after the run, because AfterRun still reads it.
    const RunChoice* runChoice = nullptr;
    SeriesPlan plan;
    // Set only between the construction and the destruction of a Series. The checks that ask for
    // its state test it first, since a call can also come while there is none.
    Series* series = nullptr;
    // An index and not a reference, because logs grows when a run asks for a new one.
    size_t logIndex = 0;
    // Both count from the start of the run, so the moments and log limits of a case mean the same
    // in each of its runs.
    int calls = 0, logOps = 0;
    bool reserved = false, logRefused = false, ended = false;
    // How often each anchor was announced to people in this run; Arm compares the new count with a
    // moment's nth.
    std::map<Anchor, int> said;
    std::vector<Pending> pending;
    // takeUp is the dongle the last take-up opened. It becomes inHand at the "writing" notice and
    // stays so until its record, or the end of the run, clears it. Only in between may a call
    // change it.
    std::optional<int> takeUp, inHand;
    std::map<int64_t, int> seqDongle;
    // Judged at each take-up on the UID that answers then, while finishedAtStart is judged once
    // with pending UIDs included.
    std::set<int> finishedAtTakeUp;
    std::vector<bool> finishedAtStart;
    std::set<int> okDongles;
    int okCount = 0;
    // The last notice that told the operator what to do; React reads it at each sleep that no slip
    // or stall takes up.
    Msg instruction = Msg::WaitNext;
    // The dongle the instruction is about. It can be empty, and comparing it with an id is then
    // false, so no dongle is taken for the one meant.
    std::optional<int> meant;
    bool pulledForReplug = false, tooMany = false;
    bool takeUpAskedUid = false;  // the take-up looked for the series' UID
    int stall = 0;
};

// Folds equal neighbours into one line. The count is added only when a different line comes or a
// promise breaks, because the last line must stay bare to compare equal. Three equal lines give
// repeats = 2 and then "(x3)".
void World::Trace(const std::string& line) {
    const std::string text = "[run " + std::to_string(runIndex + 1) + "] " + line;
    if (!trace.empty() && trace.back() == text) {
        ++repeats;
        return;
    }
    if (repeats > 0) trace.back() += " (x" + std::to_string(repeats + 1) + ")";
    repeats = 0;
    trace.push_back(text);
}

// Keeps the first broken promise only, since later ones may just follow from it. It returns
// normally, so the caller runs on to its end, and Run stops at its next test of outcome.broken.
// The promise is a number from 1 to 7; entry 0 of the names only fills the gap.
void World::Break(int promise, const std::string& detail) {
    if (outcome.broken) return;
    static const char* const kNames[] = {"",
                                         "OK only with its record",
                                         "in a read-only series no writable dongle is OK or done",
                                         "a finished dongle is left alone",
                                         "nothing changes a dongle but the one in hand",
                                         "every handle closed exactly once",
                                         "every run ends",
                                         "the summary, the exit code and the records agree"};
    if (repeats > 0) trace.back() += " (x" + std::to_string(repeats + 1) + ")";
    repeats = 0;
    std::ostringstream text;
    text << "promise " << promise << " (" << kNames[promise] << ") broken in run " << runIndex + 1 << ": " << detail
         << "\nthe last steps:\n";
    // Shows the last 150 lines at most: with 400 in the trace it starts at index 250.
    const size_t from = trace.size() > 150 ? trace.size() - 150 : 0;
    for (size_t i = from; i < trace.size(); ++i) text << "  " << trace[i] << "\n";
    outcome.broken = text.str();
}

// ---- the run ----

void World::StartRun(size_t index) {
    // Comes first because Trace and Break put the run's number into their text.
    runIndex = index;
    runChoice = &sc.runs[index];
    // A full copy of the product plan, so the user ID, last number and logged UID of the run
    // before do not carry over.
    plan = ProductPlan();
    plan.protect = runChoice->protect;
    plan.count = runChoice->count;
    plan.timeoutSeconds = kTimeoutSeconds;
    const int32_t uid = SeriesUid();
    if (runChoice->userId == UserId::Right) plan.fileUserId = uid;
    // Flipping bits with a mask that is not zero always gives a value other than uid, so "wrong"
    // is never right by chance.
    if (runChoice->userId == UserId::Wrong) plan.fileUserId = uid ^ 0x00ff0000;
    plan.context.station = "LINE-1";
    plan.context.run = "2026-03-01T08:0" + std::to_string(index) + ":00Z";
    plan.context.file = "product.RK2";
    // Not a real checksum but a label that differs whenever the user ID differs, which is enough
    // for ReadLogHistory to compare.
    plan.context.configCrc32 =
        plan.fileUserId ? "config with user ID " + std::to_string(*plan.fileUserId) : "config without user ID";
    plan.context.productCrc32 = "product";
    // The first run gets a new log whatever the case says, as there is no earlier one to go on
    // with.
    if (logs.empty() || runChoice->log == LogChoice::New) logs.emplace_back();
    logIndex = logs.size() - 1;
    // Read before the run writes its first line, so the numbers and the UID come from earlier runs
    // alone.
    const LogHistory history =
        ReadLogHistory(logs[logIndex].Text(), plan.context.productCrc32, plan.context.configCrc32, plan.protect);
    plan.lastSeq = history.lastSeq;
    plan.loggedUid = history.loggedUid;

    stop.presses = 0;
    calls = logOps = 0;
    reserved = logRefused = ended = false;
    said.clear();
    pending.clear();
    for (const Slip& slip : runChoice->slips) pending.push_back({&slip.at, &slip, nullptr});
    for (const Fault& fault : runChoice->faults) pending.push_back({&fault.at, nullptr, &fault});
    takeUp.reset();
    inHand.reset();
    seqDongle.clear();
    finishedAtTakeUp.clear();
    okDongles.clear();
    okCount = 0;
    instruction = Msg::WaitNext;
    meant.reset();
    pulledForReplug = tooMany = false;
    stall = 0;
    if (runChoice->reuseDone) {
        // Going backwards while pushing to the front keeps the order: done 2, 5 before fresh 7
        // gives 2, 5, 7.
        for (auto it = done.rbegin(); it != done.rend(); ++it) fresh.push_front(*it);
        done.clear();
    }
    // Counts a pending UID as already there. A dongle that an earlier run completed would
    // otherwise turn finished at its next re-plug and be charged to this run as one without a
    // record.
    finishedAtStart.assign(library.dongles.size(), false);
    for (size_t id = 0; id < library.dongles.size(); ++id) finishedAtStart[id] = Finished(static_cast<int>(id), true);
    // Has to exist before the first event arrives, since Notice and Dongle write to the last
    // entry.
    outcome.runs.emplace_back();
    outcome.runs.back().lastSeq = plan.lastSeq;
    outcome.runs.back().loggedUid = plan.loggedUid;
    Trace(std::string("run starts: ") + (plan.protect == ProtectMode::ReadOnly ? "read-only" : "read/write") +
          ", user ID " + (plan.fileUserId ? std::to_string(*plan.fileUserId) : "none") + ", last seq " +
          std::to_string(plan.lastSeq) + ", logged UID " +
          (plan.loggedUid ? std::to_string(*plan.loggedUid) : "none"));
    // Last, when calls is 0 and the pending list is filled: a slip with calls 3 at the run's start
    // fires before call 3.
    Arm(Anchor::RunStart, 1);
}

CaseOutcome World::Run() {
    outcome.uidRw = library.UidFor(ProductPlan().seed.data(), 0);
    outcome.uidRo = library.UidFor(ProductPlan().seed.data(), 1);
    for (size_t index = 0; index < sc.runs.size() && !outcome.broken; ++index) {
        StartRun(index);
        {
            // Each run gets a Series of its own, in a block of its own, so it is destroyed before
            // AfterRun lets the operator clear the ports.
            Series running(library, plan, clock, stop, logSink, *this);
            series = &running;
            int steps = 0;
            while (!outcome.broken) {
                // No value means the run has ended. Otherwise it is the wait in milliseconds, and
                // 0 asks for the next step at once, with no chance for the operator to act.
                const std::optional<int> wait = running.Step();
                if (!wait) {
                    // Checked while the Series is still alive, so handles that only its destructor
                    // would close count as left open.
                    EndRun(running.Summary());
                    break;
                }
                if (++steps > kStepBound) {
                    Break(6, "still " + std::string(SeriesStateName(running.State())) + " after " +
                                 std::to_string(kStepBound) + " steps");
                    break;
                }
                if (*wait > 0) Sleep(*wait);
            }
            // Cleared before the Series goes out of scope, so a call made by its destructor is not
            // judged by the state of a dying object.
            series = nullptr;
        }
        AfterRun();
    }
    outcome.dongles = library.dongles;
    outcome.trace = trace;
    return outcome;
}

// Checks what can only be judged once the run is over: open handles, dongles finished without a
// record, and whether the summary, the exit code and the records tell the same story.
void World::EndRun(const SeriesSummary& summary) {
    RunOutcome& run = outcome.runs.back();
    run.summary = summary;
    run.exitCode = ExitCodeOf(summary);
    Trace("run ends: " + std::to_string(summary.provisioned) + " provisioned, " + std::to_string(summary.failed) +
          " failed, exit " + std::to_string(run.exitCode));
    if (library.OpenHandles() > 0)
        Break(5, std::to_string(library.OpenHandles()) + " handle(s) still open when the run ended");
    // A read-only series whose file holds a wrong user ID learns it only from
    // the read-only step: that one dongle is left read-only with the seed's
    // UID, and its record says the file is wrong.
    std::set<int> wrongFileDongles;
    // records and recordDongles run in parallel, because Dongle appends to both each time.
    for (size_t i = 0; i < run.records.size(); ++i)
        if (!run.records[i].ok && run.records[i].step == Step::FileUserId) wrongFileDongles.insert(run.recordDongles[i]);
    for (size_t id = 0; id < library.dongles.size(); ++id) {
        const int d = static_cast<int>(id);
        if (Finished(d, true) && !finishedAtStart[id] && !okDongles.count(d) && !wrongFileDongles.count(d))
            Break(1, DongleName(d) + " became finished in this run without an \"ok\" record in the log");
    }
    // The summary against the records.
    int ok = 0, failed = 0;
    // Failed numbers without a later success. If record 4 failed and record 6 is "ok" and redoes
    // 4, nothing is left, and the summary must list no failure. A redo of a number from an earlier
    // run erases nothing here.
    std::set<int64_t> unmended;
    for (const DongleRecord& record : run.records) {
        if (record.ok) {
            ++ok;
            if (record.redoes) unmended.erase(*record.redoes);
        } else {
            ++failed;
            unmended.insert(record.seq);
        }
    }
    std::set<int64_t> listed;
    for (const DongleRecord& record : summary.failures) listed.insert(record.seq);
    if (summary.provisioned != ok || summary.failed != failed)
        Break(7, "the summary says " + std::to_string(summary.provisioned) + " provisioned and " +
                     std::to_string(summary.failed) + " failed, the log has " + std::to_string(ok) + " \"ok\" and " +
                     std::to_string(failed) + " \"failed\" records of this run");
    if (listed != unmended) Break(7, "the failed dongles to put aside are not the failed records not done again");
    // Checked in one direction only: a refused log operation does not by itself oblige the summary
    // to say so. The same goes for the wrong file below, which a run may end without noticing.
    if (summary.logFailed && !logRefused) Break(7, "the summary says the log failed, but it took every record");
    if (summary.wrongFile && runChoice->userId != UserId::Wrong) Break(7, "the summary says the file is wrong, but it is not");
    if (summary.libraryFault) Break(7, "the summary blames the library, whose UIDs follow the seed");
    const int code = run.exitCode;
    if ((code == 2) != summary.wrongFile) Break(7, "exit " + std::to_string(code) + " and wrongFile disagree");
    // More "ok" records than the count asks for are accepted; only fewer rule out exit 0.
    if (code == 0 && (ok < runChoice->count || !unmended.empty() || logRefused || summary.unrecorded))
        Break(7, "exit 0 for a run short of its count, with a failed dongle left, or with a log that failed");
    if (summary.logFailed && code != 1 && code != 2) Break(7, "the log failed, exit " + std::to_string(code));
}

void World::AfterRun() {
    // Between two runs the operator takes out what is still plugged in,
    // unless this run leaves its last dongle in.
    if (!runChoice->leaveLastIn) {
        // A copy, because each Detach takes a dongle out of plugOrder while the loop runs. The
        // same copy is made wherever the operator pulls several.
        const std::vector<int> attached = library.plugOrder;
        for (int d : attached)
            Detach(d, d == meant && (instruction == Msg::Remove || instruction == Msg::AlreadyDone) ? Pile::Done
                                                                                                   : Pile::Fresh,
                   true);
    }
    while (!hand.empty()) Put(hand.back(), Pile::Fresh, true);
}

// ---- the library's calls ----

CallFault World::BeforeCall(DongleEntry entry) {
    // Raised before the comparison, so the number is that of the call about to run. A moment armed
    // at call 10 with calls 2 fires before call 12 does its work.
    ++calls;
    clock.now += kCallSeconds;
    CallFault fault = CallFault::None;
    for (Pending& p : pending) {
        // All slips due at this call are played, in the order of the list. Of several faults due
        // at once only the first is played, and the others are used up with it.
        if (!p.armed || p.done || p.atSleep || p.fireCall != calls) continue;
        p.done = true;
        if (p.slip) {
            Trace(std::string("slip before ") + DongleEntryName(entry) + ": operator " + Name(p.slip->act, p.slip->which));
            // Acts before the call reaches the model, so the call already meets the changed ports.
            DoSlip(*p.slip);
        } else if (fault == CallFault::None) {
            fault = p.fault->kind;
            Trace(std::string("fault: ") + DongleEntryName(entry) +
                  (fault == CallFault::Refuse ? " refused" : " does its work, then the dongle is pulled out"));
        }
    }
    return fault;
}

void World::AfterCall(const CallSeen& seen) {
    Trace(seen.text);
    if (seen.badHandle) Break(5, "a call with a handle that is closed or was never opened: " + seen.text);
    // Only an open of any dongle during the take-up decides which dongle is taken up; one that
    // reaches none clears it. Opens in other states leave it alone.
    if (seen.entry == DongleEntry::Open && seen.mode == kOpenAnyDongle && series &&
        series->State() == SeriesState::TakingUp) {
        takeUp = seen.dongle >= 0 ? std::optional<int>(seen.dongle) : std::nullopt;
        takeUpAskedUid = false;
        // A re-plug may have made a dongle's pending UID its own since an
        // earlier take-up: what counts is what it is at this one.
        if (seen.dongle >= 0 && Finished(seen.dongle)) finishedAtTakeUp.insert(seen.dongle);
        else if (seen.dongle >= 0) finishedAtTakeUp.erase(seen.dongle);
    }
    if (seen.entry == DongleEntry::Open && seen.mode == kOpenByUserId && series &&
        series->State() == SeriesState::TakingUp)
        takeUpAskedUid = true;
    // Only real changes are judged; a write of the bytes already there passes. A change before the
    // "writing" notice breaks promise 4, as nothing is in hand yet.
    if (seen.changed) {
        if (!inHand || *inHand != seen.dongle)
            Break(4, seen.text + " changed " + DongleName(seen.dongle) + "; the dongle in hand is " + DongleName(inHand));
        if (finishedAtTakeUp.count(seen.dongle))
            Break(3, seen.text + " changed " + DongleName(seen.dongle) + ", finished when it was taken up");
    }
}

// ---- events ----

void World::Notice(const SeriesEvent& event) {
    Trace(std::string("notice ") + event.name + " " + MsgName(event.key) + (event.forPeople ? "" : " (repeat)"));
    // A repeat neither counts towards an anchor nor enters the list of notices, but it goes
    // through the checks and sets the instruction below like any other.
    if (event.forPeople) {
        outcome.runs.back().notices.push_back(event.key);
        if (const std::optional<Anchor> anchor = AnchorOf(event.key)) Arm(*anchor, ++said[*anchor]);
    }
    // Looked up before the switch, so for Writing it does not know the new number yet; that case
    // stores it and uses takeUp instead.
    const int recordDongle = event.facts.seq ? DongleOf(*event.facts.seq) : -1;
    switch (event.key) {
        case Msg::Writing:
            // From here on the model lets this dongle be changed, and its number leads later
            // notices and the record back to it.
            inHand = takeUp;
            if (event.facts.seq && takeUp) seqDongle[*event.facts.seq] = *takeUp;
            break;
        case Msg::AlreadyDone:
            // Uses takeUp and not a record's dongle, as a dongle found finished was never
            // announced with "writing" in this take-up.
            if (plan.protect == ProtectMode::ReadOnly && takeUp && !library.dongles[*takeUp].readOnly)
                Break(2, DongleName(takeUp) + " is writable and was sent to the done pile as already finished");
            break;
        case Msg::Remove:
            // The notice has to be true when it is given: the dongle of that record must be known
            // and still plugged in. The notices for a pulled dongle below ask for the opposite.
            if (recordDongle < 0 || !Attached(recordDongle))
                Break(7, "told to take the good dongle out, but its dongle " + DongleName(recordDongle) +
                             " is not plugged in");
            else if (plan.protect == ProtectMode::ReadOnly && !library.dongles[recordDongle].readOnly)
                Break(2, DongleName(recordDongle) + " is writable and was sent to the done pile");
            break;
        case Msg::RemoveFailed:
            if (recordDongle < 0 || !Attached(recordDongle))
                Break(7, "told to take the failed dongle out, but its dongle " + DongleName(recordDongle) +
                             " is not plugged in");
            break;
        case Msg::AsidePulled:
        case Msg::DonePilePulled:
            if (recordDongle < 0 || Attached(recordDongle))
                Break(7, "told the dongle was pulled out, but its dongle " + DongleName(recordDongle) +
                             " is plugged in");
            else if (event.key == Msg::DonePilePulled && plan.protect == ProtectMode::ReadOnly &&
                     !library.dongles[recordDongle].readOnly)
                Break(2, DongleName(recordDongle) + " is writable and was sent to the done pile");
            break;
        // "Take out every dongle", and which one goes where: true whatever is plugged in.
        case Msg::AsideAmongOthers: break;
        case Msg::DonePileAmongOthers:
            if (recordDongle >= 0 && plan.protect == ProtectMode::ReadOnly && !library.dongles[recordDongle].readOnly)
                Break(2, DongleName(recordDongle) + " is writable and was sent to the done pile");
            break;
        case Msg::SeveralAttached: tooMany = true; break;
        default: break;
    }
    // What the operator does from now on.
    switch (event.key) {
        // Leaves meant as it was. React does not use it for these two, but a PullInHand slip falls
        // back on it when nothing is in hand.
        case Msg::WaitNext:
        case Msg::Writing: instruction = event.key; break;
        case Msg::PullAndPlug:
            instruction = event.key;
            meant = inHand;
            // Only a new request starts the pull and plug over. If a repeat cleared the flag, the
            // operator would pull out a dongle that was just plugged back in.
            if (event.forPeople) pulledForReplug = false;
            break;
        // Keeps both meant and pulledForReplug, so the operator goes on with the dongle that was
        // asked for before the wrong one turned up.
        case Msg::NotTheOneInHand:
        case Msg::NotInHandOther: instruction = event.key; break;
        case Msg::AlreadyDone:
        case Msg::Unreadable:
        case Msg::NotThisSeries:
            instruction = event.key;
            // No record number leads to these dongles, so the last take-up tells which one is
            // meant.
            meant = takeUp;
            break;
        case Msg::Remove:
        case Msg::RemoveFailed:
        case Msg::AsidePulled:
        case Msg::AsideAmongOthers:
        case Msg::DonePilePulled:
        case Msg::DonePileAmongOthers:
            instruction = event.key;
            meant = recordDongle >= 0 ? std::optional<int>(recordDongle) : std::nullopt;
            break;
        default: break;
    }
}

void World::Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally&) {
    Trace("record #" + std::to_string(record.seq) + (record.ok ? " ok" : " failed"));
    RunOutcome& run = outcome.runs.back();
    // Gives -1 if no "writing" notice named this number, which breaks promise 7 below; the checks
    // after it therefore test d first.
    const int d = DongleOf(record.seq);
    run.records.push_back(record);
    run.recordDongles.push_back(d);
    // The record is turned into the very line the log should hold, and the log is searched for it
    // whole. A line cut short or differing in one field does not count.
    const std::string line = RecordLine(context, record);
    const auto& lines = logs[logIndex].lines;
    if (record.ok && std::find(lines.begin(), lines.end(), line) == lines.end())
        Break(1, "dongle #" + std::to_string(record.seq) + " shown OK before its whole record is in the log");
    if (d < 0) Break(7, "a record #" + std::to_string(record.seq) + " of no dongle taken up");
    if (record.ok) {
        // React compares this with the run's count to tell when the last good dongle may stay in.
        ++okCount;
        if (d >= 0) okDongles.insert(d);
        if (d >= 0 && plan.protect == ProtectMode::ReadOnly && !library.dongles[d].readOnly)
            Break(2, DongleName(d) + " is reported OK in a read-only series, and it is writable");
    } else if (d >= 0 && finishedAtTakeUp.count(d)) {
        Break(3, DongleName(d) + " was finished when it was taken up, and got a \"failed\" record");
    }
    // The dongle's turn is over once its record is shown; a change to it after this breaks promise
    // 4 until it is taken up and announced again.
    inHand.reset();
}

void World::End(const SeriesSummary&) {
    Trace("end");
    // Stops React, so nothing is plugged or pulled for an instruction that no longer holds.
    // AfterRun clears the ports instead.
    ended = true;
    inHand.reset();
}

// ---- the operator ----

void World::Arm(Anchor anchor, int nth) {
    for (Pending& p : pending) {
        if (p.armed || p.at->anchor != anchor || p.at->nth != nth) continue;
        p.armed = true;
        // A fault needs a call to spoil, so one with calls 0 plays at the next call. A slip with
        // calls 0 waits for the next sleep.
        const int after = p.fault ? std::max(p.at->calls, 1) : p.at->calls;
        p.atSleep = after == 0;
        p.fireCall = calls + after;
    }
}

// Also called for a dongle that is in no pile, and then changes nothing.
void World::Unpile(int id) {
    fresh.erase(std::remove(fresh.begin(), fresh.end(), id), fresh.end());
    for (auto* pile : {&done, &aside, &hand}) pile->erase(std::remove(pile->begin(), pile->end(), id), pile->end());
}

void World::Put(int id, Pile pile, bool front) {
    Unpile(id);
    switch (pile) {
        case Pile::Fresh:
            if (front) fresh.push_front(id);
            else fresh.push_back(id);
            break;
        case Pile::Done: done.push_back(id); break;
        case Pile::Aside: aside.push_back(id); break;
        case Pile::Hand: hand.push_back(id); break;
    }
}

void World::Sleep(int ms) {
    // Time passes first, so what the operator does in this sleep happens at its end.
    clock.now += ms / 1000.0;
    bool slipped = false;
    for (Pending& p : pending) {
        if (!p.armed || p.done || !p.atSleep || !p.slip) continue;
        p.done = true;
        slipped = true;
        Trace("slip at a sleep: operator " + Name(p.slip->act, p.slip->which));
        DoSlip(*p.slip);
    }
    // A slip takes up the whole sleep, and the right reaction comes at the next one at the
    // earliest. A Stall with number 1 thus leaves the next two sleeps idle, and React runs again
    // in the third.
    if (slipped) return;
    if (stall > 0) {
        --stall;
        return;
    }
    React();
}

void World::DoSlip(const Slip& slip) {
    const std::vector<int> attached = library.plugOrder;
    // Wraps the number to the list: 5 with three entries gives index 2. The list must not be
    // empty, or the remainder would divide by zero, so each use is behind a test for that.
    const auto pick = [&](const std::vector<int>& from) { return from[static_cast<size_t>(slip.which) % from.size()]; };
    switch (slip.act) {
        case Act::PullInHand: {
            // After its record the dongle is no longer in hand but may still be plugged in, and
            // meant then finds it.
            const std::optional<int> d = inHand ? inHand : meant;
            if (d && Attached(*d)) Detach(*d, Pile::Hand);
            break;
        }
        case Act::PullOne:
            if (!attached.empty()) Detach(pick(attached), Pile::Hand);
            break;
        case Act::PlugFresh:
            // Does not look at what is attached already, so this is a way to get several dongles
            // plugged in at once.
            if (!fresh.empty()) Attach(fresh.front());
            break;
        case Act::PlugDone:
            if (!done.empty()) Attach(pick(done));
            break;
        case Act::PlugAside:
            if (!aside.empty()) Attach(pick(aside));
            break;
        case Act::QuickReplug:
            // Out and in with no library call and no sleep between, so Series never sees an empty
            // port. Only dead handles, or a pending UID that now answers, give it away. The piles
            // are not touched.
            if (!attached.empty()) {
                const int d = pick(attached);
                library.Plug(d, false);
                library.Plug(d, true);
                Trace("operator re-plugs " + DongleName(d));
            }
            break;
        case Act::CtrlC: ++stop.presses; break;
        case Act::CloseConsole: stop.presses += 2; break;
        case Act::Stall: stall = slip.which + 1; break;
    }
}

// Empties every port. Only the meant dongle goes to the given pile; the others were not judged and
// go back to the front of the fresh pile.
void World::TakeOut(Pile pile) {
    const std::vector<int> attached = library.plugOrder;
    for (int d : attached) Detach(d, d == meant ? pile : Pile::Fresh, true);
    // The meant dongle may have been pulled earlier by a slip or a fault and still be in the hand;
    // it goes to the same pile as if it were pulled now.
    if (meant && std::find(hand.begin(), hand.end(), *meant) != hand.end()) Put(*meant, pile);
}

void World::React() {
    if (ended) return;
    // Clearing the ports down to one comes before any other instruction and takes the whole sleep.
    // The meant dongle stays if it is plugged in, otherwise the one plugged in first.
    if (tooMany && library.plugOrder.size() > 1) {
        const int keep = meant && Attached(*meant) ? *meant : library.plugOrder.front();
        const std::vector<int> attached = library.plugOrder;
        for (int d : attached)
            if (d != keep) Detach(d, Pile::Fresh, true);
        tooMany = false;
        return;
    }
    tooMany = false;
    switch (instruction) {
        case Msg::WaitNext:
            while (!hand.empty()) Put(hand.back(), Pile::Fresh, true);
            // Plugs in only when the ports are empty, so a well-behaved operator never adds a
            // second dongle.
            if (library.plugOrder.empty()) {
                // With nothing left to plug in, the operator asks the run to stop. The test for 0
                // presses keeps this from becoming a second press at the next sleep.
                if (!fresh.empty()) {
                    Attach(fresh.front());
                } else if (stop.presses == 0) {
                    ++stop.presses;
                    Trace("operator has no dongle left and presses Ctrl+C");
                }
            }
            break;
        case Msg::PullAndPlug:
        case Msg::NotTheOneInHand:
        case Msg::NotInHandOther: {
            if (!meant) break;
            const int x = *meant;
            const std::vector<int> attached = library.plugOrder;
            for (int d : attached)
                if (d != x) Detach(d, Finished(d) ? Pile::Done : Pile::Fresh, true);
            // Takes two sleeps: out at the first, in at the second, and at the third the flag
            // keeps the dongle where it is. With quickReplug both happen in the first.
            if (Attached(x) && !pulledForReplug) {
                Detach(x, Pile::Hand);
                pulledForReplug = true;
                if (runChoice->quickReplug) Attach(x);
            } else if (!Attached(x)) {
                // Also covers a dongle that a slip or fault pulled out already. Setting the flag
                // here counts that pull as the one asked for.
                Attach(x);
                pulledForReplug = true;
            }
            break;
        }
        case Msg::Remove:
            // okCount has already been raised for this dongle, so with a count of 3 it is the
            // third good one that stays in.
            if (runChoice->leaveLastIn && okCount >= runChoice->count) break;
            TakeOut(Pile::Done);
            break;
        case Msg::AlreadyDone:
        case Msg::DonePilePulled:
        case Msg::DonePileAmongOthers: TakeOut(Pile::Done); break;
        case Msg::RemoveFailed:
        case Msg::AsidePulled:
        case Msg::AsideAmongOthers:
        case Msg::Unreadable:
        case Msg::NotThisSeries: TakeOut(Pile::Aside); break;
        default: break;
    }
}

}  // namespace

// Shared by the dongles' starting contents and by the runs. StartRun works on a copy, so no run
// can change it for the next.
const SeriesPlan& ProductPlan() {
    static const SeriesPlan plan = MakeProduct("veltor model product");
    return plan;
}

// Builds a new World for each call, so no dongle, log or pile carries over from one case to
// another.
CaseOutcome Play(const SeriesCase& sc) {
    World world(sc);
    return world.Run();
}

std::string Describe(const SeriesCase& sc) {
    std::ostringstream os;
    const LibraryChoice& l = sc.library;
    os << "library: open fills "
       << (l.fill == LibraryChoice::Fill::PerDongle ? "the dongle's value"
           : l.fill == LibraryChoice::Fill::Zero    ? "0"
                                                    : "a new value each call")
       << "; handles from " << l.firstHandle << (l.reuseHandles ? ", numbers reused" : ", never reused")
       << "; success " << (l.positiveSuccess ? "positive" : "0") << "; Find " << (l.findSaysOne ? "says 1" : "exact")
       << "; a new UID answers " << (l.uidAtOnce ? "at once" : "after a re-plug") << "; UID from the seed"
       << (l.uidByProtect ? " and the protect flag" : " alone") << "; an open takes the "
       << (l.pick == LibraryChoice::Pick::First  ? "first"
           : l.pick == LibraryChoice::Pick::Last ? "last"
                                                 : "next in turn")
       << " of several\n";
    os << "dongles on the pile:";
    // The number is the place in the case's list, which is also the order in which World adds the
    // dongles.
    for (size_t i = 0; i < sc.dongles.size(); ++i) os << (i ? ", " : " ") << "d" << i << " " << Name(sc.dongles[i]);
    os << "\n";
    // Runs are counted from 1, as in the trace and in the text of a broken promise, so the lines
    // can be matched.
    for (size_t r = 0; r < sc.runs.size(); ++r) {
        const RunChoice& run = sc.runs[r];
        os << "run " << r + 1 << ": " << (run.protect == ProtectMode::ReadOnly ? "read-only" : "read/write")
           << ", file " << (run.userId == UserId::None ? "without user ID" : run.userId == UserId::Right ? "with its user ID" : "with a wrong user ID")
           << ", " << (run.log == LogChoice::New ? "a new log" : "the same log") << ", count " << run.count
           << (run.leaveLastIn ? ", last dongle left in" : "") << (run.reuseDone ? ", the done pile done again" : "")
           << (run.quickReplug ? ", quick re-plugs" : "") << "\n";
        for (const Slip& slip : run.slips) os << "  " << Name(slip.at) << ": operator " << Name(slip.act, slip.which) << "\n";
        for (const Fault& fault : run.faults)
            os << "  " << Name(fault.at) << ": "
               << (fault.kind == CallFault::Refuse ? "the call is refused" : "the call works, then its dongle is pulled out")
               << "\n";
        // Shown only when set; a run without these two lines has a log that takes everything.
        if (run.diskFullAt) os << "  the disk is full from log operation " << *run.diskFullAt << " on\n";
        if (run.logBrokenAt) os << "  the log is broken from log operation " << *run.logBrokenAt << " on\n";
    }
    return os.str();
}

// The line break first puts the text of several lines below whatever the stream already has on its
// current line.
void showValue(const SeriesCase& sc, std::ostream& os) { os << "\n" << Describe(sc); }
