#pragma once
// What a series of dongles needs of the machine besides the library: a clock
// to wait by, Ctrl+C, and the log its records go to. The console tool and the
// station's window supply the real ones, the tests scripted ones.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/series/Station.h"
#include "dongle/DongleCalls.h"
#include "editor/ConfigRecord.h"

// Exit codes, the same for every command of the console tool and for the
// station's window.
enum ExitCode : int { kExitOk, kExitFailed, kExitUsage, kExitLibrary, kExitNoDongle, kExitBusy, kExitCodeCount };

struct Clock {
    virtual ~Clock() = default;
    // Seconds on a clock that only goes forward, for durations and time-outs.
    virtual double Seconds() = 0;
    // The current time in UTC as ISO 8601 with milliseconds:
    // "2026-01-31T09:05:00.123Z" (logs of older tools have whole seconds).
    virtual std::string UtcTimestamp() = 0;
    // The local time of day as "14:05:07", for people at the station (the log
    // keeps UTC); empty where the platform gives none, and nothing shows it.
    virtual std::string LocalTimeOfDay() { return {}; }
    virtual void SleepMilliseconds(int milliseconds) = 0;
};

// Set by Ctrl+C; the loop looks at it between dongles and while it waits.
struct StopFlag {
    virtual ~StopFlag() = default;
    virtual bool IsSet() const = 0;
    // How often Ctrl+C was pressed: with a dongle in hand the first press lets
    // the loop finish it, the second abandons it.
    virtual int Presses() const { return IsSet() ? 1 : 0; }
    // Why Ctrl+C cannot be caught (then it would end the tool with a dongle
    // open), or empty when it can.
    virtual std::string Unwatched() const { return {}; }
};

// The provisioning log: each Append writes one whole line and returns only once
// it is on disk, or returns false.
struct LogSink {
    virtual ~LogSink() = default;
    virtual bool Append(std::string_view line) = 0;
    // Makes room for the next record before a dongle is touched: once this
    // returned true, the next Append of up to `bytes` bytes does not fail for
    // want of space (a full disk), so that no dongle is finished whose record
    // the log cannot take. False with nothing reserved when there is no room.
    virtual bool Reserve(size_t bytes) {
        (void)bytes;
        return true;
    }
};

// The loaded vendor library, or why it could not be loaded.
struct LoadedLibrary {
    DongleCalls* calls = nullptr;  // null when loading failed
    Words why;                     // the reason, when calls is null
};

// Held while a series runs: one series per machine at a time.
struct StationClaim {
    virtual ~StationClaim() = default;
};

// The files and names a series' start-up reaches through the platform.
struct SeriesPlatform {
    virtual ~SeriesPlatform() = default;
    // A configuration file through the same reader as the window. False with a
    // reason when the file holds no whole record.
    virtual bool ReadConfig(const std::string& path, ConfigRecord& record, std::string& reason) = 0;
    // The whole file, or nothing with a reason.
    virtual std::optional<std::string> ReadFile(const std::string& path, std::string& reason) = 0;
    // True when nothing is at this path (a log not made yet); false when
    // something is, or when that cannot be told.
    virtual bool IsMissing(const std::string&) { return false; }
    // Opens the log for appending; null with a reason when it cannot be written.
    virtual std::unique_ptr<LogSink> OpenLog(const std::string& path, std::string& reason) = 0;
    // The computer's name in the ANSI code page, empty when it cannot be told.
    virtual std::string ComputerName() { return {}; }
    // Text in the ANSI code page (949 for Korean) as UTF-8, for JSON; nothing
    // when the bytes are no valid text of that code page.
    virtual std::optional<std::string> AnsiToUtf8(std::string_view text) = 0;
    // Claims the machine for one series, described by `holder` (process,
    // start, file) for whoever comes second. Null when another series holds
    // it, with that one's description (or why the claim failed) in `held`.
    virtual std::unique_ptr<StationClaim> ClaimStation(std::string_view, std::string&) {
        return std::make_unique<StationClaim>();
    }
};
