#include "dongle/DongleOperations.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "dongle/DongleMessages.h"

namespace {

std::string FormatCode(const char* format, int32_t code) {
    char text[32];
    // Failure codes show as the eight hex digits of their two's complement.
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(static_cast<uint32_t>(code)));
    return text;
}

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

// The library's buffers end in a zero byte that is never part of the data, so a
// text longer than the data part is cut rather than run into that byte.
void CopyInto(char* buffer, size_t dataBytes, const std::string& text) {
    std::memcpy(buffer, text.data(), std::min(text.size(), dataBytes));
}

// Read and Write open the dongle whose UID is the value of the user ID text; an
// empty text is not refused here, it reads as user ID 0. Returns the handle, or
// the failure code after showing it.
int32_t OpenByUserIdText(DongleCalls& dongle, DongleDialog& dialog, const EditorState& state) {
    int32_t scratch = 0;
    const int32_t handle = dongle.Open(kOpenByUserId, ParseUserId(state.userIdText), &scratch);
    if (handle < 0) dialog.ShowMessage(FormatCode(kFailureFormat, handle));
    return handle;
}

}  // namespace

int32_t ParseUserId(std::string_view text) {
    constexpr int64_t kMax = INT32_MAX;
    constexpr int64_t kMinMagnitude = -static_cast<int64_t>(INT32_MIN);

    size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Accumulate the magnitude and stop growing it once past the range, so any
    // number of digits is safe.
    const int64_t limit = negative ? kMinMagnitude : kMax;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), limit);
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool FindDongle(DongleCalls& dongle, DongleDialog& dialog) {
    if (!HasEntries(dongle, dialog, {DongleEntry::Find})) return false;
    const int32_t count = dongle.Find();
    if (count < 0) {
        dialog.ShowMessage(FormatCode(kFindFailedFormat, count));
        return false;
    }
    if (count == 0) {
        dialog.ShowMessage(kNoDongleMessage);
        return false;
    }
    return true;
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

    std::array<char, kSeedBufferSize> seed{};
    if (!FindDongle(dongle, dialog)) return;

    int32_t scratch = 0;
    const int32_t handle = dongle.Open(kOpenAnyDongle, 0, &scratch);
    if (handle < 0) {
        dialog.ShowMessage(FormatCode(kFailureFormat, handle));
        return;
    }

    CopyInto(seed.data(), kSeedBufferSize - 1, state.seedText);
    int32_t uid = 0;
    const int32_t result = dongle.GenUid(handle, &uid, seed.data(), state.protectMode);
    dongle.Close(handle);
    if (result < 0) {
        dialog.ShowMessage(FormatCode(kFailureFormat, result));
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

    int32_t scratch = 0;
    const int32_t handle = dongle.Open(kOpenByUserId, userId, &scratch);
    if (handle < 0) {
        // Any failure to open by this UID means no attached dongle has it.
        dialog.ShowMessage(FormatValue(kUserIdAbsentFormat, userId));
        return;
    }
    // The dongle stays open until the user has dismissed the answer.
    dialog.ShowMessage(FormatValue(kUserIdPresentFormat, userId));
    dongle.Close(handle);
    dialog.UpdateData(false);
}

void ReadBlock(DongleCalls& dongle, DongleDialog& dialog) {
    dialog.UpdateData(true);
    EditorState& state = dialog.State();
    if (!HasEntries(dongle, dialog,
                    {DongleEntry::Find, DongleEntry::Open, DongleEntry::Read, DongleEntry::Close}))
        return;

    std::array<char, kBlockBufferSize> block{};
    if (!FindDongle(dongle, dialog)) return;

    const int32_t handle = OpenByUserIdText(dongle, dialog, state);
    if (handle < 0) return;

    const int32_t result = dongle.Read(handle, state.currentBlock, block.data());
    dongle.Close(handle);
    if (result < 0) {
        dialog.ShowMessage(FormatCode(kFailureFormat, result));
        return;
    }

    // The block's text ends at its first zero byte; the last buffer byte is never
    // data, even if the library touched it.
    const auto end = std::find(block.begin(), block.begin() + kBlockBytes, '\0');
    state.dataText.assign(block.begin(), end);
    state.blockTexts[state.currentBlock] = state.dataText;
    dialog.UpdateData(false);
}

void WriteBlock(DongleCalls& dongle, DongleDialog& dialog) {
    dialog.UpdateData(true);
    EditorState& state = dialog.State();
    if (!HasEntries(dongle, dialog,
                    {DongleEntry::Find, DongleEntry::Open, DongleEntry::Write, DongleEntry::Close}))
        return;

    std::array<char, kBlockBufferSize> block{};
    if (!FindDongle(dongle, dialog)) return;

    const int32_t handle = OpenByUserIdText(dongle, dialog, state);
    if (handle < 0) return;

    CopyInto(block.data(), kBlockBytes, state.dataText);
    const int32_t result = dongle.Write(handle, state.currentBlock, block.data());
    if (result < 0) {
        dialog.ShowMessage(FormatCode(kFailureFormat, result));
        dongle.Close(handle);
        return;
    }

    state.blockTexts[state.currentBlock] = state.dataText;
    // Closed only once "Write OK" is dismissed; the controls already show the text.
    dialog.ShowMessage(kWriteOkMessage);
    dongle.Close(handle);
}
