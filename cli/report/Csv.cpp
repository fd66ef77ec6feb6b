// The records as one CSV table for spreadsheet programs. Its columns come
// from one list; every text column is shown as text and guarded from the
// list, so no column can be left out of either.

#include <cstdio>

#include "cli/report/Report.h"
#include "cli/report/Shown.h"

namespace {

std::string Number(const std::optional<int64_t>& value) { return value ? std::to_string(*value) : std::string(); }
std::string Text(const std::optional<std::string>& value) { return value.value_or(""); }

struct Column {
    const char* name;
    // Texts come from the log and are shown as text and guarded; numbers are
    // written by the report and keep their sign.
    bool text;
    std::string (*read)(const LoggedRecord&);
};

const Column kColumns[] = {
    {"seq", false, [](const LoggedRecord& r) { return std::to_string(r.record.seq); }},
    {"time", true, [](const LoggedRecord& r) { return r.record.time; }},
    {"station", true, [](const LoggedRecord& r) { return r.record.station; }},
    {"run", true, [](const LoggedRecord& r) { return r.record.run; }},
    {"file", true, [](const LoggedRecord& r) { return r.record.file; }},
    {"configCrc32", true, [](const LoggedRecord& r) { return r.record.configCrc32; }},
    {"productCrc32", true, [](const LoggedRecord& r) { return r.record.productCrc32; }},
    {"hid", false, [](const LoggedRecord& r) { return Number(r.record.hid); }},
    {"hidHex", true, [](const LoggedRecord& r) { return Text(r.record.hidHex); }},
    {"uid", false, [](const LoggedRecord& r) { return Number(r.record.uid); }},
    {"protect", true, [](const LoggedRecord& r) { return r.record.protect; }},
    {"result", true, [](const LoggedRecord& r) { return r.record.result; }},
    {"step", true, [](const LoggedRecord& r) { return r.record.step; }},
    {"block", false, [](const LoggedRecord& r) { return Number(r.record.block); }},
    {"code", false, [](const LoggedRecord& r) { return Number(r.record.code); }},
    {"codeHex", true, [](const LoggedRecord& r) { return Text(r.record.codeHex); }},
    {"reason", true, [](const LoggedRecord& r) { return r.record.reason; }},
    {"redoes", false, [](const LoggedRecord& r) { return Number(r.record.redoes); }},
    {"seconds", false,
     [](const LoggedRecord& r) {
         if (!r.record.seconds) return std::string();
         char text[64];
         std::snprintf(text, sizeof text, "%.3f", *r.record.seconds);
         return std::string(text);
     }},
    // The five CRCs in one cell, "-" for a block not written.
    {"blockCrc32", true,
     [](const LoggedRecord& r) {
         std::string crcs;
         for (const std::optional<std::string>& crc : r.record.blockCrc32) {
             if (!crcs.empty()) crcs += ' ';
             crcs += crc ? *crc : "-";
         }
         return crcs;
     }},
    {"source", true, [](const LoggedRecord& r) { return r.Source(); }},
};

}  // namespace

std::string FormulaGuarded(std::string text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) text.insert(0, 1, '\'');
    return text;
}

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
    for (const Column& column : kColumns) csv += std::string(&column == kColumns ? "" : ",") + column.name;
    csv += "\r\n";
    for (const LoggedRecord& record : table.records) {
        for (const Column& column : kColumns) {
            if (&column != kColumns) csv += ',';
            const std::string value = column.read(record);
            csv += CsvField(column.text ? FormulaGuarded(ShownText(value)) : value);
        }
        csv += "\r\n";
    }
    return csv;
}
