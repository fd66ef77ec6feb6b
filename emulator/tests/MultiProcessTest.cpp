// Several processes on one state file: what one writes the next one sees, two
// writers lose nothing, and a writer killed at any moment leaves a valid file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "emulator/cli/Cli.h"
#include "emulator/core/Emulator.h"
#include "emulator/core/ErrorCodes.h"
#include "emulator/tests/TempDir.h"

namespace rk2emu {
namespace {

using testing::TempDir;

// Runs `body` in a child process; its result is the exit status.
pid_t Spawn(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) {
        int rc = 1;
        try {
            rc = body();
        } catch (...) {
        }
        _exit(rc);
    }
    return pid;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads its block's counter, adds one and writes it back, `count` times, each
// through a new Open as the program does. Exit status 0, or the step that saw
// a lost update or a failure.
int CountUp(const std::string& statePath, int block, int count) {
    Emulator emu(statePath);
    for (int i = 0; i < count; ++i) {
        int32_t hid = 0;
        int32_t h = emu.Open(0, 0, &hid);
        if (h < 0) return 2;
        char buf[513] = {};
        if (emu.Read(h, block, buf) != 0) return 3;
        if (std::atoi(buf) != i) return 4;  // our last write was lost
        std::snprintf(buf, sizeof buf, "%d", i + 1);
        if (emu.Write(h, block, buf) != 0) return 5;
        emu.Close(h);
    }
    return 0;
}

std::string BlockText(const std::string& statePath, int block) {
    Emulator emu(statePath);
    int32_t hid = 0;
    int32_t h = emu.Open(0, 0, &hid);
    char buf[513] = {};
    emu.Read(h, block, buf);
    emu.Close(h);
    return buf;
}

TEST(MultiProcess, WhatOneProcessWritesTheNextSees) {
    TempDir dir;
    const std::string state = dir.File("rk2emu.state");
    int32_t uid = 0;
    pid_t writer = Spawn([&] {
        Emulator emu(state);
        int32_t hid = 0;
        int32_t h = emu.Open(0, 0, &hid);
        char seed[65] = "batsoxo";
        char buf[513] = "from the first process";
        return emu.Write(h, 2, buf) == 0 && emu.GenUid(h, &uid, seed, 0) == 0 ? 0 : 1;
    });
    ASSERT_EQ(ExitStatus(writer), 0);
    StateStore(state).Transact([](State& s) { s.dongles[0].PlugIn(); return true; });
    pid_t reader = Spawn([&] {
        Emulator emu(state);
        int32_t hid = 0;
        int32_t h = emu.Open(1, -2, &hid);  // the negative UID made by the first
        char buf[513] = {};
        if (h < 0 || emu.Read(h, 2, buf) != 0) return 1;
        return std::strcmp(buf, "from the first process") == 0 ? 0 : 2;
    });
    EXPECT_EQ(ExitStatus(reader), 0);
}

TEST(MultiProcess, TwoWritersOfDifferentBlocksLoseNothing) {
    TempDir dir;
    const std::string state = dir.File("rk2emu.state");
    constexpr int kCount = 1000;
    pid_t a = Spawn([&] { return CountUp(state, 0, kCount); });
    pid_t b = Spawn([&] { return CountUp(state, 1, kCount); });
    EXPECT_EQ(ExitStatus(a), 0);
    EXPECT_EQ(ExitStatus(b), 0);
    EXPECT_EQ(BlockText(state, 0), std::to_string(kCount));
    EXPECT_EQ(BlockText(state, 1), std::to_string(kCount));
}

TEST(MultiProcess, WriterKilledAnywhereLeavesOldOrNewState) {
    TempDir dir;
    const std::string state = dir.File("rk2emu.state");
    unsigned seed = static_cast<unsigned>(getpid());
    bool written = false;
    for (int round = 0; round < 20; ++round) {
        pid_t writer = Spawn([&] {
            Emulator emu(state);
            int32_t hid = 0;
            int32_t h = emu.Open(0, 0, &hid);
            // Long blocks make the write take longer, so the kill lands inside it.
            char buf[513];
            for (int i = 0;; ++i) {
                std::memset(buf, 'a' + i % 26, 512);
                std::snprintf(buf, sizeof buf, "%d|", i);
                buf[std::strlen(buf)] = 'x';
                for (int b = 0; b < kBlockCount; ++b)
                    if (emu.Write(h, b, buf) != 0) return 1;
            }
        });
        usleep(2000 + rand_r(&seed) % 20000);
        kill(writer, SIGKILL);
        EXPECT_EQ(ExitStatus(writer), 128 + SIGKILL);
        State s;
        auto outcome = StateStore(state).Load(s);
        ASSERT_TRUE(outcome.ok()) << "round " << round << ": " << outcome.detail;
        ASSERT_EQ(s.dongles.size(), 1u);
        written = written || s.dongles[0].blocks[0][0] != 0;
    }
    EXPECT_TRUE(written) << "the writer was always killed before its first write";
}

// The tool in a child process, started together with the others given the same
// start pipe: each waits until the parent closes the pipe's writing end.
pid_t SpawnTool(const int (&startPipe)[2], std::vector<std::string> args) {
    return Spawn([&startPipe, args] {
        close(startPipe[1]);
        char c;
        while (read(startPipe[0], &c, 1) > 0) {
        }
        std::istringstream in;
        std::ostringstream out, err;
        return RunCli(args, in, out, err, "");
    });
}

TEST(MultiProcess, InitNeverWipesWhatAnotherProcessHasJustWritten) {
    TempDir dir;
    const std::string state = dir.File("rk2emu.state");
    for (int round = 0; round < 60; ++round) {
        std::filesystem::remove(state);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        pid_t writer = SpawnTool(start, {"--state", state, "write-block", "1", "0", "--text", "precious"});
        pid_t init = SpawnTool(start, {"--state", state, "init"});
        close(start[0]);
        close(start[1]);
        EXPECT_EQ(ExitStatus(writer), kExitOk);
        // init comes first and succeeds, or finds the writer's file and refuses.
        const int initStatus = ExitStatus(init);
        EXPECT_TRUE(initStatus == kExitOk || initStatus == kExitUsage) << initStatus;
        ASSERT_EQ(BlockText(state, 0), "precious") << "round " << round << ", init exited " << initStatus;
    }
}

}  // namespace
}  // namespace rk2emu
