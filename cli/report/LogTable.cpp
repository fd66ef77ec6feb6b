/*
 * Sorts the lines that ReadLogLines finds in a log into records and skipped lines, appending to
 * both.
 */
#include "cli/report/LogTable.h"

void ReadLog(const std::string& name, std::string_view text, LogTable& table) {
    for (LogLine& line : ReadLogLines(text)) {
        if (line.record)
            table.records.push_back({name, line.number, std::move(*line.record)});
        else
            table.skipped.push_back({name, line.number, line.problem});
    }
}
