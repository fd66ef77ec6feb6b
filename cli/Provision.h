#pragma once
// The production loop: one configuration file onto a series of dongles, each
// verified twice and logged. Plain C++ over DongleCalls and the Host's
// interfaces; every wait polls the library and sleeps in between, never spins.
//
// Nothing here decides on the value RY2_Open fills: it is logged for people
// and may mean nothing. What tells dongles apart is what the library's calls
// do promise: an open by UID answers or not, and blocks read back as written.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Host.h"
#include "cli/Station.h"
#include "cli/Texts.h"
#include "editor/ConfigRecord.h"

struct ProvisionPlan {
    std::array<BlockBytes, kBlockCount> blocks{};  // each zero-padded to the block's size
    std::array<char, kSeedBufferSize> seed{};      // the seed text and zero bytes
    std::optional<int32_t> fileUserId;             // the user ID the file holds, if any
    ProtectMode protect = ProtectMode::ReadWrite;
    int count = 0;                                 // good dongles to prepare; 0 = until stopped
    std::optional<double> timeoutSeconds;          // each wait for the operator
    int pollMilliseconds = 100;
    // While a provisioned dongle stays attached, every this many polls the tool
    // asks whether a finished dongle still answers, to notice a swap that no
    // poll saw as a removal.
    int swapCheckPolls = 10;
    // After a re-plug, how long the open by the new UID is tried again before
    // the dongle fails: a library may need a moment, and the count of dongles
    // may blink without a real re-plug.
    double replugRetrySeconds = 3.0;
    // How the station shows the series to the operator (language, colour,
    // beep, details); its `wanted` is taken from `count`.
    StationOptions display;

    // For the records, so that logs of several stations and runs can be told
    // apart: filled by the command line, as UTF-8 like every text of a record
    // (not for the console, which takes the ANSI code page).
    std::string station;      // the computer's name
    std::string run;          // when this run of the tool started, UTC
    std::string file;         // the configuration file's name as given
    std::string configCrc32;  // of the whole configuration record (PlanFromRecord fills it)
    // From the log this run appends to (ReadLogHistory): the last record's
    // sequence, which this run goes on from, and the UID an earlier run logged
    // "ok" for the same configuration, by which its finished dongles are known.
    int64_t lastSeq = 0;
    std::optional<int32_t> loggedUid;
};

// The plan's data from a configuration record, with the window's limits: a
// block text over 512 bytes, an empty seed, or a user ID that is no number is
// refused with the reason; nothing is cut. Also sets configCrc32.
bool PlanFromRecord(const ConfigRecord& record, ProvisionPlan& plan, std::string& reason);

// What an existing log tells a new run. Lines that are no whole record (a last
// line cut short by a crash, text edited in) are skipped and counted.
struct LogHistory {
    int64_t lastSeq = 0;               // `seq` of the last whole record, 0 when none
    std::optional<int32_t> loggedUid;  // the last UID logged "ok" with this configCrc32
    int skippedLines = 0;
};
LogHistory ReadLogHistory(std::string_view logText, std::string_view configCrc32);

// A dongle that failed, as the end of the series lists it.
struct FailedDongle {
    int64_t seq = 0;
    std::optional<int32_t> hid;
    std::string step;
    std::string reason;
};

struct ProvisionSummary {
    int provisioned = 0;
    int failed = 0;
    int planned = 0;            // the plan's count (0: until stopped)
    bool timedOut = false;      // a wait for the operator timed out
    bool stopped = false;       // Ctrl+C ended the series
    bool logFailed = false;     // a record could not be written; the series stopped
    bool wrongFile = false;     // the file's user ID is not what its seed generates; the series stopped
    bool libraryFault = false;  // the seed gave another UID than the series' finished dongles have; stopped
    std::vector<FailedDongle> failures;

    // The planned number of good dongles was reached (always, without a count,
    // unless a wait timed out or the series stopped on a fault).
    bool Complete() const;
};

// Exit codes of a series: 0 only when it reached its count with no dongle
// failed; 2 when the file's user ID proved wrong; 4 when it ended before its
// count (Ctrl+C, a time-out); 1 when a dongle failed or the log failed.
inline constexpr int kExitSeriesIncomplete = kExitNoDongle;
int ExitCodeOf(const ProvisionSummary& summary);

// Runs the series. Without `json`, everything for people goes through the
// station onto `screen` (prompts, one short line per dongle, the tally in the
// title, the beep, the end with the failed dongles); with `json`, one JSON
// object per event goes to standard output and `screen` shows nothing. One
// record per dongle goes to the log either way.
ProvisionSummary Provision(DongleCalls& dongle, const ProvisionPlan& plan, Host& host, LogSink& log, bool json,
                           StationConsole& screen);

// The station's lines as plain text on the console's standard error: no
// colour, no title, no beep. For a console that is no Windows console.
class PlainStationConsole final : public StationConsole {
public:
    explicit PlainStationConsole(Console& console) : console(console) {}
    void Line(std::span<const Piece> pieces) override;
    void Title(std::string_view) override {}
    void Beep() override {}
    bool IsConsole() override { return false; }

private:
    Console& console;
};
