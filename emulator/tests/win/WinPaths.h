#pragma once
// For Windows test programs under Wine: paths from the build turned into DOS
// paths, and the library's entry points resolved as the program resolves them.
#include <windows.h>

#include <string>

#include "emulator/tests/win/DosPath.h"

namespace rk2emu::testing {

using ::DosPath;

// The six entry points, resolved by name from a loaded library, as the
// program resolves them.
struct Rockey2 {
    using FindFn = int(WINAPI*)();
    using OpenFn = int(WINAPI*)(int, int, int*);
    using CloseFn = int(WINAPI*)(int);
    using GenUidFn = int(WINAPI*)(int, int*, char*, int);
    using BlockFn = int(WINAPI*)(int, int, char*);

    HMODULE module = nullptr;
    FindFn Find = nullptr;
    OpenFn Open = nullptr;
    CloseFn Close = nullptr;
    GenUidFn GenUID = nullptr;
    BlockFn Read = nullptr;
    BlockFn Write = nullptr;

    // LoadLibraryA with the bare name, so the search order picks the copy in
    // the working directory.
    bool Load() {
        module = LoadLibraryA("Rockey2.dll");
        if (!module) return false;
        Find = reinterpret_cast<FindFn>(Resolve("RY2_Find"));
        Open = reinterpret_cast<OpenFn>(Resolve("RY2_Open"));
        Close = reinterpret_cast<CloseFn>(Resolve("RY2_Close"));
        GenUID = reinterpret_cast<GenUidFn>(Resolve("RY2_GenUID"));
        Read = reinterpret_cast<BlockFn>(Resolve("RY2_Read"));
        Write = reinterpret_cast<BlockFn>(Resolve("RY2_Write"));
        return Find && Open && Close && GenUID && Read && Write;
    }
    void Unload() {
        if (module) FreeLibrary(module);
        module = nullptr;
    }

private:
    void* Resolve(const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); }
};

}  // namespace rk2emu::testing
