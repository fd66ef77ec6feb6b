#pragma once
// The four actions of the main dialog that reach a dongle, and the check that one
// is attached. The steps are plain C++: the vendor library and the dialog are
// reached through two small interfaces (DongleCalls and DongleDialog below), so
// the steps run natively in tests and the window only adapts its controls.

#include <cstdint>
#include <string>

#include "dongle/DongleCalls.h"
#include "dongle/UserIds.h"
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

// true when at least one dongle is attached; otherwise shows why and returns false.
bool FindDongle(DongleCalls& dongle, DongleDialog& dialog);

void GenerateUid(DongleCalls& dongle, DongleDialog& dialog);
void CheckUserId(DongleCalls& dongle, DongleDialog& dialog);
void ReadBlock(DongleCalls& dongle, DongleDialog& dialog);
void WriteBlock(DongleCalls& dongle, DongleDialog& dialog);
