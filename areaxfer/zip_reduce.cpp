#include "areaxfer/zip_reduce.h"

#include <array>
#include <memory>

#include "areaxfer/zip_bits.h"
#include "areaxfer/zip_directory.h"

namespace areaxfer {
namespace {

constexpr uint32_t kMaxFollowers = 32;
constexpr int kFollowerCountBits = 6;
constexpr uint8_t kDle = 144;  // starts a copy, or stands for itself when followed by 0

// The bytes that may follow one byte, indexed by a code of IndexBits bits.
struct FollowerSet {
  uint32_t count = 0;
  int indexBits = 0;
  std::array<uint8_t, kMaxFollowers> bytes{};
};

// Returns the bits of an index into count followers: enough for count - 1,
// and at least one.
int IndexBits(uint32_t count) {
  int bits = 1;
  while ((1u << bits) < count) ++bits;
  return bits;
}

// The follower sets, the last byte's first, each a 6-bit count and that
// many bytes:
//
//   N(255) S(255)[0..N-1]  N(254) S(254)[...]  ...  N(0) S(0)[...]
//
// Returns false when they end early or a count exceeds kMaxFollowers.
bool ReadFollowerSets(ZipBitReader& bits, std::array<FollowerSet, 256>& sets) {
  for (int byte = 255; byte >= 0; --byte) {
    FollowerSet& set = sets[byte];
    if (!bits.Read(kFollowerCountBits, set.count) || set.count > kMaxFollowers) return false;
    set.indexBits = IndexBits(set.count);
    for (uint32_t i = 0; i < set.count; ++i) {
      uint32_t value = 0;
      if (!bits.Read(8, value)) return false;
      set.bytes[i] = static_cast<uint8_t>(value);
    }
  }
  return true;
}

// Sets byte to the next byte of the probabilistic stage after last: with an
// empty follower set 8 bits; else a 1 bit and 8 bits, or a 0 bit and the
// index of a follower. Returns false at the end of the data or for an index
// past the set.
bool NextByte(ZipBitReader& bits, const FollowerSet& set, uint8_t& byte) {
  uint32_t value = 0;
  if (set.count != 0) {
    if (!bits.Read(1, value)) return false;
    if (value == 0) {
      if (!bits.Read(set.indexBits, value) || value >= set.count) return false;
      byte = set.bytes[value];
      return true;
    }
  }
  if (!bits.Read(8, value)) return false;
  byte = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

// After the follower sets, the bytes the probabilistic stage gives are
// expanded: a byte other than DLE is itself; DLE 0 is a DLE; DLE V (V not
// 0) copies Len + 3 bytes from D bytes back in the output, where with
// reduce factor f the low 8 - f bits of V are Len (all ones: one more byte
// is added to Len), and the high f bits of V times 256 plus the next byte
// plus 1 are D. Bytes before the start of the output count as zeros.
DecodeStatus UnreduceMember(ByteSource& source, const ArchiveMember& member, std::size_t count,
                            std::vector<uint8_t>& out) {
  out.clear();
  if (member.method < kZipReducedFirst || member.method > kZipReducedLast) {
    return DecodeStatus::kUnsupported;
  }
  if (count == 0) return DecodeStatus::kOk;
  const int factor = static_cast<int>(member.method - kZipReducedFirst) + 1;
  const uint32_t lengthMask = 0xFFu >> factor;
  ZipBitReader bits(source, member.dataOffset, member.packedSize);
  auto sets = std::make_unique<std::array<FollowerSet, 256>>();
  if (!ReadFollowerSets(bits, *sets)) return DecodeStatus::kDamaged;

  uint8_t last = 0;
  auto next = [&](uint8_t& byte) {
    if (!NextByte(bits, (*sets)[last], byte)) return false;
    last = byte;
    return true;
  };
  uint8_t byte = 0;
  while (out.size() < count) {
    if (!next(byte)) return DecodeStatus::kDamaged;
    if (byte != kDle) {
      out.push_back(byte);
      continue;
    }
    uint8_t value = 0;
    if (!next(value)) return DecodeStatus::kDamaged;
    if (value == 0) {
      out.push_back(kDle);
      continue;
    }
    std::size_t length = value & lengthMask;
    if (length == lengthMask) {
      if (!next(byte)) return DecodeStatus::kDamaged;
      length += byte;
    }
    length += 3;
    if (!next(byte)) return DecodeStatus::kDamaged;
    const std::size_t distance =
        ((static_cast<std::size_t>(value) >> (8 - factor)) << 8) + byte + 1;
    for (std::size_t i = 0; i < length && out.size() < count; ++i) {
      out.push_back(distance <= out.size() ? out[out.size() - distance] : 0);
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace areaxfer
