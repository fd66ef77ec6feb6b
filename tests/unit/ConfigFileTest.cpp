/*
 * Checks the way from an editor state to a fixed-size record, from there to a line of hexadecimal
 * digits and on to an INI text, and the way back. The layout tests work between state and record,
 * the value tests between record and digits, and the file tests look for the digits under the
 * section and key that hold them. Most cases sit in tables that feed parameterised tests. The
 * replaced operator new counts for the whole program, so the memory test takes the difference of
 * two readings around one call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "IniConfigFile.h"
#include "editor/ConfigFile.h"

// Every allocation of this test program is counted, so that a test can tell how
// much memory a call took without timing or sampling anything. (The compiler takes
// the pairing of these with malloc and free for a mismatch.)
std::atomic<std::size_t> gAllocatedBytes{0};

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// A size of zero is raised to one because malloc(0) may return null, which operator new must not
// do.
void* operator new(std::size_t size) {
    gAllocatedBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from malloc must go back through free, in the sized form too, since the compiler may call
// either. Nothing is subtracted, so the counter is a running total and not the memory in use.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::string Zeros(std::size_t n) { return std::string(n, '0'); }

bool SameBytes(const ConfigRecord& a, const ConfigRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A record whose bytes are all different from their neighbours, with a checksum
// that is not zero, so a misplaced or miscounted digit shows.
ConfigRecord PatternRecord() {
    ConfigRecord record;
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    // Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17, up to 255 at byte 36, then 6 at byte 37.
    // As 7 is odd, the pattern repeats only after 256 bytes.
    for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    return record;
}

// Serves as the target of a fill or decode: a byte the call fails to write stays 0xFF and shows,
// where a zeroed target would hide it.
ConfigRecord GarbageRecord() {
    ConfigRecord record;
    std::memset(&record, 0xFF, sizeof record);
    return record;
}

}  // namespace

// ---- record layout -------------------------------------------------------------

TEST(ConfigFileLayout, EmptyStateGivesAllZeroDigitsWhateverTheRecordHeldBefore) {
    EditorState state;
    ConfigRecord record = GarbageRecord();
    FillRecordFromState(state, record);
    // At two digits a byte this is 2694 bytes: 64 for the seed, 64 for the user ID, five blocks of
    // 513 and one for the checksum.
    EXPECT_EQ(EncodeValue(record), Zeros(5388));
}

TEST(ConfigFileLayout, LetterInBlockZeroLandsAfterSeedAndUserIdFields) {
    EditorState state;
    state.blockTexts[0] = "A";
    FillRecordFromState(state, state.record);
    // Block 0 starts at byte 128, which is digit 256. The letter's 0x41 is the only byte that is
    // not zero, so the checksum in the last two digits is 41 as well.
    EXPECT_EQ(EncodeValue(state.record), Zeros(256) + "41" + Zeros(5128) + "41");
}

TEST(ConfigFileLayout, FullSeedHasNoZeroAfterItAndUserIdComesFromItsOwnField) {
    EditorState saved;
    saved.seedText = std::string(63, 's') + "t";
    saved.userIdText = "1234567890";
    FillRecordFromState(saved, saved.record);
    EXPECT_EQ(saved.record.seedBytes[63], 't');
    EXPECT_EQ(saved.record.userIdBytes[0], '1');

    ConfigRecord read = GarbageRecord();
    ASSERT_TRUE(DecodeValue(EncodeValue(saved.record), read));
    EditorState loaded;
    TakeRecordIntoState(read, loaded);
    // The seed fills all 64 bytes, so the reader has to stop at the field's size. Running on would
    // attach the user ID from the next field.
    EXPECT_EQ(loaded.seedText, saved.seedText);
    EXPECT_EQ(loaded.userIdText, "1234567890");
}

TEST(ConfigFileLayout, FullBlockTextIsFollowedByOneZeroByte) {
    EditorState state;
    state.blockTexts[4] = std::string(510, 'x') + "\r\n";
    ConfigRecord record = GarbageRecord();
    FillRecordFromState(state, record);
    EXPECT_EQ(record.blockBytes[4][511], '\n');
    EXPECT_EQ(record.blockBytes[4][512], '\0');
    EXPECT_EQ(FieldText(record.blockBytes[4]), state.blockTexts[4]);
}

TEST(ConfigFileLayout, FieldWithoutZeroByteGivesTheWholeField) {
    ConfigRecord record{};
    std::memset(record.blockBytes[1], 'z', sizeof record.blockBytes[1]);
    std::memset(record.userIdBytes, '9', sizeof record.userIdBytes);
    EditorState state;
    TakeRecordIntoState(record, state);
    EXPECT_EQ(state.blockTexts[1], std::string(513, 'z'));
    EXPECT_EQ(state.userIdText, std::string(64, '9'));
    EXPECT_EQ(state.blockTexts[2], "");
}

TEST(ConfigFileLayout, TextStopsAtTheFirstZeroByteOfItsField) {
    ConfigRecord record{};
    std::memcpy(record.seedBytes, "ab\0cd", 5);
    EXPECT_EQ(FieldText(record.seedBytes), "ab");
}

TEST(ConfigFileLayout, LoadKeepsModeAndBlockAndShowsTheCurrentBlocksText) {
    ConfigRecord record{};
    std::strcpy(record.seedBytes, "seed");
    std::strcpy(record.userIdBytes, "42");
    for (int block = 0; block < kBlockCount; ++block)
        record.blockBytes[block][0] = static_cast<char>('0' + block);

    EditorState state;
    state.protectMode = ProtectMode::ReadOnly;
    state.currentBlock = 3;
    state.dataText = "typed";
    state.blockTexts[0] = "old";
    TakeRecordIntoState(record, state);

    EXPECT_EQ(state.protectMode, ProtectMode::ReadOnly);
    EXPECT_EQ(state.currentBlock, 3);
    EXPECT_EQ(state.seedText, "seed");
    EXPECT_EQ(state.userIdText, "42");
    EXPECT_EQ(state.blockTexts[0], "0");
    EXPECT_EQ(state.blockTexts[4], "4");
    // Each block's text is its own number, so with block 3 current the edit text turns from
    // "typed" into "3". A load that reset the current block would give "0".
    EXPECT_EQ(state.dataText, "3");
}

TEST(ConfigFileLayout, LoadThenSaveWritesTheSameValue) {
    // A file from elsewhere: double-byte text, CR LF, a 513-byte block field with
    // no zero byte and a 64-byte user ID.
    ConfigRecord original{};
    std::strcpy(original.seedBytes, "\xB0\xA1\xB3\xAA seed");
    std::memset(original.userIdBytes, '7', sizeof original.userIdBytes);
    std::strcpy(original.blockBytes[0], "line one\r\nline two");
    std::memset(original.blockBytes[2], 'q', sizeof original.blockBytes[2]);
    const std::string value = EncodeValue(original);

    EditorState state;
    ASSERT_TRUE(DecodeValue(value, state.record));
    TakeRecordIntoState(state.record, state);
    // A separate garbage record proves that the digits come from the state's texts and not from
    // bytes the decode left in state.record.
    ConfigRecord saved = GarbageRecord();
    FillRecordFromState(state, saved);
    EXPECT_EQ(EncodeValue(saved), value);
}

// A text longer than its field keeps the bytes that fit, cut at a byte, and the
// rest of the field is zero.
struct CutCase {
    const char* name;
    std::string text;
    std::string stored;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class FieldCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(FieldCut, StoresTheBytesThatFitAndZerosTheRest) {
    char field[64];
    // The filler is not zero, so a tail left uncleared fails the loop below. When the text takes
    // all 64 bytes the loop has nothing to check, and FieldText must stop at the end of the array.
    std::memset(field, 0x55, sizeof field);
    EXPECT_EQ(FillField(field, GetParam().text), GetParam().stored.size());
    EXPECT_EQ(FieldText(field), GetParam().stored);
    for (std::size_t i = GetParam().stored.size(); i < sizeof field; ++i) ASSERT_EQ(field[i], 0) << i;
}

// 63 letters and a two-byte character make 65 bytes, so the character's first byte is stored and
// its second is lost. Forty such characters are 80 bytes, of which 32 characters fit. Fits is 62 +
// 2 = 64, the longest text that loses nothing.
INSTANTIATE_TEST_SUITE_P(
    OverLong, FieldCut,
    ::testing::Values(
        CutCase{"Latin", std::string(70, 'a'), std::string(64, 'a')},
        CutCase{"HangulAtTheEdge", std::string(63, 'a') + "\xB0\xA1", std::string(63, 'a') + "\xB0"},
        CutCase{"HangulOnly", [] { std::string s; for (int i = 0; i < 40; ++i) s += "\xC7\xD1"; return s; }(),
                [] { std::string s; for (int i = 0; i < 32; ++i) s += "\xC7\xD1"; return s; }()},
        CutCase{"Fits", std::string(62, 'a') + "\xB0\xB0", std::string(62, 'a') + "\xB0\xB0"}),
    [](const auto& info) { return info.param.name; });

// ---- value form ----------------------------------------------------------------

struct FormCase {
    const char* name;
    std::string value;
    bool accepted;
};

// Keeps a failure message to the case's name instead of thousands of digits.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ValueForm : public ::testing::TestWithParam<FormCase> {};

FormCase Good(const char* name) { return {name, EncodeValue(PatternRecord()), true}; }

// Makes one change to a valid value, so a refusal can only come from that change. The function
// pointer accepts lambdas only if they capture nothing.
FormCase Edited(const char* name, bool accepted, void (*edit)(std::string&)) {
    std::string value = EncodeValue(PatternRecord());
    edit(value);
    return {name, value, accepted};
}

TEST_P(ValueForm, AcceptsExactlyWellFormedValues) {
    EXPECT_EQ(CheckValueForm(GetParam().value), GetParam().accepted);

    ConfigRecord record = GarbageRecord();
    EXPECT_EQ(DecodeValue(GetParam().value, record), GetParam().accepted);
    if (GetParam().accepted) {
        EXPECT_TRUE(SameBytes(record, PatternRecord()));
    } else {
        EXPECT_TRUE(SameBytes(record, GarbageRecord())) << "a refused value must leave the record";
    }
}

// Blanks are refused here, although the file reader drops those around a value. LeadingBlank and
// TrailingBlank keep the length at 5388, so it is the character that is refused. ChangedByte
// leaves the stored checksum alone, which then no longer matches.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueForm,
    ::testing::Values(
        Good("UpperCase"),
        Edited("LowerCase", true, [](std::string& v) { for (char& c : v) c = static_cast<char>(std::tolower(c)); }),
        Edited("OneDigitShort", false, [](std::string& v) { v.pop_back(); }),
        Edited("OneDigitTooMany", false, [](std::string& v) { v.push_back('0'); }),
        // "G0" decodes to a zero byte if G counts as 16: it must be refused as non-hex.
        FormCase{"GInPlaceOfZero", "G0" + EncodeValue(ConfigRecord{}).substr(2), false},
        Edited("LowerG", false, [](std::string& v) { v[100] = 'g'; }),
        Edited("BadChecksum", false, [](std::string& v) { v.back() = v.back() == '0' ? '1' : '0'; }),
        Edited("ChangedByte", false, [](std::string& v) { v[10] = v[10] == '0' ? '1' : '0'; }),
        FormCase{"Empty", "", false},
        Edited("BlankInside", false, [](std::string& v) { v[2000] = ' '; }),
        Edited("LeadingBlank", false, [](std::string& v) { v = " " + v.substr(1); }),
        Edited("TrailingBlank", false, [](std::string& v) { v.back() = ' '; })),
    [](const auto& info) { return info.param.name; });

// The reason a refused value is given (the command-line tool prints it): the
// first thing wrong.
struct ReasonCase {
    const char* name;
    std::string value;
    const char* reason;  // a part of the reason; "" for a value that is accepted
};

void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

class ValueFormReasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ValueFormReasons, NameWhatIsWrongWithTheValue) {
    const std::string problem = ValueFormProblem(GetParam().value);
    // This check is needed beside the next one, because an accepted value has an empty reason and
    // an empty string is found in any text.
    EXPECT_EQ(problem.empty(), *GetParam().reason == '\0') << problem;
    EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
}

std::string GoodValue() {
    ConfigRecord record;
    ClearRecord(record);
    FillField(record.seedBytes, "seed");
    return EncodeValue(record);
}

// An empty value is reported as missing, not as too short. Positions count from one, so the G at
// index 10 is reported at 11.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValueFormReasons,
    ::testing::Values(
        ReasonCase{"Good", GoodValue(), ""},
        ReasonCase{"Missing", "", "no section [ROCKEY2] with a key Value"},
        ReasonCase{"OneShort", GoodValue().substr(1), "the value has 5387 characters, not 5388 hexadecimal digits"},
        ReasonCase{"NotADigit", [] { std::string v = GoodValue(); v[10] = 'G'; return v; }(),
                   "a character other than a hexadecimal digit at 11"},
        ReasonCase{"BadChecksum",
                   [] { std::string v = GoodValue(); v.back() = v.back() == '0' ? '1' : '0'; return v; }(),
                   "checksum does not match"}),
    [](const auto& info) { return info.param.name; });

// ---- whole file ----------------------------------------------------------------

TEST(ConfigFileText, NewFileHasExactlyTheProfileWritersBytes) {
    const std::string text = WriteNewConfigFile(ConfigRecord{});
    EXPECT_EQ(text, "[ROCKEY2]\r\nValue=" + Zeros(5388) + "\r\n");
    // The section line takes 11 bytes, the key and equals sign 6, the digits 5388 and the last
    // line break 2.
    EXPECT_EQ(text.size(), 5407u);
}

struct ReadCase {
    const char* name;
    std::string text;
    bool found;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ConfigFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigFileRead, FindsTheRecordOnlyUnderItsSectionAndKey) {
    const std::optional<ConfigRecord> record = ReadConfigFile(GetParam().text);
    ASSERT_EQ(record.has_value(), GetParam().found);
    if (record) {
        EXPECT_TRUE(SameBytes(*record, PatternRecord()));
    }
}

const std::string kGood = EncodeValue(PatternRecord());
// A valid value too, so a reader that picks a decoy line still returns a record, and only the byte
// comparison shows that it is the wrong one.
const std::string kOther = EncodeValue(ConfigRecord{});

// A value that is found but malformed counts as no record. Keys are compared whole, so Values does
// not match, and a key above the first header belongs to no section.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileRead,
    ::testing::Values(
        ReadCase{"OwnFile", WriteNewConfigFile(PatternRecord()), true},
        ReadCase{"OtherSectionsAndKeysIgnored",
                 "Value=" + kOther + "\r\n[Other]\r\nValue=" + kOther + "\r\n[ROCKEY2]\r\nName=x\r\n"
                 "Value=" + kGood + "\r\n[After]\r\nValue=" + kOther + "\r\n", true},
        ReadCase{"NamesIgnoreCaseAndBlanks", "[ rockey2 ]\r\n\tVALUE =  " + kGood + " \t\r\n", true},
        ReadCase{"LfOnly", "[ROCKEY2]\nValue=" + kGood + "\n", true},
        ReadCase{"NoFinalLineBreak", "[ROCKEY2]\r\nValue=" + kGood, true},
        ReadCase{"Utf8Bom", "\xEF\xBB\xBF[ROCKEY2]\r\nValue=" + kGood + "\r\n", true},
        ReadCase{"MissingSection", "[Other]\r\nValue=" + kGood + "\r\n", false},
        ReadCase{"MissingKey", "[ROCKEY2]\r\nValues=" + kGood + "\r\n", false},
        ReadCase{"KeyOutsideAnySection", "Value=" + kGood + "\r\n[ROCKEY2]\r\n", false},
        ReadCase{"BadValue", "[ROCKEY2]\r\nValue=" + kGood.substr(1) + "\r\n", false},
        ReadCase{"NotAnIniFile", "just some text\nwith lines\n", false},
        ReadCase{"Empty", "", false}),
    [](const auto& info) { return info.param.name; });

struct UpdateCase {
    const char* name;
    std::string before;
    std::string after;  // "@" stands for the new value line
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class ConfigFileUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ConfigFileUpdate, StoresTheValueAndKeepsEveryOtherLine) {
    const std::string line = "Value=" + kGood;
    std::string expected = GetParam().after;
    for (std::size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@', at + line.size()))
        expected.replace(at, 1, line);

    const std::string written = WriteConfigFile(GetParam().before, PatternRecord()).value();
    EXPECT_EQ(written, expected);
    const std::optional<ConfigRecord> read = ReadConfigFile(written);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(SameBytes(*read, PatternRecord()));
}

// A replaced line is rewritten whole, as Value= without blanks, but keeps its own line ending. A
// new key goes in before the blank lines that close its section. In AppendsSection the last line
// k=1 has no line break and gets CR LF first, since the new header would otherwise run into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileUpdate,
    ::testing::Values(
        UpdateCase{"EmptyFile", "", "[ROCKEY2]\r\n@\r\n"},
        UpdateCase{"ReplacesInPlace",
                   "; notes\r\n[A]\r\nk=1\r\n\r\n[rockey2]\r\nName=x\r\nvalue = old\r\nMore=y\r\n[B]\r\nValue=z\r\n",
                   "; notes\r\n[A]\r\nk=1\r\n\r\n[rockey2]\r\nName=x\r\n@\r\nMore=y\r\n[B]\r\nValue=z\r\n"},
        UpdateCase{"KeepsLfOfTheReplacedLine", "[ROCKEY2]\nValue=old\nx=1\n", "[ROCKEY2]\n@\nx=1\n"},
        UpdateCase{"AddsKeyAfterTheSectionsLastLine",
                   "[ROCKEY2]\r\nName=x\r\n\r\n[B]\r\nValue=z\r\n",
                   "[ROCKEY2]\r\nName=x\r\n@\r\n\r\n[B]\r\nValue=z\r\n"},
        UpdateCase{"AddsKeyToSectionAtTheEnd", "[A]\r\nk=1\r\n[ROCKEY2]", "[A]\r\nk=1\r\n[ROCKEY2]\r\n@\r\n"},
        UpdateCase{"AppendsSection", "\xEF\xBB\xBF[A]\r\nk=1", "\xEF\xBB\xBF[A]\r\nk=1\r\n[ROCKEY2]\r\n@\r\n"},
        // A last line ending in a CR alone is completed to CR LF before anything follows it.
        UpdateCase{"SectionEndsInLoneCr", "[ROCKEY2]\r", "[ROCKEY2]\r\n@\r\n"},
        UpdateCase{"KeyEndsInLoneCr", "[ROCKEY2]\r\nName=x\r", "[ROCKEY2]\r\nName=x\r\n@\r\n"},
        UpdateCase{"OtherSectionEndsInLoneCr", "[A]\r\nk=1\r", "[A]\r\nk=1\r\n[ROCKEY2]\r\n@\r\n"},
        UpdateCase{"ValueEndsInLoneCr", "[ROCKEY2]\r\nValue=old\r", "[ROCKEY2]\r\n@\r"}),
    [](const auto& info) { return info.param.name; });

// Every key of a text as "section|key=value", as a profile reader sees them: lines
// end at LF, one CR before it is dropped, blanks around names and values don't
// count, section names and keys are compared without regard to case. The key that
// holds the record is left out.
std::vector<std::string> OtherKeys(std::string_view text) {
    auto trim = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
        return t;
    };
    auto lower = [](std::string_view t) {
        std::string out(t);
        for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string> keys;
    std::string section;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // Without a LF, lf + 1 would wrap to 0 and the loop would never end, so the rest is
        // dropped whole; substr has already taken it as the last line.
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        line = trim(line);
        if (line.starts_with('[')) {
            // In "[ROCKEY2]" the closing bracket is at 8, giving 7 characters from index 1.
            // Without a bracket the count is huge and substr cuts it to the rest of the line.
            section = lower(trim(line.substr(1, line.find(']') - 1)));
        } else if (const std::size_t eq = line.find('='); eq != std::string_view::npos) {
            const std::string key = lower(trim(line.substr(0, eq)));
            if (section != "rockey2" || key != "value")
                keys.push_back(section + "|" + key + "=" + std::string(trim(line.substr(eq + 1))));
        }
    }
    return keys;
}

TEST(ConfigFileWrite, AnyTextIsWrittenSoThatItReadsBackWithEveryOtherKey) {
    // Texts made of the pieces an INI file is made of, line breaks of every kind
    // among them, a few thousand of them from a fixed seed.
    const std::vector<std::string> pieces = {
        "[ROCKEY2]", "[ rockey2 ]", "[A]", "[", "]", "Value=", "Value=old", " value = x", "Name=x",
        "k=1", "=", "; note", " ", "\t", "\r", "\n", "\r\n", "\r\n", "\n", "\xEF\xBB\xBF", "Value=" + kOther};
    // The standard fixes this generator's sequence for a given seed, so a failing text comes up
    // again on every run.
    std::minstd_rand random(14);
    for (int round = 0; round < 5000; ++round) {
        std::string before;
        // Takes 0 to 11 pieces with nothing between them, so headers break, a lone CR may meet a
        // LF, and a byte order mark can land in the middle of a line.
        for (int n = static_cast<int>(random() % 12); n > 0; --n) before += pieces[random() % pieces.size()];
        const std::string written = WriteConfigFile(before, PatternRecord()).value();
        const std::optional<ConfigRecord> read = ReadConfigFile(written);
        ASSERT_TRUE(read.has_value()) << ::testing::PrintToString(before);
        ASSERT_TRUE(SameBytes(*read, PatternRecord())) << ::testing::PrintToString(before);
        // Order and duplicates count in this comparison, so a key that is lost, moved, doubled or
        // joined to another line fails the round.
        ASSERT_EQ(OtherKeys(written), OtherKeys(before)) << ::testing::PrintToString(before);
    }
}

TEST(ConfigFileText, TextLargerThanAnyConfigurationIsNeitherReadNorWritten) {
    const std::string record = WriteNewConfigFile(PatternRecord());
    // Padding and record together are exactly kMaxConfigFileSize, so one more line feed is the
    // smallest excess.
    const std::string padding(kMaxConfigFileSize - record.size(), '\n');
    EXPECT_TRUE(ReadConfigFile(padding + record).has_value()) << "the largest text still counts";
    EXPECT_FALSE(ReadConfigFile("\n" + padding + record).has_value());

    // A text that ends in the largest file when the record is added, and one that would end beyond it.
    EXPECT_EQ(WriteConfigFile(padding, PatternRecord()), padding + record);
    // The text alone is within the limit; it is the added section that would take it one byte
    // over.
    EXPECT_EQ(WriteConfigFile("\n" + padding, PatternRecord()), std::nullopt);
    EXPECT_EQ(WriteConfigFile(padding + padding, PatternRecord()), std::nullopt);
}

TEST(ConfigFileText, ReadingTakesNoMemoryPerLine) {
    const std::string text = std::string(kMaxConfigFileSize - 5407, '\n') + WriteNewConfigFile(PatternRecord());
    // Read only after the text is built, so the text's own memory is left out. Memory the call has
    // already given back still counts.
    const std::size_t before = gAllocatedBytes;
    const bool found = ReadConfigFile(text).has_value();
    const std::size_t taken = gAllocatedBytes - before;
    EXPECT_TRUE(found);
    // The padding is one empty line per byte, so a list of lines would take several bytes for each
    // byte of padding, while the limit allows one for every sixteen.
    EXPECT_LT(taken, text.size() / 16) << "bytes allocated to read " << text.size() << " bytes";
}
