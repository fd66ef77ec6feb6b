// Rockey2.dll loaded as the program loads it: LoadLibraryA("Rockey2.dll") from
// the working directory, entry points by GetProcAddress.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "emulator/core/ErrorCodes.h"
#include "emulator/tests/TempDir.h"
#include "emulator/tests/win/WinPaths.h"

namespace rk2emu {
namespace {

using testing::DosPath;

std::string ReadAll(const std::string& path) {
    std::string out;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
    CloseHandle(h);
    return out;
}

void WriteAll(const std::string& path, const std::string& text) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(h);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A temporary working directory holding a copy of the library, and nothing
// of it beside the test program.
class RockeyDll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileA(DosPath(RK2EMU_DLL_PATH).c_str(), (folder + "\\Rockey2.dll").c_str(), FALSE))
            << DosPath(RK2EMU_DLL_PATH);
        GetCurrentDirectoryA(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
        SetEnvironmentVariableA("RK2EMU_STATE", nullptr);
        state = folder + "\\rk2emu.state";
    }
    // The folder itself goes with `dir`, once the library is freed.
    void TearDown() override {
        dll.Unload();
        SetEnvironmentVariableA("RK2EMU_STATE", nullptr);
        SetCurrentDirectoryA(previous);
    }
    void Load() {
        ASSERT_TRUE(dll.Load()) << "error " << GetLastError();
        char path[MAX_PATH];
        GetModuleFileNameA(dll.module, path, MAX_PATH);
        ASSERT_EQ(std::string(path), folder + "\\Rockey2.dll") << "loaded from elsewhere";
    }

    testing::TempDir dir;
    std::string folder = dir.Path(), state;
    char previous[MAX_PATH] = {};
    testing::Rockey2 dll;
};

TEST_F(RockeyDll, EveryEntryPointWorksThroughTheLibrary) {
    Load();
    EXPECT_EQ(dll.Find(), 1) << "no state file yet: one fresh dongle";
    int hid = 0;
    int h = dll.Open(0, 0, &hid);
    ASSERT_GE(h, 0);
    EXPECT_EQ(static_cast<unsigned>(hid), 0x2b000001u);

    char block[513] = {};
    std::strcpy(block, "\xb0\xa1 block two");  // CP949 bytes pass through unchanged
    EXPECT_EQ(dll.Write(h, 2, block), 0);
    EXPECT_TRUE(Exists(state)) << "written beside the library on the first change";
    char back[513] = {};
    EXPECT_EQ(dll.Read(h, 2, back), 0);
    EXPECT_STREQ(back, block);

    char seed[65] = "batsoxo";
    int uid = 0;
    EXPECT_EQ(dll.GenUID(h, &uid, seed, 0), 0);
    EXPECT_EQ(uid, -2);
    EXPECT_EQ(dll.Close(h), 0);
    EXPECT_EQ(dll.Open(1, -2, &hid), kErrUidNotFound) << "the new UID waits for a re-plug";
    EXPECT_GE(dll.Open(1, 0, &hid), 0);
    EXPECT_NE(ReadAll(state).find("pending-uid -2"), std::string::npos);
}

TEST_F(RockeyDll, BadArgumentsFailWithTheirCodesAndNeverCrash) {
    Load();
    int hid = 0, uid = 0;
    int h = dll.Open(0, 0, &hid);
    ASSERT_GE(h, 0);
    char buf[513] = {}, seed[65] = {};
    struct {
        const char* what;
        int result;
        int expected;
    } cases[] = {
        {"open mode 7", dll.Open(7, 0, &hid), kErrBadMode},
        {"open null hid", dll.Open(0, 0, nullptr), kErrNullPointer},
        {"open unknown uid", dll.Open(1, 12345, &hid), kErrUidNotFound},
        {"read null", dll.Read(h, 0, nullptr), kErrNullPointer},
        {"read block 5", dll.Read(h, 5, buf), kErrBadBlock},
        {"read bad handle", dll.Read(h + 1, 0, buf), kErrBadHandle},
        {"write null", dll.Write(h, 0, nullptr), kErrNullPointer},
        {"write block -1", dll.Write(h, -1, buf), kErrBadBlock},
        {"write handle -1", dll.Write(-1, 0, buf), kErrBadHandle},
        {"genuid null uid", dll.GenUID(h, nullptr, seed, 0), kErrNullPointer},
        {"genuid null seed", dll.GenUID(h, &uid, nullptr, 0), kErrNullPointer},
        {"genuid protect 5", dll.GenUID(h, &uid, seed, 5), kErrBadProtectFlag},
        {"close unknown", dll.Close(0x7FFFFFFF), kErrBadHandle},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    EXPECT_EQ(dll.Close(h), 0);
    EXPECT_EQ(dll.Close(h), kErrBadHandle);
}

TEST_F(RockeyDll, EnvironmentVariableNamesTheStateFile) {
    const std::string other = folder + "\\other.state";
    SetEnvironmentVariableA("RK2EMU_STATE", other.c_str());
    Load();
    int hid = 0;
    int h = dll.Open(0, 0, &hid);
    char buf[513] = "elsewhere";
    ASSERT_EQ(dll.Write(h, 0, buf), 0);
    EXPECT_TRUE(Exists(other));
    EXPECT_FALSE(Exists(state));
}

TEST_F(RockeyDll, CorruptStateFailsEveryEntryPointAndStaysAsItIs) {
    const std::string corrupt = "rk2emu-state 1\ndongle 2b000001\n  attached yes\n";  // cut short
    WriteAll(state, corrupt);
    Load();
    int hid = 0, uid = 0;
    char buf[513] = {}, seed[65] = {};
    EXPECT_EQ(dll.Find(), kErrStateCorrupt);
    EXPECT_EQ(dll.Open(0, 0, &hid), kErrStateCorrupt);
    EXPECT_EQ(dll.GenUID(0, &uid, seed, 0), kErrStateCorrupt);
    EXPECT_EQ(dll.Read(0, 0, buf), kErrStateCorrupt);
    EXPECT_EQ(dll.Write(0, 0, buf), kErrStateCorrupt);
    EXPECT_EQ(dll.Close(0), kErrStateCorrupt);
    EXPECT_EQ(ReadAll(state), corrupt);
}

TEST_F(RockeyDll, InjectedFailuresReachTheCaller) {
    WriteAll(state,
             "rk2emu-state 1\nimmediate-uid no\ninject RY2_Find 0 1\ninject RY2_Read -1 always\n"
             "dongle 2b000001\nattached yes\nplug-count 1\nuid 0\npending-uid none\nprotected no\n"
             "block 0\nblock 1\nblock 2\nblock 3\nblock 4\nend\n");
    Load();
    EXPECT_EQ(dll.Find(), 0);
    EXPECT_EQ(dll.Find(), 1);
    int hid = 0;
    int h = dll.Open(0, 0, &hid);
    char buf[513] = {};
    EXPECT_EQ(dll.Read(h, 0, buf), -1);
}

// The library's free choices reach the program through the exports: a
// handle 0, a filled 0, positive successes, "1" for two dongles, a read-only
// UID of its own.
TEST_F(RockeyDll, LibraryChoicesReachTheCaller) {
    const std::string dongle = "attached yes\nplug-count 1\nuid 0\npending-uid none\nprotected no\n"
                               "block 0\nblock 1\nblock 2\nblock 3\nblock 4\n";
    WriteAll(state, "rk2emu-state 1\nimmediate-uid yes\nopen-fills zero\nhandles from-zero\nsuccess positive\n"
                    "find-count one\nuid-from seed-and-protect\ndongle 2b000001\n" + dongle + "dongle 2b000002\n" +
                    dongle + "end\n");
    Load();
    EXPECT_EQ(dll.Find(), 1) << "two attached";
    int hid = 7;
    const int h = dll.Open(0, 0, &hid);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(hid, 0);
    char buf[513] = "choices", back[513] = {}, seed[65] = "batsoxo";
    EXPECT_EQ(dll.Write(h, 1, buf), 512);
    EXPECT_EQ(dll.Read(h, 1, back), 512);
    EXPECT_STREQ(back, "choices");
    int uid = 0;
    EXPECT_EQ(dll.GenUID(h, &uid, seed, 0), 1);
    EXPECT_EQ(uid, -2);
    EXPECT_EQ(dll.Close(h), 1);
    EXPECT_EQ(dll.Open(1, -2, &hid), 0) << "the UID answers at once, in the freed slot 0";
    EXPECT_EQ(dll.Open(1, 0, &hid), 1) << "the second dongle, still fresh";
    EXPECT_EQ(dll.GenUID(1, &uid, seed, 1), 1);
    EXPECT_EQ(uid, 460942500) << "the same seed, read-only";
    EXPECT_EQ(dll.Close(1), 1);
    EXPECT_EQ(dll.Close(0), 1);
}

// Two programs, each with the library loaded, counting up their own block.
TEST_F(RockeyDll, TwoProgramsWritingDifferentBlocksLoseNothing) {
    Load();
    const std::string peer = DosPath(RK2EMU_PEER_PATH);
    HANDLE processes[2];
    for (int i = 0; i < 2; ++i) {
        std::string cmd = "\"" + peer + "\" \"" + folder + "\" \"" + state + "\" " + std::to_string(i) + " 1000";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
        CloseHandle(pi.hThread);
        processes[i] = pi.hProcess;
    }
    ASSERT_EQ(WaitForMultipleObjects(2, processes, TRUE, 300000), WAIT_OBJECT_0);
    for (HANDLE p : processes) {
        DWORD code = 99;
        GetExitCodeProcess(p, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(p);
    }
    int hid = 0;
    int h = dll.Open(0, 0, &hid);
    for (int b = 0; b < 2; ++b) {
        char buf[513] = {};
        EXPECT_EQ(dll.Read(h, b, buf), 0);
        EXPECT_STREQ(buf, "1000") << "block " << b;
    }
}

}  // namespace
}  // namespace rk2emu
