// The Wine test's hands and eyes on a running veltor-station.exe, from another
// process as a person at the station would act: read the fields' texts,
// press Stop or Esc, close the window as Alt+F4 does, answer a question box.
//   station_probe texts              title, status, counters, list and Stop as lines "name=text" (UTF-8)
//   station_probe stop | esc | close
//   station_probe kill               ends the program at once (a failed test's leftovers)
//   station_probe answer yes|no|ok   the station's open message box: prints its text, presses the button
//   station_probe rect               the window's screen rectangle: "x y width height"
// Exit code 0, or 1 when the window (or the box) is not there.
#include <windows.h>

#include <cstdio>
#include <string>

#include "station/StationIds.h"

namespace {

struct Found {
    HWND window = nullptr;
    DWORD process = 0;
};

BOOL CALLBACK FindStation(HWND hwnd, LPARAM lp) {
    auto* found = reinterpret_cast<Found*>(lp);
    if (!::IsWindowVisible(hwnd) || !::GetDlgItem(hwnd, IDC_STATION_STATUS)) return TRUE;
    found->window = hwnd;
    ::GetWindowThreadProcessId(hwnd, &found->process);
    return FALSE;
}

Found Station() {
    Found found;
    ::EnumWindows(&FindStation, reinterpret_cast<LPARAM>(&found));
    return found;
}

// WM_GETTEXT works across processes where GetWindowText does not.
std::string TextOf(HWND hwnd) {
    std::string text(65536, '\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                               SMTO_ABORTIFHUNG, 3000, &copied))
        return {};
    text.resize(copied);
    return text;
}

// The window's texts are in the ANSI code page; the test reads UTF-8, one line per field.
std::string Utf8Line(const std::string& ansi) {
    const int wide = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), wide);
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
    std::string line;
    for (char c : out) line += c == '\n' ? std::string(" | ") : std::string(1, c);
    return line;
}

// The station's message boxes carry the program's name as their caption.
constexpr char kBoxCaption[] = "Veltor station";

BOOL CALLBACK FindBox(HWND hwnd, LPARAM lp) {
    char name[16] = {};
    ::GetClassNameA(hwnd, name, sizeof name);
    if (std::string(name) != "#32770" || !::IsWindowVisible(hwnd) || TextOf(hwnd) != kBoxCaption) return TRUE;
    *reinterpret_cast<HWND*>(lp) = hwnd;
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "answer" && argc > 2) {
        // Also before the window exists: a refusal at the start.
        HWND box = nullptr;
        ::EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box) {
            std::fprintf(stderr, "no message box\n");
            return 1;
        }
        std::printf("%s\n", Utf8Line(TextOf(::GetDlgItem(box, 0xFFFF))).c_str());
        const std::string word = argv[2];
        const int button = word == "yes" ? IDYES : word == "no" ? IDNO : IDOK;
        ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
        return 0;
    }
    const Found station = Station();
    if (!station.window) {
        std::fprintf(stderr, "no station window\n");
        return 1;
    }
    const HWND window = station.window;
    if (command == "texts") {
        std::printf("title=%s\n", Utf8Line(TextOf(window)).c_str());
        const struct {
            const char* name;
            int id;
        } fields[] = {{"status", IDC_STATION_STATUS}, {"good", IDC_STATION_GOOD}, {"failed", IDC_STATION_FAILED},
                      {"recent", IDC_STATION_RECENT}, {"stop", IDC_STATION_STOP}};
        for (const auto& field : fields)
            std::printf("%s=%s\n", field.name, Utf8Line(TextOf(::GetDlgItem(window, field.id))).c_str());
        std::printf("stopEnabled=%d\n", ::IsWindowEnabled(::GetDlgItem(window, IDC_STATION_STOP)) ? 1 : 0);
        return 0;
    }
    if (command == "stop") {
        const HWND button = ::GetDlgItem(window, IDC_STATION_STOP);
        ::PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_STATION_STOP, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return 0;
    }
    if (command == "esc") {
        // Posted to the focused button: the key passes the station's loop as typed keys do.
        const HWND button = ::GetDlgItem(window, IDC_STATION_STOP);
        ::PostMessageA(button, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        ::PostMessageA(button, WM_KEYUP, VK_ESCAPE, 0xC0010001);
        return 0;
    }
    if (command == "close") {
        // What Alt+F4 and the caption's close button ask of a window.
        ::PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    }
    if (command == "kill") {
        // A test that failed half way leaves no window behind: ending the
        // wine command that started the program does not end the program.
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, station.process);
        if (!process) return 1;
        ::TerminateProcess(process, 99);
        ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
        return 0;
    }
    if (command == "rect") {
        RECT r{};
        ::GetWindowRect(window, &r);
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right - r.left, r.bottom - r.top);
        return 0;
    }
    std::fprintf(stderr, "usage: station_probe texts|stop|esc|close|kill|answer yes|no|ok|rect\n");
    return 2;
}
