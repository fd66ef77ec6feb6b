#pragma once
// `veltor-cli report`: the provisioning logs read back and summed up for the
// people around the line. Logs are JSON Lines appended over days by several
// stations; a line cut short by a crash or a line that is no record is named and
// passed over, never fatal. Plain C++: no library, no dongle.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Host.h"
#include "cli/Output.h"

// One dongle's record as the log holds it. Keys a record lacks (older logs have
// no station or run) stay empty; keys the tool does not know are ignored.
struct LogRecord {
    std::string source;  // "file:line", where the record was read
    std::optional<int64_t> seq;
    std::string time;  // UTC, "2026-01-31T09:05:00.123Z" (older logs: "2026-01-31T09:05:00Z")
    std::optional<int64_t> hid;
    std::string hidHex;
    std::optional<int64_t> uid;
    std::string protect;
    std::vector<std::string> blockCrc32;
    bool ok = false;  // "result": "ok"; otherwise "failed"
    std::optional<double> seconds;
    // A failed dongle's step, block, library code and reason.
    std::string step;
    std::optional<int64_t> block;
    std::optional<int64_t> code;
    std::string codeHex;
    std::string reason;
    // Where and from what it was made.
    std::string station;
    std::string run;
    std::string file;
    std::string configCrc32;
};

// A line that was passed over, and why.
struct SkippedLine {
    std::string file;
    int line = 0;
    std::string why;
};

struct LogTable {
    std::vector<LogRecord> records;
    std::vector<SkippedLine> skipped;
};

// Adds the records of one log's text to the table. `name` is how the log is
// named in the output. Zero bytes at the end are room that a running series
// made for its next record, no line.
void ReadLog(const std::string& name, std::string_view text, LogTable& table);

// The name a record without a station or run is grouped under.
inline constexpr const char* kUnknownGroup = "-";

struct Tally {
    int provisioned = 0;
    int failed = 0;
    int Dongles() const { return provisioned + failed; }
};

struct RunTally {
    std::string station;
    std::string run;
    Tally tally;
    std::string first, last;  // times of its first and last record
};

struct FailureCount {
    std::string key;  // the step, or the code as eight hex digits ("" when no library call failed)
    std::optional<int64_t> code;
    int count = 0;
};

// One station's "ok" records that share a hardware value.
struct RepeatedHid {
    std::string station;
    std::string hidHex;
    std::optional<int64_t> hid;
    std::vector<std::string> records;  // "#seq" of each, in log order
};

// One clock hour (UTC) of the chart.
struct HourCount {
    std::string hour;  // "2026-01-31T09"
    Tally tally;
};

struct ReportSummary {
    Tally all;
    std::vector<std::pair<std::string, Tally>> stations;  // by name
    std::vector<RunTally> runs;                           // by station, then run
    std::vector<FailureCount> byStep;                     // most first
    std::vector<FailureCount> byCode;                     // most first
    // Time the line was working: the stretches between records, each gap of
    // more than ten minutes left out, each stretch to the end of its last dongle.
    double workingSeconds = 0;
    std::optional<double> donglesPerHour;     // every record
    std::optional<double> provisionedPerHour; // "ok" records
    std::optional<double> medianSeconds;      // of the provisioned dongles
    std::optional<double> slowestSeconds;
    std::string slowestRecord;  // "station #seq (file:line)"
    std::vector<RepeatedHid> repeatedHids;
    std::vector<HourCount> hours;  // the chart's bars, in time order
};

// Gaps longer than this between two records are no working time.
inline constexpr double kIdleGapSeconds = 600;

// Seconds since 1970 of a UTC time "YYYY-MM-DDTHH:MM:SSZ" (fraction allowed), or
// nothing when the text has another form.
std::optional<double> ParseUtcTime(std::string_view text);
// Whether the log time `a` comes before `b`: by the instant when both are UTC
// times (a record with milliseconds and one with whole seconds compare as
// times, not as texts), else by the text.
bool TimeBefore(std::string_view a, std::string_view b);

ReportSummary Summarize(const LogTable& table);

// The summary for people, several lines.
std::string SummaryText(const LogTable& table, const ReportSummary& summary);

// The page: one self-contained HTML file (inline CSS and SVG, no script, no
// outside resource), every text from the logs escaped. `sources` names the logs.
std::string ReportHtml(const LogTable& table, const ReportSummary& summary, const std::vector<std::string>& sources);

// One row per record, RFC 4180, UTF-8 with a byte order mark, CRLF line ends.
std::string ReportCsv(const LogTable& table);

// Text as HTML character data or attribute value: & < > " ' escaped.
std::string HtmlEscape(std::string_view text);

// One CSV field: quoted when it holds a comma, quote, CR or LF, quotes doubled.
std::string CsvField(std::string_view text);

struct ReportOptions {
    std::vector<std::string> logs;
    std::optional<std::string> html;
    std::optional<std::string> csv;
};

// The command: reads every log and writes the page and the CSV through the
// platform, and prints the summary through `out` (one JSON object with
// --json). 0 when the report was made; 2 when a log cannot be read or a file
// cannot be written.
int RunReport(const ReportOptions& options, Host& host, Output& out);
