#pragma once
// What the station's window shows, apart from the window: the series' events
// in, the screen out (the status field's colour and words, the counters, the
// last results, the title, the Stop button's word). Plain C++, tested natively;
// the window (StationWnd) only draws what this says.
//
// The status field follows the series: waiting for a dongle (neutral), writing
// it (amber), waiting for its re-plug (blue), and its result, OK (green) or
// FAILED (red), which stays until the next dongle is taken up; the end shows
// the summary and the failed dongles still to be put aside. Every text comes
// from the one message table (cli/series/Station.h) in the operator's language.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cli/series/Events.h"
#include "cli/series/Record.h"
#include "cli/series/Series.h"
#include "cli/series/Station.h"

// The status field's states, each with its colours.
enum class Tone { Waiting, Working, Replug, Ok, Failed, Ended };

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
struct ToneColours {
    Rgb background;
    Rgb text;
};
// The colours of a tone. The end takes the colours of how the series ended
// (TonesOfEnd), so Tone::Ended itself is the neutral one.
ToneColours ColoursOf(Tone tone);

// A line's size in the status field: Huge for the result's word, Large for
// what the operator does now, Normal for the rest. The window scales each to
// its own height.
enum class LineSize { Huge, Large, Normal };

struct StatusLine {
    LineSize size = LineSize::Normal;
    std::string text;
    bool operator==(const StatusLine&) const = default;
};

struct StatusField {
    Tone tone = Tone::Waiting;
    Rgb background;
    Rgb text;
    std::vector<StatusLine> lines;  // top to bottom
    // The lines joined by line ends: the field's window text, which tests and
    // screen readers read.
    std::string Text() const;
};

// One line of the last results beside the status field.
struct RecentResult {
    int64_t seq = 0;
    std::string time;  // local, "14:05:07"
    bool ok = false;
    std::string step;  // a failure's step in plain words
};

class StationView {
public:
    // `wanted`: the series' count, 0 until stopped.
    StationView(Lang lang, int wanted);

    // The series' events, in the order the series told them.
    void Begin(const SeriesTally& tally);
    void Notice(const SeriesEvent& event);
    // True when the dongle failed: the window sounds the error.
    bool Dongle(const DongleRecord& record, const SeriesTally& tally);
    void End(const SeriesSummary& summary);
    // The operator pressed Stop (or Esc, or closed the window): presses so far.
    void StopPressed(int presses);
    // The series' thread stopped on an error of its own: the series has ended.
    void Fault(const std::string& what);

    const StatusField& Status() const { return status; }
    std::string GoodText() const;
    std::string FailedText() const;
    int FailedCount() const { return tally.failed; }
    std::string RecentHeading() const;
    // Newest first, at most kRecentKept.
    const std::deque<RecentResult>& Recent() const { return recent; }
    std::string RecentText(const RecentResult& result) const;
    // All recent lines joined by line ends (the list's window text).
    std::string RecentLines() const;
    std::string Title() const;
    std::string StopLabel() const;
    bool StopEnabled() const;

    // A dongle is between its take-up and its record: Stop finishes it first.
    bool InHand() const { return inHand; }
    bool Ended() const { return ended; }
    int StopPresses() const { return presses; }
    Lang Language() const { return lang; }

    static constexpr size_t kRecentKept = 50;

private:
    void Compose();
    std::string Say(Msg key, std::initializer_list<std::string_view> args = {}) const;

    Lang lang;
    SeriesTally tally;
    StatusField status;
    std::deque<RecentResult> recent;

    // What the field is made of.
    Tone tone = Tone::Waiting;
    std::string headline;    // waiting, working, re-plug: what to do
    struct Result {
        int64_t seq = 0;
        bool ok = false;
        std::string step;    // plain words, with the block
        std::string reason;  // plain words
    };
    std::optional<Result> result;  // shown until the next dongle is taken up
    std::string prompt;      // under a result: what to do with the dongle
    std::string banner;      // Stop's words, the library's trouble
    std::vector<std::string> endLines;

    bool inHand = false;
    bool ended = false;
    int presses = 0;
};

// The tone the end shows: green for a series that ended with nothing to do
// (exit 0), red for one that leaves a dongle to put aside (also one that ended
// before its count) or a wrong file or log (exit 1 or 2), neutral for one that
// ended before its count with nothing to put aside (exit 4).
Tone ToneOfEnd(const SeriesSummary& summary);
