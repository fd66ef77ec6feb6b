// The report as one page that opens from disk anywhere: styles and charts
// inline, no script, nothing fetched. Every text that comes from a log goes
// through HtmlText, since a log is only as trustworthy as whoever wrote it.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/report/Report.h"
#include "cli/report/Shown.h"

namespace {

// One decimal keeps the SVG coordinates short and gives the cards and the axis labels the same
// form.
std::string Num(double value) { return Fixed(value, 1); }

// The class names are shared with the markup built below, so both change together. The green and
// red of --ok and --fail are written again as hex values in the SVG bars and the legend, and a new
// colour has to go there too. A closing parenthesis followed by a double quote would end this raw
// string.
const char kStyle[] = R"(
:root { --ok: #2e7d32; --fail: #c62828; --ink: #1f2933; --muted: #52606d; --line: #d9e2ec; --bg: #f5f7fa; }
* { box-sizing: border-box; }
body { margin: 0; background: var(--bg); color: var(--ink);
  font: 15px/1.45 system-ui, "Segoe UI", "Noto Sans CJK KR", "NanumGothic", "Malgun Gothic", "Apple SD Gothic Neo", sans-serif; }
main { max-width: 1200px; margin: 0 auto; padding: 24px 28px 48px; }
h1 { font-size: 26px; margin: 0 0 4px; }
h2 { font-size: 18px; margin: 0 0 12px; }
.sub { color: var(--muted); margin: 0 0 20px; }
.cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(170px, 1fr)); gap: 14px; margin-bottom: 20px; }
.card { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 14px 16px; }
.card .label { color: var(--muted); font-size: 13px; text-transform: uppercase; letter-spacing: .04em; }
.card .value { font-size: 34px; font-weight: 700; line-height: 1.2; }
.card .note { color: var(--muted); font-size: 13px; }
.card.ok .value { color: var(--ok); }
.card.fail .value { color: var(--fail); }
.panel { background: #fff; border: 1px solid var(--line); border-radius: 10px; padding: 16px 18px; margin-bottom: 20px;
  overflow-x: auto; }
.row { display: grid; grid-template-columns: 3fr 2fr; gap: 20px; }
.warn { background: #fff8e1; border: 1px solid #f0c36d; border-left: 6px solid #e0a100; border-radius: 8px;
  padding: 10px 14px; margin-bottom: 12px; }
.skip { background: #eef2f7; border-left: 6px solid #9aa5b1; border-radius: 8px; padding: 10px 14px; margin-bottom: 12px; }
table { border-collapse: collapse; width: 100%; font-size: 14px; }
th, td { text-align: left; padding: 6px 8px; border-bottom: 1px solid var(--line); vertical-align: top; }
th { background: #eef2f7; font-weight: 600; position: sticky; top: 0; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
td.t { white-space: nowrap; font-variant-numeric: tabular-nums; }
tr.failed td { background: #fdecea; }
tr.failed td:first-child { box-shadow: inset 5px 0 0 var(--fail); }
.badge { display: inline-block; padding: 1px 8px; border-radius: 10px; font-weight: 700; font-size: 12px; color: #fff; }
.badge.ok { background: var(--ok); }
.badge.failed { background: var(--fail); }
.legend span { display: inline-block; width: 12px; height: 12px; border-radius: 2px; margin: 0 6px 0 14px; vertical-align: -1px; }
svg text { font-family: inherit; }
.mono { font-family: ui-monospace, "DejaVu Sans Mono", Consolas, monospace; font-size: 13px; vertical-align: baseline; }
)";

// The stacked bars of dongles per clock hour (UTC).
std::string HourChart(const ReportSummary& summary) {
    // The early return for an empty list also keeps the slot width below from being divided by
    // zero hours.
    const std::vector<HourCount>& hours = summary.hours;
    if (hours.empty()) return "<p class=\"sub\">No record has a time.</p>";
    // Starts at 1, not 0, so that the axis top stays above zero and the bar heights can be divided
    // by it.
    int most = 1;
    for (const HourCount& hour : hours) most = std::max(most, hour.tally.Dongles());
    // A round top for the axis: 1, 2, 5 times a power of ten.
    double top = 1;
    // Takes the first step that covers the tallest bar in five steps or fewer. For 37 dongles,
    // steps 1, 2 and 5 give 37, 19 and 8 steps, too many; step 10 gives 4, so the top is 40. Past
    // 50000 no step fits in five, and the top is a multiple of the last one, 10000.
    for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
        top = step * std::ceil(most / step);
        if (top / step <= 5) break;
    }
    // The margins hold the axis numbers on the left and two rows of labels underneath. They leave
    // a plot of 666 by 184 units, shared out evenly among the hours.
    const double width = 720, height = 240, left = 44, right = 10, topPad = 12, bottom = 44;
    const double plotW = width - left - right, plotH = height - topPad - bottom;
    const double slot = plotW / hours.size();
    // A bar takes 72% of its slot, held between 2 and 46 units: 24 hours give slots of 27.75 and
    // bars of about 20, while 5 hours give slots of 133.2 and bars capped at 46.
    const double bar = std::max(2.0, std::min(46.0, slot * 0.72));
    std::string svg = "<svg viewBox=\"0 0 " + Num(width) + " " + Num(height) +
                      "\" width=\"100%\" role=\"img\" aria-label=\"dongles per hour\">";
    const int ticks = 5;
    // Five intervals need six lines, hence the <=. SVG's y grows downward, so the height of a
    // value is subtracted from the bottom of the plot.
    for (int i = 0; i <= ticks; ++i) {
        const double value = top * i / ticks;
        const double y = topPad + plotH - plotH * i / ticks;
        svg += "<line x1=\"" + Num(left) + "\" x2=\"" + Num(width - right) + "\" y1=\"" + Num(y) + "\" y2=\"" +
               Num(y) + "\" stroke=\"#d9e2ec\"/>";
        // The top is always cut in five, so a small one gives fractions: a top of 3 is labelled 0,
        // 0.6, 1.2 and so on. Whole values are written without a decimal.
        svg += "<text x=\"" + Num(left - 6) + "\" y=\"" + Num(y + 4) +
               "\" text-anchor=\"end\" font-size=\"11\" fill=\"#52606d\">" +
               (std::fmod(value, 1.0) == 0 ? std::to_string(static_cast<int>(value)) : Num(value)) + "</text>";
    }
    // Labels at most 12 hours, so that they don't run into each other: 30 hours give ceil(2.5) =
    // 3, a label under every third bar, ten in all.
    const size_t labelEvery = std::max<size_t>(1, static_cast<size_t>(std::ceil(hours.size() / 12.0)));
    std::string lastDay;
    for (size_t i = 0; i < hours.size(); ++i) {
        const HourCount& hour = hours[i];
        // Centres the bar in its slot by putting half of the unused width on each side.
        const double x = left + slot * i + (slot - bar) / 2;
        // Both heights share one scale, since the failed part stands on top of the provisioned
        // part. With a top of 40, 30 provisioned and 7 failed are 138 and 32.2 units high; from
        // the base at 196 the green part starts at y 58 and the red at 25.8.
        const double okH = plotH * hour.tally.provisioned / top;
        const double failH = plotH * hour.tally.failed / top;
        const double base = topPad + plotH;
        const std::string tip = hour.hour + ":00 UTC: " + std::to_string(hour.tally.provisioned) + " provisioned, " +
                                std::to_string(hour.tally.failed) + " failed";
        // An SVG title inside the group is what browsers show as a tooltip, so the exact counts
        // can be had without a script.
        svg += "<g><title>" + HtmlText(tip) + "</title>";
        if (okH > 0)
            svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(base - okH) + "\" width=\"" + Num(bar) + "\" height=\"" +
                   Num(okH) + "\" fill=\"#2e7d32\"/>";
        if (failH > 0)
            svg += "<rect x=\"" + Num(x) + "\" y=\"" + Num(base - okH - failH) + "\" width=\"" + Num(bar) +
                   "\" height=\"" + Num(failH) + "\" fill=\"#c62828\"/>";
        // The total is written above the bar only where the bar is wide enough for digits. With 16
        // units as the limit that means up to 29 hours; beyond that the tooltip still has the
        // counts.
        if (hour.tally.Dongles() > 0 && bar >= 16)
            svg += "<text x=\"" + Num(x + bar / 2) + "\" y=\"" + Num(base - okH - failH - 4) +
                   "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#1f2933\">" +
                   std::to_string(hour.tally.Dongles()) + "</text>";
        svg += "</g>";
        if (i % labelEvery == 0) {
            // The first ten characters are the day, and the two after the separator are the clock
            // hour. The length is checked because substr throws when its start lies past the end
            // of the string.
            const std::string day = hour.hour.substr(0, 10), clock = hour.hour.size() >= 13 ? hour.hour.substr(11, 2) : "";
            svg += "<text x=\"" + Num(x + bar / 2) + "\" y=\"" + Num(base + 15) +
                   "\" text-anchor=\"middle\" font-size=\"11\" fill=\"#52606d\">" + HtmlText(clock) + ":00</text>";
            // The day is written only where it differs from the one at the previous label. lastDay
            // moves on labelled hours alone, so a day that begins between two labels is still
            // named at the next one.
            if (day != lastDay)
                svg += "<text x=\"" + Num(x + bar / 2) + "\" y=\"" + Num(base + 30) +
                       "\" text-anchor=\"middle\" font-size=\"10\" fill=\"#52606d\">" + HtmlText(day) + "</text>";
            lastDay = day;
        }
    }
    // The base line is drawn last so that it lies over the feet of the bars and the paler grid
    // line at zero.
    svg += "<line x1=\"" + Num(left) + "\" x2=\"" + Num(width - right) + "\" y1=\"" + Num(topPad + plotH) +
           "\" y2=\"" + Num(topPad + plotH) + "\" stroke=\"#9aa5b1\"/></svg>";
    return svg;
}

// Horizontal bars, one per failure kind, most first.
std::string FailureBars(const std::vector<FailureCount>& failures, const char* none) {
    // `none` stands in for an empty key, so failures without a step or a code still get a named
    // bar.
    if (failures.empty()) return "<p class=\"sub\">No failures.</p>";
    const double width = 420, rowH = 26, labelW = 150;
    int most = 1;
    // Starting from 1 keeps the division by `most` below defined even if the counts were all zero.
    for (const FailureCount& failure : failures) most = std::max(most, failure.count);
    std::string svg = "<svg viewBox=\"0 0 " + Num(width) + " " + Num(rowH * failures.size() + 4) +
                      "\" width=\"100%\" role=\"img\">";
    for (size_t i = 0; i < failures.size(); ++i) {
        const double y = rowH * i + 2;
        // The largest count fills the 230 units left after the label column and 40 units kept for
        // the number. Counts of 8 and 2 give bars of 230 and 57.5.
        const double w = (width - labelW - 40) * failures[i].count / most;
        const std::string label = failures[i].key.empty() ? none : failures[i].key;
        svg += "<text x=\"" + Num(labelW - 8) + "\" y=\"" + Num(y + 16) +
               "\" text-anchor=\"end\" font-size=\"13\" fill=\"#1f2933\">" + HtmlText(label) + "</text>";
        // A bar is drawn at least 2 units wide, so a count that is tiny beside the largest one can
        // still be seen.
        svg += "<rect x=\"" + Num(labelW) + "\" y=\"" + Num(y + 3) + "\" width=\"" + Num(std::max(w, 2.0)) +
               "\" height=\"" + Num(rowH - 8) + "\" rx=\"3\" fill=\"#c62828\"/>";
        svg += "<text x=\"" + Num(labelW + w + 6) + "\" y=\"" + Num(y + 16) +
               "\" font-size=\"13\" font-weight=\"700\" fill=\"#1f2933\">" + std::to_string(failures[i].count) +
               "</text>";
    }
    return svg + "</svg>";
}

// Escapes the text itself, so callers pass it raw; text that went through HtmlText before would
// show its entities, such as &amp;, on the page.
std::string Cell(const std::string& text, bool number = false) {
    return std::string(number ? "<td class=\"n\">" : "<td>") + HtmlText(text) + "</td>";
}

std::string MonoCell(const std::string& text) { return "<td class=\"mono\">" + HtmlText(text) + "</td>"; }

// Where a record is: "line1.jsonl:38" on one line.
std::string SourceCell(const LoggedRecord& logged) {
    return "<td class=\"mono t\">" + HtmlText(logged.Source()) + "</td>";
}

// A log's UTC time for people, to the second: "2026-01-31 09:05:00" (the
// headings say UTC; the milliseconds stay in the log and the CSV).
std::string ShownTime(const std::string& time) {
    std::string shown = time;
    // The parse comes before the edit because position 10 and the length of 19 are only known to
    // fit a real UTC time. Other text, an empty one included, is returned as it came.
    if (ParseUtcTime(time)) {
        shown[10] = ' ';
        shown.resize(19);
    }
    return shown;
}

std::string TimeCell(const std::string& time) { return "<td class=\"t\">" + HtmlText(ShownTime(time)) + "</td>"; }

// A missing number becomes an empty cell, which keeps it apart from a real 0.
std::string Optional(const std::optional<int64_t>& value) { return value ? std::to_string(*value) : ""; }

// `kind` and `label` go into the markup unescaped, so they must be fixed strings from the code;
// `value` and `note` are escaped and may carry text from a log.
std::string Card(const char* kind, const char* label, const std::string& value, const std::string& note) {
    return std::string("<div class=\"card ") + kind + "\"><div class=\"label\">" + label +
           "</div><div class=\"value\">" + HtmlText(value) + "</div><div class=\"note\">" + HtmlText(note) +
           "</div></div>";
}

// Gives two cells, provisioned before failed, and the tables that use it must have their headings
// in that order.
std::string CountCells(const Tally& tally) {
    return Cell(std::to_string(tally.provisioned), true) + Cell(std::to_string(tally.failed), true);
}

}  // namespace

// Builds the page as one string from top to bottom. The summary refers to records by their index
// in table.records (failed, untimed, slowest), so it must have been made from this same table,
// with no record added, removed or moved since.
std::string ReportHtml(const LogTable& table, const ReportSummary& summary, const std::vector<std::string>& logs) {
    std::string first, last;
    // The span is found by comparing every time, since logs of several stations needn't follow
    // each other in time. Records whose time doesn't parse are left out, and if none parses the
    // heading shows no span.
    for (const LoggedRecord& logged : table.records) {
        const std::string& time = logged.record.time;
        if (!ParseUtcTime(time)) continue;
        if (first.empty() || TimeBefore(time, first)) first = time;
        if (last.empty() || TimeBefore(last, time)) last = time;
    }
    std::string names;
    // The names are joined raw and escaped once, when the heading is written.
    for (const std::string& log : logs) names += (names.empty() ? "" : ", ") + log;

    std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>Veltor provisioning report</title><style>";
    html += kStyle;
    html += "</style></head><body><main>\n<h1>Provisioning report</h1><p class=\"sub\">";
    html += HtmlText(std::to_string(logs.size()) + (logs.size() == 1 ? " log: " : " logs: ") + names);
    if (!first.empty())
        html += " &middot; " + HtmlText(ShownTime(first)) + " to " + HtmlText(ShownTime(last)) + " UTC";
    html += "</p>\n";

    const int dongles = summary.all.Dongles();
    // Tests for zero dongles before dividing. 3 failed of 40 reads "7.5% of 40 dongles".
    const std::string share =
        dongles ? Fixed(100.0 * summary.all.failed / dongles, 1) + "% of " + std::to_string(dongles) + " dongles"
                : "no dongles";
    html += "<div class=\"cards\">";
    html += Card("ok", "Provisioned", std::to_string(summary.all.provisioned),
                 std::to_string(summary.configurations.size()) +
                     (summary.configurations.size() == 1 ? " configuration, " : " configurations, ") +
                     std::to_string(summary.stations.size()) + " stations, " + std::to_string(summary.runs.size()) +
                     " runs");
    html += Card("fail", "Failed", std::to_string(summary.all.failed), share);
    // The note tells apart three cases: a rate with the hours behind it, timed dongles that still
    // give no rate, and no timed dongles at all. The 10 minutes are plain text here, not read from
    // the summary, so they must be kept in step with how the working time is counted.
    std::string rateNote = "no working time";
    if (summary.donglesPerHour)
        rateNote = "over " + Fixed(summary.workingSeconds / 3600, 1) + " h of work (gaps over 10 min left out)";
    else if (summary.timedDongles > 0)
        rateNote = std::string(kNoRate) + " (" + kRateRule + ")";
    html += Card("", "Dongles per hour", summary.donglesPerHour ? Num(*summary.donglesPerHour) : "-", rateNote);
    // A dash marks a figure that couldn't be worked out, where 0.0 would read as a measurement.
    html += Card("", "Median seconds", summary.medianSeconds ? Num(*summary.medianSeconds) : "-",
                 "per provisioned dongle");
    html += Card("", "Slowest seconds", summary.slowestSeconds ? Num(*summary.slowestSeconds) : "-",
                 summary.slowest ? RecordName(table.records[*summary.slowest]) : "");
    html += "</div>\n";

    for (const RepeatedHid& same : summary.repeatedHids)
        html += "<div class=\"warn\"><b>Warning:</b> " + HtmlText(RepeatedHidWarning(table, same)) + ".</div>\n";
    if (!summary.untimed.empty()) {
        std::string sources;
        // Names each untimed record by log and line, so that someone can find it; the joined list
        // is escaped as a whole below.
        for (const size_t index : summary.untimed) {
            if (!sources.empty()) sources += ", ";
            sources += table.records[index].Source();
        }
        html += "<div class=\"warn\"><b>Warning:</b> " + std::to_string(summary.untimed.size()) +
                (summary.untimed.size() == 1 ? " record has" : " records have") +
                " no UTC time and is left out of the hours and the rate: " + HtmlText(sources) + "</div>\n";
    }
    if (!table.skipped.empty()) {
        html += "<div class=\"skip\"><b>" + std::to_string(table.skipped.size()) +
                (table.skipped.size() == 1 ? " line" : " lines") + " passed over:</b> ";
        // The reason is escaped along with the log name and line, so whatever a skipped line
        // contributed to it is shown as text.
        for (size_t i = 0; i < table.skipped.size(); ++i) {
            const SkippedLine& skipped = table.skipped[i];
            html += (i ? "; " : "") + HtmlText(skipped.log + ":" + std::to_string(skipped.line) + " " + skipped.why);
        }
        html += "</div>\n";
    }

    html += "<div class=\"row\"><section class=\"panel\"><h2>Dongles per hour (UTC)</h2>";
    html += HourChart(summary);
    html += "<div class=\"legend\"><span style=\"background:#2e7d32\"></span>provisioned"
            "<span style=\"background:#c62828\"></span>failed</div></section>";
    // Each chart is scaled to its own largest count, so bar lengths can't be compared between the
    // two; the numbers beside them can.
    html += "<section class=\"panel\"><h2>Failures by step</h2>" + FailureBars(summary.byStep, "(no step)");
    html += "<h2 style=\"margin-top:14px\">Failures by code</h2>" + FailureBars(summary.byCode, "no library code");
    html += "</section></div>\n";

    // The section is left out when nothing failed, while the tables after it are written even
    // without rows.
    if (summary.all.failed) {
        html += "<section class=\"panel\"><h2>Failed dongles</h2><table><thead><tr><th>Log</th><th class=\"n\">#</th>"
                "<th>Time (UTC)</th><th>Station</th><th>Hardware</th><th>Step</th><th class=\"n\">Block</th>"
                "<th>Code</th><th>Reason</th></tr></thead><tbody>";
        for (const size_t index : summary.failed) {
            const LoggedRecord& logged = table.records[index];
            const LogRecord& record = logged.record;
            // The cells follow the nine headings above one for one, so a column is added or moved
            // in both places. Absent optional fields give empty cells, which keeps the later ones
            // under their headings.
            html += "<tr class=\"failure\">" + SourceCell(logged) + Cell(std::to_string(record.seq), true) +
                    TimeCell(record.time) + Cell(GroupName(record.station)) + MonoCell(record.hidHex.value_or("")) +
                    Cell(record.step) + Cell(Optional(record.block), true) + MonoCell(record.codeHex.value_or("")) +
                    Cell(record.reason) + "</tr>";
        }
        html += "</tbody></table></section>\n";
    }

    html += "<section class=\"panel\"><h2>Configurations</h2><table><thead><tr><th>File</th><th>CRC-32</th>"
            "<th>First record</th><th>Last record</th><th class=\"n\">Provisioned</th><th class=\"n\">Failed</th>"
            "</tr></thead><tbody>";
    for (const ConfigTally& configuration : summary.configurations)
        html += "<tr>" + Cell(GroupName(configuration.file)) + MonoCell(GroupName(configuration.configCrc32)) +
                TimeCell(configuration.first) + TimeCell(configuration.last) + CountCells(configuration.tally) +
                "</tr>";
    html += "</tbody></table></section>\n";

    html += "<section class=\"panel\"><h2>Stations and runs</h2><table><thead><tr><th>Station</th><th>Run</th>"
            "<th>Configuration</th><th>First record</th><th>Last record</th><th class=\"n\">Provisioned</th>"
            "<th class=\"n\">Failed</th></tr></thead><tbody>";
    for (const RunTally& run : summary.runs)
        html += "<tr>" + Cell(run.station) + TimeCell(run.run) + Cell(ConfigName(run.file, run.configCrc32)) +
                TimeCell(run.first) + TimeCell(run.last) + CountCells(run.tally) + "</tr>";
    html += "</tbody></table></section>\n";

    html += "<section class=\"panel\"><h2>Every record</h2><table id=\"records\"><thead><tr>"
            "<th class=\"n\">#</th><th>Time (UTC)</th><th>Station</th><th>Run</th><th>File</th><th class=\"n\">UID</th>"
            "<th>Protect</th><th>Result</th><th>Step</th><th class=\"n\">Block</th><th>Code</th>"
            "<th class=\"n\">Seconds</th><th>Reason</th><th>Log</th></tr></thead><tbody>\n";
    // Rows keep the order of the table, log after log and line after line, not the order of time.
    for (const LoggedRecord& logged : table.records) {
        const LogRecord& record = logged.record;
        // The `failed` class tints the whole row and puts the red edge on its first cell.
        html += record.Ok() ? "<tr class=\"rec\">" : "<tr class=\"rec failed\">";
        // The row is put together in several steps, but its cells must still match the fourteen
        // headings in number and order.
        html += Cell(std::to_string(record.seq), true) + TimeCell(record.time) + Cell(GroupName(record.station)) +
                TimeCell(GroupName(record.run)) + Cell(GroupName(record.file)) + Cell(Optional(record.uid), true) +
                Cell(record.protect);
        html += record.Ok() ? "<td><span class=\"badge ok\">OK</span></td>"
                            : "<td><span class=\"badge failed\">FAILED</span></td>";
        html += Cell(record.step) + Cell(Optional(record.block), true) + MonoCell(record.codeHex.value_or(""));
        html += Cell(record.seconds ? Fixed(*record.seconds, 1) : "", true) + Cell(record.reason) +
                SourceCell(logged) + "</tr>\n";
    }
    html += "</tbody></table></section>\n</main></body></html>\n";
    return html;
}
