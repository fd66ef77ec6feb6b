#include "dongle/DongleOperations.h"

#include <cstdio>
#include <initializer_list>

#include "dongle/DongleBlocks.h"
#include "dongle/DongleMessages.h"

namespace {

std::string FailureText(int32_t code) { return kFailurePrefix + CodeHex(code); }

std::string FormatValue(const char* format, int32_t value) {
    char text[128];
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
    return text;
}

// A failed binding leaves entries missing. Rather than call one, the action stops
// with the same message that the failed binding showed.
bool HasEntries(DongleCalls& dongle, DongleDialog& dialog, std::initializer_list<DongleEntry> entries) {
    for (DongleEntry entry : entries) {
        if (!dongle.IsPresent(entry)) {
            dialog.ShowMessage(kLibraryInvalidMessage);
            return false;
        }
    }
    return true;
}

// The steps Read and Write share up to the open: the entries they need (Find,
// Open, Close and `call`), a dongle attached, then the dongle whose UID is the
// value of the user ID text, an empty text not refused here but read as user
// ID 0. Each failure shows its message; true when `opened` holds the dongle.
bool OpenForBlock(DongleHandle& opened, DongleCalls& dongle, DongleDialog& dialog, DongleEntry call) {
    if (!HasEntries(dongle, dialog, {DongleEntry::Find, DongleEntry::Open, call, DongleEntry::Close}))
        return false;
    if (!FindDongle(dongle, dialog)) return false;
    int32_t scratch = 0;
    const int32_t result = opened.Open(kOpenByUserId, ParseUserId(dialog.State().userIdText), &scratch);
    if (result < 0) dialog.ShowMessage(FailureText(result));
    return result >= 0;
}

}  // namespace

bool FindDongle(DongleCalls& dongle, DongleDialog& dialog) {
    if (!HasEntries(dongle, dialog, {DongleEntry::Find})) return false;
    const FindAnswer answer = AskAttached(dongle);
    switch (answer.attached) {
        case Attached::FindFailed: dialog.ShowMessage(kFindFailedPrefix + CodeHex(answer.result)); return false;
        case Attached::None: dialog.ShowMessage(kNoDongleMessage); return false;
        case Attached::Some: return true;
    }
    return false;
}

void GenerateUid(DongleCalls& dongle, DongleDialog& dialog) {
    dialog.UpdateData(true);
    EditorState& state = dialog.State();
    // The prompt comes before the library test: it needs no library, and the user
    // has to enter a seed whatever the library's state.
    if (state.seedText.empty()) {
        dialog.ShowMessage(kSeedPromptMessage);
        dialog.FocusSeedEdit();
        return;
    }
    if (!HasEntries(dongle, dialog,
                    {DongleEntry::Find, DongleEntry::Open, DongleEntry::GenUid, DongleEntry::Close}))
        return;
    if (!FindDongle(dongle, dialog)) return;

    DongleHandle opened(dongle);
    int32_t scratch = 0;
    if (const int32_t result = opened.Open(kOpenAnyDongle, 0, &scratch); result < 0) {
        dialog.ShowMessage(FailureText(result));
        return;
    }

    SeedBuffer seed = SeedBufferFor(state.seedText);
    int32_t uid = 0;
    const int32_t result = dongle.GenUid(opened.Get(), &uid, seed.data(), ProtectFlag(state.protectMode));
    // Closed before either message is shown.
    opened.Close();
    if (result < 0) {
        dialog.ShowMessage(FailureText(result));
        return;
    }

    dialog.ShowMessage(FormatValue(kNewUidFormat, uid));
    state.userIdText = FormatValue("%d", uid);
    dialog.UpdateData(false);
}

void CheckUserId(DongleCalls& dongle, DongleDialog& dialog) {
    dialog.UpdateData(true);
    EditorState& state = dialog.State();
    if (state.userIdText.empty()) {
        dialog.ShowMessage(kUserIdPromptMessage);
        dialog.FocusUserIdEdit();
        return;
    }
    if (!HasEntries(dongle, dialog, {DongleEntry::Find, DongleEntry::Open, DongleEntry::Close}))
        return;

    const int32_t userId = ParseUserId(state.userIdText);
    if (!FindDongle(dongle, dialog)) return;

    DongleHandle opened(dongle);
    int32_t scratch = 0;
    if (opened.Open(kOpenByUserId, userId, &scratch) < 0) {
        // Any failure to open by this UID means no attached dongle has it.
        dialog.ShowMessage(FormatValue(kUserIdAbsentFormat, userId));
        return;
    }
    // The dongle stays open until the user has dismissed the answer.
    dialog.ShowMessage(FormatValue(kUserIdPresentFormat, userId));
    opened.Close();
    dialog.UpdateData(false);
}

void ReadBlock(DongleCalls& dongle, DongleDialog& dialog) {
    dialog.UpdateData(true);
    EditorState& state = dialog.State();
    DongleHandle opened(dongle);
    if (!OpenForBlock(opened, dongle, dialog, DongleEntry::Read)) return;

    BlockBuffer block{};
    const int32_t result = dongle.Read(opened.Get(), state.currentBlock, block.data());
    opened.Close();
    if (result < 0) {
        dialog.ShowMessage(FailureText(result));
        return;
    }

    state.dataText = BlockText(block.data());
    state.blockTexts[state.currentBlock] = state.dataText;
    dialog.UpdateData(false);
}

void WriteBlock(DongleCalls& dongle, DongleDialog& dialog) {
    dialog.UpdateData(true);
    EditorState& state = dialog.State();
    // Held to the end of the action: a failed write is reported, and "Write OK"
    // dismissed, before the dongle is closed.
    DongleHandle opened(dongle);
    if (!OpenForBlock(opened, dongle, dialog, DongleEntry::Write)) return;

    BlockBuffer block = BlockBufferFor(state.dataText);
    const int32_t result = dongle.Write(opened.Get(), state.currentBlock, block.data());
    if (result < 0) {
        dialog.ShowMessage(FailureText(result));
        return;
    }

    state.blockTexts[state.currentBlock] = state.dataText;
    // The controls already show the text.
    dialog.ShowMessage(kWriteOkMessage);
}
