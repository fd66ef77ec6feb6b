/*
 * Runs GenerateUid, CheckUserId, ReadBlock and WriteBlock against a scripted dongle library and a
 * scripted dialog, and checks ParseUserId on its own. A test fills the dialog's edits, sets the
 * library results and calls an action, which first copies the edits into the state; both fakes
 * append what they are asked to do to one log owned by the fixture. The run tests compare that
 * whole log, so a step that is added, dropped or moved fails them. The buffer tests look at the
 * bytes that reach the library or come back into the state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dongle/DongleMessages.h"
#include "dongle/DongleOperations.h"

using ::testing::ElementsAreArray;

namespace {

using Log = std::vector<std::string>;

// The prefix keeps a message apart from a library call in the log. Expected logs are built with
// the same function.
std::string Box(const std::string& text) { return "Box: " + text; }

// Records every call, with scripted results, into a log shared with the dialog so
// that the order of library calls, exchanges and messages shows in one list.
class FakeDongle : public DongleCalls {
public:
    explicit FakeDongle(Log& log) : log(log) {}

    // The defaults describe a run that succeeds. Negative values stand for failure; findResult 0
    // means that no dongle was found, while openResult 0 is a valid handle.
    int32_t findResult = 1;
    int32_t openResult = 7;
    int32_t secondResult = 0;      // GenUid, Read or Write
    int32_t newUid = 305419896;
    std::string blockContent = "from dongle";   // what Read puts into the buffer
    std::set<DongleEntry> missing;

    std::string seedSeen;           // all 65 bytes handed to GenUid
    std::string blockSeen;          // all 513 bytes handed to Write
    bool readBufferZeroed = false;
    uint32_t openUidBits = 0;

    // Lets an action ask before it calls. It writes no log entry, so such queries do not show in
    // the expected calls.
    bool IsPresent(DongleEntry entry) const override { return missing.count(entry) == 0; }

    int32_t Find() override {
        Enter(DongleEntry::Find, "Find");
        return findResult;
    }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override {
        Enter(DongleEntry::Open, "Open(" + std::to_string(mode) + "," + std::to_string(uid) + ")");
        openUidBits = static_cast<uint32_t>(uid);
        *hid = 0x5a5a;
        // The handle the actions must pass on is this return value and not *hid: with openResult 7
        // the log has to show Close(7), whereas use of *hid would show Close(23130).
        return openResult;
    }
    int32_t Close(int32_t handle) override {
        Enter(DongleEntry::Close, "Close(" + std::to_string(handle) + ")");
        return -1;  // the actions must not look at it
    }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override {
        Enter(DongleEntry::GenUid,
              "GenUid(" + std::to_string(handle) + "," + std::to_string(protect) + ")");
        seedSeen.assign(seed65, kSeedBufferSize);
        // A negative result leaves the caller's variable untouched, so an action that showed a UID
        // after a failure would show whatever it had put there.
        if (secondResult >= 0) *uid = newUid;
        return secondResult;
    }
    int32_t Read(int32_t handle, int32_t block, char* buf513) override {
        Enter(DongleEntry::Read, "Read(" + std::to_string(handle) + "," + std::to_string(block) + ")");
        // Must run before the copy below, since it reports the state in which the action handed
        // the buffer over.
        readBufferZeroed = std::all_of(buf513, buf513 + kBlockBufferSize, [](char c) { return c == 0; });
        // Copies exactly the bytes of blockContent and adds no terminator. The content must not
        // exceed kBlockBufferSize, 513 bytes; the longest case fills the buffer to its last byte.
        if (secondResult >= 0) std::memcpy(buf513, blockContent.data(), blockContent.size());
        return secondResult;
    }
    int32_t Write(int32_t handle, int32_t block, char* buf513) override {
        Enter(DongleEntry::Write, "Write(" + std::to_string(handle) + "," + std::to_string(block) + ")");
        // The whole buffer is kept, past any zero byte: for "hello" that is 5 bytes of text and
        // 508 zeros.
        blockSeen.assign(buf513, kBlockBufferSize);
        return secondResult;
    }

private:
    // ADD_FAILURE records the error without leaving the function, so the call is still logged. The
    // message uses the text first, because the move into the log empties it.
    void Enter(DongleEntry entry, std::string call) {
        if (missing.count(entry)) ADD_FAILURE() << "called missing entry point: " << call;
        log.push_back(std::move(call));
    }
    Log& log;
};

// The three edits as the user left them; UpdateData moves them to and from the state.
class FakeDialog : public DongleDialog {
public:
    explicit FakeDialog(Log& log) : log(log) {}

    EditorState state;
    std::string seedEdit = "0123abcd";
    std::string userIdEdit = "42";
    std::string dataEdit = "hello";

    // true copies the edits into the state, false copies the state back into the edits. A change
    // an action makes to the state thus reaches the edits only through a Refresh. blockTexts is
    // not touched here, so a change in it comes from the action.
    bool UpdateData(bool saveAndValidate) override {
        if (saveAndValidate) {
            log.push_back("Save");
            state.seedText = seedEdit;
            state.userIdText = userIdEdit;
            state.dataText = dataEdit;
            return false;   // the actions go on whatever the exchange reports
        }
        log.push_back("Refresh");
        seedEdit = state.seedText;
        userIdEdit = state.userIdText;
        dataEdit = state.dataText;
        return true;
    }
    void ShowMessage(const std::string& text) override { log.push_back(Box(text)); }
    void FocusSeedEdit() override { log.push_back("Focus seed"); }
    void FocusUserIdEdit() override { log.push_back("Focus user ID"); }
    EditorState& State() override { return state; }

private:
    Log& log;
};

using Action = void (*)(DongleCalls&, DongleDialog&);

class DongleActionTest : public ::testing::Test {
protected:
    DongleActionTest() {
        // These two choices come back as arguments in the expected calls: protect mode 1 in
        // GenUid(7,1) and block 2 in Read(7,2) or Write(7,2).
        dialog.state.protectMode = ProtectMode::ReadOnly;
        dialog.state.currentBlock = 2;
    }
    // Declared before the fakes, which keep references to it: members are destroyed in reverse
    // order, so the log outlives both.
    Log log;
    FakeDongle dongle{log};
    FakeDialog dialog{log};
};

// One run of an action against scripted library results.
struct RunCase {
    // Has no default and must be given, since CaseName builds the test name from it; googletest
    // wants such names unique within a suite and without blanks or punctuation.
    const char* name;
    // The defaults describe a successful run, so a case lists only what differs. Designated
    // initializers must follow the order of these fields.
    std::string seedEdit = "0123abcd";
    std::string userIdEdit = "42";
    int32_t find = 1;
    int32_t open = 7;
    int32_t second = 0;
    Log calls;
};

// Shared fixture of the run tests. The aliases below give each action its own suite name, so a set
// of cases runs only with the test of the same name.
class DongleRun : public DongleActionTest,
                  public ::testing::WithParamInterface<RunCase> {
protected:
    void Run(Action action) {
        const RunCase& c = GetParam();
        // The edits are set and not the state, because the Save exchange at the start of an action
        // overwrites the state's texts.
        dialog.seedEdit = c.seedEdit;
        dialog.userIdEdit = c.userIdEdit;
        dongle.findResult = c.find;
        dongle.openResult = c.open;
        dongle.secondResult = c.second;
        action(dongle, dialog);
        EXPECT_THAT(log, ElementsAreArray(c.calls));
    }
};

std::string CaseName(const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; }
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// Contains the default newUid of FakeDongle in decimal; change both together.
const std::string kUidShown =
    "UID is 305419896.\nYou must plug out Rockey2 and re-plug to enable new uid.";

using GenerateUidRun = DongleRun;
TEST_P(GenerateUidRun, CallsAndMessages) {
    Run(GenerateUid);
    // Only a generated UID changes the user ID, and the edit shows it.
    const bool generated = GetParam().calls.back() == "Refresh";
    // The last expected call tells the cases apart, as GenerateUid refreshes the controls only
    // after success. In the failing cases the text stays what the edit held, such as 42.
    const std::string expected = generated ? "305419896" : GetParam().userIdEdit;
    EXPECT_EQ(dialog.state.userIdText, expected);
    EXPECT_EQ(dialog.userIdEdit, expected);
}
// A failing case ends the sequence at its step, and a dongle that was opened is closed before the
// message appears. Codes show the 32-bit value in hex: -0x1234 becomes ffffedcc and INT32_MIN
// becomes 80000000. Generated uses handle 0, which a test for a positive handle would take for a
// failure.
INSTANTIATE_TEST_SUITE_P(Steps, GenerateUidRun, ::testing::Values(
    RunCase{.name = "EmptySeed", .seedEdit = "",
            .calls = {"Save", Box(kSeedPromptMessage), "Focus seed"}},
    RunCase{.name = "FindFails", .find = -1,
            .calls = {"Save", "Find", Box("ERROR of find: ffffffff")}},
    RunCase{.name = "NoDongle", .find = 0,
            .calls = {"Save", "Find", Box("ERROR: Not found any rockey2")}},
    RunCase{.name = "OpenFails", .open = INT32_MIN,
            .calls = {"Save", "Find", "Open(0,0)", Box("ERROR: 80000000")}},
    RunCase{.name = "GenUidFails", .second = -0x1234,
            .calls = {"Save", "Find", "Open(0,0)", "GenUid(7,1)", "Close(7)", Box("ERROR: ffffedcc")}},
    RunCase{.name = "Generated", .open = 0,
            .calls = {"Save", "Find", "Open(0,0)", "GenUid(0,1)", "Close(0)", Box(kUidShown), "Refresh"}},
    // Any non-negative result is success, and a positive count means at least one.
    RunCase{.name = "PositiveResults", .find = 3, .second = 1,
            .calls = {"Save", "Find", "Open(0,0)", "GenUid(7,1)", "Close(7)", Box(kUidShown), "Refresh"}}),
    CaseName);

using CheckUserIdRun = DongleRun;
TEST_P(CheckUserIdRun, CallsAndMessages) { Run(CheckUserId); }
// The message comes before Close, whereas GenerateUid closes first. The ID shown is the parsed
// number and not the typed text: 99999999999 is clamped to 2147483647, and that value is both
// opened and reported.
INSTANTIATE_TEST_SUITE_P(Steps, CheckUserIdRun, ::testing::Values(
    RunCase{.name = "EmptyUserId", .userIdEdit = "",
            .calls = {"Save", Box(kUserIdPromptMessage), "Focus user ID"}},
    RunCase{.name = "FindFails", .find = -2,
            .calls = {"Save", "Find", Box("ERROR of find: fffffffe")}},
    RunCase{.name = "NoDongle", .find = 0,
            .calls = {"Save", "Find", Box("ERROR: Not found any rockey2")}},
    // Any open failure reads as an absent user ID; the code is not shown.
    RunCase{.name = "Absent", .open = -5,
            .calls = {"Save", "Find", "Open(1,42)", Box("User ID 42 does not exist.")}},
    RunCase{.name = "AbsentBeyondRange", .userIdEdit = "99999999999", .open = -1,
            .calls = {"Save", "Find", "Open(1,2147483647)", Box("User ID 2147483647 does not exist.")}},
    // Blanks are a text, not an empty one: they read as user ID 0.
    RunCase{.name = "BlanksReadAsZero", .userIdEdit = "  ", .open = -1,
            .calls = {"Save", "Find", "Open(1,0)", Box("User ID 0 does not exist.")}},
    RunCase{.name = "Exists", .open = 0,
            .calls = {"Save", "Find", "Open(1,42)", Box("User ID 42 exist already."), "Close(0)", "Refresh"}},
    RunCase{.name = "ExistsAmongSeveral", .find = 5, .open = 3,
            .calls = {"Save", "Find", "Open(1,42)", Box("User ID 42 exist already."), "Close(3)", "Refresh"}}),
    CaseName);

using ReadBlockRun = DongleRun;
TEST_P(ReadBlockRun, CallsAndMessages) { Run(ReadBlock); }
// An empty user ID gives no prompt here, unlike in CheckUserId; it is parsed as 0 and opened, as
// is "x12", which does not start with a digit. A failed read closes the dongle before its message.
INSTANTIATE_TEST_SUITE_P(Steps, ReadBlockRun, ::testing::Values(
    RunCase{.name = "FindFails", .find = -16,
            .calls = {"Save", "Find", Box("ERROR of find: fffffff0")}},
    RunCase{.name = "NoDongle", .find = 0,
            .calls = {"Save", "Find", Box("ERROR: Not found any rockey2")}},
    RunCase{.name = "OpenFails", .open = -1,
            .calls = {"Save", "Find", "Open(1,42)", Box("ERROR: ffffffff")}},
    RunCase{.name = "ReadFails", .second = -3,
            .calls = {"Save", "Find", "Open(1,42)", "Read(7,2)", "Close(7)", Box("ERROR: fffffffd")}},
    RunCase{.name = "EmptyUserIdOpensZero", .userIdEdit = "",
            .calls = {"Save", "Find", "Open(1,0)", "Read(7,2)", "Close(7)", "Refresh"}},
    RunCase{.name = "NoLeadingDigitsOpensZero", .userIdEdit = "x12",
            .calls = {"Save", "Find", "Open(1,0)", "Read(7,2)", "Close(7)", "Refresh"}},
    RunCase{.name = "Read", .open = 0,
            .calls = {"Save", "Find", "Open(1,42)", "Read(0,2)", "Close(0)", "Refresh"}},
    RunCase{.name = "PositiveResults", .find = 2, .second = 512,
            .calls = {"Save", "Find", "Open(1,42)", "Read(7,2)", "Close(7)", "Refresh"}}),
    CaseName);

using WriteBlockRun = DongleRun;
TEST_P(WriteBlockRun, CallsAndMessages) {
    Run(WriteBlock);
    const Log& calls = GetParam().calls;
    // Success is read from the expected log. The fake exchange leaves blockTexts alone, so "hello"
    // in entry 2, the fixture's current block, was put there by WriteBlock, and a failure at any
    // step must leave the entry empty.
    const bool written = std::find(calls.begin(), calls.end(), Box(kWriteOkMessage)) != calls.end();
    EXPECT_EQ(dialog.state.blockTexts[2], written ? "hello" : "");
}
INSTANTIATE_TEST_SUITE_P(Steps, WriteBlockRun, ::testing::Values(
    RunCase{.name = "FindFails", .find = -1,
            .calls = {"Save", "Find", Box("ERROR of find: ffffffff")}},
    RunCase{.name = "NoDongle", .find = 0,
            .calls = {"Save", "Find", Box("ERROR: Not found any rockey2")}},
    RunCase{.name = "OpenFails", .open = -7,
            .calls = {"Save", "Find", "Open(1,42)", Box("ERROR: fffffff9")}},
    // A failed write is reported before the dongle is closed.
    RunCase{.name = "WriteFails", .second = -2,
            .calls = {"Save", "Find", "Open(1,42)", "Write(7,2)", Box("ERROR: fffffffe"), "Close(7)"}},
    RunCase{.name = "EmptyUserIdOpensZero", .userIdEdit = "",
            .calls = {"Save", "Find", "Open(1,0)", "Write(7,2)", Box(kWriteOkMessage), "Close(7)"}},
    // The dongle stays open while "Write OK" is up, and the controls are not refreshed.
    RunCase{.name = "Written",
            .calls = {"Save", "Find", "Open(1,42)", "Write(7,2)", Box(kWriteOkMessage), "Close(7)"}},
    RunCase{.name = "PositiveResults", .find = 2, .open = 0, .second = 512,
            .calls = {"Save", "Find", "Open(1,42)", "Write(0,2)", Box(kWriteOkMessage), "Close(0)"}}),
    CaseName);

// After a failed binding: the action never calls a missing entry point, and says
// that the library is not usable. Entry points it never calls may be missing.
struct MissingCase {
    const char* name;
    Action action;
    std::set<DongleEntry> needs;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class MissingEntry : public DongleActionTest,
                     public ::testing::WithParamInterface<MissingCase> {};

// Takes away one entry point at a time. A needed one, even Close, which is used last, must be
// noticed before Find runs, so that no dongle is opened that could not be closed.
TEST_P(MissingEntry, StopsBeforeTheLibraryOnlyForEntriesItNeeds) {
    for (DongleEntry entry : {DongleEntry::Find, DongleEntry::Open, DongleEntry::Close,
                              DongleEntry::GenUid, DongleEntry::Read, DongleEntry::Write}) {
        SCOPED_TRACE(static_cast<int>(entry));
        // The fixture lives through the whole loop, so the previous entry's log has to go. The
        // edits carry over, but seed and user ID stay non-empty, which keeps the prompts out.
        log.clear();
        dongle.missing = {entry};
        GetParam().action(dongle, dialog);
        if (GetParam().needs.count(entry)) {
            EXPECT_THAT(log, ElementsAreArray(Log{"Save", Box(kLibraryInvalidMessage)}));
        } else {
            ASSERT_GE(log.size(), 2u);
            EXPECT_EQ(log[1], "Find");
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Actions, MissingEntry, ::testing::Values(
    MissingCase{"GenerateUid", GenerateUid,
                {DongleEntry::Find, DongleEntry::Open, DongleEntry::GenUid, DongleEntry::Close}},
    MissingCase{"CheckUserId", CheckUserId, {DongleEntry::Find, DongleEntry::Open, DongleEntry::Close}},
    MissingCase{"ReadBlock", ReadBlock,
                {DongleEntry::Find, DongleEntry::Open, DongleEntry::Read, DongleEntry::Close}},
    MissingCase{"WriteBlock", WriteBlock,
                {DongleEntry::Find, DongleEntry::Open, DongleEntry::Write, DongleEntry::Close}}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty-text prompt needs no library, so it comes first even when none is bound.
TEST_F(DongleActionTest, EmptyTextPromptComesBeforeTheLibraryTest) {
    dongle.missing = {DongleEntry::Find, DongleEntry::Open, DongleEntry::Close,
                      DongleEntry::GenUid, DongleEntry::Read, DongleEntry::Write};
    dialog.seedEdit = "";
    dialog.userIdEdit = "";
    GenerateUid(dongle, dialog);
    CheckUserId(dongle, dialog);
    EXPECT_THAT(log, ElementsAreArray(Log{"Save", Box(kSeedPromptMessage), "Focus seed",
                                          "Save", Box(kUserIdPromptMessage), "Focus user ID"}));
}

// A generated UID has to work as input afterwards: -2 is shown in decimal, refreshed into the
// edit, parsed again by CheckUserId and passed to Open with the same 32 bits.
TEST_F(DongleActionTest, NegativeUidRoundTripsThroughTheUserIdText) {
    dongle.newUid = -2;
    GenerateUid(dongle, dialog);
    // Entries 0 to 4 are Save, Find, Open, GenUid and Close.
    EXPECT_EQ(log[5], Box("UID is -2.\nYou must plug out Rockey2 and re-plug to enable new uid."));
    EXPECT_EQ(dialog.state.userIdText, "-2");
    EXPECT_EQ(dialog.userIdEdit, "-2");

    log.clear();
    CheckUserId(dongle, dialog);
    EXPECT_EQ(dongle.openUidBits, 0xFFFFFFFEu);
    EXPECT_EQ(log.at(3), Box("User ID -2 exist already."));
}

struct SeedCase {
    const char* name;
    std::string seed;
};

void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class SeedBuffer : public DongleActionTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(SeedBuffer, HoldsTheSeedThenZerosWithTheLastByteZero) {
    dialog.seedEdit = GetParam().seed;
    GenerateUid(dongle, dialog);
    // At most 64 bytes of seed, then zeros up to 65: "abc" is followed by 62 zeros, and 70 letters
    // are cut to 64 with one zero behind them.
    std::string expected = GetParam().seed.substr(0, 64);
    expected.resize(kSeedBufferSize, '\0');
    EXPECT_EQ(dongle.seedSeen, expected);
}
INSTANTIATE_TEST_SUITE_P(Seeds, SeedBuffer, ::testing::Values(
    SeedCase{"Short", "abc"},
    SeedCase{"Full64", std::string(32, 'a') + std::string(32, 'b')},
    // Hangul in code page 949: two bytes a syllable, 32 of them fill the buffer.
    SeedCase{"Full64Hangul", [] { std::string s; for (int i = 0; i < 32; ++i) s += "\xc7\xd1"; return s; }()},
    // Only an exchange that reported an over-long text lets one through; it is cut.
    SeedCase{"OverLongIsCut", std::string(70, 'q')}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlockCase {
    const char* name;
    std::string content;   // block side: what the dongle holds / what reaches the buffer
    std::string text;      // text side: dataText after a read / before a write
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ReadBuffer : public DongleActionTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ReadBuffer, TextEndsAtTheFirstZeroByte) {
    // Must be replaced even when the text read is empty, as in FirstByteZero; finding it
    // afterwards would show that the action skipped the store.
    dialog.state.blockTexts[2] = "stale";
    dongle.blockContent = GetParam().content;
    ReadBlock(dongle, dialog);
    EXPECT_TRUE(dongle.readBufferZeroed);
    EXPECT_EQ(dialog.state.dataText, GetParam().text);
    EXPECT_EQ(dialog.state.blockTexts[2], GetParam().text);
    EXPECT_EQ(dialog.dataEdit, GetParam().text);
}
// The explicit lengths matter: built from the plain literal, "AB\0CD" would end at its zero byte
// and be just "AB". With 512 bytes of content, the zero that ends the text is the one already in
// the buffer.
INSTANTIATE_TEST_SUITE_P(Blocks, ReadBuffer, ::testing::Values(
    BlockCase{"FirstByteZero", std::string("\0junk", 5), ""},
    BlockCase{"StopsAtZero", std::string("AB\0CD", 5), "AB"},
    BlockCase{"NoZeroByteIs512", std::string(512, 'x'), std::string(512, 'x')},
    // A library that also fills the final byte still yields 512 bytes of text.
    BlockCase{"FinalByteIsNeverText", std::string(513, 'y'), std::string(512, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

class WriteBuffer : public DongleActionTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(WriteBuffer, HoldsTheTextThenZerosWithTheLastByteZero) {
    dialog.dataEdit = GetParam().text;
    WriteBlock(dongle, dialog);
    std::string expected = GetParam().content;
    expected.resize(kBlockBufferSize, '\0');
    EXPECT_EQ(dongle.blockSeen, expected);
    // The block's own copy keeps the whole text: in OverLongIsCut it has 513 bytes although only
    // 512 reached the dongle.
    EXPECT_EQ(dialog.state.blockTexts[2], GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(Blocks, WriteBuffer, ::testing::Values(
    BlockCase{"EmptySends512Zeros", "", ""},
    BlockCase{"Short", "hello", "hello"},
    BlockCase{"Full512", std::string(512, 'z'), std::string(512, 'z')},
    // A 513-byte text can come from a configuration file; only 512 bytes fit a block.
    BlockCase{"OverLongIsCut", std::string(512, 'w'), std::string(513, 'w')},
    // Cut at a byte, as the text came, even inside a double-byte character.
    BlockCase{"OverLongCutsAtAByte", std::string(511, 'w') + "\xb0", std::string(511, 'w') + "\xb0\xa1"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UserIdCase {
    const char* name;
    const char* text;
    int32_t value;
};

void PrintTo(const UserIdCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class UserIdValue : public ::testing::TestWithParam<UserIdCase> {};

TEST_P(UserIdValue, ReadsLikeAtoiClampedTo32Bits) {
    EXPECT_EQ(ParseUserId(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}
// Parsing skips leading white space, takes one sign and then digits, and stops at the first other
// byte; without digits the value is 0. Clamping goes by value and not by length: the long run of
// zeros still gives 42, while 2147483648 gives INT32_MAX. The literal in HangulFirst is split
// because a hex escape would take in the 5 as another digit.
INSTANTIATE_TEST_SUITE_P(Texts, UserIdValue, ::testing::Values(
    UserIdCase{"Empty", "", 0},
    UserIdCase{"Letters", "abc", 0},
    UserIdCase{"HangulFirst", "\xb0\xa1" "5", 0},          // a Hangul lead byte is no white space
    UserIdCase{"DigitsThenLetters", "12abc", 12},
    UserIdCase{"BlankInside", "4 2", 4},
    UserIdCase{"LeadingWhiteSpace", " \t\n\v\f\r7", 7},
    UserIdCase{"Plus", "+5", 5},
    UserIdCase{"Minus", "-5", -5},
    UserIdCase{"LeadingZeros", "  -0012", -12},
    UserIdCase{"PlusAlone", "+", 0},
    UserIdCase{"MinusAlone", "-", 0},
    UserIdCase{"TwoSigns", "--5", 0},
    UserIdCase{"BlankAfterSign", "- 5", 0},
    UserIdCase{"Max", "2147483647", INT32_MAX},
    UserIdCase{"AboveMax", "2147483648", INT32_MAX},
    UserIdCase{"Min", "-2147483648", INT32_MIN},
    UserIdCase{"BelowMin", "-2147483649", INT32_MIN},
    UserIdCase{"FarAboveMax", "99999999999999999999999999", INT32_MAX},
    UserIdCase{"FarBelowMin", "-99999999999999999999999999", INT32_MIN},
    UserIdCase{"ManyZeros", "0000000000000000000000042", 42}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
