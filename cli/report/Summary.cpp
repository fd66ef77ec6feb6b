/*
 * Turns the records of a LogTable into the figures of a ReportSummary. Summarize walks the records
 * once, in log order, and adds each to sorted maps, one per way of grouping; the maps are then
 * copied into vectors, so the groups come out ordered by key and the failure lists by count.
 * ParseUtcTime reads times as seconds since 1970, and a record whose time it refuses still counts
 * in the totals but not in the hours or the rate. Failed, untimed, repeated and slowest records
 * are kept as indices into table.records, so a summary must be read beside the same, unchanged
 * table.
 */
#include "cli/report/Summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // The year is taken to begin in March, so January and February belong to the year before and a
    // leap day falls at the very end, where it shifts no other month.
    year -= month <= 2;
    // Division truncates toward zero, so a negative year is moved down first to round toward the
    // earlier era: -1 gives -400 / 400 = -1, not 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61, 92 and so on.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 the era is 4 and
    // the day of the era 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// "2026-01-31T09" of the hour that holds these seconds since 1970.
std::string HourLabel(double seconds) {
    const int64_t hours = static_cast<int64_t>(std::floor(seconds / 3600));
    // Rounds down for times before 1970 too: one second before it is hour -1, so day (-1 - 23) /
    // 24 = -1 and hour 23.
    int64_t days = hours >= 0 ? hours / 24 : (hours - 23) / 24;
    const int hour = static_cast<int>(hours - days * 24);
    // From here on the steps of DaysFromCivil are undone, with the same shift and the same years
    // beginning in March; the two must change together.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
    char text[64];
    // The zero padding makes the labels sort as texts in time order, which the map of hours in
    // Summarize relies on.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d", static_cast<long long>(year), month, day, hour);
    return text;
}

// The chart spans every hour from the first record to the last while that is
// at most three days; a longer span shows only the hours that have records.
constexpr int kMaxChartHours = 72;

std::vector<FailureCount> MostFirst(const std::map<std::string, FailureCount>& counts) {
    std::vector<FailureCount> list;
    for (const auto& [key, count] : counts) list.push_back(count);
    // The sort is stable, so entries with equal counts stay in the map's key order and the same
    // logs give the same list.
    std::stable_sort(list.begin(), list.end(),
                     [](const FailureCount& a, const FailureCount& b) { return a.count > b.count; });
    return list;
}

}  // namespace

std::optional<double> ParseUtcTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fff]Z
    auto digits = [&](size_t at, size_t count) -> std::optional<int> {
        if (at + count > text.size()) return std::nullopt;
        int value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The length is checked first, since the fixed positions after it are read without a check of
    // their own. Twenty characters is the form without a fraction.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text.back() != 'Z')
        return std::nullopt;
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Second 60 is let through for leap seconds; 23:59:60 gives the same number as 00:00:00 of the
    // next day.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    double fraction = 0;
    // What stands between the seconds and the Z: empty for "09:00:00Z", ".250" for
    // "09:00:00.250Z". A lone dot is refused below.
    const std::string_view rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
        if (rest[0] != '.' || rest.size() < 2) return std::nullopt;
        double scale = 0.1;
        for (char c : rest.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            fraction += (c - '0') * scale;
            scale /= 10;
        }
    }
    const int64_t days = DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    return static_cast<double>(days * 86400 + *hour * 3600 + *minute * 60 + *second) + fraction;
}

bool TimeBefore(std::string_view a, std::string_view b) {
    const std::optional<double> first = ParseUtcTime(a), second = ParseUtcTime(b);
    // Milliseconds make the texts misleading: "09:00:00.500Z" sorts before "09:00:00Z" as text,
    // because '.' is less than 'Z', yet it is the later instant.
    if (first && second) return *first < *second;
    return a < b;
}


namespace {

// A record whose time is no UTC time is named among the warnings, not taken as a group's first or last.
void AddTime(GroupTally& group, const std::string& time) {
    if (!ParseUtcTime(time)) return;
    // The comparison is strict, so of two records at the same instant the text met first stays.
    // The log's own text is kept, not a rewritten time.
    if (group.first.empty() || TimeBefore(time, group.first)) group.first = time;
    if (group.last.empty() || TimeBefore(group.last, time)) group.last = time;
}

void Count(Tally& tally, bool ok) { ++(ok ? tally.provisioned : tally.failed); }

}  // namespace

std::string GroupName(const std::string& name) { return name.empty() ? kUnknownGroup : name; }

std::string ConfigName(const std::string& file, const std::string& configCrc32) {
    // With both parts missing the name is a single "-"; with only one missing, that part alone
    // becomes "-", as in "- 7d1f00a2".
    if (file.empty() && configCrc32.empty()) return kUnknownGroup;
    return GroupName(file) + " " + GroupName(configCrc32);
}

std::string RecordName(const LoggedRecord& logged) {
    return GroupName(logged.record.station) + " #" + std::to_string(logged.record.seq) + " (" + logged.Source() + ")";
}

std::string RepeatedHidWarning(const LogTable& table, const RepeatedHid& same) {
    std::string records;
    // The indices must come from this same table. The log's texts go in raw, so whoever prints the
    // warning has to make them visible.
    for (const size_t index : same.records) {
        const LoggedRecord& logged = table.records[index];
        if (!records.empty()) records += ", ";
        records += '#';
        records += std::to_string(logged.record.seq);
        records += ' ';
        records += logged.Source();
    }
    return "station " + same.station + " logged hardware value " + same.hidHex + " \"ok\" " +
           std::to_string(same.records.size()) + " times (" + records +
           "): a dongle provisioned twice, or a library whose value means nothing";
}

ReportSummary Summarize(const LogTable& table) {
    ReportSummary summary;
    // The configuration key holds the raw texts, not group names, so that an empty file or CRC can
    // still be told from a given one in the output.
    std::map<std::pair<std::string, std::string>, ConfigTally> configurations;
    std::map<std::string, Tally> stations;
    std::map<std::tuple<std::string, std::string, std::string, std::string>, RunTally> runs;
    std::map<std::string, FailureCount> steps, codes;
    std::map<std::pair<std::string, std::string>, RepeatedHid> hids;
    std::vector<std::pair<double, double>> timed;  // start, seconds
    std::vector<size_t> provisioned;               // with their seconds
    std::map<std::string, Tally> hours;
    int timedOk = 0;

    for (size_t index = 0; index < table.records.size(); ++index) {
        const LogRecord& record = table.records[index].record;
        const bool ok = record.Ok();
        Count(summary.all, ok);

        ConfigTally& configuration = configurations[{record.file, record.configCrc32}];
        configuration.file = record.file;
        configuration.configCrc32 = record.configCrc32;
        Count(configuration.tally, ok);
        AddTime(configuration, record.time);

        const std::string station = GroupName(record.station);
        Count(stations[station], ok);

        // A run is of one file; the configuration in the key keeps records of
        // older logs, which name neither run nor file, apart by what they do name.
        RunTally& run = runs[{station, GroupName(record.run), record.file, record.configCrc32}];
        run.station = station;
        run.run = GroupName(record.run);
        run.file = record.file;
        run.configCrc32 = record.configCrc32;
        Count(run.tally, ok);
        AddTime(run, record.time);

        const std::optional<double> start = ParseUtcTime(record.time);
        if (start) {
            // A record without a duration still counts as a dongle at its start time, but adds no
            // length of its own to the working time.
            timed.emplace_back(*start, record.seconds.value_or(0));
            Count(hours[HourLabel(*start)], ok);
            timedOk += ok;
        } else {
            summary.untimed.push_back(index);
        }

        if (ok) {
            // Only provisioned dongles with a duration enter the median and the slowest; a failure
            // that broke off early would pull the median down.
            if (record.seconds) provisioned.push_back(index);
            if (record.hidHex) {
                // The station is part of the key, so one hardware value seen at two stations makes
                // two entries and is no repeat by itself.
                RepeatedHid& same = hids[{station, *record.hidHex}];
                same.station = station;
                same.hidHex = *record.hidHex;
                same.hid = record.hid;
                same.records.push_back(index);
            }
        } else {
            summary.failed.push_back(index);
            FailureCount& step = steps[record.step];
            step.key = record.step;
            ++step.count;
            // Failures without a library code share the empty key, which the text output names "no
            // library code".
            const std::string codeKey = record.code ? record.codeHex.value_or("") : std::string();
            FailureCount& code = codes[codeKey];
            code.key = codeKey;
            code.code = record.code;
            ++code.count;
        }
    }

    for (auto& [key, configuration] : configurations) summary.configurations.push_back(configuration);
    summary.stations.assign(stations.begin(), stations.end());
    for (auto& [key, run] : runs) summary.runs.push_back(run);
    summary.byStep = MostFirst(steps);
    summary.byCode = MostFirst(codes);
    for (auto& [key, same] : hids)
        if (same.records.size() > 1) summary.repeatedHids.push_back(same);

    // Logs may be read in any order and stations may overlap, so the stretches of work are built
    // from all records sorted by start.
    std::sort(timed.begin(), timed.end());
    for (size_t i = 0; i < timed.size();) {
        const double begin = timed[i].first;
        double end = begin + timed[i].second;
        size_t next = i + 1;
        // The gap runs from the end of the stretch so far, not from the last start, and exactly
        // 600 seconds still joins. Records at 0, 100 and 900 s lasting 4, 5 and 4 s give the
        // stretches 0-105 and 900-904, so 109 s of work.
        while (next < timed.size() && timed[next].first - end <= kIdleGapSeconds) {
            // A short record may lie inside a longer one from another station, so the end must not
            // move back. Overlapping work is counted once.
            end = std::max(end, timed[next].first + timed[next].second);
            ++next;
        }
        summary.workingSeconds += end - begin;
        i = next;
    }
    summary.timedDongles = static_cast<int>(timed.size());
    // The minimum also keeps the divisions below away from zero. Thirty timed dongles in 1800 s
    // give 30 * 3600 / 1800 = 60 per hour.
    if (summary.workingSeconds >= kRateMinSeconds && summary.timedDongles >= kRateMinDongles) {
        summary.donglesPerHour = summary.timedDongles * 3600.0 / summary.workingSeconds;
        summary.provisionedPerHour = timedOk * 3600.0 / summary.workingSeconds;
    }

    if (!provisioned.empty()) {
        const auto seconds = [&](size_t index) { return *table.records[index].record.seconds; };
        std::vector<double> all;
        for (const size_t index : provisioned) all.push_back(seconds(index));
        std::sort(all.begin(), all.end());
        // For an even count the median is the mean of the two middle values: 4, 5, 7, 9 give (5 +
        // 7) / 2 = 6.
        const size_t middle = all.size() / 2;
        summary.medianSeconds = all.size() % 2 ? all[middle] : (all[middle - 1] + all[middle]) / 2;
        // Among equally slow dongles this picks the first in log order, as max_element returns the
        // first of equal maxima.
        summary.slowest = *std::max_element(provisioned.begin(), provisioned.end(),
                                            [&](size_t a, size_t b) { return seconds(a) < seconds(b); });
        summary.slowestSeconds = seconds(*summary.slowest);
    }

    if (!timed.empty()) {
        const double first = timed.front().first, last = timed.back().first;
        if ((last - first) / 3600 < kMaxChartHours) {
            // Indexing creates an empty bar for an hour without records and leaves existing ones
            // alone. Starting at the full hour matters: from 09:30 to 11:10 the bars are 09, 10
            // and 11, where steps from 09:30 would miss none here but could miss the last hour
            // elsewhere.
            for (double at = std::floor(first / 3600) * 3600; at <= last; at += 3600) hours[HourLabel(at)];
        }
    }
    for (const auto& [hour, tally] : hours) summary.hours.push_back({hour, tally});
    return summary;
}
