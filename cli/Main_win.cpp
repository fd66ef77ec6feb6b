// veltor-cli on Windows: the real console, clock, files, log, vendor library
// and Ctrl+C under the portable tool (Tool.h).

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/Edge.h"
#include "cli/series/SeriesPlatform_win.h"
#include "cli/Station_win.h"
#include "cli/Tool.h"
#include "dongle/DongleLibrary_win.h"
#include "editor/ConfigFile_win.h"

namespace {

// Ctrl+C presses; a console that closes counts as two, for it ends the process.
std::atomic<int> stopPresses{0};
// Set once the tool has ended, with every dongle closed and every record written.
HANDLE finished = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
    // A first Ctrl+C lets the loop finish the dongle in hand, a second has it
    // fail the dongle; either way it writes the record and ends: the process
    // is not killed with a dongle open.
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ++stopPresses;
        return TRUE;
    }
    stopPresses += 2;
    // Closing the console, logging off or shutting down ends the process once
    // this returns, and the system waits about five seconds for that: give the
    // loop most of them.
    if (finished) ::WaitForSingleObject(finished, 4000);
    return TRUE;
}

class WinConsole final : public Console {
public:
    void Out(std::string_view bytes) override {
        std::string reason;
        if (!WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytes, reason) && outFailure.empty()) outFailure = reason;
    }
    void Err(std::string_view line) override {
        std::string text(line);
        text += '\n';
        std::string reason;
        // Nowhere left to say that standard error failed; the exit code still tells.
        WriteAll(::GetStdHandle(STD_ERROR_HANDLE), text, reason);
    }
    std::string OutFailure() const override { return outFailure; }
    bool IsInteractive() const override {
        DWORD mode = 0;
        return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) &&
               ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode);
    }
    std::optional<std::string> Ask(std::string_view question) override {
        Err(question);
        std::string answer;
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
            char c = 0;
            DWORD got = 0;
            if (!::ReadFile(input, &c, 1, &got, nullptr) || got == 0) return answer.empty() ? std::nullopt : std::optional(answer);
            if (c == '\n') break;
            if (c != '\r') answer += c;
        }
        return answer;
    }

    StationConsole* Screen() override { return &screen; }
    Lang UiLanguage() const override { return SystemLang(); }
    bool ColourWanted() override { return ::ColourWanted(screen); }
    // Korean texts are code page 949 bytes whatever the system's ANSI code page.
    void UseLanguage(Lang lang) override {
        language = lang;
        ::SetConsoleOutputCP(ConsoleCodePageFor(lang, ::GetACP()));
    }

    ConsoleAtEnd AtEnd(bool json) const {
        ConsoleAtEnd at;
        // Two places: "1" means this process alone, a larger buffer is not needed to tell.
        DWORD processes[2];
        at.onlyProcess = ::GetConsoleProcessList(processes, 2) == 1;
        DWORD mode = 0;
        at.inputIsConsole = ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
        at.errorIsConsole = ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
        at.json = json;
        return at;
    }

    // Asks for Enter, in the language the console was switched to (or the
    // system's), and waits for it; the end of the input or Ctrl+C ends the wait too.
    void HoldUntilEnter() {
        const Lang lang = language.value_or(UiLanguage());
        UseLanguage(lang);
        Err(Text(lang, Msg::PressEnterToClose));
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        // Keys pressed while the tool ran do not answer a question not yet asked.
        ::FlushConsoleInputBuffer(input);
        char c = 0;
        DWORD got = 0;
        while (::ReadFile(input, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
        }
    }

private:
    std::string outFailure;
    WinStationConsole screen;
    std::optional<Lang> language;  // what UseLanguage switched to
};

class CtrlCFlag final : public StopFlag {
public:
    bool IsSet() const override { return stopPresses > 0; }
    int Presses() const override { return stopPresses; }
    std::string Unwatched() const override { return unwatched; }
    std::string unwatched;  // why the handler could not be set, when it could not
};

class WinPlatform final : public WinSeriesPlatform, public Platform {
public:
    LoadedLibrary LoadDongleLibrary(const std::string& path) override { return LoadVendorLibrary(library, path); }

    bool WriteConfig(const std::string& path, const ConfigRecord& record, std::string& reason) override {
        if (WriteConfigRecordFile(FullPath(path).c_str(), record)) return true;
        reason = ErrorText(::GetLastError());
        return false;
    }

    bool IsSameFile(const std::string& a, const std::string& b) override {
        if (a == b) return true;
        // One file is one volume and one index, however its path is spelt.
        auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
            HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
            const bool known = ::GetFileInformationByHandle(file, &info) != 0;
            ::CloseHandle(file);
            return known;
        };
        BY_HANDLE_FILE_INFORMATION first{}, second{};
        return identity(a, first) && identity(b, second) &&
               first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
    }

    bool WriteFile(const std::string& path, std::string_view bytes, std::string& reason) override {
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            reason = LastErrorText();
            return false;
        }
        bool written = WriteAll(file, bytes, reason);
        if (written && !::FlushFileBuffers(file)) {
            reason = LastErrorText();
            written = false;
        }
        ::CloseHandle(file);
        // A page or a table cut short is taken away: it would pass for a whole one.
        if (!written) ::DeleteFileA(path.c_str());
        return written;
    }

private:
    DongleLibrary library;
};

}  // namespace

int main(int argc, char** argv) {
    // Block texts are code page 949 bytes: let the console show them as such.
    // The console's own code page is put back at the end: the console outlives the tool.
    const UINT consoleCodePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(::GetACP());
    finished = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CtrlCFlag stop;
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) stop.unwatched = LastErrorText();

    std::vector<std::string> args(argv + 1, argv + argc);
    WinConsole console;
    WinClock clock;
    WinPlatform platform;
    Host host{console, clock, stop, platform};
    bool json = false;
    const int exitCode = RunTool(args, host, &json);
    // The work is done: closing the window no longer waits for it.
    if (finished) ::SetEvent(finished);
    // A console of the tool's own closes with it: its last lines stay until Enter.
    if (HoldConsoleAtEnd(console.AtEnd(json))) console.HoldUntilEnter();
    if (consoleCodePage) ::SetConsoleOutputCP(consoleCodePage);
    return exitCode;
}
