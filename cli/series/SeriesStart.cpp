#include "cli/series/SeriesStart.h"

#include <cstdio>

#include "cli/series/PlanFile.h"

namespace {

const char kUtf8Mark[] = "\xef\xbb\xbf";

Refusal Refuse(int exitCode, Msg key, std::vector<std::string> args) {
    return Refusal{exitCode, Words(key, std::move(args))};
}

// The file is refused for this reason.
Refusal RefuseFile(const std::string& path, const Words& why) {
    return Refusal{kExitUsage, why.Within(Msg::RefusedFile, {path})};
}

// Why the plan's texts cannot be written as they are: a block text or seed
// that is no valid text of the ANSI code page would reach every dongle of the
// series without a word.
std::optional<Words> PlanTextProblem(SeriesPlatform& platform, const SeriesPlan& plan) {
    if (std::optional<Words> why = AnsiTextProblem(platform, plan.seed.data())) return why->Within(Msg::PlanSeed);
    for (int block = 0; block < kBlockCount; ++block)
        if (std::optional<Words> why = AnsiTextProblem(platform, BlockText(plan.blocks[block])))
            return why->Within(Msg::PlanBlock, {std::to_string(block)});
    return std::nullopt;
}

}  // namespace

std::optional<size_t> FirstInvalidAnsiByte(SeriesPlatform& platform, std::string_view text) {
    if (platform.AnsiToUtf8(text)) return std::nullopt;
    // Characters are read from the start, so the longest prefix that converts
    // ends where the first bad character begins.
    for (size_t length = text.size(); length-- > 0;)
        if (platform.AnsiToUtf8(text.substr(0, length))) return length;
    return 0;
}

std::optional<Words> AnsiTextProblem(SeriesPlatform& platform, std::string_view bytes) {
    if (bytes.substr(0, 3) == kUtf8Mark) return Words{Msg::TextUtf8Mark, {}};
    if (const std::optional<size_t> at = FirstInvalidAnsiByte(platform, bytes))
        return Words{Msg::TextNotAnsi, {std::to_string(*at)}};
    return std::nullopt;
}

std::string Utf8ForRecord(SeriesPlatform& platform, std::string_view bytes) {
    if (const std::optional<std::string> utf8 = platform.AnsiToUtf8(bytes)) return *utf8;
    std::string safe;
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            safe += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
            safe += escaped;
        }
    }
    return safe;
}

std::optional<Refusal> PrepareSeries(const SeriesRequest& request, SeriesPlatform& platform, Clock& clock,
                                     const StopFlag& stop, StartedSeries& series) {
    SeriesPlan& plan = series.plan;
    plan.context.run = clock.UtcTimestamp();
    plan.protect = request.protect;
    if (request.count) plan.count = *request.count;
    plan.timeoutSeconds = request.timeoutSeconds;

    ConfigRecord record;
    ClearRecord(record);
    std::string reason;
    if (!platform.ReadConfig(request.config, record, reason))
        return RefuseFile(request.config, Words(Msg::Verbatim, {reason}));
    if (const std::optional<Words> why = PlanFromRecord(record, plan)) return RefuseFile(request.config, *why);
    if (!request.raw)
        if (const std::optional<Words> why = PlanTextProblem(platform, plan)) return RefuseFile(request.config, *why);
    // The records are UTF-8: names in the ANSI code page are converted here, once.
    plan.context.file = Utf8ForRecord(platform, request.config);
    plan.context.station = Utf8ForRecord(platform, platform.ComputerName());

    // Without its stop handler the front end could be ended with a dongle
    // half written and no record.
    if (const std::string unwatched = stop.Unwatched(); !unwatched.empty())
        return Refuse(kExitFailed, Msg::StopUnwatched, {unwatched});
    series.logPath = request.log;
    std::string held;
    series.claim = platform.ClaimStation("file " + request.config + ", log " + series.logPath, held);
    if (!series.claim) return Refuse(kExitBusy, Msg::StationBusy, {held});
    // The log this run appends to: its sequence goes on, and an earlier run's
    // UID for the same file tells finished dongles from the first one on. A
    // log not made yet is an empty history; one that exists but cannot be
    // read would restart the sequence, so it is refused.
    if (const std::optional<std::string> text = platform.ReadFile(series.logPath, reason)) {
        const LogHistory history =
            ReadLogHistory(*text, plan.context.productCrc32, plan.context.configCrc32, plan.protect);
        plan.lastSeq = history.lastSeq;
        plan.loggedUid = history.loggedUid;
    } else if (!platform.IsMissing(series.logPath)) {
        series.claim.reset();
        return Refuse(kExitUsage, Msg::LogUnreadable, {series.logPath, reason});
    }
    return std::nullopt;
}

std::optional<Refusal> OpenSeriesLog(SeriesPlatform& platform, StartedSeries& series) {
    std::string reason;
    series.log = platform.OpenLog(series.logPath, reason);
    if (!series.log) return Refuse(kExitUsage, Msg::LogUnwritable, {series.logPath, reason});
    return std::nullopt;
}
