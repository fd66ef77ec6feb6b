// The tool from its arguments to its exit code, against the scripted library:
// the rules every command shares (exit codes, what is refused before the
// library is touched) and the parts of the text rules that can break.

#include <gtest/gtest.h>

#include <cstring>

#include "ScriptedLibrary.h"
#include "cli/Arguments.h"
#include "cli/Crc32.h"
#include "cli/Json.h"
#include "cli/Texts.h"
#include "cli/Tool.h"
#include "editor/ConfigFile.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Tool {
    ScriptedLibrary library;
    ScriptedHost host{library};
    Tool() {
        library.Add(0x2b000001).uid = -2;
        std::strcpy(library.dongles[0].blocks[1], "hello\r\nworld");
    }
    int Run(std::vector<std::string> args) { return RunTool(args, host.host); }
};

struct ExitCase {
    std::vector<std::string> args;
    int exitCode;
    const char* says;  // in the output or the messages
    bool touchesDongle;
};

class ToolExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ToolExit, SaysWhyAndTouchesTheDongleOnlyWhenItShould) {
    const ExitCase& c = GetParam();
    Tool tool;
    tool.library.Add(0x2b000009, false);  // a second dongle, not attached
    EXPECT_EQ(tool.Run(c.args), c.exitCode) << tool.host.console.err;
    EXPECT_TRUE(Has(tool.host.console.out + tool.host.console.err, c.says))
        << tool.host.console.out << tool.host.console.err;
    EXPECT_EQ(!tool.library.trace.empty(), c.touchesDongle);
    EXPECT_EQ(tool.library.OpenHandles(), 0);
}

const std::string k513(513, 'x');
INSTANTIATE_TEST_SUITE_P(
    Table, ToolExit,
    ::testing::Values(
        ExitCase{{"find"}, 0, "1 dongle attached", true},
        ExitCase{{"--json", "find"}, 0, "{\"command\":\"find\",\"ok\":true,\"dongles\":1}", true},
        ExitCase{{"check", "-2"}, 0, "user ID -2: attached", true},
        ExitCase{{"check", "5"}, 4, "no attached dongle has it (RY2_Open code ee000012)", true},
        ExitCase{{"check", "12abc"}, 2, "'12abc' is not a whole number", false},
        ExitCase{{"check", "2147483648"}, 2, "not a whole number in the 32-bit range", false},
        ExitCase{{"read", "--uid", "-2", "--block", "1"}, 0, "hello\r\nworld", true},
        ExitCase{{"read", "--uid=-2"}, 0, "block 1: hello\\r\\nworld\nblock 2: \n", true},
        ExitCase{{"--json", "read", "--uid", "-2", "--block", "1"}, 0,
                 "\"blocks\":[{\"block\":1,\"text\":\"hello\\r\\nworld\",\"hex\":\"68656c6c6f0d0a776f726c64\",\"bytes\":12}]",
                 true},
        ExitCase{{"read", "--uid", "-2", "--block", "5"}, 2, "not 0 to 4", false},
        ExitCase{{"read", "--uid", "7"}, 1, "open by user ID 7 failed with code ee000012", true},
        ExitCase{{"write", "--uid", "-2", "--block", "0", "--text", "abc"}, 0, "3 bytes written and verified", true},
        ExitCase{{"write", "--uid", "-2", "--block", "0", "--text", k513}, 2,
                 "refused, nothing written: the text has 513 bytes", false},
        ExitCase{{"write", "--uid", "-2", "--block", "0"}, 2, "either --text or --text-file", false},
        ExitCase{{"write", "--uid", "-2", "--block", "0", "--text-file", "missing.txt"}, 2, "cannot read missing.txt",
                 false},
        ExitCase{{"provision", "missing.RK2"}, 2, "refused missing.RK2, nothing written: no such file", false},
        ExitCase{{"provision", "good.RK2", "--protect", "rx"}, 2, "--protect takes rw or ro", false},
        ExitCase{{"provision", "good.RK2", "--count", "0"}, 2, "--count takes a whole number from 1", false},
        ExitCase{{"frobnicate"}, 2, "unknown command 'frobnicate'", false},
        ExitCase{{"find", "--uid", "1"}, 2, "unknown option '--uid' for find", false},
        ExitCase{{"read", "--uid"}, 2, "option --uid needs a value UID", false},
        ExitCase{{"--json", "check"}, 2, "{\"ok\":false,\"exitCode\":2,\"error\":\"check takes UID", false},
        ExitCase{{"--version"}, 0, "veltor-cli 1.0", false},
        ExitCase{{"write", "--help"}, 0, "Example:\n  veltor-cli write", false},
        ExitCase{{"--help"}, 0, "  4  no dongle, more than one where one is needed", false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(Tool, ADongleThatIsMissingOrAnswersWronglyEndsWithItsCode) {
    {
        Tool tool;
        tool.library.dongles[0].attached = false;
        EXPECT_EQ(tool.Run({"read", "--uid", "-2"}), kExitNoDongle);
        EXPECT_TRUE(Has(tool.host.console.err, "no dongle attached"));
    }
    {
        Tool tool;  // the block reads back other than written
        tool.library.calls = {{DongleEntry::Read, 1, CallScript::CorruptRead}};
        EXPECT_EQ(tool.Run({"--json", "write", "--uid", "-2", "--block", "2", "--text", "0123456789"}), kExitFailed);
        EXPECT_TRUE(Has(tool.host.console.out, "\"step\":\"verify\",\"block\":2,\"byte\":7")) << tool.host.console.out;
        EXPECT_EQ(tool.library.OpenHandles(), 0);
    }
    {
        Tool tool;
        tool.library.calls = {{DongleEntry::Read, 1, CallScript::Answer, -1}};
        EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--block", "3"}), kExitFailed);
        EXPECT_TRUE(Has(tool.host.console.err, "read of block 3 failed with code ffffffff"));
        EXPECT_EQ(tool.library.OpenHandles(), 0);
    }
}

TEST(Tool, ProvisionRefusesBeforeAnyDongleIsTouched) {
    ConfigRecord good;
    ClearRecord(good);
    FillField(good.seedBytes, "seed");
    ConfigRecord tooLong = good;
    std::memset(tooLong.blockBytes[2], 'x', kBlockBufferSize);
    {
        Tool tool;  // a bad file: the library is not even loaded
        tool.host.platform.configs["bad.RK2"] = tooLong;
        EXPECT_EQ(tool.Run({"provision", "bad.RK2"}), kExitUsage);
        EXPECT_TRUE(Has(tool.host.console.err, "block 2: the text has 513 bytes")) << tool.host.console.err;
        EXPECT_EQ(tool.host.platform.events, (std::vector<std::string>{"config"}));
    }
    {
        Tool tool;  // a log that cannot be written: refused before the first dongle
        tool.host.platform.configs["good.RK2"] = good;
        tool.host.platform.logOpens = false;
        EXPECT_EQ(tool.Run({"provision", "good.RK2"}), kExitUsage);
        EXPECT_TRUE(Has(tool.host.console.err, "cannot append to the log provision.jsonl: access denied"));
        EXPECT_TRUE(tool.library.trace.empty());
    }
    {
        Tool tool;  // no library
        tool.host.platform.configs["good.RK2"] = good;
        tool.host.platform.libraryError = "the library Rockey2.dll lacks RY2_GenUID";
        EXPECT_EQ(tool.Run({"provision", "good.RK2"}), kExitLibrary);
        EXPECT_TRUE(Has(tool.host.console.err, "lacks RY2_GenUID"));
    }
}

TEST(Tool, ReadOutWritesABackupTheWindowOpens) {
    Tool tool;
    EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--out", "backup.RK2"}), kExitOk);
    const ConfigRecord& record = tool.host.platform.written.at("backup.RK2");
    EXPECT_EQ(FieldText(record.seedBytes), "");
    EXPECT_EQ(FieldText(record.userIdBytes), "-2");
    EXPECT_EQ(FieldText(record.blockBytes[1]), "hello\r\nworld");
    EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--block", "1", "--out", "x.RK2"}), kExitUsage);
}

TEST(Tool, OptionsThatChangeWhatReachesTheDongle) {
    {
        Tool tool;  // --no-verify: written, not read back
        EXPECT_EQ(tool.Run({"write", "--uid", "-2", "--block", "0", "--text", "abc", "--no-verify"}), kExitOk);
        EXPECT_TRUE(Has(tool.host.console.out, "3 bytes written\n")) << tool.host.console.out;
        for (const std::string& call : tool.library.trace) EXPECT_FALSE(Has(call, "Read")) << call;
        EXPECT_STREQ(tool.library.dongles[0].blocks[0], "abc");
    }
    {
        Tool tool;  // --protect ro: the UID is generated read-only, and the record says so
        ConfigRecord file;
        ClearRecord(file);
        FillField(file.seedBytes, "seed");
        tool.host.platform.configs["good.RK2"] = file;
        const uint32_t hid = tool.library.dongles[0].hid;
        tool.library.operatorSteps = {{OperatorStep::Detach, hid}, {OperatorStep::Attach, hid}};
        EXPECT_EQ(tool.Run({"provision", "good.RK2", "--protect", "ro", "--count", "1"}), kExitOk)
            << tool.host.console.err;
        EXPECT_TRUE(tool.library.dongles[0].readOnly);
        ASSERT_EQ(tool.host.log.lines.size(), 1u);
        EXPECT_TRUE(Has(tool.host.log.lines[0], "\"protect\":\"ro\"")) << tool.host.log.lines[0];
        EXPECT_EQ(tool.library.OpenHandles(), 0);
        // For people, the station's short line on standard error; nothing on standard output.
        EXPECT_TRUE(Has(tool.host.console.err, "\nOK      #1  1 of 1  ")) << tool.host.console.err;
        EXPECT_TRUE(tool.host.console.out.empty()) << tool.host.console.out;
    }
}

// The reason a refused configuration file is given: the first thing wrong.
TEST(ConfigFileReasons, NameWhatIsWrongWithTheValue) {
    ConfigRecord record;
    ClearRecord(record);
    FillField(record.seedBytes, "seed");
    const std::string good = EncodeValue(record);
    std::string badDigit = good;
    badDigit[10] = 'G';
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    const std::pair<std::string, const char*> cases[] = {
        {good, ""},
        {"", "no section [ROCKEY2] with a key Value"},
        {good.substr(1), "the value has 5387 characters, not 5388 hexadecimal digits"},
        {badDigit, "a character other than a hexadecimal digit at 11"},
        {badSum, "checksum does not match"},
    };
    for (const auto& [value, reason] : cases) {
        EXPECT_EQ(ValueFormProblem(value).empty(), *reason == '\0') << reason;
        EXPECT_TRUE(Has(ValueFormProblem(value), reason)) << ValueFormProblem(value);
    }
}

TEST(Texts, UserIdArgumentsAreWholeNumbersInRange) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"0", 0}, {"-2", -2}, {"+7", 7}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt}, {"-2147483649", std::nullopt}, {"12abc", std::nullopt},
        {"", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(ParseUserIdArgument(text), want) << text;
}

TEST(Texts, BlockTextsAreCountedInBytesAndNeverCut) {
    std::string reason;
    const std::string hangul512(512, '\xb0');  // 256 double-byte syllables
    EXPECT_TRUE(BlockFromText(hangul512, reason));
    EXPECT_FALSE(BlockFromText(hangul512 + "\xb0\xa1", reason));
    EXPECT_TRUE(Has(reason, "514 bytes"));
    EXPECT_FALSE(BlockFromText(std::string("a\0b", 3), reason));
    const std::optional<BlockBytes> block = BlockFromText("ab", reason);
    ASSERT_TRUE(block);
    EXPECT_EQ((*block)[2], '\0');
    EXPECT_EQ((*block)[kBlockBytes - 1], '\0');
}

TEST(Texts, JsonAndCrcFollowTheirStandards) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(std::string(512, '\0')), 0xB2AA7578u);  // an empty block
    EXPECT_EQ(JsonString("a\"b\\c\n\x01\x7f\xea\xb0\x80"), "\"a\\\"b\\\\c\\n\\u0001\\u007f\xea\xb0\x80\"");
    EXPECT_EQ(CodeHex(-301989855), "ee000021");
    EXPECT_EQ(ParseSeconds("2.5"), 2.5);
    EXPECT_EQ(ParseSeconds("."), std::nullopt);
    EXPECT_EQ(ParseSeconds("1e3"), std::nullopt);
}

}  // namespace
