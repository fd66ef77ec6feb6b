#include "cli/series/SeriesPlatform_win.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cli/series/LogFile.h"
#include "editor/ConfigFile_win.h"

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

std::string FullPath(const std::string& path) {
    char full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) return path;
    return std::string(full, length);
}

LoadedLibrary LoadVendorLibrary(DongleLibrary& library, const std::string& path) {
    std::string missing;
    library.Load(path.c_str(), [&](DongleEntry entry) {
        missing += missing.empty() ? "" : ", ";
        missing += DongleEntryName(entry);
    });
    if (!library.IsLoaded()) return {nullptr, Words(Msg::LibraryUnloadable, {path, ErrorText(library.LoadError())})};
    if (!library.IsComplete()) return {nullptr, Words(Msg::LibraryIncomplete, {path, missing})};
    return {&library, {}};
}

Lang SystemLang() { return LangFromUiLanguage(::GetUserDefaultUILanguage()); }

std::string LocalClock() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return ClockText(now.wHour, now.wMinute, now.wSecond);
}

// The performance counter, not the tick count: the polls' pace is set from how
// long the library's calls took, and the tick count moves in steps of 15.6 ms
// (under Wine it lags until the next server call), so a quarter-millisecond
// call could read as 16 ms and slow the next poll.
WinClock::WinClock() { ::QueryPerformanceFrequency(&frequency); }

double WinClock::Seconds() {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string WinClock::UtcTimestamp() {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

std::string WinClock::LocalTimeOfDay() { return LocalClock(); }

void WinClock::SleepMilliseconds(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

namespace {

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

}  // namespace

bool WinSeriesPlatform::ReadConfig(const std::string& path, ConfigRecord& record, std::string& reason) {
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

std::optional<std::string> WinSeriesPlatform::ReadFile(const std::string& path, std::string& reason) {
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

bool WinSeriesPlatform::IsMissing(const std::string& path) {
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    return ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

std::string WinSeriesPlatform::ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!::GetComputerNameA(name, &size)) return {};
    return std::string(name, size);
}

std::unique_ptr<LogSink> WinSeriesPlatform::OpenLog(const std::string& path, std::string& reason) {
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

std::optional<std::string> WinSeriesPlatform::AnsiToUtf8(std::string_view text) {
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

std::unique_ptr<StationClaim> WinSeriesPlatform::ClaimStation(std::string_view holder, std::string& held) {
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
