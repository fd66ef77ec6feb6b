// The production loop against a scripted library: the operator's plugging and
// the library's answers are data, one table row per situation.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <tuple>

#include "ScriptedLibrary.h"
#include "cli/series/Crc32.h"
#include "cli/series/PlanFile.h"
#include "cli/series/Series.h"
#include "cli/series/SeriesOutput.h"

namespace {

constexpr uint32_t kA = 0x2b000001;
constexpr uint32_t kB = 0x2b000002;
constexpr uint32_t kC = 0x2b000003;
constexpr uint32_t kD = 0x2b000004;
constexpr int32_t kFail = -7;

using Op = OperatorStep;

SeriesPlan TestPlan() {
    SeriesPlan plan;
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = "block " + std::to_string(block) + " text";
        std::memcpy(plan.blocks[block].data(), text.data(), text.size());
    }
    std::memcpy(plan.seed.data(), "product seed", 12);
    plan.count = 1;
    // On the scripted clock: a run that goes wrong ends instead of waiting forever.
    plan.timeoutSeconds = 60;
    // Polls at one pace, so that the operators' scripts count them.
    plan.pollMilliseconds = plan.idlePollMilliseconds = 100;
    plan.pollShareOfLibrary = 0;
    return plan;
}

int32_t PlanUid() { return ScriptedLibrary::UidOf(TestPlan().seed.data()); }

// The plugging of one dongle provisioned on the main road: the re-plug after
// the UID, then its removal.
std::vector<Op> MainRoad(uint32_t hid) {
    return {{Op::Detach, hid}, {Op::Attach, hid}, {Op::Detach, hid}};
}

RecordingScreen Echoing(Console& console) {
    RecordingScreen screen;
    screen.echo = &console;
    return screen;
}

// The events as the front end gets them, with each one told to people kept by its key.
struct Heard final : SeriesEvents {
    SeriesEvents& inner;
    std::vector<Msg>& keys;
    Heard(SeriesEvents& inner, std::vector<Msg>& keys) : inner(inner), keys(keys) {}
    void Begin(const SeriesTally& tally) override { inner.Begin(tally); }
    void Notice(const SeriesEvent& event) override {
        if (event.forPeople) keys.push_back(event.key);
        inner.Notice(event);
    }
    void Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally& tally) override {
        inner.Dongle(record, context, tally);
    }
    void End(const SeriesSummary& summary) override { inner.End(summary); }
};

struct Series {
    ScriptedLibrary library;
    ScriptedHost host{library};
    RecordingScreen screen = Echoing(host.console);
    SeriesPlan plan = TestPlan();
    StationOptions display;
    SeriesSummary summary;
    // What the station told the operator, by key, in order: the tests'
    // operators act on these, never on the words.
    std::vector<Msg> told;

    int Go(bool json = false) {
        display.wanted = plan.count;
        JsonSeriesEvents jsonEvents([this](std::string_view line) { host.console.Out(line); }, host.clock);
        StationSeriesEvents stationEvents(screen, display);
        Heard heard(json ? static_cast<SeriesEvents&>(jsonEvents) : stationEvents, told);
        summary = RunSeries(library, plan, host.clock, host.stop, host.log, heard);
        return ExitCodeOf(summary);
    }
    const std::vector<std::string>& Records() const { return host.log.lines; }
};

// What the station says, in English, as the operator reads it.
std::string Said(Msg key, std::initializer_list<std::string_view> args = {}) { return Text(Lang::En, key, args); }
const std::string kPlugIn = Said(Msg::WaitNext);
const std::string kReplug = Said(Msg::PullAndPlug);
const std::string kRemove = Said(Msg::Remove);
const std::string kRemoveFailed = Said(Msg::RemoveFailed);
const std::string kAlreadyDone = Said(Msg::AlreadyDone);
const std::string kNotInHand = Said(Msg::NotTheOneInHand);
const std::string kUnreadable = Said(Msg::Unreadable);
const std::string kStopOnce = Said(Msg::StopOnce);

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How often the station told the operator this.
size_t Told(const Series& run, Msg key) { return std::count(run.told.begin(), run.told.end(), key); }

size_t Times(const std::string& text, const std::string& part) {
    size_t said = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++said;
    return said;
}

// Checked after every run: nothing left open, nothing used after its close.
void ExpectClean(const Series& run) {
    EXPECT_EQ(run.library.OpenHandles(), 0);
    for (const std::string& call : run.library.trace) EXPECT_FALSE(Has(call, "=-301989856")) << call;
}

// The dongle holds what a finished dongle of the test plan holds.
void ExpectFinished(const ScriptedLibrary::Dongle* attachedOnce, bool readOnly) {
    ASSERT_NE(attachedOnce, nullptr) << "never plugged in";
    const ScriptedLibrary::Dongle& dongle = *attachedOnce;
    EXPECT_EQ(dongle.uid, PlanUid()) << std::hex << dongle.hid;
    EXPECT_EQ(dongle.readOnly, readOnly) << std::hex << dongle.hid;
    const SeriesPlan plan = TestPlan();
    for (int block = 0; block < kBlockCount; ++block)
        EXPECT_EQ(std::memcmp(dongle.blocks[block], plan.blocks[block].data(), kBlockBytes), 0)
            << std::hex << dongle.hid << " block " << block;
}

// An operator who does what the tool says, one act per sleep of the tool: plugs
// in the next dongle of `dongles` when asked, re-plugs the one in hand, and
// pulls a done dongle `leave` sleeps after being told.
struct Operator {
    Series& run;
    std::vector<uint32_t> dongles;
    int leave = 1;
    bool nextFirst = false;  // plugs the next dongle in before pulling the done one
    // At the re-plug of this dongle (by its place in `dongles`), a finished one
    // is plugged in instead; pulled again when the tool refuses it.
    std::optional<size_t> wrongAtReplug;

    size_t heard = 0;
    size_t next = 0;
    uint32_t inHand = 0;
    std::optional<uint32_t> queued;
    std::deque<std::function<void()>> acts;

    Operator(Series& run, std::vector<uint32_t> dongles) : run(run), dongles(std::move(dongles)) {
        run.host.clock.onSleep = [this](int) { Act(); };
    }
    Operator(const Operator&) = delete;

    void Plug(uint32_t hid, bool in) {
        acts.push_back([this, hid, in] { run.library.Plug(hid, in); });
    }
    void Wait(int sleeps) {
        for (int i = 0; i < sleeps; ++i) acts.push_back([] {});
    }
    void Act() {
        while (heard < run.told.size()) Hear(run.told[heard++]);
        if (acts.empty()) return;
        const std::function<void()> act = acts.front();
        acts.pop_front();
        act();
    }
    void Hear(Msg key) {
        if (key == Msg::WaitNext) {
            if (queued || next >= dongles.size()) return;
            inHand = dongles[next++];
            Plug(inHand, true);
        } else if (key == Msg::PullAndPlug) {
            Plug(inHand, false);
            if (wrongAtReplug && next - 1 == *wrongAtReplug) {
                Plug(kA, true);  // the first dongle, finished before
                return;
            }
            Plug(inHand, true);
        } else if (key == Msg::NotTheOneInHand) {
            Plug(kA, false);
            Plug(inHand, true);
        } else if (key == Msg::Remove || key == Msg::RemoveFailed || key == Msg::AlreadyDone ||
                   key == Msg::AsideAmongOthers) {
            if (nextFirst && next < dongles.size()) {
                queued = dongles[next++];
                Plug(*queued, true);
            }
            Wait(leave - 1);
            Plug(inHand, false);
            if (queued) {
                acts.push_back([this] {
                    inHand = *queued;
                    queued.reset();
                });
            }
        }
    }
};

TEST(Provision, TwoDonglesOnTheMainRoad) {
    Series run;
    run.plan.count = 2;
    run.library.Add(kA);
    run.library.operatorSteps = {{Op::Detach, kA}, {Op::Attach, kA}, {Op::Detach, kA},
                                 {Op::Attach, kB}, {Op::Detach, kB}, {Op::Attach, kB}};
    run.plan.context.station = "LINE-3";
    run.plan.context.run = "2026-01-01T08:00:00Z";
    run.plan.context.file = "product.RK2";
    run.plan.context.configCrc32 = "0badcafe";
    EXPECT_EQ(run.Go(), kExitOk);
    ExpectClean(run);

    ASSERT_EQ(run.Records().size(), 2u);
    const std::string uid = std::to_string(PlanUid());
    const char* hids[] = {"\"hidHex\":\"2b000001\"", "\"hidHex\":\"2b000002\""};
    for (int i = 0; i < 2; ++i) {
        const std::string& record = run.Records()[i];
        EXPECT_TRUE(Has(record, "{\"seq\":" + std::to_string(i + 1) +
                                    ",\"time\":\"2026-01-01T00:00:00Z\",\"station\":\"LINE-3\","
                                    "\"run\":\"2026-01-01T08:00:00Z\",\"file\":\"product.RK2\","
                                    "\"configCrc32\":\"0badcafe\","))
            << record;
        EXPECT_TRUE(Has(record, hids[i])) << record;
        EXPECT_TRUE(Has(record, "\"uid\":" + uid + ",\"protect\":\"rw\"")) << record;
        EXPECT_TRUE(Has(record, "\"result\":\"ok\",\"seconds\":")) << record;
    }
    // The record carries the CRC-32 of each block as written (512 bytes, zero-padded).
    EXPECT_TRUE(Has(run.Records()[0], "\"blockCrc32\":[\"")) << run.Records()[0];
    for (uint32_t hid : {kA, kB}) ExpectFinished(run.library.ByHid(hid), false);
    EXPECT_TRUE(Has(run.host.console.err, "\n2 provisioned, 0 failed\n")) << run.host.console.err;
    EXPECT_TRUE(run.host.console.out.empty()) << "text for people goes to standard error";
}

// The main road, a series of three dongles, under the free choices of a
// library and with operators of different pace: each dongle is written once,
// finished, and counted once. Each row is named by the risk it guards; the
// series' property test goes through every combination.
enum class Pull { AtOnce, After3s, NextPluggedFirst };

struct MainRoadCase {
    const char* risk;
    LibraryChoices choices;
    bool readOnly;
    Pull pull;
};

class MainRoadUnderEveryLibrary : public ::testing::TestWithParam<MainRoadCase> {};

TEST_P(MainRoadUnderEveryLibrary, ProvisionsThreeDonglesOnceEach) {
    const MainRoadCase& c = GetParam();
    Series run;
    run.library.choices = c.choices;
    run.plan.protect = c.readOnly ? ProtectMode::ReadOnly : ProtectMode::ReadWrite;
    run.plan.count = 3;
    Operator op(run, {kA, kB, kC});
    op.leave = c.pull == Pull::AtOnce ? 1 : 30;
    op.nextFirst = c.pull == Pull::NextPluggedFirst;

    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 3u) << run.host.console.err;
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(Has(run.Records()[i], "\"result\":\"ok\"")) << run.Records()[i];
    for (uint32_t hid : {kA, kB, kC}) {
        ExpectFinished(run.library.ByHid(hid), c.readOnly);
    }
    // A library whose new UID answers at once needs no re-plug.
    EXPECT_EQ(Has(run.host.console.err, kReplug), !c.choices.uidAtOnce) << run.host.console.err;
    EXPECT_TRUE(Has(run.host.console.err, "3 provisioned, 0 failed"));
}

using Fill = LibraryChoices::Fill;
using Handles = LibraryChoices::Handles;

INSTANTIATE_TEST_SUITE_P(
    Choices, MainRoadUnderEveryLibrary,
    ::testing::Values(
        MainRoadCase{"PlainLibraryDonglePulledAtOnce", {}, false, Pull::AtOnce},
        MainRoadCase{"FilledValueZeroTellsNoDongleApart", {.fill = Fill::Zero}, false, Pull::After3s},
        MainRoadCase{"FilledValueNewAtEveryOpenTellsNoDongleApart", {.fill = Fill::NewEachCall}, false, Pull::AtOnce},
        MainRoadCase{"HandleZeroIsAHandleAndItsNumberComesBack", {.handles = Handles::LowestFree}, false, Pull::After3s},
        MainRoadCase{"SuccessAsAPositiveNumber", {.positiveSuccess = true}, true, Pull::AtOnce},
        MainRoadCase{"FindSaysOneWhileTheNextIsPluggedBeforeThePull", {.findSaysOne = true}, false,
                     Pull::NextPluggedFirst},
        MainRoadCase{"NewUidAnswersAtOnceSoNoReplugIsAsked", {.uidAtOnce = true}, false, Pull::AtOnce},
        MainRoadCase{"ReadOnlyFinishedDongleLeftInAWhile", {}, true, Pull::After3s},
        MainRoadCase{"ReadOnlyWithNoReplugAndHandleZero",
                     {.handles = Handles::LowestFree, .positiveSuccess = true, .uidAtOnce = true}, true, Pull::AtOnce},
        MainRoadCase{"IndistinguishableDonglesNextPluggedFirst", {.fill = Fill::Zero, .findSaysOne = true}, true,
                     Pull::NextPluggedFirst},
        MainRoadCase{"EveryChoiceAtOnce", {Fill::NewEachCall, Handles::LowestFree, true, true, true}, true,
                     Pull::NextPluggedFirst},
        MainRoadCase{"EveryChoiceWithAReplug", {Fill::NewEachCall, Handles::LowestFree, true, true, false}, false,
                     Pull::After3s}),
    [](const ::testing::TestParamInfo<MainRoadCase>& info) { return std::string(info.param.risk); });

// One row: what goes wrong, and what the one record of the dongle says.
struct FailureCase {
    const char* name;
    std::vector<CallScript> calls;
    const char* result;  // expected parts of the record
    const char* step;
    std::string block;
    std::string code;
    bool readOnly = false;
};

// A series without a count, ended by Ctrl+C once the tool asks for the
// dongle's removal: the one dongle's record is all there is.
void StopAtRemoval(Series& run) {
    run.plan.count = 0;
    run.host.clock.onSleep = [&run](int) {
        for (Msg told : {Msg::Remove, Msg::RemoveFailed, Msg::AsidePulled, Msg::AsideAmongOthers, Msg::DonePilePulled,
                         Msg::DonePileAmongOthers})
            if (Has(run.host.console.err, Said(told))) run.host.stop.set = true;
    };
}

class ProvisionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProvisionFailure, EndsTheDongleWithARecordThatNamesIt) {
    const FailureCase& c = GetParam();
    Series run;
    run.library.Add(kA);
    run.library.calls = c.calls;
    run.library.operatorSteps = {{Op::Detach, kA}, {Op::Attach, kA}};
    if (c.readOnly) run.plan.protect = ProtectMode::ReadOnly;
    StopAtRemoval(run);
    const int exitCode = run.Go();
    ExpectClean(run);
    if (std::string(c.result) == "none") {
        // Sent away untouched, and taken up anew once plugged in again.
        EXPECT_TRUE(Has(run.host.console.err, Said(Msg::Unreadable, {CodeHex(kFail)}) + "\n" + kPlugIn))
            << run.host.console.err;
        int takeUps = 0;
        for (const std::string& call : run.library.trace) {
            if (call.rfind("Open(0,0)", 0) == 0) ++takeUps;
            if (call.rfind("Write", 0) == 0) {
                EXPECT_EQ(takeUps, 2) << call;
            }
        }
        return;
    }
    ASSERT_EQ(run.Records().size(), 1u);
    const std::string& record = run.Records()[0];
    EXPECT_TRUE(Has(record, std::string("\"result\":\"") + c.result + "\"")) << record;
    if (std::string(c.result) == "failed") {
        EXPECT_EQ(exitCode, kExitFailed);
        EXPECT_TRUE(Has(record, std::string("\"step\":\"") + c.step + "\",\"block\":" + c.block +
                                    ",\"code\":" + c.code))
            << record;
        EXPECT_TRUE(Has(run.host.console.err, "0 provisioned, 1 failed\n" + Said(Msg::FailedListHeading) +
                                                  "\n  #1  "))
            << run.host.console.err;
        // The failing call's code reaches the screen too, not only the log.
        if (c.code != "null") {
            EXPECT_TRUE(Has(run.host.console.err, "(code " + CodeHex(std::stoi(c.code)) + ")")) << run.host.console.err;
        }
    } else {
        EXPECT_EQ(exitCode, kExitOk);
    }
}

using S = CallScript;
const int32_t kGone = kCodeDongleGone;
// At the take-up reads 1-5 look at what the dongle holds; writes 1-5 write
// block 4 (the mark), then blocks 0-3; reads 6-10 read them back; open 2 looks
// for the new UID, open 3 and read 11 for the mark. After the re-plug open 6
// and read 13 find the dongle in hand, write 6 gives block 4 its text, reads
// 14-18 read the finished dongle back.
INSTANTIATE_TEST_SUITE_P(
    Steps, ProvisionFailure,
    ::testing::Values(
        // An open that fails at the take-up sends the dongle away untouched.
        FailureCase{"OpenFails", {{DongleEntry::Open, 1, S::Answer, kFail}}, "none", "", "", ""},
        FailureCase{"WriteFails", {{DongleEntry::Write, 3, S::Answer, kFail}}, "failed", "write", "1", "-7"},
        FailureCase{"ReadBackFails", {{DongleEntry::Read, 9, S::Answer, kFail}}, "failed", "read-back", "3", "-7"},
        FailureCase{"GenUidFails", {{DongleEntry::GenUid, 1, S::Answer, kFail}}, "failed", "generate-uid", "null",
                    "-7"},
        // A read that fails once at the take-up is read again.
        FailureCase{"InspectionReadFailsOnce", {{DongleEntry::Read, 4, S::Answer, kFail}}, "ok", "", "", ""},
        // After the re-plug the open is tried again for a while: one failure is no fault.
        FailureCase{"ReopenFailsOnce", {{DongleEntry::Open, 6, S::Answer, kFail}}, "ok", "", "", ""},
        FailureCase{"MarkReadFailsOnce", {{DongleEntry::Read, 13, S::Answer, kFail}}, "ok", "", "", ""},
        FailureCase{"WriteAfterReplugFails", {{DongleEntry::Write, 6, S::Answer, kFail}}, "failed",
                    "write-after-replug", "4", "-7"},
        FailureCase{"ProtectFails", {{DongleEntry::GenUid, 2, S::Answer, kFail}}, "failed", "protect", "null", "-7",
                    true},
        FailureCase{"ReadAfterReplugFails", {{DongleEntry::Read, 16, S::Answer, kFail}}, "failed",
                    "read-after-replug", "2", "-7"},
        FailureCase{"DifferenceOnReadBack", {{DongleEntry::Read, 7, S::CorruptRead}}, "failed", "read-back", "1",
                    "null"},
        FailureCase{"DifferenceAfterReplug", {{DongleEntry::Read, 17, S::CorruptRead}}, "failed",
                    "read-after-replug", "3", "null"},
        FailureCase{"PulledWhileWriting", {{DongleEntry::Write, 2, S::PullAfter}}, "failed", "write", "1",
                    std::to_string(kGone)},
        FailureCase{"PulledBeforeGenUid", {{DongleEntry::GenUid, 1, S::PullBefore}}, "failed", "generate-uid", "null",
                    std::to_string(kGone)},
        FailureCase{"PulledWhileReadingAfterReplug", {{DongleEntry::Read, 15, S::PullAfter}}, "failed",
                    "read-after-replug", "2", std::to_string(kGone)},
        FailureCase{"UidDoesNotTakeEffect", {{DongleEntry::GenUid, 1, S::NoUidChange}}, "failed", "reopen", "null",
                    std::to_string(kCodeUidNotFound)},
        // A failing close is ignored, as in the window; a failing find is waited out.
        FailureCase{"CloseFails", {{DongleEntry::Close, 1, S::Answer, kFail}}, "ok", "", "", ""},
        FailureCase{"FindFailsWhileWaiting", {{DongleEntry::Find, 3, S::Answer, kFail}}, "ok", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every call of the main road, made to fail in turn: the dongle ends with one
// whole record, every handle is closed, and a failure carries the call's code.
TEST(Provision, AFailureAtEveryCallLeavesOneRecordAndNothingOpen) {
    for (bool readOnly : {false, true}) {
        Series clean;
        clean.library.Add(kA);
        clean.library.operatorSteps = MainRoad(kA);
        clean.plan.protect = readOnly ? ProtectMode::ReadOnly : ProtectMode::ReadWrite;
        ASSERT_EQ(clean.Go(), kExitOk);

        std::map<std::string, int> seen;
        for (const std::string& call : clean.library.trace) {
            const std::string name = call.substr(0, call.find_first_of("(="));
            const int nth = ++seen[name];
            DongleEntry entry = DongleEntry::Find;
            for (DongleEntry e : kDongleEntries)
                if (name == std::string(DongleEntryName(e)).substr(4)) entry = e;
            if (name == "GenUID") entry = DongleEntry::GenUid;

            Series run;
            run.library.Add(kA);
            run.library.calls = {{entry, nth, S::Answer, -1234}};
            run.plan.protect = clean.plan.protect;
            StopAtRemoval(run);
            // An operator who re-plugs when asked, however many polls the failure took.
            int plugged = 0;
            run.host.clock.onSleep = [&](int) {
                if (Told(run, Msg::PullAndPlug) && plugged < 2) run.library.Plug(kA, plugged++ == 1);
                if (Told(run, Msg::Remove) || Told(run, Msg::RemoveFailed)) run.host.stop.set = true;
            };
            const int exitCode = run.Go();
            SCOPED_TRACE(call + " #" + std::to_string(nth) + (readOnly ? " ro" : " rw"));
            ExpectClean(run);
            if (run.Records().empty()) {
                // The take-up could not open or read the dongle: it is sent
                // away untouched, with the code, and not counted.
                EXPECT_TRUE(Has(run.host.console.err, Said(Msg::Unreadable, {"fffffb2e"}))) << run.host.console.err;
                EXPECT_EQ(run.library.Count(DongleEntry::Write), 0);
                continue;
            }
            ASSERT_EQ(run.Records().size(), 1u);
            const std::string& record = run.Records()[0];
            if (Has(record, "\"result\":\"failed\"")) {
                EXPECT_EQ(exitCode, kExitFailed);
                EXPECT_TRUE(Has(record, "\"code\":-1234,\"codeHex\":\"fffffb2e\"")) << record;
            } else {
                EXPECT_EQ(exitCode, kExitOk) << record;
            }
        }
    }
}

TEST(Provision, TwoDonglesAttachedAreAskedAboutOnceThenTheOneLeftIsProvisioned) {
    Series run;
    run.library.Add(kA);
    run.library.Add(kB);
    run.library.operatorSteps = {{Op::Nothing}, {Op::Nothing}, {Op::Detach, kB}, {Op::Detach, kA}, {Op::Attach, kA}};
    EXPECT_EQ(run.Go(), kExitOk);
    ExpectClean(run);
    EXPECT_EQ(run.library.Count(DongleEntry::Write), kBlockCount + 1);
    EXPECT_EQ(Times(run.host.console.err, Said(Msg::SeveralAttached, {"2"})), 1u) << run.host.console.err;
    // Told to leave one, the operator is not told at once to plug one in.
    EXPECT_FALSE(Has(run.host.console.err, Said(Msg::SeveralAttached, {"2"}) + "\n" + kPlugIn)) << run.host.console.err;
    ASSERT_EQ(run.Records().size(), 1u);
    EXPECT_TRUE(Has(run.Records()[0], "\"hidHex\":\"2b000001\""));
    EXPECT_FALSE(Has(run.library.trace.front(), "Open")) << "nothing is opened while two are attached";
}

// A file whose user ID is not what its seed generates would fail every dongle
// the same way: the first dongle fails and the series stops. In a read/write
// series it stays writable; in a read-only one the UID that counts is known
// only once the dongle is read-only, so at most that one dongle is.
TEST(Provision, AWrongUserIdInTheFileStopsTheSeriesAtTheFirstDongle) {
    for (const auto& [same, readOnly] : {std::pair{true, true}, {false, true}, {false, false}}) {
        Series run;
        run.plan.count = 3;
        run.plan.protect = readOnly ? ProtectMode::ReadOnly : ProtectMode::ReadWrite;
        run.plan.fileUserId = same ? PlanUid() : 5;
        Operator op(run, {kA, kB, kC});
        EXPECT_EQ(run.Go(), same ? kExitOk : kExitUsage);
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), same ? 3u : 1u);
        EXPECT_EQ(Has(run.Records()[0], "\"step\":\"file-user-id\""), !same) << run.Records()[0];
        if (!same) {
            EXPECT_EQ(run.library.ByHid(kA)->readOnly, readOnly);
            EXPECT_EQ(run.library.ByHid(kB), nullptr) << "the next dongle is never asked for";
            EXPECT_TRUE(Has(run.host.console.err, Said(Msg::WrongFile))) << run.host.console.err;
        }
    }
}

// Operators quicker than a poll, as plugging scripts.
struct QuickCase {
    const char* name;
    std::vector<Op> steps;
    std::vector<const char*> hids;  // the records' hardware ids, in order
    const char* said;               // a message the operator must have seen, or ""
};

class QuickOperator : public ::testing::TestWithParam<QuickCase> {};

TEST_P(QuickOperator, IsFollowed) {
    const QuickCase& c = GetParam();
    Series run;
    run.plan.count = static_cast<int>(c.hids.size());
    run.library.Add(kA);
    run.library.operatorSteps = c.steps;
    run.plan.timeoutSeconds = 30;
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), c.hids.size());
    for (size_t i = 0; i < c.hids.size(); ++i)
        EXPECT_TRUE(Has(run.Records()[i], std::string("\"hidHex\":\"") + c.hids[i] + "\"")) << run.Records()[i];
    EXPECT_TRUE(Has(run.host.console.err, c.said)) << run.host.console.err;
}

std::vector<Op> Idle(int sleeps) { return std::vector<Op>(sleeps, Op{Op::Nothing}); }
std::vector<Op> Then(std::vector<Op> a, const std::vector<Op>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The dongle just provisioned comes back: it is sent away, the next one is taken.
std::vector<Op> SameDongleBack() {
    return Then(MainRoad(kA), {{Op::Attach, kA}, {Op::Detach, kA}, {Op::Attach, kB}, {Op::Detach, kB}, {Op::Attach, kB}});
}

// The next dongle in place of the last within one poll: noticed because no
// attached dongle is a finished one any more.
std::vector<Op> SwapNoPollSaw() {
    std::vector<Op> steps = {{Op::Detach, kA}, {Op::Attach, kA}, {Op::Swap, kA, kB}};
    steps = Then(steps, Idle(9));
    return Then(steps, {{Op::Detach, kB}, {Op::Attach, kB}});
}

INSTANTIATE_TEST_SUITE_P(
    Plugging, QuickOperator,
    ::testing::Values(
        // Out and in within one poll: the new UID answering counts as the re-plug.
        QuickCase{"ReplugNoPollSaw", {{Op::Replug, kA}}, {"2b000001"}, "Pull the dongle out"},
        QuickCase{"SameDongleBackIsRefused", SameDongleBack(), {"2b000001", "2b000002"}, "already finished"},
        QuickCase{"SwapNoPollSaw", SwapNoPollSaw(), {"2b000001", "2b000002"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The faults of a loop that tells dongles apart by the value the library's
// open fills: with 0 for every dongle the line stalls after the first; with a
// new value at every call, a done dongle left in for 3 s is taken up again.
TEST(Provision, TheValueTheOpenFillsDecidesNothing) {
    for (auto fill : {LibraryChoices::Fill::Zero, LibraryChoices::Fill::NewEachCall}) {
        for (int leave : {1, 30}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(fill)) + " left in for " + std::to_string(leave) + " polls");
            Series run;
            run.library.choices.fill = fill;
            run.plan.count = 3;
            Operator op(run, {kA, kB, kC});
            op.leave = leave;
            EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
            ExpectClean(run);
            EXPECT_EQ(run.Records().size(), 3u) << run.host.console.err;
            for (uint32_t hid : {kA, kB, kC}) ExpectFinished(run.library.ByHid(hid), false);
            EXPECT_TRUE(Has(run.host.console.err, "3 provisioned, 0 failed")) << run.host.console.err;
        }
    }
}

// Any finished dongle that comes back, not only the last, is sent away with no
// record and no count, whatever value the library fills.
TEST(Provision, EveryFinishedDongleThatComesBackIsKnown) {
    for (auto fill : {LibraryChoices::Fill::PerDongle, LibraryChoices::Fill::Zero, LibraryChoices::Fill::NewEachCall}) {
        Series run;
        run.library.choices.fill = fill;
        run.plan.count = 3;
        Operator op(run, {kA, kB, kA, kB, kC});
        EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 3u);
        EXPECT_EQ(Times(run.host.console.err, kAlreadyDone), 2u) << run.host.console.err;
        EXPECT_EQ(run.library.Count(DongleEntry::Write), 3 * (kBlockCount + 1));
        EXPECT_TRUE(Has(run.host.console.err, "3 provisioned, 0 failed"));
        ExpectFinished(run.library.ByHid(kC), false);
    }
}

// The operator for a dongle A that the tool sends away with `told`: A goes out,
// a fresh dongle B comes in and is re-plugged once its new UID is pending.
void SendAwayThenProvisionB(Series& run, Msg told) {
    run.host.clock.onSleep = [&run, told](int) {
        if (run.library.ByHid(kA)->attached && Told(run, told))
            run.library.Plug(kA, false);
        else if (Told(run, Msg::WaitNext) && !run.library.ByHid(kB))
            run.library.Plug(kB, true);
        else if (Told(run, Msg::PullAndPlug) && run.library.ByHid(kB)->pending)
            run.library.Plug(kB, false), run.library.Plug(kB, true);
    };
}

// A dongle finished by an earlier run with the same file is known by the UID
// that run logged; the sequence goes on from that log's last record.
TEST(Provision, ADongleFinishedByAnEarlierRunIsKnown) {
    Series run;
    auto& finished = run.library.Add(kA);
    finished.uid = PlanUid();
    for (int block = 0; block < kBlockCount; ++block)
        std::memcpy(finished.blocks[block], run.plan.blocks[block].data(), kBlockBytes);
    run.plan.loggedUid = PlanUid();
    run.plan.lastSeq = 41;
    run.plan.count = 1;
    SendAwayThenProvisionB(run, Msg::AlreadyDone);
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 1u);
    EXPECT_TRUE(Has(run.Records()[0], "{\"seq\":42,")) << run.Records()[0];
    EXPECT_TRUE(Has(run.Records()[0], "\"hidHex\":\"2b000002\"")) << run.Records()[0];
}

// A dongle that answers the series' UID but cannot be read may be a finished
// one: it is not written over; the operator puts it aside and the series goes
// on with the next dongle.
TEST(Provision, ADongleThatAnswersTheUidButCannotBeReadIsNotWrittenOver) {
    Series run;
    auto& unreadable = run.library.Add(kA);
    unreadable.uid = PlanUid();
    run.plan.loggedUid = PlanUid();
    run.plan.count = 1;
    // Read once more after a failure, it fails again.
    run.library.calls = {{DongleEntry::Read, 1, CallScript::Answer, kFail}, {DongleEntry::Read, 2, CallScript::Answer, kFail}};
    SendAwayThenProvisionB(run, Msg::Unreadable);
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 1u);
    EXPECT_TRUE(Has(run.Records()[0], "\"hidHex\":\"2b000002\"")) << run.Records()[0];
    for (int block = 0; block < kBlockCount; ++block)
        EXPECT_EQ(run.library.ByHid(kA)->blocks[block][0], '\0') << "block " << block << " written over";
}

// At the re-plug a blank dongle is plugged in instead of the one in hand: the
// operator is told at once, and the one in hand passes once it is back; the
// blank one is never written.
TEST(Provision, ABlankDonglePluggedAtTheReplugIsNamedAndTheOneInHandStillPasses) {
    Series run;
    run.library.Add(kA);
    const std::string other = Said(Msg::NotInHandOther);
    run.host.clock.onSleep = [&](int) {
        ScriptedLibrary::Dongle* blank = run.library.ByHid(kD);
        const bool inHandIn = run.library.ByHid(kA)->attached;
        if (Told(run, Msg::Remove)) {
            run.library.Plug(kA, false);
        } else if (Told(run, Msg::PullAndPlug) && inHandIn && !blank) {
            run.library.Plug(kA, false);
            run.library.Add(kD);
        } else if (Told(run, Msg::NotInHandOther) && blank && blank->attached) {
            run.library.Plug(kD, false);
        } else if (Told(run, Msg::NotInHandOther) && !inHandIn) {
            run.library.Plug(kA, true);
        }
    };
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    EXPECT_EQ(Times(run.host.console.err, other), 1u) << run.host.console.err;
    ASSERT_EQ(run.Records().size(), 1u);
    EXPECT_TRUE(Has(run.Records()[0], "\"hidHex\":\"2b000001\"")) << run.Records()[0];
    EXPECT_TRUE(Has(run.Records()[0], "\"result\":\"ok\"")) << run.Records()[0];
    for (int block = 0; block < kBlockCount; ++block) EXPECT_EQ(run.library.ByHid(kD)->blocks[block][0], '\0');
}

// A failed record lists what each block was written with: nothing where
// nothing was written, the take-up's mark in block 4 until it is finished.
TEST(Provision, AFailedRecordListsOnlyWhatWasWritten) {
    Series run;
    run.library.Add(kA);
    run.library.calls = {{DongleEntry::Write, 2, S::Answer, kFail}};
    StopAtRemoval(run);
    EXPECT_EQ(run.Go(), kExitFailed);
    ASSERT_EQ(run.Records().size(), 1u);
    const std::string& record = run.Records()[0];
    const std::string fileBlock0 =
        CodeHex(static_cast<int32_t>(Crc32(std::string_view(run.plan.blocks[0].data(), kBlockBytes))));
    // Block 0 was tried (it may hold anything now), blocks 1-3 were not; block 4 holds the mark.
    EXPECT_TRUE(Has(record, "\"blockCrc32\":[\"" + fileBlock0 + "\",null,null,null,\"")) << record;
    const std::string fileBlock4 =
        CodeHex(static_cast<int32_t>(Crc32(std::string_view(run.plan.blocks[4].data(), kBlockBytes))));
    EXPECT_FALSE(Has(record, fileBlock4)) << record;
}

// At the re-plug a finished dongle is plugged in instead of the one in hand:
// it answers the new UID, but it is not the one in hand, which passes only
// once it is back.
TEST(Provision, AFinishedDonglePluggedAtTheReplugDoesNotPassForTheOneInHand) {
    Series run;
    run.plan.count = 2;
    Operator op(run, {kA, kB});
    op.wrongAtReplug = 1;
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    EXPECT_TRUE(Has(run.host.console.err, kNotInHand)) << run.host.console.err;
    ASSERT_EQ(run.Records().size(), 2u);
    // Had it passed while the finished one was in, its new UID would still be pending.
    ExpectFinished(run.library.ByHid(kB), false);
}

TEST(Provision, AFailedDongleMayBeTriedAgain) {
    Series run;
    run.plan.count = 1;  // one good dongle
    run.library.Add(kA);
    run.library.calls = {{DongleEntry::Write, 1, S::Answer, kFail}};
    run.library.operatorSteps = {{Op::Detach, kA}, {Op::Attach, kA}, {Op::Detach, kA}, {Op::Attach, kA}};
    EXPECT_EQ(run.Go(), kExitFailed);
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 2u);
    EXPECT_TRUE(Has(run.Records()[0], "\"result\":\"failed\""));
    EXPECT_TRUE(Has(run.Records()[1], "\"hidHex\":\"2b000001\""));
    EXPECT_TRUE(Has(run.Records()[1], "\"result\":\"ok\""));
    EXPECT_TRUE(Has(run.host.console.err, "1 provisioned, 1 failed"));
}

// A dongle interrupted at the re-plug holds its take-up's mark, not the file's
// block: it is never taken for a finished one, and it can be done again.
TEST(Provision, ADongleInterruptedAtTheReplugIsTakenUpAgain) {
    Series run;
    run.plan.count = 1;
    run.plan.protect = ProtectMode::ReadOnly;
    run.plan.timeoutSeconds = 5;
    run.library.Add(kA);
    // Nobody re-plugs the first time: pulled after the time-out, plugged in again.
    int replugs = 0;
    run.host.clock.onSleep = [&](int) {
        if (Told(run, Msg::PullAndPlug) == 2 && replugs == 0) run.library.Plug(kA, false), ++replugs;
        else if (replugs == 1) run.library.Plug(kA, true), ++replugs;
        else if (Told(run, Msg::RemoveFailed) && run.library.ByHid(kA)->attached && replugs == 0)
            run.library.Plug(kA, false);
        else if (Told(run, Msg::WaitNext) && !run.library.ByHid(kA)->attached && replugs == 0)
            run.library.Plug(kA, true);
    };
    // Done again in the same run, the failed dongle is no longer to be put aside.
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 2u) << run.host.console.err;
    EXPECT_TRUE(Has(run.Records()[0], "\"reason\":\"not plugged in again in time\"")) << run.Records()[0];
    EXPECT_TRUE(Has(run.Records()[1], "\"result\":\"ok\"")) << run.Records()[1];
    EXPECT_TRUE(Has(run.Records()[1], "\"redoes\":1,")) << run.Records()[1];
    EXPECT_FALSE(Has(run.host.console.err, Said(Msg::FailedListHeading))) << run.host.console.err;
    EXPECT_FALSE(Has(run.host.console.err, kAlreadyDone));
    ExpectFinished(run.library.ByHid(kA), true);
}

TEST(Provision, TimeOuts) {
    {
        Series run;  // nobody plugs anything in
        run.plan.timeoutSeconds = 1;
        EXPECT_EQ(run.Go(), kExitNoDongle);
        EXPECT_TRUE(run.Records().empty());
        EXPECT_LE(run.host.clock.sleeps, 11);
    }
    {
        // Nobody re-plugs the first dongle: it fails, the series goes on with
        // the next one, and the end says that a wait timed out.
        Series run;
        run.plan.timeoutSeconds = 5;
        run.plan.count = 1;
        Operator op(run, {kA, kB});
        op.acts.push_back([] {});
        run.library.Plug(kA, true);
        op.next = 1;
        op.inHand = kA;
        op.heard = 0;
        bool ignored = false;
        run.host.clock.onSleep = [&](int) {
            if (!ignored && Told(run, Msg::PullAndPlug)) {
                // The first request is not heard.
                op.heard = run.told.size();
                ignored = true;
            }
            op.Act();
        };
        // The count was reached; the dongle nobody re-plugged is still to be put aside.
        EXPECT_EQ(run.Go(), kExitFailed) << run.host.console.err;
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 2u) << run.host.console.err;
        EXPECT_TRUE(Has(run.Records()[0], "\"step\":\"replug\"")) << run.Records()[0];
        EXPECT_TRUE(Has(run.Records()[1], "\"hidHex\":\"2b000002\",")) << run.Records()[1];
        EXPECT_TRUE(Has(run.Records()[1], "\"result\":\"ok\"")) << run.Records()[1];
        // The end lists the dongle nobody re-plugged, with why.
        EXPECT_TRUE(Has(run.host.console.err, "  #1  2b000001  09:00:00  plugging again: not plugged in again in time"))
            << run.host.console.err;
    }
}

// The count of dongles blinks to 0 during the re-plug wait without a real
// re-plug; the operator re-plugs a second later.
TEST(Provision, ABlinkOfTheDongleCountDoesNotFailTheDongle) {
    Series run;
    run.library.Add(kA);
    run.library.calls = {{DongleEntry::Find, 2, S::Answer, 0}, {DongleEntry::Find, 3, S::Answer, 0}};
    run.library.operatorSteps = Then(Idle(12), {{Op::Detach, kA}, {Op::Attach, kA}});
    EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 1u);
    EXPECT_TRUE(Has(run.Records()[0], "\"result\":\"ok\"")) << run.Records()[0];
}

TEST(Provision, CtrlCFinishesTheDongleInHandAndASecondAbandonsIt) {
    {
        Series run;  // while waiting for the first dongle: nothing to log
        run.plan.count = 0;
        run.host.clock.onSleep = [&](int n) { run.host.stop.set = n == 3; };
        EXPECT_EQ(run.Go(), kExitOk);
        EXPECT_TRUE(run.Records().empty());
        EXPECT_TRUE(Has(run.host.console.err, "0 provisioned, 0 failed"));
    }
    {
        // Once while waiting for the re-plug: the tool keeps waiting, says so,
        // and the dongle, re-plugged, passes; then the series ends.
        Series run;
        run.plan.count = 0;
        run.plan.protect = ProtectMode::ReadOnly;
        run.library.Add(kA);
        run.library.operatorSteps = Then(Idle(3), {{Op::Detach, kA}, {Op::Attach, kA}});
        run.host.clock.onSleep = [&](int n) {
            if (n == 2) run.host.stop.presses = 1;
        };
        EXPECT_EQ(run.Go(), kExitOk) << run.host.console.err;
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 1u);
        EXPECT_TRUE(Has(run.Records()[0], "\"result\":\"ok\"")) << run.Records()[0];
        EXPECT_EQ(Times(run.host.console.err, kStopOnce), 1u) << run.host.console.err;
        ExpectFinished(run.library.ByHid(kA), true);
    }
    {
        // Twice: the dongle in hand is abandoned with its record, still writable.
        Series run;
        run.plan.count = 0;
        run.plan.protect = ProtectMode::ReadOnly;
        run.library.Add(kA);
        run.host.clock.onSleep = [&](int n) { run.host.stop.presses = n >= 4 ? 2 : n >= 2 ? 1 : 0; };
        EXPECT_EQ(run.Go(), kExitFailed);
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 1u);
        EXPECT_TRUE(Has(run.Records()[0], "\"reason\":\"abandoned by a second Ctrl+C")) << run.Records()[0];
        EXPECT_FALSE(run.library.ByHid(kA)->readOnly);
        EXPECT_EQ(Times(run.host.console.err, kStopOnce), 1u) << run.host.console.err;
        EXPECT_TRUE(Has(run.host.console.err, Said(Msg::Abandoned) + "\nFAILED  #1  0 done  plugging again, put it aside\n"))
            << run.host.console.err;
    }
    {
        Series run;  // while the dongle is removed after success: the series ends there
        run.plan.count = 0;
        run.library.Add(kA);
        run.library.operatorSteps = MainRoad(kA);
        run.host.clock.onSleep = [&](int n) { run.host.stop.set = n == 3; };
        EXPECT_EQ(run.Go(), kExitOk);
        ASSERT_EQ(run.Records().size(), 1u);
        EXPECT_TRUE(Has(run.Records()[0], "\"result\":\"ok\""));
    }
}

// A series stopped before its count does not tell a script that it was done.
TEST(Provision, ASeriesStoppedBeforeItsCountIsNoSuccess) {
    for (bool json : {false, true}) {
        Series run;
        run.plan.count = 3;
        Operator op(run, {kA});
        run.host.clock.onSleep = [&](int) {
            op.Act();
            if (run.Records().size() == 1 && Told(run, Msg::WaitNext) == 2)
                run.host.stop.set = true;
        };
        EXPECT_EQ(run.Go(json), kExitNoDongle);
        EXPECT_FALSE(run.summary.Complete());
        if (json)
            EXPECT_TRUE(Has(run.host.console.out, "\"provisioned\":1,\"failed\":0,\"planned\":3,\"complete\":false,"))
                << run.host.console.out;
        else
            EXPECT_TRUE(Has(run.host.console.err, Said(Msg::EndedShort, {"1", "3"})))
                << run.host.console.err;
    }
}

TEST(Provision, ALogThatCannotBeWrittenStopsTheSeries) {
    Series run;
    run.plan.count = 2;
    run.library.Add(kA);
    run.library.operatorSteps = MainRoad(kA);
    run.host.log.failAt = 1;
    EXPECT_EQ(run.Go(), kExitFailed);
    ExpectClean(run);
    EXPECT_TRUE(run.summary.logFailed);
    EXPECT_EQ(run.library.Count(DongleEntry::GenUid), 1);
    // Not shown, not counted, and left unfinished: its mark is back in its last block.
    EXPECT_TRUE(run.screen.Results().empty());
    EXPECT_EQ(run.summary.provisioned, 0);
    EXPECT_EQ(run.summary.unrecorded, 1);
    EXPECT_NE(std::memcmp(run.library.ByHid(kA)->blocks[kBlockCount - 1], run.plan.blocks[kBlockCount - 1].data(),
                          kBlockBytes),
              0);
    EXPECT_TRUE(Has(run.host.console.err, Said(Msg::LogFailedInHand, {"1"}))) << run.host.console.err;
}

// A log on a full disk cannot take the next record: no dongle is touched.
TEST(Provision, ALogWithNoRoomForARecordTouchesNoDongle) {
    Series run;
    run.library.Add(kA);
    run.host.log.full = true;
    EXPECT_EQ(run.Go(), kExitFailed);
    EXPECT_TRUE(run.summary.logFailed);
    EXPECT_EQ(run.library.Count(DongleEntry::Open), 0);
    EXPECT_TRUE(Has(run.host.console.err, Said(Msg::LogFailed))) << run.host.console.err;
}

TEST(Provision, WaitsPollAtTheirIntervalAndNeverSpin) {
    Series run;
    run.plan.timeoutSeconds = 2;
    EXPECT_EQ(run.Go(), kExitNoDongle);
    // One find per poll, one sleep of the poll interval between two finds.
    EXPECT_EQ(run.library.Count(DongleEntry::Find), run.host.clock.sleeps + 1);
    EXPECT_GE(run.host.clock.sleeps, 19);
}

TEST(Provision, JsonPrintsOneObjectPerLineWithTheTimeAndWhatIsAwaited) {
    Series run;
    run.library.Add(kA);
    run.library.operatorSteps = MainRoad(kA);
    run.Go(true);
    const std::string& out = run.host.console.out;
    EXPECT_TRUE(run.host.console.err.empty()) << run.host.console.err;
    EXPECT_TRUE(run.screen.lines.empty() && run.screen.titles.empty() && run.screen.beeps == 0);
    size_t lines = 0;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        EXPECT_EQ(out[start], '{') << out.substr(start, end - start);
        EXPECT_EQ(out[end - 1], '}') << out.substr(start, end - start);
    }
    EXPECT_GE(lines, 3u);
    EXPECT_TRUE(Has(out, "{\"event\":\"waiting\",\"time\":\"2026-01-01T00:00:00Z\",\"awaiting\":\"replug\","))
        << out;
    EXPECT_TRUE(Has(out, "{\"event\":\"replug\",\"time\":\"2026-01-01T00:00:00Z\",\"seq\":1,\"uid\":" +
                             std::to_string(PlanUid()) + ","))
        << out;
    EXPECT_TRUE(Has(out, "{\"event\":\"dongle\",\"seq\":1,"));
    EXPECT_TRUE(Has(out, "\"provisioned\":1,\"failed\":0,\"planned\":1,\"complete\":true,")) << out;
}

// What the operator sees of a series of three good dongles with one failure
// among them: one short line per dongle, word first, the tally counting good
// dongles; the tally in the title; a beep per failure unless quiet; the CRCs
// and the hardware value only with --verbose; the failed dongle listed at the end.
TEST(ProvisionStation, OneShortLinePerDongleTheTallyInTheTitleAndABeepPerFailure) {
    for (bool quietAndVerbose : {false, true}) {
        SCOPED_TRACE(quietAndVerbose ? "quiet, verbose" : "plain");
        Series run;
        run.plan.count = 3;
        run.display.colour = true;
        run.display.quiet = quietAndVerbose;
        run.display.verbose = quietAndVerbose;
        // The first dongle takes six writes: the second fails at its first.
        run.library.calls = {{DongleEntry::Write, 7, S::Answer, kFail}};
        Operator op(run, {kA, kB, kC, kD});
        EXPECT_EQ(run.Go(), kExitFailed) << run.host.console.err;
        ExpectClean(run);

        const std::vector<std::string> expected = {"OK      #1  1 of 3  09:00:00",
                                                   "FAILED  #2  1 of 3  writing, put it aside",
                                                   "OK      #3  2 of 3  09:00:00", "OK      #4  3 of 3  09:00:00"};
        EXPECT_EQ(run.screen.Results(), expected) << run.host.console.err;
        for (const RecordingScreen::Written& line : run.screen.lines) {
            if (!line.IsResult()) {
                for (const Piece& piece : line.pieces) EXPECT_EQ(piece.colour, Colour::Plain) << piece.text;
                continue;
            }
            EXPECT_EQ(line.pieces[0].colour, line.pieces[0].text == "OK" ? Colour::Good : Colour::Bad);
            EXPECT_EQ(line.pieces[1].colour, Colour::Plain);
        }
        ASSERT_FALSE(run.screen.titles.empty());
        EXPECT_EQ(run.screen.titles.front(), "Veltor: 0 of 3 ok, 0 failed");
        EXPECT_EQ(run.screen.titles.back(), "Veltor: 3 of 3 ok, 1 failed");
        EXPECT_EQ(run.screen.beeps, quietAndVerbose ? 0 : 1);

        const std::string& err = run.host.console.err;
        const std::string crc = CodeHex(static_cast<int32_t>(Crc32(std::string_view(run.plan.blocks[0].data(), kBlockBytes))));
        EXPECT_EQ(Has(err, crc), quietAndVerbose) << err;
        EXPECT_EQ(Has(err, "    hid 2b000003  uid " + std::to_string(PlanUid()) + "  rw  crc32 " + crc), quietAndVerbose)
            << err;
        EXPECT_TRUE(Has(err, "\n3 provisioned, 1 failed\nFailed dongles (put aside):\n"
                             "  #2  2b000002  09:00:00  writing (block 4): the library failed (code fffffff9)\n"))
            << err;
        EXPECT_TRUE(run.host.console.out.empty()) << run.host.console.out;
    }
}

// With Korean chosen every line for people is Korean; the log stays English and UTC.
TEST(ProvisionStation, SpeaksTheChosenLanguage) {
    Series run;
    run.display.lang = Lang::Ko;
    run.library.Add(kA);
    run.library.operatorSteps = MainRoad(kA);
    EXPECT_EQ(run.Go(), kExitOk);
    const std::string& err = run.host.console.err;
    EXPECT_EQ(run.screen.Results(), std::vector<std::string>{"OK      #1  1개 중 1개  09:00:00"}) << err;
    for (Msg key : {Msg::Writing, Msg::PullAndPlug}) EXPECT_TRUE(Has(err, Text(Lang::Ko, key))) << err;
    EXPECT_TRUE(Has(err, "\n1개 완료, 0개 실패\n")) << err;
    EXPECT_EQ(run.screen.titles.back(), "Veltor: 1개 중 1개 완료, 0개 실패");
    for (const char* english : {"dongle", "Pull", "provisioned"}) EXPECT_FALSE(Has(err, english)) << err;
    EXPECT_TRUE(Has(run.Records()[0], "\"time\":\"2026-01-01T00:00:00Z\"")) << run.Records()[0];
}

// A series that stops early says why under its counts.
TEST(ProvisionStation, AWrongFileAndAShortSeriesAreSaidAtTheEnd) {
    Series run;
    run.plan.count = 2;
    run.plan.fileUserId = 5;
    Operator op(run, {kA, kB});
    EXPECT_EQ(run.Go(), kExitUsage);
    const std::string& err = run.host.console.err;
    EXPECT_EQ(run.screen.Results(), std::vector<std::string>{"FAILED  #1  0 of 2  User ID in file, put it aside"}) << err;
    EXPECT_TRUE(Has(err, "  #1  2b000001  09:00:00  User ID in file: the file's User ID 5 is not the new UID " +
                             std::to_string(PlanUid()) + "\n" + Said(Msg::WrongFile) + "\n" +
                             Said(Msg::EndedShort, {"0", "2"}) + "\n"))
        << err;
}

// What a new run learns from the log it appends to: the sequence goes on, and
// the UID of the same product with the same protection (a library may give a
// read-only dongle another UID), whether or not the file was saved with its
// user ID since (the product's CRC leaves the user ID out).
TEST(ReadLogHistory, TakesTheLastWholeRecordAndTheUidOfThisProduct) {
    const std::string ok7 = R"({"seq":7,"configCrc32":"aaaa0001","protect":"rw","uid":-5,"result":"ok"})";
    const std::string ok8other = R"({"seq":8,"configCrc32":"bbbb0002","protect":"rw","uid":9,"result":"ok"})";
    const std::string failed9 = R"({"seq":9,"configCrc32":"aaaa0001","protect":"rw","uid":11,"result":"failed"})";
    const std::string old3 = R"({"seq":3,"protect":"rw","uid":4,"result":"ok"})";  // before records named their file
    const std::string ro10 = R"({"seq":10,"configCrc32":"aaaa0001","protect":"ro","uid":12,"result":"ok"})";
    // Saved once more with its user ID: another file, the same product.
    const std::string resaved11 =
        R"({"seq":11,"configCrc32":"cccc0003","productCrc32":"pppp0001","protect":"rw","uid":-6,"result":"ok"})";
    const std::string otherProduct12 =
        R"({"seq":12,"configCrc32":"aaaa0001","productCrc32":"qqqq0002","protect":"rw","uid":13,"result":"ok"})";
    struct Case {
        const char* name;
        std::string log;
        int64_t lastSeq;
        std::optional<int32_t> uid;
        int skipped;
    };
    const Case cases[] = {
        {"Empty", "", 0, std::nullopt, 0},
        {"Whole", ok7 + "\n" + ok8other + "\n", 8, -5, 0},
        {"CutLastLine", ok7 + "\n" + failed9 + "\n" + ok8other.substr(0, 20), 9, -5, 1},
        {"NoLineEndAtTheEnd", ok7 + "\r\n" + ok8other, 8, -5, 0},
        {"FailedAndOtherFilesGiveNoUid", failed9 + "\n" + ok8other + "\n" + old3 + "\n", 3, std::nullopt, 0},
        {"LinesThatAreNoRecord", "hello\n[1]\n{\"seq\":\"x\"}\n\n" + ok7 + "\n", 7, -5, 3},
        {"ReadOnlyRunGivesNoUidToReadWrite", ok7 + "\n" + ro10 + "\n", 10, -5, 0},
        {"SameProductSavedWithItsUserId", ok7 + "\n" + resaved11 + "\n", 11, -6, 0},
        {"ProductCrcDecidesWhereItIsLogged", ok7 + "\n" + otherProduct12 + "\n", 12, -5, 0},
        // A numbered line that is no record this tool knows (a later tool's,
        // an edited one) still takes its number: the next run goes on after it.
        {"ANumberedLineThatIsNoRecordKeepsItsNumber", ok7 + "\n" + R"({"seq":13,"result":"redone"})" + "\n", 13, -5, 1},
    };
    for (const Case& c : cases) {
        const LogHistory history = ReadLogHistory(c.log, "pppp0001", "aaaa0001", ProtectMode::ReadWrite);
        EXPECT_EQ(history.lastSeq, c.lastSeq) << c.name;
        EXPECT_EQ(history.loggedUid, c.uid) << c.name;
        EXPECT_EQ(history.skippedLines, c.skipped) << c.name;
    }
    EXPECT_EQ(ReadLogHistory(ok7 + "\n" + ro10 + "\n", "pppp0001", "aaaa0001", ProtectMode::ReadOnly).loggedUid, 12);
}

// A record from a configuration file: the window's limits, nothing cut.
TEST(PlanFromRecord, RefusesWhatTheWindowWouldNotWrite) {
    struct Case {
        const char* name;
        std::function<void(ConfigRecord&)> edit;
        const char* reason;  // "" when accepted
    };
    const Case cases[] = {
        {"Good", [](ConfigRecord&) {}, ""},
        {"BlockFillsItsField", [](ConfigRecord& r) { std::memset(r.blockBytes[3], 'x', kBlockBufferSize); },
         "block 3: the text has 513 bytes"},
        {"BlockOf512", [](ConfigRecord& r) { std::memset(r.blockBytes[3], 'x', kBlockBytes); }, ""},
        {"NoSeed", [](ConfigRecord& r) { std::memset(r.seedBytes, 0, kSeedBytes); }, "no seed"},
        {"SeedOf64", [](ConfigRecord& r) { std::memset(r.seedBytes, 's', kSeedBytes); }, ""},
        {"UserIdNoNumber", [](ConfigRecord& r) { FillField(r.userIdBytes, "12abc"); }, "'12abc' is not a number"},
        {"UserIdNegative", [](ConfigRecord& r) { FillField(r.userIdBytes, "-2"); }, ""},
    };
    for (const Case& c : cases) {
        ConfigRecord record;
        ClearRecord(record);
        FillField(record.seedBytes, "seed");
        FillField(record.blockBytes[0], "first");
        c.edit(record);
        SeriesPlan plan;
        const std::optional<Words> why = PlanFromRecord(record, plan);
        const bool ok = !why;
        const std::string reason = why ? why->Text(Lang::En) : "";
        EXPECT_EQ(ok, *c.reason == '\0') << c.name << ": " << reason;
        EXPECT_TRUE(Has(reason, c.reason)) << c.name << ": " << reason;
        if (ok) {
            EXPECT_EQ(std::string(plan.blocks[0].data(), 6), std::string("first\0", 6)) << c.name;
            EXPECT_EQ(plan.seed[kSeedBytes], '\0') << c.name;
            // The record's fingerprint for the log: the whole record, seed included.
            EXPECT_EQ(plan.context.configCrc32.size(), 8u) << c.name;
            ConfigRecord other = record;
            other.seedBytes[0] ^= 1;
            SeriesPlan otherPlan;
            ASSERT_FALSE(PlanFromRecord(other, otherPlan)) << c.name;
            EXPECT_NE(otherPlan.context.configCrc32, plan.context.configCrc32) << c.name;
        }
    }
}

}  // namespace
