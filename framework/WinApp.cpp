#include "framework/WinApp.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "framework/Dialog.h"
#include "framework/Wnd.h"

namespace {
CWinApp* currentApp = nullptr;
HINSTANCE resourceModule = nullptr;

struct AppCommand {
    UINT id;
    void (CWinApp::*handler)();
};
constexpr AppCommand kAppCommands[] = {
    {ID_HELP, &CWinApp::OnHelp},
};
}  // namespace

CWinApp::CWinApp(const char* appName) {
    if (appName) m_strAppName = appName;
    currentApp = this;
}

CWinApp::~CWinApp() {
    if (currentApp == this) currentApp = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
    MSG msg;
    // Each message passes the pre-translation of its window and of that
    // window's parents up to the main window (keys such as Esc reach the main
    // window whichever control has the focus), as in the modal loop.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0)
        AfxPumpMessageStep(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, &msg);
    ExitInstance();
    return static_cast<int>(msg.wParam);
}

void CWinApp::Initialize(HINSTANCE instance) {
    m_hInstance = instance;
    if (m_strAppName.empty()) m_strAppName = AfxModuleBaseName(nullptr);
}

bool CWinApp::OnCmdMsg(UINT id, UINT code) {
    if (code != 0) return false;
    for (const AppCommand& c : kAppCommands) {
        if (c.id == id) {
            (this->*c.handler)();
            return true;
        }
    }
    return false;
}

// The program ships no help file, so the help command has nothing to open.
void CWinApp::OnHelp() {}

CString AfxModuleBaseName(HMODULE module) {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    CString name(path.begin(), path.end());
    auto slash = name.find_last_of("\\/");
    if (slash != CString::npos) name.erase(0, slash + 1);
    auto dot = name.find_last_of('.');
    if (dot != CString::npos && dot > 0) name.erase(dot);
    return name;
}

CWinApp* AfxGetApp() { return currentApp; }
HINSTANCE AfxGetInstanceHandle() { return ::GetModuleHandleA(nullptr); }
HINSTANCE AfxGetResourceHandle() { return resourceModule ? resourceModule : ::GetModuleHandleA(nullptr); }
void AfxSetResourceHandle(HINSTANCE module) { resourceModule = module; }
CWnd* AfxGetMainWnd() { return currentApp ? currentApp->m_pMainWnd : nullptr; }

void AfxEnableControlContainer(void*) {}

CString AfxLoadString(UINT id) {
    // Resource strings are stored as UTF-16; LoadStringA converts to the ANSI code page.
    std::vector<char> buffer(1024);
    int n = ::LoadStringA(AfxGetResourceHandle(), id, buffer.data(), static_cast<int>(buffer.size()));
    return n > 0 ? CString(buffer.data(), static_cast<size_t>(n)) : CString();
}

CString FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    CString text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return text;
}

int AfxMessageBox(const char* text, UINT type, UINT) {
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL: type |= MB_ICONEXCLAMATION; break;
            case MB_YESNO:
            case MB_YESNOCANCEL: type |= MB_ICONQUESTION; break;
        }
    }
    CString caption = currentApp ? currentApp->m_strAppName : AfxModuleBaseName(nullptr);
    // Owned by the running modal dialog, or else by the main window while it
    // shows: an unowned box would leave the window open to clicks meanwhile.
    HWND owner = CDialog::ActiveModalWindow();
    if (!owner && currentApp && currentApp->m_pMainWnd && currentApp->m_pMainWnd->m_hWnd &&
        ::IsWindowVisible(currentApp->m_pMainWnd->m_hWnd))
        owner = currentApp->m_pMainWnd->m_hWnd;
    return ::MessageBoxA(owner, text, caption.c_str(), type);
}

int AfxMessageBox(const CString& text, UINT type, UINT helpId) { return AfxMessageBox(text.c_str(), type, helpId); }
