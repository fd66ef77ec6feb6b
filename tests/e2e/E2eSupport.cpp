#include "E2eSupport.h"

std::string ProgramPath() { return DosPath(VELTOR_EXE); }

Program::Program(const std::string& workingDir, const std::string& exe) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + exe + "\"";
    if (::CreateProcessA(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, workingDir.c_str(), &si,
                         &pi)) {
        process = pi.hProcess;
        pid = pi.dwProcessId;
        ::CloseHandle(pi.hThread);
    }
}

Program::~Program() {
    if (!process) return;
    if (Running()) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 5000);
    }
    ::CloseHandle(process);
}

bool Program::Running() const { return process && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

bool Program::WaitExit(int timeoutMs, DWORD* exitCode) {
    if (!process || ::WaitForSingleObject(process, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return false;
    if (exitCode) ::GetExitCodeProcess(process, exitCode);
    return true;
}

namespace {
struct EnumContext {
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND> found;
};
BOOL CALLBACK CollectWindow(HWND h, LPARAM lp) {
    auto* ctx = reinterpret_cast<EnumContext*>(lp);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(h, &owner);
    if (owner == ctx->pid && (!ctx->visibleOnly || ::IsWindowVisible(h))) ctx->found.push_back(h);
    return TRUE;
}
std::string ClassOf(HWND h) {
    char cls[64] = {};
    ::GetClassNameA(h, cls, sizeof cls);
    return cls;
}
}  // namespace

std::vector<HWND> Program::TopLevelWindows(bool visibleOnly) const {
    EnumContext ctx{pid, visibleOnly, {}};
    ::EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&ctx));
    return ctx.found;
}

bool WaitUntil(int timeoutMs, const std::function<bool()>& condition) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (static_cast<int>(::GetTickCount() - start) > timeoutMs) return false;
        ::Sleep(20);
    }
}

void Pause(int ms) { ::Sleep(static_cast<DWORD>(ms)); }

HWND Program::WaitMainWindow(int timeoutMs) {
    HWND main = nullptr;
    WaitUntil(timeoutMs, [&] {
        for (HWND h : TopLevelWindows())
            if (ClassOf(h) == "#32770" && ::GetDlgItem(h, IDC_SEED_EDIT)) main = h;
        return main != nullptr || !Running();
    });
    return main;
}

HWND Program::WaitMessageBox(int timeoutMs) {
    HWND box = nullptr;
    WaitUntil(timeoutMs, [&] {
        for (HWND h : TopLevelWindows())
            if (ClassOf(h) == "#32770" && ::GetDlgItem(h, 0xFFFF) && !::GetDlgItem(h, IDC_SEED_EDIT)) box = h;
        return box != nullptr || !Running();
    });
    if (box) Pause(100);  // let it finish activating before it is answered
    return box;
}

HWND Program::WaitDialog(const std::string& caption, int timeoutMs) {
    HWND dlg = nullptr;
    WaitUntil(timeoutMs, [&] {
        for (HWND h : TopLevelWindows())
            if (ClassOf(h) == "#32770" && Text(h) == caption) dlg = h;
        return dlg != nullptr || !Running();
    });
    return dlg;
}

std::string Text(HWND h) {
    LRESULT n = ::SendMessageA(h, WM_GETTEXTLENGTH, 0, 0);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    LRESULT got = ::SendMessageA(h, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(got));
    return s;
}

std::string MessageBoxText(HWND box) { return Text(::GetDlgItem(box, 0xFFFF)); }

void PressButton(HWND dialog, int id) {
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

namespace {
void SendKeys(std::vector<INPUT>& in) {
    ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    Pause(60);
}
INPUT KeyInput(WORD vk, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return i;
}
}  // namespace

void Key(WORD vk, bool shift) {
    std::vector<INPUT> in;
    if (shift) in.push_back(KeyInput(VK_SHIFT, false));
    in.push_back(KeyInput(vk, false));
    in.push_back(KeyInput(vk, true));
    if (shift) in.push_back(KeyInput(VK_SHIFT, true));
    SendKeys(in);
}

void TypeText(const std::string& ascii) {
    for (char c : ascii) {
        SHORT v = ::VkKeyScanA(c);
        Key(static_cast<WORD>(LOBYTE(v)), (HIBYTE(v) & 1) != 0);
    }
}

void MoveMouse(int x, int y) {
    int w = ::GetSystemMetrics(SM_CXSCREEN) - 1, h = ::GetSystemMetrics(SM_CYSCREEN) - 1;
    INPUT i{};
    i.type = INPUT_MOUSE;
    i.mi.dx = (x * 65535 + w / 2) / w;
    i.mi.dy = (y * 65535 + h / 2) / h;
    i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    for (int attempt = 0; attempt < 5; ++attempt) {
        ::SendInput(1, &i, sizeof i);
        Pause(40);
        POINT p;
        ::GetCursorPos(&p);
        if (p.x == x && p.y == y) return;
    }
}

void Click(int x, int y) {
    MoveMouse(x, y);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &in[0], sizeof(INPUT));
    Pause(40);
    ::SendInput(1, &in[1], sizeof(INPUT));
    Pause(80);
}

void ClickControl(HWND control) {
    RECT r;
    ::GetWindowRect(control, &r);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}
