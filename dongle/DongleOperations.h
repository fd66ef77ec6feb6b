#pragma once
// The four actions of the main dialog that reach a dongle, and the check that one
// is attached. The steps are plain C++: the vendor library and the dialog are
// reached through the two interfaces below, so the steps run natively in tests
// and the Windows side only adapts the library's entry points and the controls.

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/EditorState.h"

// The six entry points of the vendor library. After a binding that failed some of
// them are missing; an action asks IsPresent before it calls any of them.
enum class DongleEntry { Find, Open, Close, GenUid, Read, Write };

struct DongleCalls {
    virtual ~DongleCalls() = default;
    virtual bool IsPresent(DongleEntry entry) const = 0;

    // Negative results are failure codes. Open's result is a handle when >= 0.
    virtual int32_t Find() = 0;
    virtual int32_t Open(int32_t mode, int32_t uid, int32_t* hid) = 0;
    virtual int32_t Close(int32_t handle) = 0;
    virtual int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) = 0;
    virtual int32_t Read(int32_t handle, int32_t block, char* buf513) = 0;
    virtual int32_t Write(int32_t handle, int32_t block, char* buf513) = 0;
};

// What the actions need of the dialog.
struct DongleDialog {
    virtual ~DongleDialog() = default;
    // true: controls into the state; false: state into the controls. The actions
    // go on whatever it returns.
    virtual bool UpdateData(bool saveAndValidate) = 0;
    // An OK message box; returns once the user has dismissed it.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void FocusSeedEdit() = 0;
    virtual void FocusUserIdEdit() = 0;
    virtual EditorState& State() = 0;
};

// Open modes of the library.
constexpr int32_t kOpenAnyDongle = 0;    // with uid 0: the attached dongle, whatever its UID
constexpr int32_t kOpenByUserId = 1;     // the attached dongle that has this UID

constexpr int kSeedBufferSize = 65;      // 64 seed bytes and a zero byte
constexpr int kBlockBufferSize = 513;    // 512 block bytes and a zero byte
constexpr int kBlockBytes = 512;

// The user ID text as a signed 32-bit value, read like C's atoi but clamped:
// leading white space skipped, an optional sign, then digits up to the first other
// byte; no digits gives 0; beyond the range gives 2147483647 or -2147483648.
int32_t ParseUserId(std::string_view text);

// true when at least one dongle is attached; otherwise shows why and returns false.
bool FindDongle(DongleCalls& dongle, DongleDialog& dialog);

void GenerateUid(DongleCalls& dongle, DongleDialog& dialog);
void CheckUserId(DongleCalls& dongle, DongleDialog& dialog);
void ReadBlock(DongleCalls& dongle, DongleDialog& dialog);
void WriteBlock(DongleCalls& dongle, DongleDialog& dialog);
