#pragma once
// What the operator at a provisioning station sees: every prompt and line in
// plain words, in Korean or English from one table; one short result line per
// dongle, readable from a metre away; the tally in the console's title; the
// error beep on a failure. Plain C++: the console itself is behind
// StationConsole (the Windows one is in Station_win.h).
//
// The texts are the program's own literals: UTF-8 in a native build, code page
// 949 bytes in the Windows build (this file's library is compiled with the
// execution character set of the Windows programs). The JSON events and the
// log stay English and are none of this module's business.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Lang { En, Ko };

// "--lang ko|en": nothing for any other word.
std::optional<Lang> ParseLang(std::string_view text);
// Korean when the user interface language's primary language is Korean (the
// low ten bits of a Windows language id are 0x12), English otherwise.
Lang LangFromUiLanguage(uint16_t languageId);
// The console code page the texts of `lang` need: Korean texts are code page
// 949 bytes, English ones ASCII (any code page; the system's ANSI one, so that
// block texts show as they are).
unsigned ConsoleCodePageFor(Lang lang, unsigned ansiCodePage);

// True when the literals of this build are code page 949 bytes (the Windows
// build), false when they are UTF-8 (the native one).
bool TextsAreCp949();

// Every text the operator sees, by key. The loop asks by key with parameters,
// never by English text; {1}, {2}... in a text are the parameters in order.
enum class Msg {
    WaitNext,           // plug in ONE dongle
    SeveralAttached,    // {1} = how many: leave only one
    Writing,            // do not touch
    PullAndPlug,        // only when the new UID does not answer at once
    AlreadyDone,        // a finished dongle plugged in again
    Unreadable,         // {1} = code: a dongle that cannot be opened or read at its take-up
    NotTheOneInHand,    // during "pull and plug": a finished dongle came, not the one in hand
    Remove,             // after a good dongle
    RemoveFailed,       // after a failed one: put it aside
    WordOk,             // the result line's first word
    WordFailed,
    PutAside,           // what to do after a failure
    TallyOf,            // {1} good, {2} wanted
    TallyOpen,          // {1} good, no count given
    StopOnce,           // Ctrl+C the first time
    Stopping,           // the series ends by Ctrl+C
    Abandoned,          // Ctrl+C the second time: the dongle in hand is left unfinished
    TimedOut,           // {1} = seconds: nobody acted, the series ends
    Summary,            // {1} provisioned, {2} failed
    FailedListHeading,  // above the list of failed dongles
    FailedListLine,     // {1} sequence, {2} hardware value, {3} local time, {4} step, {5} reason
    ConfirmReadOnly,    // the question before a read-only series; the answer is "yes"
    ConfirmRefused,     // any other answer: nothing was written
    Title,              // {1} good, {2} wanted, {3} failed
    TitleOpen,          // {1} good, {2} failed
    // The steps of one dongle, in plain words.
    StepOpen,
    StepWrite,          // {1} = block
    StepReadBack,       // {1} = block
    StepGenerateUid,
    StepFileUserId,
    StepPullAndPlug,
    StepReopen,
    StepReadAfterPlug,  // {1} = block
    // Why a dongle failed, for people (the log keeps its English reason).
    ReasonLibrary,      // {1} = the library's failure code, eight hex digits
    ReasonDiffers,      // {1} = the first byte that differs
    ReasonNoAnswer,     // {1} = code: the dongle does not answer to its new UID
    ReasonUserId,       // {1} the file's user ID, {2} the generated UID
    ReasonTimedOut,
    ReasonStopped,
    // Said by the provisioning loop where the keys above have nothing.
    FindFailed,         // {1} = the library's failure code: the loop keeps waiting
    NotInHandOther,     // during "pull and plug": another dongle answers, neither finished nor the one in hand
    LogFailed,          // the log cannot be written: the series stops
    WrongFile,          // the file's User ID is not what its seed gives: the series stops
    OtherUidStops,      // a dongle got another UID than the finished ones: the series stops
    EndedShort,         // {1} good, {2} wanted: the series ended before its count
    StepWriteAfterPlug, // {1} = block
    StepProtect,
    ReasonUidChanged,   // {1} the UID made again, {2} the UID made first
    ReasonOtherUid,     // {1} the UID made, {2} the finished dongles' UID
    PressEnterToClose,  // the tool's own console window closes when it ends: asked before it does
    AsidePulled,        // the dongle in hand failed while pulled out: put it aside
    AsideAmongOthers,   // the dongle in hand failed at the re-plug with another dongle plugged in: take all out
    NotThisSeries,      // {1} = the series' UID: the file's blocks, but it does not answer this UID
    LogFailedInHand,    // {1} = sequence: the log failed, the dongle in hand has no record
    ReasonStillWritable,// the read-only step left the dongle writable
    WaitRemoval,        // a wait for the dongle to be taken out began (for scripts; the prompt said what to do)
    DonePilePulled,     // a good dongle that is pulled out already: on the done pile with it
    DonePileAmongOthers,// a good dongle, and maybe another one plugged in: take all out
    // A series that does not start: nothing touched.
    Verbatim,           // {1} as it is: a reason the system gave
    RefusedFile,        // {1} the file, {2} why
    PlanBlock,          // {1} block, {2} what is wrong with its text
    PlanSeed,           // {1} what is wrong with the seed
    PlanNoSeed,         // the file has no seed
    PlanUserId,         // {1} the file's user ID, which is no number
    TextUtf8Mark,       // a text starts with a UTF-8 byte order mark
    TextNotAnsi,        // {1} the byte where the text stops being text of the ANSI code page
    StopUnwatched,      // {1} why the stop (Ctrl+C) cannot be caught
    StationBusy,        // {1} which series holds the station
    LogUnreadable,      // {1} the log, {2} why
    LogUnwritable,      // {1} the log, {2} why
    ReadOnlyNoConsole,  // a read-only series with nobody to ask and no --yes
    LibraryUnloadable,  // {1} the library, {2} why
    LibraryIncomplete,  // {1} the library, {2} the entry points it lacks
    // The station's window (veltor-station.exe): its own words.
    StationStop,            // the Stop button
    StationAbandon,         // the Stop button while the dongle in hand is being finished
    StationConfirmAbandon,  // asked before the dongle in hand is abandoned
    StationStopOnce,        // Stop pressed with a dongle in hand: it is finished first
    StationStopped,         // the series ended by Stop
    StationReasonAbandoned, // a dongle abandoned by the second Stop, as the window says it
    StationDongleNumber,    // {1} = sequence: under the result
    StationGood,            // {1} good, {2} wanted
    StationGoodOpen,        // {1} good, no count given
    StationFailed,          // {1} failed
    StationRecent,          // above the last results
    StationConfirmReadOnly, // the question before a read-only series, answered by a button
    StationStartTitle,      // the start panel's caption
    StationFileLabel,
    StationBrowse,
    StationCountLabel,
    StationReadWrite,
    StationReadOnly,
    StationLogLabel,
    StationStart,
    StationCancel,
    StationFileFilter,      // the file dialog's name for configuration files
    StationNoFile,          // Start pressed without a file
    StationBadCount,        // the count is no whole number from 1 to a million
    StationUnknownOption,   // {1} = the argument
    StationNeedsValue,      // {1} = the option
    StationBadValue,        // {1} = the option, {2} = the value given
    StationUsage,           // {1} = what was wrong, {2} = the command line's form
    StationEndedComplete,   // the series reached its count
    Count
};

// The number of parameters a key's texts use (the highest {n}).
int ParameterCount(Msg key);
// The key's raw text, parameters unfilled.
std::string_view RawText(Lang lang, Msg key);
// The key's text with its parameters filled; missing ones stay empty.
std::string Text(Lang lang, Msg key, std::initializer_list<std::string_view> args = {});
std::string Text(Lang lang, Msg key, std::span<const std::string_view> args);
std::string Text(Lang lang, Msg key, const std::vector<std::string>& args);

// A text for people as message keys with their parameters, the outer one
// first: each one's text is the last parameter of the one before it
// ("refused {1}, nothing written: {2}" <- "block {1}: {2}" <- "... at byte {1}").
struct Words {
    struct Part {
        Msg key = Msg::Verbatim;
        std::vector<std::string> args;
    };
    std::vector<Part> parts;

    Words() = default;
    Words(Msg key, std::vector<std::string> args = {}) : parts{Part{key, std::move(args)}} {}
    // These words as the last parameter of `key`.
    Words Within(Msg key, std::vector<std::string> args = {}) const;
    std::string Text(Lang lang) const;
};


// The steps of one dongle; the log names them in English (StepLogName).
enum class Step {
    Open, Write, ReadBack, GenerateUid, FileUserId, PullAndPlug, Reopen, ReadAfterPlug, WriteAfterPlug, Protect
};
const char* StepLogName(Step step);
std::optional<Step> StepFromLogName(std::string_view name);
// The step in plain words; `block` is used by the steps on one block (-1: none).
std::string StepWords(Lang lang, Step step, int block);

// Columns the text takes on a console: one per ASCII character, two per
// Korean one (code page 949 byte pairs, or UTF-8 sequences, as this build's
// texts are).
int Columns(std::string_view text);

// True for the answer that confirms the read-only question: "yes", in any
// case, with spaces or a line end around it.
bool IsYes(std::string_view answer);

// "14:05:07" from the local time's parts.
std::string ClockText(int hour, int minute, int second);

// Colour on the console only where people look at it: standard error is a
// console and the environment holds no non-empty NO_COLOR.
bool UseColour(bool standardErrorIsConsole, std::optional<std::string_view> noColorValue);

enum class Colour { Plain, Good, Bad };

struct Piece {
    Colour colour = Colour::Plain;
    std::string text;
};

// The console as the station uses it: standard error, its title, the beep.
struct StationConsole {
    virtual ~StationConsole() = default;
    // One line (the line end is added). The colours are shown only when the
    // station decided on colour; a plain console writes the texts as they are.
    virtual void Line(std::span<const Piece> pieces) = 0;
    virtual void Title(std::string_view text) = 0;
    virtual void Beep() = 0;
    virtual bool IsConsole() = 0;
};

struct StationOptions {
    Lang lang = Lang::En;
    bool colour = false;   // from UseColour
    bool quiet = false;    // no beep
    bool verbose = false;  // CRCs, hardware value and UID under each result
    int wanted = 0;        // good dongles the series is for; 0 = until stopped
};

// One dongle's end, as the loop knows it.
struct DongleOutcome {
    int sequence = 0;                   // the attempt's number, failures included
    bool ok = false;
    std::optional<Step> step;           // where it failed
    int block = -1;                     // the block concerned, or -1
    std::string reason;                 // for people, from a Reason* text
    std::optional<int32_t> hid;         // the hardware value the library filled
    std::optional<int32_t> uid;
    std::string localTime;              // "14:05:07"
    double seconds = 0;
    std::vector<std::string> crcs;      // the blocks' CRC-32s, for --verbose
    bool readOnly = false;
};

// The station's display for one series: prompts, result lines, tally, title,
// beep and the end summary.
class Station {
public:
    Station(StationConsole& console, const StationOptions& options);

    Lang Language() const { return options.lang; }
    std::string Say(Msg key, std::initializer_list<std::string_view> args = {}) const;
    // A prompt or message line, plain.
    void Tell(Msg key, std::initializer_list<std::string_view> args = {});
    // A text already in the station's words; each of its lines as a line.
    void TellText(std::string_view text);
    // The result line (and, with --verbose, the details under it); counts the
    // dongle, updates the title, beeps on a failure unless quiet.
    void Result(const DongleOutcome& outcome);
    // Ctrl+C: the first press says once that the dongle in hand is finished
    // first; later presses say nothing here (the loop tells Abandoned).
    void StopPressed();
    // The failed dongle of this sequence was done again and passed: it is
    // counted as failed still, but no longer listed to be put aside.
    void Mended(int sequence);
    // The counts, and under them each failed dongle.
    void Summary();
    // The title for the tally so far; shown at once at the start.
    void ShowTitle();

    int Provisioned() const { return provisioned; }
    int Failed() const { return failed; }

private:
    StationConsole& console;
    StationOptions options;
    int provisioned = 0;
    int failed = 0;
    bool stopTold = false;
    std::vector<DongleOutcome> failures;  // still to be put aside
};

// The result line's texts, apart from the console: the word, then the rest
// (sequence, tally, local time, and for a failure the step and what to do).
// Under 60 columns for any sequence and tally below a million.
struct ResultLine {
    std::string word;
    std::string rest;
};
ResultLine FormatResult(Lang lang, const DongleOutcome& outcome, int provisioned, int wanted);
// The line under a result with --verbose: hardware value, UID, protection,
// CRCs, seconds.
std::string FormatDetails(const DongleOutcome& outcome);
// "Veltor: 12 of 100 ok, 1 failed" (or without "of N" when no count was given).
std::string FormatTitle(Lang lang, int provisioned, int wanted, int failed);
