#pragma once
// Drives the real program: starts veltor.exe in a working directory of its
// own, finds its windows, reads their texts across the process boundary and
// gives it real keyboard and mouse input.

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "BuildOutputs.h"
#include "Processes.h"
#include "TestFiles.h"
#include "res/resource.h"

// The program under test.
std::string ProgramPath();

class Program {
public:
    // Starts `exe` with `workingDir` as its working directory.
    Program(const std::string& workingDir, const std::string& exe = ProgramPath());
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return process != nullptr; }
    DWORD Id() const { return pid; }
    // The main window, once it is visible; null after the timeout.
    HWND WaitMainWindow(int timeoutMs = 15000);
    // A message box of the program (a dialog with a message text), once open.
    HWND WaitMessageBox(int timeoutMs = 15000);
    // A dialog of the program with this caption, once open.
    HWND WaitDialog(const std::string& caption, int timeoutMs = 15000);
    bool WaitExit(int timeoutMs, DWORD* exitCode = nullptr);
    bool Running() const;
    std::vector<HWND> TopLevelWindows(bool visibleOnly = true) const;

private:
    HANDLE process = nullptr;
    DWORD pid = 0;
};

std::string Text(HWND h);                    // WM_GETTEXT across processes
std::string MessageBoxText(HWND box);        // the box's message
void PressButton(HWND dialog, int id);       // a click on a dialog's button, posted
HWND FocusOf(HWND window);                   // the focused window of the window's thread
bool WaitUntil(int timeoutMs, const std::function<bool()>& condition);
void Pause(int ms);

// Real input through SendInput.
void Key(WORD vk, bool shift = false);
void TypeText(const std::string& ascii);
void MoveMouse(int x, int y);   // screen coordinates
void Click(int x, int y);       // left press and release at the point
void ClickControl(HWND control);
