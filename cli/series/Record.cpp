#include "cli/series/Record.h"

#include "cli/series/Json.h"

std::string DongleRecord::Reason(Lang lang) const { return ::Text(lang, reason, reasonArgs); }

JsonObject RecordJson(const RecordContext& context, const DongleRecord& record) {
    JsonObject line;
    line.Add("seq", record.seq).Add("time", record.time);
    line.Add("station", context.station).Add("run", context.run).Add("file", context.file);
    line.Add("configCrc32", context.configCrc32).Add("productCrc32", context.productCrc32);
    if (record.hid) line.Add("hid", *record.hid).Add("hidHex", CodeHex(*record.hid));
    else line.AddNull("hid").AddNull("hidHex");
    if (record.uid) line.Add("uid", *record.uid);
    else line.AddNull("uid");
    line.Add("protect", ProtectModeName(record.protect));
    // What each block was last written with; null for a block not written.
    std::vector<std::optional<std::string>> crcs;
    for (const std::optional<uint32_t>& crc : record.written)
        crcs.push_back(crc ? std::optional<std::string>(CodeHex(static_cast<int32_t>(*crc))) : std::nullopt);
    line.Add("blockCrc32", crcs);
    line.Add("result", record.ok ? "ok" : "failed");
    if (!record.ok) {
        line.Add("step", StepLogName(record.step));
        if (record.block >= 0) line.Add("block", record.block);
        else line.AddNull("block");
        if (record.code) line.Add("code", *record.code).Add("codeHex", CodeHex(*record.code));
        else line.AddNull("code").AddNull("codeHex");
        line.Add("reason", record.Reason(Lang::En));
    }
    if (record.redoes) line.Add("redoes", *record.redoes);
    line.AddFixed("seconds", record.seconds);
    return line;
}

std::string RecordLine(const RecordContext& context, const DongleRecord& record) {
    return RecordJson(context, record).Text();
}
