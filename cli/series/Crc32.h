#pragma once
// CRC-32 as zip, PNG and Ethernet compute it (reflected polynomial 0xEDB88320,
// start and final value 0xFFFFFFFF): the log's fingerprint of each block, which
// anyone can recompute from a dongle's bytes with common tools.

#include <cstdint>
#include <string_view>

uint32_t Crc32(std::string_view bytes);
