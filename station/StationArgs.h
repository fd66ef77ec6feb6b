#pragma once
// The station window's command line, as one table of options:
//   veltor-station.exe [CONFIG.RK2] [--count N] [--log FILE] [--protect rw|ro] [--yes]
//                      [--lang ko|en] [--timeout S] [--fullscreen] [--quiet]
// Plain C++; the values follow provision's rules (a count from 1 to a million,
// a time-out above 0, rw or ro, ko or en).

#include <optional>
#include <string>
#include <vector>

#include "cli/series/Station.h"
#include "dongle/DongleBlocks.h"

struct StationArgs {
    std::optional<std::string> config;  // none: the start panel asks
    std::optional<int> count;
    std::optional<std::string> log;
    ProtectMode protect = ProtectMode::ReadWrite;
    bool yes = false;
    std::optional<Lang> lang;
    std::optional<double> timeoutSeconds;
    bool fullscreen = false;
    bool quiet = false;
};

// What is wrong with a command line, as a message key and its parameters.
struct ArgsError {
    Msg key;
    std::vector<std::string> args;
};

// Fills `parsed`; the first error, if any. A language given anywhere on the
// line is set in `parsed` even when another argument is wrong, so that the
// refusal speaks it.
std::optional<ArgsError> ParseStationArgs(const std::vector<std::string>& args, StationArgs& parsed);

// The command line's form, for the refusal.
extern const char kStationUsage[];

// The start panel's count: empty for "until stopped", else a whole number
// from 1 to a million; nothing for anything else.
std::optional<std::optional<int>> ParseCountField(const std::string& text);
// A whole number from 1 to a million.
std::optional<int> ParseCountValue(const std::string& text);
// Seconds above 0 and at most a day.
std::optional<double> ParseTimeoutValue(const std::string& text);
