#pragma once
// The records of one or more logs as the report reads them, each with the log
// and the line it came from, and the lines passed over with the reason.

#include <string>
#include <string_view>
#include <vector>

#include "cli/series/LogRecord.h"

struct LoggedRecord {
    std::string log;  // the log as named on the command line (UTF-8)
    int line = 0;
    LogRecord record;
    std::string Source() const { return log + ":" + std::to_string(line); }
};

// A line that was passed over, and why.
struct SkippedLine {
    std::string log;
    int line = 0;
    std::string why;
};

struct LogTable {
    std::vector<LoggedRecord> records;
    std::vector<SkippedLine> skipped;
};

// Adds the records of one log's text to the table, through the log's one
// reader of lines (ReadLogLines). `name` is how the log is named in the output.
void ReadLog(const std::string& name, std::string_view text, LogTable& table);
