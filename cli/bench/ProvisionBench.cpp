// The series' own costs, natively against the emulator's core on a real state
// file and a real clock, with an operator thread (Operator.h) that does what
// the JSON events ask, 0.3 s (give or take 50 ms) after each prompt:
//   - a wait with nothing attached: the poll interval in the quick phase and
//     when idle, and the processor time while idle;
//   - a series: how soon each plug-in, re-plug and removal is noticed, and
//     where the seconds per dongle go (the operator, the library's calls, the
//     tool's own waiting and work);
//   - a library whose RY2_Find takes 5 ms: the share of a wait spent in it,
//     and how soon acts are noticed then.
// Prints figures with their targets; asserts nothing.
//   cli_bench [DONGLES]
//   cli_bench wine FOLDER DONGLES -- COMMAND...   (WineOperator.cpp: the
//       operator for the program under Wine, run by scripts/bench-cli.sh)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/bench/Operator.h"
#include "cli/bench/WineOperator.h"
#include "cli/series/Series.h"
#include "cli/series/SeriesOutput.h"
#include "emulator/core/Emulator.h"

namespace {

using bench::CpuSeconds;
using bench::Now;

// The emulator's core as the library, every call timed; RY2_Find made slower
// by `findDelay` seconds when asked. Processor time is noted when the first
// call at or after each of the moments given to NoteCpuAt (seconds after the
// first call) begins.
class TimedLibrary final : public DongleCalls {
public:
    TimedLibrary(const std::string& state, double findDelay = 0) : emulator(state), findDelay(findDelay) {}
    std::vector<bench::Call> calls, finds;
    double librarySeconds = 0;
    struct CpuNote {
        double after = 0, at = 0, cpu = 0;
    };
    std::vector<CpuNote> cpuNotes;
    void NoteCpuAt(std::vector<double> afterSeconds) {
        for (double after : afterSeconds) cpuNotes.push_back({after, 0, -1});
    }

    bool IsPresent(DongleEntry) const override { return true; }
    int32_t Find() override {
        return Time(
            [&] {
                if (findDelay > 0) std::this_thread::sleep_for(std::chrono::duration<double>(findDelay));
                return emulator.Find();
            },
            &finds);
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
    template <class Body>
    int32_t Time(Body body, std::vector<bench::Call>* also = nullptr) {
        const double start = Now();
        const double first = calls.empty() ? start : calls.front().start;
        for (CpuNote& note : cpuNotes)
            if (note.cpu < 0 && start - first >= note.after) {
                note.at = start;
                note.cpu = CpuSeconds();
            }
        const int32_t result = body();
        const double end = Now();
        librarySeconds += end - start;
        calls.push_back({start, end});
        if (also) also->push_back({start, end});
        return result;
    }
    rk2emu::Emulator emulator;
    double findDelay;
};

struct RealClock final : Clock {
    double sleptSeconds = 0;
    double Seconds() override { return Now(); }
    std::string UtcTimestamp() override { return "2026-01-01T00:00:00.000Z"; }
    void SleepMilliseconds(int ms) override {
        const double start = Now();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        sleptSeconds += Now() - start;
    }
};

// Set when the operator could not act: the series ends at its next step.
struct OperatorFailed final : StopFlag {
    std::atomic<bool> set{false};
    bool IsSet() const override { return set; }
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

// The JSON events, each with the time it was told, for the operator thread.
struct EventQueue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::pair<double, std::string>> lines;
    void Push(std::string_view line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(Now(), std::string(line));
        changed.notify_all();
    }
    std::pair<double, std::string> Pop() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !lines.empty(); });
        std::pair<double, std::string> line = std::move(lines.front());
        lines.pop_front();
        return line;
    }
};

SeriesPlan Plan(int count, double timeoutSeconds) {
    SeriesPlan plan;
    for (int block = 0; block < kBlockCount; ++block) {
        const std::string text = "bench block " + std::to_string(block);
        std::memcpy(plan.blocks[block].data(), text.data(), text.size());
    }
    std::memcpy(plan.seed.data(), "bench seed", 10);
    plan.count = count;
    plan.timeoutSeconds = timeoutSeconds;
    return plan;
}

struct Bench {
    std::string state;
    RealClock clock;
    OperatorFailed stop;
    FileLog log;
    Bench(const std::filesystem::path& stateDir, const std::filesystem::path& logDir)
        : state((stateDir / "rk2emu.state").string()), log((logDir / "bench.jsonl").string()) {}

    // A wait of `seconds` with nothing attached.
    SeriesSummary Wait(TimedLibrary& library, double seconds) {
        bench::Emu(state, {"init", "--empty", "--force"});
        JsonSeriesEvents events([](std::string_view) {}, clock);
        return RunSeries(library, Plan(1, seconds), clock, stop, log, events);
    }

    // A series of `dongles` with the operator; the summary's provisioned count
    // in `provisioned`, what the operator was not ready for in `unexpected`.
    bench::Timeline Series(TimedLibrary& library, int dongles, int& provisioned, std::vector<std::string>& unexpected) {
        bench::Emu(state, {"init", "--empty", "--force"});
        stop.set = false;
        EventQueue queue;
        JsonSeriesEvents events([&](std::string_view line) { queue.Push(line); }, clock);
        bench::Timeline timeline;
        timeline.dongles = dongles;
        std::thread operatorThread([&] {
            bench::Operator person(dongles);
            for (;;) {
                const auto [at, line] = queue.Pop();
                std::optional<bench::Act> act = person.OnEvent(line, at);
                if (person.Done()) {
                    timeline.end = at;
                    unexpected.insert(unexpected.end(), person.Unexpected().begin(), person.Unexpected().end());
                    return;
                }
                if (!act) continue;
                std::this_thread::sleep_for(std::chrono::duration<double>(at + person.Delay() - Now()));
                act->begin = Now();
                if (!bench::Emu(state, act->args)) {
                    unexpected.push_back("its own rk2emu " + act->args.front() + " failing");
                    stop.set = true;
                }
                act->end = Now();
                timeline.acts.push_back(*act);
            }
        });
        provisioned = RunSeries(library, Plan(dongles, 30), clock, stop, log, events).provisioned;
        operatorThread.join();
        timeline.calls = library.calls;
        timeline.start = timeline.acts.empty() ? timeline.end : timeline.acts.front().prompt;
        return timeline;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "wine") == 0) return bench::RunWineOperator(argc - 2, argv + 2);
    const int dongles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    // The log on disk, as at a station; the emulator's state file in memory
    // where the machine has it, so that an act is as quick as a plug: an act
    // that flushes to disk would hold the state file's lock for milliseconds,
    // and a poll waiting for it would see the change the moment it is made.
    const std::string name = "cli-bench-" + std::to_string(getpid());
    const std::filesystem::path logDir = std::filesystem::temp_directory_path() / name;
    const std::filesystem::path stateDir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/" + name : logDir.string();
    std::filesystem::create_directories(logDir);
    std::filesystem::create_directories(stateDir);
    Bench rig(stateDir, logDir);
    const SeriesPlan defaults;
    int status = 0;

    // Idle: a wait long enough for the idle pace, its processor time from
    // twice the quick seconds on (a long wait less a short one, in one run).
    {
        const double quick = defaults.quickPollSeconds, seconds = 2 * quick + 6;
        TimedLibrary library(rig.state);
        library.NoteCpuAt({0, quick, 2 * quick});
        const double start = Now();
        rig.Wait(library, seconds);
        const double end = Now(), used = CpuSeconds();
        const bench::PollPace pace = bench::PaceOf(library.finds, quick);
        const auto& notes = library.cpuNotes;
        if (notes[1].cpu < 0 || notes[2].cpu < 0) {
            std::printf("Waiting: no poll after %.0f s, no figures\n", 2 * quick);
            status = 1;
        } else {
            const double quickShare = (notes[1].cpu - notes[0].cpu) / (notes[1].at - notes[0].at);
            const double idleShare = (used - notes[2].cpu) / (end - notes[2].at);
            std::printf("Waiting with nothing attached (%.0f s): %zu polls, one every %.1f ms in the quick phase "
                        "(its first %.0f s), every %.1f ms when idle (from %.0f s on; the plan: %d and %d ms)\n",
                        end - start, pace.polls, pace.quickMs, quick, pace.idleMs, 2 * quick,
                        defaults.pollMilliseconds, defaults.idlePollMilliseconds);
            std::printf("  processor time while idle: %.3f%% of a core (the %.0f s wait less its first %.0f s; "
                        "target: under 1%%) %s; in the quick phase %.3f%%\n",
                        100 * idleShare, end - start, 2 * quick, idleShare < 0.01 ? "pass" : "MISS",
                        100 * quickShare);
        }
    }

    // A series with the operator.
    {
        TimedLibrary library(rig.state);
        const double slept = rig.clock.sleptSeconds, flushed = rig.log.flushSeconds;
        int provisioned = 0;
        const double start = Now();
        std::vector<std::string> unexpected;
        const bench::Timeline timeline = rig.Series(library, dongles, provisioned, unexpected);
        const double wall = Now() - start;
        std::printf("Series of %d dongles, the operator acting %.1f s (+-%.0f ms) after each prompt: %d provisioned\n",
                    dongles, bench::kOperatorDelay, bench::kOperatorSpread * 1000, provisioned);
        for (const std::string& name : unexpected)
            std::printf("  (the operator was not ready for: %s)\n", name.c_str());
        if (bench::PrintSeriesFigures(timeline, "  ") < 0 || provisioned != dongles) status = 1;
        // The tool's work apart from every wait, call and flush.
        const double sleptNow = rig.clock.sleptSeconds - slept, flushedNow = rig.log.flushSeconds - flushed;
        const double own = wall - sleptNow - library.librarySeconds - flushedNow;
        const double ratio = own / library.librarySeconds;
        const double polls = static_cast<double>(library.finds.size()) / dongles;
        std::printf("  per dongle: library calls %.2f ms; the tool's own work %.3f ms (%.0f polls, %.1f us a poll) = "
                    "%.2f%% of the library's time (target: under 5%%) %s; besides, the log record's write and flush "
                    "to disk %.2f ms\n",
                    1000 * library.librarySeconds / dongles, 1000 * own / dongles, polls, 1e6 * own / dongles / polls,
                    100 * ratio, ratio < 0.05 ? "pass" : "MISS", 1000 * flushedNow / dongles);
    }

    // A slow library: a poll waits at least pollShareOfLibrary times its calls.
    {
        const double delay = 0.005, seconds = 3;
        TimedLibrary library(rig.state, delay);
        const double start = Now();
        rig.Wait(library, seconds);
        const double wall = Now() - start;
        double inFind = 0;
        for (const bench::Call& call : library.finds) inFind += call.end - call.start;
        const bench::PollPace pace = bench::PaceOf(library.finds, defaults.quickPollSeconds);
        const double share = inFind / wall;
        std::printf("A library whose RY2_Find takes %.0f ms, waiting %.0f s: %zu polls, one every %.1f ms; the "
                    "share of the wait inside RY2_Find %.1f%% (target: under 10%%) %s\n",
                    delay * 1000, wall, pace.polls, pace.quickMs, 100 * share, share < 0.1 ? "pass" : "MISS");
        TimedLibrary operated(rig.state, delay);
        const int few = 2;
        int provisioned = 0;
        std::vector<std::string> unexpected;
        const bench::Timeline timeline = rig.Series(operated, few, provisioned, unexpected);
        std::vector<double> noticed;
        for (const std::optional<double>& t : bench::NoticeTimes(timeline))
            if (t) noticed.push_back(*t);
        std::printf("  a series of %d with the operator: %d provisioned, acts noticed after median %.0f ms, worst "
                    "%.0f ms; %.3f s per dongle\n",
                    few, provisioned, bench::Median(noticed) * 1000, bench::Worst(noticed) * 1000,
                    (timeline.end - timeline.start) / few);
        for (const std::string& name : unexpected)
            std::printf("  (the operator was not ready for: %s)\n", name.c_str());
        if (provisioned != few) status = 1;
    }
    std::filesystem::remove_all(logDir);
    std::filesystem::remove_all(stateDir);
    return status;
}
