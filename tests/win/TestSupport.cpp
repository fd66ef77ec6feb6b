#include "TestSupport.h"

#include <cstdio>

#include "framework/Dialog.h"

namespace {

MessageBoxCatcher* activeCatcher = nullptr;

struct ScriptRun {
    CDialog* dlg;
    const std::function<void()>* script;
    bool started = false;
};
ScriptRun* currentRun = nullptr;

bool IsDialogUnderTest(HWND h) { return currentRun && currentRun->dlg->m_hWnd == h; }

std::string WindowText(HWND h) {
    int n = ::GetWindowTextLengthA(h);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = ::GetWindowTextA(h, s.data(), n + 1);
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
}

std::string IconName(HWND box) {
    // The message box shows its icon in a static control with id 0x0440 (Wine)
    // or 0x0014 (Windows).
    for (int id : {0x0440, 0x0014}) {
        HWND s = ::GetDlgItem(box, id);
        if (!s) continue;
        HICON icon = reinterpret_cast<HICON>(::SendMessageA(s, STM_GETICON, 0, 0));
        if (!icon) continue;
        if (icon == ::LoadIconA(nullptr, IDI_EXCLAMATION)) return "exclamation";
        if (icon == ::LoadIconA(nullptr, IDI_QUESTION)) return "question";
        if (icon == ::LoadIconA(nullptr, IDI_ASTERISK)) return "information";
        if (icon == ::LoadIconA(nullptr, IDI_HAND)) return "stop";
    }
    return "";
}

}  // namespace

MessageBoxCatcher::MessageBoxCatcher() {
    activeCatcher = this;
    hook = ::SetWindowsHookExA(WH_CBT, &MessageBoxCatcher::Hook, nullptr, ::GetCurrentThreadId());
}

MessageBoxCatcher::~MessageBoxCatcher() {
    if (hook) ::UnhookWindowsHookEx(hook);
    if (activeCatcher == this) activeCatcher = nullptr;
}

std::vector<std::string> MessageBoxCatcher::Texts() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes) texts.push_back(b.text);
    return texts;
}

LRESULT CALLBACK MessageBoxCatcher::Hook(int code, WPARAM wp, LPARAM lp) {
    MessageBoxCatcher* self = activeCatcher;
    if (code == HCBT_ACTIVATE && self) {
        HWND h = reinterpret_cast<HWND>(wp);
        char cls[64] = {};
        ::GetClassNameA(h, cls, sizeof cls);
        if (std::string(cls) == "#32770" && !::GetPropA(h, "veltor.test.seen") && !IsDialogUnderTest(h)) {
            ::SetPropA(h, "veltor.test.seen", reinterpret_cast<HANDLE>(1));
            HWND textCtl = ::GetDlgItem(h, 0xFFFF);
            // The framework's own dialogs are bound to objects; message boxes are not.
            if (textCtl && !CWnd::FromHandlePermanent(h)) {
                CaughtBox box;
                box.caption = WindowText(h);
                box.text = WindowText(textCtl);
                for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
                    if (::GetDlgItem(h, id)) box.buttons.push_back(id);
                box.icon = IconName(h);
                int answer = box.buttons.empty() ? IDOK : box.buttons.front();
                if (!self->answers.empty()) {
                    answer = self->answers.front();
                    self->answers.pop_front();
                }
                self->boxes.push_back(box);
                ::PostMessageA(h, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                               reinterpret_cast<LPARAM>(::GetDlgItem(h, answer)));
            } else {
                self->dialogs.push_back(WindowText(h));
                if (self->onDialog) self->onDialog(h);
                ::PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
        }
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

void Pump(const std::function<bool(const MSG* dispatched)>& done) {
    for (;;) {
        MSG msg;
        const bool got = ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        if (got) {
            if (msg.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            AfxPumpMessageStep(CDialog::ActiveModalWindow(), &msg);
        }
        if (done(got ? &msg : nullptr)) return;
        if (!got) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpMessages(int quietMs) {
    // Timer messages do not count as activity: a themed button under the resting
    // cursor posts them for as long as it is hovered.
    const DWORD start = ::GetTickCount();
    DWORD quietSince = start;
    Pump([&](const MSG* dispatched) {
        const DWORD now = ::GetTickCount();
        if (dispatched && dispatched->message != WM_TIMER) quietSince = now;
        if (static_cast<int>(now - start) > quietMs + 3000) return true;
        return !dispatched && static_cast<int>(now - quietSince) >= quietMs;
    });
}

void PumpFor(int ms) {
    const DWORD start = ::GetTickCount();
    Pump([&](const MSG*) { return static_cast<int>(::GetTickCount() - start) >= ms; });
}

namespace {
void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    ScriptRun* run = currentRun;
    if (!run || run->started) return;
    run->started = true;
    PumpMessages();
    (*run->script)();
    if (run->dlg->m_hWnd) run->dlg->EndDialog(IDCANCEL);
}
}  // namespace

INT_PTR RunDialogScript(CDialog& dlg, const std::function<void()>& script) {
    ScriptRun run{&dlg, &script};
    ScriptRun* previous = currentRun;
    currentRun = &run;
    ::SetTimer(nullptr, 0, 10, &ScriptTimer);
    INT_PTR result = dlg.DoModal();
    currentRun = previous;
    return result;
}

void PressKey(WORD vk, bool shift) {
    std::vector<INPUT> in;
    auto key = [&](WORD k, bool up) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in.push_back(i);
    };
    if (shift) key(VK_SHIFT, false);
    key(vk, false);
    key(vk, true);
    if (shift) key(VK_SHIFT, true);
    ::SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
    PumpMessages(60);
}

ResourceModuleInUse::ResourceModuleInUse(const std::string& path) : module(::LoadLibraryA(path.c_str())) {
    if (module) AfxSetResourceHandle(module);
}

ResourceModuleInUse::~ResourceModuleInUse() {
    AfxSetResourceHandle(nullptr);
    if (module) ::FreeLibrary(module);
}
