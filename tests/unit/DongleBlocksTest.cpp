// The block rules both front ends share: buffers from texts (the one cut rule),
// texts from buffers, a block read back and compared, failure codes, the answer
// of Find and the protect mode's names; and the two user ID readers side by side.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "dongle/DongleBlocks.h"
#include "dongle/UserIds.h"

namespace {

std::string Hangul(int syllables) {
    std::string s;
    for (int i = 0; i < syllables; ++i) s += "\xb0\xa1";
    return s;
}

// ---- the cut rule -----------------------------------------------------------------

struct CutCase {
    const char* name;
    std::string text;
    std::string stored;  // the data bytes that reach the buffer
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class BlockBufferCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(BlockBufferCut, HoldsTheBytesThatFitThenZerosAndAlwaysEndsInZero) {
    const BlockBuffer buffer = BlockBufferFor(GetParam().text);
    std::string expected = GetParam().stored;
    expected.resize(kBlockBufferSize, '\0');
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BlockBufferCut,
    ::testing::Values(
        CutCase{"Empty", "", ""},
        CutCase{"Full", std::string(512, 'z'), std::string(512, 'z')},
        CutCase{"HangulFull", Hangul(256), Hangul(256)},
        // A foreign file's 513-byte block text: the first 512 bytes, cut at a
        // byte even where that splits a double-byte character.
        CutCase{"OverLong", std::string(513, 'w'), std::string(512, 'w')},
        CutCase{"OverLongSplitsACharacter", std::string("x") + Hangul(256), std::string("x") + Hangul(255) + "\xb0"}),
    [](const auto& info) { return info.param.name; });

TEST(SeedBuffer, HoldsAtMost64BytesAndItsLastByteIsZero) {
    const SeedBuffer seed = SeedBufferFor(std::string(70, 'q'));
    EXPECT_EQ(std::string(seed.data(), 64), std::string(64, 'q'));
    EXPECT_EQ(seed[64], '\0');
    const SeedBuffer hangul = SeedBufferFor(std::string("a") + Hangul(32));
    EXPECT_EQ(std::string(hangul.data(), 64), std::string("a") + Hangul(31) + "\xb0");
}

TEST(BlockText, EndsAtTheFirstZeroByteAndNeverTakesTheBuffersLastByte) {
    BlockBuffer buffer{};
    std::memcpy(buffer.data(), "AB\0CD", 5);
    EXPECT_EQ(BlockText(buffer.data()), "AB");
    buffer.fill('y');
    EXPECT_EQ(BlockText(buffer.data()), std::string(512, 'y'));
    BlockBytes bytes{};
    EXPECT_EQ(BlockText(bytes), "");
}

TEST(BlockFromText, CountsBytesAndRefusesRatherThanCuts) {
    std::string reason;
    EXPECT_TRUE(BlockFromText(Hangul(256), reason));
    EXPECT_FALSE(BlockFromText(Hangul(257), reason));
    EXPECT_NE(reason.find("514 bytes"), std::string::npos) << reason;
    EXPECT_FALSE(BlockFromText(std::string("a\0b", 3), reason));
    EXPECT_NE(reason.find("zero byte"), std::string::npos) << reason;
    const std::optional<BlockBytes> block = BlockFromText("ab", reason);
    ASSERT_TRUE(block);
    EXPECT_EQ(BlockText(*block), "ab");
    EXPECT_EQ((*block)[kBlockBytes - 1], '\0');
}

// No text shown on one line can break it, forge another or reach the console
// as an escape sequence.
TEST(OneLine, WritesEveryControlByteAsAnEscapeAndKeepsTheRest) {
    EXPECT_EQ(OneLine("a\\b\r\n\t"), "a\\\\b\\r\\n\\t");
    EXPECT_EQ(OneLine(std::string("\x1b[2J\x7f\0", 6)), "\\x1b[2J\\x7f\\x00");
    EXPECT_EQ(OneLine("\xb0\xa1 ok"), "\xb0\xa1 ok");  // code page 949 bytes stay
}

// ---- read back and compare -----------------------------------------------------------

// Blocks to read, with a failure code for a block whose read fails.
class BlockStore : public DongleCalls {
public:
    std::array<BlockBytes, kBlockCount> blocks{};
    std::map<int, int32_t> failing;
    int32_t success = 512;  // any non-negative result is success
    std::vector<int> reads;

    bool IsPresent(DongleEntry) const override { return true; }
    int32_t Find() override { return 1; }
    int32_t Open(int32_t, int32_t, int32_t*) override { return 0; }
    int32_t Close(int32_t) override { return 0; }
    int32_t GenUid(int32_t, int32_t*, char*, int32_t) override { return 0; }
    int32_t Read(int32_t handle, int32_t block, char* buf513) override {
        EXPECT_EQ(handle, 0);
        reads.push_back(block);
        if (failing.count(block)) return failing[block];
        std::memcpy(buf513, blocks[block].data(), kBlockBytes);
        return success;
    }
    int32_t Write(int32_t, int32_t, char*) override { return 0; }
};

TEST(ReadAndCompare, NamesTheFirstBlockThatFailsOrDiffers) {
    BlockStore store;
    std::array<BlockBytes, kBlockCount> expected{};
    for (int block = 0; block < kBlockCount; ++block) expected[block].fill(static_cast<char>('a' + block));
    store.blocks = expected;
    EXPECT_FALSE(ReadAndCompareBlocks(store, 0, expected));
    EXPECT_EQ(store.reads, (std::vector<int>{0, 1, 2, 3, 4}));

    store.blocks[3][100] = '!';
    std::optional<BlockMismatch> mismatch = ReadAndCompareBlocks(store, 0, expected);
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->block, 3);
    EXPECT_EQ(mismatch->byte, 100u);
    EXPECT_FALSE(mismatch->code);

    store.failing[1] = -7;
    store.reads.clear();
    mismatch = ReadAndCompareBlocks(store, 0, expected);
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->block, 1);
    EXPECT_EQ(mismatch->code, -7);
    EXPECT_FALSE(mismatch->byte);
    EXPECT_EQ(store.reads, (std::vector<int>{0, 1}));

    EXPECT_FALSE(ReadAndCompare(store, 0, 4, expected[4]));
}

// ---- codes, Find, protect mode -----------------------------------------------------------

TEST(CodeHex, EightLowerCaseDigitsOfTheTwosComplement) {
    EXPECT_EQ(CodeHex(-1), "ffffffff");
    EXPECT_EQ(CodeHex(-301989855), "ee000021");
    EXPECT_EQ(CodeHex(INT32_MIN), "80000000");
    EXPECT_EQ(CodeHex(0x2b000001), "2b000001");
}

TEST(AskAttached, AnyPositiveCountIsSomeAndANegativeOneAFailure) {
    struct Counting : BlockStore {
        int32_t count = 0;
        int32_t Find() override { return count; }
    } library;
    const std::pair<int32_t, Attached> cases[] = {
        {0, Attached::None}, {1, Attached::Some}, {2, Attached::Some}, {INT32_MAX, Attached::Some},
        {-1, Attached::FindFailed}, {INT32_MIN, Attached::FindFailed}};
    for (const auto& [count, attached] : cases) {
        library.count = count;
        const FindAnswer answer = AskAttached(library);
        EXPECT_EQ(answer.attached, attached) << count;
        EXPECT_EQ(answer.result, count);
    }
}

TEST(ProtectModeNames, RoundTripAndNothingElse) {
    for (ProtectMode mode : {ProtectMode::ReadWrite, ProtectMode::ReadOnly})
        EXPECT_EQ(ParseProtectMode(ProtectModeName(mode)), mode);
    EXPECT_STREQ(ProtectModeName(ProtectMode::ReadOnly), "ro");
    EXPECT_EQ(ProtectFlag(ProtectMode::ReadWrite), 0);
    EXPECT_EQ(ProtectFlag(ProtectMode::ReadOnly), 1);
    for (const char* other : {"", "RW", "r", "ro ", "read-only"}) EXPECT_FALSE(ParseProtectMode(other)) << other;
}

// ---- the two user ID readers ------------------------------------------------------------

// The window's edit reads what it can; the tool's argument is all number or
// refused. Each row is one text through both.
struct UserIdCase {
    const char* text;
    int32_t window;
    std::optional<int32_t> tool;
};

TEST(UserIdReaders, TheWindowClampsWhereTheToolRefuses) {
    const UserIdCase cases[] = {
        {"42", 42, 42},
        {"-2", -2, -2},
        {"+7", 7, 7},
        {"2147483647", INT32_MAX, INT32_MAX},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"12abc", 12, std::nullopt},
        {" 1", 1, std::nullopt},
        {"", 0, std::nullopt},
        {"-", 0, std::nullopt},
        {"2147483648", INT32_MAX, std::nullopt},
        {"-2147483649", INT32_MIN, std::nullopt},
        {"99999999999999999999", INT32_MAX, std::nullopt},
    };
    for (const UserIdCase& c : cases) {
        EXPECT_EQ(ParseUserId(c.text), c.window) << '"' << c.text << '"';
        EXPECT_EQ(ParseUserIdArgument(c.text), c.tool) << '"' << c.text << '"';
    }
}

}  // namespace
