#pragma once
// The production loop: one configuration file onto a series of dongles, each
// verified twice and logged. Plain C++ over DongleCalls and the Host's
// interfaces; every wait polls the library and sleeps in between, never spins.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/Host.h"
#include "cli/Texts.h"
#include "editor/ConfigRecord.h"

struct ProvisionPlan {
    std::array<BlockBytes, kBlockCount> blocks{};  // each zero-padded to the block's size
    std::array<char, kSeedBufferSize> seed{};      // the seed text and zero bytes
    std::optional<int32_t> fileUserId;             // the user ID the file holds, if any
    int32_t protect = kProtectReadWrite;
    int count = 0;                                 // dongles to prepare; 0 = until stopped
    std::optional<double> timeoutSeconds;          // each wait for the operator
    int pollMilliseconds = 100;
    // While a provisioned dongle stays attached, every this many polls the
    // attached dongle's hardware id is looked at, to notice a swap that no poll
    // saw as a removal.
    int swapCheckPolls = 10;
};

// The plan's data from a configuration record, with the window's limits: a
// block text over 512 bytes, an empty seed, or a user ID that is no number is
// refused with the reason; nothing is cut.
bool PlanFromRecord(const ConfigRecord& record, ProvisionPlan& plan, std::string& reason);

struct ProvisionSummary {
    int provisioned = 0;
    int failed = 0;
    bool timedOut = false;     // a wait for the operator timed out
    bool logFailed = false;    // a record could not be written; the series stopped
};

// 0 only when every dongle succeeded and the series ended by its count or by Ctrl+C.
int ExitCodeOf(const ProvisionSummary& summary);

// Runs the series. Events for people go to the console (with `json`, one JSON
// object per line on standard output); one record per dongle goes to the log.
ProvisionSummary Provision(DongleCalls& dongle, const ProvisionPlan& plan, Host& host, LogSink& log, bool json);
