// Start-up time and peak memory of the program against two floors, measured
// from process creation: a bare modal dialog, and the same window (template,
// picture, button strips) shown by a plain Win32 program. Each run starts a
// program in a fresh working directory that holds the dongle library, waits
// until its window is visible, lets it settle, reads its memory counters and
// ends it. Prints medians and both ratios, with pass/miss words next to the
// targets, which are set against the same-window floor; asserts nothing.
// With --station, the station's window (veltor-station.exe, started with a
// configuration file so that its series runs, waiting for a dongle) is
// measured the same way and printed beside the program.
//   bench_driver --program EXE --floor EXE --window-floor EXE --library DLL
//                [--station EXE --config RK2] [--runs N] [--settle MS]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kStartupTarget = 1.10;     // at most this times the same-window floor
constexpr double kMemoryTarget = 1.10;      // at most this times the same-window floor
constexpr LONGLONG kSizeTarget = 700 << 10; // bytes, strictly below
constexpr int kMainWindowControl = 1002;    // the seed edit: only the main dialog has it
constexpr int kStationStatusControl = 1200; // the station window's status field
constexpr DWORD kWindowTimeoutMs = 30000;

struct Options {
    std::string program;
    std::string floor;
    std::string windowFloor;
    std::string library;
    std::string station;  // optional
    std::string config;   // the station's configuration file
    int runs = 7;
    DWORD settleMs = 500;
};

struct Sample {
    double startupMs = 0;
    double peakKiB = 0;
};

// The programs measured, in the order of the report's columns (the station last,
// when it is measured).
enum Kind { kProgram, kFloor, kWindowFloor, kStation, kKinds };

std::string ClassOf(HWND h) {
    char name[64] = {};
    ::GetClassNameA(h, name, sizeof name);
    return name;
}

// WM_GETTEXT works across processes; GetWindowText does not for other
// processes' controls.
std::string TextOf(HWND h) {
    char text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutA(h, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                          &copied);
    return text;
}

// Texts of the program are in the ANSI code page; the report is UTF-8.
std::string Utf8(const std::string& ansi) {
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), wide);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
    return out;
}

struct Search {
    DWORD pid;
    Kind kind;
    HWND window = nullptr;
    HWND messageBox = nullptr;
};

BOOL CALLBACK Inspect(HWND h, LPARAM lp) {
    auto* s = reinterpret_cast<Search*>(lp);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(h, &owner);
    if (owner != s->pid || !::IsWindowVisible(h)) return TRUE;
    if (s->kind == kStation) {
        // The station's own window class; its message boxes are dialogs.
        if (::GetDlgItem(h, kStationStatusControl)) {
            s->window = h;
            return FALSE;
        }
        if (ClassOf(h) == "#32770") s->messageBox = h;
        return TRUE;
    }
    if (ClassOf(h) != "#32770") return TRUE;
    if (s->kind != kProgram || ::GetDlgItem(h, kMainWindowControl)) {
        s->window = h;
        return FALSE;
    }
    s->messageBox = h;
    return TRUE;
}

class WorkDir {
public:
    explicit WorkDir(int run) {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        path = std::string(temp) + "veltor-bench-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(run);
        ::CreateDirectoryA(path.c_str(), nullptr);
    }
    ~WorkDir() {
        // The ended process may hold its files for a moment after it is gone.
        for (int attempt = 0; attempt < 50; ++attempt) {
            RemoveFiles();
            if (::RemoveDirectoryA(path.c_str())) return;
            ::Sleep(20);
        }
        std::fprintf(stderr, "could not remove %s\n", path.c_str());
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::string& Path() const { return path; }

private:
    void RemoveFiles() {
        WIN32_FIND_DATAA data;
        HANDLE find = ::FindFirstFileA((path + "\\*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                ::DeleteFileA((path + "\\" + data.cFileName).c_str());
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
    }
    std::string path;
};

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f;
    }();
    return static_cast<double>(to.QuadPart - from.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// One start of `exe`; false with a reason when no window came up.
bool RunOnce(const Options& o, Kind kind, int run, Sample* sample, std::string* error) {
    const std::string& exe = kind == kProgram       ? o.program
                             : kind == kFloor       ? o.floor
                             : kind == kWindowFloor ? o.windowFloor
                                                    : o.station;
    WorkDir dir(run);
    // Without the library in its working directory the program refuses to start.
    if (!::CopyFileA(o.library.c_str(), (dir.Path() + "\\Rockey2.dll").c_str(), FALSE)) {
        *error = "cannot copy " + o.library + " (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    // The station runs a series from a file: it reads the file, claims the
    // station, opens the log and polls the library while its window shows.
    if (kind == kStation && !::CopyFileA(o.config.c_str(), (dir.Path() + "\\bench.RK2").c_str(), FALSE)) {
        *error = "cannot copy " + o.config + " (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }

    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string commandLine = "\"" + exe + "\"";
    if (kind == kStation) commandLine += " bench.RK2 --count 1 --log bench.jsonl --lang en --quiet";
    LARGE_INTEGER start;
    ::QueryPerformanceCounter(&start);
    if (!::CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          dir.Path().c_str(), &si, &pi)) {
        *error = "cannot start " + exe + " (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    ::CloseHandle(pi.hThread);

    Search search{pi.dwProcessId, kind};
    LARGE_INTEGER shown{};
    for (;;) {
        search.messageBox = nullptr;
        ::EnumWindows(&Inspect, reinterpret_cast<LPARAM>(&search));
        if (search.window) {
            ::QueryPerformanceCounter(&shown);
            break;
        }
        LARGE_INTEGER now;
        ::QueryPerformanceCounter(&now);
        if (search.messageBox) {
            *error = "a message box opened instead of the window: \"" +
                     Utf8(TextOf(::GetDlgItem(search.messageBox, 0xFFFF))) + "\"";
        } else if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0) {
            *error = "the process ended without a window";
        } else if (Milliseconds(start, now) > kWindowTimeoutMs) {
            *error = "no window within " + std::to_string(kWindowTimeoutMs / 1000) + " s";
        } else {
            ::Sleep(1);
            continue;
        }
        break;
    }

    bool ok = search.window != nullptr;
    if (ok) {
        sample->startupMs = Milliseconds(start, shown);
        // Let the window take its first paint and settle before reading the
        // peak: a message sent to it returns once its thread is back in its
        // message loop.
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(search.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        ::Sleep(o.settleMs);
        ::SendMessageTimeoutA(search.window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
        // The peak working set: under Wine it is the process's high-water mark
        // of resident memory (VmHWM), a true peak; Wine's PeakPagefileUsage
        // only repeats the current private usage.
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        if (::GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters) && counters.PeakWorkingSetSize > 0) {
            sample->peakKiB = static_cast<double>(counters.PeakWorkingSetSize) / 1024.0;
        } else {
            *error = "no memory counters for the process (error " + std::to_string(::GetLastError()) + ")";
            ok = false;
        }
    }
    if (::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(pi.hProcess, 0);
        ::WaitForSingleObject(pi.hProcess, 10000);
    }
    ::CloseHandle(pi.hProcess);
    return ok;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

LONGLONG FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Grouped(LONGLONG n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

const char* Verdict(bool pass) { return pass ? "pass" : "miss"; }

bool ParseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return false;
        const char* value = argv[++i];
        if (arg == "--program") o->program = value;
        else if (arg == "--floor") o->floor = value;
        else if (arg == "--window-floor") o->windowFloor = value;
        else if (arg == "--library") o->library = value;
        else if (arg == "--station") o->station = value;
        else if (arg == "--config") o->config = value;
        else if (arg == "--runs") o->runs = std::atoi(value);
        else if (arg == "--settle") o->settleMs = static_cast<DWORD>(std::atoi(value));
        else return false;
    }
    return !o->program.empty() && !o->floor.empty() && !o->windowFloor.empty() && !o->library.empty() &&
           o->runs > 0 && o->station.empty() == o->config.empty();
}

}  // namespace

int main(int argc, char** argv) {
    ::SetConsoleOutputCP(CP_UTF8);
    Options o;
    if (!ParseOptions(argc, argv, &o)) {
        std::fprintf(stderr,
                     "usage: bench_driver --program EXE --floor EXE --window-floor EXE --library DLL "
                     "[--station EXE --config RK2] [--runs N] [--settle MS]\n");
        return 2;
    }
    const std::string names[kKinds] = {BaseName(o.program), BaseName(o.floor), BaseName(o.windowFloor),
                                       BaseName(o.station)};
    const int kinds = o.station.empty() ? kStation : kKinds;

    // One discarded start of each first: the first start after a build reads
    // the files from disk and fills Wine's caches.
    std::vector<Sample> samples[kKinds];
    std::string error;
    for (int run = -1; run < o.runs; ++run) {
        // Rotate the order so that a slow stretch of a busy machine hits all
        // programs alike.
        for (int k = 0; k < kinds; ++k) {
            const Kind kind = static_cast<Kind>((k + run + 1) % kinds);
            Sample s;
            if (!RunOnce(o, kind, run + 1, &s, &error)) {
                std::printf("%s: %s\n", names[kind].c_str(), error.c_str());
                return 1;
            }
            if (run >= 0) samples[kind].push_back(s);
        }
    }

    auto column = [&](int which, double Sample::*field) {
        std::vector<double> v;
        for (const Sample& s : samples[which]) v.push_back(s.*field);
        return v;
    };
    double startup[kKinds] = {}, peak[kKinds] = {};
    for (int k = 0; k < kinds; ++k) {
        startup[k] = Median(column(k, &Sample::startupMs));
        peak[k] = Median(column(k, &Sample::peakKiB));
    }
    const LONGLONG programSize = FileSize(o.program);

    std::printf("Start-up and memory under Wine, median of %d runs each (after one warm-up run each)\n", o.runs);
    std::printf("%-28s %14s %14s %14s %7s %7s   %s\n", "", names[kProgram].c_str(), names[kFloor].c_str(),
                names[kWindowFloor].c_str(), "ratio", "ratio", "target");
    std::printf("%-28s %14s %14s %14s %7s %7s\n", "", "", "bare dialog", "same window", "bare", "window");
    const double startupRatio = startup[kProgram] / startup[kWindowFloor];
    const double peakRatio = peak[kProgram] / peak[kWindowFloor];
    std::printf("%-28s %11.1f ms %11.1f ms %11.1f ms %7.2f %7.2f   <= %.2f x window  %s\n",
                "start-up to visible window", startup[kProgram], startup[kFloor], startup[kWindowFloor],
                startup[kProgram] / startup[kFloor], startupRatio, kStartupTarget,
                Verdict(startupRatio <= kStartupTarget));
    std::printf("%-28s %10s KiB %10s KiB %10s KiB %7.2f %7.2f   <= %.2f x window  %s\n", "peak working set",
                Grouped(static_cast<LONGLONG>(peak[kProgram])).c_str(),
                Grouped(static_cast<LONGLONG>(peak[kFloor])).c_str(),
                Grouped(static_cast<LONGLONG>(peak[kWindowFloor])).c_str(), peak[kProgram] / peak[kFloor],
                peakRatio, kMemoryTarget, Verdict(peakRatio <= kMemoryTarget));
    std::printf("%-28s %12s B %12s B %12s B %7s %7s   < 700 KiB        %s (%.0f KiB)\n", "program size",
                Grouped(programSize).c_str(), Grouped(FileSize(o.floor)).c_str(),
                Grouped(FileSize(o.windowFloor)).c_str(), "", "",
                Verdict(programSize >= 0 && programSize < kSizeTarget), static_cast<double>(programSize) / 1024);

    auto spread = [](const std::string& what, const std::vector<double>& v, const char* unit) {
        std::printf("  %-30s", what.c_str());
        for (double x : v) std::printf(" %.0f", x);
        std::printf(" %s\n", unit);
    };
    if (kinds == kKinds) {
        // The station's window beside the program's: no target, figures to compare.
        std::printf("\nThe station's window beside the program, median of %d runs each\n", o.runs);
        std::printf("%-28s %14s %14s %7s\n", "", names[kStation].c_str(), names[kProgram].c_str(), "ratio");
        std::printf("%-28s %11.1f ms %11.1f ms %7.2f\n", "start-up to visible window", startup[kStation],
                    startup[kProgram], startup[kStation] / startup[kProgram]);
        std::printf("%-28s %10s KiB %10s KiB %7.2f\n", "peak working set",
                    Grouped(static_cast<LONGLONG>(peak[kStation])).c_str(),
                    Grouped(static_cast<LONGLONG>(peak[kProgram])).c_str(), peak[kStation] / peak[kProgram]);
        std::printf("%-28s %12s B %12s B\n", "program size", Grouped(FileSize(o.station)).c_str(),
                    Grouped(programSize).c_str());
    }
    std::printf("Single runs, in order:\n");
    for (int k = 0; k < kinds; ++k) spread(names[k] + " start-up", column(k, &Sample::startupMs), "ms");
    for (int k = 0; k < kinds; ++k) spread(names[k] + " peak", column(k, &Sample::peakKiB), "KiB");
    return 0;
}
