#pragma once
// A vendor library for tests, scripted as data: virtual dongles that behave as
// the library's contract says (handles die with their dongle's plug), playing
// each free choice the contract leaves to a library (LibraryChoices), failures
// answered at chosen calls, and an operator who acts while the tool sleeps.
// Every call is recorded.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/Host.h"
#include "dongle/DongleCalls.h"

inline constexpr int32_t kCodeNoDongle = static_cast<int32_t>(0xee000011u);
inline constexpr int32_t kCodeUidNotFound = static_cast<int32_t>(0xee000012u);
inline constexpr int32_t kCodeUnknownHandle = static_cast<int32_t>(0xee000020u);
inline constexpr int32_t kCodeDongleGone = static_cast<int32_t>(0xee000021u);
inline constexpr int32_t kCodeReadOnly = static_cast<int32_t>(0xee000025u);

// What happens at the n-th call (1-based) of one entry point.
struct CallScript {
    DongleEntry entry;
    int nth;
    enum Kind { Answer, PullBefore, PullAfter, CorruptRead, NoUidChange } kind;
    int32_t code = -1;  // Answer: the result returned instead of doing the call
};

// One thing the operator does during one sleep of the tool (or nothing).
struct OperatorStep {
    enum Kind { Nothing, Attach, Detach, Replug, Swap } kind;
    uint32_t hid = 0;
    uint32_t other = 0;  // Swap: detach hid, attach other, within one sleep
};

// The free choices the library's contract leaves to a library: each one a
// real library may make, and the loop must work under every combination.
struct LibraryChoices {
    // The value RY2_Open fills: the dongle's own id, always 0, or a new one at every call.
    enum class Fill { PerDongle, Zero, NewEachCall } fill = Fill::PerDongle;
    // Handle numbers: counted up from 1, never handed out twice; or the lowest
    // free number from 0 (0 is a handle like any other), so that a closed
    // handle's number comes back at a later open, naming another dongle.
    enum class Handles { CountUp, LowestFree } handles = Handles::CountUp;
    bool positiveSuccess = false;  // success as a positive number: 512 from a read or write, 1 from the others
    bool findSaysOne = false;      // RY2_Find answers 1 whenever at least one is attached
    bool uidAtOnce = false;        // a generated UID answers at once, not only after the re-plug
};

class ScriptedLibrary final : public DongleCalls {
public:
    LibraryChoices choices;
    struct Dongle {
        uint32_t hid;
        bool attached = true;
        int plugs = 1;
        int32_t uid = 0;
        std::optional<int32_t> pending;
        bool readOnly = false;
        char blocks[kBlockCount][kBlockBytes] = {};
    };

    std::vector<Dongle> dongles;
    std::vector<CallScript> calls;
    std::vector<OperatorStep> operatorSteps;
    std::vector<std::string> trace;  // "Open(1,-2)=3", ...

    Dongle& Add(uint32_t hid, bool attached = true);
    Dongle* ByHid(uint32_t hid);
    void Plug(uint32_t hid, bool in);
    // The operator's next step; called by the scripted clock at each sleep.
    void OperatorActs();
    int OpenHandles() const { return static_cast<int>(handles.size()); }
    int Count(DongleEntry entry) const { return counts.count(entry) ? counts.at(entry) : 0; }
    // The UID the scripted dongles make from a seed.
    static int32_t UidOf(const char* seed65);

    bool IsPresent(DongleEntry entry) const override { return missing.count(entry) == 0; }
    int32_t Find() override;
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override;
    int32_t Close(int32_t handle) override;
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override;
    int32_t Read(int32_t handle, int32_t block, char* buf513) override;
    int32_t Write(int32_t handle, int32_t block, char* buf513) override;

    std::map<DongleEntry, bool> missing;

private:
    struct Handle {
        uint32_t hid;
        int plugs;
    };
    // Counts the call and applies its script; returns an answer that replaces it.
    std::optional<int32_t> Begin(DongleEntry entry, const CallScript** after);
    void End(const CallScript* after);
    Dongle* Live(int32_t handle, int32_t& failure);

    int32_t Success(int32_t positive) const { return choices.positiveSuccess ? positive : 0; }

    std::map<DongleEntry, int> counts;
    std::map<int32_t, Handle> handles;
    int32_t nextHandle = 1;
    int32_t nextFill = 0x51000000;
    size_t nextStep = 0;
};

// The station's console that keeps what it is shown: each line's pieces, the
// titles, the beeps; each line also goes to `echo`'s standard error when set,
// where the tests' operators listen.
struct RecordingScreen final : StationConsole {
    struct Written {
        std::vector<Piece> pieces;
        std::string Text() const {
            std::string text;
            for (const Piece& piece : pieces) text += piece.text;
            return text;
        }
        // A result line: its word ("OK", "FAILED") and the rest.
        bool IsResult() const {
            return pieces.size() == 2 && (pieces[0].text == "OK" || pieces[0].text == "FAILED");
        }
    };
    std::vector<Written> lines;
    std::vector<std::string> titles;
    int beeps = 0;
    Console* echo = nullptr;

    void Line(std::span<const Piece> pieces) override {
        lines.push_back({{pieces.begin(), pieces.end()}});
        if (echo) echo->Err(lines.back().Text());
    }
    void Title(std::string_view text) override { titles.emplace_back(text); }
    void Beep() override { ++beeps; }
    bool IsConsole() override { return true; }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Written& line : lines) texts.push_back(line.Text());
        return texts;
    }
    std::vector<std::string> Results() const {
        std::vector<std::string> found;
        for (const Written& line : lines)
            if (line.IsResult()) found.push_back(line.Text());
        return found;
    }
    bool Coloured() const {
        for (const Written& line : lines)
            for (const Piece& piece : line.pieces)
                if (piece.colour != Colour::Plain) return true;
        return false;
    }
};

// A console, clock, stop flag, log and platform that record everything, with
// the few answers a test sets: a person at the console, a standard output
// that fails, Ctrl+C that cannot be caught, a code page, another series.
struct ScriptedHost {
    struct Recorder final : Console {
        std::string out, err;
        std::string outFailure;
        bool interactive = false;
        std::vector<std::optional<std::string>> answers;  // a person's, in turn; nothing: the console closed
        std::vector<std::string> asked;
        RecordingScreen screen;
        bool hasScreen = false;  // the station's lines go to `screen`, else plainly to `err`
        Lang uiLanguage = Lang::En;
        bool colourWanted = false;
        std::vector<Lang> used;  // each UseLanguage

        void Out(std::string_view bytes) override { out += bytes; }
        void Err(std::string_view line) override { (err += line) += '\n'; }
        std::string OutFailure() const override { return outFailure; }
        bool IsInteractive() const override { return interactive; }
        std::optional<std::string> Ask(std::string_view question) override {
            asked.emplace_back(question);
            if (answers.empty()) return std::nullopt;
            std::optional<std::string> answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        }
        StationConsole* Screen() override { return hasScreen ? &screen : nullptr; }
        Lang UiLanguage() const override { return uiLanguage; }
        bool ColourWanted() override { return colourWanted; }
        void UseLanguage(Lang lang) override { used.push_back(lang); }
    } console;
    struct Time final : Clock {
        ScriptedLibrary* library = nullptr;
        double now = 1000;
        int sleeps = 0;
        std::function<void(int)> onSleep;  // after the operator, with the sleep's number
        double Seconds() override { return now += 0.001; }
        std::string UtcTimestamp() override { return "2026-01-01T00:00:00Z"; }
        std::string LocalTimeOfDay() override { return "09:00:00"; }
        void SleepMilliseconds(int ms) override {
            now += ms / 1000.0;
            ++sleeps;
            if (library) library->OperatorActs();
            if (onSleep) onSleep(sleeps);
        }
    } clock;
    struct Flag final : StopFlag {
        bool set = false;  // pressed once
        int presses = 0;
        std::string unwatched;  // set: Ctrl+C cannot be caught, for this reason
        bool IsSet() const override { return set || presses > 0; }
        int Presses() const override { return presses > 0 ? presses : set ? 1 : 0; }
        std::string Unwatched() const override { return unwatched; }
    } stop;
    struct Log final : LogSink {
        std::vector<std::string> lines;
        int failAt = 0;     // the Append that fails, 1-based; 0: none
        bool full = false;  // no room for another record
        bool Reserve(size_t) override { return !full; }
        bool Append(std::string_view line) override {
            if (failAt && static_cast<int>(lines.size()) + 1 == failAt) return false;
            lines.emplace_back(line);
            return true;
        }
    } log;
    struct Files final : Platform {
        ScriptedLibrary* library = nullptr;
        std::string libraryError;
        std::map<std::string, ConfigRecord> configs;
        std::map<std::string, std::string> files;
        std::map<std::string, ConfigRecord> written;
        bool logOpens = true;
        std::vector<std::string> events;  // "load", "config", "log": the order things were reached
        LoadedLibrary LoadDongleLibrary(const std::string&) override {
            events.push_back("load");
            if (!libraryError.empty()) return {nullptr, Words(Msg::Verbatim, {libraryError})};
            return {library, {}};
        }
        bool ReadConfig(const std::string& path, ConfigRecord& record, std::string& reason) override {
            events.push_back("config");
            auto it = configs.find(path);
            if (it == configs.end()) {
                reason = "no such file";
                return false;
            }
            record = it->second;
            return true;
        }
        bool WriteConfig(const std::string& path, const ConfigRecord& record, std::string&) override {
            written[path] = record;
            return true;
        }
        std::map<std::string, std::string> readFailures;  // path -> why it cannot be read
        std::string writeFailure;                         // set: every WriteFile fails so
        std::string computerName = "LINE-1";
        std::optional<std::string> ReadFile(const std::string& path, std::string& reason) override {
            if (auto failure = readFailures.find(path); failure != readFailures.end()) {
                reason = failure->second;
                return std::nullopt;
            }
            auto it = files.find(path);
            if (it == files.end()) {
                reason = "no such file";
                return std::nullopt;
            }
            return it->second;
        }
        bool IsMissing(const std::string& path) override {
            return !files.count(path) && !readFailures.count(path);
        }
        bool WriteFile(const std::string& path, std::string_view bytes, std::string& reason) override {
            if (!writeFailure.empty()) {
                reason = writeFailure;
                return false;
            }
            files[path] = bytes;
            return true;
        }
        std::string ComputerName() override { return computerName; }
        std::unique_ptr<LogSink> OpenLog(const std::string&, std::string& reason) override;
        // Code page texts and their UTF-8; any other byte above 127 is no text.
        std::map<std::string, std::string> codePage;
        std::optional<std::string> AnsiToUtf8(std::string_view text) override {
            std::string utf8;
            for (size_t i = 0; i < text.size();) {
                auto known = std::find_if(codePage.begin(), codePage.end(), [&](const auto& entry) {
                    return text.substr(i, entry.first.size()) == entry.first;
                });
                if (known != codePage.end()) {
                    utf8 += known->second;
                    i += known->first.size();
                } else if (static_cast<unsigned char>(text[i]) >= 0x80) {
                    return std::nullopt;
                } else {
                    utf8 += text[i++];
                }
            }
            return utf8;
        }
        std::optional<std::string> heldBy;  // set: another series holds the station
        std::unique_ptr<StationClaim> ClaimStation(std::string_view, std::string& held) override {
            if (!heldBy) return std::make_unique<StationClaim>();
            held = *heldBy;
            return nullptr;
        }
        LogSink* sharedLog = nullptr;
    } platform;

    Host host{console, clock, stop, platform};

    explicit ScriptedHost(ScriptedLibrary& library) {
        clock.library = &library;
        platform.library = &library;
        platform.sharedLog = &log;
    }
};
