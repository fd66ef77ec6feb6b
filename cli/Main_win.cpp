// veltor-cli on Windows: the real console, clock, files, log, vendor library
// and Ctrl+C under the portable tool (Tool.h).

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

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

void WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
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
        default: return text;
    }
}

class WinConsole final : public Console {
public:
    void Out(std::string_view bytes) override { WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), bytes); }
    void Err(std::string_view line) override {
        std::string text(line);
        text += '\n';
        WriteAll(::GetStdHandle(STD_ERROR_HANDLE), text);
    }
};

class WinClock final : public Clock {
public:
    double Seconds() override { return static_cast<double>(::GetTickCount64()) / 1000.0; }
    std::string UtcTimestamp() override {
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        char text[32];
        std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond);
        return text;
    }
    void SleepMilliseconds(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
};

class CtrlCFlag final : public StopFlag {
public:
    bool IsSet() const override { return stopPresses > 0; }
    int Presses() const override { return stopPresses; }
};

// Appends one whole record per call and flushes it to disk before returning.
class FileLog final : public LogSink {
public:
    explicit FileLog(HANDLE file, bool needsLineBreak) : file(file), needsLineBreak(needsLineBreak) {}
    ~FileLog() override { ::CloseHandle(file); }
    FileLog(const FileLog&) = delete;
    FileLog& operator=(const FileLog&) = delete;

    bool Append(std::string_view line) override {
        // A file whose last line lacks its end (edited by hand) gets one first,
        // so that each record stays on a line of its own.
        std::string text = needsLineBreak ? "\n" : "";
        text += line;
        text += '\n';
        DWORD written = 0;
        // One write per record: with FILE_APPEND_DATA it lands whole at the end.
        if (!::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size())
            return false;
        needsLineBreak = false;
        return ::FlushFileBuffers(file) != FALSE;
    }

private:
    HANDLE file;
    bool needsLineBreak;
};

class WinPlatform final : public Platform {
public:
    LoadedLibrary LoadLibrary(const std::string& path) override {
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
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            reason = ErrorText(::GetLastError());
            return std::nullopt;
        }
        std::string bytes;
        char buffer[4096];
        DWORD got = 0;
        // A block holds 512 bytes; reading a little more shows a longer text as too long.
        while (bytes.size() <= 64 * 1024 && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            bytes.append(buffer, got);
        ::CloseHandle(file);
        return bytes;
    }

    std::unique_ptr<LogSink> OpenLog(const std::string& path, std::string& reason) override {
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            reason = ErrorText(::GetLastError());
            return nullptr;
        }
        if (::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY) {
            ::CloseHandle(file);
            reason = "the file is read-only";
            return nullptr;
        }
        bool needsLineBreak = false;
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
            LARGE_INTEGER last{};
            last.QuadPart = size.QuadPart - 1;
            char byte = '\n';
            DWORD got = 0;
            if (::SetFilePointerEx(file, last, nullptr, FILE_BEGIN) && ::ReadFile(file, &byte, 1, &got, nullptr))
                needsLineBreak = got == 1 && byte != '\n';
        }
        return std::make_unique<FileLog>(file, needsLineBreak);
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
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);

    std::vector<std::string> args(argv + 1, argv + argc);
    WinConsole console;
    WinClock clock;
    CtrlCFlag stop;
    WinPlatform platform;
    Host host{console, clock, stop, platform};
    const int exitCode = RunTool(args, host);
    if (consoleCodePage) ::SetConsoleOutputCP(consoleCodePage);
    if (finished) ::SetEvent(finished);
    return exitCode;
}
