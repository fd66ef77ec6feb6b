#pragma once
// One line of a provisioning log: a dongle's record as the log holds it, its
// JSON form beside it (to_json/from_json; the key names are said once, in
// LogRecord.cpp), and the one reader of a log's lines that the series'
// history, the report and the audit share.
//
// A log is JSON Lines, appended by one series after another, read while a
// series may still be writing it: CRLF line ends, zero bytes at the end (room
// a running series made for its next record), a last line cut short by a
// crash and lines that are no record are all met and told apart.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editor/ConfigRecord.h"

inline constexpr const char* kResultOk = "ok";
inline constexpr const char* kResultFailed = "failed";

// Every text is UTF-8. A key an older log lacks (station, run, file and the
// CRCs before they were logged) reads as empty; keys the tool does not know
// are passed over.
struct LogRecord {
    int64_t seq = 0;
    std::string time;  // UTC: "2026-01-31T09:05:00.123Z" (older logs: whole seconds)
    std::string station;
    std::string run;
    std::string file;
    std::string configCrc32;
    std::string productCrc32;
    std::optional<int64_t> hid;
    std::optional<std::string> hidHex;
    std::optional<int64_t> uid;
    std::string protect;
    std::vector<std::optional<std::string>> blockCrc32;  // null: a block not written
    std::string result;                                  // kResultOk or kResultFailed
    // A failed dongle's step, block, library code and reason.
    std::string step;
    std::optional<int64_t> block;
    std::optional<int64_t> code;
    std::optional<std::string> codeHex;
    std::string reason;
    std::optional<int64_t> redoes;
    std::optional<double> seconds;

    bool Ok() const { return result == kResultOk; }
    bool operator==(const LogRecord&) const = default;
};

// The record's keys in the order the log writes them.
const std::vector<std::string_view>& LogRecordKeys();

// A line whose keys do not make a record: the message names the key.
struct LogRecordError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The log's JSON object: the keys in their order, a failed dongle's keys only
// for a failed dongle, `redoes` only when set, seconds to the thousandth.
void to_json(nlohmann::ordered_json& json, const LogRecord& record);
// Throws LogRecordError for an object that is no record: no whole `seq`, a
// `result` other than "ok" or "failed", or a known key of another type.
void from_json(const nlohmann::ordered_json& json, LogRecord& record);

// The record as one line of the log, without the line end.
std::string LogRecordLine(const LogRecord& record);

// One line of a log as read: a record, or why it is none.
struct LogLine {
    int number = 0;  // from 1
    std::optional<LogRecord> record;
    // The line's sequence when it has a whole-number one, a record or not:
    // a series goes on after it, so that no two lines share a number.
    std::optional<int64_t> seq;
    std::string problem;  // "not JSON", "cut short", "no provisioning record (...)"; empty for a record
};

// Every line of a log that is not blank, in order. A UTF-8 byte order mark at
// the start and zero bytes at the end (room made for a record) are no line.
std::vector<LogLine> ReadLogLines(std::string_view text);

// How a log names a configuration file: the CRC-32 of its whole record, and
// of the product (the record without its user ID: the same product when the
// file is saved again with its user ID), eight hex digits each.
struct ConfigIdentity {
    std::string configCrc32;
    std::string productCrc32;
};
ConfigIdentity IdentityOf(const ConfigRecord& record);

// Whether a record is of this product: its productCrc32 is the product's, or,
// for a record written before that key existed, its configCrc32 is the file's.
bool IsOfProduct(const LogRecord& record, const ConfigIdentity& identity);
