// The audit of one dongle against a file, against the scripted library: what
// it finds, how it ends on every failure, and that it writes nothing and
// leaves no dongle open.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <nlohmann/json.hpp>

#include "ScriptedLibrary.h"
#include "cli/series/Crc32.h"
#include "cli/series/LogRecord.h"
#include "cli/Values.h"
#include "cli/Tool.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The texts cover a block with no text at all (1) and one with a line break inside (2), beside
// plain ones. Tests that change a dongle byte count on these lengths: "three" takes bytes 0 to 4
// of block 3, so bytes 17 and 511 lie past it.
const char* const kTexts[kBlockCount] = {"zero", "", "two\r\nlines", "three", "four"};

// A file and one attached dongle that agree: UID -2 and the same five texts on both sides. A test
// spoils one side, then calls Run once and reads the console, the trace and the counts. `library`
// stands before `host` because members are initialised in that order and the host is built on the
// library.
struct Audit {
    ScriptedLibrary library;
    ScriptedHost host{library};
    ConfigRecord record;
    bool fileExists = true;
    Audit() {
        ClearRecord(record);
        FillField(record.seedBytes, "seed");
        FillField(record.userIdBytes, "-2");
        ScriptedLibrary::Dongle& dongle = library.Add(0x2b000001);
        dongle.uid = -2;
        for (int block = 0; block < kBlockCount; ++block) {
            FillField(record.blockBytes[block], kTexts[block]);
            // Copies the text and its zero byte and no more, so the equality that the first test
            // expects also needs the rest of a newly added dongle's block to be zero bytes.
            std::strcpy(dongle.blocks[block], kTexts[block]);
        }
    }
    // `veltor-cli verify qa.RK2` with these arguments after it; with a log,
    // "--log day.jsonl" holding it.
    int Run(std::vector<std::string> extra = {}, bool json = false, const std::string* log = nullptr) {
        // The record goes to the platform here and not in the constructor, so that what a test
        // changes in `record` before Run is what the tool reads.
        if (fileExists) host.platform.configs["qa.RK2"] = record;
        std::vector<std::string> args = {"verify", "qa.RK2"};
        // The option for JSON goes in front of the command word, the others after the file name:
        // {"--json", "verify", "qa.RK2", "--log", "day.jsonl", ...}.
        if (json) args.insert(args.begin(), "--json");
        if (log) {
            host.platform.files["day.jsonl"] = *log;
            args.insert(args.end(), {"--log", "day.jsonl"});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return RunTool(args, host.host);
    }
    // Nothing written, every opened dongle closed.
    void ExpectUntouched() {
        EXPECT_EQ(library.Count(DongleEntry::Write), 0);
        EXPECT_EQ(library.Count(DongleEntry::GenUid), 0);
        EXPECT_EQ(library.OpenHandles(), 0);
    }
};

TEST(Verify, AllBlocksEqualTheFile) {
    Audit audit;
    EXPECT_EQ(audit.Run(), kExitOk) << audit.host.console.err;
    EXPECT_TRUE(Has(audit.host.console.out, "block 2: equal (crc32 ")) << audit.host.console.out;
    EXPECT_TRUE(Has(audit.host.console.out, "all 5 blocks equal the file\n"));
    // One read for each block and no more; the trace lines below pin the order before them, Find
    // first and then Open in mode 1, by user ID.
    EXPECT_EQ(audit.library.Count(DongleEntry::Read), kBlockCount);
    EXPECT_EQ(audit.library.trace.front(), "Find=1");
    EXPECT_TRUE(Has(audit.library.trace[1], "Open(1,-2)")) << audit.library.trace[1];
    audit.ExpectUntouched();
}

// Blocks 1 and 3 differ in the same run and both must be reported, so the audit has to go on after
// a mismatch, where ReadAndCompareBlocks would stop at the first.
TEST(Verify, NamesTheFirstDifferingByteOfEachDifferingBlock) {
    Audit audit;
    audit.library.dongles[0].blocks[1][0] = 'x';     // an empty block in the file, one byte on the dongle
    audit.library.dongles[0].blocks[3][511] = 'z';   // the last byte, beyond the text
    EXPECT_EQ(audit.Run({}, true), kExitFailed);
    const nlohmann::json object = nlohmann::json::parse(audit.host.console.out);
    EXPECT_EQ(object["ok"], false);
    EXPECT_EQ(object["equal"], false);
    EXPECT_EQ(object["uid"], -2);
    const nlohmann::json& blocks = object["blocks"];
    ASSERT_EQ(blocks.size(), 5u);
    // Compares the whole object, so an equal block may carry no further key such as
    // firstDifference. The checksum runs over all 512 bytes and not the text alone: 4 bytes of
    // "zero" and 508 zero bytes.
    EXPECT_EQ(blocks[0], nlohmann::json({{"block", 0},
                                         {"equal", true},
                                         {"crc32Dongle", CodeHex(Crc32(std::string("zero") + std::string(508, '\0')))},
                                         {"crc32File", CodeHex(Crc32(std::string("zero") + std::string(508, '\0')))}}));
    EXPECT_EQ(blocks[1]["firstDifference"], 0);
    // An empty text still has the checksum of 512 zero bytes, not that of an empty string.
    EXPECT_EQ(blocks[1]["crc32File"], CodeHex(Crc32(std::string(512, '\0'))));
    EXPECT_NE(blocks[1]["crc32Dongle"], blocks[1]["crc32File"]);
    EXPECT_EQ(blocks[3]["firstDifference"], 511);
    EXPECT_FALSE(blocks[2].contains("firstDifference"));
    audit.ExpectUntouched();

    // A new audit with a single changed byte, so that the count in the last line is 1 of 5 and the
    // wording for people is checked apart from the JSON.
    Audit people;
    people.library.dongles[0].blocks[3][17] = 'z';
    EXPECT_EQ(people.Run(), kExitFailed);
    EXPECT_TRUE(Has(people.host.console.out, "block 3: differs from the file at byte 17 (crc32 dongle "))
        << people.host.console.out;
    EXPECT_TRUE(Has(people.host.console.out, "1 of 5 blocks differ from the file\n"));
}

TEST(Verify, HandleZeroAndPositiveSuccessCodesAreSuccess) {
    Audit audit;
    audit.library.calls.push_back({DongleEntry::Find, 1, CallScript::Answer, 7});  // "at least one"
    // Code that took handle 0 for a failure would not end with kExitOk, and code that took it for
    // "nothing open" would leave the count of open handles at 1.
    audit.library.choices.handles = LibraryChoices::Handles::LowestFree;  // the first handle is 0
    audit.library.choices.positiveSuccess = true;
    EXPECT_EQ(audit.Run(), kExitOk) << audit.host.console.err;
    EXPECT_EQ(audit.library.OpenHandles(), 0);
}

TEST(Verify, TheGivenUidReplacesTheFiles) {
    Audit audit;
    FillField(audit.record.userIdBytes, "12abc");  // not used
    // The dongle no longer has the file's UID, so only the option's 99 can open it. The file's
    // "12abc" would end the audit with a usage error if it were parsed, as the case UserIdNoNumber
    // below shows.
    audit.library.dongles[0].uid = 99;
    EXPECT_EQ(audit.Run({"--uid", "99"}), kExitOk) << audit.host.console.err;
    EXPECT_TRUE(Has(audit.library.trace[1], "Open(1,99)")) << audit.library.trace[1];
}

// A log line of this file's product (or, with `crcKey` "configCrc32", as a
// record from before productCrc32 names it) with this UID.
std::string LoggedLine(const ConfigRecord& file, int32_t uid, const char* result = "ok",
                       const char* crcKey = "productCrc32") {
    const ConfigIdentity identity = IdentityOf(file);
    const std::string crc = std::string(crcKey) == "productCrc32" ? identity.productCrc32 : identity.configCrc32;
    // Each line has seq 1, so the places expected below, such as day.jsonl:4, can only come from
    // counting lines. The line break at the end lets calls be joined into a longer log.
    return "{\"seq\":1,\"" + std::string(crcKey) + "\":\"" + crc + "\",\"protect\":\"rw\",\"uid\":" +
           std::to_string(uid) + ",\"result\":\"" + result + "\"}\n";
}

TEST(Verify, TakesTheUidFromTheSeriesLogWhenTheFileHasNone) {
    struct Case {
        const char* name;
        // A function of the record and not a fixed text, because a line counts only when its CRC
        // is that of the file under audit.
        std::function<std::string(const ConfigRecord&)> log;
        bool fileHasUid;
        int exitCode;
        std::vector<int32_t> opens;  // the user IDs opened, in turn
        const char* says;
    };
    // Its block 0 has a different text, so its product CRC is not the audited file's. The case
    // that uses it logs -2, which the attached dongle would answer; only the product keeps that
    // UID from being opened.
    const ConfigRecord other = [] {
        ConfigRecord file;
        ClearRecord(file);
        FillField(file.blockBytes[0], "another product");
        return file;
    }();
    const Case cases[] = {
        {"ThisProductsRecord", [](const ConfigRecord& f) { return LoggedLine(f, -2); }, false, kExitOk, {-2},
         "user ID -2 (logged in day.jsonl:1), hid 2b000001\n"},
        {"ARecordFromBeforeTheProductCrc", [](const ConfigRecord& f) { return LoggedLine(f, -2, "ok", "configCrc32"); },
         false, kExitOk, {-2}, "(logged in day.jsonl:1)"},
        {"TheLastLoggedFirstThenTheOthers",
         [](const ConfigRecord& f) { return "junk\n" + LoggedLine(f, -2) + LoggedLine(f, 77) + LoggedLine(f, -2); }, false,
         kExitOk, {-2}, "(logged in day.jsonl:4)"},
        {"EachUidTriedUntilOneAnswers", [](const ConfigRecord& f) { return LoggedLine(f, -2) + LoggedLine(f, 77); }, false,
         kExitOk, {77, -2}, "(logged in day.jsonl:1)"},
        {"NoneAnswers", [](const ConfigRecord& f) { return LoggedLine(f, 5) + LoggedLine(f, 6); }, false, kExitNoDongle,
         {6, 5}, "no attached dongle answers user ID 6 (day.jsonl:2) or 5 (day.jsonl:1) (RY2_Open code ee000012)"},
        {"OnlyAnotherProduct", [&](const ConfigRecord&) { return LoggedLine(other, -2); }, false, kExitUsage, {},
         "the file has no user ID, and the log day.jsonl has no \"ok\" record of its product (productCrc32 "},
        {"OnlyFailedRecords", [](const ConfigRecord& f) { return LoggedLine(f, -2, "failed"); }, false, kExitUsage, {},
         "has no \"ok\" record of its product"},
        {"TheFilesUserIdBeforeTheLog", [](const ConfigRecord& f) { return LoggedLine(f, 77); }, true, kExitOk, {-2},
         "user ID -2, hid 2b000001\n"},
    };
    for (const Case& c : cases) {
        Audit audit;
        // Cleared before the log is built from the same record, so the CRC in the log is that of
        // the record Run hands to the tool.
        if (!c.fileHasUid) std::memset(audit.record.userIdBytes, 0, kUserIdTextBytes);
        const std::string log = c.log(audit.record);
        EXPECT_EQ(audit.Run({}, false, &log), c.exitCode) << c.name << audit.host.console.err;
        // Successes are told on the output and refusals on the error stream; joining them lets one
        // column of the table serve both.
        EXPECT_TRUE(Has(audit.host.console.out + audit.host.console.err, c.says))
            << c.name << ": " << audit.host.console.out << audit.host.console.err;
        std::vector<int32_t> opens;
        // "Open(1," is 7 characters long, so the number starts at index 7, and stoi stops at the
        // first character after it: "Open(1,-2)" gives -2. Refused opens are in the trace too,
        // which is how the order of the tries shows.
        for (const std::string& call : audit.library.trace)
            if (call.rfind("Open(1,", 0) == 0) opens.push_back(std::stoi(call.substr(7)));
        EXPECT_EQ(opens, c.opens) << c.name;
        audit.ExpectUntouched();
    }
    // The JSON says where the user ID came from.
    Audit audit;
    std::memset(audit.record.userIdBytes, 0, kUserIdTextBytes);
    const std::string log = LoggedLine(audit.record, -2);
    EXPECT_EQ(audit.Run({}, true, &log), kExitOk);
    const nlohmann::json object = nlohmann::json::parse(audit.host.console.out);
    EXPECT_EQ(object["uidFrom"], "log");
    EXPECT_EQ(object["uidRecord"], "day.jsonl:1");
}

// A name in a refusal is escaped once, where it is said: a Windows path keeps
// one backslash written as "\\", not two.
TEST(Verify, ALogsNameIsEscapedOnceInTheRefusal) {
    // Calls RunTool itself because Run has a fixed log name, and therefore puts the record on the
    // platform by hand. The log is empty and the file has no user ID, which brings about the
    // refusal that names the log.
    Audit audit;
    std::memset(audit.record.userIdBytes, 0, kUserIdTextBytes);
    audit.host.platform.configs["qa.RK2"] = audit.record;
    audit.host.platform.files["logs\\day.jsonl"] = "";
    audit.fileExists = false;
    EXPECT_EQ(RunTool({"verify", "qa.RK2", "--log", "logs\\day.jsonl"}, audit.host.host), kExitUsage);
    // As C++ source, four backslashes are two on the console, which is one in the name escaped
    // once by the rule of OneLine. Escaping twice would print four.
    EXPECT_TRUE(Has(audit.host.console.err, "the log logs\\\\day.jsonl has no")) << audit.host.console.err;
}

// Every way an audit ends short of comparing, each with its exit code, said
// for people and as JSON, with nothing written and no dongle left open.
struct EndCase {
    const char* name;
    // Applied to two new audits, one for each form of output, so it must bring about the end by
    // itself and keep no state between calls.
    std::function<void(Audit&)> set;
    std::vector<std::string> args;  // after "verify qa.RK2"
    int exitCode;
    const char* says;
    bool loadsLibrary;    // a bad file or option is told before the library is loaded
    // True when the trace has at least one call. It differs from loadsLibrary where the load
    // itself fails: the load is tried, but there is nothing to call.
    bool touchesLibrary;
};

class VerifyEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(VerifyEnds, WithTheRightCodeAndNothingLeftOpen) {
    const EndCase& c = GetParam();
    Audit audit;
    c.set(audit);
    EXPECT_EQ(audit.Run(c.args), c.exitCode) << audit.host.console.err;
    EXPECT_TRUE(Has(audit.host.console.err, c.says)) << audit.host.console.err;
    const auto& events = audit.host.platform.events;
    // Exactly one load, not at least one: a second attempt fails the test as well.
    EXPECT_EQ(std::count(events.begin(), events.end(), "load"), c.loadsLibrary ? 1 : 0);
    EXPECT_EQ(!audit.library.trace.empty(), c.touchesLibrary);
    audit.ExpectUntouched();

    // The same end as one JSON object with the exit code.
    Audit json;
    c.set(json);
    EXPECT_EQ(json.Run(c.args, true), c.exitCode);
    const nlohmann::json object = nlohmann::json::parse(json.host.console.out);
    EXPECT_EQ(object["ok"], false);
    EXPECT_EQ(object["exitCode"], c.exitCode);
}

// For the cases whose arguments alone bring about the end.
const std::function<void(Audit&)> kAsMade = [](Audit&) {};

// The script numbers calls from 1 and the blocks count from 0, so an answer set for the third Read
// is a failure of block 2, and a dongle pulled before the second Read fails block 1. Codes are
// quoted as CodeHex writes them: -5 is fffffffb.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifyEnds,
    ::testing::Values(
        EndCase{"NoSuchFile", [](Audit& a) { a.fileExists = false; }, {"--uid", "-2"}, 2,
                "cannot audit by qa.RK2: no such file", false, false},
        EndCase{"NoUserId", [](Audit& a) { std::memset(a.record.userIdBytes, 0, kUserIdTextBytes); }, {}, 2,
                "the file has no user ID; give one with --uid", false, false},
        EndCase{"UserIdNoNumber", [](Audit& a) { FillField(a.record.userIdBytes, "12abc"); }, {}, 2,
                "the file's user ID '12abc' is not a number", false, false},
        EndCase{"BlockFillsItsFieldAndNoLibrary",
                [](Audit& a) {
                    // Leaves no zero byte among the field's 513, so the text is one byte longer
                    // than the 512 that BlockFromText accepts.
                    std::memset(a.record.blockBytes[4], 'x', kBlockBufferSize);
                    // The library could not be loaded either; exit code 2 and not 3 shows that the
                    // file is checked first.
                    a.host.platform.libraryError = "cannot load the library Rockey2.dll";
                },
                {"--uid", "-2"}, 2, "block 4: the text has 513 bytes", false, false},
        EndCase{"BadUidOption", kAsMade, {"--uid", "x"}, 2, "the user ID 'x' is not", false, false},
        EndCase{"LogUnreadable", kAsMade, {"--log", "missing.jsonl"}, 2, "cannot read the log missing.jsonl: no such file",
                false, false},
        EndCase{"NoLibrary", [](Audit& a) { a.host.platform.libraryError = "cannot load the library Rockey2.dll"; }, {},
                3, "cannot load the library Rockey2.dll", true, false},
        EndCase{"NoDongle", [](Audit& a) { a.library.dongles[0].attached = false; }, {}, 4, "no dongle attached", true,
                true},
        EndCase{"FindFails", [](Audit& a) { a.library.calls.push_back({DongleEntry::Find, 1, CallScript::Answer, -5}); },
                {}, 1, "RY2_Find failed with code fffffffb", true, true},
        EndCase{"NoDongleHasTheUid", [](Audit& a) { a.library.dongles[0].uid = 5; }, {}, 4,
                "no attached dongle answers user ID -2 (RY2_Open code ee000012)", true, true},
        EndCase{"NoDongleHasTheGivenUid", kAsMade, {"--uid", "5"}, 4, "no attached dongle answers user ID 5", true, true},
        EndCase{"ReadFails",
                [](Audit& a) { a.library.calls.push_back({DongleEntry::Read, 3, CallScript::Answer, kCodeDongleGone}); },
                {}, 1, "read of block 2 failed with code ee000021", true, true},
        EndCase{"PulledWhileRead",
                [](Audit& a) { a.library.calls.push_back({DongleEntry::Read, 2, CallScript::PullBefore}); }, {}, 1,
                "read of block 1 failed with code ", true, true}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

}  // namespace
