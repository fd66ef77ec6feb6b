#pragma once
// What a series tells while it runs, through one interface that each front
// end implements once: JSON events for scripts, the station's console for an
// operator, the station's window. An event names its message by key with the
// parameters in order (the English text of a JSON event and the operator's
// words come from the one message table) and carries its facts for scripts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/series/Record.h"
#include "cli/series/Station.h"

struct SeriesSummary;

// The facts of an event that a script reads as keys.
struct EventFacts {
    std::optional<int64_t> seq;
    std::optional<int32_t> uid;
    std::optional<int32_t> hid;
    std::optional<int32_t> count;
    std::optional<int32_t> code;          // a failure code of the library
    const char* awaiting = nullptr;       // a wait began: "dongle", "removal" or "replug"
    const char* result = nullptr;         // "ok" or "failed"
    std::optional<bool> finished;

    // Built key by key: EventFacts().Seq(3).Awaiting("removal").
    EventFacts& Seq(int64_t value) { return seq = value, *this; }
    EventFacts& Uid(std::optional<int32_t> value) { return uid = value, *this; }
    EventFacts& Hid(int32_t value) { return hid = value, *this; }
    EventFacts& Count(int32_t value) { return count = value, *this; }
    EventFacts& Code(std::optional<int32_t> value) { return code = value, *this; }
    EventFacts& Awaiting(const char* value) { return awaiting = value, *this; }
    EventFacts& Result(const char* value) { return result = value, *this; }
    EventFacts& Finished(bool value) { return finished = value, *this; }
};

struct SeriesEvent {
    const char* name = "";  // the JSON event's name
    Msg key = Msg::WaitNext;
    std::vector<std::string> args;
    EventFacts facts;
    // False for an event that repeats what the operator was just told (the
    // start of the wait after a prompt): a script gets it, the screen does not.
    bool forPeople = true;
};

// The tally so far, as the screen shows it.
struct SeriesTally {
    int provisioned = 0;
    int failed = 0;   // failed and logged, mended or not
    int wanted = 0;   // the count; 0: until stopped
};

struct SeriesEvents {
    virtual ~SeriesEvents() = default;
    // The series begins.
    virtual void Begin(const SeriesTally&) {}
    virtual void Notice(const SeriesEvent& event) = 0;
    // One dongle ended, and its record is in the log.
    virtual void Dongle(const DongleRecord& record, const RecordContext& context, const SeriesTally& tally) = 0;
    // The series ended.
    virtual void End(const SeriesSummary& summary) = 0;
};
