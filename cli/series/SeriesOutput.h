#pragma once
// The two ways the console tool shows a series: JSON events for scripts (one
// object per line on standard output) and the station's words for an
// operator (standard error through the Station). The command picks one.

#include <functional>
#include <string_view>

#include "cli/series/Events.h"
#include "cli/series/SeriesHost.h"
#include "cli/series/Station.h"

class JsonSeriesEvents final : public SeriesEvents {
public:
    // `out` takes each line with its line end.
    JsonSeriesEvents(std::function<void(std::string_view)> out, Clock& clock) : out(std::move(out)), clock(clock) {}
    void Notice(const SeriesEvent& event) override;
    void Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally& tally) override;
    void End(const SeriesSummary& summary) override;

private:
    std::function<void(std::string_view)> out;
    Clock& clock;
};

class StationSeriesEvents final : public SeriesEvents {
public:
    StationSeriesEvents(StationConsole& console, const StationOptions& options) : station(console, options) {}
    void Begin(const SeriesTally&) override { station.ShowTitle(); }
    void Notice(const SeriesEvent& event) override;
    void Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally& tally) override;
    void End(const SeriesSummary& summary) override;

private:
    Station station;
};

// The station's view of a dongle's record, in the station's language.
DongleOutcome OutcomeOf(const DongleRecord& record, Lang lang);
