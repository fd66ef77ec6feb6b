#include "station/StationApp_win.h"

#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "station/StartDlg_win.h"
#include "station/StationIds.h"

namespace {

// The library the window and the console tool load, by the system's search order.

std::vector<std::string> CommandLineArguments() {
    // The ANSI arguments, in the code page the file names are in.
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
    return args;
}

}  // namespace

CStationApp::CStationApp() : CWinApp("Veltor station") {}

CStationApp::~CStationApp() {
    // The window before the series' thread, the thread before what it uses.
    window.reset();
}

void CStationApp::Refuse(const std::string& text, int code) {
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    exitCode = code;
}

bool CStationApp::StartSeries(const StationArgs& args, bool fromPanel) {
    started = StartedSeries{};
    SeriesRequest request;
    request.config = *args.config;
    request.protect = args.protect;
    request.count = args.count;
    request.log = args.log.value_or(kDefaultLog);
    request.timeoutSeconds = args.timeoutSeconds;
    if (const std::optional<Refusal> refusal = PrepareSeries(request, platform, clock, worker.Stop(), started)) {
        Refuse(refusal->Text(lang), refusal->exitCode);
        started = StartedSeries{};
        return false;
    }
    // A read-only series cannot be undone: the operator confirms it, a
    // script passes --yes. The panel asked nothing yet either.
    if (args.protect == ProtectMode::ReadOnly && !args.yes) {
        const int answer = AfxMessageBox(Text(lang, Msg::StationConfirmReadOnly),
                                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        if (answer != IDYES) {
            started = StartedSeries{};
            exitCode = kExitUsage;
            // From the panel, "no" goes back to the panel; else the program ends, nothing written.
            if (!fromPanel) AfxMessageBox(Text(lang, Msg::ConfirmRefused), MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    const LoadedLibrary loaded = LoadVendorLibrary(library, kLibraryFileName);
    if (!loaded.calls) {
        Refuse(loaded.why.Text(lang), kExitLibrary);
        started = StartedSeries{};
        return false;
    }
    if (const std::optional<Refusal> refusal = OpenSeriesLog(platform, started)) {
        Refuse(refusal->Text(lang), refusal->exitCode);
        started = StartedSeries{};
        return false;
    }
    return true;
}

BOOL CStationApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    CWinApp::InitInstance();

    StationArgs args;
    const std::optional<ArgsError> error = ParseStationArgs(CommandLineArguments(), args);
    lang = args.lang.value_or(SystemLang());
    if (error) {
        Refuse(Text(lang, Msg::StationUsage, {Text(lang, error->key, error->args), kStationUsage}), kExitUsage);
        return FALSE;
    }

    // With a file the series starts at once; without one the start panel
    // asks, and comes back after a refusal with the operator's choices kept.
    const bool fromPanel = !args.config;
    for (;;) {
        if (fromPanel) {
            CStartDlg panel(lang, args);
            if (panel.DoModal() != IDOK) return FALSE;
            args = panel.Chosen();
        }
        if (StartSeries(args, fromPanel)) break;
        if (!fromPanel) return FALSE;
    }
    exitCode = 0;

    CStationWnd::Options options;
    options.lang = lang;
    options.wanted = started.plan.count;
    options.quiet = args.quiet;
    options.fullscreen = args.fullscreen;
    window = std::make_unique<CStationWnd>(worker, options);
    if (!window->CreateStation(::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDI_STATION)))) {
        Refuse("CreateWindow: error " + std::to_string(::GetLastError()), kExitFailed);
        return FALSE;
    }
    m_pMainWnd = window.get();
    worker.Start(library, started.plan, clock, *started.log, window->m_hWnd, CStationWnd::kSeriesMessage);
    window->ShowStation();
    return TRUE;
}
