#pragma once
// Answers the platform's file dialogs (open and save) that the test's thread
// opens: each dialog gets the next queued answer, a path put into its file name
// box followed by Return, or Cancel. What each dialog showed is recorded.
//
// Construct it after any MessageBoxCatcher: the hook installed last sees a window
// first, and the driver marks its dialogs so that the catcher leaves them alone
// (the catcher still answers the message boxes a file dialog opens itself).

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

struct SeenFileDialog {
    HWND owner = nullptr;
    std::string fileName;                 // the file name box's text as the dialog opened
    std::vector<std::string> fileTypes;   // the entries of the file type box
    int selectedFileType = -1;
    bool leftOpen = false;                // still open after its answer; then cancelled
};

class FileDialogDriver {
public:
    // Keys: the path is typed with real keyboard input (SendInput) and Return
    // pressed on the keyboard. Text: the path is set as the box's text and a
    // Return key message posted to the box.
    enum class Input { Keys, Text };

    FileDialogDriver();
    ~FileDialogDriver();
    FileDialogDriver(const FileDialogDriver&) = delete;
    FileDialogDriver& operator=(const FileDialogDriver&) = delete;

    void Choose(const std::string& path, Input input = Input::Text);
    void Cancel();

    std::vector<SeenFileDialog> seen;

private:
    struct Answer {
        bool cancel;
        std::string path;
        Input input;
    };
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp);
    static void CALLBACK Act(HWND, UINT, UINT_PTR id, DWORD);
    static void CALLBACK CheckClosed(HWND, UINT, UINT_PTR id, DWORD);

    HHOOK hook = nullptr;
    std::deque<Answer> answers;
    struct CloseCheck {
        UINT_PTR timer;
        HWND dialog;
        size_t seenIndex;
    };
    HWND current = nullptr;
    std::vector<UINT_PTR> timers;
    std::vector<CloseCheck> closeChecks;
};

// The text of a window in the ANSI code page.
std::string WindowTextA(HWND hwnd);
