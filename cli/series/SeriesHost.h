#pragma once
// What a series of dongles needs of the machine besides the library: a clock
// to wait by, Ctrl+C, and the log its records go to. The console tool and the
// station's window supply the real ones, the tests scripted ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

