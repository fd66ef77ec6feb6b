/*
 * Loads the vendor library and resolves its entry points into `api`, which the calls of the class
 * then go through. Load starts by releasing what was held, so it can be called again. A library
 * that lacks names stays loaded and Load returns false; the caller then asks IsPresent before each
 * call, since the calls themselves do not test for null.
 */
#include "dongle/DongleLibrary_win.h"

namespace {

template <class Fn>
bool Resolve(HMODULE module, DongleEntry entry, Fn& slot) {
    slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, DongleEntryName(entry))));
    return slot != nullptr;
}

}  // namespace

bool DongleLibrary::Load(const char* fileName, const MissingEntry& onMissing) {
    Release();
    module = ::LoadLibraryA(fileName);
    if (!module) {
        // Read at once, before another system call can replace the thread's error code.
        loadError = ::GetLastError();
        return false;
    }
    loadError = 0;
    for (DongleEntry entry : kDongleEntries) {
        bool found = false;
        // Each entry has its own function type, so the slot is picked by a switch and Resolve
        // takes its type from it.
        switch (entry) {
            case DongleEntry::Find: found = Resolve(module, entry, api.RY2_Find); break;
            case DongleEntry::Open: found = Resolve(module, entry, api.RY2_Open); break;
            case DongleEntry::Close: found = Resolve(module, entry, api.RY2_Close); break;
            case DongleEntry::GenUid: found = Resolve(module, entry, api.RY2_GenUID); break;
            case DongleEntry::Read: found = Resolve(module, entry, api.RY2_Read); break;
            case DongleEntry::Write: found = Resolve(module, entry, api.RY2_Write); break;
        }
        // The loop goes on after a missing name, so all of them are reported; an empty callback is
        // skipped, as calling it would throw.
        if (!found && onMissing) onMissing(entry);
    }
    return IsComplete();
}

void DongleLibrary::Release() {
    // The entries point into the module: they go before it does.
    api = {};
    if (module) ::FreeLibrary(module);
    module = nullptr;
}

// Also false before a load and after Release, when every entry is null.
bool DongleLibrary::IsComplete() const {
    for (DongleEntry entry : kDongleEntries)
        if (!IsPresent(entry)) return false;
    return true;
}

bool DongleLibrary::IsPresent(DongleEntry entry) const {
    switch (entry) {
        case DongleEntry::Find: return api.RY2_Find != nullptr;
        case DongleEntry::Open: return api.RY2_Open != nullptr;
        case DongleEntry::Close: return api.RY2_Close != nullptr;
        case DongleEntry::GenUid: return api.RY2_GenUID != nullptr;
        case DongleEntry::Read: return api.RY2_Read != nullptr;
        case DongleEntry::Write: return api.RY2_Write != nullptr;
    }
    return false;
}
