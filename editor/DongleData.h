#pragma once
// What a dongle holds and what its library takes, in bytes. The editor's limits,
// the configuration record's fields and the library's buffers all follow from
// these; nothing else states the number of blocks or a field's size.

#include <cstdint>

inline constexpr int kBlockCount = 5;        // data blocks of a dongle
inline constexpr int kBlockBytes = 512;      // bytes of one block
inline constexpr int kSeedBytes = 64;        // longest seed the library takes
inline constexpr int kUserIdTextBytes = 64;  // room of the user ID text

// The library's buffers hold the bytes and one zero byte after them.
inline constexpr int kSeedBufferSize = kSeedBytes + 1;
inline constexpr int kBlockBufferSize = kBlockBytes + 1;

// What a new UID makes of the dongle's data; the values are the protect flag
// the library takes with it.
enum class ProtectMode : int32_t { ReadWrite = 0, ReadOnly = 1 };
