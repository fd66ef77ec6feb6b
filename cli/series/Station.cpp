/*
 * Turns the message keys, steps and dongle outcomes of a series into the English or Korean lines
 * an operator sees, and keeps the running tally behind them. A fixed table gives the text of each
 * key in both languages, and the Text functions fill its numbered placeholders; result lines,
 * details and window titles are built on top of that. The Station object passes the finished lines
 * to a console interface and holds the counts and the list of failures, so Result has to be called
 * for a dongle before the title or Summary can show it. Words keeps a message as keys and
 * parameters and picks the language only when it is turned into text, so a reason can be wrapped
 * in several layers before anyone knows who reads it.
 */
#include "cli/series/Station.h"

#include <algorithm>
#include <cstdio>

namespace {

// One message in both languages. The pointers refer to string literals, which live as long as the
// program, so the views RawText hands out never dangle.
struct Entry {
    Msg key;
    const char* en;
    const char* ko;
};

// Plain words for a line worker; the Korean ones use the window's own terms
// (동글, UID 생성, User ID). Keep every line within 78 columns in both
// languages, and the Korean ones free of English words other than those a
// Korean line knows as they are (OK, FAILED, UID, User ID, Ctrl+C, Enter, yes).
constexpr Entry kTexts[] = {
    {Msg::WaitNext, "Plug in ONE new dongle.", "새 동글을 하나만 꽂으세요."},
    {Msg::SeveralAttached, "{1} dongles are plugged in: leave only one.",
     "동글이 {1}개 꽂혀 있습니다. 하나만 남기고 빼세요."},
    {Msg::Writing, "Writing the dongle: do not touch it.", "동글에 쓰는 중입니다. 건드리지 마세요."},
    {Msg::PullAndPlug, "Pull the dongle out and plug it in again.", "동글을 뺐다가 다시 꽂으세요."},
    {Msg::AlreadyDone, "This dongle is already finished: take it out, put it on the done pile.",
     "이 동글은 이미 끝났습니다. 빼서 완료된 동글 쪽에 놓으세요."},
    {Msg::Unreadable, "Cannot read this dongle (code {1}): take it out; retry or put it aside.",
     "동글을 읽을 수 없습니다 (코드 {1}). 다시 꽂거나 따로 두세요."},
    {Msg::NotTheOneInHand, "That is a finished dongle. Plug in the one you just pulled out.",
     "끝난 동글입니다. 방금 뺀 동글을 다시 꽂으세요."},
    {Msg::Remove, "Take the dongle out and put it on the done pile.", "동글을 빼서 완료된 동글 쪽에 놓으세요."},
    {Msg::RemoveFailed, "Take the dongle out and put it aside.", "동글을 빼서 따로 두세요."},
    {Msg::WordOk, "OK", "OK"},
    {Msg::WordFailed, "FAILED", "FAILED"},
    {Msg::PutAside, "put it aside", "따로 두세요"},
    {Msg::TallyOf, "{1} of {2}", "{2}개 중 {1}개"},
    {Msg::TallyOpen, "{1} done", "{1}개 완료"},
    {Msg::StopOnce, "Stopping after the dongle in hand. Ctrl+C again abandons it.",
     "지금 동글을 마친 뒤 멈춥니다. 바로 멈추려면 Ctrl+C를 다시 누르세요."},
    {Msg::Stopping, "Stopped by Ctrl+C.", "Ctrl+C로 멈췄습니다."},
    {Msg::Abandoned, "The dongle in hand was not finished: put it aside.",
     "작업 중이던 동글은 끝나지 않았습니다. 따로 두세요."},
    {Msg::TimedOut, "Nothing happened for {1} seconds: the series stops.",
     "{1}초 동안 아무 일도 없어서 멈춥니다."},
    {Msg::Summary, "{1} provisioned, {2} failed", "{1}개 완료, {2}개 실패"},
    {Msg::FailedListHeading, "Failed dongles (put aside):", "실패한 동글 (따로 두세요):"},
    {Msg::FailedListLine, "  #{1}  {2}  {3}  {4}: {5}", "  #{1}  {2}  {3}  {4}: {5}"},
    {Msg::ConfirmReadOnly,
     "The dongles of this series will be made read-only: never writable again.\n"
     "Type yes and press Enter to go on:",
     "이 시리즈의 동글은 읽기 전용이 되어 다시는 쓸 수 없습니다.\n"
     "계속하려면 yes를 입력하고 Enter를 누르세요:"},
    {Msg::ConfirmRefused, "Not confirmed: nothing was written.", "확인되지 않았습니다. 아무것도 쓰지 않았습니다."},
    {Msg::Title, "Veltor: {1} of {2} ok, {3} failed", "Veltor: {2}개 중 {1}개 완료, {3}개 실패"},
    {Msg::TitleOpen, "Veltor: {1} ok, {2} failed", "Veltor: {1}개 완료, {2}개 실패"},
    {Msg::StepOpen, "opening", "열기"},
    {Msg::StepWrite, "writing", "쓰기"},
    {Msg::StepReadBack, "checking", "확인"},
    {Msg::StepGenerateUid, "making the UID", "UID 생성"},
    {Msg::StepFileUserId, "User ID in file", "User ID 확인"},
    {Msg::StepPullAndPlug, "plugging again", "다시 꽂기"},
    {Msg::StepReopen, "finding it again", "다시 찾기"},
    {Msg::StepReadAfterPlug, "final check", "최종 확인"},
    {Msg::ReasonLibrary, "the library failed (code {1})", "라이브러리 오류 (코드 {1})"},
    {Msg::ReasonDiffers, "differs from the file at byte {1}", "{1}번 바이트가 파일과 다름"},
    {Msg::ReasonNoAnswer, "does not answer to its new UID (code {1})", "새 UID로 응답하지 않음 (코드 {1})"},
    {Msg::ReasonUserId, "the file's User ID {1} is not the new UID {2}", "파일의 User ID {1}와 새 UID {2}가 다름"},
    {Msg::ReasonTimedOut, "not plugged in again in time", "제시간에 다시 꽂지 않음"},
    {Msg::ReasonStopped, "abandoned by a second Ctrl+C", "Ctrl+C를 두 번 눌러 멈춤"},
    {Msg::FindFailed, "The dongle library reports an error (code {1}). Still waiting.",
     "동글 라이브러리 오류입니다 (코드 {1}). 계속 기다립니다."},
    {Msg::NotInHandOther, "That is another dongle. Plug in the one you just pulled out.",
     "다른 동글입니다. 방금 뺀 동글을 다시 꽂으세요."},
    {Msg::LogFailed, "The log file cannot be written: the series stops.", "기록 파일에 쓸 수 없어서 멈춥니다."},
    {Msg::WrongFile, "The file is wrong: its User ID is not the UID the dongle got. Fix the file.",
     "파일의 User ID가 동글이 받은 UID와 다릅니다. 파일을 고치세요."},
    {Msg::OtherUidStops, "This dongle got another UID than the finished ones: the series stops.",
     "이 동글이 끝난 동글과 다른 UID를 받아서 멈춥니다."},
    {Msg::EndedShort, "The series ended before its count: {1} of {2} done.",
     "목표 수량 전에 끝났습니다. {2}개 중 {1}개 완료."},
    {Msg::StepWriteAfterPlug, "writing again", "다시 쓰기"},
    {Msg::StepProtect, "read-only", "읽기 전용"},
    {Msg::ReasonUidChanged, "made again, the UID is {1}, not {2}", "다시 만든 UID {1}가 {2}와 다름"},
    {Msg::ReasonOtherUid, "got UID {1}, the finished dongles have {2}", "UID {1}를 받음, 끝난 동글은 {2}"},
    {Msg::PressEnterToClose, "Press Enter to close this window.", "창을 닫으려면 Enter를 누르세요."},
    {Msg::AsidePulled, "The dongle you pulled out failed: put it aside.", "방금 뺀 동글은 실패했습니다. 따로 두세요."},
    {Msg::AsideAmongOthers, "Take out every dongle: the one being written failed, put it aside.",
     "동글을 모두 빼세요. 작업하던 동글은 실패했으니 따로 두세요."},
    {Msg::NotThisSeries, "This file's blocks, but not UID {1}: put this dongle aside.",
     "이 파일의 블록을 가졌지만 UID {1}가 아닙니다. 따로 두세요."},
    {Msg::LogFailedInHand, "The log cannot be written: stopped. #{1} has no record: put it aside.",
     "기록 파일에 쓸 수 없어 멈춥니다. #{1} 동글은 기록이 없으니 따로 두세요."},
    {Msg::ReasonStillWritable, "still writable after the read-only step", "읽기 전용 뒤에도 쓸 수 있음"},
    {Msg::WaitRemoval, "Waiting for the dongle to be taken out.", "동글을 빼기를 기다립니다."},
    {Msg::DonePilePulled, "Put the dongle you pulled out on the done pile.", "방금 뺀 동글을 완료된 동글 쪽에 놓으세요."},
    {Msg::DonePileAmongOthers, "Take out every dongle: the one just finished goes on the done pile.",
     "동글을 모두 빼세요. 방금 끝난 동글은 완료된 동글 쪽에 놓으세요."},
    {Msg::Verbatim, "{1}", "{1}"},
    {Msg::RefusedFile, "refused {1}, nothing written: {2}", "{1} 파일로는 시작하지 않습니다. 아무것도 쓰지 않았습니다: {2}"},
    {Msg::PlanBlock, "block {1}: {2}", "블록 {1}: {2}"},
    {Msg::PlanSeed, "the seed: {1}", "시드: {1}"},
    {Msg::PlanNoSeed, "the file has no seed, and a UID is generated from the seed",
     "파일에 시드가 없습니다. UID는 시드로 생성합니다"},
    {Msg::PlanUserId, "the file's user ID '{1}' is not a number", "파일의 User ID '{1}'은(는) 숫자가 아닙니다"},
    {Msg::TextUtf8Mark,
     "the text starts with a UTF-8 byte order mark; block texts are in the ANSI code page (949): "
     "save it so, or pass --raw to write the bytes as they are",
     "텍스트가 UTF-8 BOM으로 시작합니다. 블록 텍스트는 코드 페이지 949로 저장하세요 "
     "(바이트 그대로 쓰려면 --raw)"},
    {Msg::TextNotAnsi,
     "the text is not valid in the ANSI code page (949) at byte {1} (UTF-8?); pass --raw to write the bytes "
     "as they are",
     "텍스트의 {1}번째 바이트부터 코드 페이지 949의 글자가 아닙니다 (UTF-8?). "
     "바이트 그대로 쓰려면 --raw"},
    {Msg::StopUnwatched, "cannot catch Ctrl+C ({1}), nothing written",
     "Ctrl+C를 받을 수 없어 아무것도 쓰지 않았습니다 ({1})"},
    {Msg::StationBusy, "another provision is running on this machine ({1}); one series at a time, nothing written",
     "이 컴퓨터에서 다른 시리즈가 진행 중입니다 ({1}). 한 번에 한 시리즈만 할 수 있어 아무것도 쓰지 "
     "않았습니다"},
    {Msg::LogUnreadable, "cannot read the log {1}: {2}; nothing written",
     "로그 {1}을(를) 읽을 수 없어 아무것도 쓰지 않았습니다: {2}"},
    {Msg::LogUnwritable, "cannot append to the log {1}: {2}", "로그 {1}에 기록할 수 없습니다: {2}"},
    {Msg::ReadOnlyNoConsole,
     "--protect ro makes every dongle of the series read-only for good; no console to ask: confirm with "
     "--yes. Nothing written",
     "--protect ro는 시리즈의 모든 동글을 영구히 읽기 전용으로 만듭니다. 물어볼 콘솔이 없으니 --yes로 "
     "확인하세요. 아무것도 쓰지 않았습니다"},
    {Msg::LibraryUnloadable, "cannot load the library {1} ({2})", "라이브러리 {1}을(를) 불러올 수 없습니다 ({2})"},
    {Msg::LibraryIncomplete, "the library {1} lacks {2}", "라이브러리 {1}에 {2}이(가) 없습니다"},
    {Msg::StationStop, "Stop", "멈추기"},
    {Msg::StationAbandon, "Abandon the dongle", "동글 포기"},
    {Msg::StationConfirmAbandon,
     "Abandon the dongle in hand? It is left unfinished,\nto be put aside.",
     "작업 중인 동글을 포기할까요? 끝나지 않은 채로\n남으니 따로 두어야 합니다."},
    {Msg::StationStopOnce, "Stopping after the dongle in hand. Stop again abandons it.",
     "지금 동글을 마친 뒤 멈춥니다. 멈추기를 다시 누르면 포기합니다."},
    {Msg::StationStopped, "Stopped.", "멈췄습니다."},
    {Msg::StationReasonAbandoned, "abandoned by a second Stop", "멈추기를 두 번 눌러 포기함"},
    {Msg::StationDongleNumber, "Dongle #{1}", "동글 #{1}"},
    {Msg::StationGood, "Good {1} / {2}", "완료 {1} / {2}"},
    {Msg::StationGoodOpen, "Good {1}", "완료 {1}"},
    {Msg::StationFailed, "Failed {1}", "실패 {1}"},
    {Msg::StationRecent, "Last dongles", "최근 동글"},
    {Msg::StationConfirmReadOnly,
     "The dongles of this series will be made read-only:\nnever writable again. Go on?",
     "이 시리즈의 동글은 읽기 전용이 되어\n다시는 쓸 수 없습니다. 계속할까요?"},
    {Msg::StationStartTitle, "Veltor station: start a series", "Veltor 작업대: 시리즈 시작"},
    {Msg::StationFileLabel, "Configuration file", "설정 파일"},
    {Msg::StationBrowse, "Browse...", "찾아보기..."},
    {Msg::StationCountLabel, "Count (empty: until stopped)", "수량 (비우면 멈출 때까지)"},
    {Msg::StationReadWrite, "Read / Write", "읽기/쓰기"},
    {Msg::StationReadOnly, "Read Only", "읽기 전용"},
    {Msg::StationLogLabel, "Log file", "기록 파일"},
    {Msg::StationStart, "Start", "시작"},
    {Msg::StationCancel, "Cancel", "취소"},
    {Msg::StationFileFilter, "Configuration files", "설정 파일"},
    {Msg::StationNoFile, "Choose a configuration file first.", "먼저 설정 파일을 고르세요."},
    {Msg::StationBadCount, "The count is a whole number from 1 to 1000000, or empty.",
     "수량은 1부터 1000000까지의 정수이거나 비어 있어야 합니다."},
    {Msg::StationUnknownOption, "Unknown argument: {1}", "알 수 없는 인수: {1}"},
    {Msg::StationNeedsValue, "{1} needs a value.", "{1} 뒤에 값이 필요합니다."},
    {Msg::StationBadValue, "{1} does not take '{2}'.", "{1}에 '{2}' 값은 쓸 수 없습니다."},
    {Msg::StationUsage, "{1}\n\nUsage: {2}", "{1}\n\n사용법: {2}"},
    {Msg::StationEndedComplete, "The series is complete.", "시리즈가 끝났습니다."},
};

// Msg::Count has to stay the last enumerator, because its value serves as the number of real keys.
// A key added without a table entry, or an entry without a key, stops the build here.
constexpr int kMsgCount = static_cast<int>(Msg::Count);
static_assert(sizeof kTexts / sizeof kTexts[0] == kMsgCount, "one entry per key");

// Checks at compile time that entry i carries the key whose value is i. The size check alone would
// pass with two entries swapped, and EntryOf would then show one message in place of the other.
constexpr bool InKeyOrder() {
    for (int i = 0; i < kMsgCount; ++i)
        if (static_cast<int>(kTexts[i].key) != i) return false;
    return true;
}
static_assert(InKeyOrder(), "the table follows the keys' order");

// "가" is two bytes in code page 949 and three in UTF-8.
constexpr bool kCp949 = sizeof("가") == 3;

// Indexes directly without a search, which the two assertions above make correct for every real
// key. Msg::Count itself is no valid argument: it would point one past the end.
const Entry& EntryOf(Msg key) { return kTexts[static_cast<int>(key)]; }

// One step's key and the key of its words; the order of Step.
struct StepEntry {
    Step step;
    // The same in both languages, and what StepFromLogName looks up. Changing one means text
    // written with the old name no longer maps back to its step.
    const char* logName;
    Msg words;
    // True for steps that work on one block, so that StepWords may add the block's number to the
    // words.
    bool onBlock;
};

// The position of an entry must equal its Step value, because StepEntryOf uses the value as the
// index. A step inserted in the middle of the enumeration needs its entry at the same place here,
// or later steps get their neighbour's name and words.
constexpr StepEntry kSteps[] = {
    {Step::Open, "open", Msg::StepOpen, false},
    {Step::Write, "write", Msg::StepWrite, true},
    {Step::ReadBack, "read-back", Msg::StepReadBack, true},
    {Step::GenerateUid, "generate-uid", Msg::StepGenerateUid, false},
    {Step::FileUserId, "file-user-id", Msg::StepFileUserId, false},
    {Step::PullAndPlug, "replug", Msg::StepPullAndPlug, false},
    {Step::Reopen, "reopen", Msg::StepReopen, false},
    {Step::ReadAfterPlug, "read-after-replug", Msg::StepReadAfterPlug, true},
    {Step::WriteAfterPlug, "write-after-replug", Msg::StepWriteAfterPlug, true},
    {Step::Protect, "protect", Msg::StepProtect, false},
};

const StepEntry& StepEntryOf(Step step) { return kSteps[static_cast<int>(step)]; }

// Eight hex digits with leading zeros. The cast to unsigned shows a negative value by its bit
// pattern: -1 becomes ffffffff and 26 becomes 0000001a.
std::string Hex8(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

// The column of the result line's text after the word: the longer word and two spaces.
int WordColumn(Lang lang) {
    // Measured in screen columns and not bytes, so that a translated word would still line up.
    // With OK (2) and FAILED (6) the column is 8.
    const int ok = Columns(RawText(lang, Msg::WordOk));
    const int failed = Columns(RawText(lang, Msg::WordFailed));
    return (ok > failed ? ok : failed) + 2;
}

}  // namespace

// Exact, lower-case match: "KO" or "ko-KR" gives nothing, and the caller decides what that means.
std::optional<Lang> ParseLang(std::string_view text) {
    if (text == "ko") return Lang::Ko;
    if (text == "en") return Lang::En;
    return std::nullopt;
}

// A Windows language identifier holds the primary language in its low 10 bits and the regional
// variant above them. Masking with 0x3ff turns 0x0412 into 0x12, so any Korean variant is
// recognised; other languages fall back to English.
Lang LangFromUiLanguage(uint16_t languageId) {
    constexpr uint16_t kPrimaryKorean = 0x12;
    return (languageId & 0x3ff) == kPrimaryKorean ? Lang::Ko : Lang::En;
}

// Korean lines need page 949 whatever the system's own page is; for English the caller's page is
// returned unchanged.
unsigned ConsoleCodePageFor(Lang lang, unsigned ansiCodePage) { return lang == Lang::Ko ? 949 : ansiCodePage; }

bool TextsAreCp949() { return kCp949; }

// The highest placeholder number in the English text, not how many placeholders there are: "{1} of
// {2}" gives 2, and a text using {1} twice gives 1. The Korean text is not looked at, so both
// languages should use the same numbers, though their order may differ.
int ParameterCount(Msg key) {
    int highest = 0;
    const std::string_view text = EntryOf(key).en;
    // Written as i + 2 < size because size() - 2 would wrap around to a huge number for a text
    // shorter than two characters.
    for (size_t i = 0; i + 2 < text.size(); ++i)
        if (text[i] == '{' && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}')
            highest = std::max(highest, text[i + 1] - '0');
    return highest;
}

std::string_view RawText(Lang lang, Msg key) {
    const Entry& entry = EntryOf(key);
    return lang == Lang::Ko ? entry.ko : entry.en;
}

std::string Text(Lang lang, Msg key, std::initializer_list<std::string_view> args) {
    // Builds the span explicitly so that the call reaches the overload doing the work and does not
    // come back to this one.
    return Text(lang, key, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string Text(Lang lang, Msg key, const std::vector<std::string>& args) {
    // The views only borrow the strings in args, which outlive the call; the result is a new
    // string that refers to none of them.
    const std::vector<std::string_view> views(args.begin(), args.end());
    return Text(lang, key, std::span<const std::string_view>(views));
}

// Copies the text and replaces {1} to {9} by the matching argument. Numbers and not positions
// decide, which lets Korean reorder them: with the arguments 3 and 10, TallyOf gives "3 of 10" in
// English and names 10 first in Korean. Only the table's text is scanned, so a file name or reason
// that itself contains "{1}" comes out as it is.
std::string Text(Lang lang, Msg key, std::span<const std::string_view> args) {
    const std::string_view raw = RawText(lang, key);
    std::string text;
    text.reserve(raw.size() + 16);
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '{' && i + 2 < raw.size() && raw[i + 1] >= '1' && raw[i + 1] <= '9' && raw[i + 2] == '}') {
            // Placeholders count from 1, arguments from 0. One without an argument disappears from
            // the text instead of reading past the span.
            const size_t index = static_cast<size_t>(raw[i + 1] - '1');
            if (index < args.size()) text += args[index];
            // Skips the digit and the closing brace; the loop's own increment skips the opening
            // one.
            i += 2;
        } else {
            text += raw[i];
        }
    }
    return text;
}

const char* StepLogName(Step step) { return StepEntryOf(step).logName; }

// The reverse of StepLogName. A name that matches no entry exactly gives nothing, so the caller
// has to handle a step it does not know.
std::optional<Step> StepFromLogName(std::string_view name) {
    for (const StepEntry& entry : kSteps)
        if (name == entry.logName) return entry.step;
    return std::nullopt;
}

std::string StepWords(Lang lang, Step step, int block) {
    const StepEntry& entry = StepEntryOf(step);
    std::string words = Text(lang, entry.words);
    // A negative block means that none is to be named: Step::Write with block 3 gives "writing
    // (block 3)" and with -1 just "writing". Steps that are not on a block ignore the number.
    if (entry.onBlock && block >= 0)
        words += (lang == Lang::Ko ? " (블록 " : " (block ") + std::to_string(block) + ")";
    return words;
}

// The width of a text on a console, where a Korean syllable takes two columns. Padding by bytes
// would misalign lines when the literals are UTF-8, since a syllable is three bytes there.
int Columns(std::string_view text) {
    if (kCp949) {
        // A lead byte and its trail byte are one character two columns wide:
        // columns and bytes are the same.
        return static_cast<int>(text.size());
    }
    int columns = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length of the UTF-8 sequence. A stray continuation byte (0x80 to
        // 0xbf) falls through to 1, so the loop still moves on and counts it as one column.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
        // The shift leaves the payload bits of the lead byte: 0x1f for two bytes, 0x0f for three,
        // 0x07 for four. For 0xea 0xb0 0x80 the steps are 0x0a, then 0x2b0, then 0xac00, the first
        // Hangul syllable, which is two columns wide.
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        // The second condition stops at the end of a text cut off inside a character; what was
        // gathered so far still counts as one character.
        for (size_t k = 1; k < length && i + k < text.size(); ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        // Hangul letters, the East Asian blocks, Hangul syllables, compatibility ideographs and
        // the full-width forms take two columns. Every other character counts as one.
        const bool wide = (point >= 0x1100 && point <= 0x115f) || (point >= 0x2e80 && point <= 0xa4cf) ||
                          (point >= 0xac00 && point <= 0xd7a3) || (point >= 0xf900 && point <= 0xfaff) ||
                          (point >= 0xff00 && point <= 0xff60) || (point >= 0xffe0 && point <= 0xffe6);
        columns += wide ? 2 : 1;
        i += length;
    }
    return columns;
}

// Accepts "yes" in any mix of cases, with blanks or a line end around it. Anything else is a no,
// including "y" and an empty line, since this answer allows a step that cannot be undone.
bool IsYes(std::string_view answer) {
    while (!answer.empty() && (answer.front() == ' ' || answer.front() == '\t')) answer.remove_prefix(1);
    while (!answer.empty() && (answer.back() == ' ' || answer.back() == '\t' || answer.back() == '\r' ||
                               answer.back() == '\n'))
        answer.remove_suffix(1);
    if (answer.size() != 3) return false;
    const char* yes = "yes";
    // Setting bit 0x20 makes an ASCII capital small. For these three letters only the letter
    // itself, in either case, can produce the match, so no other byte slips through.
    for (size_t i = 0; i < 3; ++i)
        if ((answer[i] | 0x20) != yes[i]) return false;
    return true;
}

std::string ClockText(int hour, int minute, int second) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
    return text;
}

// A variable that is set but empty counts as not set, so only a non-empty value turns colour off.
// Output that does not go to a console gets no colour in any case.
bool UseColour(bool standardErrorIsConsole, std::optional<std::string_view> noColorValue) {
    return standardErrorIsConsole && !(noColorValue && !noColorValue->empty());
}

// Builds the line in two parts so that the caller can colour the word alone. The count given must
// already include this dongle. A good third dongle of ten reads "OK", six spaces, then "#3  3 of
// 10  14:05:07".
ResultLine FormatResult(Lang lang, const DongleOutcome& outcome, int provisioned, int wanted) {
    ResultLine line;
    line.word = Text(lang, outcome.ok ? Msg::WordOk : Msg::WordFailed);
    // Never negative, because WordColumn is the wider of the two words plus 2: six spaces after
    // OK, two after FAILED, so the number sign stands in the same column on both lines.
    std::string rest(static_cast<size_t>(WordColumn(lang) - Columns(line.word)), ' ');
    rest += '#';
    rest += std::to_string(outcome.sequence);
    rest += "  ";
    const std::string good = std::to_string(provisioned);
    // A wanted count of 0 or less means the series has no target, and only the good ones are
    // named. The temporary strings behind the views live until the end of this whole expression,
    // after Text has copied them.
    rest += wanted > 0 ? Text(lang, Msg::TallyOf, {good, std::to_string(wanted)}) : Text(lang, Msg::TallyOpen, {good});
    if (outcome.ok) {
        // The time of day matches a good line with the log; a failure's line
        // says what to do instead, and the end lists its time.
        if (!outcome.localTime.empty()) rest += "  " + outcome.localTime;
    } else {
        rest += "  ";
        // Block -1 leaves the block number out to keep the line short; Summary names it later.
        if (outcome.step) rest += StepWords(lang, *outcome.step, -1) + ", ";
        rest += Text(lang, Msg::PutAside);
    }
    line.rest = rest;
    return line;
}

// The second line, for verbose output: a value that was never obtained shows as "-", which keeps
// it apart from a real 0. It takes no language, and the reason is added as the outcome carries it,
// for a failure only.
std::string FormatDetails(const DongleOutcome& outcome) {
    std::string text = "    hid " + (outcome.hid ? Hex8(*outcome.hid) : std::string("-")) + "  uid " +
                       (outcome.uid ? std::to_string(*outcome.uid) : std::string("-")) + "  " +
                       (outcome.readOnly ? "ro" : "rw");
    if (!outcome.crcs.empty()) {
        text += "  crc32";
        for (const std::string& crc : outcome.crcs) text += " " + crc;
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "  %.1f s", outcome.seconds);
    text += seconds;
    if (!outcome.ok && !outcome.reason.empty()) text += "  " + outcome.reason;
    return text;
}

// The two texts number their parameters differently: the failures are {3} when there is a target
// and {2} when there is none, so the arguments have to change along with the key.
std::string FormatTitle(Lang lang, int provisioned, int wanted, int failed) {
    const std::string good = std::to_string(provisioned);
    const std::string bad = std::to_string(failed);
    if (wanted > 0) return Text(lang, Msg::Title, {good, std::to_string(wanted), bad});
    return Text(lang, Msg::TitleOpen, {good, bad});
}

Station::Station(StationConsole& console, const StationOptions& options) : console(console), options(options) {}

std::string Station::Say(Msg key, std::initializer_list<std::string_view> args) const {
    return Text(options.lang, key, args);
}

void Station::Tell(Msg key, std::initializer_list<std::string_view> args) { TellText(Say(key, args)); }

void Station::TellText(std::string_view text) {
    // A text of several lines goes out as several lines.
    size_t start = 0;
    // Each pass sends the part up to the next line break, so ConfirmReadOnly becomes two console
    // lines. The last part goes out even when it is empty: an empty text gives one blank line, and
    // a closing line break adds one.
    for (;;) {
        const size_t end = text.find('\n', start);
        const Piece piece{Colour::Plain, std::string(text.substr(start, end == std::string::npos ? end : end - start))};
        console.Line(std::span<const Piece>(&piece, 1));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// Records a finished dongle and shows it. The counters change first, because the result line and
// the title both print them; call it once per outcome, or the dongle is counted twice.
void Station::Result(const DongleOutcome& outcome) {
    if (outcome.ok) {
        ++provisioned;
    } else {
        ++failed;
        // Kept as a copy, since Summary needs the step, block, time and reason long after this
        // call.
        failures.push_back(outcome);
    }
    const ResultLine line = FormatResult(options.lang, outcome, provisioned, options.wanted);
    // Without the colour option both words are plain. Otherwise only the word OK or FAILED is
    // coloured and the rest of the line stays plain.
    const Colour colour = !options.colour ? Colour::Plain : outcome.ok ? Colour::Good : Colour::Bad;
    const Piece pieces[] = {{colour, line.word}, {Colour::Plain, line.rest}};
    console.Line(pieces);
    if (options.verbose) {
        const Piece details{Colour::Plain, FormatDetails(outcome)};
        console.Line(std::span<const Piece>(&details, 1));
    }
    ShowTitle();
    if (!outcome.ok && !options.quiet) console.Beep();
}

void Station::StopPressed() {
    // The message is given once per Station, however often this is called. Abandoning the dongle
    // on a later press is not done here.
    if (stopTold) return;
    stopTold = true;
    Tell(Msg::StopOnce);
}

// Takes the dongle with this sequence number off the list that Summary prints. A number that is
// not on the list changes nothing.
void Station::Mended(int sequence) {
    std::erase_if(failures, [sequence](const DongleOutcome& failure) { return failure.sequence == sequence; });
}

void Station::Summary() {
    // The views point into temporary strings that last until this statement ends, which is enough
    // because Tell has printed the line by then.
    Tell(Msg::Summary, {std::to_string(provisioned), std::to_string(failed)});
    if (failures.empty()) return;
    Tell(Msg::FailedListHeading);
    for (const DongleOutcome& failure : failures) {
        // Here the block is named too, as in "checking (block 2)". A missing step, like the
        // missing fields below, becomes "-" so that every position of the list line is filled.
        const std::string step = failure.step ? StepWords(options.lang, *failure.step, failure.block) : "-";
        Tell(Msg::FailedListLine, {std::to_string(failure.sequence), failure.hid ? Hex8(*failure.hid) : "-",
                                   failure.localTime.empty() ? "-" : failure.localTime, step,
                                   failure.reason.empty() ? "-" : failure.reason});
    }
}

void Station::ShowTitle() {
    console.Title(FormatTitle(options.lang, provisioned, options.wanted, failed));
}

// Returns a new message with the given key in front of the existing parts and leaves this one
// unchanged. The parts therefore run from the outermost to the innermost.
Words Words::Within(Msg key, std::vector<std::string> args) const {
    Words outer(key, std::move(args));
    outer.parts.insert(outer.parts.end(), parts.begin(), parts.end());
    return outer;
}

std::string Words::Text(Lang lang) const {
    std::string text;
    // Works from the innermost part outwards, handing each finished text to the next part as its
    // last argument. A TextNotAnsi reason within PlanBlock {"2"} becomes parameter {2} there,
    // giving "block 2: the text is not valid...", and RefusedFile then takes that whole text as
    // its own {2}. An outer key must therefore use its highest placeholder for the inner text.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        std::vector<std::string> args = part->args;
        // The innermost part has nothing inside it, so it gets no extra argument.
        if (part != parts.rbegin()) args.push_back(text);
        // The leading :: is needed because the member function of the same name hides the free
        // one.
        text = ::Text(lang, part->key, args);
    }
    return text;
}
