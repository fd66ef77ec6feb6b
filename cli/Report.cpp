/*
 * Turns provisioning logs into counts, rates and warnings. RunReport checks the options first,
 * then has ReadLog append each log's records and passed-over lines to one shared LogTable, so logs
 * of several stations are summed together. Summarize makes one pass over that table to group the
 * records, then derives working time, rates, median, repeats and chart hours from what it
 * gathered. The text and JSON output only format that summary, and both rely on values that
 * Summarize sets in pairs. The output files are written once every log has been read, and the
 * summary is printed last.
 */
#include "cli/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// A missing key and a value of another type both give an empty text, so a record with an odd field
// is still kept instead of throwing.
std::string Text(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A number written with a fraction or exponent, such as 7.0, is a float to the parser and counts
// as absent here; Number takes both kinds.
std::optional<int64_t> Integer(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

std::optional<double> Number(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// Keeps the low 32 bits, so a negative value shows as its two's complement: -1 gives "ffffffff"
// and 10 gives "0000000a".
std::string Hex8(int64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<uint32_t>(value)));
    return text;
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Records that lack a name still need a visible key in the maps and the output, so they all share
// one group.
std::string GroupName(const std::string& name) { return name.empty() ? kUnknownGroup : name; }

// The record named for people: "LINE-1 #7 (a.jsonl:12)".
std::string RecordName(const LogRecord& record) {
    std::string name = GroupName(record.station) + " #";
    name += record.seq ? std::to_string(*record.seq) : std::string("?");
    return name + " (" + record.source + ")";
}

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // Worked for 2026-01-31: the year becomes 2025, the era 5 and the year of era 25; the day of
    // year is 306 + 30 = 336, the day of era 9125 + 6 + 336 = 9467, and the result 5 * 146097 +
    // 9467 - 719468 = 20484.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

// "2026-01-31T09" of the hour that holds these seconds since 1970.
std::string HourLabel(double seconds) {
    // Floor, not a cast, so that a time before 1970 falls into the hour that holds it: -1 second
    // is hour -1, not hour 0.
    const int64_t hours = static_cast<int64_t>(std::floor(seconds / 3600));
    // Integer division rounds toward zero, so negative hours are shifted first. Hour -1 gives day
    // -1, and the hour of that day is -1 + 24 = 23.
    int64_t days = hours >= 0 ? hours / 24 : (hours - 23) / 24;
    const int hour = static_cast<int>(hours - days * 24);
    // From here on this is the reverse of DaysFromCivil, with the same shift and the same years
    // starting in March; the two must be changed together.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The subtractions take out the leap days, so that dividing by 365 gives the year. Day of era
    // 9467 gives (9467 - 6) / 365 = 25, which leaves day of year 336, and that is 31 January.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
    char text[64];
    // The zero padding matters beyond looks: Summarize uses these labels as map keys, and for
    // four-digit years their text order is the order in time.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d", static_cast<long long>(year), month, day, hour);
    return text;
}

// The chart spans every hour from the first record to the last while that is
// at most three days; a longer span shows only the hours that have records.
constexpr int kMaxChartHours = 72;

std::vector<FailureCount> MostFirst(const std::map<std::string, FailureCount>& counts) {
    std::vector<FailureCount> list;
    for (const auto& [key, count] : counts) list.push_back(count);
    // The map hands over its entries in key order and a stable sort keeps that order among equal
    // counts, so the same logs give the same list. Counts a 2, b 5, c 2 come out as b, a, c.
    std::stable_sort(list.begin(), list.end(),
                     [](const FailureCount& a, const FailureCount& b) { return a.count > b.count; });
    return list;
}

}  // namespace

std::optional<double> ParseUtcTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.fff]Z
    auto digits = [&](size_t at, size_t count) -> std::optional<int> {
        // Fields have a fixed width and take digits alone, so a sign or a space inside one makes
        // the whole time unreadable.
        if (at + count > text.size()) return std::nullopt;
        int value = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The length is tested first because the fixed positions and back() after it need those
    // characters to exist; 20 is the length of the form without a fraction.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text.back() != 'Z')
        return std::nullopt;
    const auto year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const auto hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Second 60 is let through for leap seconds; the sum below turns it into second 0 of the next
    // minute.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    double fraction = 0;
    // What stands between the seconds and the final Z: ".123" in a time of 24 characters, nothing
    // in one of 20. A lone dot is refused.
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
    // As texts, "09:05:00.123Z" would sort before "09:05:00Z" because '.' is less than 'Z', though
    // it is the later instant. Text order remains for the case that either time cannot be read.
    if (first && second) return *first < *second;
    return a < b;
}

void ReadLog(const std::string& name, std::string_view text, LogTable& table) {
    // A byte order mark would otherwise make the first line fail to parse and cost its record.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A JSON Lines log never holds a zero byte: these are room made for a record.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    int lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        // The last line may lack its newline. It is parsed all the same and kept when it is a
        // whole record; the flag only selects the reason given when parsing fails.
        const bool whole = end != std::string_view::npos;
        std::string_view line = text.substr(at, whole ? end - at : std::string_view::npos);
        at = whole ? end + 1 : text.size();
        // Counted before blank lines are dropped, so the number matches the line in the file.
        ++lineNumber;
        // Logs with CRLF line ends read the same as those with LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;

        // With exceptions turned off the parser returns a discarded value for bad input, so one
        // broken line cannot end the report.
        const Json object = Json::parse(line, nullptr, false);
        if (object.is_discarded()) {
            // A crash while the record was written leaves its start without the line's end.
            table.skipped.push_back({name, lineNumber, whole ? "not JSON" : "cut short"});
            continue;
        }
        // The result alone decides whether a JSON line is a record. Arrays, plain values and
        // objects with another result are listed as skipped; past this check the line is known to
        // be an object.
        const std::string result = object.is_object() ? Text(object, "result") : std::string();
        if (result != "ok" && result != "failed") {
            table.skipped.push_back({name, lineNumber, "no provisioning record"});
            continue;
        }
        LogRecord record;
        record.source = name + ":" + std::to_string(lineNumber);
        record.ok = result == "ok";
        record.seq = Integer(object, "seq");
        record.time = Text(object, "time");
        record.hid = Integer(object, "hid");
        record.hidHex = Text(object, "hidHex");
        // Summarize finds repeats by the hex text, so a record that carries only the number gets
        // it here. The library code below is treated the same way for the count by code.
        if (record.hidHex.empty() && record.hid) record.hidHex = Hex8(*record.hid);
        record.uid = Integer(object, "uid");
        record.protect = Text(object, "protect");
        // An entry that is no text is kept as an empty one, so that each checksum stays at the
        // position of its block.
        if (const auto crcs = object.find("blockCrc32"); crcs != object.end() && crcs->is_array())
            for (const Json& crc : *crcs) record.blockCrc32.push_back(crc.is_string() ? crc.get<std::string>() : "");
        record.seconds = Number(object, "seconds");
        record.step = Text(object, "step");
        record.block = Integer(object, "block");
        record.code = Integer(object, "code");
        record.codeHex = Text(object, "codeHex");
        if (record.codeHex.empty() && record.code) record.codeHex = Hex8(*record.code);
        record.reason = Text(object, "reason");
        record.station = Text(object, "station");
        record.run = Text(object, "run");
        record.file = Text(object, "file");
        record.configCrc32 = Text(object, "configCrc32");
        table.records.push_back(std::move(record));
    }
}

ReportSummary Summarize(const LogTable& table) {
    ReportSummary summary;
    std::map<std::string, Tally> stations;
    std::map<std::pair<std::string, std::string>, RunTally> runs;
    std::map<std::string, FailureCount> steps, codes;
    std::map<std::pair<std::string, std::string>, RepeatedHid> hids;
    std::vector<std::pair<double, double>> timed;  // start, seconds
    // Points into the table's records, which stay unchanged for the whole of this function.
    std::vector<const LogRecord*> provisioned;
    std::map<std::string, Tally> hours;

    for (const LogRecord& record : table.records) {
        const std::string station = GroupName(record.station);
        Tally& stationTally = stations[station];
        // The station is part of the key, so two stations whose runs have the same name, or none,
        // are not merged.
        RunTally& run = runs[{station, GroupName(record.run)}];
        run.station = station;
        run.run = GroupName(record.run);
        if (!record.time.empty()) {
            // Compared rather than taken from the reading order, because logs can be named in any
            // order and records need not be sorted by time.
            if (run.first.empty() || TimeBefore(record.time, run.first)) run.first = record.time;
            if (run.last.empty() || TimeBefore(run.last, record.time)) run.last = record.time;
        }
        const std::optional<double> start = ParseUtcTime(record.time);
        // A record without a readable time is still counted in the tallies, but takes no part in
        // the rates or the chart. One without a duration counts as an instant.
        if (start) timed.emplace_back(*start, record.seconds.value_or(0));

        if (record.ok) {
            ++summary.all.provisioned;
            ++stationTally.provisioned;
            ++run.tally.provisioned;
            if (start) ++hours[HourLabel(*start)].provisioned;
            if (record.seconds) provisioned.push_back(&record);
            // Only "ok" records get here, so a dongle that failed and then succeeded on a second
            // try is no repeat. The station is in the key as well: the same value at two stations
            // raises no warning.
            if (!record.hidHex.empty()) {
                RepeatedHid& same = hids[{station, record.hidHex}];
                same.station = station;
                same.hidHex = record.hidHex;
                same.hid = record.hid;
                same.records.push_back("#" + (record.seq ? std::to_string(*record.seq) : std::string("?")));
            }
        } else {
            ++summary.all.failed;
            ++stationTally.failed;
            ++run.tally.failed;
            if (start) ++hours[HourLabel(*start)].failed;
            FailureCount& step = steps[record.step];
            step.key = record.step;
            ++step.count;
            // Failures without a numeric code share the empty key, which FailureKey later words as
            // "no library code".
            FailureCount& code = codes[record.code ? record.codeHex : std::string()];
            code.key = record.code ? record.codeHex : std::string();
            code.code = record.code;
            ++code.count;
        }
    }

    summary.stations.assign(stations.begin(), stations.end());
    for (auto& [key, run] : runs) summary.runs.push_back(run);
    summary.byStep = MostFirst(steps);
    summary.byCode = MostFirst(codes);
    // Every hardware value was collected above; those logged once are left out here.
    for (auto& [key, same] : hids)
        if (same.records.size() > 1) summary.repeatedHids.push_back(same);

    // The stretches below are built in one pass forward, which needs the starts in time order
    // whatever the order of the logs.
    std::sort(timed.begin(), timed.end());
    // Example with starts and durations 0 + 30, 300 + 40 and 1000 + 50: the gap of 270 seconds
    // joins the first two into 0 to 340, and the gap of 660 starts a new stretch. Working time is
    // 340 + 50 = 390 seconds, and three dongles make 27.7 per hour.
    for (size_t i = 0; i < timed.size();) {
        const double begin = timed[i].first;
        double end = begin + timed[i].second;
        size_t next = i + 1;
        while (next < timed.size() && timed[next].first - end <= kIdleGapSeconds) {
            // The furthest end is kept because dongles of several stations may overlap: after 0 +
            // 500, a dongle at 100 + 50 must not pull the end back to 150. Time shared by stations
            // is thus counted once.
            end = std::max(end, timed[next].first + timed[next].second);
            ++next;
        }
        summary.workingSeconds += end - begin;
        i = next;
    }
    // Stays zero when no time could be read or no stretch has any length; the rates are then left
    // empty instead of dividing by zero.
    if (summary.workingSeconds > 0) {
        summary.donglesPerHour = timed.size() * 3600.0 / summary.workingSeconds;
        int ok = 0;
        // Counts just the records with a readable time, the same set that timed holds, so both
        // rates rest on the same dongles.
        for (const LogRecord& record : table.records)
            if (record.ok && ParseUtcTime(record.time)) ++ok;
        summary.provisionedPerHour = ok * 3600.0 / summary.workingSeconds;
    }

    if (!provisioned.empty()) {
        std::vector<double> seconds;
        for (const LogRecord* record : provisioned) seconds.push_back(*record->seconds);
        std::sort(seconds.begin(), seconds.end());
        const size_t middle = seconds.size() / 2;
        // An even count takes the mean of the middle two: 10, 12, 14 and 20 give 13.
        summary.medianSeconds =
            seconds.size() % 2 ? seconds[middle] : (seconds[middle - 1] + seconds[middle]) / 2;
        // Searches the records in reading order rather than the sorted durations, because the
        // record has to be named; of equal durations the first one read wins.
        const LogRecord* slowest = *std::max_element(
            provisioned.begin(), provisioned.end(),
            [](const LogRecord* a, const LogRecord* b) { return *a->seconds < *b->seconds; });
        summary.slowestSeconds = *slowest->seconds;
        summary.slowestRecord = RecordName(*slowest);
    }

    if (!timed.empty()) {
        const double first = timed.front().first, last = timed.back().first;
        if ((last - first) / 3600 < kMaxChartHours) {
            // Indexing the map creates an empty tally for an hour without records. With records at
            // 09:50 and 11:10, the hour 10 appears with zeros and the pause stays visible in the
            // chart.
            for (double at = std::floor(first / 3600) * 3600; at <= last; at += 3600) hours[HourLabel(at)];
        }
    }
    for (const auto& [hour, tally] : hours) summary.hours.push_back({hour, tally});
    return summary;
}

namespace {

std::string Counts(const Tally& tally) {
    return std::to_string(tally.provisioned) + " provisioned, " + std::to_string(tally.failed) + " failed";
}

std::string FailureKey(const FailureCount& failure, bool code) {
    if (!failure.key.empty()) return failure.key;
    return code ? "no library code" : "no step";
}

std::string Duration(double seconds) {
    // Rounded to whole minutes before the split, so 60 minutes never show up beside the hours:
    // 3599 seconds give "1 h 0 min".
    const int64_t minutes = static_cast<int64_t>(std::llround(seconds / 60));
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// The warning for people; the same words in the page.
std::string RepeatedHidWarning(const RepeatedHid& same) {
    std::string seqs;
    // Joins the sequence names, as in "#3, #7", so that the repeated records can be looked up in
    // the log.
    for (const std::string& record : same.records) seqs += (seqs.empty() ? "" : ", ") + record;
    return "station " + same.station + " logged hardware value " + same.hidHex + " \"ok\" " +
           std::to_string(same.records.size()) + " times (" + seqs +
           "): a dongle provisioned twice, or a library whose value means nothing";
}

// Lines passed over are listed up to this many; the count is always given.
constexpr size_t kListedSkipped = 20;

}  // namespace

std::string SummaryText(const LogTable& table, const ReportSummary& summary) {
    std::string text = std::to_string(table.records.size()) + " records: " + Counts(summary.all) + "\n";
    if (!table.skipped.empty()) {
        text += std::to_string(table.skipped.size()) + " lines passed over:";
        for (size_t i = 0; i < table.skipped.size() && i < kListedSkipped; ++i) {
            const SkippedLine& skipped = table.skipped[i];
            text += (i ? "; " : " ") + skipped.file + ":" + std::to_string(skipped.line) + " " + skipped.why;
        }
        if (table.skipped.size() > kListedSkipped) text += "; ...";
        text += "\n";
    }
    if (!summary.stations.empty()) {
        text += "per station:\n";
        for (const auto& [station, tally] : summary.stations) text += "  " + station + ": " + Counts(tally) + "\n";
        text += "per run:\n";
        for (const RunTally& run : summary.runs)
            text += "  " + run.station + " " + run.run + ": " + Counts(run.tally) + "\n";
    }
    // With at least one failure both lists have an entry, since Summarize files each failed record
    // under a step and under a code.
    if (summary.all.failed) {
        text += "failures by step:";
        for (size_t i = 0; i < summary.byStep.size(); ++i)
            text += (i ? ", " : " ") + FailureKey(summary.byStep[i], false) + " " +
                    std::to_string(summary.byStep[i].count);
        text += "\nfailures by code:";
        for (size_t i = 0; i < summary.byCode.size(); ++i)
            text += (i ? ", " : " ") + FailureKey(summary.byCode[i], true) + " " +
                    std::to_string(summary.byCode[i].count);
        text += "\n";
    }
    // One test covers both rates, because Summarize sets them together; the median and the slowest
    // dongle below are paired the same way.
    if (summary.donglesPerHour) {
        text += Fixed(*summary.donglesPerHour, 1) + " dongles per hour (" + Fixed(*summary.provisionedPerHour, 1) +
                " provisioned) over " + Duration(summary.workingSeconds) +
                " of work (gaps over 10 minutes left out)\n";
    }
    if (summary.medianSeconds) {
        text += "seconds per provisioned dongle: median " + Fixed(*summary.medianSeconds, 1) + ", slowest " +
                Fixed(*summary.slowestSeconds, 1) + " (" + summary.slowestRecord + ")\n";
    }
    for (const RepeatedHid& same : summary.repeatedHids) text += "warning: " + RepeatedHidWarning(same) + "\n";
    return text;
}

namespace {

OrderedJson TallyJson(const Tally& tally) {
    OrderedJson object;
    object["provisioned"] = tally.provisioned;
    object["failed"] = tally.failed;
    return object;
}

// An absent value becomes null rather than zero, so a reader can tell "not known" from a measured
// 0. Rounding 12.3456 to 3 decimals gives 12.346.
OrderedJson OptionalNumber(const std::optional<double>& value, int decimals) {
    if (!value) return nullptr;
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

// Ordered JSON keeps the keys in the order they are set here. Values that are not known are
// written as null, so the keys are present in every report.
OrderedJson SummaryJson(const LogTable& table, const ReportSummary& summary, const ReportOptions& options) {
    OrderedJson object;
    object["command"] = "report";
    object["ok"] = true;
    object["records"] = table.records.size();
    object["provisioned"] = summary.all.provisioned;
    object["failed"] = summary.all.failed;
    object["skipped"] = OrderedJson::array();
    for (const SkippedLine& skipped : table.skipped)
        object["skipped"].push_back({{"file", skipped.file}, {"line", skipped.line}, {"reason", skipped.why}});
    object["stations"] = OrderedJson::array();
    for (const auto& [station, tally] : summary.stations) {
        OrderedJson entry;
        entry["station"] = station;
        // Merges the two counts into the entry itself, behind the station's name, instead of
        // nesting them in an object.
        entry.update(TallyJson(tally));
        object["stations"].push_back(entry);
    }
    object["runs"] = OrderedJson::array();
    for (const RunTally& run : summary.runs) {
        OrderedJson entry;
        entry["station"] = run.station;
        entry["run"] = run.run;
        entry.update(TallyJson(run.tally));
        entry["first"] = run.first;
        entry["last"] = run.last;
        object["runs"].push_back(entry);
    }
    object["failuresByStep"] = OrderedJson::array();
    for (const FailureCount& step : summary.byStep) {
        OrderedJson entry;
        // In the JSON an empty step is null, not the words "no step" that the text for people
        // uses.
        entry["step"] = step.key.empty() ? OrderedJson(nullptr) : OrderedJson(step.key);
        entry["count"] = step.count;
        object["failuresByStep"].push_back(entry);
    }
    object["failuresByCode"] = OrderedJson::array();
    for (const FailureCount& code : summary.byCode) {
        OrderedJson entry;
        // Tests the numeric code, not the key, so that code and codeHex are null together.
        entry["code"] = code.code ? OrderedJson(*code.code) : OrderedJson(nullptr);
        entry["codeHex"] = code.code ? OrderedJson(code.key) : OrderedJson(nullptr);
        entry["count"] = code.count;
        object["failuresByCode"].push_back(entry);
    }
    object["workingSeconds"] = OptionalNumber(summary.workingSeconds, 3);
    object["donglesPerHour"] = OptionalNumber(summary.donglesPerHour, 1);
    object["provisionedPerHour"] = OptionalNumber(summary.provisionedPerHour, 1);
    object["medianSeconds"] = OptionalNumber(summary.medianSeconds, 3);
    object["slowestSeconds"] = OptionalNumber(summary.slowestSeconds, 3);
    object["slowest"] = summary.slowestRecord.empty() ? OrderedJson(nullptr) : OrderedJson(summary.slowestRecord);
    object["repeatedHids"] = OrderedJson::array();
    for (const RepeatedHid& same : summary.repeatedHids) {
        OrderedJson entry;
        entry["station"] = same.station;
        entry["hid"] = same.hid ? OrderedJson(*same.hid) : OrderedJson(nullptr);
        entry["hidHex"] = same.hidHex;
        entry["records"] = same.records;
        entry["warning"] = RepeatedHidWarning(same);
        object["repeatedHids"].push_back(entry);
    }
    // Holds the name as given on the command line; RunReport replaces it with the UTF-8 form
    // before printing.
    object["html"] = options.html ? OrderedJson(*options.html) : OrderedJson(nullptr);
    object["csv"] = options.csv ? OrderedJson(*options.csv) : OrderedJson(nullptr);
    return object;
}

// One line of JSON; a text that is no UTF-8 (a file name in the ANSI code page)
// is carried with replacement characters rather than failing the output.
std::string Dump(const OrderedJson& object) {
    // The library's default handling throws on invalid UTF-8, which would lose the output after
    // the files had been written.
    return object.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace

// The checks come before any reading and the reading before any writing, so a wrong option or an
// unreadable log leaves no output file behind. The page is written before the table, so a table
// that cannot be written leaves the new page in place.
int RunReport(const ReportOptions& options, Host& host, Output& out) {
    if (options.logs.empty()) return out.Fail(kExitUsage, "report needs at least one log");
    if (options.html && options.html->empty()) return out.Fail(kExitUsage, "--html needs a file name");
    if (options.csv && options.csv->empty()) return out.Fail(kExitUsage, "--csv needs a file name");
    // A page or table written over a log would lose that log's records.
    for (const auto& [option, output] : {std::pair{"--html", options.html}, std::pair{"--csv", options.csv}}) {
        if (!output) continue;
        // Each output is compared with every log by the platform and not by its text, since two
        // spellings can name one file.
        for (const std::string& log : options.logs)
            if (host.platform.IsSameFile(*output, log))
                return out.Fail(kExitUsage, std::string(option) + " names the log " + log +
                                                ", which the report would write over; nothing written");
    }
    // Otherwise the table, written second, would replace the page.
    if (options.html && options.csv && host.platform.IsSameFile(*options.html, *options.csv))
        return out.Fail(kExitUsage, "--html and --csv name the same file; nothing written");

    // The logs are named in the page, the table and the JSON, which are all
    // UTF-8: names in the ANSI code page are converted once, here.
    LogTable table;
    std::vector<std::string> sources;
    for (const std::string& log : options.logs) {
        std::string reason;
        const std::optional<std::string> text = host.platform.ReadFile(log, reason);
        // One unreadable log ends the command, unlike a bad line inside a log: totals that lack a
        // whole log would look complete.
        if (!text) return out.Fail(kExitUsage, "cannot read the log " + log + ": " + reason);
        // ReadLog puts this converted name into each record's source and each skipped line, so the
        // outputs need no conversion of their own for them.
        sources.push_back(out.ForJson(log));
        ReadLog(sources.back(), *text, table);
    }
    const ReportSummary summary = Summarize(table);

    std::string reason;
    if (options.html && !host.platform.WriteFile(*options.html, ReportHtml(table, summary, sources), reason))
        return out.Fail(kExitUsage, "cannot write " + *options.html + ": " + reason);
    if (options.csv && !host.platform.WriteFile(*options.csv, ReportCsv(table), reason))
        return out.Fail(kExitUsage, "cannot write " + *options.csv + ": " + reason);

    if (out.Json()) {
        OrderedJson object = SummaryJson(table, summary, options);
        // Setting a key that exists keeps its place in the ordered object; only the value changes.
        if (options.html) object["html"] = out.ForJson(*options.html);
        if (options.csv) object["csv"] = out.ForJson(*options.csv);
        host.console.Out(Dump(object) + "\n");
    } else {
        host.console.Out(SummaryText(table, summary));
        // Where the files went is told through Err, apart from the summary, so that captured
        // output holds the summary alone.
        if (options.html) host.console.Err("the page is in " + Output::ForLine(*options.html));
        if (options.csv) host.console.Err("the table is in " + Output::ForLine(*options.csv));
    }
    // Failed dongles, skipped lines and repeated values do not change the exit code; it tells only
    // that the report was made.
    return kExitOk;
}
