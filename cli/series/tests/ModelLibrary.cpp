/*
 * Plays the dongle library in memory, so that a series can run against dongles that are plugged,
 * pulled and made to fail at will. Each library call first asks Before for a fault, then works on
 * the dongles through the handle table, describes itself in a CallSeen and ends in Done, which may
 * pull the dongle and reports the call to the hook. Plug keeps the order of the attached dongles,
 * from which Find counts and Open chooses. A handle remembers the plug count of its dongle at the
 * open, so pulling a dongle ends its handles for good, even after it is plugged in again.
 */
#include "ModelLibrary.h"

#include <algorithm>
#include <cstring>

#include "cli/series/Crc32.h"

namespace {

// Negative results are failure codes and read best in hex; counts, handles and lengths stay
// decimal.
std::string Hex(int32_t value) { return value < 0 ? CodeHex(value) : std::to_string(value); }

}  // namespace

// The id returned is the dongle's index in the list, and a dongle without a name is called after
// it: d0, d1 and so on.
int ModelLibrary::Add(const ModelDongle& dongle) {
    dongles.push_back(dongle);
    const int id = static_cast<int>(dongles.size()) - 1;
    if (dongles[id].name.empty()) dongles[id].name = std::string("d").append(std::to_string(id));
    if (dongles[id].attached) {
        // Plug does nothing when the state is already the wanted one, so the flag is cleared
        // first; otherwise the dongle would never enter plugOrder and Find and Open would miss it.
        dongles[id].attached = false;
        Plug(id, true);
    }
    return id;
}

void ModelLibrary::Plug(int id, bool in) {
    ModelDongle& dongle = dongles.at(id);
    if (dongle.attached == in) return;
    // Counts pulls as well as plugs. A handle opened at count 1 sees 2 after the pull and 3 after
    // the re-plug, so it never matches again.
    ++dongle.plugs;
    dongle.attached = in;
    if (in) {
        // A UID left pending by GenUid takes effect only here, at the next plug-in.
        if (dongle.pending) dongle.uid = *dongle.pending;
        dongle.pending.reset();
        // Longest attached first; a dongle plugged in again goes to the end.
        plugOrder.push_back(id);
    } else {
        plugOrder.erase(std::remove(plugOrder.begin(), plugOrder.end(), id), plugOrder.end());
    }
}

// The UID depends on the seed alone, so dongles given the same seed get the same one. With
// uidByProtect a read-only dongle gets another: the CRC of the first UID's decimal text followed
// by " ro". The cast keeps the 32 bits, so a UID may be negative.
int32_t ModelLibrary::UidFor(const char* seed65, int32_t protect) const {
    uint32_t uid = Crc32(std::string_view(seed65, kSeedBytes));
    if (choice.uidByProtect && protect == ProtectFlag(ProtectMode::ReadOnly)) uid = Crc32(std::to_string(uid) + " ro");
    return static_cast<int32_t>(uid);
}

// Handles whose dongle was pulled still count, since only Close releases one.
int ModelLibrary::OpenHandles() const {
    int open = 0;
    for (const auto& [number, handle] : handles) open += handle.open ? 1 : 0;
    return open;
}

int ModelLibrary::Pick(const std::vector<int>& candidates) {
    if (candidates.empty()) return -1;
    switch (choice.pick) {
        case LibraryChoice::Pick::First: return candidates.front();
        case LibraryChoice::Pick::Last: return candidates.back();
        // The counter runs on across calls: with two candidates each time, successive opens take
        // the first, the second, then the first again.
        case LibraryChoice::Pick::Alternate: return candidates[alternate++ % candidates.size()];
    }
    return -1;
}

// Gives the dongle behind a handle, or null with the result already set. A handle closed or never
// opened is marked as bad, while one whose dongle was pulled only gets kModelDongleGone, since the
// caller did nothing wrong.
ModelDongle* ModelLibrary::Live(int32_t handle, CallSeen& seen) {
    seen.handle = handle;
    auto it = handles.find(handle);
    if (it == handles.end() || !it->second.open) {
        seen.badHandle = true;
        seen.result = kModelUnknownHandle;
        return nullptr;
    }
    ModelDongle& dongle = dongles[it->second.dongle];
    if (!dongle.attached || dongle.plugs != it->second.plugs) {
        seen.result = kModelDongleGone;
        return nullptr;
    }
    seen.dongle = it->second.dongle;
    return &dongle;
}

int32_t ModelLibrary::Done(CallSeen& seen, CallFault fault) {
    // The pull comes after the work and leaves the result alone, so the caller is told of success
    // while the dongle is already gone. Calls that reached no dongle pull nothing.
    if (fault == CallFault::DoneThenPulled && seen.dongle >= 0 && dongles[seen.dongle].attached) {
        Plug(seen.dongle, false);
        seen.text += ", then " + dongles[seen.dongle].name + " pulled out";
        if (pulled) pulled(seen.dongle);
    }
    if (after) after(seen);
    return seen.result;
}

int32_t ModelLibrary::Find() {
    const CallFault fault = Before(DongleEntry::Find);
    CallSeen seen;
    seen.entry = DongleEntry::Find;
    if (fault == CallFault::Refuse) {
        seen.result = kModelGlitch;
    } else {
        const int count = static_cast<int>(plugOrder.size());
        // With findSaysOne three attached dongles are reported as 1, but none is still reported as
        // 0.
        seen.result = choice.findSaysOne ? std::min(count, 1) : count;
        if (!plugOrder.empty()) seen.dongle = plugOrder.front();
    }
    seen.text = "Find=" + Hex(seen.result);
    return Done(seen, fault);
}

int32_t ModelLibrary::Open(int32_t mode, int32_t uid, int32_t* hid) {
    const CallFault fault = Before(DongleEntry::Open);
    CallSeen seen;
    seen.entry = DongleEntry::Open;
    seen.mode = mode;
    if (fault == CallFault::Refuse) {
        seen.result = kModelGlitch;
    } else {
        std::vector<int> candidates;
        // Candidates keep plug order, on which Pick's first and last depend. A mode other than
        // these two matches nothing and ends in kModelUidNotFound.
        for (int id : plugOrder)
            if (mode == kOpenAnyDongle || (mode == kOpenByUserId && dongles[id].uid == uid)) candidates.push_back(id);
        const int id = Pick(candidates);
        if (id < 0) {
            seen.result = mode == kOpenAnyDongle ? kModelNoDongle : kModelUidNotFound;
        } else {
            int32_t number = nextHandle;
            if (choice.reuseHandles) {
                // Takes the lowest number from firstHandle up that is not open. A closed number
                // thus comes back, and a caller still holding it would reach the newly opened
                // dongle.
                number = choice.firstHandle;
                while (handles.count(number) && handles[number].open) ++number;
            } else {
                ++nextHandle;
            }
            handles[number] = {id, dongles[id].plugs, true};
            // The hardware value is filled on success only: dongle 3 gives 0x2b000003 with
            // PerDongle, and a failed open leaves the caller's variable as it was.
            switch (choice.fill) {
                case LibraryChoice::Fill::PerDongle: *hid = 0x2b000000 + id; break;
                case LibraryChoice::Fill::Zero: *hid = 0; break;
                case LibraryChoice::Fill::NewEachCall: *hid = nextFill++; break;
            }
            seen.result = number;
            seen.handle = number;
            seen.dongle = id;
        }
    }
    seen.text = "Open(" + std::to_string(mode) + "," + Hex(uid) + ")=" + Hex(seen.result) +
                (seen.dongle >= 0 ? " " + dongles[seen.dongle].name : "");
    return Done(seen, fault);
}

int32_t ModelLibrary::Close(int32_t handle) {
    const CallFault fault = Before(DongleEntry::Close);
    CallSeen seen;
    seen.entry = DongleEntry::Close;
    seen.handle = handle;
    auto it = handles.find(handle);
    if (it == handles.end() || !it->second.open) {
        seen.badHandle = true;
        seen.result = kModelUnknownHandle;
    } else {
        // A close releases the handle whatever it answers.
        it->second.open = false;
        seen.result = fault == CallFault::Refuse ? kModelGlitch : Success(1);
        // Closing succeeds for a pulled dongle too; the dongle is noted only if it is still in the
        // same plug-in as at the open.
        if (dongles[it->second.dongle].attached && dongles[it->second.dongle].plugs == it->second.plugs)
            seen.dongle = it->second.dongle;
    }
    seen.text = "Close(" + std::to_string(handle) + ")=" + Hex(seen.result);
    return Done(seen, fault);
}

bool ModelLibrary::Refused(CallFault fault, int32_t handle, CallSeen& seen) const {
    if (fault != CallFault::Refuse) return false;
    // A refused call still uses its handle: one closed or never opened is noted.
    seen.handle = handle;
    auto it = handles.find(handle);
    seen.badHandle = it == handles.end() || !it->second.open;
    seen.result = kModelGlitch;
    return true;
}

int32_t ModelLibrary::GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) {
    const CallFault fault = Before(DongleEntry::GenUid);
    CallSeen seen;
    seen.entry = DongleEntry::GenUid;
    // Nothing to do in this branch: Refused has filled in the result, and the dongle must stay
    // untouched.
    if (Refused(fault, handle, seen)) {
    } else if (ModelDongle* dongle = Live(handle, seen)) {
        if (dongle->readOnly) {
            seen.result = kModelReadOnly;
        } else {
            *uid = UidFor(seed65, protect);
            // Without uidAtOnce the dongle answers to its old UID until it is pulled and plugged
            // in again, so an open by the new one fails until then.
            if (choice.uidAtOnce) dongle->uid = *uid;
            else dongle->pending = *uid;
            // Protection takes hold at once, even while the UID is pending: the next Write or
            // GenUid gets kModelReadOnly.
            dongle->readOnly = protect == ProtectFlag(ProtectMode::ReadOnly);
            seen.changed = true;
            seen.result = Success(1);
        }
    }
    seen.text = "GenUID(" + std::to_string(handle) + ",protect " + std::to_string(protect) + ")=" + Hex(seen.result) +
                (seen.dongle >= 0 ? " " + dongles[seen.dongle].name : "");
    return Done(seen, fault);
}

int32_t ModelLibrary::Read(int32_t handle, int32_t block, char* buf513) {
    const CallFault fault = Before(DongleEntry::Read);
    CallSeen seen;
    seen.entry = DongleEntry::Read;
    if (Refused(fault, handle, seen)) {
    } else if (ModelDongle* dongle = Live(handle, seen)) {
        // Reading works on a read-only dongle as well. Exactly kBlockBytes are copied and no end
        // mark is added.
        std::memcpy(buf513, dongle->blocks[block].data(), kBlockBytes);
        seen.result = Success(kBlockBytes);
    }
    seen.text = "Read(" + std::to_string(handle) + "," + std::to_string(block) + ")=" + Hex(seen.result) +
                (seen.dongle >= 0 ? " " + dongles[seen.dongle].name : "");
    return Done(seen, fault);
}

int32_t ModelLibrary::Write(int32_t handle, int32_t block, char* buf513) {
    const CallFault fault = Before(DongleEntry::Write);
    CallSeen seen;
    seen.entry = DongleEntry::Write;
    if (Refused(fault, handle, seen)) {
    } else if (ModelDongle* dongle = Live(handle, seen)) {
        if (dongle->readOnly) {
            seen.result = kModelReadOnly;
        } else {
            // Must come before the copy, which would make both sides equal. Writing the same bytes
            // again succeeds but does not count as a change.
            seen.changed = std::memcmp(dongle->blocks[block].data(), buf513, kBlockBytes) != 0;
            std::memcpy(dongle->blocks[block].data(), buf513, kBlockBytes);
            seen.result = Success(kBlockBytes);
        }
    }
    seen.text = "Write(" + std::to_string(handle) + "," + std::to_string(block) + ")=" + Hex(seen.result) +
                (seen.dongle >= 0 ? " " + dongles[seen.dongle].name : "") + (seen.changed ? " changed" : "");
    return Done(seen, fault);
}
