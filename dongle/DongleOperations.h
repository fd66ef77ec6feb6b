#pragma once
// The four actions of the main dialog that reach a dongle, and the check that one
// is attached. The steps are plain C++: the vendor library and the dialog are
// reached through two small interfaces (DongleCalls and DongleDialog below), so
// the steps run natively in tests and the window only adapts its controls.

#include <cstdint>
#include <string>
#include <string_view>

#include "dongle/DongleCalls.h"
#include "editor/EditorState.h"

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
