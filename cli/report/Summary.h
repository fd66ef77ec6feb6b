#pragma once
// The logs summed up for the people around the line: dongles per
// configuration, station and run, failures by step and by code, each failed
// dongle and each warning with its log and line, and the speed of the line
// where there was enough work to tell it. Plain C++: no library, no dongle.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/report/LogTable.h"

// The name a record without a station, run or file is grouped under.
inline constexpr const char* kUnknownGroup = "-";

struct Tally {
    int provisioned = 0;
    int failed = 0;
    int Dongles() const { return provisioned + failed; }
};

// A group's dongles and the times of its first and last record.
struct GroupTally {
    Tally tally;
    std::string first, last;
};

// One configuration file: its name as given and the CRC-32 of its record.
struct ConfigTally : GroupTally {
    std::string file;
    std::string configCrc32;
};

// One run of the tool at a station, of one configuration.
struct RunTally : GroupTally {
    std::string station;
    std::string run;
    std::string file;
    std::string configCrc32;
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
    std::vector<size_t> records;  // into the table's records, in log order
};

// One clock hour (UTC) of the chart.
struct HourCount {
    std::string hour;  // "2026-01-31T09"
    Tally tally;
};

// Gaps longer than this between two records are no working time.
inline constexpr double kIdleGapSeconds = 600;
// A rate is given only over at least this much working time and this many
// dongles: two records four seconds apart are no "dongles per hour".
inline constexpr double kRateMinSeconds = 600;
inline constexpr int kRateMinDongles = 10;
// What the summary, the page and the help say instead of a rate.
inline constexpr const char* kNoRate = "too little working time for a rate";
inline constexpr const char* kRateRule = "a rate needs at least 10 minutes of work and 10 dongles";

struct ReportSummary {
    Tally all;
    std::vector<ConfigTally> configurations;              // by file, then CRC
    std::vector<std::pair<std::string, Tally>> stations;  // by name
    std::vector<RunTally> runs;                           // by station, run, configuration
    std::vector<FailureCount> byStep;                     // most first
    std::vector<FailureCount> byCode;                     // most first
    std::vector<size_t> failed;                           // the failed dongles' records, in log order
    // Time the line was working: the stretches between records, each gap of
    // more than ten minutes left out, each stretch to the end of its last dongle.
    double workingSeconds = 0;
    int timedDongles = 0;                      // records with a UTC time
    std::optional<double> donglesPerHour;      // every timed record; only over enough work (kRateMin...)
    std::optional<double> provisionedPerHour;  // "ok" records; likewise
    std::optional<double> medianSeconds;       // of the provisioned dongles
    std::optional<double> slowestSeconds;
    std::optional<size_t> slowest;  // its record
    std::vector<RepeatedHid> repeatedHids;
    std::vector<size_t> untimed;   // records whose time is no UTC time of the log's form
    std::vector<HourCount> hours;  // the chart's bars, in time order
};

// Seconds since 1970 of a UTC time "YYYY-MM-DDTHH:MM:SSZ" (fraction allowed), or
// nothing when the text has another form.
std::optional<double> ParseUtcTime(std::string_view text);
// Whether the log time `a` comes before `b`: by the instant when both are UTC
// times (a record with milliseconds and one with whole seconds compare as
// times, not as texts), else by the text.
bool TimeBefore(std::string_view a, std::string_view b);

ReportSummary Summarize(const LogTable& table);

// A record named for people: "LINE-1 #7 (a.jsonl:12)". Raw log text: show it
// through ShownText or HtmlText.
std::string RecordName(const LoggedRecord& record);
// A group's name: the text, or kUnknownGroup when the log has none.
std::string GroupName(const std::string& name);
// A configuration named for people: "product.RK2 7d1f00a2", "-" when unknown.
std::string ConfigName(const std::string& file, const std::string& configCrc32);
// The repeated hardware value's warning, the same words everywhere.
std::string RepeatedHidWarning(const LogTable& table, const RepeatedHid& same);

// The summary for people, several lines; every text from a log made visible
// (ShownText). `logs` names the logs read.
std::string SummaryText(const LogTable& table, const ReportSummary& summary, const std::vector<std::string>& logs);

// The same figures as one JSON object.
nlohmann::ordered_json SummaryJson(const LogTable& table, const ReportSummary& summary,
                                   const std::vector<std::string>& logs);
