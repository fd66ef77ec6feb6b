// The report over a small table of logs whose figures are worked out by hand:
// two stations of two configuration files and an old log without station,
// run or file, a gap of more than ten minutes, one station's hardware value
// logged "ok" twice, a UID shared by every dongle, a line that is no JSON, a
// JSON line that is no record and a last line cut short by a crash. Then the
// rate's edge, the command's refusals and patterns, and the texts a log may
// hold against every output.

#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "cli/report/LogNames.h"
#include "cli/report/Report.h"
#include "cli/report/Shown.h"

namespace {

// A search for the empty string succeeds in any text, so a caller must not pass an empty part and
// take the result as proof. The refusal test below sorts out its empty expectation before it calls
// this.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kLine1[] =
    R"({"seq":1,"time":"2026-01-31T09:00:00Z","hid":721420289,"hidHex":"2b000001","uid":-7,"protect":"rw","blockCrc32":["4e254553","4fc06a4f","1258b3d7","b2aa7578","bfe85585"],"result":"ok","seconds":10.0,"station":"LINE-1","run":"2026-01-31T08:59:00Z","file":"a.RK2","configCrc32":"0badf00d"}
{"seq":2,"time":"2026-01-31T09:01:00Z","hid":721420290,"hidHex":"2b000002","uid":-7,"protect":"rw","result":"ok","seconds":20,"station":"LINE-1","run":"2026-01-31T08:59:00Z","file":"a.RK2","configCrc32":"0badf00d"}
this is no record
{"seq":3,"time":"2026-01-31T09:02:00Z","hid":721420291,"hidHex":"2b000003","uid":null,"protect":"rw","result":"failed","step":"write","block":2,"code":-301989855,"codeHex":"ee000021","reason":"the dongle was pulled","seconds":5,"station":"LINE-1","run":"2026-01-31T08:59:00Z","file":"a.RK2","configCrc32":"0badf00d"}
{"event":"summary","provisioned":2}
{"seq":4,"time":"2026-01-31T09:30:00Z","hid":721420289,"hidHex":"2b000001","uid":-7,"protect":"rw","result":"ok","seconds":30,"station":"LINE-1","run":"2026-01-31T08:59:00Z","file":"a.RK2","configCrc32":"0badf00d"}
{"seq":5,"time":"2026-01-31T09:31:00Z","hid":721420292,"hidHex":"2b000004","uid":-7,"protect":"rw","result":"ok","seconds":40,"station":"LINE-1","run":"2026-01-31T08:59:00Z","file":"a.RK2","configCrc32":"0badf00d"}
{"seq":6,"time":"2026-01-31T09:32:00Z","hid":7214)";

// Written as UTF-8 bytes in escapes, so the text does not depend on the character set the compiler
// assumes for the source.
const char kKoreanReason[] =
    "\xED\x8C\x8C\xEC\x9D\xBC\xEC\x9D\x98 UID\xEA\xB0\x80 \xEB\x8B\xA4\xEB\xA6\x85\xEB\x8B\x88\xEB\x8B\xA4";

// CRLF line ends, an unknown key, a Korean reason, another configuration file.
const std::string kLine2 =
    "{\"seq\":1,\"time\":\"2026-01-31T09:10:00Z\",\"hid\":721420289,\"hidHex\":\"2b000001\",\"uid\":-7,"
    "\"protect\":\"ro\",\"result\":\"ok\",\"seconds\":10,\"station\":\"LINE-2\",\"run\":\"2026-01-31T09:09:00Z\","
    "\"file\":\"b.RK2\",\"configCrc32\":\"0000beef\",\"future\":{\"key\":[1,2]}}\r\n"
    "{\"seq\":2,\"time\":\"2026-01-31T09:12:00Z\",\"hid\":721420293,\"hidHex\":\"2b000005\",\"uid\":-7,"
    "\"protect\":\"ro\",\"result\":\"failed\",\"step\":\"file-user-id\",\"block\":null,\"code\":null,"
    "\"codeHex\":null,\"reason\":\"" +
    std::string(kKoreanReason) +
    "\","
    "\"seconds\":3,\"station\":\"LINE-2\",\"run\":\"2026-01-31T09:09:00Z\",\"file\":\"b.RK2\",\"configCrc32\":"
    "\"0000beef\"}\r\n";

// A log of the tool before records named their station, run and file; its
// last record is whole but lacks the line's end.
const char kOld[] =
    R"({"seq":1,"time":"2026-01-30T15:00:00Z","hid":721420297,"hidHex":"2b000009","uid":-7,"protect":"rw","result":"ok","seconds":12})";

// The order of the three calls fixes the record indexes the tests use: 0 to 4 come from
// line1.jsonl, 5 and 6 from line2.jsonl and 7 from old.jsonl. Index 2 is therefore the failed
// dongle of LINE-1 and index 6 the failed one of LINE-2.
LogTable Table() {
    LogTable table;
    ReadLog("line1.jsonl", kLine1, table);
    ReadLog("line2.jsonl", kLine2, table);
    ReadLog("old.jsonl", kOld, table);
    return table;
}

TEST(Report, ReadsRecordsWithTheirLogAndLineAndNamesEveryLinePassedOver) {
    const LogTable table = Table();
    // Five records of line1.jsonl, two of line2.jsonl and one of old.jsonl. The sizes are
    // asserted, not merely expected, because the lines below index into both vectors.
    ASSERT_EQ(table.records.size(), 8u);
    ASSERT_EQ(table.skipped.size(), 3u);
    EXPECT_EQ(table.skipped[0].log, "line1.jsonl");
    EXPECT_EQ(table.skipped[0].line, 3);
    EXPECT_EQ(table.skipped[0].why, "not JSON");
    EXPECT_EQ(table.skipped[1].line, 5);
    EXPECT_TRUE(Has(table.skipped[1].why, "no provisioning record")) << table.skipped[1].why;
    EXPECT_EQ(table.skipped[2].line, 8);
    // An unreadable last line without a line end counts as cut off, not as bad JSON. The missing
    // line end alone is no fault, since the last record of old.jsonl lacks it too and is read as
    // index 7.
    EXPECT_EQ(table.skipped[2].why, "cut short");
    EXPECT_EQ(table.records[2].Source(), "line1.jsonl:4");
    EXPECT_EQ(table.records[6].record.reason, kKoreanReason);
    EXPECT_EQ(table.records[7].Source(), "old.jsonl:1");
}

TEST(Report, SumsUpConfigurationsStationsRunsFailuresAndWorkingTime) {
    const LogTable table = Table();
    const ReportSummary summary = Summarize(table);
    // Six is four from LINE-1 (seq 1, 2, 4 and 5), one from LINE-2 and one from the old log. The
    // two failures are one from each named station.
    EXPECT_EQ(summary.all.provisioned, 6);
    EXPECT_EQ(summary.all.failed, 2);

    // Two files' records are told apart, and the old log's are "-".
    ASSERT_EQ(summary.configurations.size(), 3u);
    // A record with neither file nor CRC still gets a group of its own, whose empty name is shown
    // as a dash, so the totals of the groups add up to the total of all records.
    EXPECT_EQ(ConfigName(summary.configurations[0].file, summary.configurations[0].configCrc32), "-");
    EXPECT_EQ(summary.configurations[0].tally.provisioned, 1);
    EXPECT_EQ(summary.configurations[1].file, "a.RK2");
    EXPECT_EQ(summary.configurations[1].tally.provisioned, 4);
    EXPECT_EQ(summary.configurations[1].tally.failed, 1);
    EXPECT_EQ(summary.configurations[1].first, "2026-01-31T09:00:00Z");
    // The last time is when the latest record was logged, 09:31:00, without the 40 seconds it
    // took. Only the working time below adds those.
    EXPECT_EQ(summary.configurations[1].last, "2026-01-31T09:31:00Z");
    EXPECT_EQ(summary.configurations[2].configCrc32, "0000beef");
    // Failed dongles count as dongles too: one provisioned and one failed make two.
    EXPECT_EQ(summary.configurations[2].tally.Dongles(), 2);

    // Stations are pairs of a name and a tally, and records without a station are gathered under
    // the dash.
    ASSERT_EQ(summary.stations.size(), 3u);
    EXPECT_EQ(summary.stations[0].first, "-");
    EXPECT_EQ(summary.stations[1].first, "LINE-1");
    EXPECT_EQ(summary.stations[1].second.provisioned, 4);
    ASSERT_EQ(summary.runs.size(), 3u);
    EXPECT_EQ(summary.runs[0].run, "-");
    // A run is known by the time in its "run" key, 08:59:00, which is earlier than its first
    // record at 09:00:00. The two must not be mixed up.
    EXPECT_EQ(summary.runs[1].run, "2026-01-31T08:59:00Z");
    EXPECT_EQ(summary.runs[1].file, "a.RK2");
    EXPECT_EQ(summary.runs[1].first, "2026-01-31T09:00:00Z");
    EXPECT_EQ(summary.runs[1].last, "2026-01-31T09:31:00Z");

    // The two failures differ in step, "write" and "file-user-id", and in code, so both groupings
    // have two entries.
    ASSERT_EQ(summary.byStep.size(), 2u);
    ASSERT_EQ(summary.byCode.size(), 2u);
    EXPECT_EQ(summary.byCode[0].key, "");  // no library call failed
    EXPECT_EQ(summary.byCode[1].key, "ee000021");
    ASSERT_EQ(summary.failed.size(), 2u);
    // The failed list holds indexes into the table's records, here 2 and 6, not copies. They mean
    // something only together with the table that was summed up, in its unchanged order.
    EXPECT_EQ(table.records[summary.failed[0]].Source(), "line1.jsonl:4");
    EXPECT_EQ(table.records[summary.failed[1]].Source(), "line2.jsonl:2");

    // Stretches: the old log's one dongle (12 s); 09:00:00 to 09:12:03, every
    // gap under ten minutes; 09:30:00 to 09:31:40 after a gap of 18 minutes.
    // Fourteen minutes of work, but only eight dongles: no rate.
    EXPECT_NEAR(summary.workingSeconds, 12 + 723 + 100, 1e-6);
    // The failed dongles count here as well, as they took working time: 8 and not 6.
    EXPECT_EQ(summary.timedDongles, 8);
    EXPECT_FALSE(summary.donglesPerHour);
    // Only the dongles logged "ok" enter the median: the middle two of the six are 12 and 20,
    // which gives 16. With the failures' 3 and 5 seconds it would be 11.
    EXPECT_DOUBLE_EQ(*summary.medianSeconds, 16);  // 10 10 12 20 30 40
    EXPECT_DOUBLE_EQ(*summary.slowestSeconds, 40);
    // The slowest is an index into the records too, beside its seconds, so that the report can
    // name the dongle by station, seq and source.
    EXPECT_EQ(RecordName(table.records[*summary.slowest]), "LINE-1 #5 (line1.jsonl:7)");

    // Every dongle has the UID -7: no warning for that. LINE-2 logged
    // 2b000001 too, once: no warning for that either.
    ASSERT_EQ(summary.repeatedHids.size(), 1u);
    // Repeats are counted within one station and for results of "ok". The value 2b000001 stands in
    // three "ok" records, but the one from LINE-2 is left out of the count of two.
    EXPECT_EQ(RepeatedHidWarning(table, summary.repeatedHids[0]),
              "station LINE-1 logged hardware value 2b000001 \"ok\" 2 times (#1 line1.jsonl:1, #4 line1.jsonl:6): a "
              "dongle provisioned twice, or a library whose value means nothing");

    // Every hour from the old log's to the line's, empty ones included.
    ASSERT_EQ(summary.hours.size(), 19u);
    // From 15 to 23 on the first day are nine hours and from 00 to 09 on the second are ten, hence
    // 19. Index 1 is 16 o'clock, in which nothing was logged.
    EXPECT_EQ(summary.hours.front().hour, "2026-01-30T15");
    EXPECT_EQ(summary.hours[1].tally.Dongles(), 0);
    // Both stations fall into this hour: four from LINE-1 and one from LINE-2 went well, and one
    // of each failed.
    EXPECT_EQ(summary.hours.back().tally.provisioned, 5);
    EXPECT_EQ(summary.hours.back().tally.failed, 2);
}

// `count` dongles a minute apart, each taking `seconds`: the working time is
// (count - 1) minutes and the last one's seconds.
std::string Spaced(int count, double lastSeconds) {
    // The loop index becomes the minute of the time, so a count above 60 would write minutes that
    // are no valid time.
    std::string log;
    for (int i = 0; i < count; ++i) {
        char line[256];
        // Every dongle but the last takes one second, so the gaps of a minute stay far below the
        // ten that end a stretch, and the last one's seconds alone tune the total.
        std::snprintf(line, sizeof line,
                      R"({"seq":%d,"time":"2026-01-31T09:%02d:00Z","result":"ok","seconds":%.1f,"station":"S"})", i + 1,
                      i, i + 1 == count ? lastSeconds : 1.0);
        log += std::string(line) + "\n";
    }
    return log;
}

// Both limits belong to the range that gets a rate: exactly 600 seconds and exactly ten dongles
// are enough.
TEST(Report, GivesARateOnlyOverTenMinutesOfWorkAndTenDongles) {
    struct Case {
        const char* name;
        std::string log;
        std::optional<double> perHour;
    };
    // Ten dongles span nine minutes, so 60 more seconds give 600 s and 60 an hour, while 59 give
    // 599 s and no rate. Nine dongles span eight minutes, and 240 s more make twelve: enough time
    // but one dongle too few. The last case works for 5.1 s, from which a rate would come out at
    // over 1400 an hour.
    const Case cases[] = {
        {"TenDonglesTenMinutes", Spaced(10, 60), 60},
        {"TenDonglesASecondShort", Spaced(10, 59), std::nullopt},
        {"NineDonglesTwelveMinutes", Spaced(9, 240), std::nullopt},
        {"TwoRecordsFourSecondsApart",
         R"({"seq":1,"time":"2026-01-31T09:00:00Z","result":"ok","seconds":1})"
         "\n"
         R"({"seq":2,"time":"2026-01-31T09:00:04Z","result":"ok","seconds":1.1})",
         std::nullopt},
    };
    for (const Case& c : cases) {
        LogTable table;
        ReadLog("s.jsonl", c.log, table);
        const ReportSummary summary = Summarize(table);
        EXPECT_EQ(summary.donglesPerHour.has_value(), c.perHour.has_value()) << c.name << " " << summary.workingSeconds;
        // Both are checked before they are read, so a missing rate fails the expectation above
        // instead of reading an empty optional.
        if (c.perHour && summary.donglesPerHour) {
            EXPECT_NEAR(*summary.donglesPerHour, *c.perHour, 1e-9) << c.name;
        }
        const std::string text = SummaryText(table, summary, {"s.jsonl"});
        // The text and the JSON must agree with the figure: the text has the sentence exactly when
        // there is no rate, and "rateWithheld" is null exactly when there is one.
        EXPECT_EQ(Has(text, "too little working time for a rate"), !c.perHour) << c.name << "\n" << text;
        EXPECT_EQ(SummaryJson(table, summary, {"s.jsonl"})["rateWithheld"].is_null(), c.perHour.has_value()) << c.name;
    }
}

TEST(Report, ReadsUtcTimesOfTheLogsFormOnly) {
    // The result is in seconds since the start of 1970, as a double, and empty for any text of
    // another form.
    EXPECT_EQ(ParseUtcTime("1970-01-01T00:00:00Z"), 0.0);
    EXPECT_EQ(ParseUtcTime("2026-01-31T09:05:00Z"), 1769850300.0);
    // The last second of a leap day, one before 1709251200, the start of March 2024.
    EXPECT_EQ(ParseUtcTime("2024-02-29T23:59:59Z"), 1709251199.0);
    EXPECT_EQ(ParseUtcTime("2026-01-31T09:05:00.5Z"), 1769850300.5);
    // Half a second is exact in binary and can be compared for equality above; 0.123 is not, so
    // this one needs a tolerance.
    EXPECT_NEAR(*ParseUtcTime("2026-01-31T09:05:00.123Z"), 1769850300.123, 1e-6);
    // In turn: nothing at all, a space for the T, no Z, month 13, hour 24, an offset instead of Z,
    // a letter in the seconds, a point without digits and a letter among the fraction's digits.
    for (const char* bad :
         {"", "2026-01-31 09:05:00Z", "2026-01-31T09:05:00", "2026-13-01T00:00:00Z", "2026-01-31T24:00:00Z",
          "2026-01-31T09:05:00+09:00", "2026-01-31T09:05:0xZ", "2026-01-31T09:05:00.Z", "2026-01-31T09:05:00.12aZ"})
        EXPECT_FALSE(ParseUtcTime(bad)) << bad;
    // Whole seconds and milliseconds in one report compare as times.
    EXPECT_TRUE(TimeBefore("2026-01-31T09:05:00Z", "2026-01-31T09:05:00.500Z"));
    // Comparing the texts would get this wrong: a point sorts before "Z", so "00.500Z" would come
    // before "00Z".
    EXPECT_FALSE(TimeBefore("2026-01-31T09:05:00.500Z", "2026-01-31T09:05:00Z"));
    EXPECT_TRUE(TimeBefore("2026-01-31T09:04:59.999Z", "2026-01-31T09:05:00Z"));
}

// The tool writes times with milliseconds: they fall into their hour, and a
// gap or a stretch is measured with them.
const std::string kMilliseconds =
    "{\"seq\":1,\"time\":\"2026-01-31T09:59:59.900Z\",\"uid\":-7,\"result\":\"ok\",\"seconds\":0.2,"
    "\"station\":\"LINE-3\",\"run\":\"2026-01-31T09:59:58.004Z\"}\n"
    "{\"seq\":2,\"time\":\"2026-01-31T10:00:00.100Z\",\"uid\":-7,\"result\":\"ok\",\"seconds\":1.5,"
    "\"station\":\"LINE-3\",\"run\":\"2026-01-31T09:59:58.004Z\"}\n"
    // 600.1 s after the last dongle ended: a gap, where whole seconds would see 600.
    "{\"seq\":3,\"time\":\"2026-01-31T10:10:01.700Z\",\"uid\":-7,\"result\":\"ok\",\"seconds\":1,"
    "\"station\":\"LINE-3\",\"run\":\"2026-01-31T09:59:58.004Z\"}\n"
    // A time of another form: counted, left out of the hours, named.
    "{\"seq\":4,\"time\":\"yesterday\",\"uid\":-7,\"result\":\"ok\",\"seconds\":1,"
    "\"station\":\"LINE-3\",\"run\":\"2026-01-31T09:59:58.004Z\"}\n";

// The first dongle starts at 09:59:59.900 and ends 0.2 s later, just as the second starts at
// 10:00:00.100, so the two form one stretch across the change of hour.
TEST(Report, TimesWithMillisecondsGroupGapAndLastAsTimes) {
    LogTable table;
    ReadLog("line3.jsonl", kMilliseconds, table);
    // The record with the time "yesterday" is read like the others. A bad time costs it its place
    // in the hours and the rate, not its place in the table.
    ASSERT_EQ(table.records.size(), 4u);
    const ReportSummary summary = Summarize(table);
    ASSERT_EQ(summary.hours.size(), 2u);
    EXPECT_EQ(summary.hours[0].hour, "2026-01-31T09");
    // The second and third records start in the hour from 10:00; the fourth has no time that could
    // put it in any hour.
    EXPECT_EQ(summary.hours[1].tally.provisioned, 2);
    EXPECT_NEAR(summary.workingSeconds, 1.7 + 1, 1e-6);  // 09:59:59.900 to 10:00:01.600, then one second
    ASSERT_EQ(summary.runs.size(), 1u);
    EXPECT_EQ(summary.runs[0].first, "2026-01-31T09:59:59.900Z");
    // The latest time that can be read wins. As text, "yesterday" would sort after every time that
    // begins with a digit.
    EXPECT_EQ(summary.runs[0].last, "2026-01-31T10:10:01.700Z");
    // An index counts from 0 while the warning below names the line, which counts from 1: index 3
    // is line3.jsonl:4.
    EXPECT_EQ(summary.untimed, std::vector<size_t>{3});
    EXPECT_TRUE(Has(SummaryText(table, summary, {"line3.jsonl"}),
                    "warning: 1 record has no UTC time and is left out of the hours and the rate: line3.jsonl:4\n"));
    // People read them to the second; the CSV keeps them whole.
    const std::string page = ReportHtml(table, summary, {"line3.jsonl"});
    // The fraction is cut off, not rounded: 59.900 stays 59 and does not turn into ten o'clock.
    EXPECT_TRUE(Has(page, "2026-01-31 09:59:59 to 2026-01-31 10:10:01 UTC")) << page;
    EXPECT_TRUE(Has(ReportCsv(table), ",2026-01-31T10:00:00.100Z,"));
}

// The files as the report reaches them, in memory.
struct MemoryFiles final : ReportFiles {
    // Whole paths, folder included, mapped to the bytes. Tests fill this before a report and look
    // here afterwards for what was written.
    std::map<std::string, std::string> files;
    // When not empty, every write fails with this as its reason and leaves the files as they were.
    std::string writeFailure;
    std::optional<std::string> Read(const std::string& path, std::string& reason) override {
        const auto it = files.find(path);
        if (it == files.end()) reason = "no such file";
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    // A write replaces the whole content of the path, so writing over a log would show as a
    // changed entry and not as a new one.
    bool Write(const std::string& path, std::string_view bytes, std::string& reason) override {
        if (!writeFailure.empty())
            reason = writeFailure;
        else
            files[path] = bytes;
        return writeFailure.empty();
    }
    // Two paths are the same file only when spelled alike, so the tests have to use one spelling
    // for one file.
    bool IsSameFile(const std::string& a, const std::string& b) override { return a == b; }
    // The folder comes with its separator at the end: "logs/" turns "logs/line2.jsonl" into
    // "line2.jsonl", and an empty folder lists the paths without a slash. Files in deeper folders
    // are left out. The names come in the map's byte order, with line10 before line2, so the order
    // people expect has to come from the code under test.
    std::optional<std::vector<std::string>> ListFiles(const std::string& folder, std::string&) override {
        std::vector<std::string> names;
        for (const auto& [path, bytes] : files)
            if (path.compare(0, folder.size(), folder) == 0 && path.find('/', folder.size()) == std::string::npos)
                names.push_back(path.substr(folder.size()));
        return names;
    }
    std::string Utf8Name(const std::string& name) override { return name; }
};

// The same logs as in Table(), but reached through the files. The tests take a count of three
// afterwards as the sign that no new file was written.
MemoryFiles ThreeLogs() {
    MemoryFiles files;
    files.files["line1.jsonl"] = kLine1;
    files.files["line2.jsonl"] = kLine2;
    files.files["old.jsonl"] = kOld;
    return files;
}

TEST(Report, TellsPeopleTheFiguresTheFailedDonglesAndTheWarnings) {
    MemoryFiles files = ThreeLogs();
    // The options are the operands, the page's path and the table's path in that order. With the
    // last two empty the report is text and JSON alone.
    const ReportResult report = MakeReport({{"line1.jsonl", "line2.jsonl", "old.jsonl"}, {}, {}}, files);
    ASSERT_TRUE(report.made) << report.refusal;
    const std::string& text = report.text;
    EXPECT_TRUE(Has(text, "3 logs: line1.jsonl, line2.jsonl, old.jsonl\n8 records: 6 provisioned, 2 failed\n")) << text;
    EXPECT_TRUE(Has(text, "3 lines passed over: line1.jsonl:3 not JSON; line1.jsonl:5 no provisioning record")) << text;
    EXPECT_TRUE(Has(text,
                    "per configuration:\n  -: 1 provisioned, 0 failed\n  a.RK2 0badf00d: 4 provisioned, 1 failed\n"
                    "  b.RK2 0000beef: 1 provisioned, 1 failed\n"))
        << text;
    EXPECT_TRUE(Has(text, "  LINE-2: 1 provisioned, 1 failed\n")) << text;
    EXPECT_TRUE(Has(text, "  - -: 1 provisioned, 0 failed\n")) << text;
    EXPECT_TRUE(Has(text, "  LINE-1 2026-01-31T08:59:00Z: 4 provisioned, 1 failed (a.RK2 0badf00d)\n")) << text;
    EXPECT_TRUE(Has(text,
                    "failed dongles:\n  line1.jsonl:4  LINE-1 #3  2026-01-31T09:02:00Z  write, block 2, code "
                    "ee000021: the dongle was pulled\n  line2.jsonl:2  LINE-2 #2  2026-01-31T09:12:00Z  "
                    "file-user-id: "))
        << text;
    // The working time is the 835 s worked out above, 13 min 55 s, which the text gives as 14
    // minutes.
    EXPECT_TRUE(Has(text,
                    "too little working time for a rate: 0 h 14 min of work, 8 dongles (a rate needs at least "
                    "10 minutes of work and 10 dongles)\n"))
        << text;
    EXPECT_TRUE(Has(text, "median 16.0, slowest 40.0 (LINE-1 #5 (line1.jsonl:7))")) << text;
    EXPECT_TRUE(Has(text,
                    "warning: station LINE-1 logged hardware value 2b000001 \"ok\" 2 times (#1 line1.jsonl:1, "
                    "#4 line1.jsonl:6)"))
        << text;
    EXPECT_EQ(files.files.size(), 3u) << "nothing written";
}

TEST(Report, JsonIsOneObjectWithTheSameFigures) {
    MemoryFiles files = ThreeLogs();
    const ReportResult report =
        MakeReport({{"line1.jsonl", "line2.jsonl", "old.jsonl"}, {"day.html"}, {"day.csv"}}, files);
    ASSERT_TRUE(report.made) << report.refusal;
    // Dumping and parsing again shows that the output is valid JSON, and gives a type that ignores
    // the order of keys, so the comparisons below hold whatever order the report writes them in.
    const nlohmann::json object = nlohmann::json::parse(report.json.dump());
    EXPECT_EQ(object["logs"], nlohmann::json({"line1.jsonl", "line2.jsonl", "old.jsonl"}));
    EXPECT_EQ(object["provisioned"], 6);
    EXPECT_EQ(object["skipped"][2], nlohmann::json({{"log", "line1.jsonl"}, {"line", 8}, {"reason", "cut short"}}));
    EXPECT_EQ(object["configurations"][1], nlohmann::json({{"file", "a.RK2"},
                                                           {"configCrc32", "0badf00d"},
                                                           {"provisioned", 4},
                                                           {"failed", 1},
                                                           {"first", "2026-01-31T09:00:00Z"},
                                                           {"last", "2026-01-31T09:31:00Z"}}));
    // What the text shows as a dash is null in the JSON, so a reader need not know the dash.
    EXPECT_EQ(object["configurations"][0]["file"], nullptr);
    EXPECT_EQ(object["runs"][1]["configCrc32"], "0badf00d");
    EXPECT_EQ(object["failedDongles"][0]["log"], "line1.jsonl");
    EXPECT_EQ(object["failedDongles"][0]["line"], 4);
    EXPECT_EQ(object["failedDongles"][0]["codeHex"], "ee000021");
    // The failure came from no library call, so its code stays null and does not become 0, which
    // could be taken for a code.
    EXPECT_EQ(object["failedDongles"][1]["code"], nullptr);
    EXPECT_EQ(object["donglesPerHour"], nullptr);
    EXPECT_EQ(object["rateWithheld"],
              "too little working time for a rate (a rate needs at least 10 minutes of work and 10 dongles)");
    EXPECT_EQ(object["medianSeconds"], 16.0);
    EXPECT_EQ(object["repeatedHids"][0]["records"][1],
              nlohmann::json({{"log", "line1.jsonl"}, {"line", 6}, {"seq", 4}}));
    EXPECT_EQ(object["html"], "day.html");
    EXPECT_TRUE(files.files.count("day.html"));
    EXPECT_TRUE(files.files.count("day.csv"));
}

TEST(Report, RefusesWhatItCannotReadOrWriteAndWritesNothingThen) {
    struct Case {
        const char* name;
        ReportOptions options;
        std::string writeFailure;
        const char* says;
    };
    // An empty expectation marks the one case that must succeed: there the pattern, not a name,
    // leads to the file being written, so that file is left out. A log named outright as an output
    // is refused instead.
    const Case cases[] = {
        {"NoLog", {{}, {}, {}}, "", "report needs at least one log"},
        {"AMissingLog",
         {{"line1.jsonl", "missing.jsonl"}, {"day.html"}, {}},
         "",
         "cannot read the log missing.jsonl: no such file"},
        {"APatternThatMatchesNothing", {{"line1.jsonl", "*.log"}, {"day.html"}, {}}, "", "no log matches *.log"},
        {"AWildcardInAFolder",
         {{"lines*/a.jsonl"}, {}, {}},
         "",
         "* and ? are matched in file names, not in folder names"},
        {"ThePageOverALog",
         {{"line1.jsonl"}, {"line1.jsonl"}, {}},
         "",
         "--html names the log line1.jsonl, which the report would write over"},
        {"TheTableOverALog", {{"*.jsonl"}, {}, {"old.jsonl"}}, "", ""},
        {"OneFileForBoth", {{"old.jsonl"}, {"x.out"}, {"x.out"}}, "", "--html and --csv name the same file"},
        {"AFileThatCannotBeWritten",
         {{"old.jsonl"}, {}, {"out.csv"}},
         "access denied",
         "cannot write out.csv: access denied"},
    };
    for (const Case& c : cases) {
        // New files for every case, since the case that succeeds writes over old.jsonl.
        MemoryFiles files = ThreeLogs();
        files.writeFailure = c.writeFailure;
        const ReportResult report = MakeReport(c.options, files);
        // This has to come before the search below, in which an empty text would be found in any
        // refusal.
        if (!*c.says) {
            // A pattern leaves out the table being written: the other logs are read.
            ASSERT_TRUE(report.made) << c.name << ": " << report.refusal;
            EXPECT_EQ(report.json["logs"], nlohmann::ordered_json({"line1.jsonl", "line2.jsonl"})) << c.name;
            continue;
        }
        EXPECT_FALSE(report.made) << c.name;
        EXPECT_TRUE(Has(report.refusal, c.says)) << c.name << ": " << report.refusal;
        // The count shows that no file was added, and the content of line1.jsonl that none was
        // written over, which the count alone would miss when the page is given a log's name.
        EXPECT_EQ(files.files.size(), 3u) << c.name << ": nothing written";
        EXPECT_EQ(files.files["line1.jsonl"], kLine1) << c.name;
    }
    // A log that holds no record at all still reports, with the lines named.
    MemoryFiles files;
    // The second line is JSON, but its result is neither "ok" nor "failed", so it is passed over
    // like the first.
    files.files["junk.jsonl"] = "junk\n{\"result\":\"maybe\"}\n";
    const ReportResult report = MakeReport({{"junk.jsonl"}, {}, {}}, files);
    EXPECT_TRUE(Has(report.text, "0 records: 0 provisioned, 0 failed\n2 lines passed over")) << report.text;
}

// The names given are expected in the order of the operands, and the matches of one pattern in the
// order of NameBefore: LINE1, line2, line10.
TEST(Report, ExpandsPatternsInAnOrderPeopleExpectAndReadsEachLogOnce) {
    MemoryFiles files;
    for (const char* name : {"logs/line10.jsonl", "logs/line2.jsonl", "logs/LINE1.jsonl", "logs/notes.txt",
                             "logs/\xEB\x9D\xBC\xEC\x9D\xB8.jsonl", "logs/day.html"})
        files.files[name] = kOld;
    struct Case {
        const char* name;
        std::vector<std::string> operands;
        std::vector<std::string> logs;
    };
    // In the third case line2.jsonl keeps the place its own operand gave it. The pattern then
    // matches it again together with LINE1.jsonl, but adds only the latter; line10.jsonl has one
    // character too many.
    const Case cases[] = {
        {"StarInOrder", {"logs/line*.jsonl"}, {"logs/LINE1.jsonl", "logs/line2.jsonl", "logs/line10.jsonl"}},
        {"QuestionMarkIsOneCharacter", {"logs/??.jsonl"}, {"logs/\xEB\x9D\xBC\xEC\x9D\xB8.jsonl"}},
        {"NamedAndMatchedOnce", {"logs/line2.jsonl", "logs/line?.jsonl"}, {"logs/line2.jsonl", "logs/LINE1.jsonl"}},
        {"ThePageBeingWrittenIsNoLog", {"logs/*"}, {"logs/day.html"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> logs;
        std::string reason;
        ReportOptions options{c.operands, {}, {}};
        ASSERT_TRUE(ExpandLogs(options, files, logs, reason)) << c.name << ": " << reason;
        // This case leaves the loop before the comparison of names, and expands the same operand
        // twice: without a page all six files are logs, with the page set five remain.
        if (std::string(c.name) == "ThePageBeingWrittenIsNoLog") {
            EXPECT_EQ(std::count(logs.begin(), logs.end(), "logs/day.html"), 1) << "without --html it is a log";
            options.html = "logs/day.html";
            // Emptied so that names from the first call cannot count in the second.
            logs.clear();
            ASSERT_TRUE(ExpandLogs(options, files, logs, reason)) << reason;
            EXPECT_EQ(std::count(logs.begin(), logs.end(), "logs/day.html"), 0) << c.name;
            EXPECT_EQ(logs.size(), 5u) << c.name;
            continue;
        }
        EXPECT_EQ(logs, c.logs) << c.name;
    }
}

// Texts a log may hold that must reach no output as anything but text: each a
// named row, put into one record's keys and checked in the summary, the page
// and the CSV.
struct Risk {
    // The name only labels a failed expectation; the key says which field of the record the value
    // replaces.
    const char* name;
    const char* key;
    std::string value;
};

// Some literals are split in two because a hex escape takes in every hex digit that follows:
// "\xAE" directly before "dellup" would swallow the "de", and "\x9B" before "2J" the 2.
const Risk kRisks[] = {
    {"EscapeSequenceInTheComputerName", "station", "LINE\x1b]0;owned\x07\x1b[2J"},
    {"WarningForgedByALineBreak", "reason", "pulled\nwarning: every dongle is fine"},
    {"WarningForgedByACarriageReturn", "station", "L\rwarning: forged"},
    {"DirectionOverrideInAReason", "reason",
     "\xE2\x80\xAE"
     "dellup"},
    {"C1ControlInAFile", "file",
     "a\xC2\x9B"
     "2J.RK2"},
    {"FormulaInTheStation", "station", "=HYPERLINK(\"http://x\")"},
    {"FormulaInTheRun", "run", "+1+1"},
    {"FormulaInTheFile", "file", "-2+3"},
    {"FormulaInTheConfigCrc", "configCrc32", "@SUM(A1)"},
    {"FormulaInTheProductCrc", "productCrc32", "=1"},
    {"FormulaInTheHidHex", "hidHex", "=2"},
    {"FormulaInTheProtect", "protect", "=3"},
    {"FormulaInTheStep", "step", "=4"},
    {"FormulaInTheCodeHex", "codeHex", "=5"},
    {"FormulaInTheReason", "reason", "=6"},
    {"FormulaInTheTime", "time", "=7"},
    {"TabBeforeAFormula", "reason", "\t=8"},
};

std::string RiskyLog(const Risk& risk) {
    // The block CRCs hold formulas and a null in every case, so that column is tried with each
    // risk as well.
    nlohmann::ordered_json record = nlohmann::ordered_json::parse(
        R"({"seq":1,"time":"2026-01-31T09:00:00Z","station":"S","run":"r","file":"f","configCrc32":"c","productCrc32":"p","hid":1,"hidHex":"00000001","uid":2,"protect":"rw","blockCrc32":["=1+2",null,"-3","@4","+5"],"result":"failed","step":"write","block":1,"code":-1,"codeHex":"ffffffff","reason":"r","seconds":1.0})");
    // Each key in the list above is already in the record, so its value is replaced in place. The
    // dump then writes control characters as JSON escapes, which keeps the record on one line and
    // hands the raw bytes to the report only after parsing.
    record[risk.key] = risk.value;
    return record.dump() + "\n";
}

// The bytes below a space that a text output may hold: its own line ends.
bool HasControlBytesBut(const std::string& text, std::string_view allowed) {
    // Read as unsigned: where char is signed, the bytes of UTF-8 text would be negative and count
    // as below a space. Bytes from 0x80 up pass, so this does not see C1 controls.
    for (unsigned char c : text)
        if ((c < 0x20 || c == 0x7F) && allowed.find(static_cast<char>(c)) == std::string_view::npos) return true;
    return false;
}

// The fields of one CSV row (RFC 4180: quoted fields, quotes doubled).
std::vector<std::string> CsvFields(std::string_view row) {
    // Starts with one empty field, as a row has one field more than it has separating commas. The
    // caller cuts off the row's line end first.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        // Must be tried before the single quote below. Inside quotes two quotes stand for one: the
        // first is kept, and the extra step in the index skips the second, so the field stays
        // open.
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"')
            fields.back() += row[i++];
        else if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

TEST(Report, EveryTextFromALogIsShownAsTextInEveryOutput) {
    for (const Risk& risk : kRisks) {
        MemoryFiles files;
        // The log's own name begins with "=" as well, since it ends up in the table's source
        // column.
        files.files["=risky.jsonl"] = RiskyLog(risk);
        const ReportResult report = MakeReport({{"=risky.jsonl"}, {"day.html"}, {"day.csv"}}, files);
        ASSERT_TRUE(report.made) << risk.name << ": " << report.refusal;
        ASSERT_TRUE(Has(report.text, "1 records")) << risk.name << report.text;

        // The summary: only its own line breaks, and no line it did not write.
        EXPECT_FALSE(HasControlBytesBut(report.text, "\n")) << risk.name << ":\n" << report.text;
        // A forged warning may appear inside a line, as text, but must not begin one.
        EXPECT_FALSE(Has(report.text, "\nwarning: every")) << risk.name;
        EXPECT_FALSE(Has(report.text, "\nwarning: forged")) << risk.name;
        // The page: no control byte but its own line ends; a line break as its picture.
        const std::string& page = files.files["day.html"];
        EXPECT_FALSE(HasControlBytesBut(page, "\n")) << risk.name;
        EXPECT_FALSE(Has(page, "\xE2\x80\xAE")) << risk.name;
        // The table: no field a spreadsheet runs, no control byte in any.
        const std::string& csv = files.files["day.csv"];
        // What follows the header's line end is the single record's row, with its own line end
        // still on it.
        const std::string row = csv.substr(csv.find("\r\n") + 2);
        ASSERT_EQ(row.substr(row.size() - 2), "\r\n") << risk.name;
        for (const std::string& field : CsvFields(row.substr(0, row.size() - 2))) {
            EXPECT_FALSE(HasControlBytesBut(field, "")) << risk.name << ": " << field;
            // A negative number such as the code -1 may begin with a minus. The value "-2+3" holds
            // a plus, is no number and must therefore not begin with its minus.
            const bool number = field.find_first_not_of("-0123456789.") == std::string::npos;
            EXPECT_TRUE(field.empty() || number ||
                        std::string_view("=+-@\t\r").find(field[0]) == std::string_view::npos)
                << risk.name << ": " << field;
        }
        // The CRCs are joined by spaces with a dash for the null, which gives "=1+2 - -3 @4 +5".
        // As that begins with "=", an apostrophe goes in front of the whole field, once.
        EXPECT_TRUE(Has(row, ",'=1+2 - -3 @4 +5,")) << risk.name << ": the CRC column too: " << row;
        EXPECT_TRUE(Has(row, ",'=risky.jsonl:1\r\n")) << risk.name << ": the source too: " << row;
    }
}

TEST(ReportText, ShownTextAndHtmlTextMakeEveryControlVisible) {
    struct Case {
        std::string text, shown, html;
    };
    // Plain text gets backslash escapes, while the page gets the control pictures, found by adding
    // the byte to U+2400: 0x0A becomes 240A and 0x1B becomes 241B, but 0x7F has its own at 2421.
    // C1 controls, direction and zero-width characters and bytes that are no UTF-8 are escaped
    // alike in both. The case with a zero byte gives its length, as a string built from the bare
    // literal would end there.
    const Case cases[] = {
        {"plain \xED\x95\x9C", "plain \xED\x95\x9C", "plain \xED\x95\x9C"},
        {"a\nb\r\tc", "a\\nb\\r\\tc", "a&#x240A;b&#x240D;&#x2409;c"},
        {"\x1b[31mred", "\\x1b[31mred", "&#x241B;[31mred"},
        {std::string("nul\0", 4), "nul\\x00", "nul&#x2400;"},
        {"del\x7f", "del\\x7f", "del&#x2421;"},
        {"csi\xC2\x9B", "csi\\u009b", "csi\\u009b"},
        {"\xE2\x80\xAErtl\xE2\x80\x8B", "\\u202ertl\\u200b", "\\u202ertl\\u200b"},
        {"bad\xFF\xC3", "bad\\xff\\xc3", "bad\\xff\\xc3"},
        {"<a href='x'>&", "<a href='x'>&", "&lt;a href=&#39;x&#39;&gt;&amp;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText(c.text), c.shown) << c.shown;
        EXPECT_EQ(HtmlText(c.text), c.html) << c.html;
    }
}

TEST(ReportPage, ShowsEveryTextFromTheLogAsTextAndFetchesNothing) {
    LogTable table = Table();
    // Put straight into the table after reading, so this tests the page alone. The quote and
    // bracket that open the next value would close an attribute if the page let them through.
    table.records[2].record.reason = "<script>alert('x')</script>";
    table.records[3].record.station = "\"><img onerror=alert(1)>";
    const std::string page = ReportHtml(table, Summarize(table), {"<b>log</b>.jsonl"});
    // This looks for the bare start of the element, so the page itself cannot have a script
    // either.
    EXPECT_FALSE(Has(page, "<script")) << "a text from the log became an element";
    EXPECT_FALSE(Has(page, "<img"));
    EXPECT_FALSE(Has(page, "<b>log"));
    EXPECT_TRUE(Has(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"));
    EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(Has(page, kKoreanReason));  // the Korean reason, as it was
    EXPECT_TRUE(Has(page, "<h2>Configurations</h2>"));
    EXPECT_TRUE(Has(page, "<td class=\"mono t\">line2.jsonl:2</td>")) << "a failed dongle names its log and line";
    // Searched in the whole page, texts from the logs included, so the test logs must not hold any
    // of these.
    for (const char* outside : {"http", "src=", "href=", "@import", "url(", "<link"})
        EXPECT_FALSE(Has(page, outside)) << "the page loads nothing: " << outside;
    // One marked row per record, failures marked.
    size_t rows = 0, failed = 0;
    for (size_t at = 0; (at = page.find("<tr class=\"rec", at)) != std::string::npos; ++at) {
        ++rows;
        // 21 is the length of the text compared; it has to change together with that text. Every
        // failed row is also counted as a row above, since it begins the same way.
        failed += page.compare(at, 21, "<tr class=\"rec failed") == 0;
    }
    EXPECT_EQ(rows, table.records.size());
    // The two texts changed above leave the results alone, so there are still the two failures of
    // the test logs.
    EXPECT_EQ(failed, 2u);
}

TEST(ReportCsv, OneQuotedRowPerRecordWithEveryKeyOfTheLog) {
    LogTable table = Table();
    table.records[0].record.reason = "comma, \"quote\"";
    const std::string csv = ReportCsv(table);
    // The UTF-8 byte order mark, by which spreadsheets such as Excel tell that the file is not in
    // the local code page.
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    // The position found counts from the start of the text, so the three bytes of the mark are
    // taken off to get the header's length.
    const std::string header = csv.substr(3, csv.find("\r\n") - 3);
    EXPECT_EQ(header,
              "seq,time,station,run,file,configCrc32,productCrc32,hid,hidHex,uid,protect,result,step,block,code,"
              "codeHex,reason,redoes,seconds,blockCrc32,source");
    // The commas on both sides make this a match of whole names: "hid" is not satisfied by
    // "hidHex", and the first and last columns are found like the others.
    for (std::string_view key : LogRecordKeys())
        EXPECT_TRUE(Has("," + header + ",", "," + std::string(key) + ",")) << key;
    EXPECT_TRUE(Has(csv, ",\"comma, \"\"quote\"\"\",")) << csv;
    // Keys that are null or missing leave an empty field, here productCrc32, uid, redoes and
    // blockCrc32. The negative code stays a plain number without an apostrophe, and the seconds
    // have three decimals.
    EXPECT_TRUE(Has(csv,
                    "\r\n3,2026-01-31T09:02:00Z,LINE-1,2026-01-31T08:59:00Z,a.RK2,0badf00d,,721420291,2b000003,,"
                    "rw,failed,write,2,-301989855,ee000021,the dongle was pulled,,5.000,,line1.jsonl:4\r\n"))
        << csv;
    EXPECT_TRUE(Has(csv, kKoreanReason));
    size_t rows = 0;
    // Counts line ends, which equals the rows as long as no field holds one: the header and eight
    // records make nine.
    for (size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
    EXPECT_EQ(rows, 1 + table.records.size());
}

}  // namespace
