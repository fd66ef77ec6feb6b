#pragma once
// The vendor library as the program calls it: six entry points behind a small
// interface, so that the steps that use them are plain C++ and run natively in
// tests against a scripted library, and on Windows against the loaded module.

#include <cstdint>

#include "editor/DongleData.h"

// The six entry points, in the order the binding resolves them.
enum class DongleEntry { Find, Open, Close, GenUid, Read, Write };
inline constexpr DongleEntry kDongleEntries[] = {DongleEntry::Find,   DongleEntry::Open, DongleEntry::Close,
                                                 DongleEntry::GenUid, DongleEntry::Read, DongleEntry::Write};

// The name the library exports the entry point under.
constexpr const char* DongleEntryName(DongleEntry entry) {
    switch (entry) {
        case DongleEntry::Find: return "RY2_Find";
        case DongleEntry::Open: return "RY2_Open";
        case DongleEntry::Close: return "RY2_Close";
        case DongleEntry::GenUid: return "RY2_GenUID";
        case DongleEntry::Read: return "RY2_Read";
        case DongleEntry::Write: return "RY2_Write";
    }
    return "";
}

// After a binding that failed some entry points are missing; a caller asks
// IsPresent before it calls any of them.
struct DongleCalls {
    virtual ~DongleCalls() = default;
    virtual bool IsPresent(DongleEntry entry) const = 0;

    // Negative results are failure codes; any other result is success. Open's
    // result is a handle when >= 0 (0 is a handle); the value it fills into `hid`
    // may mean nothing, and no decision rests on it.
    virtual int32_t Find() = 0;
    virtual int32_t Open(int32_t mode, int32_t uid, int32_t* hid) = 0;
    virtual int32_t Close(int32_t handle) = 0;
    virtual int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) = 0;
    virtual int32_t Read(int32_t handle, int32_t block, char* buf513) = 0;
    virtual int32_t Write(int32_t handle, int32_t block, char* buf513) = 0;
};

// A dongle opened through the library, closed on every path out of the scope
// that holds it.
class DongleHandle {
public:
    explicit DongleHandle(DongleCalls& calls) : calls(calls) {}
    ~DongleHandle() { Close(); }
    DongleHandle(const DongleHandle&) = delete;
    DongleHandle& operator=(const DongleHandle&) = delete;

    // Closes a dongle held before, then opens; returns the library's result,
    // and holds the handle when it is one.
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) {
        Close();
        const int32_t result = calls.Open(mode, uid, hid);
        if (result >= 0) Adopt(result);
        return result;
    }
    // Takes a handle opened elsewhere, to close it in turn.
    void Adopt(int32_t opened) {
        Close();
        handle = opened;
        held = true;
    }
    void Close() {
        // Close's result is not looked at: the library's contract gives it no meaning.
        if (held) calls.Close(handle);
        held = false;
    }
    int32_t Get() const { return handle; }

private:
    DongleCalls& calls;
    int32_t handle = -1;
    bool held = false;
};

// The library's file name, as the window loads it and tests for it at start-up,
// and the command-line tool's default.
inline constexpr char kLibraryFileName[] = "Rockey2.dll";

// Open modes of the library.
constexpr int32_t kOpenAnyDongle = 0;    // with uid 0: the attached dongle, whatever its UID
constexpr int32_t kOpenByUserId = 1;     // the attached dongle that has this UID

// GenUid's protect flag for a mode.
constexpr int32_t ProtectFlag(ProtectMode mode) { return static_cast<int32_t>(mode); }
