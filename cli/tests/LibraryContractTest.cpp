// The scripted library the tool's tests run against and the emulator's core
// behind the real Rockey2.dll, put through the same cases over DongleCalls, so
// that the tool's tests cannot pass in a world the emulator does not have.
// Each case checks what the entry points promise; where a library may choose
// (the filled value, handle numbers, success numbers, Find's count, when a new
// UID answers), it checks that both play the choice they were given alike.
// Failure codes are each library's own: a case only asks that they are negative.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "ModelLibrary.h"
#include "ScriptedLibrary.h"
#include "emulator/core/Emulator.h"
#include "emulator/core/StateStore.h"
#include "emulator/tests/TempDir.h"

namespace {

using Fill = LibraryChoices::Fill;

// One combination of the free choices, as both libraries can be told to play it.
struct Choices {
    const char* name;
    Fill fill;
    bool handlesFromZero;
    bool positiveSuccess;
    bool findSaysOne;
    bool uidAtOnce;
};

// Together they play every value of every choice.
const Choices kChoices[] = {
    {"Plain", Fill::PerDongle, false, false, false, false},
    {"Strictest", Fill::Zero, true, true, true, true},
    {"NewFillHandleZero", Fill::NewEachCall, true, false, true, false},
    {"NewFillUidAtOnce", Fill::NewEachCall, false, true, false, true},
};

// A library with dongles the test plugs in and out; dongles are counted from 0
// in the order they were made, all attached and fresh at the start.
class Bench {
public:
    virtual ~Bench() = default;
    virtual DongleCalls& Calls() = 0;
    virtual void Plug(int dongle, bool in) = 0;  // in while in: pulled and put back
    void Replug(int dongle) {
        Plug(dongle, false);
        Plug(dongle, true);
    }
};

class ScriptedBench final : public Bench {
public:
    ScriptedBench(const Choices& c, int dongles) {
        library.choices.fill = c.fill;
        library.choices.handles =
            c.handlesFromZero ? LibraryChoices::Handles::LowestFree : LibraryChoices::Handles::CountUp;
        library.choices.positiveSuccess = c.positiveSuccess;
        library.choices.findSaysOne = c.findSaysOne;
        library.choices.uidAtOnce = c.uidAtOnce;
        for (int i = 0; i < dongles; ++i) library.Add(0x2b000001u + static_cast<uint32_t>(i));
    }
    DongleCalls& Calls() override { return library; }
    void Plug(int dongle, bool in) override { library.Plug(library.dongles.at(dongle).hid, in); }

private:
    ScriptedLibrary library;
};

// The emulator's core as the library calls it, over a state file of its own.
class EmulatorBench final : public Bench, DongleCalls {
public:
    EmulatorBench(const Choices& c, int dongles) {
        rk2emu::State state;
        state.openFills = c.fill == Fill::PerDongle ? rk2emu::OpenFills::Hid
                          : c.fill == Fill::Zero    ? rk2emu::OpenFills::Zero
                                                    : rk2emu::OpenFills::Random;
        state.handles = c.handlesFromZero ? rk2emu::Handles::FromZero : rk2emu::Handles::Tagged;
        state.success = c.positiveSuccess ? rk2emu::Success::Positive : rk2emu::Success::Zero;
        state.findCount = c.findSaysOne ? rk2emu::FindCount::One : rk2emu::FindCount::Exact;
        state.immediateUid = c.uidAtOnce;
        for (int i = 0; i < dongles; ++i) state.AddDongle();
        const auto outcome = rk2emu::StateStore(statePath).Overwrite(state);
        EXPECT_TRUE(outcome.ok()) << outcome.detail;
    }
    DongleCalls& Calls() override { return *this; }
    void Plug(int dongle, bool in) override {
        const auto outcome = rk2emu::StateStore(statePath).Transact([&](rk2emu::State& state) {
            rk2emu::Dongle& d = state.dongles.at(dongle);
            if (in) d.PlugIn();
            else d.attached = false;
            return true;
        });
        EXPECT_TRUE(outcome.ok()) << outcome.detail;
    }

    bool IsPresent(DongleEntry) const override { return true; }
    int32_t Find() override { return emulator.Find(); }
    int32_t Open(int32_t mode, int32_t uid, int32_t* hid) override { return emulator.Open(mode, uid, hid); }
    int32_t Close(int32_t handle) override { return emulator.Close(handle); }
    int32_t GenUid(int32_t handle, int32_t* uid, char* seed65, int32_t protect) override {
        return emulator.GenUid(handle, uid, seed65, protect);
    }
    int32_t Read(int32_t handle, int32_t block, char* buf513) override { return emulator.Read(handle, block, buf513); }
    int32_t Write(int32_t handle, int32_t block, char* buf513) override {
        return emulator.Write(handle, block, buf513);
    }

private:
    rk2emu::testing::TempDir dir;
    std::string statePath = dir.File("rk2emu.state");
    rk2emu::Emulator emulator{statePath};
};

// The series' model of the library, held to the same cases: what the series'
// property test proves is proved against a library that meets the contract.
class ModelBench final : public Bench {
public:
    ModelBench(const Choices& c, int dongles) : library(ModelChoice(c)) {
        for (int i = 0; i < dongles; ++i) {
            ModelDongle dongle;
            dongle.name = "d" + std::to_string(i);
            const int id = library.Add(dongle);
            library.Plug(id, true);
        }
    }
    DongleCalls& Calls() override { return library; }
    void Plug(int dongle, bool in) override {
        if (in && library.dongles.at(dongle).attached) library.Plug(dongle, false);
        library.Plug(dongle, in);
    }

private:
    static LibraryChoice ModelChoice(const Choices& c) {
        LibraryChoice choice;
        choice.fill = c.fill == Fill::PerDongle ? LibraryChoice::Fill::PerDongle
                      : c.fill == Fill::Zero    ? LibraryChoice::Fill::Zero
                                                : LibraryChoice::Fill::NewEachCall;
        choice.firstHandle = c.handlesFromZero ? 0 : 1;
        choice.reuseHandles = c.handlesFromZero;
        choice.positiveSuccess = c.positiveSuccess;
        choice.findSaysOne = c.findSaysOne;
        choice.uidAtOnce = c.uidAtOnce;
        return choice;
    }
    ModelLibrary library;
};

enum class Kind { Scripted, Emulator, Model };

std::unique_ptr<Bench> MakeBench(Kind kind, const Choices& choices, int dongles) {
    if (kind == Kind::Scripted) return std::make_unique<ScriptedBench>(choices, dongles);
    if (kind == Kind::Model) return std::make_unique<ModelBench>(choices, dongles);
    return std::make_unique<EmulatorBench>(choices, dongles);
}

// ------------------------------------------------------------ calls as a caller makes them

int32_t OpenAny(DongleCalls& calls, int32_t* filled = nullptr) {
    int32_t value = 0;
    const int32_t result = calls.Open(kOpenAnyDongle, 0, &value);
    if (filled) *filled = value;
    return result;
}

int32_t OpenUid(DongleCalls& calls, int32_t uid) {
    int32_t value = 0;
    return calls.Open(kOpenByUserId, uid, &value);
}

// A new UID for the dongle behind `handle`; returns the library's result.
int32_t Generate(DongleCalls& calls, int32_t handle, const char* seedText, int32_t protect, int32_t& uid) {
    char seed[kSeedBufferSize] = {};
    std::memcpy(seed, seedText, std::strlen(seedText));
    return calls.GenUid(handle, &uid, seed, protect);
}

struct Block {
    char bytes[kBlockBufferSize] = {};
    explicit Block(char fill = 0) { std::memset(bytes, fill, kBlockBytes); }
};

int32_t WriteBlock(DongleCalls& calls, int32_t handle, int32_t block, char fill) {
    Block data(fill);
    return calls.Write(handle, block, data.bytes);
}

// The block's 512 bytes when the read succeeds, with a check that the 513th stays zero.
std::optional<std::string> ReadBlock(DongleCalls& calls, int32_t handle, int32_t block) {
    Block data;
    if (calls.Read(handle, block, data.bytes) < 0) return std::nullopt;
    EXPECT_EQ(data.bytes[kBlockBytes], 0) << "the byte after the block";
    return std::string(data.bytes, kBlockBytes);
}

std::string Filled(char fill) { return std::string(kBlockBytes, fill); }

// ------------------------------------------------------------ the cases

struct ContractCase {
    const char* name;
    int dongles;  // attached and fresh at the start
    std::function<void(Bench&, const Choices&)> run;
};

void FindCounts(Bench& bench, const Choices& c) {
    DongleCalls& calls = bench.Calls();
    const auto expect = [&](int attached) {
        const int32_t found = calls.Find();
        if (attached == 0) {
            EXPECT_EQ(found, 0);
        } else {
            EXPECT_EQ(found, c.findSaysOne ? 1 : attached) << "attached: " << attached;
        }
    };
    expect(2);
    bench.Plug(0, false);
    expect(1);
    bench.Plug(1, false);
    expect(0);
    EXPECT_LT(OpenAny(calls), 0) << "nothing attached";
    EXPECT_LT(OpenUid(calls, 0), 0) << "nothing attached";
    bench.Plug(1, true);
    expect(1);
}

void OpenAnyHandsOutHandles(Bench& bench, const Choices& c) {
    DongleCalls& calls = bench.Calls();
    int32_t first = 0, second = 0;
    const int32_t a = OpenAny(calls, &first);
    const int32_t b = OpenAny(calls, &second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b) << "two handles open at once";
    if (c.handlesFromZero) {
        EXPECT_EQ(a, 0);
    }
    switch (c.fill) {
        case Fill::PerDongle:
            EXPECT_NE(first, 0);
            EXPECT_EQ(first, second) << "one dongle, one value";
            break;
        case Fill::Zero:
            EXPECT_EQ(first, 0);
            EXPECT_EQ(second, 0);
            break;
        case Fill::NewEachCall: EXPECT_NE(first, second); break;
    }
    calls.Close(b);
    // A closed handle reaches nothing; the other one still works.
    EXPECT_EQ(ReadBlock(calls, b, 0), std::nullopt);
    EXPECT_NE(ReadBlock(calls, a, 0), std::nullopt);
    calls.Close(a);
    EXPECT_EQ(ReadBlock(calls, a, 0), std::nullopt);
}

// A closed handle is released: under the numbering from zero its number comes
// back at the next open, now naming whatever dongle that open found.
void CloseReleasesTheHandle(Bench& bench, const Choices& c) {
    DongleCalls& calls = bench.Calls();
    const int32_t first = OpenAny(calls);
    ASSERT_GE(first, 0);
    calls.Close(first);
    bench.Plug(0, false);
    const int32_t next = OpenAny(calls);
    ASSERT_GE(next, 0) << "the second dongle";
    if (c.handlesFromZero) {
        EXPECT_EQ(next, first) << "the lowest free number";
    }
    EXPECT_GE(WriteBlock(calls, next, 0, 'n'), 0);
    calls.Close(next);
    EXPECT_LT(WriteBlock(calls, next, 0, 'x'), 0);
    bench.Plug(0, true);
    bench.Plug(1, false);
    const int32_t back = OpenAny(calls);
    ASSERT_GE(back, 0);
    EXPECT_EQ(ReadBlock(calls, back, 0), Filled(0)) << "the first dongle";
    calls.Close(back);
}

void OpenByUid(Bench& bench, const Choices&) {
    DongleCalls& calls = bench.Calls();
    // The second dongle gets a UID and a mark; the first stays fresh.
    bench.Plug(0, false);
    const int32_t h = OpenAny(calls);
    ASSERT_GE(h, 0);
    int32_t uid = 0;
    ASSERT_GE(Generate(calls, h, "second", ProtectFlag(ProtectMode::ReadWrite), uid), 0);
    ASSERT_GE(WriteBlock(calls, h, 0, 'B'), 0);
    calls.Close(h);
    bench.Plug(0, true);
    bench.Replug(1);

    const int32_t byUid = OpenUid(calls, uid);
    ASSERT_GE(byUid, 0);
    EXPECT_EQ(ReadBlock(calls, byUid, 0), Filled('B')) << "the dongle that has the UID";
    calls.Close(byUid);
    EXPECT_LT(OpenUid(calls, uid ^ 0x5a5a), 0) << "no attached dongle has it";
    bench.Plug(1, false);
    EXPECT_LT(OpenUid(calls, uid), 0) << "the dongle that has it is out";
}

void NewUidAnswers(Bench& bench, const Choices& c) {
    DongleCalls& calls = bench.Calls();
    int32_t h = OpenAny(calls);
    ASSERT_GE(h, 0);
    int32_t first = 0;
    const int32_t generated = Generate(calls, h, "first", ProtectFlag(ProtectMode::ReadWrite), first);
    ASSERT_GE(generated, 0);
    EXPECT_EQ(generated > 0, c.positiveSuccess);
    calls.Close(h);
    bench.Replug(0);
    // A second UID: the dongle answers to it at once or only after the re-plug.
    h = OpenUid(calls, first);
    ASSERT_GE(h, 0);
    int32_t second = 0;
    ASSERT_GE(Generate(calls, h, "second", ProtectFlag(ProtectMode::ReadWrite), second), 0);
    ASSERT_NE(first, second);
    calls.Close(h);
    const int32_t atOnce = OpenUid(calls, second);
    const int32_t old = OpenUid(calls, first);
    if (c.uidAtOnce) {
        EXPECT_GE(atOnce, 0);
        EXPECT_LT(old, 0) << "the old UID is gone";
    } else {
        EXPECT_LT(atOnce, 0);
        EXPECT_GE(old, 0) << "the old UID answers until the re-plug";
    }
    if (atOnce >= 0) calls.Close(atOnce);
    if (old >= 0) calls.Close(old);
    bench.Replug(0);
    const int32_t after = OpenUid(calls, second);
    EXPECT_GE(after, 0);
    EXPECT_LT(OpenUid(calls, first), 0);
    calls.Close(after);
}

void ReadWriteRoundTrip(Bench& bench, const Choices& c) {
    DongleCalls& calls = bench.Calls();
    int32_t h = OpenAny(calls);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ReadBlock(calls, h, 3), Filled(0)) << "a fresh dongle";
    Block data;
    for (int i = 0; i < kBlockBytes; ++i) data.bytes[i] = static_cast<char>(i * 7 + 1);
    const int32_t written = calls.Write(h, 3, data.bytes);
    ASSERT_GE(written, 0);
    EXPECT_EQ(written > 0, c.positiveSuccess);
    const std::string expected(data.bytes, kBlockBytes);
    EXPECT_EQ(ReadBlock(calls, h, 3), expected);
    EXPECT_EQ(ReadBlock(calls, h, 2), Filled(0)) << "the other blocks keep theirs";
    calls.Close(h);
    // Kept on the dongle: another handle and a re-plug read it back.
    bench.Replug(0);
    h = OpenAny(calls);
    ASSERT_GE(h, 0);
    EXPECT_EQ(ReadBlock(calls, h, 3), expected);
    calls.Close(h);
}

void ReadOnlyRefusesWrites(Bench& bench, const Choices&) {
    DongleCalls& calls = bench.Calls();
    int32_t h = OpenAny(calls);
    ASSERT_GE(h, 0);
    ASSERT_GE(WriteBlock(calls, h, 1, 'w'), 0);
    int32_t uid = 0;
    ASSERT_GE(Generate(calls, h, "locked", ProtectFlag(ProtectMode::ReadOnly), uid), 0);
    EXPECT_LT(WriteBlock(calls, h, 1, 'x'), 0);
    EXPECT_EQ(ReadBlock(calls, h, 1), Filled('w')) << "reads go on, the block unchanged";
    calls.Close(h);
    bench.Replug(0);
    h = OpenUid(calls, uid);
    ASSERT_GE(h, 0);
    EXPECT_LT(WriteBlock(calls, h, 1, 'x'), 0) << "still read-only after the re-plug";
    EXPECT_EQ(ReadBlock(calls, h, 1), Filled('w'));
    calls.Close(h);
}

void HandleDiesWithItsPlug(Bench& bench, const Choices&) {
    DongleCalls& calls = bench.Calls();
    const int32_t h = OpenAny(calls);
    ASSERT_GE(h, 0);
    bench.Plug(0, false);
    EXPECT_EQ(ReadBlock(calls, h, 0), std::nullopt);
    EXPECT_LT(WriteBlock(calls, h, 0, 'x'), 0);
    int32_t uid = 0;
    EXPECT_LT(Generate(calls, h, "gone", ProtectFlag(ProtectMode::ReadWrite), uid), 0);
    bench.Plug(0, true);
    EXPECT_EQ(ReadBlock(calls, h, 0), std::nullopt) << "plugged back: still dead";
    EXPECT_LT(WriteBlock(calls, h, 0, 'x'), 0);
    calls.Close(h);
    const int32_t again = OpenAny(calls);
    ASSERT_GE(again, 0);
    EXPECT_EQ(ReadBlock(calls, again, 0), Filled(0)) << "nothing was written through the dead handle";
    calls.Close(again);
}

const ContractCase kCases[] = {
    {"FindCountsAttached", 2, FindCounts},
    {"OpenAnyHandsOutHandles", 1, OpenAnyHandsOutHandles},
    {"CloseReleasesTheHandle", 2, CloseReleasesTheHandle},
    {"OpenByUid", 2, OpenByUid},
    {"NewUidAnswersAtOnceOrAfterReplug", 1, NewUidAnswers},
    {"ReadWriteRoundTrip", 1, ReadWriteRoundTrip},
    {"ReadOnlyRefusesWrites", 1, ReadOnlyRefusesWrites},
    {"HandleDiesWithItsPlug", 1, HandleDiesWithItsPlug},
};

// Readable parameters in failure messages.
const char* KindName(Kind kind) {
    return kind == Kind::Scripted ? "Scripted" : kind == Kind::Model ? "Model" : "Emulator";
}
void PrintTo(Kind kind, std::ostream* out) { *out << KindName(kind); }
void PrintTo(const Choices& choices, std::ostream* out) { *out << choices.name; }
void PrintTo(const ContractCase& contractCase, std::ostream* out) { *out << contractCase.name; }

class LibraryContract : public ::testing::TestWithParam<std::tuple<Kind, Choices, ContractCase>> {};

TEST_P(LibraryContract, Holds) {
    const auto& [kind, choices, contractCase] = GetParam();
    const std::unique_ptr<Bench> bench = MakeBench(kind, choices, contractCase.dongles);
    contractCase.run(*bench, choices);
}

INSTANTIATE_TEST_SUITE_P(
    Every, LibraryContract,
    ::testing::Combine(::testing::Values(Kind::Scripted, Kind::Emulator, Kind::Model), ::testing::ValuesIn(kChoices),
                       ::testing::ValuesIn(kCases)),
    [](const auto& info) {
        return std::string(KindName(std::get<Kind>(info.param))) + "_" + std::get<Choices>(info.param).name + "_" +
               std::get<ContractCase>(info.param).name;
    });

}  // namespace
