#pragma once
// A series of dongles prepared from one configuration file, as a state
// machine: each Step does the work of the state it is in (one poll of a wait,
// or the calls of one stretch of a dongle's steps) and says how long to wait
// before the next. RunSeries drives it with the clock; a window can drive it
// from a worker thread. Plain C++ over DongleCalls and SeriesHost.
//
// Nothing here decides on the value RY2_Open fills: it is logged for people
// and may mean nothing. What tells dongles apart is what the library's calls
// do promise: an open by UID answers or not, blocks read back as written, and
// a read-only dongle refuses a write.
//
// The promises (README, "What the series promises"), kept on every path:
// - a dongle is shown, counted or reported OK only once its whole "ok" record
//   is in the log, and a log that cannot take a record leaves no dongle
//   finished without one (room for the record is made before the take-up);
// - in a read-only series no dongle that may still be writable is reported OK
//   or sent to the done pile;
// - a finished dongle is never written again and never failed;
// - nothing is written to any dongle but the one in hand, checked through the
//   handle that writes it;
// - every opened handle is closed exactly once and never used after;
// - every wait ends, by an operator's act, Ctrl+C or its time-out;
// - the summary, the exit code and the records agree.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/series/Events.h"
#include "cli/series/Record.h"
#include "cli/series/SeriesHost.h"
#include "cli/series/Station.h"
#include "dongle/DongleBlocks.h"

struct SeriesPlan {
    std::array<BlockBytes, kBlockCount> blocks{};  // each zero-padded to the block's size
    std::array<char, kSeedBufferSize> seed{};      // the seed text and zero bytes
    std::optional<int32_t> fileUserId;             // the user ID the file holds, if any
    ProtectMode protect = ProtectMode::ReadWrite;
    int count = 0;                                 // good dongles to prepare; 0 = until stopped
    std::optional<double> timeoutSeconds;          // each wait for the operator

    // Polling: quickly while an operator's act is due (the first seconds of
    // a wait), then slower and slower up to the idle interval; never so
    // often that the library's own time for a poll is more than a small
    // share of the wait (a library may enumerate devices for milliseconds).
    int pollMilliseconds = 15;
    int idlePollMilliseconds = 250;
    double quickPollSeconds = 5.0;
    int pollShareOfLibrary = 10;  // a poll waits at least this many times the library's time
    // While a finished dongle stays attached, this often the tool looks
    // whether it is still the attached one, to notice a swap that no poll
    // saw as a removal.
    double swapCheckSeconds = 1.0;
    // After a re-plug, how long the open by the new UID is tried again before
    // the dongle fails: a library may need a moment, and the count of dongles
    // may blink without a real re-plug.
    double replugRetrySeconds = 3.0;

    // For the records, so that logs of several stations and runs can be told
    // apart (UTF-8, like every text of a record).
    RecordContext context;
    // From the log this run appends to (ReadLogHistory): the last record's
    // sequence, which this run goes on from, and the UID an earlier run logged
    // "ok" for the same product and protection, by which its finished dongles
    // are known.
    int64_t lastSeq = 0;
    std::optional<int32_t> loggedUid;
};

// What an existing log tells a new run, read by ReadLogLines (LogRecord.h).
// Lines that are no whole record (a last line cut short by a crash, text
// edited in) are skipped and counted.
struct LogHistory {
    int64_t lastSeq = 0;               // `seq` of the last whole record, 0 when none
    std::optional<int32_t> loggedUid;  // the last UID logged "ok" for this product and protection
    int skippedLines = 0;
};
// A record is of this product when its productCrc32 is `productCrc32`, or,
// for a record written before that key existed, its configCrc32 is `configCrc32`.
LogHistory ReadLogHistory(std::string_view logText, std::string_view productCrc32, std::string_view configCrc32,
                          ProtectMode protect);

struct SeriesSummary {
    int provisioned = 0;        // "ok" records of this run
    int failed = 0;             // "failed" records of this run
    int planned = 0;            // the plan's count (0: until stopped)
    bool timedOut = false;      // a wait for the operator timed out and ended the series
    bool stopped = false;       // Ctrl+C ended the series
    bool logFailed = false;     // the log could not take a record; the series stopped
    bool wrongFile = false;     // the file's user ID is not the UID its seed gives; the series stopped
    bool libraryFault = false;  // the seed gave another UID than the series' dongles have; stopped
    // A dongle taken up whose record the log could not take (it was left
    // unfinished, or, when even that failed, it is named here to be put aside).
    std::optional<int64_t> unrecorded;
    // The failed dongles still to be put aside: those not done again in this run.
    std::vector<DongleRecord> failures;

    // The planned number of good dongles was reached (always, without a count,
    // unless the series stopped on a fault).
    bool Complete() const;
};

// Exit codes of a series, one rule: 2 when the file's user ID proved wrong;
// 1 when the log failed, the library gave another UID, or a failed dongle is
// left to put aside; 4 when the series ended before its count; else 0.
int ExitCodeOf(const SeriesSummary& summary);

// The named states of a series.
enum class SeriesState {
    AwaitingDongle,   // polls until exactly one dongle is attached
    TakingUp,         // opens it, tells a finished one, writes the blocks with the mark, generates the UID
    AwaitingReplug,   // the new UID answers only after a re-plug: polls for the dongle in hand
    Finishing,        // the dongle in hand gets its last block (and read-only), read back, logged
    AwaitingRemoval,  // polls until the dongle is out
    Ended,
};
const char* SeriesStateName(SeriesState state);

class SeriesMachine;

class Series {
public:
    Series(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, StopFlag& stop, LogSink& log,
           SeriesEvents& events);
    ~Series();
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;

    // Does the current state's work once: the milliseconds to wait before the
    // next Step, or nothing once the series has ended.
    std::optional<int> Step();
    SeriesState State() const;
    const SeriesSummary& Summary() const;

private:
    std::unique_ptr<SeriesMachine> machine;
};

// Steps the series until it ends, sleeping on the clock in between.
SeriesSummary RunSeries(DongleCalls& dongle, const SeriesPlan& plan, Clock& clock, StopFlag& stop, LogSink& log,
                        SeriesEvents& events);

// The bytes a log reservation makes room for: more than any record.
inline constexpr size_t kRecordRoom = 4096;
