#pragma once
// One dongle of a series as its steps fill it: what was taken up, written,
// generated, and how it ended. The log line, the result on the screen, the
// list of failed dongles and the summary all read this one record; nothing
// counts a dongle twice.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/series/LogRecord.h"
#include "cli/series/Station.h"
#include "dongle/DongleBlocks.h"

struct DongleRecord {
    int64_t seq = 0;
    std::string time;       // UTC, when the dongle was taken up
    std::string localTime;  // "14:05:07", for people
    std::optional<int32_t> hid;  // the value the library's open filled: for people only
    std::optional<int32_t> uid;  // the UID the dongle has, when it was generated
    ProtectMode protect = ProtectMode::ReadWrite;
    // The CRC-32 of what each block was last written with (the take-up's mark
    // in block 4 until the dongle is finished); nothing for a block not written.
    std::array<std::optional<uint32_t>, kBlockCount> written{};

    bool ok = false;
    // A failure: the step, the block concerned (-1: none), the library's code
    // when a call failed, and why, as a message key with its parameters (the
    // log keeps the English text, the station shows the operator's language).
    Step step = Step::Open;
    int block = -1;
    std::optional<int32_t> code;
    Msg reason = Msg::ReasonLibrary;
    std::vector<std::string> reasonArgs;

    double seconds = 0;
    // This run's failed dongle that this one is again (it still held that
    // take-up's mark): the failure was mended in the same run.
    std::optional<int64_t> redoes;

    std::string Reason(Lang lang) const;
};

// What every record of a series shares: the station, the run, the file.
struct RecordContext {
    std::string station;      // the computer's name (UTF-8)
    std::string run;          // when this run of the tool started, UTC
    std::string file;         // the configuration file's name as given (UTF-8)
    std::string configCrc32;  // of the whole configuration record
    std::string productCrc32; // of the seed and the five blocks: the product whatever its user ID
};

// The dongle's record as the log holds it.
LogRecord ToLogRecord(const RecordContext& context, const DongleRecord& record);

class JsonObject;
// The record as the log's JSON object, and as one line of the log (without the line end).
JsonObject RecordJson(const RecordContext& context, const DongleRecord& record);
std::string RecordLine(const RecordContext& context, const DongleRecord& record);
