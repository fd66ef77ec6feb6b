// The records as one CSV table for spreadsheet programs.

#include <cstdio>

#include "cli/Report.h"

namespace {

std::string Number(const std::optional<int64_t>& value) { return value ? std::to_string(*value) : std::string(); }

// A text from the log that a spreadsheet would run as a formula ("=...",
// "+...", "-...", "@...") starts with an apostrophe, so that it shows as the
// text it is. Numbers are written by the tool and keep their sign.
std::string Inert(const std::string& text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) return "'" + text;
    return text;
}

}  // namespace

std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string field = "\"";
    for (char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

std::string ReportCsv(const LogTable& table) {
    // The byte order mark makes spreadsheet programs in Korean locales read the
    // file as UTF-8 rather than in the ANSI code page.
    std::string csv = "\xEF\xBB\xBF";
    csv += "seq,time,station,run,file,configCrc32,hid,hidHex,uid,protect,result,step,block,code,codeHex,reason,"
           "seconds,blockCrc32,source\r\n";
    for (const LogRecord& record : table.records) {
        std::string crcs;
        for (const std::string& crc : record.blockCrc32) crcs += (crcs.empty() ? "" : " ") + crc;
        std::string seconds;
        if (record.seconds) {
            char text[64];
            std::snprintf(text, sizeof text, "%.3f", *record.seconds);
            seconds = text;
        }
        const std::string fields[] = {Number(record.seq),
                                      Inert(record.time),
                                      Inert(record.station),
                                      Inert(record.run),
                                      Inert(record.file),
                                      Inert(record.configCrc32),
                                      Number(record.hid),
                                      Inert(record.hidHex),
                                      Number(record.uid),
                                      Inert(record.protect),
                                      record.ok ? "ok" : "failed",
                                      Inert(record.step),
                                      Number(record.block),
                                      Number(record.code),
                                      Inert(record.codeHex),
                                      Inert(record.reason),
                                      seconds,
                                      Inert(crcs),
                                      Inert(record.source)};
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) csv += ',';
            first = false;
            csv += CsvField(field);
        }
        csv += "\r\n";
    }
    return csv;
}
