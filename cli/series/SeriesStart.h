#pragma once
// A series' start-up, the same for the console tool and the station's window:
// the configuration file read and checked, the station claimed, the log's
// history read, the log opened. Every refusal comes before any dongle is
// touched, with its exit code and the operator's words (a message key and its
// parameters), so each front end says it in the operator's language.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/series/Series.h"
#include "cli/series/SeriesHost.h"
#include "cli/series/Station.h"

// The log a series appends to when none is named: in the working directory.
inline constexpr const char kDefaultLog[] = "provision.jsonl";

// What a front end asks for.
struct SeriesRequest {
    std::string config;  // the configuration file, as given
    ProtectMode protect = ProtectMode::ReadWrite;
    std::optional<int> count;  // good dongles wanted; none: until stopped
    std::string log = kDefaultLog;
    std::optional<double> timeoutSeconds;  // each wait for the operator; above 0
    // Write the file's texts even when they are no text of the ANSI code page.
    bool raw = false;
};

// Why a series does not start, with nothing touched.
struct Refusal {
    int exitCode = kExitUsage;
    Words words;

    std::string Text(Lang lang) const { return words.Text(lang); }
};

// A series ready to run: its plan, the station held for it, its log.
struct StartedSeries {
    SeriesPlan plan;
    std::string logPath;
    std::unique_ptr<StationClaim> claim;
    std::unique_ptr<LogSink> log;  // set by OpenSeriesLog
};

// Reads and checks the file, claims the station and reads the log's history
// (the sequence this run goes on from, and the UID an earlier run logged for
// the same product). Nothing when the series may start.
std::optional<Refusal> PrepareSeries(const SeriesRequest& request, SeriesPlatform& platform, Clock& clock,
                                     const StopFlag& stop, StartedSeries& series);

// Opens the log for appending: after the front end's read-only confirmation
// and the library's loading, so that a refused start leaves no log behind.
std::optional<Refusal> OpenSeriesLog(SeriesPlatform& platform, StartedSeries& series);

// Why these bytes are no text to write as they are (a UTF-8 byte order mark,
// a byte that is no character of the ANSI code page: a file saved as UTF-8),
// or nothing.
std::optional<Words> AnsiTextProblem(SeriesPlatform& platform, std::string_view bytes);
// The offset of the first byte that begins no character of the ANSI code page, or nothing.
std::optional<size_t> FirstInvalidAnsiByte(SeriesPlatform& platform, std::string_view text);
// Text in the ANSI code page as UTF-8 for a record or a JSON line; bytes that
// are no text of the code page are written as \xNN escapes.
std::string Utf8ForRecord(SeriesPlatform& platform, std::string_view bytes);
