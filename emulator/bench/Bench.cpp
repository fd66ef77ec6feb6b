// Round trips of the program's read action (RY2_Open, RY2_Read, RY2_Close)
// and of writes, per second: through Rockey2.dll under Wine in the Windows
// build, through the core natively. Prints figures; asserts nothing.
//   emulator_bench [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "emulator/tests/win/WinPaths.h"
#else
#include <filesystem>
#include <unistd.h>

#include "emulator/core/Emulator.h"
#endif

namespace {

struct Api {
#ifdef _WIN32
    rk2emu::testing::Rockey2 dll;
    int Open(int* hid) { return dll.Open(0, 0, hid); }
    int Read(int h, char* buf) { return dll.Read(h, 0, buf); }
    int Write(int h, char* buf) { return dll.Write(h, 1, buf); }
    int Close(int h) { return dll.Close(h); }
#else
    explicit Api(const std::string& path) : emu(path) {}
    rk2emu::Emulator emu;
    int Open(int* hid) { return emu.Open(0, 0, hid); }
    int Read(int h, char* buf) { return emu.Read(h, 0, buf); }
    int Write(int h, char* buf) { return emu.Write(h, 1, buf); }
    int Close(int h) { return emu.Close(h); }
#endif
};

template <typename F>
void Measure(const char* what, double seconds, F step) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long n = 0;
    double elapsed = 0;
    do {
        for (int i = 0; i < 10; ++i, ++n)
            if (!step()) {
                std::printf("%s: failed after %ld\n", what, n);
                return;
            }
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    std::printf("%-44s %9.0f per second (%ld in %.2f s, %.3f ms each)\n", what, n / elapsed, n, elapsed,
                elapsed * 1000 / n);
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
#ifdef _WIN32
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "rk2emu-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    CopyFileA(rk2emu::testing::DosPath(RK2EMU_DLL_PATH).c_str(), (folder + "\\Rockey2.dll").c_str(), FALSE);
    SetCurrentDirectoryA(folder.c_str());
    SetEnvironmentVariableA("RK2EMU_STATE", nullptr);
    Api api;
    if (!api.dll.Load()) {
        std::printf("cannot load Rockey2.dll from %s\n", folder.c_str());
        return 1;
    }
    std::printf("Rockey2.dll (Windows build, under Wine), state file in %s\n", folder.c_str());
#else
    const auto folder = std::filesystem::temp_directory_path() / ("rk2emu-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Api api((folder / "rk2emu.state").string());
    std::printf("emulator core (native), state file in %s\n", folder.string().c_str());
#endif
    char buf[513] = "benchmark";
    int hid = 0;
    // A written state file, as in use (a missing one is cheaper to read).
    int h = api.Open(&hid);
    api.Write(h, buf);
    api.Close(h);

    Measure("Open/Read/Close round trips", seconds, [&] {
        int handle = api.Open(&hid);
        bool ok = handle >= 0 && api.Read(handle, buf) == 0;
        api.Close(handle);
        return ok;
    });
    Measure("Open/Write/Close round trips (flushed)", seconds, [&] {
        int handle = api.Open(&hid);
        bool ok = handle >= 0 && api.Write(handle, buf) == 0;
        api.Close(handle);
        return ok;
    });
#ifdef _WIN32
    api.dll.Unload();
    for (const char* name : {"Rockey2.dll", "rk2emu.state", "rk2emu.state.lock"}) DeleteFileA((folder + "\\" + name).c_str());
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(folder.c_str());
#else
    std::filesystem::remove_all(folder);
#endif
    return 0;
}
