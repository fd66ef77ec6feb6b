#include "station/StationWnd_win.h"

#include <algorithm>

#include "framework/WinApp.h"
#include "station/StationIds.h"

const MessageMapEntry CStationWnd::messageEntries[] = {
    OnMessage<WM_SIZE, &CStationWnd::OnSize>(),
    OnMessage<WM_GETMINMAXINFO, &CStationWnd::OnGetMinMaxInfo>(),
    OnMessage<WM_CLOSE, &CStationWnd::OnClose>(),
    OnMessage<WM_DESTROY, &CStationWnd::OnDestroy>(),
    OnMessage<WM_ENDSESSION, &CStationWnd::OnEndSession>(),
    OnCommand<&CStationWnd::OnStop>(IDC_STATION_STOP, BN_CLICKED),
    OnAppMessage<CStationWnd::kSeriesMessage, &CStationWnd::OnSeriesEvents>(),
};

const MessageMap CStationWnd::messageMap = MakeMessageMap(&CWnd::messageMap, messageEntries);

namespace {

// The rows of the list, its heading included: the newest results, as many as
// read well at its height.
constexpr size_t kRecentRows = 14;

const Rgb kCounterBackground{0xf6, 0xf6, 0xf6};
const Rgb kGoodText{0x0c, 0x6e, 0x28};
const Rgb kFailedText{0xb4, 0x14, 0x14};
const Rgb kPlainText{0x30, 0x30, 0x30};
const Rgb kListBackground{0xff, 0xff, 0xff};

}  // namespace

CStationWnd::CStationWnd(SeriesWorker& worker, const Options& options)
    : worker(worker), options(options), view(options.lang, options.wanted) {}

BOOL CStationWnd::CreateStation(HICON icon) {
    // A dark frame between the fields, so that the status field's colour is
    // the one colour that stands out.
    LPCSTR className = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW),
                                           static_cast<HBRUSH>(::GetStockObject(DKGRAY_BRUSH)), icon);
    if (!className) return FALSE;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    // Most of the screen, and no more than a comfortable desk window.
    const int width = std::min<int>((work.right - work.left) * 85 / 100, 1280);
    const int height = std::min<int>((work.bottom - work.top) * 85 / 100, 860);
    if (!CreateEx(0, className, view.Title().c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                  RECT{0, 0, width, height}, nullptr, 0))
        return FALSE;
    if (!status.Create(this, IDC_STATION_STATUS, CTextPanel::Align::Centre) ||
        !good.Create(this, IDC_STATION_GOOD, CTextPanel::Align::Centre) ||
        !failed.Create(this, IDC_STATION_FAILED, CTextPanel::Align::Centre) ||
        !recent.Create(this, IDC_STATION_RECENT, CTextPanel::Align::Left))
        return FALSE;
    if (!stop.CreateEx(0, "BUTTON", "", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 10, 10},
                       this, IDC_STATION_STOP))
        return FALSE;
    CenterWindow();
    Layout();
    Refresh();
    return TRUE;
}

void CStationWnd::ShowStation() {
    ShowWindow(SW_SHOW);
    if (options.fullscreen) ToggleFullScreen();
    UpdateWindow();
    stop.SetFocus();
}

BOOL CStationWnd::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN) return FALSE;
    if (msg->wParam == VK_ESCAPE) {
        StopRequested();
        return TRUE;
    }
    if (msg->wParam == VK_F11) {
        ToggleFullScreen();
        return TRUE;
    }
    return FALSE;
}

void CStationWnd::OnGetMinMaxInfo(MINMAXINFO* info) {
    info->ptMinTrackSize.x = 480;
    info->ptMinTrackSize.y = 320;
}

void CStationWnd::OnSize(UINT, int, int) { Layout(); }

void CStationWnd::Layout() {
    if (!status.m_hWnd) return;
    RECT client;
    GetClientRect(&client);
    const int w = client.right, h = client.bottom;
    if (w <= 0 || h <= 0) return;
    const int gap = std::max(6, h / 90);
    const int side = w * 28 / 100;
    const int leftWidth = w - side - 3 * gap;
    const int inner = h - 2 * gap;
    const int statusHeight = inner * 74 / 100;
    const int countersTop = gap + statusHeight + gap;
    const int countersHeight = h - gap - countersTop;
    const int halfWidth = (leftWidth - gap) / 2;
    status.MoveWindow(gap, gap, leftWidth, statusHeight);
    good.MoveWindow(gap, countersTop, halfWidth, countersHeight);
    failed.MoveWindow(2 * gap + halfWidth, countersTop, leftWidth - gap - halfWidth, countersHeight);
    const int sideLeft = w - side - gap;
    const int buttonHeight = inner * 14 / 100;
    recent.MoveWindow(sideLeft, gap, side, inner - buttonHeight - gap);
    stop.MoveWindow(sideLeft, h - gap - buttonHeight, side, buttonHeight);
    // The button's word in proportion to the button.
    const int fontHeight = std::max(buttonHeight * 36 / 100, 12);
    if (fontHeight != stopFontHeight) {
        stopFontHeight = fontHeight;
        CFont font;
        font.CreateFont(-fontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, StationFontFace());
        stop.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
        // The button keeps the new font before the old one goes.
        stopFont = std::move(font);
    }
}

void CStationWnd::Refresh() {
    const StatusField& field = view.Status();
    status.Show(field.lines, field.background, field.text);
    good.Show({{LineSize::Huge, view.GoodText()}}, kCounterBackground, kGoodText);
    failed.Show({{LineSize::Huge, view.FailedText()}}, kCounterBackground,
                view.FailedCount() > 0 ? kFailedText : kPlainText);
    // Each result on a line of its own, a failure's step on the next: short
    // lines that stay large in a narrow column.
    std::vector<StatusLine> list{{LineSize::Large, view.RecentHeading()}};
    for (const RecentResult& result : view.Recent()) {
        if (list.size() + (result.ok ? 1 : 2) > kRecentRows) break;
        RecentResult head = result;
        head.step.clear();
        list.push_back({LineSize::Normal, view.RecentText(head)});
        if (!result.ok && !result.step.empty()) list.push_back({LineSize::Normal, "      " + result.step});
    }
    recent.Show(list, kListBackground, kPlainText);
    SetWindowText(view.Title().c_str());
    stop.SetWindowText(view.StopLabel().c_str());
    // A disabled button loses the keyboard focus: the window takes it, so
    // that F11 and Esc still reach it as keys of their own.
    const bool hadFocus = ::GetFocus() == stop.m_hWnd;
    stop.EnableWindow(view.StopEnabled());
    if (!view.StopEnabled() && (hadFocus || !::GetFocus()) && ::GetActiveWindow() == m_hWnd) ::SetFocus(m_hWnd);
}

LRESULT CStationWnd::OnSeriesEvents(WPARAM, LPARAM) {
    bool failure = false;
    for (QueuedEvent& e : worker.Take()) {
        switch (e.kind) {
            case QueuedEvent::Kind::Begin: view.Begin(e.tally); break;
            case QueuedEvent::Kind::Notice: view.Notice(e.event); break;
            case QueuedEvent::Kind::Dongle: failure |= view.Dongle(e.record, e.tally); break;
            case QueuedEvent::Kind::End:
                view.End(e.summary);
                exitCode = ExitCodeOf(e.summary);
                break;
            case QueuedEvent::Kind::Fault:
                view.Fault(e.fault);
                exitCode = 1;
                break;
        }
    }
    Refresh();
    if (failure && !options.quiet) ::MessageBeep(MB_ICONHAND);
    if (view.Ended()) {
        // The series' thread has nothing left to do: its End was the last event.
        worker.Join();
        CloseIfAsked();
    }
    return 0;
}

void CStationWnd::OnStop() { StopRequested(); }

void CStationWnd::StopRequested() {
    if (view.Ended() || asking) return;
    const int presses = worker.Presses();
    if (presses == 0) {
        // The dongle in hand, if any, is finished first; without one the series ends.
        view.StopPressed(worker.PressStop());
        Refresh();
        return;
    }
    if (presses == 1 && view.InHand()) {
        asking = true;
        const int answer = AfxMessageBox(Text(options.lang, Msg::StationConfirmAbandon),
                                          MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        asking = false;
        // The dongle may have ended while the question was open: then there
        // is nothing left to abandon.
        if (answer == IDYES && view.InHand() && !view.Ended()) view.StopPressed(worker.PressStop());
        Refresh();
        CloseIfAsked();
    }
}

void CStationWnd::OnClose() {
    // With no series running, or one that has ended, closing ends the program.
    if (!worker.Started() || view.Ended()) {
        DestroyWindow();
        return;
    }
    // Otherwise as Stop: the dongle in hand is finished (or, pressed again,
    // abandoned), and the program ends with the series.
    closeAsked = true;
    StopRequested();
}

void CStationWnd::OnEndSession(BOOL ending) {
    // Logging off or shutting down ends the process once this returns: as
    // when the console closes, the dongle in hand is abandoned before its next
    // write, its record written and the series ended, within most of the few
    // seconds the system gives.
    if (!ending || view.Ended() || !worker.Started()) return;
    while (worker.Presses() < 2) worker.PressStop();
    worker.WaitEnded(4000);
}

void CStationWnd::CloseIfAsked() {
    if (closeAsked && view.Ended() && !asking) DestroyWindow();
}

void CStationWnd::OnDestroy() {
    ::PostQuitMessage(exitCode.value_or(0));
    Default();
}

void CStationWnd::ToggleFullScreen() {
    if (!fullScreen) {
        placement.length = sizeof placement;
        ::GetWindowPlacement(m_hWnd, &placement);
        windowedStyle = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!::GetMonitorInfoA(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) return;
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, windowedStyle & ~WS_OVERLAPPEDWINDOW);
        const RECT& r = monitor.rcMonitor;
        ::SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullScreen = true;
    } else {
        ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, windowedStyle);
        ::SetWindowPlacement(m_hWnd, &placement);
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        fullScreen = false;
    }
}
