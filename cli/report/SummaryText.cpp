// The summary as text for people and as one JSON object for scripts: the same
// figures, and in the text every log's text made visible.

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "cli/report/Shown.h"
#include "cli/report/Summary.h"

namespace {

using OrderedJson = nlohmann::ordered_json;

std::string Counts(const Tally& tally) {
    return std::to_string(tally.provisioned) + " provisioned, " + std::to_string(tally.failed) + " failed";
}

// The flag only chooses the words for an empty key, since the step list and the code list both use
// "" for "none".
std::string FailureKey(const FailureCount& failure, bool code) {
    if (!failure.key.empty()) return ShownText(failure.key);
    return code ? "no library code" : "no step";
}

std::string Duration(double seconds) {
    if (seconds < 60) return Fixed(seconds, 0) + " s";
    // Rounded to whole minutes before the split, so the minutes never show as 60: 3599 s becomes
    // 60 minutes and reads "1 h 0 min".
    const int64_t minutes = static_cast<int64_t>(std::llround(seconds / 60));
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

// Lines passed over and failed dongles are listed up to this many in the
// text; the count is always given, and the JSON, the page and the CSV hold every one.
constexpr size_t kListed = 50;

// Gives a whole line with its break, or nothing when the list was complete: 53 entries give "...
// and 3 more", 50 give an empty text.
std::string More(size_t count) {
    return count > kListed
               ? "  ... and " + std::to_string(count - kListed) + " more (every one in --json, --html, --csv)\n"
               : "";
}

// The failure of one dongle for people: step, block, code and reason.
std::string FailureText(const LogRecord& record) {
    // Block and code appear only when the record has them, so a failure outside any block reads
    // just "step: reason".
    std::string text = record.step.empty() ? "no step" : ShownText(record.step);
    if (record.block) text += ", block " + std::to_string(*record.block);
    if (record.codeHex) text += ", code " + ShownText(*record.codeHex);
    return text + ": " + ShownText(record.reason);
}

// A missing text becomes null, so a script need not know that an empty string or "-" stands for
// "not in the log".
OrderedJson TextOrNull(const std::string& text) { return text.empty() ? OrderedJson(nullptr) : OrderedJson(text); }

// Rounds the number itself rather than formatting it, so the JSON holds a number: 61.26 with one
// decimal is 612.6, then 613, then 61.3. An empty value becomes null, never 0.
OrderedJson OptionalNumber(const std::optional<double>& value, int decimals) {
    if (!value) return nullptr;
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

// The list of name and value pairs becomes an object, and callers may add further members, which
// follow in the order they are added.
OrderedJson Where(const LoggedRecord& logged) { return {{"log", logged.log}, {"line", logged.line}}; }

// Shared by configurations and runs. Stations are written without it, as they hold a bare Tally
// with no first and last time.
void AddGroup(OrderedJson& entry, const GroupTally& group) {
    entry["provisioned"] = group.tally.provisioned;
    entry["failed"] = group.tally.failed;
    entry["first"] = TextOrNull(group.first);
    entry["last"] = TextOrNull(group.last);
}

}  // namespace

// Expects the table the summary was made from, as its indices are looked up there unchecked. Each
// text that stems from a log, and each log's name, has to pass through ShownText before it is
// appended; the line breaks written here are then the only ones in the result.
std::string SummaryText(const LogTable& table, const ReportSummary& summary, const std::vector<std::string>& logs) {
    std::string text = std::to_string(logs.size()) + (logs.size() == 1 ? " log:" : " logs:");
    for (size_t i = 0; i < logs.size(); ++i) text += (i ? ", " : " ") + ShownText(logs[i]);
    text += "\n" + std::to_string(table.records.size()) + " records: " + Counts(summary.all) + "\n";
    // Skipped lines are reported even when no record was read, since they may be the reason the
    // report is empty.
    if (!table.skipped.empty()) {
        text += std::to_string(table.skipped.size()) + " lines passed over:";
        for (size_t i = 0; i < table.skipped.size() && i < kListed; ++i) {
            const SkippedLine& skipped = table.skipped[i];
            text += (i ? "; " : " ") + ShownText(skipped.log) + ":" + std::to_string(skipped.line) + " " +
                    ShownText(skipped.why);
        }
        if (table.skipped.size() > kListed) text += "; ...";
        text += "\n";
    }
    if (!table.records.empty()) {
        text += "per configuration:\n";
        for (const ConfigTally& configuration : summary.configurations)
            text += "  " + ShownText(ConfigName(configuration.file, configuration.configCrc32)) + ": " +
                    Counts(configuration.tally) + "\n";
        text += "per station:\n";
        for (const auto& [station, tally] : summary.stations)
            text += "  " + ShownText(station) + ": " + Counts(tally) + "\n";
        text += "per run:\n";
        for (const RunTally& run : summary.runs) {
            text += "  " + ShownText(run.station) + " " + ShownText(run.run) + ": " + Counts(run.tally);
            // Without this check a run from a log that names no configuration would end in a
            // meaningless "(-)".
            if (!run.file.empty() || !run.configCrc32.empty())
                text += " (" + ShownText(ConfigName(run.file, run.configCrc32)) + ")";
            text += "\n";
        }
    }
    // The three failure sections stand or fall together: each failed record adds one to the step
    // counts, one to the code counts and one entry to the list.
    if (summary.all.failed) {
        text += "failures by step:";
        for (size_t i = 0; i < summary.byStep.size(); ++i)
            text +=
                (i ? ", " : " ") + FailureKey(summary.byStep[i], false) + " " + std::to_string(summary.byStep[i].count);
        text += "\nfailures by code:";
        for (size_t i = 0; i < summary.byCode.size(); ++i)
            text +=
                (i ? ", " : " ") + FailureKey(summary.byCode[i], true) + " " + std::to_string(summary.byCode[i].count);
        text += "\nfailed dongles:\n";
        // Only the list is cut at kListed; More adds the line that says how many are left out.
        for (size_t i = 0; i < summary.failed.size() && i < kListed; ++i) {
            const LoggedRecord& logged = table.records[summary.failed[i]];
            text += "  " + ShownText(logged.Source()) + "  " + ShownText(GroupName(logged.record.station)) + " #" +
                    std::to_string(logged.record.seq) + "  " + ShownText(logged.record.time) + "  " +
                    FailureText(logged.record) + "\n";
        }
        text += More(summary.failed.size());
    }
    // Summarize sets both rates together or neither, so testing the first is enough to read the
    // second.
    if (summary.donglesPerHour) {
        text += Fixed(*summary.donglesPerHour, 1) + " dongles per hour (" + Fixed(*summary.provisionedPerHour, 1) +
                " provisioned) over " + Duration(summary.workingSeconds) + " of work (gaps over 10 minutes left out)\n";
    } else if (summary.timedDongles > 0) {
        // Says why there is no rate and shows how far the work fell short. With no timed record at
        // all neither branch writes anything, and the warning about untimed records below explains
        // it.
        text += std::string(kNoRate) + ": " + Duration(summary.workingSeconds) + " of work, " +
                std::to_string(summary.timedDongles) + (summary.timedDongles == 1 ? " dongle" : " dongles") + " (" +
                kRateRule + ")\n";
    }
    // The median, the slowest time and the slowest record's index are set in one step by
    // Summarize, so one test covers all three.
    if (summary.medianSeconds) {
        text += "seconds per provisioned dongle: median " + Fixed(*summary.medianSeconds, 1) + ", slowest " +
                Fixed(*summary.slowestSeconds, 1) + " (" + ShownText(RecordName(table.records[*summary.slowest])) +
                ")\n";
    }
    // The finished warning is made visible as a whole, which covers the station, the hardware
    // value and the log names inside it at once.
    for (const RepeatedHid& same : summary.repeatedHids)
        text += "warning: " + ShownText(RepeatedHidWarning(table, same)) + "\n";
    // These records are still part of the totals, groups and failures above, so the dongles behind
    // the rate can be fewer than the records in the second line.
    if (!summary.untimed.empty()) {
        text += "warning: " + std::to_string(summary.untimed.size()) +
                (summary.untimed.size() == 1 ? " record has" : " records have") +
                " no UTC time and is left out of the hours and the rate:";
        for (size_t i = 0; i < summary.untimed.size() && i < kListed; ++i)
            text += (i ? ", " : " ") + ShownText(table.records[summary.untimed[i]].Source());
        if (summary.untimed.size() > kListed) text += ", ...";
        text += "\n";
    }
    return text;
}

// Texts from the logs go in as they are, without ShownText: a script needs the real value, and the
// JSON writer escapes control characters itself. Nothing is cut at kListed here. As the object
// keeps insertion order, moving an assignment moves the member in the output.
nlohmann::ordered_json SummaryJson(const LogTable& table, const ReportSummary& summary,
                                   const std::vector<std::string>& logs) {
    OrderedJson object;
    object["logs"] = logs;
    object["records"] = table.records.size();
    object["provisioned"] = summary.all.provisioned;
    object["failed"] = summary.all.failed;
    // Each list is created as an array before the loop, so an empty one is written as [] and not
    // as null or left out.
    object["skipped"] = OrderedJson::array();
    for (const SkippedLine& skipped : table.skipped)
        object["skipped"].push_back({{"log", skipped.log}, {"line", skipped.line}, {"reason", skipped.why}});
    object["configurations"] = OrderedJson::array();
    for (const ConfigTally& configuration : summary.configurations) {
        OrderedJson entry;
        entry["file"] = TextOrNull(configuration.file);
        entry["configCrc32"] = TextOrNull(configuration.configCrc32);
        AddGroup(entry, configuration);
        object["configurations"].push_back(entry);
    }
    object["stations"] = OrderedJson::array();
    for (const auto& [station, tally] : summary.stations)
        object["stations"].push_back(
            {{"station", station}, {"provisioned", tally.provisioned}, {"failed", tally.failed}});
    object["runs"] = OrderedJson::array();
    for (const RunTally& run : summary.runs) {
        OrderedJson entry;
        // Station and run already went through GroupName in Summarize, so an unknown one is "-"
        // here, while an unknown file or CRC is null.
        entry["station"] = run.station;
        entry["run"] = run.run;
        entry["file"] = TextOrNull(run.file);
        entry["configCrc32"] = TextOrNull(run.configCrc32);
        AddGroup(entry, run);
        object["runs"].push_back(entry);
    }
    object["failuresByStep"] = OrderedJson::array();
    for (const FailureCount& step : summary.byStep)
        object["failuresByStep"].push_back({{"step", TextOrNull(step.key)}, {"count", step.count}});
    object["failuresByCode"] = OrderedJson::array();
    for (const FailureCount& code : summary.byCode) {
        OrderedJson entry;
        // Both members depend on the number being there, so failures without a library code give
        // null twice rather than an empty hex text.
        entry["code"] = code.code ? OrderedJson(*code.code) : OrderedJson(nullptr);
        entry["codeHex"] = code.code ? OrderedJson(code.key) : OrderedJson(nullptr);
        entry["count"] = code.count;
        object["failuresByCode"].push_back(entry);
    }
    object["failedDongles"] = OrderedJson::array();
    for (const size_t index : summary.failed) {
        const LoggedRecord& logged = table.records[index];
        const LogRecord& record = logged.record;
        // Starts from the log and line, so that each failure can be traced to its place in the
        // logs, and adds the record's own fields after them.
        OrderedJson entry = Where(logged);
        entry["seq"] = record.seq;
        entry["time"] = record.time;
        entry["station"] = GroupName(record.station);
        entry["step"] = TextOrNull(record.step);
        entry["block"] = record.block ? OrderedJson(*record.block) : OrderedJson(nullptr);
        entry["code"] = record.code ? OrderedJson(*record.code) : OrderedJson(nullptr);
        entry["codeHex"] = record.codeHex ? OrderedJson(*record.codeHex) : OrderedJson(nullptr);
        entry["reason"] = record.reason;
        object["failedDongles"].push_back(entry);
    }
    // Durations keep milliseconds, rates one decimal as in the text. The working time is always a
    // number, 0 when no record had a UTC time.
    object["workingSeconds"] = OptionalNumber(summary.workingSeconds, 3);
    object["donglesPerHour"] = OptionalNumber(summary.donglesPerHour, 1);
    object["provisionedPerHour"] = OptionalNumber(summary.provisionedPerHour, 1);
    // Null has two meanings here: a rate was given, or there was no timed dongle to rate. A script
    // tells them apart by donglesPerHour.
    object["rateWithheld"] = summary.donglesPerHour || summary.timedDongles == 0
                                 ? OrderedJson(nullptr)
                                 : OrderedJson(std::string(kNoRate) + " (" + kRateRule + ")");
    object["medianSeconds"] = OptionalNumber(summary.medianSeconds, 3);
    object["slowestSeconds"] = OptionalNumber(summary.slowestSeconds, 3);
    // A name made for people, with the station, number and source in one text; it is raw, unlike
    // the same name in SummaryText.
    object["slowest"] =
        summary.slowest ? OrderedJson(RecordName(table.records[*summary.slowest])) : OrderedJson(nullptr);
    object["repeatedHids"] = OrderedJson::array();
    for (const RepeatedHid& same : summary.repeatedHids) {
        OrderedJson entry;
        entry["station"] = same.station;
        entry["hid"] = same.hid ? OrderedJson(*same.hid) : OrderedJson(nullptr);
        entry["hidHex"] = same.hidHex;
        entry["records"] = OrderedJson::array();
        // Lists where each of the records stands, in log order, so a script need not take the
        // warning's sentence apart.
        for (const size_t index : same.records) {
            OrderedJson where = Where(table.records[index]);
            where["seq"] = table.records[index].record.seq;
            entry["records"].push_back(where);
        }
        entry["warning"] = RepeatedHidWarning(table, same);
        object["repeatedHids"].push_back(entry);
    }
    object["untimed"] = OrderedJson::array();
    // Only the place is given; the refused time text itself is not repeated.
    for (const size_t index : summary.untimed) object["untimed"].push_back(Where(table.records[index]));
    return object;
}
