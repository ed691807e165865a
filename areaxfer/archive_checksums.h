// The checksums the DOS archive formats store for their members.
#pragma once

#include <cstdint>
#include <span>

namespace areaxfer {

// Returns the CRC-32 of ZIP and ARJ (polynomial 0xEDB88320, reflected) of
// bytes, continued from crc (0 for a first block).
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// Returns the CRC-16 of ARC and LHA (polynomial 0xA001, reflected, starting
// at 0) of bytes, continued from crc (0 for a first block).
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

}  // namespace areaxfer
