#pragma once
// The one owner of the vendor library: its module and the six entry points
// resolved from it. Releasing the library clears every entry with it, so no
// entry point outlives its module. Each program (the window, the command-line
// tool, a test) owns its own for as long as it uses the library.

#include <windows.h>

#include <functional>

#include "dongle/DongleApi_win.h"
#include "dongle/DongleCalls.h"

class DongleLibrary final : public DongleCalls {
public:
    // Called once for each entry point the library lacks, in resolution order.
    using MissingEntry = std::function<void(DongleEntry)>;

    DongleLibrary() = default;
    ~DongleLibrary() override { Release(); }
    DongleLibrary(const DongleLibrary&) = delete;
    DongleLibrary& operator=(const DongleLibrary&) = delete;

    // Loads the library through LoadLibraryA with `fileName` as given (a bare
    // name lets the system's search order pick the copy), then resolves the six
    // entry points in the order of kDongleEntries, reporting each missing one to
    // `onMissing`. A library loaded before is released first. When loading
    // fails nothing is reported and every entry stays empty; LoadError() tells
    // why. The library stays loaded when names are missing. Returns IsComplete().
    bool Load(const char* fileName, const MissingEntry& onMissing = {});

    // Frees the module, when one is loaded, and clears every entry.
    void Release();

    bool IsLoaded() const { return module != nullptr; }
    bool IsComplete() const;
    // The platform's error code of the last failed load, 0 after a load.
    DWORD LoadError() const { return loadError; }

    bool IsPresent(DongleEntry entry) const override;
    int32_t Find() override { return api.RY2_Find(); }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override { return api.RY2_Open(mode, uid, hid); }
    int32_t Close(int32_t handle) override { return api.RY2_Close(handle); }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override {
        return api.RY2_GenUID(handle, uid, seed65, protect);
    }
    int32_t Read(int32_t handle, int32_t block, char* buf513) override { return api.RY2_Read(handle, block, buf513); }
    int32_t Write(int32_t handle, int32_t block, char* buf513) override {
        return api.RY2_Write(handle, block, buf513);
    }

private:
    HMODULE module = nullptr;
    DongleApi api;
    DWORD loadError = 0;
};
