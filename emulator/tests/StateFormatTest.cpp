#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "emulator/core/State.h"

namespace rk2emu {
namespace {

int32_t UidOf(const char* text) {
    uint8_t seed[kSeedSize + 1] = {};
    std::memcpy(seed, text, std::strlen(text));
    return UidFromSeed(seed);
}

// The documented values: a vendor's script may rely on them.
TEST(UidFromSeed, KnownAnswers) {
    EXPECT_EQ(UidOf(""), -1054618578);
    EXPECT_EQ(UidOf("veltor"), 755785572);
    EXPECT_EQ(UidOf("batsoxo"), -2);
}

TEST(UidFromSeed, EveryOneOfTheSixtyFourBytesCounts) {
    uint8_t seed[kSeedSize + 1] = {};
    const int32_t zero = UidFromSeed(seed);
    for (size_t i = 0; i < kSeedSize; ++i) {
        seed[i] = 1;
        EXPECT_NE(UidFromSeed(seed), zero) << i;
        seed[i] = 0;
    }
    seed[kSeedSize] = 0x55;  // the 65th byte is not part of the seed
    EXPECT_EQ(UidFromSeed(seed), zero);
}

// With the protect flag: 0 keeps the seed's UID, 1 gives another, never 0.
TEST(UidFromSeedAndProtect, ReadOnlyGetsAUidOfItsOwn) {
    const std::pair<const char*, int32_t> readOnly[] = {
        {"", 342309341}, {"veltor", -1164532999}, {"batsoxo", 460942500}};
    for (const auto& [text, uid] : readOnly) {
        uint8_t seed[kSeedSize + 1] = {};
        std::memcpy(seed, text, std::strlen(text));
        EXPECT_EQ(UidFromSeedAndProtect(seed, 0), UidOf(text)) << text;
        EXPECT_EQ(UidFromSeedAndProtect(seed, 1), uid) << text;
    }
    // The one seed hash whose read-only state would be 0 (the seed hash is 1):
    // the flag byte is taken once more.
    std::vector<uint8_t> rare;
    ASSERT_TRUE(FromHex("726561642d6f6e6c792032" + std::string(98, '0') + "1c5a98c9", rare));
    ASSERT_EQ(rare.size(), kSeedSize);
    EXPECT_EQ(UidFromSeed(rare.data()), 1364076727);
    EXPECT_EQ(UidFromSeedAndProtect(rare.data(), 1), -1585187909);
    // Seeds one byte apart: the two flags never meet, and the read-only UID is never 0.
    uint8_t seed[kSeedSize + 1] = {};
    for (size_t i = 0; i < kSeedSize; ++i) {
        for (int value : {1, 0x80, 0xff}) {
            seed[i] = static_cast<uint8_t>(value);
            const int32_t written = UidFromSeedAndProtect(seed, 0), locked = UidFromSeedAndProtect(seed, 1);
            EXPECT_NE(written, locked) << i;
            EXPECT_NE(locked, 0) << i;
        }
        seed[i] = 0;
    }
}

State Sample() {
    State s;
    s.immediateUid = true;
    s.openFills = OpenFills::Random;
    s.handles = Handles::FromZero;
    s.success = Success::Positive;
    s.findCount = FindCount::One;
    s.uidFrom = UidFrom::SeedAndProtect;
    s.injections[static_cast<int>(Entry::Find)] = Injection{0, 3};
    s.injections[static_cast<int>(Entry::Write)] = Injection{-7, 0};
    Dongle& a = s.AddDongle();
    a.uid = -2;
    a.pendingUid = INT32_MIN;
    a.isProtected = true;
    a.plugCount = 4;
    a.blocks[0].fill(0xFF);          // no zero byte at all
    a.blocks[4][511] = 0x01;         // only the last byte set
    Dongle& b = s.AddDongle(0xFFFFFFFF);
    b.attached = false;
    const char text[] = "\xb0\xa1 text";
    std::memcpy(b.blocks[2].data(), text, sizeof text - 1);
    return s;
}

TEST(StateFormat, RoundTripsEveryField) {
    const State original = Sample();
    State parsed;
    auto error = ParseState(FormatState(original), parsed);
    ASSERT_FALSE(error) << error->line << ": " << error->message;
    EXPECT_EQ(parsed, original);
}

TEST(StateFormat, AcceptsCrLfCommentsAndBlankLines) {
    std::string text = FormatState(Sample());
    std::string crlf;
    for (char c : text) {
        if (c == '\n') crlf += "\r\n\r\n# note\r\n";
        else crlf += c;
    }
    State parsed;
    EXPECT_FALSE(ParseState(crlf, parsed));
    EXPECT_EQ(parsed, Sample());
}

TEST(StateFormat, WritesEveryOptionAndReadsAFileWithoutThem) {
    const std::string text = FormatState(State{});
    EXPECT_NE(text.find("\nimmediate-uid no\nopen-fills hid\nhandles tagged\nsuccess zero\nfind-count exact\n"
                        "uid-from seed\n"),
              std::string::npos)
        << text;
    // A file from before the library choices existed loads with their defaults.
    State parsed = Sample();
    ASSERT_FALSE(ParseState("rk2emu-state 1\nimmediate-uid yes\nend\n", parsed));
    State expected;
    expected.immediateUid = true;
    EXPECT_EQ(parsed, expected);
    ASSERT_FALSE(ParseState("rk2emu-state 1\nuid-from seed-and-protect\nfind-count one\nsuccess positive\nend\n",
                            parsed));
    EXPECT_EQ(parsed.uidFrom, UidFrom::SeedAndProtect);
    EXPECT_EQ(parsed.findCount, FindCount::One);
    EXPECT_EQ(parsed.success, Success::Positive);
    EXPECT_EQ(parsed.openFills, OpenFills::Hid);
}

// A write cut short anywhere must never read as a valid (smaller) state.
TEST(StateFormat, RejectsEveryTruncation) {
    const std::string text = FormatState(Sample());
    for (size_t len = 0; len < text.size(); ++len) {
        State parsed = State::Factory();
        ASSERT_TRUE(ParseState(std::string_view(text).substr(0, len), parsed)) << "prefix of " << len << " bytes parsed";
        ASSERT_EQ(parsed, State::Factory()) << "a failed parse changed its output";
    }
}

struct BadCase {
    const char* what;
    std::string text;
    int line;
    const char* message;  // a part of the message
};

std::string Valid(const std::string& dongleBody, const std::string& top = "") {
    return "rk2emu-state 1\n" + top + "dongle 2b000001\n" + dongleBody + "end\n";
}

const std::string kFields =
    "attached yes\nplug-count 1\nuid 0\npending-uid none\nprotected no\nblock 0\nblock 1\nblock 2\nblock 3\nblock 4\n";

class StateFormatBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(StateFormatBad, SaysWhatAndWhere) {
    State parsed;
    auto error = ParseState(GetParam().text, parsed);
    ASSERT_TRUE(error) << GetParam().what;
    EXPECT_EQ(error->line, GetParam().line) << error->message;
    EXPECT_NE(error->message.find(GetParam().message), std::string::npos) << error->message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StateFormatBad,
    ::testing::Values(
        BadCase{"empty", "", 0, "empty file"},
        BadCase{"other file", "[ROCKEY2]\nValue=00\n", 1, "not an rk2emu state file"},
        BadCase{"newer format", "rk2emu-state 2\nend\n", 1, "unsupported format version"},
        BadCase{"no end", "rk2emu-state 1\nimmediate-uid no\n", 2, "without its closing \"end\""},
        BadCase{"end without line break", "rk2emu-state 1\nend", 2, "cut short"},
        BadCase{"text after end", "rk2emu-state 1\nend\nuid 1\n", 3, "after the closing"},
        BadCase{"unknown key", "rk2emu-state 1\ncolour blue\nend\n", 2, "unknown key \"colour\""},
        BadCase{"unknown dongle key", Valid(kFields + "colour blue\n"), 13, "unknown dongle key"},
        BadCase{"missing field", Valid("attached yes\nplug-count 1\nuid 0\npending-uid none\nprotected no\nblock 0\nblock 1\nblock 2\nblock 4\n"), 2, "\"block 3\""},
        BadCase{"repeated field", Valid("uid 1\n" + kFields), 6, "given twice"},
        BadCase{"uid out of range", Valid("uid 2147483648\n" + kFields.substr(0, 0)), 3, "32-bit"},
        BadCase{"odd hex", Valid("attached yes\nplug-count 1\nuid 0\npending-uid none\nprotected no\nblock 0 abc\nblock 1\nblock 2\nblock 3\nblock 4\n"), 8, "hex"},
        BadCase{"block too long", Valid("attached yes\nplug-count 1\nuid 0\npending-uid none\nprotected no\nblock 0 " + std::string(1026, 'a') + "\nblock 1\nblock 2\nblock 3\nblock 4\n"), 8, "at most 1024"},
        BadCase{"block 5", Valid("block 5\n" + kFields), 3, "index 0 to 4"},
        BadCase{"bad flag", Valid("attached maybe\n" + kFields), 3, "yes or no"},
        BadCase{"duplicate hid", "rk2emu-state 1\ndongle 1\n" + kFields + "dongle 00000001\n" + kFields + "end\n", 13, "used twice"},
        BadCase{"positive injection", "rk2emu-state 1\ninject RY2_Read 5 always\nend\n", 2, "must be negative"},
        BadCase{"zero for open", "rk2emu-state 1\ninject RY2_Open 0 always\nend\n", 2, "must be negative"},
        BadCase{"zero count", "rk2emu-state 1\ninject RY2_Find 0 0\nend\n", 2, "count"},
        BadCase{"unknown entry", "rk2emu-state 1\ninject RY2_Format -1 always\nend\n", 2, "unknown entry point"},
        BadCase{"unknown option value", "rk2emu-state 1\nopen-fills serial\nend\n", 2, "open-fills takes hid, zero or random"},
        BadCase{"option without value", "rk2emu-state 1\nhandles\nend\n", 2, "handles takes tagged or from-zero"},
        BadCase{"uid-from unknown value", "rk2emu-state 1\nuid-from protect\nend\n", 2,
                "uid-from takes seed or seed-and-protect"},
        BadCase{"option twice", "rk2emu-state 1\nsuccess zero\nsuccess positive\nend\n", 3, "success given twice"},
        BadCase{"immediate-uid twice", "rk2emu-state 1\nimmediate-uid no\nimmediate-uid no\nend\n", 3, "given twice"},
        BadCase{"zero byte", std::string("rk2emu-state 1\nimmediate-uid no\0\nend\n", 35), 2, "zero byte"}),
    // The row's words as its name: "no end" runs as no_end.
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(State, NextHidSkipsTakenIds) {
    State s;
    EXPECT_EQ(s.AddDongle().hid, kFirstHid);
    s.AddDongle(0x30000000);
    EXPECT_EQ(s.AddDongle().hid, 0x30000001u);
    s.AddDongle(0xFFFFFFFF);
    uint32_t wrapped = s.AddDongle().hid;
    EXPECT_EQ(std::count_if(s.dongles.begin(), s.dongles.end(), [&](const Dongle& d) { return d.hid == wrapped; }), 1);
}

}  // namespace
}  // namespace rk2emu
