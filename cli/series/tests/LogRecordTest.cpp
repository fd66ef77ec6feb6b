// The log's one record type: the bytes every record has had on disk, kept
// exactly through DongleRecord -> LogRecord -> JSON and back; and the one
// reader of a log's lines, over the forms a log takes on a line.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/series/Json.h"
#include "cli/series/LogRecord.h"
#include "cli/series/Record.h"

namespace {

// These five values reappear in order under the keys station, run, file, configCrc32 and
// productCrc32 of the first two lines below, so a change here must be made in both of them too.
const RecordContext kContext{"LINE-3", "2026-01-31T09:04:12.480Z", "product.RK2", "7d1f00a2", "a93c0e51"};

// The lines as the writer before LogRecord wrote them, byte for byte.
const char kOkLine[] =
    R"line({"seq":1,"time":"2026-01-31T09:05:00.123Z","station":"LINE-3","run":"2026-01-31T09:04:12.480Z","file":"product.RK2","configCrc32":"7d1f00a2","productCrc32":"a93c0e51","hid":721420289,"hidHex":"2b000001","uid":-1918418220,"protect":"rw","blockCrc32":["4e254553","4fc06a4f","1258b3d7","b2aa7578","bfe85585"],"result":"ok","redoes":7,"seconds":1.204})line";
// A value that is not known is written as null under its key, never left out: hid and hidHex are
// null together, and an unwritten block keeps its place in blockCrc32 as null. The code stands
// twice, signed and as the same 32 bits in hex: -301989855 + 4294967296 = 3992977441 = ee000021.
const char kFailedLine[] =
    R"line({"seq":2,"time":"2026-01-31T09:06:00.000Z","station":"LINE-3","run":"2026-01-31T09:04:12.480Z","file":"product.RK2","configCrc32":"7d1f00a2","productCrc32":"a93c0e51","hid":null,"hidHex":null,"uid":null,"protect":"ro","blockCrc32":["4e254553",null,null,null,"fffffffe"],"result":"failed","step":"write","block":1,"code":-301989855,"codeHex":"ee000021","reason":"the library failed (code ee000021)","seconds":30.0})line";
// A failed record has the keys step, block, code, codeHex and reason even when they are null,
// while the ok line has none of them. The redoes key is in the ok line only, whose record sets it
// to 7; the two failed records leave it unset.
const char kBareLine[] =
    R"line({"seq":3,"time":"t","station":"","run":"","file":"","configCrc32":"","productCrc32":"","hid":null,"hidHex":null,"uid":null,"protect":"rw","blockCrc32":[null,null,null,null,null],"result":"failed","step":"open","block":null,"code":null,"codeHex":null,"reason":"not plugged in again in time","seconds":0.0})line";

// Whole strings are compared, so key order, null against a left-out key, and the form of each
// number all count. A deliberate change to the log's form must be made in the literals above as
// well.
TEST(LogRecord, TheSeriesWritesTheBytesItAlwaysWrote) {
    DongleRecord ok;
    ok.seq = 1;
    ok.time = "2026-01-31T09:05:00.123Z";
    // One field feeds two keys: 0x2b000001 comes out as the number 721420289 under hid and as the
    // text 2b000001 under hidHex.
    ok.hid = 0x2b000001;
    ok.uid = -1918418220;
    ok.written = {0x4e254553u, 0x4fc06a4fu, 0x1258b3d7u, 0xb2aa7578u, 0xbfe85585u};
    ok.ok = true;
    // Seconds are logged to three decimals, so 1.2041 must come out as 1.204; the whole 30 of the
    // failed record comes out as 30.0.
    ok.seconds = 1.2041;
    ok.redoes = 7;
    EXPECT_EQ(RecordLine(kContext, ok), kOkLine);

    DongleRecord failed;
    failed.seq = 2;
    failed.time = "2026-01-31T09:06:00.000Z";
    failed.protect = ProtectMode::ReadOnly;
    // The list has one place per block, so the nullopts keep the last CRC at index 4. With its top
    // bit set, 0xfffffffe must come out as the unsigned text fffffffe, not as a negative number.
    failed.written = {0x4e254553u, std::nullopt, std::nullopt, std::nullopt, 0xfffffffeu};
    failed.step = Step::Write;
    failed.block = 1;
    failed.code = -301989855;
    // The record holds a message key and its parameters, not a sentence; the writer makes the
    // English reason from them, here "the library failed (code ee000021)".
    failed.reason = Msg::ReasonLibrary;
    failed.reasonArgs = {"ee000021"};
    failed.seconds = 30;
    EXPECT_EQ(RecordLine(kContext, failed), kFailedLine);

    DongleRecord bare;  // failed at the open: nothing known, nothing written
    bare.seq = 3;
    bare.time = "t";
    bare.step = Step::Open;
    bare.reason = Msg::ReasonTimedOut;
    // An empty context gives empty texts for station, run, file and both CRCs, where the unknown
    // hardware values give null.
    EXPECT_EQ(RecordLine(RecordContext{}, bare), kBareLine);
    // The series' JSON event carries the same keys in the same order.
    EXPECT_EQ(RecordJson(kContext, failed).Text(), kFailedLine);
}

// Reading must lose nothing that writing needs: null stays apart from an empty text, and the
// number forms 1.204, 30.0 and 0.0 come back as they were.
TEST(LogRecord, ReadAndWrittenAgainALineIsTheSameBytes) {
    for (const char* line : {kOkLine, kFailedLine, kBareLine}) {
        const LogRecord record = nlohmann::ordered_json::parse(line).get<LogRecord>();
        EXPECT_EQ(LogRecordLine(record), line);
    }
    const LogRecord ok = nlohmann::ordered_json::parse(kOkLine).get<LogRecord>();
    EXPECT_TRUE(ok.Ok());
    EXPECT_EQ(ok.redoes, 7);
    EXPECT_EQ(ok.blockCrc32.size(), 5u);
    const LogRecord failed = nlohmann::ordered_json::parse(kFailedLine).get<LogRecord>();
    EXPECT_FALSE(failed.hid);
    EXPECT_EQ(failed.blockCrc32[1], std::nullopt);
    EXPECT_EQ(failed.codeHex, "ee000021");
    // Every key the log writes is a key of the one list.
    const nlohmann::ordered_json written = nlohmann::ordered_json::parse(kFailedLine);
    // The check goes from the line to the list: a key written but not listed fails and is named,
    // while a listed key that this line does not have goes unnoticed.
    for (const auto& [key, value] : written.items())
        EXPECT_NE(std::find(LogRecordKeys().begin(), LogRecordKeys().end(), key), LogRecordKeys().end()) << key;
}

// A line as a log may hold it, and what the reader makes of it.
struct LineCase {
    const char* name;
    // A std::string, since some cases hold zero bytes, at which a plain C string would end.
    std::string text;
    // Each line that is not blank: its number, and the problem ("" for a record).
    std::vector<std::pair<int, std::string>> lines;
};

// The record carries no line end, so that each case can add its own, or none.
const std::string kRecord = R"({"seq":5,"time":"2026-01-30T15:00:00Z","result":"ok"})";

// The added keys come after a good seq and result, so a reported problem can only come from them.
// They are raw JSON without the outer braces: "station":5 gives
// {"seq":5,"result":"ok","station":5}.
std::string With(const std::string& keys) { return R"({"seq":5,"result":"ok",)" + keys + "}"; }

TEST(ReadLogLines, TellsEachFormALineTakes) {
    const LineCase cases[] = {
        {"CrlfLineEnds", kRecord + "\r\n" + kRecord + "\r\n", {{1, ""}, {2, ""}}},
        {"WholeLastLineWithoutLineEnd", kRecord + "\n" + kRecord, {{1, ""}, {2, ""}}},
        {"LastLineCutShort", kRecord + "\n" + kRecord.substr(0, 20), {{1, ""}, {2, "cut short"}}},
        {"RoomForTheNextRecord", kRecord + "\n" + std::string(4096, '\0'), {{1, ""}}},
        {"CutShortBeforeTheRoom",
         kRecord + "\n" + kRecord.substr(0, 9) + std::string(100, '\0'),
         {{1, ""}, {2, "cut short"}}},
        {"ByteOrderMarkAndBlankLines", "\xEF\xBB\xBF\n  \t\n" + kRecord + "\n", {{3, ""}}},
        {"NotJson", "hello\n" + kRecord + "\n", {{1, "not JSON"}, {2, ""}}},
        {"AnEventLine",
         "{\"event\":\"summary\",\"provisioned\":2}\n",
         {{1, "no provisioning record (no key \"seq\")"}}},
        {"AList", "[1,2]\n", {{1, "no provisioning record (no JSON object)"}}},
        {"ResultNeither",
         R"({"seq":5,"result":"maybe"})",
         {{1, "no provisioning record (the key \"result\" is neither \"ok\" nor \"failed\")"}}},
        {"SeqAFraction",
         R"({"seq":5.5,"result":"ok"})",
         {{1, "no provisioning record (the key \"seq\" is no whole number)"}}},
        {"SeqBeyond64Bits",
         R"({"seq":18446744073709551615,"result":"ok"})",
         {{1, "no provisioning record (the key \"seq\" is no whole number)"}}},
        {"StationANumber", With(R"("station":5)"), {{1, "no provisioning record (the key \"station\" is no text)"}}},
        {"SecondsBeyondADouble", With(R"("seconds":1e999)") + "\n", {{1, "not JSON"}}},
        {"SecondsAText",
         With(R"("seconds":"1.5")"),
         {{1, "no provisioning record (the key \"seconds\" is no number)"}}},
        {"BlockCrcsNotTexts",
         With(R"("blockCrc32":[1])"),
         {{1, "no provisioning record (the key \"blockCrc32\" is no list of texts)"}}},
        {"UnknownKeysAndNullsPass", With(R"("future":{"a":[1]},"hid":null,"step":null)"), {{1, ""}}},
    };
    for (const LineCase& c : cases) {
        const std::vector<LogLine> lines = ReadLogLines(c.text);
        std::vector<std::pair<int, std::string>> got;
        for (const LogLine& line : lines) {
            got.emplace_back(line.number, line.problem);
            // A line has either a record or a problem, never both and never neither.
            EXPECT_EQ(line.record.has_value(), line.problem.empty()) << c.name;
        }
        // Comparing the whole list also catches a line too many, one missing, or a wrong number.
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(ReadLogLines, ReadsOlderLogsAsTheyAre) {
    // Whole seconds, no station, run, file or CRCs, the hex forms missing.
    const std::vector<LogLine> lines = ReadLogLines(
        R"({"seq":1,"time":"2026-01-30T15:00:00Z","hid":721420297,"uid":-7,"protect":"rw","result":"failed","step":"write","code":-1,"seconds":12})");
    // ASSERT rather than EXPECT here and on the next check: the code below indexes the list and
    // dereferences the record, so the test must end if either is absent.
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].record) << lines[0].problem;
    const LogRecord& record = *lines[0].record;
    EXPECT_EQ(record.station, "");
    EXPECT_EQ(record.productCrc32, "");
    // The old line has no hidHex, so the reader makes it from hid: 721420297 is 0x2b000009. In the
    // same way the code -1 gives ffffffff.
    EXPECT_EQ(record.hidHex, "2b000009");
    EXPECT_EQ(record.codeHex, "ffffffff");
    EXPECT_EQ(record.seconds, 12.0);
    EXPECT_FALSE(record.block);
    // A record before productCrc32 is of a product by its configCrc32.
    LogRecord old = record;
    // productCrc32 is still empty here, so the match with the first CRC of the pair decides.
    old.configCrc32 = "aaaa0001";
    EXPECT_TRUE(IsOfProduct(old, {"aaaa0001", "pppp0001"}));
    // Now that the record has a product CRC, its difference from pppp0001 outweighs the
    // configCrc32 that still matches.
    old.productCrc32 = "qqqq0002";
    EXPECT_FALSE(IsOfProduct(old, {"aaaa0001", "pppp0001"})) << "the product's CRC decides where it is logged";
}

}  // namespace
