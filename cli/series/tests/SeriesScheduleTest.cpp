// Fixed schedules over the model of dongles, each named by the fault it
// showed or must not show, replayed deterministically with every promise
// checked. A row's own expectations say what the schedule is about beyond the
// promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>

#include "SeriesCase.h"

namespace {

using L = LibraryChoice;

struct Row {
    const char* name;
    SeriesCase schedule;
    std::function<void(const CaseOutcome&)> expect;
};

RunChoice Rw(int count = 1) { return RunChoice{.protect = ProtectMode::ReadWrite, .count = count}; }
RunChoice Ro(int count = 1) { return RunChoice{.protect = ProtectMode::ReadOnly, .count = count}; }
RunChoice With(RunChoice run, const std::function<void(RunChoice&)>& change) {
    change(run);
    return run;
}
const std::vector<DongleStart> kBlanks(4, DongleStart::Blank);

Slip At(Anchor anchor, int nth, int calls, Act act, int which = 0) { return Slip{{anchor, nth, calls}, act, which}; }
Fault FaultAt(Anchor anchor, int nth, int calls, CallFault kind) { return Fault{{anchor, nth, calls}, kind}; }

bool Said(const RunOutcome& run, Msg key) { return std::count(run.notices.begin(), run.notices.end(), key) > 0; }
bool Finished(const ModelDongle& d, const CaseOutcome& outcome, ProtectMode protect) {
    const SeriesPlan& plan = ProductPlan();
    const int32_t uid = protect == ProtectMode::ReadOnly ? outcome.uidRo : outcome.uidRw;
    return d.blocks == plan.blocks && d.pending.value_or(d.uid) == uid && (protect == ProtectMode::ReadWrite || d.readOnly);
}
int ReadOnlyDongles(const CaseOutcome& outcome) {
    return static_cast<int>(std::count_if(outcome.dongles.begin(), outcome.dongles.end(),
                                          [](const ModelDongle& d) { return d.readOnly; }));
}

const Row kRows[] = {
    // ---- what the property found ----
    {"PulledMidWriteIsToldItWasPulled",
     // The dongle in hand comes out right after its mark is written: the
     // next write fails, and the operator was once told to take out a dongle
     // that was no longer plugged in; now "the dongle you pulled out failed".
     {L{}, kBlanks, {With(Ro(), [](RunChoice& r) { r.faults = {FaultAt(Anchor::Writing, 1, 1, CallFault::DoneThenPulled)}; })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[0], Msg::AsidePulled));
         EXPECT_FALSE(Said(o.runs[0], Msg::RemoveFailed));
     }},
    {"InHandBesideFinishedAtReplugIsNotSaidPulled",
     // At the re-plug the dongle in hand stays in and a finished one is put
     // beside it; the open by the new UID finds the finished one, and after
     // the console is closed the failed dongle in hand was once said to be
     // pulled out; now every dongle is asked out, the failed one aside.
     {L{.fill = L::Fill::NewEachCall, .pick = L::Pick::Last},
      kBlanks,
      {With(Rw(), [](RunChoice& r) { r.leaveLastIn = false; }),
       With(Rw(), [](RunChoice& r) {
           r.userId = UserId::Right;
           r.log = LogChoice::Same;
           r.slips = {At(Anchor::Writing, 1, 1, Act::PlugDone), At(Anchor::PullAndPlug, 1, 1, Act::CloseConsole)};
       })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[1], Msg::NotTheOneInHand));
         EXPECT_FALSE(Said(o.runs[1], Msg::AsidePulled));
     }},
    {"BothPulledAfterLastPollIsNotToldToTakeOutAnother",
     // The same, with Find saying 1 for two: the operator pulls both out
     // after the poll that saw the finished one, and was once told to take
     // out another dongle when none was plugged in.
     {L{.fill = L::Fill::Zero, .findSaysOne = true},
      kBlanks,
      {Ro(), With(Ro(), [](RunChoice& r) {
           r.userId = UserId::Right;
           r.log = LogChoice::Same;
           r.slips = {At(Anchor::Writing, 1, 1, Act::PlugDone), At(Anchor::PullAndPlug, 1, 1, Act::CloseConsole)};
       })}},
     [](const CaseOutcome&) {}},
    {"InHandPulledBesideAnotherIsNotToldToTakeItOut",
     // Find says 1 for two: a second dongle stays in from a run ended by
     // Ctrl+C; at the re-plug the console is closed and the dongle in hand
     // pulled out. The tool once said "Take the dongle out and put it aside"
     // of a dongle no longer plugged in; it now looks at what is attached.
     {L{.findSaysOne = true},
      kBlanks,
      {With(Ro(), [](RunChoice& r) {
           r.leaveLastIn = true;
           r.slips = {At(Anchor::WaitNext, 1, 1, Act::PlugFresh), At(Anchor::WaitNext, 1, 1, Act::CtrlC)};
       }),
       With(Rw(), [](RunChoice& r) {
           r.userId = UserId::Right;
           r.slips = {At(Anchor::PullAndPlug, 1, 0, Act::CloseConsole), At(Anchor::PullAndPlug, 1, 0, Act::PullOne)};
       })}},
     [](const CaseOutcome& o) {
         ASSERT_EQ(o.runs.size(), 2u);
         EXPECT_FALSE(Said(o.runs[1], Msg::RemoveFailed));
         EXPECT_TRUE(Said(o.runs[1], Msg::AsideAmongOthers));
     }},
    {"FinishedLeftInNotRewrittenForWrongUserId",
     // A finished dongle left in for a run whose file holds a wrong user ID:
     // the UID the file names does not answer; the series once took it for
     // an unfinished one and wrote its mark over the file's last block. It
     // holds the file's blocks: it is sent aside untouched.
     {L{}, kBlanks,
      {With(Rw(), [](RunChoice& r) { r.leaveLastIn = true; }),
       With(Rw(), [](RunChoice& r) { r.userId = UserId::Wrong; })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[1], Msg::NotThisSeries));
         // The next, blank dongle shows the file wrong; the finished one has no record.
         const auto& dongles = o.runs[1].recordDongles;
         EXPECT_EQ(std::count(dongles.begin(), dongles.end(), 0), 0);
         EXPECT_TRUE(o.runs[1].summary.wrongFile);
     }},
    {"FinishedNotRewrittenWhenTheOpenByUidGlitches",
     // The same without a wrong file: the take-up's open by the series' UID
     // fails once; a finished dongle was once written again.
     {L{}, kBlanks,
      {With(Rw(), [](RunChoice& r) { r.leaveLastIn = true; }),
       With(Rw(), [](RunChoice& r) {
           r.log = LogChoice::Same;
           r.faults = {FaultAt(Anchor::RunStart, 1, 8, CallFault::Refuse)};
       })}},
     [](const CaseOutcome& o) { EXPECT_TRUE(Said(o.runs[1], Msg::NotThisSeries)); }},
    {"ReadOnlyDongleWithPendingUidInReadWriteSeries",
     // A library whose UID depends on the protect flag and answers after a
     // re-plug: the read-only series' last dongle, left in, still answers the
     // read/write UID until it is re-plugged. It is told finished in the
     // read/write run, and once re-plugged it is no finished dongle of that
     // run any more: its failed record is no fault (the checks judge a
     // dongle by what it is at each take-up).
     {L{.fill = L::Fill::Zero, .uidByProtect = true},
      {DongleStart::FinishedRo, DongleStart::Blank, DongleStart::Blank},
      {With(Ro(), [](RunChoice& r) {
           r.userId = UserId::Right;
           r.leaveLastIn = true;
       }),
       With(Rw(), [](RunChoice& r) {
           r.userId = UserId::Right;
           r.log = LogChoice::Same;
           r.reuseDone = true;
       })}},
     [](const CaseOutcome& o) { EXPECT_TRUE(Said(o.runs[1], Msg::AlreadyDone)); }},
    {"WrongUserIdInReadOnlySeriesLeavesOneFinishedDongleFailed",
     // A read-only series learns that the file's user ID is wrong only from
     // the read-only step: that one dongle is read-only with the seed's UID
     // and holds the file's blocks, and its record says the file is wrong.
     // No other dongle is touched: the series stops.
     {L{}, kBlanks, {With(Ro(3), [](RunChoice& r) { r.userId = UserId::Wrong; })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(o.runs[0].summary.wrongFile);
         EXPECT_EQ(o.runs[0].exitCode, 2);
         EXPECT_EQ(ReadOnlyDongles(o), 1);
         ASSERT_EQ(o.runs[0].records.size(), 1u);
         EXPECT_EQ(o.runs[0].records[0].step, Step::FileUserId);
     }},

    // ---- faults the series must no longer show ----
    {"LogOnFullDiskAtOkRecord",
     // The disk fills up right after the room for the first record was
     // made: that record still goes in, and the next take-up finds no room
     // and touches nothing.
     {L{}, kBlanks, {With(Rw(2), [](RunChoice& r) { r.diskFullAt = 2; })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].summary.provisioned, 1);
         EXPECT_TRUE(o.runs[0].summary.logFailed);
         EXPECT_EQ(o.runs[0].exitCode, 1);
         EXPECT_EQ(o.dongles[1].blocks, Blocks{});
     }},
    {"LogOnFullDiskBeforeAnyRecord",
     {L{}, kBlanks, {With(Ro(), [](RunChoice& r) { r.diskFullAt = 1; })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(o.runs[0].summary.logFailed);
         EXPECT_FALSE(Said(o.runs[0], Msg::Writing));
     }},
    {"ReadOnlyStepFailsAndTheDongleNeverLooksFinished",
     // The read-only UID is refused (call 21 after "writing" with a UID that
     // answers at once): the dongle fails, gets its mark back, and in the
     // next run it is done again, not sent away as finished.
     {L{.uidAtOnce = true}, kBlanks,
      {With(Ro(), [](RunChoice& r) { r.faults = {FaultAt(Anchor::Writing, 1, 21, CallFault::Refuse)}; }),
       With(Ro(), [](RunChoice& r) {
           r.log = LogChoice::Same;
           r.slips = {At(Anchor::RunStart, 1, 0, Act::PlugAside)};
       })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].records.at(0).step, Step::Protect);
         EXPECT_EQ(o.runs[0].recordDongles.at(0), 0);
         EXPECT_FALSE(Said(o.runs[1], Msg::AlreadyDone));
         EXPECT_EQ(o.runs[1].summary.provisioned, 1);
         EXPECT_EQ(o.runs[1].recordDongles.at(0), 0);
     }},
    {"LastDongleLeftInForNewLogWithoutUserId",
     {L{}, kBlanks, {With(Rw(), [](RunChoice& r) { r.leaveLastIn = true; }), Rw()}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[1], Msg::AlreadyDone));
         EXPECT_EQ(o.runs[1].summary.failed, 0);
         EXPECT_EQ(o.runs[1].recordDongles, std::vector<int>{1});
     }},
    {"LastReadOnlyDongleLeftInForNewLogWithoutUserId",
     {L{.uidByProtect = true}, kBlanks, {With(Ro(), [](RunChoice& r) { r.leaveLastIn = true; }), Ro()}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[1], Msg::AlreadyDone));
         EXPECT_EQ(o.runs[1].summary.failed, 0);
         EXPECT_EQ(o.runs[1].recordDongles, std::vector<int>{1});
     }},
    {"UidByProtectReadOnlySeriesWithoutUserId",
     {L{.uidByProtect = true}, kBlanks, {Ro(2)}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].summary.provisioned, 2);
         EXPECT_EQ(o.runs[0].exitCode, 0);
     }},
    {"UidByProtectReadOnlySeriesWithUserId",
     {L{.uidByProtect = true, .pick = L::Pick::Last}, kBlanks,
      {With(Ro(2), [](RunChoice& r) { r.userId = UserId::Right; })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].summary.provisioned, 2);
         EXPECT_EQ(o.runs[0].exitCode, 0);
     }},
    {"UidByProtectWrongFileMakesAtMostOneDongleReadOnly",
     {L{.uidAtOnce = true, .uidByProtect = true}, kBlanks,
      {With(Ro(3), [](RunChoice& r) { r.userId = UserId::Wrong; })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].exitCode, 2);
         EXPECT_LE(ReadOnlyDongles(o), 1);
     }},
    {"ReadWriteFinishedInLaterReadOnlySeries",
     // A trial batch, then production of the same product: the trial's
     // finished dongle is writable, so production does it again.
     {L{}, kBlanks,
      {With(Rw(), [](RunChoice& r) { r.leaveLastIn = true; }),
       With(Ro(), [](RunChoice& r) { r.log = LogChoice::Same; })}},
     [](const CaseOutcome& o) {
         EXPECT_FALSE(Said(o.runs[1], Msg::AlreadyDone));
         EXPECT_EQ(o.runs[1].recordDongles, std::vector<int>{0});
         EXPECT_TRUE(o.dongles[0].readOnly);
     }},
    {"SameProductSavedWithItsUserId",
     {L{}, kBlanks,
      {With(Rw(), [](RunChoice& r) { r.leaveLastIn = true; }),
       With(Rw(), [](RunChoice& r) {
           r.log = LogChoice::Same;
           r.userId = UserId::Right;
       })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[1].loggedUid, o.uidRw);
         EXPECT_EQ(o.runs[1].lastSeq, 1);
         EXPECT_TRUE(Said(o.runs[1], Msg::AlreadyDone));
         EXPECT_EQ(o.runs[1].recordDongles, std::vector<int>{1});
     }},
    {"FinishedPutBackBesideTheNextDuringRemovalWait",
     // While the series waits for the good dongle to go, the operator plugs
     // the next one in beside it and waits; Find says 1 for both, and each
     // open takes the other one in turn.
     {L{.findSaysOne = true, .pick = L::Pick::Alternate}, kBlanks,
      {With(Rw(2), [](RunChoice& r) {
           r.slips = {At(Anchor::Remove, 1, 0, Act::PlugFresh), At(Anchor::Remove, 1, 1, Act::Stall, 150)};
       })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].summary.provisioned, 2);
         EXPECT_EQ(std::count(o.runs[0].recordDongles.begin(), o.runs[0].recordDongles.end(), 0), 1);
     }},
    {"CtrlCDuringAPollWithNoDongleInHand",
     {L{}, kBlanks, {With(Rw(), [](RunChoice& r) { r.slips = {At(Anchor::WaitNext, 1, 1, Act::CtrlC)}; })}},
     [](const CaseOutcome& o) {
         EXPECT_FALSE(Said(o.runs[0], Msg::Writing));
         EXPECT_TRUE(o.runs[0].summary.stopped);
         EXPECT_EQ(o.dongles[0].blocks, Blocks{});
     }},
    {"SecondCtrlCDuringTheFirstWritesUidAtOnce",
     {L{.uidAtOnce = true}, kBlanks,
      {With(Ro(), [](RunChoice& r) {
           r.slips = {At(Anchor::Writing, 1, 1, Act::CtrlC), At(Anchor::Writing, 1, 3, Act::CtrlC)};
       })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[0], Msg::Abandoned));
         EXPECT_FALSE(o.dongles[0].readOnly);
         EXPECT_FALSE(Finished(o.dongles[0], o, ProtectMode::ReadOnly));
         EXPECT_FALSE(Finished(o.dongles[0], o, ProtectMode::ReadWrite));
     }},
    {"FailedDongleWhoseRecordIsLost",
     // A write fails, and the log's device is gone when the failed record
     // is appended: the dongle is named as unrecorded and not counted.
     {L{}, kBlanks,
      {With(Rw(), [](RunChoice& r) {
           r.faults = {FaultAt(Anchor::Writing, 1, 2, CallFault::Refuse)};
           r.logBrokenAt = 2;
       })}},
     [](const CaseOutcome& o) {
         EXPECT_EQ(o.runs[0].summary.failed, 0);
         EXPECT_TRUE(o.runs[0].summary.failures.empty());
         EXPECT_EQ(o.runs[0].summary.unrecorded, 1);
         EXPECT_EQ(o.runs[0].exitCode, 1);
     }},
    {"BlankPluggedInAtTheReplug",
     {L{}, kBlanks,
      {With(Rw(), [](RunChoice& r) {
           r.slips = {At(Anchor::PullAndPlug, 1, 0, Act::PullInHand), At(Anchor::PullAndPlug, 1, 0, Act::PlugFresh)};
       })}},
     [](const CaseOutcome& o) {
         EXPECT_TRUE(Said(o.runs[0], Msg::NotInHandOther));
         ASSERT_EQ(o.runs[0].records.size(), 1u);
         EXPECT_TRUE(o.runs[0].records[0].ok);
         EXPECT_EQ(o.runs[0].recordDongles[0], 0);
     }},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class SeriesSchedule : public testing::TestWithParam<Row> {};

TEST_P(SeriesSchedule, Replays) {
    const Row& row = GetParam();
    const CaseOutcome outcome = Play(row.schedule);
    ASSERT_FALSE(outcome.broken) << *outcome.broken << "\n" << Describe(row.schedule);
    row.expect(outcome);
    if (std::getenv("VELTOR_SERIES_TRACE"))
        for (const std::string& line : outcome.trace) std::cout << line << "\n";
}

INSTANTIATE_TEST_SUITE_P(Rows, SeriesSchedule, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
