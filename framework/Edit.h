#pragma once
// An edit control bound to a member. Its typing limit counts bytes of the ANSI
// code page, as the program's texts do: a double-byte character takes two and a
// line break of a multi-line edit (CR LF) two. Platforms whose edit counts
// characters would let twice the bytes in, so the limit is kept here, for every
// way text reaches the edit from the user or through EM_REPLACESEL: input that
// does not fit is refused whole and the parent gets EN_MAXTEXT. Text the program
// sets (WM_SETTEXT) is never cut.
//
// A multi-line edit without ES_AUTOVSCROLL also refuses, in the same way, an
// insertion after which its text would need more lines than it shows.

#include <string>

#include "framework/Wnd.h"

class CEdit : public CWnd {
public:
    void SetSel(int start, int end) { ::SendMessageA(m_hWnd, EM_SETSEL, start, end); }
    void LimitText(int maxBytes) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, maxBytes, 0); }
    int GetLimitText() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
    void ReplaceSel(const char* text, BOOL canUndo = FALSE) {
        ::SendMessageA(m_hWnd, EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
    }

    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    // True when replacing the selection with these bytes keeps the text within
    // the byte limit and, for an edit that does not scroll vertically, within
    // the lines it shows.
    bool InsertionFits(const std::string& bytes);
    // The number of whole lines the formatting rectangle shows in the edit's font.
    int VisibleLineCount();

private:
    LRESULT OnChar(WPARAM wp);
    LRESULT OnPaste();
    // Replaces the selection as typing does (undoable), or refuses and notifies.
    void InsertOrRefuse(const std::string& bytes);
    void NotifyMaxText();
    int ByteLimit();
    std::string ClipboardText();

    int byteLimit = 0;  // 0: none set; the control's own limit applies
    BYTE pendingLeadByte = 0;
};
