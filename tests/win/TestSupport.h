#pragma once
// Support for Windows tests: message boxes caught as they open (caption, text,
// buttons, icon) and answered; a dialog run modally with a test script inside
// its own modal loop; the one message pump that does what the modal loop does.

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "BuildOutputs.h"
#include "Processes.h"
#include "TestFiles.h"

class CDialog;

struct CaughtBox {
    std::string caption;
    std::string text;
    std::vector<int> buttons;  // IDOK, IDYES, IDNO, ... in the order they exist
    std::string icon;          // "exclamation", "question", "information", "stop" or ""
};

// While alive, catches every message box the test's thread opens, records it and
// presses the next queued answer (or its first button).
class MessageBoxCatcher {
public:
    MessageBoxCatcher();
    ~MessageBoxCatcher();
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    void Answer(int button) { answers.push_back(button); }
    std::vector<CaughtBox> boxes;
    // Texts of the boxes caught so far, in order.
    std::vector<std::string> Texts() const;
    // Other dialogs that opened (class #32770 without a message text), by caption;
    // each is closed with IDCANCEL after `onDialog` has looked at it.
    std::vector<std::string> dialogs;
    std::function<void(HWND)> onDialog;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp);
    std::deque<int> answers;
    HHOOK hook = nullptr;
};

// The tests' message pump: processes queued messages through the framework's
// loop step (AfxPumpMessageStep), as the modal loop does, until `done` holds. `done` is
// asked after each message with that message, and with null whenever the
// queue is empty (before waiting a few milliseconds for more). A WM_QUIT ends
// the pump and is posted again for the loop it belongs to.
void Pump(const std::function<bool(const MSG* dispatched)>& done);

// Pumps until nothing but timer messages has come for `quietMs`, and for a few
// seconds at the most.
void PumpMessages(int quietMs = 30);
// Pumps for a fixed time. While the cursor rests on a button the platform's
// hover tracking can post a timer message every few milliseconds, so that
// waiting for a quiet queue would never end.
void PumpFor(int ms);
// Pumps until `done` holds or `ms` have passed; whether it holds.
template <class Done>
bool PumpUntil(Done done, int ms = 2000) {
    for (int waited = 0; !done() && waited < ms; waited += 20) PumpFor(20);
    return done();
}

// Runs dlg.DoModal(); once the dialog's loop runs, `script` is called from inside
// it. When the script returns and the dialog still runs, it is ended with
// IDCANCEL through EndDialog. Returns DoModal's result.
INT_PTR RunDialogScript(CDialog& dlg, const std::function<void()>& script);

// Another module's resources in place of the program's while alive: the module
// at `path` is loaded and set as the resource module, and on the way out the
// program's own are set again before the module is freed. `module` is null when
// it could not be loaded; the program's resources then stay in use.
class ResourceModuleInUse {
public:
    explicit ResourceModuleInUse(const std::string& path);
    ~ResourceModuleInUse();
    ResourceModuleInUse(const ResourceModuleInUse&) = delete;
    ResourceModuleInUse& operator=(const ResourceModuleInUse&) = delete;

    HMODULE module;
};

// Real keyboard input to the focused window, then the queue processed.
void PressKey(WORD vk, bool shift = false);
