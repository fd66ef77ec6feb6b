/*
 * Turns what a series reports into output in two forms: one JSON object per line, handed to `out`,
 * or words for an operator through the Station. Both take notices as they happen, a record for
 * each dongle and the summary at the end. The JSON form passes on every notice, in English, while
 * the station form drops those not meant for people and speaks the station's language.
 */
#include "cli/series/SeriesOutput.h"

#include "cli/series/Crc32.h"
#include "cli/series/Json.h"
#include "cli/series/Series.h"


void JsonSeriesEvents::Notice(const SeriesEvent& event) {
    JsonObject line;
    line.Add("event", event.name).Add("time", clock.UtcTimestamp());
    const EventFacts& f = event.facts;
    // These tests ask whether a fact is there, not what it holds: a count of 0 is still written,
    // while an absent fact leaves its key out instead of giving null.
    if (f.seq) line.Add("seq", *f.seq);
    if (f.uid) line.Add("uid", *f.uid);
    if (f.hid) line.Add("hid", *f.hid);
    if (f.count) line.Add("count", *f.count);
    if (f.code) line.Add("code", *f.code).Add("codeHex", CodeHex(*f.code));
    if (f.awaiting) line.Add("awaiting", f.awaiting);
    if (f.result) line.Add("result", f.result);
    if (f.finished) line.Add("finished", *f.finished);
    line.Add("message", Text(Lang::En, event.key, event.args));
    out(line.Text() + "\n");
}

void JsonSeriesEvents::Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally&) {
    JsonObject line;
    line.Add("event", "dongle").Merge(RecordJson(context, record));
    out(line.Text() + "\n");
}

void JsonSeriesEvents::End(const SeriesSummary& summary) {
    std::vector<JsonObject> failures;
    for (const DongleRecord& failed : summary.failures) {
        JsonObject entry;
        entry.Add("seq", failed.seq);
        // Unlike in a notice, both keys stay when the value is unknown, as null, so each entry of
        // `failures` has the same keys.
        if (failed.hid) entry.Add("hid", *failed.hid).Add("hidHex", CodeHex(*failed.hid));
        else entry.AddNull("hid").AddNull("hidHex");
        failures.push_back(entry.Add("step", StepLogName(failed.step)).Add("reason", failed.Reason(Lang::En)));
    }
    JsonObject line;
    line.Add("event", "summary")
        .Add("time", clock.UtcTimestamp())
        .Add("provisioned", summary.provisioned)
        .Add("failed", summary.failed)
        .Add("planned", summary.planned)
        .Add("complete", summary.Complete())
        .Add("timedOut", summary.timedOut)
        .Add("stopped", summary.stopped)
        .Add("logFailed", summary.logFailed);
    if (summary.unrecorded) line.Add("unrecorded", *summary.unrecorded);
    else line.AddNull("unrecorded");
    line.Add("failures", failures).Add("exitCode", ExitCodeOf(summary));
    out(line.Text() + "\n");
}

DongleOutcome OutcomeOf(const DongleRecord& record, Lang lang) {
    DongleOutcome outcome;
    outcome.sequence = static_cast<int>(record.seq);
    outcome.ok = record.ok;
    // For a good dongle these three keep their defaults.
    if (!record.ok) {
        outcome.step = record.step;
        outcome.block = record.block;
        outcome.reason = record.Reason(lang);
    }
    outcome.hid = record.hid;
    outcome.uid = record.uid;
    outcome.localTime = record.localTime;
    outcome.seconds = record.seconds;
    // A block without a CRC still takes a place, as "-", so positions go on matching block
    // numbers. The cast keeps the 32 bits: 0xFFFFFFFF goes in as -1.
    for (const std::optional<uint32_t>& crc : record.written)
        outcome.crcs.push_back(crc ? CodeHex(static_cast<int32_t>(*crc)) : std::string("-"));
    outcome.readOnly = record.protect == ProtectMode::ReadOnly;
    return outcome;
}

void StationSeriesEvents::Notice(const SeriesEvent& event) {
    if (!event.forPeople) return;
    // The return keeps this notice from also going out as plain text below.
    if (event.key == Msg::StopOnce) {
        station.StopPressed();
        return;
    }
    station.TellText(Text(station.Language(), event.key, event.args));
}

void StationSeriesEvents::Dongle(const DongleRecord& record, const RecordContext&, const SeriesTally&) {
    station.Result(OutcomeOf(record, station.Language()));
    // A redo that fails again mends nothing; a good one with `redoes` 3 calls Mended(3), after its
    // own result.
    if (record.ok && record.redoes) station.Mended(static_cast<int>(*record.redoes));
}

void StationSeriesEvents::End(const SeriesSummary& summary) {
    // The counts and the failed dongles, then why the series ended early.
    station.Summary();
    if (summary.wrongFile) station.Tell(Msg::WrongFile);
    if (summary.libraryFault) station.Tell(Msg::OtherUidStops);
    // Without a planned count there is nothing to fall short of, so a fault in an open-ended
    // series never reads as "7 of 0".
    if (!summary.Complete() && summary.planned > 0)
        station.Tell(Msg::EndedShort, {std::to_string(summary.provisioned), std::to_string(summary.planned)});
}
