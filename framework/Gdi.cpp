#include "framework/Gdi.h"

#include "framework/Wnd.h"

CPaintDC::CPaintDC(CWnd* wnd) : hwnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(hwnd, &m_ps); }
CPaintDC::~CPaintDC() {
    ::EndPaint(hwnd, &m_ps);
    m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* wnd) : hwnd(wnd->m_hWnd) { m_hDC = ::GetDC(hwnd); }
CClientDC::~CClientDC() {
    if (m_hDC) ::ReleaseDC(hwnd, m_hDC);
    m_hDC = nullptr;
}
