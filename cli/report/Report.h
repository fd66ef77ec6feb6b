#pragma once
// `veltor-cli report`: the provisioning logs read back and summed up for the
// people around the line, as text, one JSON object, a page and a CSV table.
// Logs are JSON Lines appended over days by several stations; a line cut
// short by a crash or a line that is no record is named and passed over,
// never fatal. What it needs of the machine is ReportFiles; the console tool
// prints the result (Tool.cpp).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/Summary.h"

// The page: one self-contained HTML file (inline CSS and SVG, no script, no
// outside resource), every text from the logs shown as text (HtmlText). `logs`
// names the logs.
std::string ReportHtml(const LogTable& table, const ReportSummary& summary, const std::vector<std::string>& logs);

// One row per record, every key of the record and the source last, RFC 4180,
// UTF-8 with a byte order mark, CRLF line ends; every text column shown as
// text and guarded against spreadsheet formulas.
std::string ReportCsv(const LogTable& table);

// One CSV field: quoted when it holds a comma, quote, CR or LF, quotes doubled.
std::string CsvField(std::string_view text);
// A text that a spreadsheet would take as a formula (= + - @, a tab or a
// carriage return first) with an apostrophe in front.
std::string FormulaGuarded(std::string text);

// What the report needs of the machine: the platform's files.
struct ReportFiles {
    virtual ~ReportFiles() = default;
    virtual std::optional<std::string> Read(const std::string& path, std::string& reason) = 0;
    // Writes the file whole or leaves nothing cut short.
    virtual bool Write(const std::string& path, std::string_view bytes, std::string& reason) = 0;
    // Whether both names reach one existing file.
    virtual bool IsSameFile(const std::string& a, const std::string& b) = 0;
    // The names of the files (not folders) in a folder given as SplitFolder
    // gives it ("" for the working folder), or nothing with a reason.
    virtual std::optional<std::vector<std::string>> ListFiles(const std::string& folder, std::string& reason) = 0;
    // A name in the ANSI code page as UTF-8, for the outputs.
    virtual std::string Utf8Name(const std::string& name) = 0;
};

struct ReportOptions {
    std::vector<std::string> logs;  // names and patterns with * and ?
    std::optional<std::string> html;
    std::optional<std::string> csv;
};

struct ReportResult {
    bool made = false;
    std::string refusal;          // why nothing was made (a bad argument, a log or a file that failed)
    std::string text;             // the summary for people
    nlohmann::ordered_json json;  // the same figures, and the page and the table written
};

// Expands the operands, reads every log, writes the page and the table. A
// pattern that matches nothing, a log that cannot be read and an output that
// names a log are refused before anything is written; an output that cannot
// be written ends the report with the reason.
ReportResult MakeReport(const ReportOptions& options, ReportFiles& files);

// The logs the operands name: each pattern's matches in NameBefore order (a
// match that is the page or the table being written left out), every log
// once. False with the reason when a pattern matches nothing or a folder
// cannot be listed.
bool ExpandLogs(const ReportOptions& options, ReportFiles& files, std::vector<std::string>& logs, std::string& reason);
