#pragma once
// GDI owners: each handle has exactly one owner, owners are move-only, and a
// select guard puts back the object it replaced.

#include "framework/Afx.h"

#include <utility>

class CWnd;

class CGdiObject {
public:
    CGdiObject() = default;
    explicit CGdiObject(HGDIOBJ h) : handle(h) {}
    ~CGdiObject() { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    CGdiObject(CGdiObject&& o) noexcept : handle(std::exchange(o.handle, nullptr)) {}
    CGdiObject& operator=(CGdiObject&& o) noexcept {
        if (this != &o) {
            DeleteObject();
            handle = std::exchange(o.handle, nullptr);
        }
        return *this;
    }

    // Takes ownership of h (the object held before is deleted).
    BOOL Attach(HGDIOBJ h) {
        DeleteObject();
        handle = h;
        return h != nullptr;
    }
    HGDIOBJ Detach() { return std::exchange(handle, nullptr); }
    BOOL DeleteObject() {
        if (!handle) return FALSE;
        ::DeleteObject(std::exchange(handle, nullptr));
        return TRUE;
    }
    HGDIOBJ GetSafeHandle() const { return handle; }
    int GetObject(int size, void* buffer) const { return handle ? ::GetObjectA(handle, size, buffer) : 0; }

protected:
    HGDIOBJ handle = nullptr;
};

class CBitmap : public CGdiObject {
public:
    // Loads a bitmap resource of the program's resource module.
    BOOL LoadBitmap(UINT id) {
        return Attach(::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)));
    }
    int GetBitmap(BITMAP* info) const { return GetObject(sizeof(BITMAP), info); }
    operator HBITMAP() const { return static_cast<HBITMAP>(handle); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, const char* faceName) {
        return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline,
                                    strikeOut, charSet, outPrecision, clipPrecision, quality,
                                    pitchAndFamily, faceName));
    }
    operator HFONT() const { return static_cast<HFONT>(handle); }
};

class CBrush : public CGdiObject {
public:
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(handle); }
};

// A device context. Borrowed contexts (handed in by a message) are not released.
class CDC {
public:
    enum BorrowTag { Borrowed };
    CDC() = default;
    CDC(HDC dc, BorrowTag) : m_hDC(dc) {}
    virtual ~CDC() {
        if (m_hDC && ownsMemoryDC) ::DeleteDC(m_hDC);
    }
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;

    BOOL CreateCompatibleDC(CDC* dc) {
        if (m_hDC) return FALSE;
        m_hDC = ::CreateCompatibleDC(dc ? dc->m_hDC : nullptr);
        ownsMemoryDC = m_hDC != nullptr;
        return ownsMemoryDC;
    }
    BOOL DeleteDC() {
        if (!m_hDC || !ownsMemoryDC) return FALSE;
        ::DeleteDC(m_hDC);
        m_hDC = nullptr;
        ownsMemoryDC = false;
        return TRUE;
    }
    HGDIOBJ SelectObject(HGDIOBJ obj) { return obj ? ::SelectObject(m_hDC, obj) : nullptr; }
    HGDIOBJ SelectObject(const CGdiObject* obj) { return obj ? SelectObject(obj->GetSafeHandle()) : nullptr; }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    int DrawText(const char* text, int count, RECT* rect, UINT format) {
        return ::DrawTextA(m_hDC, text, count, rect, format);
    }
    BOOL TextOut(int x, int y, const char* text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
    BOOL Rectangle(const RECT& r) { return ::Rectangle(m_hDC, r.left, r.top, r.right, r.bottom); }

private:
    bool ownsMemoryDC = false;
};

// The paint cycle of a window: BeginPaint in the constructor, EndPaint in the destructor.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND hwnd;
};

// A window's drawing context: GetDC in the constructor, ReleaseDC in the destructor.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND hwnd;
};

// A memory context compatible with another: CreateCompatibleDC in the
// constructor, DeleteDC in the destructor (check m_hDC before use).
class CMemoryDC : public CDC {
public:
    explicit CMemoryDC(CDC& like) { CreateCompatibleDC(&like); }
};

// Selects an object into a context for the guard's scope and puts the old one back.
class SelectGuard {
public:
    SelectGuard(CDC& dc, HGDIOBJ obj) : dc(dc.m_hDC), old(obj ? ::SelectObject(dc.m_hDC, obj) : nullptr) {}
    ~SelectGuard() {
        if (old) ::SelectObject(dc, old);
    }
    SelectGuard(const SelectGuard&) = delete;
    SelectGuard& operator=(const SelectGuard&) = delete;

private:
    HDC dc;
    HGDIOBJ old;
};

// True when the platform has this face with this character set itself, rather
// than handing out another face in its place. Each face and character set is
// looked up once and the answer kept for the run.
bool AfxFontFaceAvailable(const char* face, BYTE charset);
