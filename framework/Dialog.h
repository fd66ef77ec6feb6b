#pragma once
// Modal dialogs from resource templates, run by the framework's own modal loop:
// every queued message passes the pre-dispatch step of its window and of that
// window's parents (the dialog's step handles the dialog keys) before dispatch.

#include <vector>

#include "framework/Wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    static const MessageMap messageMap;
    const MessageMap* GetMessageMap() const override { return &messageMap; }

    // Creates the dialog hidden, initialises it, centres it when its template
    // asks for no placement and it did not move meanwhile, shows it and runs the
    // modal loop until EndDialog. Returns the code given to EndDialog, -1 when
    // the dialog could not be created.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);
    // Tab, Return (the default command) and Esc (IDCANCEL) for keyboard and
    // mouse messages; everything else goes on to dispatch.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The window of the innermost running modal dialog, or null.
    static HWND ActiveModalWindow();

protected:
    UINT m_nTemplateId;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    BOOL HandleInitDialog();
    void RunModalLoop();

    bool running = false;
    INT_PTR result = -1;
};

// Prepares a dialog template for creation: the dialog starts hidden, and a
// dialog font the platform lacks (with the template's character set) is
// replaced by a face that shows the same script at the same base units.
std::vector<BYTE> AfxPrepareDialogTemplate(const void* resource, size_t size);

// The face and point size used in place of a template font the platform lacks.
struct DialogFontSubstitute {
    const wchar_t* face;
    WORD charset;
    const wchar_t* substituteFace;
    WORD substitutePointSize;
};
const DialogFontSubstitute* AfxFindDialogFontSubstitute(const wchar_t* face, BYTE charset);
