/*
 * Answers the open and save dialogs of one thread without a user. A CBT hook notices a file dialog
 * as it is activated and starts a timer; when that fires, the dialog's contents are recorded and
 * the next queued answer is given. A second timer cancels a dialog that is still open afterwards.
 * Hook and timer callbacks receive no object pointer, so they find the driver through
 * activeDriver, which a newer driver takes over. The timers belong to no window and need the
 * thread to dispatch messages, as a dialog's modal loop does.
 */
#include "FileDialogDriver.h"

#include <dlgs.h>

#include <algorithm>

namespace {

FileDialogDriver* activeDriver = nullptr;

constexpr char kSeenProp[] = "veltor.test.seen";          // the message box catcher skips these
constexpr char kDrivenProp[] = "veltor.test.filedialog";

// Time for the dialog to finish its own start-up before it is answered, and for it
// to close after its answer before it counts as left open.
constexpr UINT kActDelayMs = 150;
constexpr UINT kCloseDelayMs = 2000;

// EnumChildWindows also visits nested children, and returning FALSE stops it at the first match.
// The result is null if no child has the class.
HWND FindChildOfClass(HWND parent, const char* className) {
    HWND found = nullptr;
    struct Search {
        const char* className;
        HWND* found;
    } search{className, &found};
    ::EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            char cls[64] = {};
            ::GetClassNameA(h, cls, sizeof cls);
            if (lstrcmpiA(cls, s->className) != 0) return TRUE;
            *s->found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return found;
}

// The file name box: an edit inside the combo box cmb13 of the explorer-style
// dialog, or the plain edit edt1 of the old style.
HWND FileNameEdit(HWND dialog) {
    if (HWND combo = ::GetDlgItem(dialog, cmb13)) return FindChildOfClass(combo, "Edit");
    return ::GetDlgItem(dialog, edt1);
}

bool IsFileDialog(HWND h) {
    char cls[64] = {};
    ::GetClassNameA(h, cls, sizeof cls);
    // Message boxes share the class "#32770" with other dialogs, so the class alone is not enough:
    // a child with the ID 0xFFFF rules a window out, and a file name box must be present.
    return std::string(cls) == "#32770" && !::GetDlgItem(h, 0xFFFF) && FileNameEdit(h);
}

// Sends a press and a release. A nonzero unicode value is sent as a character, with vk 0;
// otherwise vk names the key, as in SendKey(VK_RETURN, 0).
void SendKey(WORD vk, WORD unicode) {
    INPUT input[2] = {};
    for (INPUT& i : input) {
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = unicode;
        i.ki.dwFlags = unicode ? KEYEVENTF_UNICODE : 0;
    }
    input[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    ::SendInput(2, input, sizeof(INPUT));
}

void TypeText(const std::string& text) {
    // The first conversion only measures. Keys are sent per UTF-16 unit, not per byte, so a Hangul
    // syllable of two ANSI bytes becomes one key.
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    for (wchar_t c : wide) SendKey(0, static_cast<WORD>(c));
}

}  // namespace

std::string WindowTextA(HWND hwnd) {
    const int n = static_cast<int>(::SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
    // One byte more than the length, for the closing NUL that WM_GETTEXT writes but does not
    // count: "abc" needs 4 bytes and returns 3, to which the text is then cut.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    const int got = static_cast<int>(::SendMessageA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

FileDialogDriver::FileDialogDriver() {
    activeDriver = this;
    // The thread ID limits the hook to windows of the constructing thread.
    hook = ::SetWindowsHookExA(WH_CBT, &FileDialogDriver::Hook, nullptr, ::GetCurrentThreadId());
}

FileDialogDriver::~FileDialogDriver() {
    // A timer left running could fire into a later driver, because the callbacks look up
    // activeDriver.
    for (UINT_PTR id : timers) ::KillTimer(nullptr, id);
    if (hook) ::UnhookWindowsHookEx(hook);
    if (activeDriver == this) activeDriver = nullptr;
}

void FileDialogDriver::Choose(const std::string& path, Input input) { answers.push_back({false, path, input}); }

void FileDialogDriver::Cancel() { answers.push_back({true, {}, Input::Text}); }

LRESULT CALLBACK FileDialogDriver::Hook(int code, WPARAM wp, LPARAM lp) {
    FileDialogDriver* self = activeDriver;
    HWND h = reinterpret_cast<HWND>(wp);
    // The code is tested first because wp is a window handle only for some codes. A dialog can be
    // activated again, for instance after its own message box closes; the property keeps it from
    // being answered twice.
    if (code == HCBT_ACTIVATE && self && !::GetPropA(h, kDrivenProp) && IsFileDialog(h)) {
        ::SetPropA(h, kDrivenProp, reinterpret_cast<HANDLE>(1));
        ::SetPropA(h, kSeenProp, reinterpret_cast<HANDLE>(1));
        self->current = h;
        self->timers.push_back(::SetTimer(nullptr, 0, kActDelayMs, &FileDialogDriver::Act));
    }
    return ::CallNextHookEx(nullptr, code, wp, lp);
}

void CALLBACK FileDialogDriver::Act(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    FileDialogDriver* self = activeDriver;
    // The dialog may have closed during the delay.
    if (!self || !::IsWindow(self->current)) return;
    HWND dialog = self->current;
    HWND edit = FileNameEdit(dialog);

    SeenFileDialog seen;
    seen.owner = ::GetWindow(dialog, GW_OWNER);
    seen.fileName = WindowTextA(edit);
    if (HWND types = ::GetDlgItem(dialog, cmb1)) {
        const int count = static_cast<int>(::SendMessageA(types, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char item[512] = {};
            ::SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
            seen.fileTypes.push_back(item);
        }
        seen.selectedFileType = static_cast<int>(::SendMessageA(types, CB_GETCURSEL, 0, 0));
    }
    self->seen.push_back(seen);

    // With no answer queued the dialog is cancelled, so an unexpected one cannot block the test;
    // it is still recorded in seen.
    Answer answer{true, {}, Input::Text};
    if (!self->answers.empty()) {
        answer = self->answers.front();
        self->answers.pop_front();
    }
    if (answer.cancel) {
        ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else if (answer.input == Input::Keys) {
        ::SetForegroundWindow(dialog);
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        // Keyboard input goes to whichever window has the focus, hence the steps above; selecting
        // everything makes the path replace the suggested name.
        TypeText(answer.path);
        SendKey(VK_RETURN, 0);
    } else {
        ::SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer.path.c_str()));
        ::PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessageA(edit, WM_KEYUP, VK_RETURN, 0xC0000001);
    }
    const UINT_PTR check = ::SetTimer(nullptr, 0, kCloseDelayMs, &FileDialogDriver::CheckClosed);
    self->timers.push_back(check);
    // An index is kept rather than a pointer, since seen may move its elements as it grows.
    self->closeChecks.push_back({check, dialog, self->seen.size() - 1});
}

// A dialog that refused its answer (its own message box was answered by the
// catcher) would wait for the user for ever; record that and cancel it.
void CALLBACK FileDialogDriver::CheckClosed(HWND, UINT, UINT_PTR id, DWORD) {
    ::KillTimer(nullptr, id);
    FileDialogDriver* self = activeDriver;
    if (!self) return;
    for (const CloseCheck& c : self->closeChecks) {
        // Several dialogs may have been answered, so the timer ID picks the right one; if that
        // window is gone, the answer was accepted.
        if (c.timer != id || !::IsWindow(c.dialog)) continue;
        self->seen[c.seenIndex].leftOpen = true;
        ::PostMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}
