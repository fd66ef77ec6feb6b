#include "framework/Dialog.h"

#include <cstring>
#include <cwchar>

#include "framework/Gdi.h"
#include "framework/WinApp.h"

namespace {

std::vector<CDialog*> modalStack;

// The program's layout is made for Fixedsys with Hangul, whose 16-pixel cell
// gives base units of 8 x 16: at these every control stands clear of the image
// buttons and every label's text fits its rectangle. Where that face cannot
// show Hangul, NanumGothicCoding at 12 points (16 pixels at 96 dpi) has the
// same base units and shows both scripts with fixed-pitch Latin letters.
constexpr DialogFontSubstitute kFontSubstitutes[] = {
    {L"Fixedsys", HANGEUL_CHARSET, L"NanumGothicCoding", 12},
};

// True when the platform has this face with this character set; the answer is
// shared with every other part of the program that asks.
bool FaceAvailable(const wchar_t* face, BYTE charset) {
    char name[LF_FACESIZE * 2] = {};
    if (!::WideCharToMultiByte(CP_ACP, 0, face, -1, name, sizeof name, nullptr, nullptr)) return false;
    return AfxFontFaceAvailable(name, charset);
}

// Reads a sz_Or_Ord field and returns the offset after it.
size_t SkipSzOrOrd(const BYTE* p, size_t offset) {
    WORD first;
    std::memcpy(&first, p + offset, 2);
    if (first == 0x0000) return offset + 2;
    if (first == 0xFFFF) return offset + 4;
    size_t n = offset;
    for (;;) {
        WORD c;
        std::memcpy(&c, p + n, 2);
        n += 2;
        if (c == 0) return n;
    }
}

void AppendBytes(std::vector<BYTE>& out, const void* data, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(data);
    out.insert(out.end(), b, b + n);
}

}  // namespace

const DialogFontSubstitute* AfxFindDialogFontSubstitute(const wchar_t* face, BYTE charset) {
    for (const DialogFontSubstitute& s : kFontSubstitutes)
        if (_wcsicmp(s.face, face) == 0 && s.charset == charset) return &s;
    return nullptr;
}

std::vector<BYTE> AfxPrepareDialogTemplate(const void* resource, size_t size) {
    const BYTE* p = static_cast<const BYTE*>(resource);
    std::vector<BYTE> out(p, p + size);
    WORD version = 0, signature = 0;
    if (size >= 4) {
        std::memcpy(&version, p, 2);
        std::memcpy(&signature, p + 2, 2);
    }
    const bool extended = version == 1 && signature == 0xFFFF;
    const size_t styleOffset = extended ? 12 : 0;
    DWORD style;
    std::memcpy(&style, p + styleOffset, 4);
    DWORD hidden = style & ~WS_VISIBLE;
    std::memcpy(out.data() + styleOffset, &hidden, 4);
    if (!extended || !(style & DS_SETFONT)) return out;

    // DLGTEMPLATEEX: header of 26 bytes, then menu, class, title, then the font.
    size_t offset = 26;
    offset = SkipSzOrOrd(p, offset);
    offset = SkipSzOrOrd(p, offset);
    offset = SkipSzOrOrd(p, offset);
    const size_t fontOffset = offset;
    WORD weight;
    std::memcpy(&weight, p + offset + 2, 2);
    BYTE italic = p[offset + 4], charset = p[offset + 5];
    const wchar_t* face = reinterpret_cast<const wchar_t*>(p + offset + 6);
    const size_t faceEnd = SkipSzOrOrd(p, offset + 6);
    const size_t itemsOffset = (faceEnd + 3) & ~size_t{3};

    const DialogFontSubstitute* sub = AfxFindDialogFontSubstitute(face, charset);
    if (!sub || FaceAvailable(face, charset) || !FaceAvailable(sub->substituteFace, charset))
        return out;

    std::vector<BYTE> rebuilt(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(fontOffset));
    AppendBytes(rebuilt, &sub->substitutePointSize, 2);
    AppendBytes(rebuilt, &weight, 2);
    rebuilt.push_back(italic);
    rebuilt.push_back(charset);
    AppendBytes(rebuilt, sub->substituteFace, (std::wcslen(sub->substituteFace) + 1) * sizeof(wchar_t));
    while (rebuilt.size() % 4) rebuilt.push_back(0);
    if (itemsOffset < size) rebuilt.insert(rebuilt.end(), p + itemsOffset, p + size);
    return rebuilt;
}

const MessageMapEntry kDialogEntries[] = {
    OnCommand<&CDialog::OnOK>(IDOK),
    OnCommand<&CDialog::OnCancel>(IDCANCEL),
};
const MessageMap CDialog::messageMap = MakeMessageMap(&CWnd::messageMap, kDialogEntries);

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() = default;

HWND CDialog::ActiveModalWindow() {
    for (auto it = modalStack.rbegin(); it != modalStack.rend(); ++it)
        if ((*it)->m_hWnd) return (*it)->m_hWnd;
    return nullptr;
}

INT_PTR CDialog::DoModal() {
    HINSTANCE module = AfxGetResourceHandle();
    HRSRC info = ::FindResourceA(module, MAKEINTRESOURCEA(m_nTemplateId), RT_DIALOG);
    HGLOBAL loaded = info ? ::LoadResource(module, info) : nullptr;
    const void* resource = loaded ? ::LockResource(loaded) : nullptr;
    if (!resource) return -1;
    std::vector<BYTE> tmpl = AfxPrepareDialogTemplate(resource, ::SizeofResource(module, info));

    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ActiveModalWindow();
    if (!owner && AfxGetMainWnd() && AfxGetMainWnd() != this) owner = AfxGetMainWnd()->m_hWnd;
    const bool reenableOwner = owner && ::IsWindowEnabled(owner);
    if (reenableOwner) ::EnableWindow(owner, FALSE);

    running = true;
    result = -1;
    modalStack.push_back(this);
    HWND hwnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()), owner,
                                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
    if (hwnd && running) {
        ::ShowWindow(hwnd, SW_SHOWNORMAL);
        RunModalLoop();
    }
    if (reenableOwner) ::EnableWindow(owner, TRUE);
    if (hwnd) {
        if (owner && ::GetActiveWindow() == hwnd) ::SetActiveWindow(owner);
        ::DestroyWindow(hwnd);
    }
    modalStack.pop_back();
    return hwnd ? result : -1;
}

void CDialog::RunModalLoop() {
    MSG msg;
    while (running) {
        BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Leave the quit request for the loop outside this dialog.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        AfxPumpMessageStep(m_hWnd, &msg);
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
    if (msg != WM_INITDIALOG) return FALSE;
    auto* self = reinterpret_cast<CDialog*>(lp);
    if (!self || !self->SubclassWindow(hwnd)) return TRUE;
    return self->HandleInitDialog();
}

BOOL CDialog::HandleInitDialog() {
    RECT before;
    GetWindowRect(&before);
    BOOL focusDefault = TRUE;
    try {
        focusDefault = OnInitDialog();
    } catch (...) {
        AfxReportUncaught(m_hWnd);
    }
    if (!m_hWnd) return focusDefault;
    RECT after;
    GetWindowRect(&after);
    const bool moved = before.left != after.left || before.top != after.top;
    if (!moved && !(GetStyle() & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN | WS_CHILD))) CenterWindow();
    return focusDefault;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int code) {
    result = code;
    running = false;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    const bool keyboard = msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST;
    const bool mouse = msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST;
    if (!keyboard && !mouse) return FALSE;
    return ::IsDialogMessageW(m_hWnd, msg);
}
