#pragma once
// The application object: checks that the vendor library is at hand and runs
// the main dialog.

#include "framework/WinApp.h"

class CVeltorApp : public CWinApp {
public:
    CVeltorApp() = default;
    BOOL InitInstance() override;
    // The program's exit code: 0, or 1 when the main window could not be shown.
    int ExitInstance() override { return exitCode; }

private:
    int exitCode = 0;
};

// True when a file Rockey2.dll can be opened with sole access in the working
// directory. Only the working directory counts, not the program's folder.
bool IsDongleLibraryPresent();

// The main window could not be created (its template is missing or damaged);
// the platform's error code follows.
inline constexpr char kWindowFailedFormat[] = "프로그램 창을 만들 수 없습니다.\n(ERROR: %08x)";

// The start-up refusal when the library is missing.
inline constexpr char kMissingLibraryMessage[] =
    "Rockey2.DLL 파일이 없습니다. 프로그램을 실행할 수 없습니다.";
