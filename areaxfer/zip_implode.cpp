#include "areaxfer/zip_implode.h"

#include <algorithm>
#include <array>
#include <span>

#include "areaxfer/archive_checksums.h"

namespace areaxfer {
namespace {

// Packed bytes are read from the source this many at a time.
constexpr std::size_t kReadChunk = 4096;
// The output vector starts with room for this much and grows as decoded.
constexpr std::size_t kInitialReserve = std::size_t{1} << 20;
// A tree's bit lengths are 1 to 16, coded in a nibble as length - 1.
constexpr int kMaxCodeLength = 16;
constexpr uint32_t kCodeSpace = uint32_t{1} << kMaxCodeLength;
// The symbols of the three trees.
constexpr std::size_t kLiteralSymbols = 256;
constexpr std::size_t kLengthSymbols = 64;
constexpr std::size_t kDistanceSymbols = 64;
// The length symbol followed by a raw byte added to the length.
constexpr uint32_t kLongLengthSymbol = 63;

// The packed bytes of one member, [offset, offset + size) of the source,
// taken first as whole bytes (the trees) and then as bits, least
// significant bit of each byte first.
class PackedReader {
 public:
  PackedReader(ByteSource& source, uint64_t offset, uint64_t size)
      : source_(source), next_(offset), end_(offset + size) {}

  // Returns false when the packed bytes are used up or cannot be read.
  bool Byte(uint8_t& value) {
    if (pos_ == length_ && !Refill()) return false;
    value = chunk_[pos_++];
    return true;
  }

  // Returns the next count (at most 16) bits, the first one lowest, in
  // value; false when the packed bytes end first.
  bool Bits(int count, uint32_t& value) {
    while (bitCount_ < count) {
      uint8_t byte = 0;
      if (!Byte(byte)) return false;
      bitBuffer_ |= uint32_t{byte} << bitCount_;
      bitCount_ += 8;
    }
    value = bitBuffer_ & ((uint32_t{1} << count) - 1);
    bitBuffer_ >>= count;
    bitCount_ -= count;
    return true;
  }

 private:
  bool Refill() {
    if (next_ >= end_) return false;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(kReadChunk, end_ - next_));
    length_ = std::min(want, source_.ReadAt(next_, std::span<uint8_t>(chunk_.data(), want)));
    pos_ = 0;
    next_ += length_;
    return length_ > 0;
  }

  ByteSource& source_;
  uint64_t next_;
  uint64_t end_;
  std::array<uint8_t, kReadChunk> chunk_{};
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
};

// A Shannon-Fano code: the codes of one length are consecutive numbers,
// read most significant bit first.
struct ShannonFanoTree {
  std::array<uint32_t, kMaxCodeLength + 1> first{};     // lowest code of each length
  std::array<uint32_t, kMaxCodeLength + 1> count{};     // codes of each length
  std::array<uint32_t, kMaxCodeLength + 1> position{};  // its first symbol in symbols
  std::array<uint8_t, kLiteralSymbols> symbols{};       // the symbols in code order
};

// A stored tree, whole bytes at the start of the packed data:
//
//   +-------+--------+--------+-----+----------+
//   | n - 1 | run 1  | run 2  | ... | run n    |     n = 1..256
//   +-------+--------+--------+-----+----------+
//
//   run byte:  bits 7-4  repeat - 1   (1..16 symbols in a row)
//              bits 3-0  length - 1   (bit length 1..16 of each)
//
// The runs give the bit length of every symbol, symbol 0 first; they must
// cover exactly symbolCount symbols. Codes are then handed out from the
// longest length down (within a length, from the highest symbol down),
// each following the last in a 16-bit code space: that makes every code a
// prefix of no other when the lengths fill the space exactly, which a
// Shannon-Fano tree over all symbols does. Returns false for a stored tree
// that ends early, covers too few or too many symbols, or leaves the code
// space over- or underfull.
bool ReadTree(PackedReader& reader, std::size_t symbolCount, ShannonFanoTree& tree) {
  std::array<uint8_t, kLiteralSymbols> lengths{};
  uint8_t runs = 0;
  if (!reader.Byte(runs)) return false;
  std::size_t filled = 0;
  for (int run = 0; run <= runs; ++run) {
    uint8_t byte = 0;
    if (!reader.Byte(byte)) return false;
    const std::size_t repeat = (byte >> 4) + 1u;
    if (repeat > symbolCount - filled) return false;
    std::fill_n(lengths.begin() + filled, repeat, static_cast<uint8_t>((byte & 0x0F) + 1));
    filled += repeat;
  }
  if (filled != symbolCount) return false;

  uint32_t code = 0;  // the next code, left-aligned in 16 bits
  std::size_t position = 0;
  for (int length = kMaxCodeLength; length >= 1; --length) {
    tree.first[length] = code >> (kMaxCodeLength - length);
    tree.position[length] = static_cast<uint32_t>(position);
    for (std::size_t symbol = symbolCount; symbol-- > 0;) {
      if (lengths[symbol] != length) continue;
      tree.symbols[position++] = static_cast<uint8_t>(symbol);
      code += uint32_t{1} << (kMaxCodeLength - length);
    }
    tree.count[length] = static_cast<uint32_t>(position) - tree.position[length];
  }
  return code == kCodeSpace;
}

// Reads one code of tree, bit by bit, into symbol; false when the packed
// bytes end first.
bool ReadSymbol(PackedReader& reader, const ShannonFanoTree& tree, uint32_t& symbol) {
  uint32_t code = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    uint32_t bit = 0;
    if (!reader.Bits(1, bit)) return false;
    code = (code << 1) | bit;
    const uint32_t index = code - tree.first[length];  // wraps when below
    if (index < tree.count[length]) {
      symbol = tree.symbols[tree.position[length] + index];
      return true;
    }
  }
  return false;  // a complete tree never gets here
}

// The packed data after the trees, a bit stream of
//
//   1  literal:  8 raw bits, or a code of the literal tree (three trees)
//   0  match:    6 raw bits (4 KB window) or 7 (8 KB): distance - 1, low part
//                code of the distance tree:               distance - 1, high 6 bits
//                code of the length tree: length - minimum; 63 adds 8 raw bits
//
// minimum is 3 with a literal tree, else 2. The stream has no end code: it
// ends when the member's size is reached. A distance before the start of
// the output copies zeros. Returns false for a stream that ends early.
bool Explode(PackedReader& reader, uint32_t flags, std::size_t target, std::vector<uint8_t>& out) {
  const bool literalTree = (flags & kImplodeFlagLiteralTree) != 0;
  const int lowBits = (flags & kImplodeFlagWindow8K) != 0 ? 7 : 6;
  const uint32_t minimumLength = literalTree ? 3 : 2;

  ShannonFanoTree literals;
  ShannonFanoTree lengths;
  ShannonFanoTree distances;
  if (literalTree && !ReadTree(reader, kLiteralSymbols, literals)) return false;
  if (!ReadTree(reader, kLengthSymbols, lengths)) return false;
  if (!ReadTree(reader, kDistanceSymbols, distances)) return false;

  while (out.size() < target) {
    uint32_t isLiteral = 0;
    if (!reader.Bits(1, isLiteral)) return false;
    if (isLiteral != 0) {
      uint32_t literal = 0;
      if (!(literalTree ? ReadSymbol(reader, literals, literal) : reader.Bits(8, literal))) {
        return false;
      }
      out.push_back(static_cast<uint8_t>(literal));
      continue;
    }
    uint32_t low = 0, high = 0, length = 0;
    if (!reader.Bits(lowBits, low) || !ReadSymbol(reader, distances, high) ||
        !ReadSymbol(reader, lengths, length)) {
      return false;
    }
    if (length == kLongLengthSymbol) {
      uint32_t extra = 0;
      if (!reader.Bits(8, extra)) return false;
      length += extra;
    }
    length += minimumLength;
    const std::size_t distance = ((std::size_t{high} << lowBits) | low) + 1;
    const std::size_t start = out.size();
    out.resize(start + std::min<std::size_t>(length, target - start));  // zeros before the start
    for (std::size_t at = std::max(start, distance); at < out.size(); ++at) {
      out[at] = out[at - distance];  // byte by byte: a copy may overlap itself
    }
  }
  return true;
}

}  // namespace

DecodeStatus DecodeImplodedMember(ByteSource& source, const ArchiveMember& member,
                                  std::size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  if (member.method != kImplodeMethod || (member.flags & kImplodeFlagEncrypted) != 0) {
    return DecodeStatus::kUnsupported;
  }
  const uint64_t total = source.Size();
  if (member.dataOffset > total || member.packedSize > total - member.dataOffset) {
    return DecodeStatus::kDamaged;
  }
  const std::size_t target =
      static_cast<std::size_t>(std::min<uint64_t>({limit, kImplodeOutputCap, member.size}));
  if (target > 0) {
    out.reserve(std::min(target, kInitialReserve));
    PackedReader reader(source, member.dataOffset, member.packedSize);
    if (!Explode(reader, member.flags, target, out)) return DecodeStatus::kDamaged;
  }
  if (target < member.size) return DecodeStatus::kOk;  // cut short: no CRC to check
  return Crc32(out) == member.checksum ? DecodeStatus::kOk : DecodeStatus::kDamaged;
}

}  // namespace areaxfer
