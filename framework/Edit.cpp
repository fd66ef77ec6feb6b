#include "framework/Edit.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "framework/Gdi.h"

namespace {

bool IsLeadByte(char c) { return ::IsDBCSLeadByte(static_cast<BYTE>(c)) != 0; }

// Byte offset of the character at position `pos` of ANSI text.
size_t ByteOffsetOfChar(const std::string& text, size_t pos) {
    size_t at = 0;
    for (size_t n = 0; n < pos && at < text.size(); ++n)
        at += (IsLeadByte(text[at]) && at + 1 < text.size()) ? 2 : 1;
    return at;
}

size_t CharCount(const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; at < text.size(); ++n)
        at += (IsLeadByte(text[at]) && at + 1 < text.size()) ? 2 : 1;
    return n;
}

// Lines of a text that does not wrap: one more than its CR LF pairs.
int LineCount(const std::string& text) {
    int lines = 1;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    return lines;
}

}  // namespace

LRESULT CEdit::WindowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case EM_LIMITTEXT:
        byteLimit = (wp == 0 || wp > static_cast<WPARAM>(INT_MAX)) ? INT_MAX : static_cast<int>(wp);
        // The control keeps its own limit as well; it counts characters, never
        // more than bytes, so it can only be looser than this one.
        break;
    case EM_GETLIMITTEXT:
        if (byteLimit) return byteLimit;
        break;
    case WM_CHAR:
        return OnChar(wp);
    case WM_PASTE:
        return OnPaste();
    case WM_KEYDOWN:
        // Shift+Insert pastes inside the control without a WM_PASTE message.
        if (wp == VK_INSERT && ::GetKeyState(VK_SHIFT) < 0 && ::GetKeyState(VK_CONTROL) >= 0) return OnPaste();
        break;
    case EM_REPLACESEL:
        if (lp && !InsertionFits(reinterpret_cast<const char*>(lp))) {
            NotifyMaxText();
            return 0;
        }
        break;
    case WM_SETTEXT:
    case WM_KILLFOCUS:
        pendingLeadByte = 0;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(msg, wp, lp);
}

LRESULT CEdit::OnChar(WPARAM wp) {
    const DWORD style = GetStyle();
    if (style & ES_READONLY) {
        pendingLeadByte = 0;
        return Default();
    }

    // A double-byte character reaches an ANSI window procedure as its lead byte
    // and then its trail byte; each byte passed on alone would become a
    // character of its own, so the pair is inserted as one.
    std::string pair;
    if (wp > 0xFF) {
        pair = {static_cast<char>(HIBYTE(LOWORD(wp))), static_cast<char>(LOBYTE(LOWORD(wp)))};
    } else if (pendingLeadByte) {
        pair = {static_cast<char>(pendingLeadByte), static_cast<char>(wp)};
        pendingLeadByte = 0;
    } else if (::IsDBCSLeadByte(static_cast<BYTE>(wp))) {
        pendingLeadByte = static_cast<BYTE>(wp);
        return 0;
    }
    if (!pair.empty()) {
        if (!(style & ES_NUMBER)) InsertOrRefuse(pair);  // never a digit
        return 0;
    }

    const bool multiLine = (style & ES_MULTILINE) != 0;
    if (wp == 0x16) return OnPaste();  // Ctrl+V
    if (multiLine && (wp == '\n' || (wp == '\r' && (style & ES_WANTRETURN)))) {
        // The control inserts CR LF; with room for only one byte it would leave
        // a lone CR, so the line break goes in whole or not at all.
        if (InsertionFits("\r\n")) return Default();
        NotifyMaxText();
        return 0;
    }
    const bool inserts = (wp >= 0x20 && wp != 0x7F) || (multiLine && wp == '\t');
    if (!inserts) return Default();  // editing keys: backspace, copy, cut, undo
    if ((style & ES_NUMBER) && !(wp >= '0' && wp <= '9')) return Default();  // the control refuses it
    if (InsertionFits(std::string(1, static_cast<char>(wp)))) return Default();
    NotifyMaxText();
    return 0;
}

LRESULT CEdit::OnPaste() {
    const DWORD style = GetStyle();
    if (style & ES_READONLY) return 0;
    std::string text = ClipboardText();
    // A single-line edit takes the clipboard's first line only.
    if (!(style & ES_MULTILINE)) {
        const size_t cut = text.find_first_of("\r\n");
        if (cut != std::string::npos) text.resize(cut);
    }
    if (!text.empty()) InsertOrRefuse(text);
    return 0;
}

void CEdit::InsertOrRefuse(const std::string& bytes) {
    if (InsertionFits(bytes))
        DefWindowProc(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(bytes.c_str()));
    else
        NotifyMaxText();
}

bool CEdit::InsertionFits(const std::string& bytes) {
    const std::string text = GetWindowText();

    // The selection comes in the control's own positions: characters where it
    // keeps its text as characters, bytes where it keeps bytes. The length it
    // reports itself tells which.
    DWORD start = 0, end = 0;
    DefWindowProc(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const LRESULT lines = DefWindowProc(EM_GETLINECOUNT, 0, 0);
    const LRESULT lastLine = DefWindowProc(EM_LINEINDEX, static_cast<WPARAM>(lines > 0 ? lines - 1 : 0), 0);
    const LRESULT ownLength = lastLine + DefWindowProc(EM_LINELENGTH, static_cast<WPARAM>(lastLine), 0);
    size_t from = start, to = end;
    if (static_cast<size_t>(ownLength) != text.size() && static_cast<size_t>(ownLength) == CharCount(text)) {
        from = ByteOffsetOfChar(text, start);
        to = ByteOffsetOfChar(text, end);
    }
    if (from > to) std::swap(from, to);
    from = std::min(from, text.size());
    to = std::min(to, text.size());

    const std::string after = text.substr(0, from) + bytes + text.substr(to);
    if (after.size() > static_cast<size_t>(ByteLimit())) return false;
    const DWORD style = GetStyle();
    if ((style & ES_MULTILINE) && !(style & ES_AUTOVSCROLL) && LineCount(after) > VisibleLineCount())
        return false;
    return true;
}

int CEdit::VisibleLineCount() {
    RECT format{};
    DefWindowProc(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    CClientDC dc(this);
    SelectGuard font(dc, reinterpret_cast<HGDIOBJ>(DefWindowProc(WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc.m_hDC, &metrics);
    const int lineHeight = metrics.tmHeight > 0 ? metrics.tmHeight : 1;
    return std::max(1, static_cast<int>(format.bottom - format.top) / lineHeight);
}

int CEdit::ByteLimit() {
    if (byteLimit) return byteLimit;
    const LRESULT own = DefWindowProc(EM_GETLIMITTEXT, 0, 0);
    return own > 0 && own < INT_MAX ? static_cast<int>(own) : INT_MAX;
}

void CEdit::NotifyMaxText() {
    if (HWND parent = ::GetParent(m_hWnd))
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_MAXTEXT), reinterpret_cast<LPARAM>(m_hWnd));
}

std::string CEdit::ClipboardText() {
    std::string text;
    if (!::IsClipboardFormatAvailable(CF_TEXT) || !::OpenClipboard(m_hWnd)) return text;
    if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(::GlobalLock(data))) {
            text.assign(bytes, strnlen(bytes, ::GlobalSize(data)));
            ::GlobalUnlock(data);
        }
    }
    ::CloseClipboard();
    return text;
}
