// The tool from its arguments to its exit code, against the scripted library:
// the rules every command shares (exit codes, what is refused before the
// library is touched) and the parts of the text rules that can break.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>

#include <nlohmann/json.hpp>

#include "ScriptedLibrary.h"
#include "cli/Arguments.h"
#include "cli/series/Crc32.h"
#include "cli/Edge.h"
#include "cli/series/LogFile.h"
#include "cli/series/SeriesStart.h"
#include "cli/series/Json.h"
#include "cli/series/PlanFile.h"
#include "cli/series/Series.h"
#include "cli/series/SeriesOutput.h"
#include "cli/Values.h"
#include "cli/Tool.h"
#include "editor/ConfigFile.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The fixture nearly every command test starts from. A fresh one holds a single attached dongle
// with user ID -2, so tests need no setup to read, check or write it. The negative ID also makes
// the parser tell a value such as -2 from an option.
struct Tool {
    // Declared before host because host's initialiser takes it: members are built in the order of
    // declaration, so swapping the two would hand host a library that is not built yet.
    ScriptedLibrary library;
    ScriptedHost host{library};
    Tool() {
        library.Add(0x2b000001).uid = -2;
        // Block 1 holds a line break so that raw and escaped output differ. The text has 5 + 2 + 5
        // = 12 bytes, the count ReadJson expects. The other blocks stay empty, which
        // ReadAllBlocksEscaped sees as "block 2: " with nothing after it.
        std::strcpy(library.dongles[0].blocks[1], "hello\r\nworld");
    }
    // Can be called more than once on one Tool, but the console text, the trace and the dongle's
    // blocks carry over. A check that the trace is empty therefore has to come before the first
    // run that reaches the dongle.
    int Run(std::vector<std::string> args) { return RunTool(args, host.host); }
    // A file that provisions, and an operator who re-plugs the dongle.
    void GoodSeries() {
        ConfigRecord file;
        ClearRecord(file);
        FillField(file.seedBytes, "seed");
        // Stored under the name the tests pass on the command line. A test that wants another
        // record under good.RK2 has to put it there after calling GoodSeries, or this line
        // overwrites it.
        host.platform.configs["good.RK2"] = file;
        const uint32_t hid = library.dongles[0].hid;
        // The constructor's dongle is attached from the start, so the script first takes it out,
        // then plugs it in for the series to work on, then takes it out again. That covers one
        // dongle, which is why the tests that use it to the end pass --count 1.
        library.operatorSteps = {{OperatorStep::Detach, hid}, {OperatorStep::Attach, hid}, {OperatorStep::Detach, hid}};
    }
};

// One row of the exit table. The name becomes the test's name, so it must be unique and made of
// letters, digits or underscores. The exit code is a plain number instead of a kExit constant, so
// the table also pins the values scripts depend on.
struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* says;  // in the output or the messages
    bool touchesDongle;
};

class ToolExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ToolExit, SaysWhyAndTouchesTheDongleOnlyWhenItShould) {
    const ExitCase& c = GetParam();
    Tool tool;
    // A library that counted known dongles instead of attached ones would make find answer 2. The
    // Find row expects "1 dongle attached".
    tool.library.Add(0x2b000009, false);  // a second dongle, not attached
    EXPECT_EQ(tool.Run(c.args), c.exitCode) << tool.host.console.err;
    // Both streams are searched together, so a row need not say whether its text goes to standard
    // output, as results and JSON errors do, or to standard error, as refusals for people do.
    EXPECT_TRUE(Has(tool.host.console.out + tool.host.console.err, c.says))
        << tool.host.console.out << tool.host.console.err;
    // An equality and not a one-way check: a row marked false fails if a single library call was
    // made, and a row marked true fails if the command answered without asking the library.
    EXPECT_EQ(!tool.library.trace.empty(), c.touchesDongle);
    // Holds for the failing rows too: a handle opened on the way to an error must be closed before
    // the tool returns.
    EXPECT_EQ(tool.library.OpenHandles(), 0);
}

// One byte more than the 512 a block can hold, the smallest text that WriteTextTooLong must see
// refused.
const std::string k513(513, 'x');
// Rows with exit code 2 are refusals from the arguments or files alone, so they leave the dongle
// untouched; rows with 4 do touch it, since only the library knows which IDs are attached. Several
// rows sit on a boundary: 2147483648 is one above the largest 32-bit number, and -010 must be read
// as -10, not as octal -8. After --text, "--no-verify" is a known option and so no value, while
// "-serial" is taken as the text. The lambda names each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolExit,
    ::testing::Values(
        ExitCase{"Find", {"find"}, 0, "1 dongle attached", true},
        ExitCase{"FindJson", {"--json", "find"}, 0, "{\"command\":\"find\",\"ok\":true,\"dongles\":1}", true},
        ExitCase{"CheckAttached", {"check", "-2"}, 0, "user ID -2: attached", true},
        ExitCase{"CheckNobodyHasIt", {"check", "5"}, 4, "no attached dongle has it (RY2_Open code ee000012)", true},
        ExitCase{"CheckNotANumber", {"check", "12abc"}, 2, "'12abc' is not a whole number", false},
        ExitCase{"CheckOutOfRange", {"check", "2147483648"}, 2, "not a whole number in the 32-bit range", false},
        ExitCase{"ReadOneBlockRaw", {"read", "--uid", "-2", "--block", "1"}, 0, "hello\r\nworld", true},
        ExitCase{"ReadAllBlocksEscaped", {"read", "--uid=-2"}, 0, "block 1: hello\\r\\nworld\nblock 2: \n", true},
        ExitCase{"ReadJson", {"--json", "read", "--uid", "-2", "--block", "1"}, 0,
                 "\"blocks\":[{\"block\":1,\"text\":\"hello\\r\\nworld\",\"hex\":\"68656c6c6f0d0a776f726c64\",\"bytes\":12}]",
                 true},
        ExitCase{"ReadBlockOutOfRange", {"read", "--uid", "-2", "--block", "5"}, 2, "--block: Value 5 not in range 0 to 4",
                 false},
        // Numbers are decimal: CLI11 alone would read "010" as octal and "0x1" as hex.
        ExitCase{"ReadBlockLeadingZero", {"read", "--uid", "-2", "--block", "01"}, 0, "hello\r\nworld", true},
        ExitCase{"ReadBlockHex", {"read", "--uid", "-2", "--block", "0x1"}, 2, "the block '0x1' is not a whole number",
                 false},
        ExitCase{"CheckOctalLooking", {"check", "-010"}, 4, "user ID -10: no attached dongle", true},
        ExitCase{"FlagTwice", {"provision", "good.RK2", "--yes", "--yes"}, 2, "option --yes given twice", false},
        ExitCase{"ProtectNumber", {"provision", "good.RK2", "--protect", "1"}, 2, "--protect: 1 not in {rw,ro}", false},
        ExitCase{"ProvisionHelpNamesTheOperandOnce", {"provision", "--help"}, 0, "  CONFIG.RK2 REQUIRED", false},
        ExitCase{"ReportHelpNamesTheOperandOnce", {"report", "--help"}, 0, "  LOG.jsonl ... REQUIRED", false},
        ExitCase{"ReadNobodyHasIt", {"read", "--uid", "7"}, 4,
                 "no attached dongle has user ID 7 (RY2_Open code ee000012)", true},
        ExitCase{"WriteNobodyHasIt", {"write", "--uid", "7", "--block", "0", "--text", "a"}, 4,
                 "no attached dongle has user ID 7", true},
        ExitCase{"MisspeltOptionBeforeJson", {"provision", "x.RK2", "--cuont", "3", "--json"}, 2,
                 "{\"ok\":false,\"exitCode\":2,\"error\":\"unknown option '--cuont' for provision", false},
        ExitCase{"OptionTwice", {"read", "--uid", "1", "--uid", "2"}, 2, "option --uid given twice", false},
        ExitCase{"CheckAfterDoubleDash", {"check", "--", "-2"}, 0, "user ID -2: attached", true},
        ExitCase{"WriteAndVerify", {"write", "--uid", "-2", "--block", "0", "--text", "abc"}, 0,
                 "3 bytes written and verified", true},
        ExitCase{"WriteTextTooLong", {"write", "--uid", "-2", "--block", "0", "--text", k513}, 2,
                 "refused, nothing written: the text has 513 bytes", false},
        ExitCase{"WriteNoText", {"write", "--uid", "-2", "--block", "0"}, 2, "either --text or --text-file", false},
        ExitCase{"WriteTextFileMissing", {"write", "--uid", "-2", "--block", "0", "--text-file", "missing.txt"}, 2,
                 "cannot read missing.txt", false},
        ExitCase{"ProvisionFileMissing", {"provision", "missing.RK2"}, 2,
                 "refused missing.RK2, nothing written: no such file", false},
        ExitCase{"ProtectNotRwOrRo", {"provision", "good.RK2", "--protect", "rx"}, 2,
                 "--protect: rx not in {rw,ro}", false},
        ExitCase{"CountZero", {"provision", "good.RK2", "--count", "0"}, 2,
                 "--count: Value 0 not in range 1 to 1000000", false},
        ExitCase{"TimeoutZero", {"provision", "good.RK2", "--timeout", "0"}, 2,
                 "--timeout: takes seconds above 0, not '0'", false},
        ExitCase{"TimeoutZeroFraction", {"provision", "good.RK2", "--timeout", "0.0"}, 2,
                 "--timeout: takes seconds above 0", false},
        ExitCase{"HelpBusyCode", {"--help"}, 0, "  5  another series holds the station", false},
        ExitCase{"UnknownCommand", {"frobnicate"}, 2, "unknown command 'frobnicate'", false},
        ExitCase{"OptionOfAnotherCommand", {"find", "--uid", "1"}, 2, "unknown option '--uid' for find", false},
        ExitCase{"OptionWithoutValue", {"read", "--uid"}, 2, "option --uid needs a value UID", false},
        ExitCase{"OptionBeforeAnotherOption", {"write", "--uid", "-2", "--block", "0", "--text", "--no-verify"}, 2,
                 "option --text needs a value TEXT", false},
        ExitCase{"TextThatLooksLikeAnOption", {"write", "--uid", "-2", "--block", "0", "--text", "-serial"}, 0,
                 "7 bytes written and verified", true},
        ExitCase{"CheckWithoutUidJson", {"--json", "check"}, 2,
                 "{\"ok\":false,\"exitCode\":2,\"error\":\"check takes UID", false},
        ExitCase{"Version", {"--version"}, 0, "veltor-cli 1.0", false},
        ExitCase{"WriteHelp", {"write", "--help"}, 0, "Example:\n  veltor-cli write", false},
        ExitCase{"HelpExitCodes", {"--help"}, 0, "  4  no dongle, more than one where one is needed", false},
        ExitCase{"HelpCommands", {"--help"}, 0, "  verify                  one attached dongle compared", false},
        ExitCase{"ReportHelp", {"report", "--help"}, 0, "Usage: veltor-cli report [OPTIONS] LOG.jsonl...", false},
        ExitCase{"VerifyHelp", {"verify", "--help"}, 0, "Example:\n  veltor-cli verify product.RK2", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Three failures with two exit codes: no dongle at all gives kExitNoDongle, while a dongle that is
// there but answers wrongly gives kExitFailed, whether the fault shows in the verification or in
// the read itself.
TEST(Tool, ADongleThatIsMissingOrAnswersWronglyEndsWithItsCode) {
    {
        Tool tool;
        tool.library.dongles[0].attached = false;
        EXPECT_EQ(tool.Run({"read", "--uid", "-2"}), kExitNoDongle);
        EXPECT_TRUE(Has(tool.host.console.err, "no dongle attached"));
    }
    {
        Tool tool;  // the block reads back other than written
        // The write succeeds and the corruption is in the read that follows, so only the
        // verification can notice it. The JSON error has to name the step, the block and the byte
        // where the ten characters written and those read back differ.
        tool.library.calls = {{DongleEntry::Read, 1, CallScript::CorruptRead}};
        EXPECT_EQ(tool.Run({"--json", "write", "--uid", "-2", "--block", "2", "--text", "0123456789"}), kExitFailed);
        EXPECT_TRUE(Has(tool.host.console.out, "\"step\":\"verify\",\"block\":2,\"byte\":7")) << tool.host.console.out;
        EXPECT_EQ(tool.library.OpenHandles(), 0);
    }
    {
        Tool tool;
        // The scripted answer -1 is printed as a 32-bit two's complement number in hex, hence
        // ffffffff in the message.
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
    // Fills the whole buffer and leaves no terminating zero, so the text's length comes out as the
    // buffer's size. The refusal therefore counts 513 bytes, one over the limit.
    std::memset(tooLong.blockBytes[2], 'x', kBlockBufferSize);
    {
        Tool tool;  // a bad file: the library is not even loaded
        tool.host.platform.configs["bad.RK2"] = tooLong;
        EXPECT_EQ(tool.Run({"provision", "bad.RK2"}), kExitUsage);
        EXPECT_TRUE(Has(tool.host.console.err, "block 2: the text has 513 bytes")) << tool.host.console.err;
        // The whole event list is compared, so anything the platform records after the reading of
        // the configuration fails the test, the loading of the library included.
        EXPECT_EQ(tool.host.platform.events, (std::vector<std::string>{"config"}));
    }
    {
        Tool tool;  // a log that cannot be written: refused before the first dongle
        tool.host.platform.configs["good.RK2"] = good;
        // The run names no --log, so the message also shows the default name, provision.jsonl. The
        // log is opened before the first dongle because a dongle written without a record could
        // not be accounted for afterwards.
        tool.host.platform.logOpens = false;
        EXPECT_EQ(tool.Run({"provision", "good.RK2"}), kExitUsage);
        EXPECT_TRUE(Has(tool.host.console.err, "cannot append to the log provision.jsonl: access denied"));
        EXPECT_TRUE(tool.library.trace.empty());
    }
    // Texts saved as UTF-8 would reach every dongle of the series as bytes
    // the window cannot show: refused with where, unless --raw.
    for (const auto& [field, where] : {std::pair{"seed", "the seed"}, {"block", "block 3"}}) {
        // Starts from the good record, so the one bad field is the sole reason to refuse. "caf"
        // takes bytes 0 to 2 and the two UTF-8 bytes of the accented letter follow, so the message
        // must point at byte 3, counted from zero.
        ConfigRecord utf8 = good;
        // field is a C string pointer; it is wrapped in std::string so that the characters are
        // compared and not the addresses.
        if (std::string(field) == "seed") FillField(utf8.seedBytes, "caf\xc3\xa9");
        else FillField(utf8.blockBytes[3], "caf\xc3\xa9");
        Tool tool;
        tool.host.platform.configs["utf8.RK2"] = utf8;
        EXPECT_EQ(tool.Run({"provision", "utf8.RK2"}), kExitUsage) << where;
        EXPECT_TRUE(Has(tool.host.console.err, std::string("refused utf8.RK2, nothing written: ") + where +
                                                   ": the text is not valid in the ANSI code page (949) at byte 3"))
            << tool.host.console.err;
        EXPECT_TRUE(tool.library.trace.empty()) << where;
        Tool raw;
        raw.GoodSeries();
        // Has to follow GoodSeries, which stores its own record under this name. The same bytes
        // that were refused above now pass with --raw, so the refusal depends on the option and
        // not on the record being unusable.
        raw.host.platform.configs["good.RK2"] = utf8;
        EXPECT_EQ(raw.Run({"provision", "good.RK2", "--count", "1", "--raw"}), kExitOk) << raw.host.console.err;
    }
    {
        Tool tool;  // no library
        tool.host.platform.configs["good.RK2"] = good;
        // The record is good and the log opens, so the run gets as far as loading the library. A
        // missing entry point ends in kExitLibrary, a code of its own, so that a script can tell a
        // broken installation from a bad file.
        tool.host.platform.libraryError = "the library Rockey2.dll lacks RY2_GenUID";
        EXPECT_EQ(tool.Run({"provision", "good.RK2"}), kExitLibrary);
        EXPECT_TRUE(Has(tool.host.console.err, "lacks RY2_GenUID"));
    }
}

// The station's operator reads every refusal in the series' language; a
// script's JSON keeps the English text.
TEST(Tool, ProvisionRefusesInTheOperatorsLanguage) {
    // A situation in which provision must refuse. arrange changes an otherwise complete series in
    // one respect, and extra is appended to the arguments. korean is looked for on standard error,
    // english in the JSON on standard output, both as parts of the message.
    struct Case {
        const char* name;
        std::function<void(Tool&)> arrange;
        std::vector<std::string> extra;
        int exitCode;
        const char* korean;
        const char* english;
    };
    // Some texts are the same in both languages by design of the expectation: the library's own
    // error is passed on as it is, and in the block case the Korean sentence ends with the English
    // detail "the text has 513".
    const Case cases[] = {
        {"a block over 512 bytes",
         [](Tool& tool) { std::memset(tool.host.platform.configs["good.RK2"].blockBytes[2], 'x', kBlockBufferSize); },
         {}, kExitUsage, "good.RK2 파일로는 시작하지 않습니다. 아무것도 쓰지 않았습니다: 블록 2: the text has 513",
         "refused good.RK2, nothing written: block 2: the text has 513 bytes"},
        {"another series holds the station", [](Tool& tool) { tool.host.platform.heldBy = "process 42"; }, {}, kExitBusy,
         "다른 시리즈가 진행 중입니다 (process 42)", "another provision is running on this machine (process 42)"},
        {"no library", [](Tool& tool) { tool.host.platform.libraryError = "cannot load the library Rockey2.dll"; },
         {}, kExitLibrary, "veltor-cli: cannot load the library Rockey2.dll", "cannot load the library Rockey2.dll"},
        {"read-only with nobody to ask", [](Tool&) {}, {"--protect", "ro"}, kExitUsage, "--yes로 확인하세요",
         "no console to ask: confirm with --yes"},
        {"a log that cannot be written", [](Tool& tool) { tool.host.platform.logOpens = false; }, {}, kExitUsage,
         "로그 provision.jsonl에 기록할 수 없습니다", "cannot append to the log provision.jsonl"},
    };
    for (const Case& c : cases) {
        for (const bool json : {false, true}) {
            Tool tool;
            tool.GoodSeries();
            // Runs after GoodSeries because the first case edits the record stored there. In the
            // other order the edit would land in a new, empty entry and then be overwritten by the
            // good file.
            c.arrange(tool);
            std::vector<std::string> args = {"provision", "good.RK2", "--lang", "ko"};
            // The option goes in front of the command here, while other tests put it at the end;
            // both places must work.
            if (json) args.insert(args.begin(), "--json");
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            EXPECT_EQ(tool.Run(args), c.exitCode) << c.name;
            const std::string said = json ? tool.host.console.out : tool.host.console.err;
            // --lang ko is in the arguments of both runs, so the JSON run shows that the option
            // changes what people read and leaves the error text for scripts in English.
            EXPECT_TRUE(Has(said, json ? c.english : c.korean)) << c.name << ": " << said;
            EXPECT_TRUE(tool.library.trace.empty()) << c.name;
        }
    }
}

TEST(Tool, ReadOutWritesABackupTheWindowOpens) {
    Tool tool;
    EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--out", "backup.RK2"}), kExitOk);
    // at() throws when the file was not written, which fails the test there; operator[] would make
    // an empty record and hide the cause. The record mirrors the dongle: the ID as text, the block
    // with its line break unescaped, and an empty seed.
    const ConfigRecord& record = tool.host.platform.written.at("backup.RK2");
    EXPECT_EQ(FieldText(record.seedBytes), "");
    EXPECT_EQ(FieldText(record.userIdBytes), "-2");
    EXPECT_EQ(FieldText(record.blockBytes[1]), "hello\r\nworld");
    // A backup takes in the whole dongle, so --out together with a single --block is refused as a
    // usage error instead of producing a file with most blocks missing.
    EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--block", "1", "--out", "x.RK2"}), kExitUsage);
}

TEST(Tool, OptionsThatChangeWhatReachesTheDongle) {
    {
        Tool tool;  // --no-verify: written, not read back
        EXPECT_EQ(tool.Run({"write", "--uid", "-2", "--block", "0", "--text", "abc", "--no-verify"}), kExitOk);
        EXPECT_TRUE(Has(tool.host.console.out, "3 bytes written\n")) << tool.host.console.out;
        // The trace holds one text for each library call, so the absence of "Read" shows that
        // verification was really skipped. The output alone would not: it merely drops "and
        // verified".
        for (const std::string& call : tool.library.trace) EXPECT_FALSE(Has(call, "Read")) << call;
        EXPECT_STREQ(tool.library.dongles[0].blocks[0], "abc");
    }
    {
        Tool tool;  // --protect ro: the UID is generated read-only, and the record says so
        tool.GoodSeries();
        // --yes is needed because a read-only series asks for confirmation, and this console has
        // nobody to answer. The result is checked in two places, the dongle's own flag and the log
        // record, which must agree.
        EXPECT_EQ(tool.Run({"provision", "good.RK2", "--protect", "ro", "--count", "1", "--yes"}), kExitOk)
            << tool.host.console.err;
        EXPECT_TRUE(tool.library.dongles[0].readOnly);
        // Asserted and not just expected, because the next line indexes the first element and
        // would read past the end of an empty vector.
        ASSERT_EQ(tool.host.log.lines.size(), 1u);
        EXPECT_TRUE(Has(tool.host.log.lines[0], "\"protect\":\"ro\"")) << tool.host.log.lines[0];
        EXPECT_EQ(tool.library.OpenHandles(), 0);
        // For people, the station's short line on standard error; nothing on standard output.
        EXPECT_TRUE(Has(tool.host.console.err, "\nOK      #1  1 of 1  ")) << tool.host.console.err;
        EXPECT_TRUE(tool.host.console.out.empty()) << tool.host.console.out;
    }
}

// The one-shot commands rely on nothing but the library's contract: each
// free choice of a library gives the same answers.
TEST(Tool, OneShotCommandsWorkWithAnyLibraryThatMeetsTheContract) {
    using Fill = LibraryChoices::Fill;
    using Handles = LibraryChoices::Handles;
    struct Choice {
        const char* name;
        LibraryChoices choices;
    };
    // The first rows change one choice at a time so that a failure names its cause; the last
    // combines them. Handles from 0 make zero a real handle, and positive success codes mean that
    // a result other than 0 is no failure. The last row is filled by position and so depends on
    // the member order of LibraryChoices, unlike the named ones.
    const Choice choices[] = {
        {"as scripted", {}},
        {"handles from 0, the lowest free", {.handles = Handles::LowestFree}},
        {"success as a positive number", {.positiveSuccess = true}},
        {"filled value 0", {.fill = Fill::Zero}},
        {"filled value new at every call", {.fill = Fill::NewEachCall}},
        {"all at once", {Fill::Zero, Handles::LowestFree, true, true, true}},
    };
    for (const Choice& choice : choices) {
        Tool tool;
        tool.library.Add(0x2b000002).uid = 77;  // two attached, the library may say 1
        tool.library.choices = choice.choices;
        EXPECT_EQ(tool.Run({"find"}), kExitOk) << choice.name;
        EXPECT_EQ(tool.Run({"check", "-2"}), kExitOk) << choice.name;
        EXPECT_EQ(tool.Run({"check", "5"}), kExitNoDongle) << choice.name;
        // Writes to the second dongle, so the tool has to find the right one by its user ID. One
        // that simply took the first dongle would change block 3 of the other, which is checked to
        // be still empty further down.
        EXPECT_EQ(tool.Run({"write", "--uid", "77", "--block", "3", "--text", "serial 0001"}), kExitOk)
            << choice.name << tool.host.console.err;
        // The commands before have left their text here, and the comparison after the read takes
        // the whole output: a single block is printed as its bare text, with no label and no line
        // end.
        tool.host.console.out.clear();
        EXPECT_EQ(tool.Run({"read", "--uid", "77", "--block", "3"}), kExitOk) << choice.name;
        EXPECT_EQ(tool.host.console.out, "serial 0001") << choice.name;
        EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--out", "backup.RK2"}), kExitOk) << choice.name;
        EXPECT_EQ(FieldText(tool.host.platform.written.at("backup.RK2").blockBytes[1]), "hello\r\nworld");
        EXPECT_STREQ(tool.library.dongles[0].blocks[3], "") << choice.name;  // the other dongle's block
        EXPECT_EQ(tool.library.OpenHandles(), 0) << choice.name;
    }
}

TEST(Tool, AReadOnlySeriesStartsOnlyOnceConfirmed) {
    struct Case {
        const char* name;
        bool interactive;
        // The replies the console gives, in order. std::nullopt stands for input that ends without
        // a line, as when the window is closed, and must count as a refusal.
        std::vector<std::optional<std::string>> answers;
        bool yes;
        int exitCode;
        const char* says;
    };
    // Confirmation needs either --yes or the full word: "y" is refused just like a closed console.
    // Without a person to ask, a missing --yes is a usage error and the question is not put at
    // all.
    const Case cases[] = {
        {"a script without --yes", false, {}, false, kExitUsage, "confirm with --yes"},
        {"a script with --yes", false, {}, true, kExitOk, "1 provisioned"},
        {"a person who types yes", true, {"yes"}, false, kExitOk, "1 provisioned"},
        {"a person who types something else", true, {"y"}, false, kExitUsage, "Not confirmed: nothing was written"},
        {"a console that closes", true, {std::nullopt}, false, kExitUsage, "Not confirmed"},
    };
    for (const Case& c : cases) {
        Tool tool;
        tool.GoodSeries();
        tool.host.console.interactive = c.interactive;
        tool.host.console.answers = c.answers;
        std::vector<std::string> args = {"provision", "good.RK2", "--protect", "ro", "--count", "1"};
        if (c.yes) args.push_back("--yes");
        EXPECT_EQ(tool.Run(args), c.exitCode) << c.name << tool.host.console.err;
        EXPECT_TRUE(Has(tool.host.console.out + tool.host.console.err, c.says)) << c.name << tool.host.console.err;
        // The conditional takes the whole of "interactive && !yes" as its test, so one question is
        // expected when a person is there and has not agreed in advance, and none otherwise.
        EXPECT_EQ(tool.host.console.asked.size(), c.interactive && !c.yes ? 1u : 0u) << c.name;
        if (!tool.host.console.asked.empty()) {
            EXPECT_EQ(tool.host.console.asked[0], Text(Lang::En, Msg::ConfirmReadOnly));
        }
        // Ties the dongle's flag to the exit code in both directions: success must have made it
        // read-only, and any refusal must have left it writable.
        EXPECT_EQ(tool.library.dongles[0].readOnly, c.exitCode == kExitOk) << c.name;
        if (c.exitCode != kExitOk) {
            EXPECT_TRUE(tool.library.trace.empty()) << c.name;
        }
    }
    // The counterpart to the cases above: a person is present and could be asked, yet a plain
    // read-write series must start without a question, since its dongles can be written again.
    Tool tool;  // rw asks nothing
    tool.GoodSeries();
    tool.host.console.interactive = true;
    EXPECT_EQ(tool.Run({"provision", "good.RK2", "--count", "1"}), kExitOk);
    EXPECT_TRUE(tool.host.console.asked.empty());
}

// The station's texts follow the system's language unless --lang says
// otherwise; a platform's screen gets the lines, its colour and its title.
TEST(Tool, ProvisionSpeaksThroughTheStationInTheOperatorsLanguage) {
    struct Case {
        const char* name;
        Lang system;
        std::vector<std::string> extra;
        Lang expected;
    };
    // The system's language and the option are set against each other in both directions, so a
    // tool that ignored --lang or had a fixed default would fail at least one row.
    const Case cases[] = {
        {"the system's language", Lang::Ko, {}, Lang::Ko},
        {"--lang en over a Korean system", Lang::Ko, {"--lang", "en"}, Lang::En},
        {"--lang ko over an English system", Lang::En, {"--lang", "ko"}, Lang::Ko},
    };
    for (const Case& c : cases) {
        Tool tool;
        tool.GoodSeries();
        // With a screen, the station's lines go there instead of to standard error, which is why
        // err is expected to be empty at the end of the loop.
        tool.host.console.hasScreen = true;
        tool.host.console.uiLanguage = c.system;
        tool.host.console.colourWanted = true;
        std::vector<std::string> args = {"provision", "good.RK2", "--count", "1", "--quiet"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(tool.Run(args), kExitOk) << c.name << tool.host.console.err;
        // Compares the whole list: the language is handed to the console exactly once, and it is
        // the expected one.
        EXPECT_EQ(tool.host.console.used, std::vector<Lang>{c.expected}) << c.name;
        const std::vector<std::string> lines = tool.host.console.screen.Texts();
        // The exact line is looked up in the expected language's table, so the check follows later
        // changes of wording. It also shows that --quiet leaves the operator's instructions in
        // place.
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), Text(c.expected, Msg::Writing)) != lines.end())
            << c.name << (lines.empty() ? "" : lines[0]);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return Has(line, "OK"); }))
            << c.name;
        EXPECT_TRUE(tool.host.console.screen.Coloured()) << c.name;
        EXPECT_FALSE(tool.host.console.screen.titles.empty()) << c.name;
        EXPECT_TRUE(tool.host.console.err.empty()) << c.name << tool.host.console.err;  // all on the screen
    }
    Tool tool;
    tool.GoodSeries();
    EXPECT_EQ(tool.Run({"provision", "good.RK2", "--lang", "de"}), kExitUsage);
    EXPECT_TRUE(Has(tool.host.console.err, "--lang: de not in {ko,en}")) << tool.host.console.err;
    EXPECT_TRUE(tool.library.trace.empty());
}

TEST(Tool, ProvisionNeedsItsCtrlCHandlerAndTheMachineToItself) {
    {
        Tool tool;
        tool.GoodSeries();
        // A text here means the handler could not be installed, and why. Without it Ctrl+C could
        // end the tool in the middle of a write, so provision gives up before the first library
        // call.
        tool.host.stop.unwatched = "error 5, access denied";
        EXPECT_EQ(tool.Run({"provision", "good.RK2"}), kExitFailed);
        EXPECT_TRUE(Has(tool.host.console.err, "cannot catch Ctrl+C (error 5, access denied), nothing written"))
            << tool.host.console.err;
        EXPECT_TRUE(tool.library.trace.empty());
    }
    {
        Tool tool;
        tool.GoodSeries();
        // The holder's description is passed on in the message, so the operator learns which
        // process, file and log keep the station busy. The exit code is kExitBusy, apart from
        // usage errors, so that a script may wait and try again.
        tool.host.platform.heldBy = "process 42, started 2026-01-01T00:00:00Z, file other.RK2, log x.jsonl";
        EXPECT_EQ(tool.Run({"--json", "provision", "good.RK2"}), kExitBusy);
        EXPECT_TRUE(Has(tool.host.console.out, "another provision is running on this machine (process 42, started "
                                               "2026-01-01T00:00:00Z, file other.RK2"))
            << tool.host.console.out;
        EXPECT_TRUE(tool.library.trace.empty());
    }
}

TEST(Tool, NoDongleWithTheUidIsFourAndAFailingLibraryIsOne) {
    // Runs the same three commands against two kinds of trouble. In the first the library works
    // and simply has no dongle with ID 5; in the second it fails itself, which must not be
    // reported as a missing dongle.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", "5"}, {"read", "--uid", "5"}, {"write", "--uid", "5", "--block", "0", "--text", "a"}}) {
        Tool tool;
        EXPECT_EQ(tool.Run(args), kExitNoDongle) << args[0];
        Tool failing;
        // The answer -5 shows up in the message as fffffffb, its 32-bit two's complement form in
        // hex.
        failing.library.calls = {{DongleEntry::Find, 1, CallScript::Answer, -5}};
        EXPECT_EQ(failing.Run(args), kExitFailed) << args[0];
        EXPECT_TRUE(Has(failing.host.console.err, "RY2_Find failed with code fffffffb")) << failing.host.console.err;
    }
}

TEST(Tool, AResultThatCannotBeWrittenIsAFailure) {
    Tool tool;
    // The dongle is read without trouble and only the printing fails. The command still has to end
    // with kExitFailed, or a script that redirects the output to a full disk would take a cut-off
    // file for the block's text.
    tool.host.console.outFailure = "error 112, the disk is full";
    EXPECT_EQ(tool.Run({"read", "--uid", "-2", "--block", "1"}), kExitFailed);
    EXPECT_TRUE(Has(tool.host.console.err,
                    "the result could not be written to standard output: error 112, the disk is full"))
        << tool.host.console.err;
}

TEST(Tool, ArgumentBytesNeverMakeALineOfTheirOwn) {
    // The block number carries a line break followed by something that looks like the tool's own
    // success message. Printed raw it would put a false "done" on a line by itself.
    const std::vector<std::string> args = {"read", "--uid", "-2", "--block", "1\r\nveltor-cli: done"};
    Tool text;
    EXPECT_EQ(text.Run(args), kExitUsage);
    EXPECT_EQ(text.host.console.err, "veltor-cli: --block: the block '1\\r\\nveltor-cli: done' is not a whole number\n");
    Tool json;
    std::vector<std::string> withJson = args;
    withJson.push_back("--json");
    EXPECT_EQ(json.Run(withJson), kExitUsage);
    const std::string& line = json.host.console.out;
    // The first line break found is also the last byte, so the output is a single line.
    ASSERT_EQ(line.find('\n'), line.size() - 1) << line;
    // Parsing gives back the real carriage return and line feed, where the text message shows them
    // as backslash sequences: JSON has its own escapes, so the value must not be escaped a second
    // time.
    EXPECT_EQ(nlohmann::json::parse(line)["error"], "--block: the block '1\r\nveltor-cli: done' is not a whole number");
}

TEST(Tool, JsonLinesAreUtf8WhateverTheCodePageBytes) {
    const std::string product = "\xc1\xa6\xc7\xb0";  // "제품" in code page 949
    {
        Tool tool;  // text of the code page: converted
        // Tells the scripted platform how these four bytes read as UTF-8. Without such an entry it
        // treats them as no text of the code page, which is what the second half of the test
        // relies on.
        tool.host.platform.codePage[product] = "\xec\xa0\x9c\xed\x92\x88";
        std::strcpy(tool.library.dongles[0].blocks[2], product.c_str());
        EXPECT_EQ(tool.Run({"--json", "read", "--uid", "-2", "--out", product + ".RK2"}), kExitOk);
        EXPECT_EQ(nlohmann::json::parse(tool.host.console.out)["out"], "\xec\xa0\x9c\xed\x92\x88.RK2");
        // The output of the first command is dropped because parse accepts exactly one JSON value
        // and would fail on two lines.
        tool.host.console.out.clear();
        EXPECT_EQ(tool.Run({"--json", "read", "--uid", "-2", "--block", "2"}), kExitOk);
        const auto block = nlohmann::json::parse(tool.host.console.out)["blocks"][0];
        EXPECT_EQ(block["text"], "\xec\xa0\x9c\xed\x92\x88");
        // The hex keeps the bytes as they are on the dongle, before conversion, so nothing is lost
        // when the text had to be converted or could not be.
        EXPECT_EQ(block["hex"], "c1a6c7b0");
    }
    {
        Tool tool;  // bytes that are no text of it: never raw
        EXPECT_EQ(tool.Run({"--json", "read", "--uid", "-2", "--out", product + ".RK2"}), kExitOk);
        // Bytes that cannot be converted appear as a visible backslash, an x and two digits each,
        // while ".RK2" stays readable. Copying them raw would make the line invalid UTF-8, and
        // JSON readers would reject it.
        EXPECT_EQ(nlohmann::json::parse(tool.host.console.out)["out"], "\\xc1\\xa6\\xc7\\xb0.RK2");
        tool.host.console.out.clear();
        EXPECT_EQ(tool.Run({"--json", "check", "1", product}), kExitUsage);
        EXPECT_TRUE(nlohmann::json::accept(tool.host.console.out)) << tool.host.console.out;
    }
}

TEST(Tool, BlockTextsMustBeTextOfTheCodePageUnlessRaw) {
    {
        Tool tool;
        // A byte order mark is what some editors put in front of a text saved as UTF-8. It gets a
        // message of its own, since naming an invalid byte at position 0 would not tell the user
        // what to change in the editor.
        tool.host.platform.files["bom.txt"] = "\xef\xbb\xbfserial";
        EXPECT_EQ(tool.Run({"write", "--uid", "-2", "--block", "0", "--text-file", "bom.txt"}), kExitUsage);
        EXPECT_TRUE(Has(tool.host.console.err, "refused, nothing written: the text starts with a UTF-8 byte order mark"))
            << tool.host.console.err;
        EXPECT_TRUE(tool.library.trace.empty());
    }
    {
        Tool tool;  // the scripted code page has no byte above 127
        EXPECT_EQ(tool.Run({"write", "--uid", "-2", "--block", "0", "--text", "ab\xea\xb0\x80"}), kExitUsage);
        EXPECT_TRUE(Has(tool.host.console.err, "not valid in the ANSI code page (949) at byte 2"))
            << tool.host.console.err;
        // Must stand before the next run, which does reach the dongle and fills the trace. That
        // run passes the same bytes with --raw, and they have to arrive unchanged.
        EXPECT_TRUE(tool.library.trace.empty());
        EXPECT_EQ(tool.Run({"write", "--uid", "-2", "--block", "0", "--text", "ab\xea\xb0\x80", "--raw"}), kExitOk)
            << tool.host.console.err;
        EXPECT_STREQ(tool.library.dongles[0].blocks[0], "ab\xea\xb0\x80");
    }
}

// A small log of two stations: a record without the newer keys, a line that
// is no record, and a last line cut short by a crash.
const char kSmallLog[] =
    "{\"seq\":1,\"time\":\"2026-01-31T09:00:00Z\",\"hid\":1,\"hidHex\":\"00000001\",\"uid\":-2,\"protect\":\"rw\","
    "\"result\":\"ok\",\"seconds\":12.0}\n"
    "not a record\n"
    "{\"seq\":2,\"time\":\"2026-01-31T09:01:00Z\",\"station\":\"LINE-2\",\"run\":\"2026-01-31T08:59:00Z\","
    "\"hid\":2,\"hidHex\":\"00000002\",\"uid\":-2,\"protect\":\"rw\",\"result\":\"failed\",\"step\":\"write\","
    "\"block\":2,\"code\":-301989855,\"codeHex\":\"ee000021\",\"reason\":\"<script>x</script>\",\"seconds\":5.0}\n"
    "{\"seq\":3,\"time\":\"2026-01-31T09:0";

TEST(ToolReport, SumsUpTheLogsWithoutTheLibrary) {
    {
        Tool tool;
        tool.host.platform.files["day.jsonl"] = kSmallLog;
        EXPECT_EQ(tool.Run({"report", "day.jsonl"}), kExitOk) << tool.host.console.err;
        EXPECT_TRUE(Has(tool.host.console.out, "2 records: 1 provisioned, 1 failed\n")) << tool.host.console.out;
        // Line numbers count from 1 and include the lines that were skipped. A broken line in the
        // middle and one cut short at the end get different reasons, as the second is the normal
        // trace of a crash.
        EXPECT_TRUE(Has(tool.host.console.out, "day.jsonl:2 not JSON; day.jsonl:4 cut short")) << tool.host.console.out;
        EXPECT_TRUE(tool.host.platform.events.empty()) << "the library is not loaded";
    }
    {
        Tool tool;  // JSON, the page and the table, several logs
        tool.host.platform.files["day.jsonl"] = kSmallLog;
        // An empty log is a valid one that adds no records, so the totals stay those of day.jsonl
        // and nothing is reported as skipped for it.
        tool.host.platform.files["old.jsonl"] = "";
        // Gives one option its value as a separate word and the other after an equals sign, so
        // both spellings are covered in a single run.
        EXPECT_EQ(tool.Run({"report", "day.jsonl", "old.jsonl", "--html", "day.html", "--csv=day.csv", "--json"}),
                  kExitOk);
        const std::string& out = tool.host.console.out;
        ASSERT_EQ(out.find('\n'), out.size() - 1) << out;
        const nlohmann::json object = nlohmann::json::parse(out);
        EXPECT_EQ(object["command"], "report");
        EXPECT_EQ(object["ok"], true);
        EXPECT_EQ(object["records"], 2);
        EXPECT_EQ(object["skipped"].size(), 2u);
        EXPECT_EQ(object["html"], "day.html");
        EXPECT_EQ(object["csv"], "day.csv");
        const std::string& page = tool.host.platform.files.at("day.html");
        EXPECT_TRUE(Has(page, "&lt;script&gt;x")) << "the page escapes the log's texts";
        // Looks for the bare tag start, so the page must not contain a script element of its own
        // either.
        EXPECT_FALSE(Has(page, "<script"));
        // The table starts with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding; without it they may show Korean text as garbage.
        EXPECT_EQ(tool.host.platform.files.at("day.csv").substr(0, 3), "\xef\xbb\xbf");
        EXPECT_TRUE(tool.host.console.err.empty()) << tool.host.console.err;
    }
    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    // All of these are usage errors. The rows that name a log or the same file twice protect data:
    // the log is the record of the series and cannot be made again from the report, and a page and
    // a table under one name would leave just the later of the two.
    const Refusal refusals[] = {
        {{"report"}, "report takes LOG.jsonl"},
        {{"report", "missing.jsonl"}, "cannot read the log missing.jsonl: no such file"},
        {{"report", "day.jsonl", "--html"}, "option --html needs a value FILE"},
        {{"report", "day.jsonl", "--csv", ""}, "--csv: needs a file name"},
        {{"report", "day.jsonl", "--html", "day.html"}, "cannot write day.html: error 5, access denied"},
        {{"report", "day.jsonl", "--csv", "day.jsonl"},
         "--csv names the log day.jsonl, which the report would write over; nothing written"},
        {{"report", "day.jsonl", "--html", "day.jsonl"}, "--html names the log day.jsonl"},
        {{"report", "day.jsonl", "--html", "x.out", "--csv", "x.out"}, "--html and --csv name the same file"},
    };
    for (const Refusal& refusal : refusals) {
        for (const bool json : {false, true}) {
            Tool tool;
            tool.host.platform.files["day.jsonl"] = kSmallLog;
            // Set for every row, though a single row is about it. A refusal that came too late,
            // after the writing had begun, would then say "access denied" instead of its own
            // reason and fail the comparison.
            tool.host.platform.writeFailure = "error 5, access denied";
            std::vector<std::string> args = refusal.args;
            if (json) args.insert(args.begin(), "--json");
            EXPECT_EQ(tool.Run(args), kExitUsage) << refusal.says;
            if (json) {
                const nlohmann::json object = nlohmann::json::parse(tool.host.console.out);
                EXPECT_EQ(object["ok"], false);
                EXPECT_EQ(object["exitCode"], kExitUsage);
                EXPECT_TRUE(Has(object["error"].get<std::string>(), refusal.says)) << tool.host.console.out;
            } else {
                // The program's name is joined to the expected text, so the message has to begin
                // with it and not merely contain it somewhere.
                EXPECT_TRUE(Has(tool.host.console.err, "veltor-cli: " + std::string(refusal.says)))
                    << tool.host.console.err;
                EXPECT_TRUE(tool.host.console.out.empty());
            }
        }
    }
}

// The configuration CRC a provision of this file logs.
std::string ConfigCrcOf(const ConfigRecord& file) {
    // Goes through the same PlanFromRecord the tool's plan is made with, so tests need no fixed
    // checksum that would go stale when the sample file changes. A result that is false means the
    // plan was made.
    SeriesPlan plan;
    EXPECT_FALSE(PlanFromRecord(file, plan));
    return plan.context.configCrc32;
}

TEST(ToolProvision, RecordsTellStationRunAndFileAndGoOnFromTheLog) {
    Tool tool;
    tool.GoodSeries();
    const std::string crc = ConfigCrcOf(tool.host.platform.configs["good.RK2"]);
    // Seven whole records and an eighth cut short by a crash.
    std::string earlier;
    // The records carry another checksum and user ID 5, so they advance the sequence without
    // counting as earlier dongles of this file. Otherwise the UID generated below would conflict
    // with them and stop the series.
    for (int seq = 1; seq <= 7; ++seq)
        earlier += "{\"seq\":" + std::to_string(seq) + ",\"configCrc32\":\"other\",\"uid\":5,\"result\":\"ok\"}\n";
    tool.host.platform.files["line.jsonl"] = earlier + "{\"seq\":8,\"time\":\"2026-";
    EXPECT_EQ(tool.Run({"provision", "good.RK2", "--count", "1", "--log", "line.jsonl"}), kExitOk)
        << tool.host.console.err;
    ASSERT_EQ(tool.host.log.lines.size(), 1u);
    const nlohmann::json record = nlohmann::json::parse(tool.host.log.lines[0]);
    // The number comes from the seventh record plus one. The broken line also starts with 8, but
    // it is no whole record, so its number is free to be used again.
    EXPECT_EQ(record["seq"], 8) << "from the last whole record";
    EXPECT_EQ(record["station"], "LINE-1");
    EXPECT_EQ(record["run"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(record["file"], "good.RK2");
    EXPECT_EQ(record["configCrc32"], crc);
    // The sample file's seed is the very word "seed", so this one search rules out both the value
    // and a key of that name.
    EXPECT_FALSE(Has(tool.host.log.lines[0], "seed")) << "the seed never reaches a log";

    // The report reads these records back by station and run.
    tool.host.platform.files["new.jsonl"] = tool.host.log.lines[0] + "\n";
    tool.host.console.out.clear();
    EXPECT_EQ(tool.Run({"--json", "report", "new.jsonl"}), kExitOk);
    const nlohmann::json report = nlohmann::json::parse(tool.host.console.out);
    EXPECT_EQ(report["runs"][0]["station"], "LINE-1");
    EXPECT_EQ(report["runs"][0]["run"], "2026-01-01T00:00:00Z");

    // A missing log is no error, unlike one that exists and cannot be read: the first has no
    // history, while the history of the second is unknown.
    Tool fresh;  // no log yet: the sequence starts at 1
    fresh.GoodSeries();
    EXPECT_EQ(fresh.Run({"provision", "good.RK2", "--count", "1"}), kExitOk) << fresh.host.console.err;
    ASSERT_EQ(fresh.host.log.lines.size(), 1u);
    EXPECT_TRUE(Has(fresh.host.log.lines[0], "{\"seq\":1,")) << fresh.host.log.lines[0];
}

TEST(ToolProvision, AnEarlierRunsUidForTheSameFileIsTheSeries) {
    // An earlier run logged another UID "ok" for this very file: the series'
    // first dongle generating a different one stops the series, as a library
    // whose UIDs differ would. With another file's record it passes.
    for (const bool sameFile : {true, false}) {
        Tool tool;
        tool.GoodSeries();
        // The checksum is what ties an old record to the current file, not the file's name. In the
        // second pass everything but the checksum stays the same, so the differing exit codes can
        // come from nothing else.
        const std::string crc = sameFile ? ConfigCrcOf(tool.host.platform.configs["good.RK2"]) : "other";
        tool.host.platform.files["provision.jsonl"] =
            "{\"seq\":3,\"configCrc32\":\"" + crc + "\",\"protect\":\"rw\",\"uid\":12345,\"result\":\"ok\"}\n";
        const int exitCode = tool.Run({"provision", "good.RK2", "--count", "1"});
        EXPECT_EQ(exitCode, sameFile ? kExitFailed : kExitOk) << tool.host.console.err;
        ASSERT_EQ(tool.host.log.lines.size(), 1u);
        // The sequence goes on from 3 to 4 in both passes: it belongs to the log, whichever file
        // the earlier record was for. The stopped dongle is logged too, with generate-uid as the
        // step that failed.
        EXPECT_TRUE(Has(tool.host.log.lines[0], "{\"seq\":4,")) << tool.host.log.lines[0];
        EXPECT_EQ(Has(tool.host.log.lines[0], "\"step\":\"generate-uid\""), sameFile) << tool.host.log.lines[0];
    }
}

TEST(ToolProvision, ALogThatCannotBeReadIsRefusedBeforeAnyDongle) {
    Tool tool;
    tool.GoodSeries();
    // The log has to be read before the series, since it gives the next sequence number and the
    // UID that earlier runs generated. Starting without them could repeat numbers or miss a
    // library that generates differently.
    tool.host.platform.readFailures["line.jsonl"] = "error 32, the file is in use";
    EXPECT_EQ(tool.Run({"provision", "good.RK2", "--log", "line.jsonl"}), kExitUsage);
    EXPECT_TRUE(Has(tool.host.console.err, "cannot read the log line.jsonl: error 32, the file is in use"))
        << tool.host.console.err;
    EXPECT_TRUE(tool.library.trace.empty());
    EXPECT_TRUE(tool.host.log.lines.empty());
}

TEST(ToolProvision, NamesInTheCodePageReachTheLogAsUtf8) {
    const std::string product = "\xc1\xa6\xc7\xb0";  // "제품" in code page 949
    const std::string productUtf8 = "\xec\xa0\x9c\xed\x92\x88";
    {
        Tool tool;
        tool.GoodSeries();
        tool.host.platform.codePage[product] = productUtf8;
        tool.host.platform.configs[product + ".RK2"] = tool.host.platform.configs["good.RK2"];
        // The computer's name becomes the record's station, so it goes through the same conversion
        // as the file name.
        tool.host.platform.computerName = product + "-1";
        EXPECT_EQ(tool.Run({"--json", "provision", product + ".RK2", "--count", "1"}), kExitOk)
            << tool.host.console.out;
        ASSERT_EQ(tool.host.log.lines.size(), 1u);
        const nlohmann::json record = nlohmann::json::parse(tool.host.log.lines[0]);
        EXPECT_EQ(record["file"], productUtf8 + ".RK2");
        EXPECT_EQ(record["station"], productUtf8 + "-1");
        // The dongle's event on standard output carries the same record.
        bool seen = false;
        size_t start = 0;
        const std::string& out = tool.host.console.out;
        // Takes the output apart line by line. Each line must parse by itself, so a stray line of
        // plain text between the events would fail here; the loop ends at the last line break.
        for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            const nlohmann::json event = nlohmann::json::parse(out.substr(start, end - start));
            if (event["event"] != "dongle") continue;
            seen = true;
            EXPECT_EQ(event["file"], productUtf8 + ".RK2");
            EXPECT_EQ(event["station"], productUtf8 + "-1");
        }
        // Without this flag the test would pass even if no dongle event had been printed, because
        // the checks inside the loop would simply not run.
        EXPECT_TRUE(seen) << out;
    }
    {
        Tool tool;  // bytes that are no text of the code page: escaped, never raw
        tool.GoodSeries();
        tool.host.platform.configs[product + ".RK2"] = tool.host.platform.configs["good.RK2"];
        tool.host.platform.computerName = product;
        EXPECT_EQ(tool.Run({"provision", product + ".RK2", "--count", "1"}), kExitOk) << tool.host.console.err;
        ASSERT_EQ(tool.host.log.lines.size(), 1u);
        const nlohmann::json record = nlohmann::json::parse(tool.host.log.lines[0]);
        EXPECT_EQ(record["file"], "\\xc1\\xa6\\xc7\\xb0.RK2");
        EXPECT_EQ(record["station"], "\\xc1\\xa6\\xc7\\xb0");
    }
}

TEST(Texts, TheFirstInvalidByteIsWhereTheFirstBadCharacterBegins) {
    // A double-byte code page in small: a lead byte from 0x81 takes a trail byte from 0x41.
    struct DoubleByte final : Platform {
        // The overrides other than AnsiToUtf8 are here because Platform demands them; they give
        // empty or failing answers and play no part in this test.
        LoadedLibrary LoadDongleLibrary(const std::string&) override { return {}; }
        bool ReadConfig(const std::string&, ConfigRecord&, std::string&) override { return false; }
        bool WriteConfig(const std::string&, const ConfigRecord&, std::string&) override { return false; }
        std::optional<std::string> ReadFile(const std::string&, std::string&) override { return std::nullopt; }
        std::unique_ptr<LogSink> OpenLog(const std::string&, std::string&) override { return nullptr; }
        // Returns the text unchanged when it is valid and nothing when it is not. It does not say
        // where the fault is, so finding the position is left entirely to FirstInvalidAnsiByte.
        std::optional<std::string> AnsiToUtf8(std::string_view text) override {
            for (size_t i = 0; i < text.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(text[i]);
                if (c < 0x80) continue;
                // Refuses the bytes 0x80 and 0xff, a lead byte with nothing after it, and a lead
                // byte whose follower lies below 0x41. The length test stands before the access to
                // the next byte, which would otherwise go past the end.
                if (c == 0x80 || c == 0xff || i + 1 == text.size() || static_cast<unsigned char>(text[i + 1]) < 0x41)
                    return std::nullopt;
                // Steps over the trail byte, which would otherwise be judged as the start of a
                // character of its own.
                ++i;
            }
            return std::string(text);
        }
    } platform;
    // In "a\xb0\xa1\xff " the pair at bytes 1 and 2 is valid, so the answer is 3. In
    // "a\xb0\x20\xb0\xa1" the lead byte at 1 is followed by a space, so the answer is 1, where the
    // broken character begins, and not 2. The literal "\x80" is kept apart from "abc" because a, b
    // and c are hex digits and would be taken into the escape.
    const std::pair<std::string, std::optional<size_t>> cases[] = {
        {"ab\xb0\xa1", std::nullopt}, {"", std::nullopt}, {"ab\xb0", 2}, {"a\xb0\xa1\xff ", 3},
        {"\x80" "abc", 0}, {"a\xb0\x20\xb0\xa1", 1},
    };
    for (const auto& [text, at] : cases) EXPECT_EQ(FirstInvalidAnsiByte(platform, text), at) << HexBytes(text);
}

// A file of records in memory, alone on a disk of `capacity` bytes: a write
// that would grow it past them writes what fits and fails, as on a full disk
// (bytes written over take no new room); flushes fail where told.
struct MemoryFile final : RecordFile {
    std::string bytes;
    // The largest size_t, which here means a disk without a limit. Tests set it to the file's
    // length plus a few bytes to make the disk fill up in the middle of a write.
    size_t capacity = std::string::npos;
    bool flushFails = false;
    bool Size(uint64_t& size, std::string&) override {
        size = bytes.size();
        return true;
    }
    bool ReadAt(uint64_t offset, char* buffer, size_t size, size_t& got, std::string&) override {
        // Gives fewer bytes than asked for near the end of the file. The offset must not lie
        // beyond the end, since the subtraction is unsigned and would wrap around.
        got = std::min<size_t>(size, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, got);
        return true;
    }
    bool WriteAt(uint64_t offset, std::string_view part, std::string& reason) override {
        // The part of the write that still has room. With a capacity of 24 and an offset of 20, a
        // 10-byte record is cut to 4 bytes; at or past the capacity nothing fits. What fits is
        // written before the failure is reported, so the caller has a torn record to clean up.
        const std::string_view fits = part.substr(0, capacity > offset ? capacity - offset : 0);
        // Grows the file and does not shrink it, so writing over existing bytes leaves those
        // behind them in place. The record log depends on this when it writes into room made
        // earlier.
        if (bytes.size() < offset + fits.size()) bytes.resize(offset + fits.size());
        bytes.replace(offset, fits.size(), fits);
        if (fits.size() == part.size()) return true;
        reason = "error 112, the disk is full";
        return false;
    }
    bool Flush(std::string& reason) override {
        // The bytes written before stay in the file even though the flush fails, so a caller that
        // wants all or nothing has to cut them off itself.
        if (flushFails) reason = "error 1117, the device failed";
        return !flushFails;
    }
    bool Truncate(uint64_t size, std::string&) override {
        bytes.resize(size);
        return true;
    }
};

std::string Zeros(size_t count) { return std::string(count, '\0'); }

TEST(Edge, ALogRecordIsWrittenWholeOrNotAtAll) {
    MemoryFile file;
    file.bytes = "{\"seq\":1}";  // a last line without its end
    RecordLog log(file);
    std::string reason;
    ASSERT_TRUE(log.Open(reason)) << reason;
    ASSERT_TRUE(log.Append("{\"seq\":2}", reason));
    // The old last line had no line end, so one is added before the new record. Otherwise the two
    // records would run together into a line that is no JSON.
    EXPECT_EQ(file.bytes, "{\"seq\":1}\n{\"seq\":2}\n");

    const std::string before = file.bytes;
    // The file has 20 bytes and the record with its line end needs 10, so 4 bytes land before the
    // disk is full. Append has to remove them again and still report the write's own reason.
    file.capacity = before.size() + 4;
    EXPECT_FALSE(log.Append("{\"seq\":3}", reason));
    EXPECT_EQ(file.bytes, before);
    EXPECT_EQ(reason, "error 112, the disk is full");

    file.capacity = std::string::npos;
    // This time the whole record is in the file when the flush fails. It must be taken back as
    // well, because a record reported as failed but still present would leave the log and the
    // caller disagreeing.
    file.flushFails = true;
    EXPECT_FALSE(log.Append("{\"seq\":3}", reason));
    EXPECT_EQ(file.bytes, before);
}

// Room made before a dongle is touched: zero bytes on disk that the record
// then takes, however full the disk has become meanwhile.
TEST(Edge, RoomMadeForARecordKeepsItFromAFullDisk) {
    MemoryFile file;
    file.bytes = "{\"seq\":1}\n";
    RecordLog log(file);
    std::string reason;
    ASSERT_TRUE(log.Open(reason));
    ASSERT_TRUE(log.Reserve(64, reason)) << reason;
    EXPECT_EQ(file.bytes, "{\"seq\":1}\n" + Zeros(65)) << "the line and its end";
    ASSERT_TRUE(log.Reserve(20, reason));
    // The second request is smaller than the 65 bytes still free, so the file does not grow: 10
    // bytes of record plus 65 of room. Reserve makes sure of a minimum and does not add up.
    EXPECT_EQ(file.bytes.size(), 10u + 65u) << "room made before counts";

    file.capacity = file.bytes.size();  // the disk is full now
    // The file may not grow by a single byte now, yet the record takes 10 of the 65 zero bytes and
    // so needs no new space. The 55 left over are cut off, which leaves 20 bytes.
    ASSERT_TRUE(log.Append("{\"seq\":2}", reason)) << reason;
    EXPECT_EQ(file.bytes, "{\"seq\":1}\n{\"seq\":2}\n") << "the room left is cut off";

    // No room on the disk: the file stays as it was.
    const std::string before = file.bytes;
    // Ten bytes are free where 65 are needed, so some zeros are written before the failure. They
    // have to be removed again, as for a failed record.
    file.capacity = before.size() + 10;
    EXPECT_FALSE(log.Reserve(64, reason));
    EXPECT_EQ(file.bytes, before);
    EXPECT_EQ(reason, "error 112, the disk is full");
    file.capacity = std::string::npos;
    file.flushFails = true;
    EXPECT_FALSE(log.Reserve(64, reason));
    EXPECT_EQ(file.bytes, before);
    file.flushFails = false;
    // A record longer than its room grows the file past it.
    ASSERT_TRUE(log.Reserve(4, reason));
    ASSERT_TRUE(log.Append("{\"seq\":3,\"result\":\"ok\"}", reason));
    EXPECT_EQ(file.bytes, before + "{\"seq\":3,\"result\":\"ok\"}\n");
    // A series that ends with its room unused gives it back.
    const std::string records = file.bytes;
    ASSERT_TRUE(log.Reserve(64, reason));
    ASSERT_TRUE(log.Release(reason)) << reason;
    EXPECT_EQ(file.bytes, records);
    // Releasing twice must be harmless, so a series can call it at its end without knowing whether
    // the last record used the room.
    ASSERT_TRUE(log.Release(reason)) << "nothing to give back";
    EXPECT_EQ(file.bytes, records);
}

// Zero bytes at the end are room a tool made and did not use (it was killed):
// cut off when the log is opened again, before the next record.
TEST(Edge, RoomLeftAtTheEndIsCutAtOpen) {
    // left is what an earlier run has on disk, opened what it must be after Open and one more
    // record. The zeros go and the records stay, and a line without its end gets one. The strings
    // with a zero byte inside are given with their lengths, 4 and 4 + 10 = 14, because a plain C
    // string would stop at that byte; such a zero is no room, as text follows it.
    const struct {
        const char* what;
        std::string left;
        std::string opened;  // after Open and one record
    } cases[] = {
        {"room after a whole record", "{\"seq\":1}\n" + Zeros(65), "{\"seq\":1}\n{\"seq\":2}\n"},
        {"room after a line without its end", "{\"seq\":1}" + Zeros(3), "{\"seq\":1}\n{\"seq\":2}\n"},
        {"room longer than one read", "{\"seq\":1}\n" + Zeros(10000), "{\"seq\":1}\n{\"seq\":2}\n"},
        {"nothing but room", Zeros(4097), "{\"seq\":2}\n"},
        {"no room", "{\"seq\":1}\n", "{\"seq\":1}\n{\"seq\":2}\n"},
        {"empty", "", "{\"seq\":2}\n"},
        {"a zero byte inside stays", std::string("a\0b\n", 4), std::string("a\0b\n{\"seq\":2}\n", 14)},
    };
    for (const auto& c : cases) {
        MemoryFile file;
        file.bytes = c.left;
        RecordLog log(file);
        std::string reason;
        ASSERT_TRUE(log.Open(reason)) << c.what << ": " << reason;
        ASSERT_TRUE(log.Append("{\"seq\":2}", reason)) << c.what;
        EXPECT_EQ(file.bytes, c.opened) << c.what;
    }
}

// The console the tool was given of its own (a double click, a shortcut) waits
// for Enter at the end; a console shared with a shell, redirection and --json do not.
TEST(Edge, OnlyTheToolsOwnConsoleWaitsForAPersonAtTheEnd) {
    // The first row meets all conditions and each of the others breaks exactly one, so every flag
    // is shown to matter by itself. The flags are filled by position, so the rows depend on the
    // member order of ConsoleAtEnd.
    const struct {
        const char* what;
        ConsoleAtEnd at;
        bool hold;
    } cases[] = {
        {"own console", {true, true, true, false}, true},
        {"a shell's console", {false, true, true, false}, false},
        {"input from a file", {true, false, true, false}, false},
        {"standard error to a file", {true, true, false, false}, false},
        {"--json", {true, true, true, true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HoldConsoleAtEnd(c.at), c.hold) << c.what;

    // Whether the output was JSON reaches the Windows main, also from a line that does not parse.
    Tool tool;
    bool json = false;
    RunTool({"find", "--json"}, tool.host.host, &json);
    EXPECT_TRUE(json);
    // The command is unknown, so parsing fails, yet the flag must still be set: the caller needs
    // it just as much after an error.
    RunTool({"--json", "frobnicate"}, tool.host.host, &json);
    EXPECT_TRUE(json);
    // json is still true from the run before, so this shows that RunTool writes the flag each
    // time, also when the answer is false.
    RunTool({"find"}, tool.host.host, &json);
    EXPECT_FALSE(json);
}

TEST(Edge, AFailedReadOrWriteIsNeverTakenForTheEnd) {
    std::string reason;
    int reads = 0;
    const std::optional<std::string> read = ReadAllBytes(
        [&](char* buffer, size_t, size_t& got, std::string& why) {
            // The first call delivers one byte, the second fails. The result has to be empty with
            // the reader's reason, not the "a" read so far, which a caller would take for the
            // whole file.
            if (++reads == 2) {
                why = "error 23, data error";
                return false;
            }
            buffer[0] = 'a';
            got = 1;
            return true;
        },
        512, reason);
    EXPECT_FALSE(read);
    EXPECT_EQ(reason, "error 23, data error");

    std::string written;
    // Accepts at most two bytes per call, so "hello" goes out as "he", "ll" and "o". A short write
    // that succeeds means the rest is still to be sent.
    const WriteSome twoAtATime = [&](std::string_view part, size_t& done, std::string&) {
        done = std::min<size_t>(2, part.size());
        written += part.substr(0, done);
        return true;
    };
    EXPECT_TRUE(WriteAllBytes("hello", twoAtATime, reason));
    EXPECT_EQ(written, "hello");
    // Reports success without having taken a byte. WriteAllBytes must treat that as a failure,
    // because trying again with the same rest would go on forever.
    const WriteSome stuck = [](std::string_view, size_t& done, std::string&) {
        done = 0;
        return true;
    };
    EXPECT_FALSE(WriteAllBytes("x", stuck, reason));
    const WriteSome full = [](std::string_view, size_t&, std::string& why) {
        why = "error 112, the disk is full";
        return false;
    };
    EXPECT_FALSE(WriteAllBytes("x", full, reason));
    EXPECT_EQ(reason, "error 112, the disk is full");
}

TEST(Texts, JsonAndCrcFollowTheirStandards) {
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits, so a wrong
    // polynomial, bit order or final inversion shows up here. The empty block is 512 zero bytes,
    // which also catches a checksum that stops at the first zero.
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(std::string(512, '\0')), 0xB2AA7578u);  // an empty block
    // Escapes as JSON wants them; bytes that are no UTF-8 never reach a line raw.
    EXPECT_EQ(JsonObject().Add("t", "a\"b\\c\n\x01\xea\xb0\x80").Text(), "{\"t\":\"a\\\"b\\\\c\\n\\u0001\xea\xb0\x80\"}");
    // Neither byte is valid UTF-8, and each becomes one replacement character, U+FFFD, which is ef
    // bf bd in UTF-8. Two bytes in therefore give six bytes out.
    EXPECT_EQ(JsonObject().Add("t", "\xc1\xa6").Text(), "{\"t\":\"\xef\xbf\xbd\xef\xbf\xbd\"}");
    // AddFixed rounds to three decimals, so 1.2049 becomes 1.205. Merge appends the other object's
    // members after the existing ones, so the order of the calls is the order in the text.
    EXPECT_EQ(JsonObject().Add("b", 1).AddFixed("s", 1.2049).Merge(JsonObject().AddNull("n")).Text(),
              "{\"b\":1,\"s\":1.205,\"n\":null}");
    EXPECT_EQ(ParseSeconds("2.5"), 2.5);
    // A point without a digit is no number, and exponents are refused although the usual library
    // functions accept them: "1e3" would otherwise pass as 1000 seconds.
    EXPECT_EQ(ParseSeconds("."), std::nullopt);
    EXPECT_EQ(ParseSeconds("1e3"), std::nullopt);
}

}  // namespace
