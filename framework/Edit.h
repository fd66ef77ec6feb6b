#pragma once
// An edit control bound to a member.

#include "framework/Wnd.h"

class CEdit : public CWnd {
public:
    void SetSel(int start, int end) { ::SendMessageA(m_hWnd, EM_SETSEL, start, end); }
    void LimitText(int maxBytes) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, maxBytes, 0); }
    void ReplaceSel(const char* text, BOOL canUndo = FALSE) {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }
};
