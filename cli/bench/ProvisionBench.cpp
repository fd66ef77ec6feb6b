// The production loop's own costs, natively against the emulator's core on a
// real state file, with an operator thread that re-plugs, removes and attaches
// dongles through the emulator's tool when the loop asks for it:
//   - while waiting: the interval between two polls, and the processor time;
//   - how long after an insertion or removal a poll notices it;
//   - per dongle: the tool's own work (everything but the library calls and the
//     sleeps of the waits) against the time in the library calls.
// Prints figures; asserts nothing.
//   cli_bench [DONGLES]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>

#include "cli/Host.h"
#include "cli/PlanFile.h"
#include "cli/series/Series.h"
#include "cli/series/SeriesOutput.h"
#include "emulator/cli/Cli.h"
#include "emulator/core/Emulator.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
double Now() { return std::chrono::duration<double>(SteadyClock::now().time_since_epoch()).count(); }

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The emulator's core as the library, every call timed; the finds' answers kept
// with their times.
class TimedLibrary final : public DongleCalls {
public:
    explicit TimedLibrary(const std::string& state) : emulator(state) {}
    double librarySeconds = 0;
    std::vector<std::pair<double, int32_t>> finds;

    bool IsPresent(DongleEntry) const override { return true; }
    int32_t Find() override {
        const int32_t result = Time([&] { return emulator.Find(); });
        finds.emplace_back(Now(), result);
        return result;
    }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override {
        return Time([&] { return emulator.Open(mode, uid, hid); });
    }
    int32_t Close(int32_t handle) override { return Time([&] { return emulator.Close(handle); }); }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override {
        return Time([&] { return emulator.GenUid(handle, uid, seed65, protect); });
    }
    int32_t Read(int32_t handle, int32_t block, char* buf) override {
        return Time([&] { return emulator.Read(handle, block, buf); });
    }
    int32_t Write(int32_t handle, int32_t block, char* buf) override {
        return Time([&] { return emulator.Write(handle, block, buf); });
    }

private:
    template <class Call>
    int32_t Time(Call call) {
        const double start = Now();
        const int32_t result = call();
        librarySeconds += Now() - start;
        return result;
    }
    rk2emu::Emulator emulator;
};

// The loop's messages reach the operator thread.
struct Messages final : Console {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> lines;
    void Out(std::string_view) override {}
    void Err(std::string_view line) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(line);
        changed.notify_all();
    }
};

struct RealClock final : Clock {
    double sleptSeconds = 0;
    double Seconds() override { return Now(); }
    std::string UtcTimestamp() override { return "2026-01-01T00:00:00Z"; }
    void SleepMilliseconds(int ms) override {
        const double start = Now();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        sleptSeconds += Now() - start;
    }
};

struct NoStop final : StopFlag {
    bool IsSet() const override { return false; }
};

// Appends and flushes to disk, as the Windows log does.
struct FileLog final : LogSink {
    int fd;
    double flushSeconds = 0;
    explicit FileLog(const std::string& path) : fd(open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644)) {}
    ~FileLog() override { close(fd); }
    bool Append(std::string_view line) override {
        std::string text(line);
        text += '\n';
        const double start = Now();
        const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fdatasync(fd) == 0;
        flushSeconds += Now() - start;
        return ok;
    }
};

struct NoPlatform final : Platform {
    LoadedLibrary LoadDongleLibrary(const std::string&) override { return {}; }
    bool ReadConfig(const std::string&, ConfigRecord&, std::string&) override { return false; }
    bool WriteConfig(const std::string&, const ConfigRecord&, std::string&) override { return false; }
    std::optional<std::string> ReadFile(const std::string&, std::string&) override { return std::nullopt; }
    std::unique_ptr<LogSink> OpenLog(const std::string&, std::string&) override { return nullptr; }
    std::optional<std::string> AnsiToUtf8(std::string_view) override { return std::nullopt; }
};

void Emu(const std::string& state, std::vector<std::string> args) {
    args.insert(args.begin(), {"--state", state});
    std::istringstream in;
    std::ostringstream out, err;
    if (rk2emu::RunCli(args, in, out, err, "") != 0) std::fprintf(stderr, "rk2emu: %s", err.str().c_str());
}

SeriesPlan Plan(int count) {
    SeriesPlan plan;
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = "bench block " + std::to_string(block);
        std::memcpy(plan.blocks[block].data(), text.data(), text.size());
    }
    std::memcpy(plan.seed.data(), "bench seed", 10);
    plan.count = count;
    plan.timeoutSeconds = 30;
    return plan;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first find at or after `at` whose answer is `count`: how long it took to notice.
double Noticed(const TimedLibrary& library, double at, int32_t count) {
    for (const auto& [time, result] : library.finds)
        if (time >= at && result == count) return time - at;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int dongles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cli-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string state = (dir / "rk2emu.state").string();
    Emu(state, {"init", "--empty", "--force"});

    Messages messages;
    RealClock clock;
    NoStop stop;
    NoPlatform platform;
    Host host{messages, clock, stop, platform};
    FileLog log((dir / "bench.jsonl").string());
    PlainStationConsole screen(messages);
    StationOptions display;
    StationSeriesEvents events(screen, display);
    const std::string replugAsked = Text(Lang::En, Msg::PullAndPlug);
    const std::string removeAsked = Text(Lang::En, Msg::Remove);
    const std::string removeFailedAsked = Text(Lang::En, Msg::RemoveFailed);

    // Waiting with nothing attached.
    {
        TimedLibrary library(state);
        SeriesPlan plan = Plan(1);
        plan.timeoutSeconds = 3;
        const double cpu = CpuSeconds(), start = Now();
        RunSeries(library, plan, clock, stop, log, events);
        const double wall = Now() - start, used = CpuSeconds() - cpu;
        std::vector<double> gaps;
        for (size_t i = 1; i < library.finds.size(); ++i) gaps.push_back(library.finds[i].first - library.finds[i - 1].first);
        const double shortest = gaps.empty() ? 0 : *std::min_element(gaps.begin(), gaps.end());
        std::printf("Waiting (nothing attached, %.1f s): %zu polls, interval median %.1f ms, shortest %.1f ms, "
                    "longest %.1f ms (target: at most every 100 ms) %s\n",
                    wall, library.finds.size(), Median(gaps) * 1000, shortest * 1000,
                    gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()) * 1000,
                    shortest >= 0.099 ? "pass" : "MISS");
        std::printf("  processor time while waiting: %.3f%% of a core (target: under 1%%) %s\n", 100 * used / wall,
                    used / wall < 0.01 ? "pass" : "MISS");
    }

    // A series with an operator who does what the loop asks, a little later.
    TimedLibrary library(state);
    std::vector<double> insertions, removals, replugs;
    std::vector<double> attachedAt, detachedAt, replugAt;
    // The lines of the wait above, its end included, are not for this operator.
    const size_t linesBefore = messages.lines.size();
    std::thread operatorThread([&] {
        size_t seen = linesBefore;
        int next = 1;
        auto act = [&](double& at, std::vector<std::string> args) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            Emu(state, args);
            at = Now();
        };
        Emu(state, {"attach", "--hid", "30000001"});
        attachedAt.push_back(Now());
        for (;;) {
            std::string line;
            {
                std::unique_lock<std::mutex> lock(messages.mutex);
                messages.changed.wait(lock, [&] { return messages.lines.size() > seen; });
                line = messages.lines[seen++];
            }
            double at = 0;
            if (line == replugAsked) {
                act(at, {"detach", std::to_string(next)});
                act(at, {"replug", std::to_string(next)});
                replugAt.push_back(at);
            } else if (line == removeAsked || line == removeFailedAsked) {
                act(at, {"detach", std::to_string(next)});
                detachedAt.push_back(at);
                if (next == dongles) continue;
                ++next;
                char hid[16];
                std::snprintf(hid, sizeof hid, "%08x", 0x30000000 + next);
                act(at, {"attach", "--hid", hid});
                attachedAt.push_back(at);
            } else if (line.find(" provisioned, ") != std::string::npos || line == "done") {
                return;
            }
        }
    });

    const double sleptBefore = clock.sleptSeconds;
    const double flushBefore = log.flushSeconds;
    const double start = Now();
    const SeriesSummary summary = RunSeries(library, Plan(dongles), clock, stop, log, events);
    const double wall = Now() - start;
    messages.Err("done");
    operatorThread.join();

    for (double at : attachedAt) insertions.push_back(Noticed(library, at, 1));
    for (double at : detachedAt) removals.push_back(Noticed(library, at, 0));
    for (double at : replugAt) replugs.push_back(Noticed(library, at, 1));
    auto worst = [](const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); };
    const double noticeWorst = std::max({worst(insertions), worst(removals), worst(replugs)});
    std::printf("Series of %d dongles: %d provisioned, %d failed, %.1f s\n", dongles, summary.provisioned,
                summary.failed, wall);
    std::printf("  noticed after: insertion median %.0f ms, removal median %.0f ms, re-plug median %.0f ms; "
                "worst %.0f ms (target: within 200 ms) %s\n",
                Median(insertions) * 1000, Median(removals) * 1000, Median(replugs) * 1000, noticeWorst * 1000,
                noticeWorst >= 0 && noticeWorst < 0.2 ? "pass" : "MISS");
    const double slept = clock.sleptSeconds - sleptBefore;
    const double flushed = log.flushSeconds - flushBefore;
    const double own = wall - slept - library.librarySeconds - flushed;
    const double ratio = own / library.librarySeconds;
    std::printf("  per dongle: library calls %.2f ms; the tool's own work %.3f ms = %.2f%% of the library's time "
                "(target: under 5%%) %s; besides, the log record's write and flush to disk %.2f ms\n",
                1000 * library.librarySeconds / dongles, 1000 * own / dongles, 100 * ratio,
                ratio < 0.05 ? "pass" : "MISS", 1000 * flushed / dongles);
    std::filesystem::remove_all(dir);
    return summary.provisioned == dongles ? 0 : 1;
}
