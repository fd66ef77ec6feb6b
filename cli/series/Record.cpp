/*
 * Turns a dongle's record and its series' context into the log's own form. RecordJson and
 * RecordLine both go through ToLogRecord, so the JSON object and the log line come from the same
 * values.
 */
#include "cli/series/Record.h"

#include <nlohmann/json.hpp>

#include "cli/series/Json.h"

// The record holds a message key with its parameters, so the same reason can be worded in
// whichever language is asked for.
std::string DongleRecord::Reason(Lang lang) const { return ::Text(lang, reason, reasonArgs); }

LogRecord ToLogRecord(const RecordContext& context, const DongleRecord& record) {
    LogRecord line;
    line.seq = record.seq;
    line.time = record.time;
    line.station = context.station;
    line.run = context.run;
    line.file = context.file;
    line.configCrc32 = context.configCrc32;
    line.productCrc32 = context.productCrc32;
    if (record.hid) {
        line.hid = *record.hid;
        line.hidHex = CodeHex(*record.hid);
    }
    line.uid = record.uid;
    line.protect = ProtectModeName(record.protect);
    // What each block was last written with; null for a block not written.
    for (const std::optional<uint32_t>& crc : record.written)
        line.blockCrc32.push_back(crc ? std::optional<std::string>(CodeHex(static_cast<int32_t>(*crc))) : std::nullopt);
    line.result = record.ok ? kResultOk : kResultFailed;
    // For a good dongle these stay at their defaults, and to_json leaves their keys out.
    if (!record.ok) {
        line.step = StepLogName(record.step);
        // Block 0 is a real block; a negative number means the failure has none, and the log then
        // shows null.
        if (record.block >= 0) line.block = record.block;
        if (record.code) {
            line.code = *record.code;
            line.codeHex = CodeHex(*record.code);
        }
        // The log's reason is in English, whatever language a front end shows.
        line.reason = record.Reason(Lang::En);
    }
    line.redoes = record.redoes;
    line.seconds = record.seconds;
    return line;
}

JsonObject RecordJson(const RecordContext& context, const DongleRecord& record) {
    return JsonObject(nlohmann::ordered_json(ToLogRecord(context, record)));
}

// The line has no line end; RecordLog::Append adds it.
std::string RecordLine(const RecordContext& context, const DongleRecord& record) {
    return LogRecordLine(ToLogRecord(context, record));
}
