#pragma once
// The station's application object: the command line, the start panel when
// no file is given, the series' start-up shared with provision (the same
// checks, refusals, defaults and claim on the station), the read-only
// question, the library, then the window with the series on its worker.

#include <memory>

#include "cli/series/SeriesPlatform_win.h"
#include "cli/series/SeriesStart.h"
#include "dongle/DongleLibrary_win.h"
#include "framework/WinApp.h"
#include "station/SeriesWorker_win.h"
#include "station/StationArgs.h"
#include "station/StationWnd_win.h"

class CStationApp : public CWinApp {
public:
    CStationApp();
    ~CStationApp() override;
    BOOL InitInstance() override;
    // The exit code of a start that ended before the window: a refusal's.
    int ExitInstance() override { return exitCode; }

private:
    // Runs the start-up for these arguments; false (with exitCode set, after
    // telling the operator) when the series does not start.
    bool StartSeries(const StationArgs& args, bool fromPanel);
    void Refuse(const std::string& text, int code);

    Lang lang = Lang::En;
    int exitCode = 0;
    // Declared in the order they are needed: the window goes first, then the
    // series' thread, the log and the claim, and the library last.
    DongleLibrary library;
    WinSeriesPlatform platform;
    WinClock clock;
    StartedSeries started;
    SeriesWorker worker;
    std::unique_ptr<CStationWnd> window;
};
