#include "cli/bench/Operator.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "emulator/cli/Cli.h"

namespace bench {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool Emu(const std::string& state, std::vector<std::string> args) {
    args.insert(args.begin(), {"--state", state});
    std::istringstream in;
    std::ostringstream out, err;
    if (rk2emu::RunCli(args, in, out, err, "") == 0) return true;
    std::fprintf(stderr, "%s", err.str().c_str());
    return false;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Worst(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

namespace {

std::string Hid(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", 0x30000000 + number);
    return text;
}

std::string Key(const nlohmann::json& event, const char* key) {
    const auto it = event.find(key);
    return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Seconds of [from, to) covered by the calls.
double LibraryWithin(const std::vector<Call>& calls, double from, double to) {
    double sum = 0;
    for (const Call& call : calls) sum += std::max(0.0, std::min(call.end, to) - std::max(call.start, from));
    return sum;
}

}  // namespace

std::optional<Act> Operator::OnEvent(std::string_view line, double at) {
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) return std::nullopt;
    const std::string name = Key(event, "event");
    if (name == "summary") {
        done = true;
        if (event.contains("exitCode") && event["exitCode"].is_number_integer()) exitCode = event["exitCode"];
        return std::nullopt;
    }
    if (name == "dongle" && Key(event, "result") != "ok") unexpected.push_back("a failed dongle");
    else if (name != "waiting" && name != "writing" && name != "replug" && name != "dongle" && name != "remove")
        unexpected.push_back(name);
    if (dongles == 0) return std::nullopt;

    // Every wait begins with one "waiting" event: the prompt before it (the
    // "remove" event) names the same wait and is not acted on twice.
    const std::string awaiting = name == "waiting" ? Key(event, "awaiting") : "";
    Act act;
    act.prompt = at;
    if (awaiting == "dongle") {
        if (attached == dongles) {
            unexpected.push_back("a dongle more");
            return std::nullopt;
        }
        act.kind = ActKind::PlugIn;
        act.args = {"attach", "--hid", Hid(++attached)};
    } else if ((awaiting == "replug" || awaiting == "removal") && attached > 0) {
        act.kind = awaiting == "replug" ? ActKind::Replug : ActKind::TakeOut;
        act.args = {awaiting == "replug" ? "replug" : "detach", Hid(attached)};
    } else {
        return std::nullopt;
    }
    return act;
}

std::vector<std::optional<double>> NoticeTimes(const Timeline& timeline) {
    std::vector<std::optional<double>> times;
    for (const Act& act : timeline.acts) {
        const auto call = std::find_if(timeline.calls.begin(), timeline.calls.end(),
                                       [&](const Call& c) { return c.end > act.end; });
        times.push_back(call == timeline.calls.end() ? std::nullopt : std::optional<double>(call->end - act.end));
    }
    return times;
}

double Operator::Delay() {
    return std::uniform_real_distribution<double>(kOperatorDelay - kOperatorSpread,
                                                  kOperatorDelay + kOperatorSpread)(random);
}

double PrintSeriesFigures(const Timeline& timeline, const char* indent) {
    const std::vector<Act>& acts = timeline.acts;
    const std::vector<Call>& calls = timeline.calls;
    const std::vector<std::optional<double>> times = NoticeTimes(timeline);
    std::vector<double> noticed[3], all;
    double waiting = 0;
    bool missed = false;
    for (size_t i = 0; i < acts.size(); ++i) {
        if (!times[i]) {
            missed = true;
            continue;
        }
        noticed[static_cast<int>(acts[i].kind)].push_back(*times[i]);
        all.push_back(*times[i]);
        // Until the call that saw it began: the part of the notice time that is no library call.
        const double seenAt = acts[i].end + *times[i];
        waiting += *times[i] - LibraryWithin(calls, acts[i].end, seenAt);
    }
    auto kind = [&](const char* what, const std::vector<double>& v) {
        std::printf(" %s median %.0f, worst %.0f;", what, Median(v) * 1000, Worst(v) * 1000);
    };
    std::printf("%snoticed after (ms, to the end of the first library call after the act):", indent);
    kind("plugged in", noticed[static_cast<int>(ActKind::PlugIn)]);
    kind("re-plugged", noticed[static_cast<int>(ActKind::Replug)]);
    kind("pulled out", noticed[static_cast<int>(ActKind::TakeOut)]);
    const double median = Median(all);
    const bool pass = !missed && !all.empty() && median <= kNoticeTarget;
    std::printf(" all %zu: median %.1f ms, worst %.1f ms%s (target: median at most %.0f ms) %s\n", all.size(),
                median * 1000, Worst(all) * 1000, missed ? ", some never noticed" : "", kNoticeTarget * 1000,
                pass ? "pass" : "MISS");

    // The series' time is the operator's turns (from a prompt to the end of
    // the act) and the tool's (from there to the next prompt, or the end).
    double operatorTurns = 0, toolTurns = 0, library = 0;
    for (size_t i = 0; i < acts.size(); ++i) {
        const double next = i + 1 < acts.size() ? acts[i + 1].prompt : timeline.end;
        operatorTurns += acts[i].end - acts[i].prompt;
        toolTurns += next - acts[i].end;
        library += LibraryWithin(calls, acts[i].end, next);
    }
    const double n = std::max(1, timeline.dongles);
    const size_t actsEach = acts.size() / static_cast<size_t>(std::max(1, timeline.dongles));
    const double own = toolTurns - library;
    const double ownTarget = 3 * kNoticeTarget;
    const double turn = std::max(toolTurns, 1e-9);
    std::printf("%s%.3f s per dongle = the operator's turns %.3f s (%zu acts, each %.2f-%.2f s after its prompt) + "
                "the tool's %.3f s: the library's calls %.3f s (%.0f%%), its own %.3f s (%.0f%%: waiting to notice "
                "%.3f s, its work, log and events %.3f s) (target: its own at most %.3f s, %.0f ms an act) %s\n",
                indent, (timeline.end - timeline.start) / n, operatorTurns / n, actsEach,
                kOperatorDelay - kOperatorSpread, kOperatorDelay + kOperatorSpread, toolTurns / n, library / n,
                100 * library / turn, own / n, 100 * own / turn, waiting / n, (own - waiting) / n, ownTarget,
                kNoticeTarget * 1000, !missed && own / n <= ownTarget ? "pass" : "MISS");
    return missed ? -1 : median;
}

PollPace PaceOf(const std::vector<Call>& calls, double quickSeconds) {
    PollPace pace;
    pace.polls = calls.size();
    if (calls.empty()) return pace;
    const double first = calls.front().start;
    std::vector<double> quick, idle;
    for (size_t i = 1; i < calls.size(); ++i) {
        const double gap = calls[i].start - calls[i - 1].start;
        if (calls[i].start - first < quickSeconds) quick.push_back(gap);
        else if (calls[i - 1].start - first >= 2 * quickSeconds) idle.push_back(gap);
    }
    pace.quickMs = Median(quick) * 1000;
    pace.idleMs = Median(idle) * 1000;
    return pace;
}

}  // namespace bench
