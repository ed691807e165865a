// Table-driven CRCs: one 256-entry table per polynomial, built at compile
// time.
#include "areaxfer/archive_checksums.h"

#include <array>

namespace areaxfer {
namespace {

// Both CRCs consume input a byte at a time, the low byte of the running value picking the table
// entry that replaces eight bit steps.
template <typename T, T kPolynomial>
constexpr std::array<T, 256> ReflectedTable() {
  std::array<T, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    T c = static_cast<T>(i);
    // Index 0x80 shifts down to 1 in seven steps, so its entry is the polynomial itself.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? static_cast<T>((c >> 1) ^ kPolynomial) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr auto kCrc32Table = ReflectedTable<uint32_t, 0xEDB88320u>();
constexpr auto kCrc16Table = ReflectedTable<uint16_t, 0xA001u>();

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  // Undoes the final inversion of the previous block's result; empty input thus returns crc
  // unchanged.
  crc = ~crc;
  for (uint8_t b : bytes) crc = kCrc32Table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Without inversion, leading zero bytes leave a crc of 0 at 0.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
  for (uint8_t b : bytes) crc = static_cast<uint16_t>(kCrc16Table[(crc ^ b) & 0xFF] ^ (crc >> 8));
  return crc;
}

}  // namespace areaxfer
