#pragma once
// The station's window: the status field that fills most of it, the counters
// under it, the last results and the Stop button beside it. It draws what
// StationView says and takes the series' events from the worker's queue; it
// never calls the library itself.
//
// Stop (the button, Esc, closing the window) finishes the dongle in hand and
// ends the series; pressed again, once confirmed, it abandons that dongle.
// Closing ends the program once the series has ended. F11 fills the screen.

#include <optional>

#include "framework/Gdi.h"
#include "framework/Wnd.h"
#include "station/SeriesWorker_win.h"
#include "station/StationView.h"
#include "station/TextPanel_win.h"

class CStationWnd : public CWnd {
public:
    struct Options {
        Lang lang = Lang::En;
        int wanted = 0;          // the series' count, 0 until stopped
        bool quiet = false;      // no error sound on a failure
        bool fullscreen = false; // start filling the screen
    };

    // The worker wakes the window with this message when events are queued.
    static constexpr UINT kSeriesMessage = WM_APP + 1;

    CStationWnd(SeriesWorker& worker, const Options& options);

    // Creates the window hidden, with its fields; the caller starts the worker
    // and shows it.
    BOOL CreateStation(HICON icon);
    void ShowStation();
    // The series' exit code once it ended (ExitCodeOf), else nothing.
    std::optional<int> ExitCode() const { return exitCode; }
    const StationView& View() const { return view; }

    BOOL PreTranslateMessage(MSG* msg) override;

    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

private:
    static const MessageMapEntry messageEntries[];
    void OnSize(UINT type, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* info);
    void OnClose();
    void OnDestroy();
    void OnEndSession(BOOL ending);
    void OnStop();
    LRESULT OnSeriesEvents(WPARAM, LPARAM);

    // The operator asked the series to stop (Stop, Esc or closing).
    void StopRequested();
    // Closes the window once the series has ended, if closing was asked for.
    void CloseIfAsked();
    void Refresh();
    void Layout();
    void ToggleFullScreen();

    SeriesWorker& worker;
    Options options;
    StationView view;
    CTextPanel status;
    CTextPanel good;
    CTextPanel failed;
    CTextPanel recent;
    CButton stop;
    CFont stopFont;
    int stopFontHeight = 0;

    std::optional<int> exitCode;
    bool closeAsked = false;   // close once the series has ended
    bool asking = false;       // a question box is open over the window
    bool fullScreen = false;
    WINDOWPLACEMENT placement{};
    LONG_PTR windowedStyle = 0;
};
