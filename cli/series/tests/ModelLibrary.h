#pragma once
// Dongles behind the six entry points, as a model that makes every choice the
// library's contract leaves open (one value of each per case), fails any call
// it is told to, and tells its observer what each call did to which dongle:
// the property test checks the series against that.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dongle/DongleBlocks.h"

using Blocks = std::array<BlockBytes, kBlockCount>;

// The free choices of the contract.
struct LibraryChoice {
    // The value RY2_Open fills: the dongle's own, always 0, or new at every call.
    enum class Fill { PerDongle, Zero, NewEachCall } fill = Fill::PerDongle;
    int firstHandle = 0;          // handles are numbered from 0 or from 1
    bool reuseHandles = false;    // a closed handle's number is handed out again (the lowest free)
    bool positiveSuccess = false; // success as 512 from a read or write, 1 from a close or UID
    bool findSaysOne = false;     // RY2_Find answers 1 for any number of dongles
    bool uidAtOnce = false;       // a new UID answers at once, not only after a re-plug
    bool uidByProtect = false;    // the UID comes from the seed and the protect flag
    // Which of several attached dongles an open takes (by the order they were plugged).
    enum class Pick { First, Last, Alternate } pick = Pick::First;
};

struct ModelDongle {
    std::string name;   // for the trace: "d0", "d1", ...
    bool attached = false;
    int plugs = 0;      // counts every plug in and out: a handle of an earlier one is dead
    Blocks blocks{};
    int32_t uid = 0;
    std::optional<int32_t> pending;  // a new UID that answers after the next re-plug
    bool readOnly = false;
};

// What the model does with the call about to run.
enum class CallFault {
    None,
    Refuse,          // a failure code, and the call had no effect
    DoneThenPulled,  // the call did its work and answered, then the dongle it reached was pulled out
};

// What one call did, for the checks.
struct CallSeen {
    DongleEntry entry = DongleEntry::Find;
    int32_t result = 0;
    int dongle = -1;          // the dongle the call reached (-1: none)
    bool changed = false;     // a write that changed bytes, or a UID generated
    bool badHandle = false;   // a handle that is closed or was never opened
    int32_t mode = 0;         // Open's mode
    int32_t handle = -1;      // the handle the call named (Open: the one it gave)
    std::string text;         // the call as the trace shows it
};

inline constexpr int32_t kModelNoDongle = static_cast<int32_t>(0xee000011u);
inline constexpr int32_t kModelUidNotFound = static_cast<int32_t>(0xee000012u);
inline constexpr int32_t kModelUnknownHandle = static_cast<int32_t>(0xee000020u);
inline constexpr int32_t kModelDongleGone = static_cast<int32_t>(0xee000021u);
inline constexpr int32_t kModelReadOnly = static_cast<int32_t>(0xee000025u);
inline constexpr int32_t kModelGlitch = static_cast<int32_t>(0xee000030u);

class ModelLibrary final : public DongleCalls {
public:
    explicit ModelLibrary(const LibraryChoice& choice) : choice(choice), nextHandle(choice.firstHandle) {}

    LibraryChoice choice;
    std::vector<ModelDongle> dongles;
    std::vector<int> plugOrder;  // the attached dongles, in the order they were plugged in

    // Asked before each call: the fault to play (the operator may act here too).
    std::function<CallFault(DongleEntry)> before;
    // Told after each call.
    std::function<void(const CallSeen&)> after;
    // Told when a fault pulled a dongle out.
    std::function<void(int)> pulled;

    int Add(const ModelDongle& dongle);
    void Plug(int id, bool in);
    // The UID a seed gives with this protect flag.
    int32_t UidFor(const char* seed65, int32_t protect) const;
    int OpenHandles() const;

    bool IsPresent(DongleEntry) const override { return true; }
    int32_t Find() override;
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override;
    int32_t Close(int32_t handle) override;
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override;
    int32_t Read(int32_t handle, int32_t block, char* buf513) override;
    int32_t Write(int32_t handle, int32_t block, char* buf513) override;

private:
    struct Handle {
        int dongle;
        int plugs;
        bool open;
    };
    // The dongle behind an open handle while it is plugged in, or the failure code.
    ModelDongle* Live(int32_t handle, CallSeen& seen);
    // A call the fault refuses: its result and what it names.
    bool Refused(CallFault fault, int32_t handle, CallSeen& seen) const;
    int Pick(const std::vector<int>& candidates);
    int32_t Success(int32_t positive) const { return choice.positiveSuccess ? positive : 0; }
    CallFault Before(DongleEntry entry) { return before ? before(entry) : CallFault::None; }
    int32_t Done(CallSeen& seen, CallFault fault);

    std::map<int32_t, Handle> handles;
    int32_t nextHandle;
    int32_t nextFill = 0x51000000;
    int alternate = 0;
};
