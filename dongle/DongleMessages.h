#pragma once
// Texts that the dongle operations show, byte for byte. Sources are UTF-8; the
// Windows build compiles with -fexec-charset=CP949, so there the Korean literals
// are code page 949 bytes like every other text of the program.

#include "dongle/DongleCalls.h"  // kLibraryFileName, which the messages go with

// The two failure messages end in the library's failure code as eight
// hexadecimal digits (CodeHex): "ERROR: ffffffff".
inline constexpr char kFindFailedPrefix[] = "ERROR of find: ";
inline constexpr char kFailurePrefix[] = "ERROR: ";
inline constexpr char kNoDongleMessage[] = "ERROR: Not found any rockey2";
inline constexpr char kNewUidFormat[] =
    "UID is %d.\nYou must plug out Rockey2 and re-plug to enable new uid.";
inline constexpr char kUserIdAbsentFormat[] = "User ID %d does not exist.";
inline constexpr char kUserIdPresentFormat[] = "User ID %d exist already.";
inline constexpr char kWriteOkMessage[] = "Write OK";
inline constexpr char kSeedPromptMessage[] = "Seed code를 입력해 주시기 바랍니다.";
inline constexpr char kUserIdPromptMessage[] = "User ID를 입력해 주시기 바랍니다.";
// One per entry point that the library lacks, with the entry point's name:
// "Error : Get -> RY2_Find()".
inline constexpr char kMissingEntryFormat[] = "Error : Get -> %s()";
// Also shown by the dialog's initialisation when the library does not bind.
inline constexpr char kLibraryInvalidMessage[] =
    "Rockey2.DLL 파일이 올바르지 않습니다.\n작업을 계속 진행 할 수 없습니다.";

#ifdef _WIN32
// A Windows build without the code page 949 execution charset would show these
// as UTF-8 garbage; the byte counts differ, so catch it at compile time.
static_assert(sizeof kSeedPromptMessage == 36, "Korean literals must be code page 949 bytes");
static_assert(sizeof kUserIdPromptMessage == 34, "Korean literals must be code page 949 bytes");
static_assert(sizeof kLibraryInvalidMessage == 71, "Korean literals must be code page 949 bytes");
#endif
