/*
 * Ties platform windows to CWnd objects and routes their messages through the message maps.
 * SubclassWindow enters a window in the permanent table and puts AfxWndProc in place of its
 * procedure. From there a message passes through WindowProc and OnWndMsg to a map entry, or, if
 * unhandled, through Default to the saved procedure. FromHandle gives windows without a permanent
 * object a temporary one, which lasts until the outermost AfxWndProc call returns. The message
 * being handled sits in one shared record, so Default can replay it without being given its
 * arguments.
 */
#include "framework/Wnd.h"

#include <exception>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/DataExchange.h"
#include "framework/Gdi.h"
#include "framework/WinApp.h"

const CRuntimeClass CObject::classCObject = {"CObject", sizeof(CObject), nullptr, nullptr};
const CRuntimeClass CWnd::classCWnd = {"CWnd", sizeof(CWnd), nullptr, &CObject::classCObject};
// The root of the map chain: its null base is what ends the walk in Find.
const MessageMap CWnd::messageMap = {nullptr, nullptr, 0};

namespace {

// The framework runs on the one user-interface thread; these are its tables.
std::unordered_map<HWND, CWnd*> permanentWindows;
// Made by FromHandle. A pointer to one must not be kept beyond the current message, since
// DropTemporaries frees it.
std::unordered_map<HWND, std::unique_ptr<CWnd>> temporaryWindows;
// Counts nested AfxWndProc calls: a handler that sends a message to another subclassed window
// takes it from 1 to 2 and back, and temporaries are dropped at 0.
int dispatchDepth = 0;

struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
};
// AfxWndProc saves and restores this around a nested message, so the outer handler can still call
// Default afterwards.
CurrentMessage current;

// Windows whose data exchange is running: their control notifications are dropped.
std::vector<HWND> exchangeWindows;

// A temporary object only borrowed its window: the object goes, the window
// stays (its destructor would otherwise destroy the window it stands for).
void DropTemporary(std::unique_ptr<CWnd>& wnd) {
    if (wnd) wnd->m_hWnd = nullptr;
    wnd.reset();
}

void DropTemporaries() {
    for (auto& [hwnd, wnd] : temporaryWindows) DropTemporary(wnd);
    temporaryWindows.clear();
}

}  // namespace

// Must be called from within a catch block: the bare throw below raises the exception in flight
// again to read its text, and without one the program would terminate.
void AfxReportUncaught(HWND hwnd) {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    ::MessageBoxA(hwnd, what.c_str(), AfxGetApp() ? AfxGetApp()->m_strAppName.c_str() : nullptr,
                  MB_OK | MB_ICONSTOP);
}

// Searches the class's own entries in order, then its base's, and takes the first match, so a
// derived entry hides the base's. For WM_COMMAND the id and code must match too: wp 0x00010065 is
// id 101 with code 1, which an entry for ids 100 to 110 with code 0 passes over.
const MessageMapEntry* MessageMap::Find(UINT msg, WPARAM wp) const {
    for (const MessageMap* map = this; map; map = map->base) {
        for (std::size_t i = 0; i < map->count; ++i) {
            const MessageMapEntry& e = map->entries[i];
            if (msg < e.firstMessage || msg > e.lastMessage) continue;
            if (msg == WM_COMMAND) {
                UINT id = LOWORD(wp), code = HIWORD(wp);
                if (code != e.code || id < e.firstId || id > e.lastId) continue;
            }
            return &e;
        }
    }
    return nullptr;
}

namespace afx_detail {

CWnd* WndFromHandle(HWND h) { return CWnd::FromHandle(h); }

LRESULT CtlColorThunkCall(CWnd* self, UINT msg, WPARAM wp, LPARAM lp,
                          HBRUSH (*call)(CWnd*, CDC*, CWnd*, UINT)) {
    // Borrowed, because the context belongs to the sender of the message and must outlive this
    // object.
    CDC dc(reinterpret_cast<HDC>(wp), CDC::Borrowed);
    // The kind is the distance from the first message of the range: WM_CTLCOLORSTATIC (0x138) less
    // WM_CTLCOLORMSGBOX (0x132) gives 6, CTLCOLOR_STATIC.
    HBRUSH brush = call(self, &dc, CWnd::FromHandle(reinterpret_cast<HWND>(lp)), msg - WM_CTLCOLORMSGBOX);
    return reinterpret_cast<LRESULT>(brush);
}

}  // namespace afx_detail

CWnd::~CWnd() {
    if (m_hWnd) {
        // The window is unhooked before it is destroyed, so its last messages do not reach an
        // object whose derived parts are already gone. The handle is copied first because both
        // ways of unhooking clear m_hWnd. PostNcDestroy is not called on this path.
        HWND h = m_hWnd;
        if (oldWndProc) UnsubclassWindow();
        else Unbind();
        ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = permanentWindows.find(hwnd);
    return it == permanentWindows.end() ? nullptr : it->second;
}

// Repeated calls for one window within a message give the same object. Null gives null.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    auto& slot = temporaryWindows[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

void CWnd::Bind(HWND hwnd) {
    m_hWnd = hwnd;
    permanentWindows[hwnd] = this;
    // A temporary object for the same window would now be a second owner of the handle; pointers
    // to it obtained earlier become invalid here.
    if (auto it = temporaryWindows.find(hwnd); it != temporaryWindows.end()) {
        DropTemporary(it->second);
        temporaryWindows.erase(it);
    }
}

void CWnd::Unbind() {
    if (m_hWnd) permanentWindows.erase(m_hWnd);
    m_hWnd = nullptr;
    oldWndProc = nullptr;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    // Keeps object and window one to one: refuses a null handle, an object that already has a
    // window, and a window that already has a permanent object.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    Bind(hwnd);
    oldWndProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (!oldWndProc) {
        Unbind();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() {
    HWND h = m_hWnd;
    // The procedure goes back before Unbind, which clears oldWndProc.
    if (h && oldWndProc) ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldWndProc));
    Unbind();
    return h;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id, void*) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

// The object is bound after CreateWindowExA returns, so messages sent during creation, WM_CREATE
// among them, go to the class's own procedure and not to the message map. The rectangle holds
// corners: left 10 and right 110 make a width of 100.
BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id) {
    if (m_hWnd) return FALSE;
    HWND h = ::CreateWindowExA(exStyle, className, windowName, style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top,
                               parent ? parent->m_hWnd : nullptr,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                               AfxGetInstanceHandle(), nullptr);
    if (!h) return FALSE;
    if (!SubclassWindow(h)) {
        ::DestroyWindow(h);
        return FALSE;
    }
    return TRUE;
}

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    // One class per set of arguments, named after them, as each differs in
    // what the platform draws before the window's own code runs.
    struct Registered {
        UINT style;
        HCURSOR cursor;
        HBRUSH background;
        HICON icon;
        std::string name;
    };
    // Held by pointer so that the names stay in place when the vector grows: callers keep the
    // returned text.
    static std::vector<std::unique_ptr<Registered>> classes;
    for (const auto& c : classes)
        if (c->style == classStyle && c->cursor == cursor && c->background == background && c->icon == icon)
            return c->name.c_str();
    auto entry = std::make_unique<Registered>(Registered{classStyle, cursor, background, icon,
                                                         "VeltorWnd:" + std::to_string(classes.size())});
    WNDCLASSA wc{};
    wc.style = classStyle;
    // The framework binds each window once it exists; until then the platform's
    // default handling is all it needs.
    wc.lpfnWndProc = &::DefWindowProcA;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    wc.lpszClassName = entry->name.c_str();
    // A failed registration leaves no entry, so the next call with these arguments tries again.
    if (!::RegisterClassA(&wc)) return nullptr;
    classes.push_back(std::move(entry));
    return classes.back()->name.c_str();
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    if (!w || !w->oldWndProc) return ::DefWindowProcA(hwnd, msg, wp, lp);
    // The window's last message bypasses the message map. The object is released first, then the
    // old procedure finishes, and PostNcDestroy comes last because this branch does not touch the
    // object after it.
    if (msg == WM_NCDESTROY) {
        WNDPROC old = w->oldWndProc;
        w->UnsubclassWindow();
        LRESULT r = ::CallWindowProcA(old, hwnd, msg, wp, lp);
        w->PostNcDestroy();
        return r;
    }
    CurrentMessage saved = current;
    current = {hwnd, msg, wp, lp};
    ++dispatchDepth;
    LRESULT result = 0;
    // An exception must not travel through the platform's code that called this procedure. It is
    // reported here, the result stays 0, and the depth and current message are still restored
    // below.
    try {
        result = w->WindowProc(msg, wp, lp);
    } catch (...) {
        AfxReportUncaught(hwnd);
    }
    --dispatchDepth;
    current = saved;
    if (dispatchDepth == 0) DropTemporaries();
    return result;
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    if (!OnWndMsg(msg, wp, lp, &result)) result = Default();
    return result;
}

bool CWnd::OnWndMsg(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    // A menu command has lp 0 and still gets through while an exchange runs.
    if (msg == WM_COMMAND && lp != 0 && IsExchangeRunning(m_hWnd)) {
        *result = 0;  // a control notification raised by the exchange itself
        return true;
    }
    if (const MessageMapEntry* e = GetMessageMap()->Find(msg, wp)) {
        *result = e->thunk(this, msg, wp, lp);
        return true;
    }
    // Commands nobody in the window handles go to the application's command table.
    if (msg == WM_COMMAND && !(GetStyle() & WS_CHILD) && AfxGetApp() &&
        AfxGetApp()->OnCmdMsg(LOWORD(wp), HIWORD(wp))) {
        *result = 0;
        return true;
    }
    return false;
}

LRESULT CWnd::Default() {
    // Gives 0 when the handler has already destroyed the window, or when the message being handled
    // belongs to another window.
    if (!m_hWnd || current.hwnd != m_hWnd) return 0;
    if (oldWndProc) return ::CallWindowProcA(oldWndProc, m_hWnd, current.msg, current.wp, current.lp);
    return ::DefWindowProcA(m_hWnd, current.msg, current.wp, current.lp);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (!m_hWnd) return 0;
    if (oldWndProc) return ::CallWindowProcA(oldWndProc, m_hWnd, msg, wp, lp);
    return ::DefWindowProcA(m_hWnd, msg, wp, lp);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers the message to the permanent objects from its window upwards, stopping after root or the
// first window that is not a child; without that style test GetParent would lead on from a popup
// to its owner. A thread message has no window and gives FALSE.
BOOL AfxWalkPreTranslateTree(HWND root, MSG* msg) {
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (w->PreTranslateMessage(msg)) return TRUE;
        if (h == root || !(::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

void AfxPumpMessageStep(HWND root, MSG* msg) {
    // A message consumed here is not translated either, so a key taken this way produces no
    // character message.
    if (AfxWalkPreTranslateTree(root, msg)) return;
    ::TranslateMessage(msg);
    ::DispatchMessageW(msg);
}

bool CWnd::IsExchangeRunning(HWND hwnd) {
    for (HWND h : exchangeWindows)
        if (h == hwnd) return true;
    return false;
}

// Nested exchanges add one entry apiece, so a window that calls this again from within its own
// exchange stays muted until the outer one ends.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    // Unmutes the window however the exchange ends, so that a failure inside it
    // cannot leave the window deaf to its controls.
    struct ExchangeScope {
        explicit ExchangeScope(HWND h) { exchangeWindows.push_back(h); }
        ~ExchangeScope() { exchangeWindows.pop_back(); }
    } scope(m_hWnd);
    DoDataExchange(&dx);
    return !dx.HasFailed();
}

void CWnd::DoDataExchange(CDataExchange*) {}

// These defaults replay the recorded message, so an override that passes changed arguments to its
// base has no effect; DefWindowProc takes explicit ones.
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CString CWnd::GetWindowText() const {
    int n = ::GetWindowTextLengthA(m_hWnd);
    // One extra character for the terminating NUL: a text of 5 needs 6, and the resize below cuts
    // it back to what was copied.
    CString text(static_cast<size_t>(n) + 1, '\0');
    int got = ::GetWindowTextA(m_hWnd, text.data(), n + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        ::SendMessageA(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
    RECT area = work;
    // A hidden or minimised owner has no useful position, so the window is then centred in the
    // work area.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &area);
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // An owner from 100 to 500 and a window 200 wide give 300 - 100 = 200.
    int x = (area.left + area.right) / 2 - w / 2;
    int y = (area.top + area.bottom) / 2 - h / 2;
    // Right and bottom are corrected before left and top, so a window too large for the work area
    // keeps its top left corner in view: 1000 wide in 0 to 800 gives -200, then 0.
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The platform's radio buttons change their own WS_TABSTOP when checked or unchecked; this puts
// the bit back as it was before the message.
LRESULT CButton::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != BM_SETCHECK) return CWnd::WindowProc(msg, wp, lp);
    const LONG_PTR tabStop = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE) & WS_TABSTOP;
    LRESULT result = CWnd::WindowProc(msg, wp, lp);
    // Read afresh, so other style bits changed by the message are kept.
    LONG_PTR style = ::GetWindowLongPtrA(m_hWnd, GWL_STYLE);
    if ((style & WS_TABSTOP) != tabStop) ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (style & ~WS_TABSTOP) | tabStop);
    return result;
}
