#pragma once
// The operator of the benchmark: reads the tool's JSON events, and 0.3 s
// after each prompt plugs in a new dongle, re-plugs the one in hand or takes
// it out, through the emulator's tool on the state file. The same operator
// serves the native series (events from the loop in this process) and the
// program under Wine (events from its output file); what it did and the
// library calls it saw make up a timeline, and the figures come from that.
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// The operator acts this long after each prompt, give or take kOperatorSpread
// at random: a poll interval's worth and more, so that acts do not fall in
// step with the polls.
inline constexpr double kOperatorDelay = 0.3;
inline constexpr double kOperatorSpread = 0.05;
// How soon an act is to be noticed, as a median.
inline constexpr double kNoticeTarget = 0.025;

// Seconds on the steady clock.
double Now();
// Processor seconds of this process, all threads.
double CpuSeconds();
// Runs an rk2emu command on the state file, in this process; false when it failed.
bool Emu(const std::string& state, std::vector<std::string> args);
double Median(std::vector<double> values);
double Worst(const std::vector<double>& values);

enum class ActKind { PlugIn, Replug, TakeOut };

struct Act {
    ActKind kind = ActKind::PlugIn;
    std::vector<std::string> args;  // the rk2emu command
    double prompt = 0;              // when the operator saw the prompt
    double begin = 0, end = 0;      // the rk2emu command ran in between
};

// One library call of the tool.
struct Call {
    double start = 0, end = 0;
};

class Operator {
public:
    // `dongles`: how many the series is for; 0: the operator never acts.
    explicit Operator(int dongles) : dongles(dongles) {}
    // The act an event line asks for (its prompt time set), or nothing.
    std::optional<Act> OnEvent(std::string_view line, double at);
    // How long after its prompt the act comes (Delay, a new draw each time).
    double Delay();
    // The summary event came.
    bool Done() const { return done; }
    // The events that asked for something this operator does not do (several
    // dongles, a failed find, a dongle not the one in hand), by name.
    const std::vector<std::string>& Unexpected() const { return unexpected; }
    // The tool's exit code from its summary, or -1 before it.
    int ExitCode() const { return exitCode; }

private:
    int dongles;
    std::mt19937 random{1};  // the same draws in every run
    int attached = 0;
    bool done = false;
    int exitCode = -1;
    std::vector<std::string> unexpected;
};

// What happened in one series: the acts, the tool's library calls (in time
// order), from the first prompt to the summary.
struct Timeline {
    std::vector<Act> acts;
    std::vector<Call> calls;
    double start = 0, end = 0;
    int dongles = 0;
};

// For each act, how long until the end of the first library call that ended
// after it (that call saw the change); nothing for an act never noticed.
std::vector<std::optional<double>> NoticeTimes(const Timeline& timeline);

// Prints how soon each act was noticed (the end of the first library call
// that ended after it: that call saw the change) and where the seconds per
// dongle went. `indent` starts each line. Returns the median notice time in
// seconds, or a negative number when an act was never noticed.
double PrintSeriesFigures(const Timeline& timeline, const char* indent);

// The poll intervals of a wait with nothing attached (one call a poll):
// medians of the quick phase (its first `quickSeconds`) and of the idle
// pace (from twice that on), in milliseconds; 0 where a phase has no poll.
struct PollPace {
    size_t polls = 0;
    double quickMs = 0, idleMs = 0;
};
PollPace PaceOf(const std::vector<Call>& calls, double quickSeconds);

}  // namespace bench
