#pragma once
// One case of the series' property test, as plain data: the library's
// choices, the dongles on the operator's pile, and runs of the series in
// sequence against the same dongles, each with its file, its log, the
// operator's slips and the faults the library and the disk play. Play runs
// it against the real series over the model and checks every promise after
// every library call, event and sleep.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModelLibrary.h"
#include "cli/series/Series.h"

// How a dongle on the operator's pile starts.
enum class DongleStart {
    Blank,
    HalfDone,      // the file's blocks 0-3 and an old take-up's mark, writable
    FinishedRw,    // the file's blocks and the read/write UID, writable
    FinishedRo,    // the file's blocks and the read-only UID, read-only
    OtherProduct,  // another product's blocks and UID, read-only
};

// Where a slip or a fault happens: after the nth notice of a message (or the
// run's start), at the first sleep after it (calls 0) or just before the
// calls-th library call after it.
enum class Anchor { RunStart, WaitNext, Writing, PullAndPlug, Remove, RemoveFailed, AlreadyDone, NotInHand };
struct Moment {
    Anchor anchor = Anchor::RunStart;
    int nth = 1;
    int calls = 0;
};

// What the operator does instead of (at a sleep) or besides (during a call)
// what the last message asks.
enum class Act {
    PullInHand,    // pulls the dongle in hand out, if it is plugged in
    PullOne,       // pulls out one attached dongle (`which`)
    PlugFresh,     // plugs in the next dongle of the pile
    PlugDone,      // puts a dongle of the done pile back in (`which`)
    PlugAside,     // puts a dongle put aside back in (`which`)
    QuickReplug,   // pulls one attached dongle (`which`) and plugs it back before the next poll
    CtrlC,         // presses Ctrl+C
    CloseConsole,  // closes the console: two presses
    Stall,         // does nothing for `which` + 1 sleeps
};
struct Slip {
    Moment at;
    Act act = Act::CtrlC;
    int which = 0;
};

struct Fault {
    Moment at;  // calls >= 1
    CallFault kind = CallFault::Refuse;
};

enum class UserId { None, Right, Wrong };
enum class LogChoice { New, Same };

struct RunChoice {
    ProtectMode protect = ProtectMode::ReadWrite;
    UserId userId = UserId::None;  // Right: the UID this run's protection gives
    LogChoice log = LogChoice::New;
    int count = 1;
    bool leaveLastIn = false;  // the last good dongle stays plugged in, into the next run
    bool reuseDone = false;    // the done pile goes back onto the pile to do at the start
    bool quickReplug = false;  // the operator re-plugs quicker than a poll
    std::vector<Slip> slips;
    std::vector<Fault> faults;
    std::optional<int> diskFullAt;  // the disk is full from this log operation (Reserve or Append) of the run on
    // The log fails from this operation on even within the room a Reserve
    // made (its device is gone): beyond what the real log promises, so
    // only the table's schedules use it.
    std::optional<int> logBrokenAt;
};

struct SeriesCase {
    LibraryChoice library;
    std::vector<DongleStart> dongles;
    std::vector<RunChoice> runs;
};

// What a case did, for the regression table's own expectations.
struct RunOutcome {
    int64_t lastSeq = 0;              // the plan's, from the log's history
    std::optional<int32_t> loggedUid;
    SeriesSummary summary;
    int exitCode = 0;
    std::vector<Msg> notices;       // the keys said for people, in order
    std::vector<DongleRecord> records;
    std::vector<int> recordDongles;  // the dongle of each record
};
struct CaseOutcome {
    std::optional<std::string> broken;  // the first broken promise, with the trace before it
    std::vector<std::string> trace;     // every call, event and act, for a row that looks into it
    std::vector<RunOutcome> runs;
    std::vector<ModelDongle> dongles;   // as they ended
    int32_t uidRw = 0, uidRo = 0;       // the UIDs the product's seed gives
};

CaseOutcome Play(const SeriesCase& sc);

std::string Describe(const SeriesCase& sc);
void showValue(const SeriesCase& sc, std::ostream& os);

// The product every case prepares.
const SeriesPlan& ProductPlan();
