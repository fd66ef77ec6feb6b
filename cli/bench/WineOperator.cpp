#include "cli/bench/WineOperator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cli/bench/Operator.h"
#include "cli/series/Series.h"

namespace bench {
namespace {

constexpr const char* kLockName = "rk2emu.state.lock";
constexpr const char* kEventsName = "events.txt";
constexpr const char* kActBegins = "bench-act-begins";
constexpr const char* kActEnded = "bench-act-ended";
// Longer than any series of the script: its waits time out after 30 s.
constexpr double kGiveUpSeconds = 600;

void Touch(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}

class Watch {
public:
    Watch(std::string folder, int dongles) : folder(std::move(folder)), person(dongles) {
        timeline.dongles = dongles;
    }

    int Run(char** command) {
        const std::string events = folder + "/" + kEventsName;
        inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (inotify < 0 ||
            inotify_add_watch(inotify, folder.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY) < 0) {
            std::perror("inotify");
            return 1;
        }
        const int out = open(events.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open((folder + "/tool-stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        eventsIn = open(events.c_str(), O_RDONLY | O_CLOEXEC);
        if (out < 0 || err < 0 || eventsIn < 0) {
            std::perror(events.c_str());
            return 1;
        }
        child = fork();
        if (child == 0) {
            dup2(out, 1);
            dup2(err, 2);
            execvp(command[0], command);
            _exit(127);
        }
        close(out);
        close(err);
        if (child < 0) return 1;

        const double giveUp = Now() + kGiveUpSeconds;
        rusage usage{};
        int status = 0;
        for (;;) {
            int timeoutMs = 100;
            if (due) timeoutMs = std::max(0, static_cast<int>(std::ceil((DueAt() - Now()) * 1000)));
            pollfd ready{inotify, POLLIN, 0};
            poll(&ready, 1, std::min(timeoutMs, 100));
            Drain();
            if (due && Now() >= DueAt()) DoAct();
            if (wait4(child, &status, WNOHANG, &usage) == child) break;
            if (Now() > giveUp) {
                std::fprintf(stderr, "cli_bench wine: the program did not end; stopped\n");
                kill(child, SIGKILL);
                wait4(child, &status, 0, &usage);
                return 1;
            }
        }
        Drain();
        cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        return 0;
    }

    // The figures; false when they could not be taken.
    bool Print() {
        if (!failedAct.empty()) {
            std::printf("the operator's rk2emu %s failed; no figures\n", failedAct.c_str());
            return false;
        }
        if (!person.Done()) {
            std::printf("no summary from the program (see %s/tool-stderr.txt)\n", folder.c_str());
            return false;
        }
        if (timeline.dongles == 0) {
            const PollPace pace = PaceOf(timeline.calls, SeriesPlan().quickPollSeconds);
            std::printf("%zu %.1f %.1f %.3f\n", pace.polls, pace.quickMs, pace.idleMs, cpuSeconds);
            return pace.polls > 0;
        }
        timeline.start = timeline.acts.empty() ? timeline.end : timeline.acts.front().prompt;
        std::printf("series of %d dongles, the operator acting %.1f s (+-%.0f ms) after each prompt: exit code %d\n",
                    timeline.dongles, kOperatorDelay, kOperatorSpread * 1000, person.ExitCode());
        for (const std::string& name : person.Unexpected())
            std::printf("  (the operator was not ready for: %s)\n", name.c_str());
        const bool noticed = PrintSeriesFigures(timeline, "  ") >= 0;
        return noticed && person.ExitCode() == 0;
    }

private:
    double DueAt() const { return dueAt; }

    void DoAct() {
        Touch(folder + "/" + kActBegins);
        due->begin = Now();
        if (!Emu(folder + "/rk2emu.state", due->args)) {
            // The series cannot go on as planned: no figures.
            failedAct = due->args.front();
            kill(child, SIGTERM);
        }
        due->end = Now();
        Touch(folder + "/" + kActEnded);
        timeline.acts.push_back(*due);
        due.reset();
    }

    void Drain() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = read(inotify, buffer, sizeof buffer);
            if (n <= 0) return;
            const double at = Now();
            for (ssize_t at_ = 0; at_ < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at_);
                at_ += sizeof(inotify_event) + event->len;
                if (event->len > 0) Seen(event->name, event->mask, at);
            }
        }
    }

    void Seen(const std::string& name, uint32_t mask, double at) {
        if (name == kEventsName && (mask & IN_MODIFY)) return ReadEvents(at);
        if (name == kActBegins && (mask & IN_OPEN)) {
            inAct = true;
            balance = 0;
            openAtBegin = callOpen;
            return;
        }
        if (name == kActEnded && (mask & IN_OPEN)) {
            // The operator's own opens and closes of the lock are even; what
            // is left over is the program's call that ended or began meanwhile
            // (it waited for the operator's lock).
            inAct = false;
            const Act& act = timeline.acts.back();
            if (openAtBegin && balance < 0) {
                timeline.calls.push_back({callStart, act.begin});
                callOpen = false;
            } else if (!openAtBegin && balance > 0) {
                callStart = act.end;
                callOpen = true;
            }
            return;
        }
        if (name != kLockName) return;
        const bool opened = mask & IN_OPEN;
        if (inAct) {
            balance += opened ? 1 : -1;
        } else if (opened && !callOpen) {
            callOpen = true;
            callStart = at;
        } else if (!opened && callOpen) {
            timeline.calls.push_back({callStart, at});
            callOpen = false;
        }
    }

    void ReadEvents(double at) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(eventsIn, buffer, sizeof buffer)) > 0) pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::optional<Act> act = person.OnEvent(line, at);
            if (person.Done()) timeline.end = at;
            if (act) {
                due = act;
                dueAt = at + person.Delay();
            }
        }
    }

    std::string folder;
    pid_t child = -1;
    std::string failedAct;
    Operator person;
    Timeline timeline;
    int inotify = -1, eventsIn = -1;
    std::string pending;
    std::optional<Act> due;
    double dueAt = 0;
    bool inAct = false, openAtBegin = false, callOpen = false;
    int balance = 0;
    double callStart = 0;
    double cpuSeconds = 0;
};

}  // namespace

int RunWineOperator(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: cli_bench wine FOLDER DONGLES -- COMMAND...\n");
        return 2;
    }
    Watch watch(argv[0], std::max(0, std::atoi(argv[1])));
    if (watch.Run(argv + 3) != 0) return 1;
    return watch.Print() ? 0 : 1;
}

}  // namespace bench
