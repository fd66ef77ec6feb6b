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

std::string ErrorText(DWORD error) {
    // The system's own texts are in the user's language; the tool speaks plain
    // ASCII English, so the common causes are named here.
    std::string text = "error " + std::to_string(error);
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return text + ", no such file";
        case ERROR_PATH_NOT_FOUND: return text + ", no such folder";
        case ERROR_ACCESS_DENIED: return text + ", access denied";
        case ERROR_SHARING_VIOLATION: return text + ", the file is in use";
        case ERROR_MOD_NOT_FOUND: return text + ", the library or one it needs was not found";
        case ERROR_BAD_EXE_FORMAT: return text + ", not a library for this program (32-bit and 64-bit differ)";
        case ERROR_DISK_FULL: return text + ", the disk is full";
        case ERROR_HANDLE_DISK_FULL: return text + ", the disk is full";
        case ERROR_NO_DATA: return text + ", the pipe is closed";
        case ERROR_BROKEN_PIPE: return text + ", the pipe is closed";
        default: return text;
    }
}

// The reason of the thread's last failure.
std::string LastErrorText() { return ErrorText(::GetLastError()); }

bool WriteAll(HANDLE handle, std::string_view bytes, std::string& reason) {
    return WriteAllBytes(
        bytes,
        [handle](std::string_view part, size_t& written, std::string& why) {
            DWORD done = 0;
            if (!::WriteFile(handle, part.data(), static_cast<DWORD>(part.size()), &done, nullptr)) {
                why = LastErrorText();
                return false;
            }
            written = done;
            return true;
        },
        reason);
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

class WinClock final : public Clock {
public:
    // The performance counter, not the tick count: the polls' pace is set
    // from how long the library's calls took, and the tick count moves in
    // steps of 15.6 ms (under Wine it lags until the next server call), so a
    // quarter-millisecond call could read as 16 ms and slow the next poll.
    WinClock() { ::QueryPerformanceFrequency(&frequency); }
    double Seconds() override {
        LARGE_INTEGER now{};
        ::QueryPerformanceCounter(&now);
        return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
    }
    std::string UtcTimestamp() override {
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
        return text;
    }
    std::string LocalTimeOfDay() override { return LocalClock(); }
    void SleepMilliseconds(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

private:
    LARGE_INTEGER frequency{};
};

class CtrlCFlag final : public StopFlag {
public:
    bool IsSet() const override { return stopPresses > 0; }
    int Presses() const override { return stopPresses; }
    std::string Unwatched() const override { return unwatched; }
    std::string unwatched;  // why the handler could not be set, when it could not
};

// The log file as whole records take it.
class LogFile final : public RecordFile {
public:
    explicit LogFile(HANDLE file) : file(file) {}
    bool Size(uint64_t& size, std::string& reason) override {
        LARGE_INTEGER value{};
        if (!::GetFileSizeEx(file, &value)) return Failed(reason);
        size = static_cast<uint64_t>(value.QuadPart);
        return true;
    }
    bool ReadAt(uint64_t offset, char* buffer, size_t size, size_t& got, std::string& reason) override {
        if (!Seek(offset)) return Failed(reason);
        got = 0;
        while (got < size) {
            DWORD done = 0;
            if (!::ReadFile(file, buffer + got, static_cast<DWORD>(size - got), &done, nullptr)) return Failed(reason);
            if (done == 0) break;
            got += done;
        }
        return true;
    }
    bool WriteAt(uint64_t offset, std::string_view bytes, std::string& reason) override {
        if (!Seek(offset)) return Failed(reason);
        return WriteAll(file, bytes, reason);
    }
    bool Flush(std::string& reason) override { return ::FlushFileBuffers(file) ? true : Failed(reason); }
    bool Truncate(uint64_t size, std::string& reason) override {
        if (!Seek(size) || !::SetEndOfFile(file)) return Failed(reason);
        return true;
    }

private:
    bool Seek(uint64_t offset) {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset);
        return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0;
    }
    static bool Failed(std::string& reason) {
        reason = LastErrorText();
        return false;
    }
    HANDLE file;
};

// Appends one whole record per call and flushes it to disk before returning;
// a record that fails half way is taken back. Room for the next record is made
// with zero bytes at the end (see RecordLog).
class FileLog final : public LogSink {
public:
    explicit FileLog(HANDLE file) : file(file), records(file), log(records) {}
    ~FileLog() override {
        // Room made for a record that never came is not left in the file.
        std::string reason;
        log.Release(reason);
        ::CloseHandle(file);
    }
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    // Takes over the file as a killed tool may have left it.
    bool Open(std::string& reason) { return log.Open(reason); }
    bool Append(std::string_view line) override {
        std::string reason;
        return log.Append(line, reason);
    }
    bool Reserve(size_t bytes) override {
        std::string reason;
        return log.Reserve(bytes, reason);
    }

private:
    HANDLE file;
    LogFile records;
    RecordLog log;
};

// One series per machine: a named mutex held while the series runs, and a
// named memory block beside it telling the next one which series runs. Both
// go with the process, also when it is killed.
class SeriesClaim final : public StationClaim {
public:
    SeriesClaim(HANDLE mutex, HANDLE about) : mutex(mutex), about(about) {}
    ~SeriesClaim() override {
        if (about) ::CloseHandle(about);
        ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }
    SeriesClaim(const SeriesClaim&) = delete;
    SeriesClaim& operator=(const SeriesClaim&) = delete;

private:
    HANDLE mutex;
    HANDLE about;
};

// A file read whole is held in memory: years of a station's log fit.
constexpr size_t kMaxFileBytes = size_t{1} << 30;

const char kSeriesMutex[] = "Global\\veltor-cli-provision";
const char kSeriesAbout[] = "Local\\veltor-cli-provision-about";
constexpr DWORD kAboutSize = 1024;

class WinPlatform final : public Platform {
public:
    LoadedLibrary LoadDongleLibrary(const std::string& path) override {
        std::string missing;
        library.Load(path.c_str(), [&](DongleEntry entry) {
            missing += missing.empty() ? "" : ", ";
            missing += DongleEntryName(entry);
        });
        if (!library.IsLoaded())
            return {nullptr, "cannot load the library " + path + " (" + ErrorText(library.LoadError()) + ")"};
        if (!library.IsComplete()) return {nullptr, "the library " + path + " lacks " + missing};
        return {&library, {}};
    }

    bool ReadConfig(const std::string& path, ConfigRecord& record, std::string& reason) override {
        const DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            reason = ErrorText(::GetLastError());
            return false;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            reason = "it is a folder";
            return false;
        }
        // The profile functions look for a bare name in the Windows folder.
        return ReadConfigRecordFile(FullPath(path).c_str(), record, &reason);
    }

    bool WriteConfig(const std::string& path, const ConfigRecord& record, std::string& reason) override {
        if (WriteConfigRecordFile(FullPath(path).c_str(), record)) return true;
        reason = ErrorText(::GetLastError());
        return false;
    }

    std::optional<std::string> ReadFile(const std::string& path, std::string& reason) override {
        // Others may go on writing: a report reads the log of a running
        // series (a record half written shows as a last line cut short).
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            reason = ErrorText(::GetLastError());
            return std::nullopt;
        }
        // The whole file: a log cut at some size would look like one whose
        // last line was cut short, and its sequence would start again.
        std::optional<std::string> bytes = ReadAllBytes(
            [file](char* buffer, size_t size, size_t& got, std::string& why) {
                DWORD done = 0;
                if (!::ReadFile(file, buffer, static_cast<DWORD>(size), &done, nullptr)) {
                    why = LastErrorText();
                    return false;
                }
                got = done;
                return true;
            },
            kMaxFileBytes, reason);
        ::CloseHandle(file);
        if (bytes && bytes->size() > kMaxFileBytes) {
            reason = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB";
            return std::nullopt;
        }
        return bytes;
    }

    bool IsMissing(const std::string& path) override {
        if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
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

    std::optional<std::vector<std::string>> ListFiles(const std::string& folder, std::string& reason) override {
        // Every name: the report matches them itself, so that a pattern never
        // meets the short 8.3 names FindFirstFile would also match.
        WIN32_FIND_DATAA found{};
        HANDLE search = ::FindFirstFileA((folder + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) return std::vector<std::string>();  // a folder with no entry at all
            reason = ErrorText(error);
            return std::nullopt;
        }
        std::vector<std::string> names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
        } while (::FindNextFileA(search, &found));
        const DWORD error = ::GetLastError();
        ::FindClose(search);
        if (error != ERROR_NO_MORE_FILES) {
            reason = ErrorText(error);
            return std::nullopt;
        }
        return names;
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

    std::string ComputerName() override {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD size = sizeof name;
        if (!::GetComputerNameA(name, &size)) return {};
        return std::string(name, size);
    }

    std::unique_ptr<LogSink> OpenLog(const std::string& path, std::string& reason) override {
        // Read and write, not append-only: a record that fails half way is
        // cut off again. Records go to the end of the file one by one.
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            reason = ErrorText(::GetLastError());
            return nullptr;
        }
        // The attributes of the opened file itself: no second look-up by name
        // that could fail and be taken for an answer.
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(file, &information)) {
            reason = LastErrorText();
            ::CloseHandle(file);
            return nullptr;
        }
        if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
            ::CloseHandle(file);
            reason = "the file is read-only";
            return nullptr;
        }
        auto log = std::make_unique<FileLog>(file);
        if (!log->Open(reason)) return nullptr;
        return log;
    }

    std::optional<std::string> AnsiToUtf8(std::string_view text) override {
        if (text.empty()) return std::string();
        const int wide = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0);
        if (wide <= 0) return std::nullopt;
        std::wstring utf16(static_cast<size_t>(wide), L'\0');
        ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                              utf16.data(), wide);
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
        std::string utf8(static_cast<size_t>(bytes), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr);
        return utf8;
    }

    std::unique_ptr<StationClaim> ClaimStation(std::string_view holder, std::string& held) override {
        HANDLE mutex = ::CreateMutexA(nullptr, FALSE, kSeriesMutex);
        if (!mutex) {
            held = "the series lock cannot be made: " + LastErrorText();
            return nullptr;
        }
        const DWORD waited = ::WaitForSingleObject(mutex, 0);
        if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
            ::CloseHandle(mutex);
            held = "it gave no details";
            if (HANDLE about = ::OpenFileMappingA(FILE_MAP_READ, FALSE, kSeriesAbout)) {
                if (const char* text = static_cast<const char*>(::MapViewOfFile(about, FILE_MAP_READ, 0, 0, kAboutSize))) {
                    held.assign(text, strnlen(text, kAboutSize - 1));
                    ::UnmapViewOfFile(text);
                }
                ::CloseHandle(about);
            }
            return nullptr;
        }
        // Who holds the machine, for the next one; a series runs without it.
        HANDLE about = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kAboutSize, kSeriesAbout);
        if (about) {
            if (char* text = static_cast<char*>(::MapViewOfFile(about, FILE_MAP_WRITE, 0, 0, kAboutSize))) {
                WinClock clock;
                const std::string line = "process " + std::to_string(::GetCurrentProcessId()) + ", started " +
                                         clock.UtcTimestamp() + ", " + std::string(holder);
                const size_t length = std::min<size_t>(line.size(), kAboutSize - 1);
                std::memcpy(text, line.data(), length);
                text[length] = '\0';
                ::UnmapViewOfFile(text);
            }
        }
        return std::make_unique<SeriesClaim>(mutex, about);
    }

private:
    static std::string FullPath(const std::string& path) {
        char full[MAX_PATH * 4];
        const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
        if (length == 0 || length >= sizeof full) return path;
        return std::string(full, length);
    }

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
