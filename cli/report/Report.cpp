#include "cli/report/Report.h"

#include <algorithm>

#include "cli/report/LogNames.h"

namespace {

// The page and the table being written, which a pattern never takes for a log.
bool IsOutput(const ReportOptions& options, ReportFiles& files, const std::string& path) {
    return (options.html && files.IsSameFile(*options.html, path)) ||
           (options.csv && files.IsSameFile(*options.csv, path));
}

// Adds a log unless an earlier operand named it already (the same file,
// however spelt). The matches of one pattern are names of one folder, each
// another file: they are not compared with each other.
void AddOnce(std::vector<std::string>& logs, size_t earlier, ReportFiles& files, const std::string& path) {
    for (size_t i = 0; i < earlier; ++i)
        if (files.IsSameFile(logs[i], path)) return;
    logs.push_back(path);
}

}  // namespace

bool ExpandLogs(const ReportOptions& options, ReportFiles& files, std::vector<std::string>& logs, std::string& reason) {
    for (const std::string& operand : options.logs) {
        const size_t earlier = logs.size();
        if (!HasWildcard(operand)) {
            AddOnce(logs, earlier, files, operand);
            continue;
        }
        const auto [folder, pattern] = SplitFolder(operand);
        if (HasWildcard(folder)) {
            reason = "* and ? are matched in file names, not in folder names: " + operand;
            return false;
        }
        std::string why;
        const std::optional<std::vector<std::string>> names = files.ListFiles(folder, why);
        if (!names) {
            reason = "cannot list the folder of " + operand + ": " + why;
            return false;
        }
        // Matched as characters: the names and the pattern as UTF-8.
        const std::string wanted = files.Utf8Name(pattern);
        std::vector<std::pair<std::string, std::string>> matches;  // shown name, path
        for (const std::string& name : *names) {
            const std::string shown = files.Utf8Name(name);
            if (MatchesPattern(wanted, shown) && !IsOutput(options, files, folder + name))
                matches.emplace_back(shown, folder + name);
        }
        if (matches.empty()) {
            reason = "no log matches " + operand;
            return false;
        }
        std::sort(matches.begin(), matches.end(),
                  [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
        for (const auto& match : matches) AddOnce(logs, earlier, files, match.second);
    }
    return true;
}

ReportResult MakeReport(const ReportOptions& options, ReportFiles& files) {
    ReportResult result;
    const auto refuse = [&](std::string why) {
        result.refusal = std::move(why);
        return result;
    };
    if (options.logs.empty()) return refuse("report needs at least one log");
    if (options.html && options.html->empty()) return refuse("--html needs a file name");
    if (options.csv && options.csv->empty()) return refuse("--csv needs a file name");
    if (options.html && options.csv && files.IsSameFile(*options.html, *options.csv))
        return refuse("--html and --csv name the same file; nothing written");

    std::vector<std::string> logs;
    std::string reason;
    if (!ExpandLogs(options, files, logs, reason)) return refuse(reason);
    // A page or table written over a log would lose that log's records.
    for (const auto& [option, output] : {std::pair{"--html", options.html}, std::pair{"--csv", options.csv}}) {
        if (!output) continue;
        for (const std::string& log : logs)
            if (files.IsSameFile(*output, log))
                return refuse(std::string(option) + " names the log " + log +
                              ", which the report would write over; nothing written");
    }

    // The logs are named in every output, which are all UTF-8: names in the
    // ANSI code page are converted once, here.
    LogTable table;
    std::vector<std::string> names;
    for (const std::string& log : logs) {
        const std::optional<std::string> text = files.Read(log, reason);
        if (!text) return refuse("cannot read the log " + log + ": " + reason);
        names.push_back(files.Utf8Name(log));
        ReadLog(names.back(), *text, table);
    }
    const ReportSummary summary = Summarize(table);

    if (options.html && !files.Write(*options.html, ReportHtml(table, summary, names), reason))
        return refuse("cannot write " + *options.html + ": " + reason);
    if (options.csv && !files.Write(*options.csv, ReportCsv(table), reason))
        return refuse("cannot write " + *options.csv + ": " + reason);

    result.made = true;
    result.text = SummaryText(table, summary, names);
    result.json = SummaryJson(table, summary, names);
    result.json["html"] = options.html ? nlohmann::ordered_json(files.Utf8Name(*options.html)) : nullptr;
    result.json["csv"] = options.csv ? nlohmann::ordered_json(files.Utf8Name(*options.csv)) : nullptr;
    return result;
}
