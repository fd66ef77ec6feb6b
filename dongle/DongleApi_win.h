#pragma once
// The vendor library's six entry points, resolved by name at run time. Every
// argument and result is a 32-bit int and each entry point uses the standard
// calling convention of exported Windows functions.

#include <windows.h>

#include <cstdint>
#include <type_traits>

struct DongleApi {
    using FindFn = int32_t(WINAPI*)();
    using OpenFn = int32_t(WINAPI*)(int32_t mode, int32_t uid, int32_t* hid);
    using CloseFn = int32_t(WINAPI*)(int32_t handle);
    using GenUidFn = int32_t(WINAPI*)(int32_t handle, int32_t* uid, char* seed65, int32_t protect);
    using ReadFn = int32_t(WINAPI*)(int32_t handle, int32_t block, char* buffer513);
    using WriteFn = int32_t(WINAPI*)(int32_t handle, int32_t block, char* buffer513);

    FindFn RY2_Find = nullptr;
    OpenFn RY2_Open = nullptr;
    CloseFn RY2_Close = nullptr;
    GenUidFn RY2_GenUID = nullptr;
    ReadFn RY2_Read = nullptr;
    WriteFn RY2_Write = nullptr;
};

static_assert(sizeof(int32_t) == sizeof(int), "the library's ints are 32 bits");
#if defined(__i386__)
// Only the 32-bit build distinguishes the conventions: a caller-cleans pointer
// here would corrupt the stack on every call into the library.
static_assert(!std::is_same_v<DongleApi::FindFn, int32_t (__cdecl*)()>,
              "the entry points must use the standard calling convention");
static_assert(std::is_same_v<DongleApi::OpenFn, int32_t(__stdcall*)(int32_t, int32_t, int32_t*)>,
              "RY2_Open must be stdcall");
#endif
