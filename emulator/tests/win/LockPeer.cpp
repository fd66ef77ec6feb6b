// A second program on the same state file: loads Rockey2.dll from a folder,
// then counts block BLOCK up through the library (open, read, add one, write,
// close) at least MIN times and on until STOP_FILE exists. Every read must give
// back its own last write, or an update was lost.
//   emulator_lock_peer DLL_FOLDER STATE_FILE BLOCK MIN [STOP_FILE]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/tests/win/WinPaths.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: emulator_lock_peer DLL_FOLDER STATE_FILE BLOCK MIN [STOP_FILE]\n");
        return 2;
    }
    using rk2emu::testing::DosPath;
    const std::string folder = DosPath(argv[1]);
    const std::string state = DosPath(argv[2]);
    const int block = std::atoi(argv[3]);
    const int minimum = std::atoi(argv[4]);
    const std::string stop = argc > 5 ? DosPath(argv[5]) : "";
    SetEnvironmentVariableA("RK2EMU_STATE", state.c_str());
    if (!SetCurrentDirectoryA(folder.c_str())) {
        std::fprintf(stderr, "peer: cannot enter %s\n", folder.c_str());
        return 2;
    }
    rk2emu::testing::Rockey2 dll;
    if (!dll.Load()) {
        std::fprintf(stderr, "peer: cannot load Rockey2.dll (error %lu)\n", GetLastError());
        return 2;
    }
    int count = 0;
    for (;;) {
        if (count >= minimum && (stop.empty() || GetFileAttributesA(stop.c_str()) != INVALID_FILE_ATTRIBUTES)) break;
        int hid = 0;
        int h = dll.Open(0, 0, &hid);
        if (h < 0) {
            std::fprintf(stderr, "peer: RY2_Open gave %08x at step %d\n", h, count);
            return 1;
        }
        char buf[513] = {};
        int rc = dll.Read(h, block, buf);
        if (rc != 0) {
            std::fprintf(stderr, "peer: RY2_Read gave %08x at step %d\n", rc, count);
            return 1;
        }
        if (std::atoi(buf) != count) {
            std::fprintf(stderr, "peer: lost update: block %d holds \"%s\" after %d writes\n", block, buf, count);
            return 1;
        }
        std::snprintf(buf, sizeof buf, "%d", count + 1);
        rc = dll.Write(h, block, buf);
        if (rc != 0) {
            std::fprintf(stderr, "peer: RY2_Write gave %08x at step %d\n", rc, count);
            return 1;
        }
        dll.Close(h);
        ++count;
    }
    std::printf("peer: %d writes\n", count);
    return 0;
}
