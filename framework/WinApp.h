#pragma once
// The application object: one static instance per program. The framework's
// entry point runs its InitInstance; a FALSE result ends the program there.

#include "framework/Afx.h"

class CWnd;

inline constexpr UINT ID_HELP = 57670;

class CWinApp {
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The application's name: given to the constructor, or else the program
    // file's name without its extension. It captions every message box.
    CString m_strAppName;
    CString m_pszRegistryKey;
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;

    virtual BOOL InitInstance();
    virtual int ExitInstance() { return 0; }
    // The message loop of an application that keeps running after InitInstance:
    // the framework's loop step for each message, until WM_QUIT.
    virtual int Run();

    // Remembers the registry key under which settings would be kept; the
    // program keeps none, so nothing is written.
    void SetRegistryKey(const char* key) { m_pszRegistryKey = key ? key : ""; }

    // The application's command table: commands no window handled.
    bool OnCmdMsg(UINT id, UINT code);
    void OnHelp();

    // Fills in the instance and the name; the entry point calls it before InitInstance.
    void Initialize(HINSTANCE instance);
};

// The program file's name without folder and extension.
CString AfxModuleBaseName(HMODULE module);
