#pragma once
// CWnd: a C++ object bound to one window. The framework subclasses every window
// it binds (controls attached from a dialog template, children it creates, the
// dialog itself), so that each message goes through the class's message map and
// falls back to the window's original procedure.

#include "framework/Afx.h"
#include "framework/MessageMap.h"
#include "framework/RuntimeClass.h"

class CDataExchange;
class CDC;

class CWnd : public CObject {
public:
    HWND m_hWnd = nullptr;

    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    static const CRuntimeClass classCWnd;
    const CRuntimeClass* GetRuntimeClass() const override { return &classCWnd; }
    static const MessageMap messageMap;
    virtual const MessageMap* GetMessageMap() const { return &messageMap; }

    // The object bound to a window, or null when the framework does not know it.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // The bound object, or a temporary one that lives until the current message
    // has been handled. A temporary object never destroys its window.
    static CWnd* FromHandle(HWND hwnd);

    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id);
    BOOL DestroyWindow();

    // The message path: the map first, then the window's original procedure.
    virtual LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
    bool OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
    // Called for each queued message addressed to this window or one of its
    // children before dispatch; TRUE consumes the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // The original procedure's answer to the message being handled.
    LRESULT Default();
    // Any message straight to the window's original procedure, past the map.
    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp);
    virtual void PostNcDestroy() {}

    // Dialog data exchange: walks DoDataExchange's bindings in one direction.
    // Control notifications raised meanwhile are dropped.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* dx);
    static bool IsExchangeRunning(HWND hwnd);

    // Default handlers: the original procedure's processing.
    void OnSetFocus(CWnd* oldWnd);
    void OnKillFocus(CWnd* newWnd);
    void OnEnable(BOOL enable);
    void OnPaint();
    void OnDestroy();
    void OnSysCommand(UINT id, LPARAM lp);
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlType);

    // Thin wrappers.
    HWND GetSafeHwnd() const { return m_hWnd; }
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetParent() const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrA(m_hWnd, GWL_STYLE)); }
    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }
    CString GetWindowText() const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    CWnd* SetFocus();
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ::SendMessageA(m_hWnd, msg, wp, lp); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return ::PostMessageA(m_hWnd, msg, wp, lp); }
    HMENU GetSystemMenu(BOOL revert) const { return ::GetSystemMenu(m_hWnd, revert); }
    HICON SetIcon(HICON icon, BOOL big);
    // Centres the window over its owner, or in the work area of the screen when
    // it has none, keeping it inside the work area.
    void CenterWindow(CWnd* alternateOwner = nullptr);

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    void Bind(HWND hwnd);
    void Unbind();
    WNDPROC oldWndProc = nullptr;
};

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// Registers (once per set of arguments) a window class of the program's module
// for windows that CWnd::CreateEx makes and binds, and returns its name, which
// stays valid for the run; null when the platform refused. A null brush leaves
// the background to the window's own painting.
LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                           HICON icon = nullptr);

// Shows the exception being handled in a stop box; called from a catch handler,
// so that no exception leaves a window or dialog procedure unreported.
void AfxReportUncaught(HWND hwnd);

// Runs PreTranslateMessage of the message's window and then of its parents, up
// to and including `root`; TRUE when one of them consumed the message.
BOOL AfxWalkPreTranslateTree(HWND root, MSG* msg);

// One queued message through the framework's loop step: the pre-translation
// walk up to `root`, then, unless a window consumed it, translation and
// dispatch (the W functions, so that typed Hangul arrives whole). The modal
// loop runs every message through this step, and so does any other pump that
// must behave as the program does.
void AfxPumpMessageStep(HWND root, MSG* msg);

class CStatic : public CWnd {};

class CButton : public CWnd {
public:
    int GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheck(int check) { ::SendMessageA(m_hWnd, BM_SETCHECK, check, 0); }
    // A radio button keeps the tab stop its template gave it: the platform makes
    // the checked radio of a group a tab stop, which would put radios into a tab
    // order that the dialog's template keeps to its edits.
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;
};
