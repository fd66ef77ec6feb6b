#pragma once
// Paths for Windows test programs that get Unix paths from the build (under
// Wine): a path starting with '/' becomes its DOS form (Z:\...).
#include <windows.h>

#include <string>

namespace rk2emu::testing {

inline std::string DosPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    using ToDos = WCHAR* (*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return path;
    WCHAR* wide = toDos(path.c_str());
    if (!wide) return path;
    char out[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, out, sizeof out, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return out;
}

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
