#pragma once
// What the command-line tool needs of the machine it runs on, as small
// interfaces: the Windows main supplies the real ones, the tests scripted ones.
// The tool's logic (Run, the commands, the provisioning loop) is plain C++ over
// these and DongleCalls.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/series/SeriesHost.h"
#include "cli/series/Station.h"
#include "dongle/DongleCalls.h"
#include "editor/ConfigRecord.h"

// Standard output takes results, standard error messages and progress, so that
// `veltor-cli read ... > block.txt` captures only the block.
struct Console {
    virtual ~Console() = default;
    virtual void Out(std::string_view bytes) = 0;
    // One line of text for people; the line break is added.
    virtual void Err(std::string_view line) = 0;
    // Why a write to standard output failed (the first failure), or empty: a
    // result cut short must not end as success.
    virtual std::string OutFailure() const { return {}; }
    // True when a person can answer here: standard input and standard error
    // are a console, not files or pipes.
    virtual bool IsInteractive() const { return false; }
    // Shows the question on standard error and reads one line of the answer
    // (without its line end); nothing at the end of the input.
    virtual std::optional<std::string> Ask(std::string_view) { return std::nullopt; }

    // What the station at a provisioning series needs of the console.
    // Standard error as the station's screen (colour, title, beep), or null
    // where the platform has none: its lines then go plainly through Err.
    virtual StationConsole* Screen() { return nullptr; }
    // The language of the system's user interface, for the operator's texts.
    virtual Lang UiLanguage() const { return Lang::En; }
    // Whether the station's words may be coloured: standard error is a
    // console, and the environment does not ask for no colour.
    virtual bool ColourWanted() { return false; }
    // From now on the console shows the texts of this language.
    virtual void UseLanguage(Lang) {}
};


// The files and the library, as the platform reaches them: the series' part,
// and what the one-shot commands need besides.
struct Platform : virtual SeriesPlatform {
    // Loads the vendor library by this name or path; calls stays valid for the
    // rest of the run. Missing entry points make it fail with their names.
    virtual LoadedLibrary LoadDongleLibrary(const std::string& path) = 0;
    virtual bool WriteConfig(const std::string& path, const ConfigRecord& record, std::string& reason) = 0;
    // True when both names reach one existing file (other spellings of one
    // path included), so that an output never replaces an input.
    virtual bool IsSameFile(const std::string& a, const std::string& b) { return a == b; }
    // Writes the file whole, replacing what it held; false with a reason,
    // leaving no file cut short behind.
    virtual bool WriteFile(const std::string&, std::string_view, std::string& reason) {
        reason = "files cannot be written here";
        return false;
    }
};

struct Host {
    Console& console;
    Clock& clock;
    StopFlag& stop;
    Platform& platform;
};

// What each exit code means, for the help's table.
inline constexpr const char* kExitMeanings[kExitCodeCount] = {
    "done",
    "a dongle operation failed, a verification found a difference, or a result could not be written",
    "bad arguments or a bad configuration file (nothing is written to any dongle; provision: a user ID "
    "that the file's seed does not generate, found at the first dongle, which stays writable)",
    "the library is missing or lacks an entry point",
    "no dongle, more than one where one is needed, none with the user ID, a wait that timed out, "
    "or a series that ended before its count",
    "another series holds the station: nothing was touched, try again once it has ended",
};

// The station's lines as plain text on the console's standard error: no
// colour, no title, no beep. For a console that is no Windows console.
class PlainStationConsole final : public StationConsole {
public:
    explicit PlainStationConsole(Console& console) : console(console) {}
    void Line(std::span<const Piece> pieces) override {
        std::string text;
        for (const Piece& piece : pieces) text += piece.text;
        console.Err(text);
    }
    void Title(std::string_view) override {}
    void Beep() override {}
    bool IsConsole() override { return false; }

private:
    Console& console;
};
