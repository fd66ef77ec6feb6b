/*
 * Plays the vendor library against virtual dongles held in memory. Each call runs through Begin,
 * which counts it and looks up its script, then acts on a dongle unless an answer was scripted,
 * then goes through End and adds a line to the trace. Open ties a handle to its dongle's plug
 * count, and Plug raises that count, so a pull kills handles without touching the handle table.
 * Operator steps and scripted pulls change the dongles through Plug too.
 */
#include "ScriptedLibrary.h"

#include <cstring>

#include "cli/series/Crc32.h"

namespace {

// Forwards to the host's recording log, which outlives the run.
struct LogRef final : LogSink {
    // Held by reference, so destroying the sink a run was given leaves the recorded lines for the
    // test to inspect.
    LogSink& target;
    explicit LogRef(LogSink& target) : target(target) {}
    bool Append(std::string_view line) override { return target.Append(line); }
};

// Skips a four-character prefix, so RY2_Read is traced as Read; the entry's name must be at least
// that long.
const char* Name(DongleEntry entry) { return DongleEntryName(entry) + 4; }

}  // namespace

std::unique_ptr<LogSink> ScriptedHost::Files::OpenLog(const std::string&, std::string& reason) {
    // Recorded before the refusal, so a failed open still shows in the order of events.
    events.push_back("log");
    if (!logOpens) {
        reason = "access denied";
        return nullptr;
    }
    return std::make_unique<LogRef>(*sharedLog);
}

// The reference points into the vector, and a later Add may move the dongles, so don't keep it
// across one.
ScriptedLibrary::Dongle& ScriptedLibrary::Add(uint32_t hid, bool attached) {
    Dongle dongle;
    dongle.hid = hid;
    dongle.attached = attached;
    dongles.push_back(dongle);
    return dongles.back();
}

ScriptedLibrary::Dongle* ScriptedLibrary::ByHid(uint32_t hid) {
    for (Dongle& dongle : dongles)
        if (dongle.hid == hid) return &dongle;
    return nullptr;
}

// A hid not seen before is added detached, then plugged in like the others. Plugging in a dongle
// already attached counts as a re-plug: plugs goes from 1 to 3, and its old handles die.
void ScriptedLibrary::Plug(uint32_t hid, bool in) {
    Dongle* dongle = ByHid(hid);
    if (!dongle) dongle = &Add(hid, false);
    if (dongle->attached) ++dongle->plugs;  // out: every handle on it dies
    dongle->attached = in;
    if (in) {
        ++dongle->plugs;
        // A UID generated earlier takes effect here, at the plug-in; pulling the dongle out leaves
        // it pending.
        if (dongle->pending) dongle->uid = *dongle->pending;
        dongle->pending.reset();
    }
}

void ScriptedLibrary::OperatorActs() {
    // Sleeps beyond the end of the script change nothing.
    if (nextStep >= operatorSteps.size()) return;
    const OperatorStep step = operatorSteps[nextStep++];
    switch (step.kind) {
        case OperatorStep::Nothing: break;
        case OperatorStep::Attach: Plug(step.hid, true); break;
        case OperatorStep::Detach: Plug(step.hid, false); break;
        // Both halves fall within one sleep, so the tool can't see the dongle absent, yet handles
        // opened before it are dead.
        case OperatorStep::Replug:
            Plug(step.hid, false);
            Plug(step.hid, true);
            break;
        case OperatorStep::Swap:
            Plug(step.hid, false);
            Plug(step.other, true);
            break;
    }
}

// Reads exactly kSeedBytes characters, so the seed needs no terminator. A CRC with its top bit set
// becomes a negative UID.
int32_t ScriptedLibrary::UidOf(const char* seed65) {
    return static_cast<int32_t>(Crc32(std::string_view(seed65, kSeedBytes)));
}

// Several scripts may name the same call: pulls happen as they are met, an Answer ends the scan,
// and of the remaining kinds the last one wins. The pointer handed back in after points into
// calls, so that vector must not change before End.
std::optional<int32_t> ScriptedLibrary::Begin(DongleEntry entry, const CallScript** after) {
    const int n = ++counts[entry];
    *after = nullptr;
    for (const CallScript& script : calls) {
        if (script.entry != entry || script.nth != n) continue;
        switch (script.kind) {
            case CallScript::Answer: return script.code;
            case CallScript::PullBefore:
                for (Dongle& dongle : dongles)
                    if (dongle.attached) Plug(dongle.hid, false);
                break;
            default: *after = &script; break;
        }
    }
    return std::nullopt;
}

// Runs once the result is settled, so an Open can succeed and return a handle that is already
// dead. The other kinds were applied inside the call and are ignored here.
void ScriptedLibrary::End(const CallScript* after) {
    if (after && after->kind == CallScript::PullAfter)
        for (Dongle& dongle : dongles)
            if (dongle.attached) Plug(dongle.hid, false);
}

// Sets failure only when it returns null. A handle opened at plugs 1 fails after a re-plug, when
// the dongle stands at 3, even though that dongle is attached again.
ScriptedLibrary::Dongle* ScriptedLibrary::Live(int32_t handle, int32_t& failure) {
    auto it = handles.find(handle);
    if (it == handles.end()) {
        failure = kCodeUnknownHandle;
        return nullptr;
    }
    Dongle* dongle = ByHid(it->second.hid);
    if (!dongle || !dongle->attached || dongle->plugs != it->second.plugs) {
        failure = kCodeDongleGone;
        return nullptr;
    }
    return dongle;
}

int32_t ScriptedLibrary::Find() {
    const CallScript* after;
    int32_t result = 0;
    if (auto answer = Begin(DongleEntry::Find, &after)) result = *answer;
    else
        for (const Dongle& dongle : dongles) result += dongle.attached ? 1 : 0;
    // With three attached, findSaysOne turns 3 into 1. A script with an after-effect on this call
    // keeps the true count.
    if (result > 1 && choices.findSaysOne && !after) result = 1;
    End(after);
    trace.push_back("Find=" + std::to_string(result));
    return result;
}

int32_t ScriptedLibrary::Open(int32_t mode, int32_t uid, int32_t* hid) {
    const CallScript* after;
    // The failure to report if no dongle matches; a match overwrites it with the handle.
    int32_t result = mode == kOpenAnyDongle ? kCodeNoDongle : kCodeUidNotFound;
    if (auto answer = Begin(DongleEntry::Open, &after)) {
        result = *answer;
    } else {
        for (const Dongle& dongle : dongles) {
            // The UID matters only when opening by user id; in other modes the first attached
            // dongle in the list is taken.
            if (!dongle.attached || (mode == kOpenByUserId && dongle.uid != uid)) continue;
            // Numbers stay taken until Close, even when their dongle is gone: with 0 and 2 in the
            // table, the next handle is 1.
            if (choices.handles == LibraryChoices::Handles::LowestFree)
                for (result = 0; handles.count(result);) ++result;
            else
                result = nextHandle++;
            handles[result] = {dongle.hid, dongle.plugs};
            switch (choices.fill) {
                case LibraryChoices::Fill::PerDongle: *hid = static_cast<int32_t>(dongle.hid); break;
                case LibraryChoices::Fill::Zero: *hid = 0; break;
                case LibraryChoices::Fill::NewEachCall: *hid = nextFill++; break;
            }
            break;
        }
    }
    End(after);
    trace.push_back("Open(" + std::to_string(mode) + "," + std::to_string(uid) + ")=" + std::to_string(result));
    return result;
}

// Doesn't ask whether the dongle is still there, so a handle to a pulled dongle closes normally.
// Closing it a second time gives kCodeUnknownHandle, unless an answer is scripted.
int32_t ScriptedLibrary::Close(int32_t handle) {
    const CallScript* after;
    const std::optional<int32_t> answer = Begin(DongleEntry::Close, &after);
    // A close releases the handle even when it reports a failure.
    const bool known = handles.erase(handle) != 0;
    const int32_t result = answer ? *answer : known ? Success(1) : kCodeUnknownHandle;
    End(after);
    trace.push_back("Close(" + std::to_string(handle) + ")=" + std::to_string(result));
    return result;
}

int32_t ScriptedLibrary::GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) {
    const CallScript* after;
    int32_t result = 0;
    if (auto answer = Begin(DongleEntry::GenUid, &after)) {
        result = *answer;
    } else if (Dongle* dongle = Live(handle, result)) {
        if (dongle->readOnly) {
            result = kCodeReadOnly;
        } else {
            *uid = UidOf(seed65);
            // A dongle whose new UID never takes effect keeps answering to its old one.
            if (!(after && after->kind == CallScript::NoUidChange)) {
                // Either the new UID answers now, or it waits in pending for Plug to bring the
                // dongle back in.
                if (choices.uidAtOnce) dongle->uid = *uid;
                else dongle->pending = *uid;
            }
            // Takes effect at once: later writes and UID generations are refused, while reads go
            // on working.
            dongle->readOnly = protect == ProtectFlag(ProtectMode::ReadOnly);
            result = Success(1);
        }
    }
    End(after);
    trace.push_back(std::string("GenUID=") + std::to_string(result));
    return result;
}

int32_t ScriptedLibrary::Read(int32_t handle, int32_t block, char* buf513) {
    const CallScript* after;
    int32_t result = 0;
    if (auto answer = Begin(DongleEntry::Read, &after)) {
        result = *answer;
    } else if (Dongle* dongle = Live(handle, result)) {
        std::memcpy(buf513, dongle->blocks[block], kBlockBytes);
        // Flips one bit in the caller's copy; the stored block stays intact, so a second read
        // returns the right bytes.
        if (after && after->kind == CallScript::CorruptRead) buf513[7] ^= 0x20;
        result = Success(kBlockBytes);
    }
    End(after);
    trace.push_back(std::string(Name(DongleEntry::Read)) + "(" + std::to_string(block) + ")=" + std::to_string(result));
    return result;
}

int32_t ScriptedLibrary::Write(int32_t handle, int32_t block, char* buf513) {
    const CallScript* after;
    int32_t result = 0;
    if (auto answer = Begin(DongleEntry::Write, &after)) {
        result = *answer;
    } else if (Dongle* dongle = Live(handle, result)) {
        // A refused write leaves the block as it was.
        if (dongle->readOnly) {
            result = kCodeReadOnly;
        } else {
            std::memcpy(dongle->blocks[block], buf513, kBlockBytes);
            result = Success(kBlockBytes);
        }
    }
    End(after);
    trace.push_back(std::string(Name(DongleEntry::Write)) + "(" + std::to_string(block) + ")=" + std::to_string(result));
    return result;
}
