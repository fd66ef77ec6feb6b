// The report over a small table of logs whose figures are worked out by hand:
// two stations and an old log without station or run, a gap of more than ten
// minutes, one station's hardware value logged "ok" twice, a UID shared by
// every dongle, a line that is no JSON, a JSON line that is no record and a
// last line cut short by a crash.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ScriptedLibrary.h"
#include "cli/Report.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kLine1[] =
    R"({"seq":1,"time":"2026-01-31T09:00:00Z","hid":721420289,"hidHex":"2b000001","uid":-7,"protect":"rw","blockCrc32":["4e254553","4fc06a4f","1258b3d7","b2aa7578","bfe85585"],"result":"ok","seconds":10.0,"station":"LINE-1","run":"2026-01-31T08:59:00Z","file":"a.RK2","configCrc32":"0badf00d"}
{"seq":2,"time":"2026-01-31T09:01:00Z","hid":721420290,"hidHex":"2b000002","uid":-7,"protect":"rw","result":"ok","seconds":20,"station":"LINE-1","run":"2026-01-31T08:59:00Z"}
this is no record
{"seq":3,"time":"2026-01-31T09:02:00Z","hid":721420291,"hidHex":"2b000003","uid":null,"protect":"rw","result":"failed","step":"write","block":2,"code":-301989855,"codeHex":"ee000021","reason":"the dongle was pulled","seconds":5,"station":"LINE-1","run":"2026-01-31T08:59:00Z"}
{"event":"summary","provisioned":2}
{"seq":4,"time":"2026-01-31T09:30:00Z","hid":721420289,"hidHex":"2b000001","uid":-7,"protect":"rw","result":"ok","seconds":30,"station":"LINE-1","run":"2026-01-31T08:59:00Z"}
{"seq":5,"time":"2026-01-31T09:31:00Z","hid":721420292,"hidHex":"2b000004","uid":-7,"protect":"rw","result":"ok","seconds":40,"station":"LINE-1","run":"2026-01-31T08:59:00Z"}
{"seq":6,"time":"2026-01-31T09:32:00Z","hid":7214)";

// The Korean text is spelled as UTF-8 bytes. A \x escape swallows every hex digit after it, so
// each run of bytes must be followed by something else, here a space or a quote.
const char kLine2[] =
    "{\"seq\":1,\"time\":\"2026-01-31T09:10:00Z\",\"hid\":721420289,\"hidHex\":\"2b000001\",\"uid\":-7,"
    "\"protect\":\"ro\",\"result\":\"ok\",\"seconds\":10,\"station\":\"LINE-2\",\"run\":\"2026-01-31T09:09:00Z\","
    "\"future\":{\"key\":[1,2]}}\r\n"
    "{\"seq\":2,\"time\":\"2026-01-31T09:12:00Z\",\"hid\":721420293,\"hidHex\":\"2b000005\",\"uid\":-7,"
    "\"protect\":\"ro\",\"result\":\"failed\",\"step\":\"file-user-id\",\"block\":null,\"code\":null,"
    "\"codeHex\":null,\"reason\":\"\xED\x8C\x8C\xEC\x9D\xBC\xEC\x9D\x98 UID\xEA\xB0\x80 \xEB\x8B\xA4\xEB\xA6\x85\xEB\x8B\x88\xEB\x8B\xA4\","
    "\"seconds\":3,\"station\":\"LINE-2\",\"run\":\"2026-01-31T09:09:00Z\"}\r\n";

// A log of the tool before records named their station and run; its last
// record is whole but lacks the line's end.
const char kOld[] =
    R"({"seq":1,"time":"2026-01-30T15:00:00Z","hid":721420297,"hidHex":"2b000009","uid":-7,"protect":"rw","result":"ok","seconds":12})";

// ReadLog adds to the table it is given, so the order of these calls fixes the indexes used below:
// records 0 to 4 are from line1.jsonl, 5 and 6 from line2.jsonl, 7 from old.jsonl.
LogTable Table() {
    LogTable table;
    ReadLog("line1.jsonl", kLine1, table);
    ReadLog("line2.jsonl", kLine2, table);
    ReadLog("old.jsonl", kOld, table);
    return table;
}

TEST(Report, ReadsRecordsByTheirKeysAndNamesEveryLinePassedOver) {
    const LogTable table = Table();
    // ASSERT rather than EXPECT: the indexing below would run past the end of a shorter vector.
    ASSERT_EQ(table.records.size(), 8u);
    ASSERT_EQ(table.skipped.size(), 3u);
    EXPECT_EQ(table.skipped[0].file, "line1.jsonl");
    EXPECT_EQ(table.skipped[0].line, 3);
    EXPECT_EQ(table.skipped[0].why, "not JSON");
    EXPECT_EQ(table.skipped[1].line, 5);
    EXPECT_EQ(table.skipped[1].why, "no provisioning record");
    EXPECT_EQ(table.skipped[2].line, 8);
    EXPECT_EQ(table.skipped[2].why, "cut short");

    const LogRecord& failed = table.records[2];
    EXPECT_EQ(failed.source, "line1.jsonl:4");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.step, "write");
    EXPECT_EQ(failed.block, 2);
    // The decimal code and codeHex are the same 32 bits: 0xee000021 read as a signed number is
    // -301989855.
    EXPECT_EQ(failed.code, -301989855);
    EXPECT_EQ(failed.codeHex, "ee000021");
    // A JSON null leaves the optional without a value, which differs from a UID of 0.
    EXPECT_FALSE(failed.uid);
    EXPECT_EQ(table.records[0].blockCrc32.size(), 5u);
    EXPECT_EQ(table.records[0].configCrc32, "0badf00d");

    const LogRecord& noCode = table.records[6];  // CRLF line ends, an unknown key, Korean reason
    EXPECT_EQ(noCode.station, "LINE-2");
    EXPECT_FALSE(noCode.code);
    // A null codeHex turns into an empty string, while a null code stays an optional without a
    // value.
    EXPECT_EQ(noCode.codeHex, "");
    EXPECT_EQ(noCode.reason, "\xED\x8C\x8C\xEC\x9D\xBC\xEC\x9D\x98 UID\xEA\xB0\x80 \xEB\x8B\xA4\xEB\xA6\x85\xEB\x8B\x88\xEB\x8B\xA4");
    // The last record of a log counts although no line end follows it; a last line is "cut short"
    // only if its JSON is incomplete.
    EXPECT_EQ(table.records[7].source, "old.jsonl:1");
    EXPECT_EQ(table.records[7].station, "");
}

TEST(Report, SumsUpStationsRunsFailuresWorkingTimeAndSpeed) {
    const LogTable table = Table();
    const ReportSummary summary = Summarize(table);
    // Four from line1.jsonl, one from line2.jsonl and one from old.jsonl make 6; each of the first
    // two logs adds one failure.
    EXPECT_EQ(summary.all.provisioned, 6);
    EXPECT_EQ(summary.all.failed, 2);

    ASSERT_EQ(summary.stations.size(), 3u);
    // An empty station is shown as "-" and comes ahead of the named ones.
    EXPECT_EQ(summary.stations[0].first, "-");
    EXPECT_EQ(summary.stations[0].second.provisioned, 1);
    EXPECT_EQ(summary.stations[1].first, "LINE-1");
    EXPECT_EQ(summary.stations[1].second.provisioned, 4);
    EXPECT_EQ(summary.stations[1].second.failed, 1);
    EXPECT_EQ(summary.stations[2].second.provisioned, 1);
    EXPECT_EQ(summary.stations[2].second.failed, 1);
    ASSERT_EQ(summary.runs.size(), 3u);
    EXPECT_EQ(summary.runs[0].run, "-");
    EXPECT_EQ(summary.runs[1].run, "2026-01-31T08:59:00Z");
    EXPECT_EQ(summary.runs[1].first, "2026-01-31T09:00:00Z");
    // The last time is when the last record was stamped, 09:31:00, not when its 40 seconds were
    // over.
    EXPECT_EQ(summary.runs[1].last, "2026-01-31T09:31:00Z");

    ASSERT_EQ(summary.byStep.size(), 2u);
    // Both steps, "write" and "file-user-id", failed once. Adding the two counts leaves open which
    // of the equal entries comes first.
    EXPECT_EQ(summary.byStep[0].count + summary.byStep[1].count, 2);
    ASSERT_EQ(summary.byCode.size(), 2u);
    EXPECT_EQ(summary.byCode[0].key, "");  // no library call failed
    EXPECT_FALSE(summary.byCode[0].code);
    EXPECT_EQ(summary.byCode[1].key, "ee000021");

    // Stretches: the old log's one dongle (12 s); 09:00:00 to 09:12:03, every
    // gap under ten minutes; 09:30:00 to 09:31:40 after a gap of 18 minutes.
    EXPECT_NEAR(summary.workingSeconds, 12 + 723 + 100, 1e-6);
    // Failed dongles count here, 8 in 835 s or about 34.5 an hour; the next figure takes just the
    // 6 provisioned ones, about 25.9. The 835 s include short pauses, such as 09:02:05 to
    // 09:10:00, as both stations share one time line.
    EXPECT_NEAR(*summary.donglesPerHour, 8 * 3600.0 / 835, 1e-6);
    EXPECT_NEAR(*summary.provisionedPerHour, 6 * 3600.0 / 835, 1e-6);
    // With an even count the median is the mean of the middle two, (12 + 20) / 2. The failed
    // records' 5 and 3 seconds stay out; with them it would be 11.
    EXPECT_DOUBLE_EQ(*summary.medianSeconds, 16);  // 10 10 12 20 30 40
    EXPECT_DOUBLE_EQ(*summary.slowestSeconds, 40);
    // The record is named by station, sequence number, file and line, since a sequence number
    // alone repeats from log to log.
    EXPECT_EQ(summary.slowestRecord, "LINE-1 #5 (line1.jsonl:7)");

    // Every dongle has the UID -7: no warning for that. LINE-2 logged
    // 2b000001 too, once: no warning for that either.
    ASSERT_EQ(summary.repeatedHids.size(), 1u);
    EXPECT_EQ(summary.repeatedHids[0].station, "LINE-1");
    EXPECT_EQ(summary.repeatedHids[0].hidHex, "2b000001");
    EXPECT_EQ(summary.repeatedHids[0].records, (std::vector<std::string>{"#1", "#4"}));

    // Every hour from the old log's to the line's, empty ones included.
    ASSERT_EQ(summary.hours.size(), 19u);
    // From 15 to 23 on the first day makes 9 hours and from 00 to 09 on the next makes 10, hence
    // 19 entries.
    EXPECT_EQ(summary.hours.front().hour, "2026-01-30T15");
    EXPECT_EQ(summary.hours.front().tally.provisioned, 1);
    EXPECT_EQ(summary.hours[1].tally.Dongles(), 0);
    EXPECT_EQ(summary.hours.back().hour, "2026-01-31T09");
    // Both stations fall into this hour: 4 from LINE-1 and 1 from LINE-2, with one failure each.
    EXPECT_EQ(summary.hours.back().tally.provisioned, 5);
    EXPECT_EQ(summary.hours.back().tally.failed, 2);
}

// Zero bytes at the end of a running series' log are room made for its next
// record: no line, not one cut short.
TEST(Report, RoomForTheNextRecordIsNoLine) {
    LogTable table;
    // The "\n" is needed: kOld has no line end of its own, and without one the zero bytes would
    // sit on the record's own line.
    ReadLog("live.jsonl", std::string(kOld) + "\n" + std::string(65, '\0'), table);
    EXPECT_EQ(table.records.size(), 1u);
    EXPECT_TRUE(table.skipped.empty());
}

// Blank lines are neither records nor passed-over lines. With no record there is nothing to divide
// by, so the rates and the median have no value instead of being 0, and the page must cope with
// that and still be complete.
TEST(Report, EmptyLogsGiveAReportWithoutFigures) {
    LogTable table;
    ReadLog("empty.jsonl", "\n\n", table);
    const ReportSummary summary = Summarize(table);
    EXPECT_TRUE(table.skipped.empty());
    EXPECT_EQ(summary.all.Dongles(), 0);
    EXPECT_FALSE(summary.donglesPerHour);
    EXPECT_FALSE(summary.medianSeconds);
    EXPECT_TRUE(summary.hours.empty());
    EXPECT_TRUE(Has(ReportHtml(table, summary, {"empty.jsonl"}), "</html>"));
}

TEST(Report, ReadsUtcTimesOfTheLogsFormOnly) {
    EXPECT_EQ(ParseUtcTime("1970-01-01T00:00:00Z"), 0.0);
    // 20484 days after 1970-01-01 at 86400 s each give 1769817600, and 9 h 5 min add 32700.
    EXPECT_EQ(ParseUtcTime("2026-01-31T09:05:00Z"), 1769850300.0);
    // The last second of a leap day, which a parser with a fixed 28-day February would refuse or
    // misplace.
    EXPECT_EQ(ParseUtcTime("2024-02-29T23:59:59Z"), 1709251199.0);
    EXPECT_EQ(ParseUtcTime("2026-01-31T09:05:00.5Z"), 1769850300.5);
    // The half second above has an exact binary form and can be compared for equality; .123 has
    // none and needs a tolerance.
    EXPECT_NEAR(*ParseUtcTime("2026-01-31T09:05:00.123Z"), 1769850300.123, 1e-6);
    // Each text breaks one rule: empty, a space for the T, no Z, month 13, hour 24, an offset in
    // place of Z, a letter in the seconds, a point without digits, a letter in the fraction.
    for (const char* bad : {"", "2026-01-31 09:05:00Z", "2026-01-31T09:05:00", "2026-13-01T00:00:00Z",
                            "2026-01-31T24:00:00Z", "2026-01-31T09:05:00+09:00", "2026-01-31T09:05:0xZ",
                            "2026-01-31T09:05:00.Z", "2026-01-31T09:05:00.12aZ"})
        EXPECT_FALSE(ParseUtcTime(bad)) << bad;
    // Whole seconds and milliseconds in one report compare as times.
    EXPECT_TRUE(TimeBefore("2026-01-31T09:05:00Z", "2026-01-31T09:05:00.500Z"));
    // Comparing the texts would get this wrong: '.' sorts before 'Z', so "09:05:00.500Z" would
    // come ahead of "09:05:00Z".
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
    "\"station\":\"LINE-3\",\"run\":\"2026-01-31T09:59:58.004Z\"}\n";

TEST(Report, TimesWithMillisecondsGroupGapAndLastAsTimes) {
    LogTable table;
    ReadLog("line3.jsonl", kMilliseconds, table);
    ASSERT_EQ(table.records.size(), 3u);
    const ReportSummary summary = Summarize(table);
    ASSERT_EQ(summary.hours.size(), 2u);
    EXPECT_EQ(summary.hours[0].hour, "2026-01-31T09");
    // A dongle belongs to the hour of its time stamp: this one starts 0.1 s before ten and ends
    // 0.1 s after, yet counts for 09.
    EXPECT_EQ(summary.hours[0].tally.provisioned, 1);
    EXPECT_EQ(summary.hours[1].hour, "2026-01-31T10");
    EXPECT_EQ(summary.hours[1].tally.provisioned, 2);
    EXPECT_NEAR(summary.workingSeconds, 1.7 + 1, 1e-6);  // 09:59:59.900 to 10:00:01.600, then one second
    // Three durations, 0.2, 1 and 1.5, so the middle one is taken as it is.
    EXPECT_DOUBLE_EQ(*summary.medianSeconds, 1);
    ASSERT_EQ(summary.runs.size(), 1u);
    EXPECT_EQ(summary.runs[0].first, "2026-01-31T09:59:59.900Z");
    EXPECT_EQ(summary.runs[0].last, "2026-01-31T10:10:01.700Z");
    // People read them to the second; the CSV keeps them whole.
    const std::string page = ReportHtml(table, summary, {"line3.jsonl"});
    // The fraction is dropped, not rounded: 09:59:59.900 shows as 09:59:59, not 10:00:00.
    EXPECT_TRUE(Has(page, "2026-01-31 09:59:59 to 2026-01-31 10:10:01 UTC")) << page;
    EXPECT_TRUE(Has(ReportCsv(table), ",2026-01-31T10:00:00.100Z,"));
}

// Runs the whole report command on the three sample logs, held in a scripted platform's file map
// instead of on disk. The library must stay declared before the host, because members are built in
// that order and the host is built from it.
struct ReportRun {
    ScriptedLibrary library;
    ScriptedHost host{library};
    ReportRun() {
        host.platform.files["line1.jsonl"] = kLine1;
        host.platform.files["line2.jsonl"] = kLine2;
        host.platform.files["old.jsonl"] = kOld;
    }
    // The json flag goes to the Output, not into the options; it decides whether the console gets
    // lines for people or one JSON object. The returned value is the exit code.
    int Run(ReportOptions options, bool json = false) {
        Output out(host.console, host.platform, json, "report");
        return RunReport(options, host.host, out);
    }
    // The files a report writes land in the same map as the logs it reads, so a path found there
    // that the constructor did not add was written by the run.
    bool Wrote(const std::string& path) const { return host.platform.files.count(path) == 1; }
};

TEST(Report, TellsPeopleTheFiguresAndTheWarning) {
    ReportRun run;
    // The three fields are the logs, the HTML path and the CSV path; an empty path asks for no
    // such file.
    EXPECT_EQ(run.Run({{"line1.jsonl", "line2.jsonl", "old.jsonl"}, {}, {}}), kExitOk);
    const std::string& out = run.host.console.out;
    EXPECT_TRUE(Has(out, "8 records: 6 provisioned, 2 failed\n")) << out;
    EXPECT_TRUE(Has(out, "3 lines passed over: line1.jsonl:3 not JSON; line1.jsonl:5 no provisioning record; "
                         "line1.jsonl:8 cut short\n"))
        << out;
    EXPECT_TRUE(Has(out, "  LINE-2: 1 provisioned, 1 failed\n")) << out;
    EXPECT_TRUE(Has(out, "  - -: 1 provisioned, 0 failed\n")) << out;
    EXPECT_TRUE(Has(out, "failures by code: ")) << out;
    // The 835 s are 13 min 55 s, shown as the nearest minute, 14.
    EXPECT_TRUE(Has(out, "34.5 dongles per hour (25.9 provisioned) over 0 h 14 min of work")) << out;
    EXPECT_TRUE(Has(out, "median 16.0, slowest 40.0 (LINE-1 #5 (line1.jsonl:7))")) << out;
    EXPECT_TRUE(Has(out, "warning: station LINE-1 logged hardware value 2b000001 \"ok\" 2 times (#1, #4): a dongle "
                         "provisioned twice, or a library whose value means nothing\n"))
        << out;
    // The three entries are the logs put there by the constructor.
    EXPECT_EQ(run.host.platform.files.size(), 3u) << "nothing written";
}

TEST(Report, JsonIsOneObjectWithTheSameFigures) {
    ReportRun run;
    EXPECT_EQ(run.Run({{"line1.jsonl", "line2.jsonl", "old.jsonl"}, {"day.html"}, {"day.csv"}}, true), kExitOk);
    const std::string& out = run.host.console.out;
    // The first line end is also the last byte, so the object takes exactly one line and can be
    // read line by line.
    ASSERT_EQ(out.find('\n'), out.size() - 1) << out;
    const nlohmann::json object = nlohmann::json::parse(out);
    EXPECT_EQ(object["command"], "report");
    EXPECT_EQ(object["provisioned"], 6);
    EXPECT_EQ(object["failed"], 2);
    EXPECT_EQ(object["skipped"].size(), 3u);
    // Comparing whole objects also fails on an extra or a missing key, not just on a wrong value.
    EXPECT_EQ(object["skipped"][2], nlohmann::json({{"file", "line1.jsonl"}, {"line", 8}, {"reason", "cut short"}}));
    EXPECT_EQ(object["stations"][1], nlohmann::json({{"station", "LINE-1"}, {"provisioned", 4}, {"failed", 1}}));
    EXPECT_EQ(object["runs"].size(), 3u);
    // The group without a code has an empty key in the summary, but null in the JSON.
    EXPECT_EQ(object["failuresByCode"][0]["codeHex"], nullptr);
    EXPECT_EQ(object["failuresByCode"][1]["code"], -301989855);
    // The rate is rounded to one decimal before it is written: 28800 / 835 is 34.491, and an exact
    // comparison with 34.5 would otherwise fail.
    EXPECT_EQ(object["donglesPerHour"], 34.5);
    EXPECT_EQ(object["medianSeconds"], 16.0);
    EXPECT_EQ(object["repeatedHids"][0]["hidHex"], "2b000001");
    EXPECT_EQ(object["html"], "day.html");
    EXPECT_TRUE(run.Wrote("day.html"));
    EXPECT_TRUE(run.Wrote("day.csv"));
}

TEST(Report, RefusesWhatItCannotReadOrWriteAndNothingElse) {
    {
        ReportRun run;
        // One missing log stops the whole report, although the other can be read; figures that
        // silently lack a log would mislead. Nothing may reach standard output by then.
        EXPECT_EQ(run.Run({{"line1.jsonl", "missing.jsonl"}, {}, {}}), kExitUsage);
        EXPECT_TRUE(Has(run.host.console.err, "cannot read the log missing.jsonl: no such file"));
        EXPECT_TRUE(run.host.console.out.empty());
    }
    {
        ReportRun run;
        // No log at all is a usage error, unlike a log without records, which gives a report of
        // zeros.
        EXPECT_EQ(run.Run({{}, {}, {}}), kExitUsage);
    }
    {
        ReportRun run;
        run.host.platform.writeFailure = "access denied";
        EXPECT_EQ(run.Run({{"old.jsonl"}, {}, {"out.csv"}}, true), kExitUsage);
        // In JSON mode the error goes to standard output as part of the object, where a calling
        // program reads it, not to standard error.
        EXPECT_TRUE(Has(run.host.console.out, "\"error\":\"cannot write out.csv: access denied\"")) << run.host.console.out;
    }
    {
        // A log that holds no record at all still reports, with the lines named.
        ReportRun run;
        // The second line is valid JSON, but its result is neither "ok" nor "failed", so it is
        // passed over too.
        run.host.platform.files["junk.jsonl"] = "junk\n{\"result\":\"maybe\"}\n";
        EXPECT_EQ(run.Run({{"junk.jsonl"}, {}, {}}), kExitOk);
        EXPECT_TRUE(Has(run.host.console.out, "0 records: 0 provisioned, 0 failed\n2 lines passed over")) << run.host.console.out;
    }
}

TEST(ReportPage, EscapesEveryTextFromTheLogAndFetchesNothing) {
    LogTable table = Table();
    // The texts are changed before Summarize runs, so the station also reaches the summary's
    // tables and not just its own row.
    table.records[2].reason = "<script>alert('x')</script>";
    table.records[3].station = "\"><img onerror=alert(1)>";
    const std::string page = ReportHtml(table, Summarize(table), {"<b>log</b>.jsonl"});
    EXPECT_FALSE(Has(page, "<script")) << "a text from the log became an element";
    EXPECT_FALSE(Has(page, "<img"));
    EXPECT_FALSE(Has(page, "<b>log"));
    // The escaped form must be there as well: a page that merely dropped the text would pass the
    // checks above.
    EXPECT_TRUE(Has(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"));
    EXPECT_TRUE(Has(page, "&quot;&gt;&lt;img onerror=alert(1)&gt;"));
    EXPECT_TRUE(Has(page, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(Has(page, "\xED\x8C\x8C\xEC\x9D\xBC\xEC\x9D\x98 UID"));  // the Korean reason, as it was
    // These are plain searches through the whole page, so even visible text or a comment holding
    // "http" fails the test.
    for (const char* outside : {"http", "src=", "href=", "@import", "url(", "<link"})
        EXPECT_FALSE(Has(page, outside)) << "the page loads nothing: " << outside;
    // One marked row per record, failures marked.
    size_t rows = 0, failed = 0;
    // The search text stops after "rec", so it finds plain and failed rows alike; ++at steps past
    // the match, or the same row would be found forever.
    for (size_t at = 0; (at = page.find("<tr class=\"rec", at)) != std::string::npos; ++at) {
        ++rows;
        // 21 is the length of the text compared with and has to change along with it.
        failed += page.compare(at, 21, "<tr class=\"rec failed") == 0;
    }
    EXPECT_EQ(rows, table.records.size());
    EXPECT_EQ(failed, 2u);
}

TEST(ReportCsv, OneQuotedRowPerRecordWithAByteOrderMark) {
    LogTable table = Table();
    // A quote inside a field is doubled and the line feed stays in the field. It is a bare "\n",
    // so it does not upset the count of "\r\n" row ends below.
    table.records[0].reason = "comma, \"quote\"\nand a line";
    table.records[1].station = "=HYPERLINK(\"x\")";
    // The checksums share one column, joined by a space, so a leading "=" in the first one would
    // begin the whole field.
    table.records[0].blockCrc32 = {"=1+2", "4e254553"};
    const std::string csv = ReportCsv(table);
    ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    // The header runs from behind the three mark bytes to the first row end, hence the 3 taken off
    // the length.
    EXPECT_EQ(csv.substr(3, csv.find("\r\n") - 3),
              "seq,time,station,run,file,configCrc32,hid,hidHex,uid,protect,result,step,block,code,codeHex,reason,"
              "seconds,blockCrc32,source");
    EXPECT_TRUE(Has(csv, ",\"comma, \"\"quote\"\"\nand a line\","));
    EXPECT_TRUE(Has(csv, ",\"'=HYPERLINK(\"\"x\"\")\",")) << "a formula from the log stays text";
    EXPECT_TRUE(Has(csv, ",'=1+2 4e254553,")) << "the CRC column too";
    // Missing values leave their field empty: file, configCrc32, uid and blockCrc32 here. The
    // negative code gets no apostrophe and stays a number, and the seconds have three decimals.
    EXPECT_TRUE(Has(csv, "\r\n3,2026-01-31T09:02:00Z,LINE-1,2026-01-31T08:59:00Z,,,721420291,2b000003,,rw,failed,"
                         "write,2,-301989855,ee000021,the dongle was pulled,5.000,,line1.jsonl:4\r\n"))
        << csv;
    EXPECT_TRUE(Has(csv, "\xED\x8C\x8C\xEC\x9D\xBC"));
    size_t rows = 0;
    for (size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
    // One header and 8 records make 9 row ends, so the last row is ended as well.
    EXPECT_EQ(rows, 1 + table.records.size());
}

}  // namespace
