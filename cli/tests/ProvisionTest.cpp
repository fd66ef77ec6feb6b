// The production loop against a scripted library: the operator's plugging and
// the library's answers are data, one table row per situation.

#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedLibrary.h"
#include "cli/Provision.h"

namespace {

constexpr uint32_t kA = 0x2b000001;
constexpr uint32_t kB = 0x2b000002;
constexpr int32_t kFail = -7;

using Op = OperatorStep;

ProvisionPlan TestPlan() {
    ProvisionPlan plan;
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = "block " + std::to_string(block) + " text";
        std::memcpy(plan.blocks[block].data(), text.data(), text.size());
    }
    std::memcpy(plan.seed.data(), "product seed", 12);
    plan.count = 1;
    // On the scripted clock: a run that goes wrong ends instead of waiting forever.
    plan.timeoutSeconds = 60;
    return plan;
}

int32_t PlanUid() { return ScriptedLibrary::UidOf(TestPlan().seed.data()); }

// The plugging of one dongle provisioned on the main road: the re-plug after
// the UID, then its removal.
std::vector<Op> MainRoad(uint32_t hid) {
    return {{Op::Detach, hid}, {Op::Attach, hid}, {Op::Detach, hid}};
}

struct Series {
    ScriptedLibrary library;
    ScriptedHost host{library};
    ProvisionPlan plan = TestPlan();
    ProvisionSummary summary;

    int Go() {
        summary = Provision(library, plan, host.host, host.log, false);
        return ExitCodeOf(summary);
    }
    const std::vector<std::string>& Records() const { return host.log.lines; }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Checked after every run: nothing left open, nothing used after its close.
void ExpectClean(const Series& run) {
    EXPECT_EQ(run.library.OpenHandles(), 0);
    for (const std::string& call : run.library.trace) EXPECT_FALSE(Has(call, "=-301989856")) << call;
}

TEST(Provision, TwoDonglesOnTheMainRoad) {
    Series run;
    run.plan.count = 2;
    run.library.Add(kA);
    run.library.operatorSteps = {{Op::Detach, kA}, {Op::Attach, kA}, {Op::Detach, kA},
                                 {Op::Attach, kB}, {Op::Detach, kB}, {Op::Attach, kB}};
    EXPECT_EQ(run.Go(), kExitOk);
    ExpectClean(run);

    ASSERT_EQ(run.Records().size(), 2u);
    const std::string uid = std::to_string(PlanUid());
    const char* hids[] = {"\"hidHex\":\"2b000001\"", "\"hidHex\":\"2b000002\""};
    for (int i = 0; i < 2; ++i) {
        const std::string& record = run.Records()[i];
        EXPECT_TRUE(Has(record, "{\"seq\":" + std::to_string(i + 1) + ",\"time\":\"2026-01-01T00:00:00Z\""))
            << record;
        EXPECT_TRUE(Has(record, hids[i])) << record;
        EXPECT_TRUE(Has(record, "\"uid\":" + uid + ",\"protect\":\"rw\"")) << record;
        EXPECT_TRUE(Has(record, "\"result\":\"ok\",\"seconds\":")) << record;
    }
    // The record carries the CRC-32 of each block as written (512 bytes, zero-padded).
    EXPECT_TRUE(Has(run.Records()[0], "\"blockCrc32\":[\"")) << run.Records()[0];
    for (uint32_t hid : {kA, kB}) {
        const auto* dongle = run.library.ByHid(hid);
        EXPECT_EQ(dongle->uid, PlanUid());
        EXPECT_STREQ(dongle->blocks[4], "block 4 text");
    }
    EXPECT_TRUE(Has(run.host.console.out, "2 provisioned, 0 failed"));
}

// One row: what goes wrong, and what the one record of the dongle says.
struct FailureCase {
    const char* name;
    std::vector<CallScript> calls;
    const char* result;  // expected parts of the record
    const char* step;
    std::string block;
    std::string code;
};

class ProvisionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ProvisionFailure, EndsTheDongleWithARecordThatNamesIt) {
    const FailureCase& c = GetParam();
    Series run;
    run.library.Add(kA);
    run.library.calls = c.calls;
    run.library.operatorSteps = MainRoad(kA);
    const int exitCode = run.Go();
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 1u);
    const std::string& record = run.Records()[0];
    EXPECT_TRUE(Has(record, std::string("\"result\":\"") + c.result + "\"")) << record;
    if (std::string(c.result) == "failed") {
        EXPECT_EQ(exitCode, kExitFailed);
        EXPECT_TRUE(Has(record, std::string("\"step\":\"") + c.step + "\",\"block\":" + c.block +
                                    ",\"code\":" + c.code))
            << record;
        EXPECT_TRUE(Has(run.host.console.out, "0 provisioned, 1 failed"));
    } else {
        EXPECT_EQ(exitCode, kExitOk);
    }
}

using S = CallScript;
const int32_t kGone = kCodeDongleGone;
INSTANTIATE_TEST_SUITE_P(
    Steps, ProvisionFailure,
    ::testing::Values(
        FailureCase{"OpenFails", {{DongleEntry::Open, 1, S::Answer, kFail}}, "failed", "open", "null", "-7"},
        FailureCase{"WriteFails", {{DongleEntry::Write, 3, S::Answer, kFail}}, "failed", "write", "2", "-7"},
        FailureCase{"ReadBackFails", {{DongleEntry::Read, 4, S::Answer, kFail}}, "failed", "read-back", "3", "-7"},
        FailureCase{"GenUidFails", {{DongleEntry::GenUid, 1, S::Answer, kFail}}, "failed", "generate-uid", "null",
                    "-7"},
        // Open 2 is the look for a quick re-plug, which fails until the re-plug.
        FailureCase{"ReopenFails", {{DongleEntry::Open, 3, S::Answer, kFail}}, "failed", "reopen", "null", "-7"},
        FailureCase{"ReadAfterReplugFails", {{DongleEntry::Read, 8, S::Answer, kFail}}, "failed",
                    "read-after-replug", "2", "-7"},
        FailureCase{"DifferenceOnReadBack", {{DongleEntry::Read, 2, S::CorruptRead}}, "failed", "read-back", "1",
                    "null"},
        FailureCase{"DifferenceAfterReplug", {{DongleEntry::Read, 9, S::CorruptRead}}, "failed",
                    "read-after-replug", "3", "null"},
        FailureCase{"PulledWhileWriting", {{DongleEntry::Write, 2, S::PullAfter}}, "failed", "write", "2",
                    std::to_string(kGone)},
        FailureCase{"PulledBeforeGenUid", {{DongleEntry::GenUid, 1, S::PullBefore}}, "failed", "generate-uid", "null",
                    std::to_string(kGone)},
        FailureCase{"PulledWhileReadingAfterReplug", {{DongleEntry::Read, 6, S::PullAfter}}, "failed",
                    "read-after-replug", "1", std::to_string(kGone)},
        FailureCase{"UidDoesNotTakeEffect", {{DongleEntry::GenUid, 1, S::NoUidChange}}, "failed", "reopen", "null",
                    std::to_string(kCodeUidNotFound)},
        // A failing close is ignored, as in the window; a failing find is waited out.
        FailureCase{"CloseFails", {{DongleEntry::Close, 1, S::Answer, kFail}}, "ok", "", "", ""},
        FailureCase{"FindFailsWhileWaiting", {{DongleEntry::Find, 3, S::Answer, kFail}}, "ok", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every call of the main road, made to fail in turn: the dongle ends with one
// whole record, every handle is closed, and a failure carries the call's code.
TEST(Provision, AFailureAtEveryCallLeavesOneRecordAndNothingOpen) {
    Series clean;
    clean.library.Add(kA);
    clean.library.operatorSteps = MainRoad(kA);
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
        // An operator who re-plugs when asked, however many polls the failure took.
        int plugged = 0;
        run.host.clock.onSleep = [&](int) {
            if (Has(run.host.console.err, "re-plug the dongle now") && plugged < 2) run.library.Plug(kA, plugged++ == 1);
        };
        const int exitCode = run.Go();
        SCOPED_TRACE(call + " #" + std::to_string(nth));
        ExpectClean(run);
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

TEST(Provision, TwoDonglesAttachedAreAskedAboutOnceThenTheOneLeftIsProvisioned) {
    Series run;
    run.library.Add(kA);
    run.library.Add(kB);
    run.library.operatorSteps = {{Op::Nothing}, {Op::Nothing}, {Op::Detach, kB}, {Op::Detach, kA}, {Op::Attach, kA}};
    EXPECT_EQ(run.Go(), kExitOk);
    ExpectClean(run);
    EXPECT_EQ(run.library.Count(DongleEntry::Write), kBlockCount);
    size_t said = 0;
    for (size_t at = 0; (at = run.host.console.err.find("unplug all but one", at)) != std::string::npos; ++at) ++said;
    EXPECT_EQ(said, 1u) << run.host.console.err;
    ASSERT_EQ(run.Records().size(), 1u);
    EXPECT_TRUE(Has(run.Records()[0], "\"hidHex\":\"2b000001\""));
    EXPECT_FALSE(Has(run.library.trace.front(), "Open")) << "nothing is opened while two are attached";
}

TEST(Provision, TheFilesUserIdMustBeTheGeneratedUid) {
    for (bool same : {true, false}) {
        Series run;
        run.library.Add(kA);
        run.library.operatorSteps = MainRoad(kA);
        run.plan.fileUserId = same ? PlanUid() : 5;
        EXPECT_EQ(run.Go(), same ? kExitOk : kExitFailed);
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 1u);
        EXPECT_EQ(Has(run.Records()[0], "\"step\":\"file-user-id\""), !same) << run.Records()[0];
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

// The next dongle in place of the last within one poll: noticed by its hardware id.
std::vector<Op> SwapNoPollSaw() {
    std::vector<Op> steps = {{Op::Detach, kA}, {Op::Attach, kA}, {Op::Swap, kA, kB}};
    steps = Then(steps, Idle(9));
    return Then(steps, {{Op::Detach, kB}, {Op::Attach, kB}});
}

INSTANTIATE_TEST_SUITE_P(
    Plugging, QuickOperator,
    ::testing::Values(
        // Out and in within one poll: the new UID answering counts as the re-plug.
        QuickCase{"ReplugNoPollSaw", {{Op::Replug, kA}}, {"2b000001"}, "re-plug"},
        QuickCase{"SameDongleBackIsRefused", SameDongleBack(), {"2b000001", "2b000002"}, "was just provisioned"},
        QuickCase{"SwapNoPollSaw", SwapNoPollSaw(), {"2b000001", "2b000002"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Provision, AFailedDongleMayBeTriedAgain) {
    Series run;
    run.plan.count = 2;
    run.library.Add(kA);
    run.library.calls = {{DongleEntry::Write, 1, S::Answer, kFail}};
    run.library.operatorSteps = {{Op::Detach, kA}, {Op::Attach, kA}, {Op::Detach, kA}, {Op::Attach, kA}};
    EXPECT_EQ(run.Go(), kExitFailed);
    ExpectClean(run);
    ASSERT_EQ(run.Records().size(), 2u);
    EXPECT_TRUE(Has(run.Records()[0], "\"result\":\"failed\""));
    EXPECT_TRUE(Has(run.Records()[1], "\"hidHex\":\"2b000001\""));
    EXPECT_TRUE(Has(run.Records()[1], "\"result\":\"ok\""));
    EXPECT_TRUE(Has(run.host.console.out, "1 provisioned, 1 failed"));
}

TEST(Provision, TimeOutsEndTheSeries) {
    {
        Series run;  // nobody plugs anything in
        run.plan.timeoutSeconds = 1;
        EXPECT_EQ(run.Go(), kExitNoDongle);
        EXPECT_TRUE(run.Records().empty());
        EXPECT_LE(run.host.clock.sleeps, 11);
    }
    {
        Series run;  // nobody re-plugs: the dongle in hand fails
        run.plan.timeoutSeconds = 1;
        run.library.Add(kA);
        EXPECT_EQ(run.Go(), kExitFailed);
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 1u);
        EXPECT_TRUE(Has(run.Records()[0], "\"step\":\"replug\"")) << run.Records()[0];
    }
}

TEST(Provision, CtrlCFinishesOrFailsTheDongleInHand) {
    {
        Series run;  // while waiting for the first dongle: nothing to log
        run.plan.count = 0;
        run.host.clock.onSleep = [&](int n) { run.host.stop.set = n == 3; };
        EXPECT_EQ(run.Go(), kExitOk);
        EXPECT_TRUE(run.Records().empty());
        EXPECT_TRUE(Has(run.host.console.out, "0 provisioned, 0 failed"));
    }
    {
        Series run;  // while waiting for the re-plug: the dongle fails, with its record
        run.plan.count = 0;
        run.library.Add(kA);
        run.host.clock.onSleep = [&](int n) { run.host.stop.set = n == 2; };
        EXPECT_EQ(run.Go(), kExitFailed);
        ExpectClean(run);
        ASSERT_EQ(run.Records().size(), 1u);
        EXPECT_TRUE(Has(run.Records()[0], "\"reason\":\"stopped before the re-plug\"")) << run.Records()[0];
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
    EXPECT_TRUE(Has(run.host.console.err, "the log could not be written"));
}

TEST(Provision, WaitsPollAtTheirIntervalAndNeverSpin) {
    Series run;
    run.plan.timeoutSeconds = 2;
    EXPECT_EQ(run.Go(), kExitNoDongle);
    // One find per poll, one sleep of the poll interval between two finds.
    EXPECT_EQ(run.library.Count(DongleEntry::Find), run.host.clock.sleeps + 1);
    EXPECT_GE(run.host.clock.sleeps, 19);
}

TEST(Provision, JsonPrintsOneObjectPerLine) {
    Series run;
    run.library.Add(kA);
    run.library.operatorSteps = MainRoad(kA);
    run.summary = Provision(run.library, run.plan, run.host.host, run.host.log, true);
    const std::string& out = run.host.console.out;
    EXPECT_TRUE(run.host.console.err.empty()) << run.host.console.err;
    size_t lines = 0;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1, ++lines) {
        EXPECT_EQ(out[start], '{') << out.substr(start, end - start);
        EXPECT_EQ(out[end - 1], '}') << out.substr(start, end - start);
    }
    EXPECT_GE(lines, 3u);
    EXPECT_TRUE(Has(out, "{\"event\":\"dongle\",\"seq\":1,"));
    EXPECT_TRUE(Has(out, "{\"event\":\"summary\",\"provisioned\":1,\"failed\":0,"));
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
        ProvisionPlan plan;
        std::string reason;
        const bool ok = PlanFromRecord(record, plan, reason);
        EXPECT_EQ(ok, *c.reason == '\0') << c.name << ": " << reason;
        EXPECT_TRUE(Has(reason, c.reason)) << c.name << ": " << reason;
        if (ok) {
            EXPECT_EQ(std::string(plan.blocks[0].data(), 6), std::string("first\0", 6)) << c.name;
            EXPECT_EQ(plan.seed[kSeedBytes], '\0') << c.name;
        }
    }
}

}  // namespace
