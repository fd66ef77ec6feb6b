#pragma once
// Paths that the build hands to Windows test programs are Unix paths; under
// Wine such a path becomes the DOS path Wine gives it (Z:\... with the
// default drives). Header only, so that every test program can use it without
// linking anything: the emulator's and, through tests/common, the program's.

#include <windows.h>

#include <string>

inline std::string DosPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    using ToDos = WCHAR* (*)(const char*);
    auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    WCHAR* wide = toDos ? toDos(path.c_str()) : nullptr;
    if (!wide) {
        // A Wine without the export, or a path it could not map: the root of
        // the Unix file system is drive Z: in every prefix Wine makes.
        std::string dos = "Z:" + path;
        for (char& c : dos)
            if (c == '/') c = '\\';
        return dos;
    }
    const int n = ::WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string dos(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) ::WideCharToMultiByte(CP_ACP, 0, wide, -1, dos.data(), n, nullptr, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, wide);
    if (!dos.empty()) dos.pop_back();  // the terminating zero
    return dos;
}
