/*
 * Loads the vendor library for the window, fills the global table `dongleApi` with its entry
 * points and frees the module when the window is destroyed. Binding has to succeed before anything
 * calls through the table, since an entry that was not found stays null.
 */
#include "dongle/DongleApi_win.h"
#include "ui/VeltorDlg.h"

DongleApi dongleApi;

namespace {

template <class Fn>
bool Resolve(HMODULE library, const char* name, const char* missingMessage, Fn& entry) {
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
    if (entry) return true;
    AfxMessageBox(missingMessage, MB_OK);
    return false;
}

}  // namespace

bool CVeltorDlg::BindDongleLibrary() {
    // The bare name lets the system's search order pick the copy to load.
    library = ::LoadLibraryA("Rockey2.dll");
    // No message box here: a failed load is told to the caller by the result alone.
    if (!library) return false;
    bool complete = true;
    // `&=` does not short-circuit as && would, so each missing name gets its own message.
    complete &= Resolve(library, "RY2_Find", "Error : Get -> RY2_Find()", dongleApi.RY2_Find);
    complete &= Resolve(library, "RY2_Open", "Error : Get -> RY2_Open()", dongleApi.RY2_Open);
    complete &= Resolve(library, "RY2_Close", "Error : Get -> RY2_Close()", dongleApi.RY2_Close);
    complete &= Resolve(library, "RY2_GenUID", "Error : Get -> RY2_GenUID()", dongleApi.RY2_GenUID);
    complete &= Resolve(library, "RY2_Read", "Error : Get -> RY2_Read()", dongleApi.RY2_Read);
    complete &= Resolve(library, "RY2_Write", "Error : Get -> RY2_Write()", dongleApi.RY2_Write);
    return complete;
}

void CVeltorDlg::OnDestroy() {
    CDialog::OnDestroy();
    if (library) ::FreeLibrary(library);
    library = nullptr;
}
