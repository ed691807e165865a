// ARJ's compressed methods, written for hostile input: every table is
// checked to be a complete prefix code before use, every match must reach
// back only into bytes already produced, and every loop produces output or
// is bounded by a table's size, so a stream of any bits ends.
#include "areaxfer/arj_methods.h"

#include <algorithm>
#include <array>
#include <span>

namespace areaxfer {
namespace {

// Bytes fetched from the source at a time.
constexpr std::size_t kChunkSize = 16 * 1024;

// How far back a match may reach: at most 65536 bytes for methods 1-3,
// 15872 for method 4.
constexpr std::size_t kWindowSize = 1 << 16;

// The shortest match, in bytes.
constexpr int kMinMatch = 3;

// Methods 1-3: the alphabets of a block. Literals 0-255 and match lengths
// 3-256 share one alphabet; distances are coded by their bit count (0-16);
// the literal/length code lengths are themselves coded in a third alphabet.
constexpr int kLiteralSymbols = 256 + 256 - kMinMatch + 1;  // 510
constexpr int kDistanceSymbols = 17;
constexpr int kLengthSymbols = 19;
constexpr int kLiteralCountBits = 9;
constexpr int kDistanceCountBits = 5;
constexpr int kLengthCountBits = 5;
constexpr int kMaxCodeLength = 16;

// Method 4: a length is a unary prefix of at most 7 ones choosing a field of
// 0 to 7 bits; a distance a prefix of at most 4 ones choosing 9 to 13 bits.
constexpr int kFastLengthFirst = 0, kFastLengthLast = 7;
constexpr int kFastDistanceFirst = 9, kFastDistanceLast = 13;

// A canonical prefix code of up to kLiteralSymbols symbols and codes of at
// most 16 bits (shorter codes numerically first, ties by symbol), decoded
// through a table on its first kFastBits bits and by length beyond.
class PrefixCode {
 public:
  // Makes the code of lengths (0 = symbol unused). Returns false when the
  // lengths do not form a complete prefix code.
  bool Build(std::span<const uint8_t> lengths) {
    single_ = -1;
    std::array<uint32_t, kMaxCodeLength + 2> count{};
    for (uint8_t len : lengths) {
      if (len > kMaxCodeLength) return false;
      ++count[len];
    }
    count[0] = 0;
    uint32_t space = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) space += count[len] << (kMaxCodeLength - len);
    if (space != (1u << kMaxCodeLength)) return false;
    uint32_t code = 0, index = 0;
    for (int len = 1; len <= kMaxCodeLength; ++len) {
      first_[len] = code;
      offset_[len] = index;
      count_[len] = count[len];
      code = (code + count[len]) << 1;
      index += count[len];
    }
    std::array<uint32_t, kMaxCodeLength + 1> next = offset_;
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] != 0) sorted_[next[lengths[s]]++] = static_cast<uint16_t>(s);
    fast_.fill(0);
    for (int len = 1; len <= kFastBits; ++len) {
      for (uint32_t k = 0; k < count_[len]; ++k) {
        const uint32_t start = (first_[len] + k) << (kFastBits - len);
        const uint16_t entry = static_cast<uint16_t>(len << 11 | sorted_[offset_[len] + k]);
        std::fill_n(fast_.begin() + start, 1u << (kFastBits - len), entry);
      }
    }
    return true;
  }

  // Makes the code that gives symbol for no bits at all.
  void SetSingle(uint16_t symbol) { single_ = symbol; }

  // Returns the next symbol of in.
  int Decode(ArjBitReader& in) const {
    if (single_ >= 0) return single_;
    const uint32_t peek = in.Peek(kMaxCodeLength);
    const uint16_t entry = fast_[peek >> (kMaxCodeLength - kFastBits)];
    if (entry != 0) {
      in.Skip(entry >> 11);
      return entry & 0x7FF;
    }
    for (int len = kFastBits + 1; len <= kMaxCodeLength; ++len) {
      const uint32_t code = peek >> (kMaxCodeLength - len);
      if (code - first_[len] < count_[len]) {
        in.Skip(len);
        return sorted_[offset_[len] + code - first_[len]];
      }
    }
    return 0;  // not reached: Build accepts complete codes only
  }

 private:
  static constexpr int kFastBits = 10;
  int single_ = -1;
  std::array<uint32_t, kMaxCodeLength + 1> first_{};
  std::array<uint32_t, kMaxCodeLength + 1> offset_{};
  std::array<uint32_t, kMaxCodeLength + 1> count_{};
  std::array<uint16_t, kLiteralSymbols> sorted_{};
  std::array<uint16_t, 1 << kFastBits> fast_{};  // length << 11 | symbol; 0: longer code
};

// The bytes produced so far, appended to out, which matches copy from.
class Output {
 public:
  Output(std::size_t count, std::vector<uint8_t>& out)
      : out_(out), start_(out.size()), end_(out.size() + count) {}
  // Returns the bytes still to produce.
  std::size_t Left() const { return end_ - out_.size(); }
  void Literal(uint8_t byte) { out_.push_back(byte); }
  // Copies length bytes from distance back (1 = the last byte), at most to
  // the count. Returns false when distance reaches before the first byte
  // or past the window.
  bool Match(std::size_t distance, std::size_t length) {
    const std::size_t at = out_.size();
    if (distance == 0 || distance > at - start_ || distance > kWindowSize) return false;
    length = std::min(length, Left());
    out_.resize(at + length);
    uint8_t* bytes = out_.data();
    // Byte by byte: a match may overlap the bytes it writes.
    for (std::size_t k = 0; k < length; ++k) bytes[at + k] = bytes[at - distance + k];
    return true;
  }

 private:
  std::vector<uint8_t>& out_;
  std::size_t start_;  // where this member's bytes begin in out_
  std::size_t end_;    // where they stop
};

// Reads how many code lengths of an alphabet of symbols entries follow, in
// countBits. A count of 0 is followed by the one symbol the code gives for
// no bits, and code is made of it. Returns the count, 0 when code is made,
// or -1 for a count or symbol outside the alphabet.
int64_t ReadLengthCount(ArjBitReader& in, int symbols, int countBits, PrefixCode& code) {
  const uint32_t n = in.Bits(countBits);
  if (n > static_cast<uint32_t>(symbols)) return -1;
  if (n != 0) return n;
  const uint32_t only = in.Bits(countBits);
  if (only >= static_cast<uint32_t>(symbols)) return -1;
  code.SetSingle(static_cast<uint16_t>(only));
  return 0;
}

// Reads the lengths of a distance or length-code alphabet of symbols
// entries, their count in countBits, into code. After the third length a
// 2-bit run of zero lengths follows when zeroRunAfter3 (it may pass the
// count: the packer skips up to the sixth). Returns false for a count or run
// past the alphabet or lengths that are no prefix code.
bool ReadSmallCode(ArjBitReader& in, int symbols, int countBits, bool zeroRunAfter3,
                   PrefixCode& code) {
  const int64_t n = ReadLengthCount(in, symbols, countBits, code);
  if (n <= 0) return n == 0;
  std::array<uint8_t, kLengthSymbols> lengths{};
  int64_t i = 0;
  while (i < n) {
    // 0-6 in three bits; 7 and more as 7 followed by a one per extra step.
    uint32_t len = in.Peek(3);
    if (len == 7) {
      const uint32_t tail = in.Peek(16);
      for (uint32_t mask = 1u << 12; (tail & mask) != 0 && len <= kMaxCodeLength; mask >>= 1) ++len;
      if (len > kMaxCodeLength) return false;
      in.Skip(static_cast<int>(len) - 3);
    } else {
      in.Skip(3);
    }
    lengths[i++] = static_cast<uint8_t>(len);
    if (zeroRunAfter3 && i == 3) {
      i += in.Bits(2);
      if (i > symbols) return false;
    }
  }
  return code.Build(std::span<const uint8_t>(lengths.data(), symbols));
}

// Reads the literal/length code lengths, themselves coded with lengthCode.
bool ReadLiteralCode(ArjBitReader& in, const PrefixCode& lengthCode, PrefixCode& code) {
  const int64_t n = ReadLengthCount(in, kLiteralSymbols, kLiteralCountBits, code);
  if (n <= 0) return n == 0;
  std::array<uint8_t, kLiteralSymbols> lengths{};
  int64_t i = 0;
  while (i < n) {
    const int c = lengthCode.Decode(in);
    if (c <= 2) {
      // Runs of unused symbols: 1; 3-18 (4 bits); 20-531 (9 bits).
      const uint32_t run = c == 0 ? 1 : c == 1 ? in.Bits(4) + 3 : in.Bits(kLiteralCountBits) + 20;
      i += run;
      if (i > kLiteralSymbols) return false;
    } else {
      lengths[i++] = static_cast<uint8_t>(c - 2);
    }
    if (in.Overrun()) return false;
  }
  return code.Build(lengths);
}

}  // namespace

ArjBitReader::ArjBitReader(ByteSource& source, uint64_t offset, uint64_t length)
    : source_(source), next_(offset), end_(offset + length), length_(length), chunk_(kChunkSize) {}

void ArjBitReader::Refill() {
  while (held_ <= 56) {
    if (chunkPos_ == chunkLen_) {
      chunkPos_ = chunkLen_ = 0;
      if (next_ < end_) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<uint64_t>(kChunkSize, end_ - next_));
        chunkLen_ = source_.ReadAt(next_, std::span<uint8_t>(chunk_.data(), want));
        next_ = chunkLen_ == 0 ? end_ : next_ + chunkLen_;
      }
    }
    const uint64_t byte = chunkPos_ < chunkLen_ ? chunk_[chunkPos_++] : 0;
    window_ |= byte << (56 - held_);
    held_ += 8;
  }
}

uint32_t ArjBitReader::Peek(int count) {
  if (count == 0) return 0;
  if (held_ < count) Refill();
  return static_cast<uint32_t>(window_ >> (64 - count));
}

void ArjBitReader::Skip(int count) {
  if (held_ < count) Refill();
  window_ = count == 0 ? window_ : window_ << count;
  held_ -= count;
  used_ += static_cast<uint64_t>(count);
}

uint32_t ArjBitReader::Bits(int count) {
  const uint32_t value = Peek(count);
  Skip(count);
  return value;
}

/*
 * Methods 1-3. The stream is a series of blocks, bits most significant
 * first:
 *
 *   +----------+------------------+-------------------+-----------------+----------
 *   | 16: n    | length-code lens | literal code lens | distance lens   | n symbols
 *   +----------+------------------+-------------------+-----------------+----------
 *
 * A symbol below 256 is a literal byte; 256 and above a match of symbol-253
 * bytes, followed by a distance symbol d: distance 1 for d = 0, else
 * 2^(d-1) + (d-1 more bits) + 1.
 */
DecodeStatus DecodeArjLzh(ArjBitReader& in, std::size_t count, std::vector<uint8_t>& out) {
  Output output(count, out);
  PrefixCode lengthCode, literalCode, distanceCode;
  uint32_t blockLeft = 0;
  while (output.Left() > 0) {
    if (blockLeft == 0) {
      // A count of 0 means 65536: the symbol count is taken before it is used.
      blockLeft = in.Bits(16);
      if (blockLeft == 0) blockLeft = 1u << 16;
      if (!ReadSmallCode(in, kLengthSymbols, kLengthCountBits, true, lengthCode) ||
          !ReadLiteralCode(in, lengthCode, literalCode) ||
          !ReadSmallCode(in, kDistanceSymbols, kDistanceCountBits, false, distanceCode))
        return DecodeStatus::kDamaged;
    }
    --blockLeft;
    const int symbol = literalCode.Decode(in);
    if (symbol < 256) {
      output.Literal(static_cast<uint8_t>(symbol));
    } else {
      const std::size_t length = static_cast<std::size_t>(symbol - 256 + kMinMatch);
      const int d = distanceCode.Decode(in);
      const std::size_t distance = d == 0 ? 1 : (std::size_t{1} << (d - 1)) + in.Bits(d - 1) + 1;
      if (!output.Match(distance, length)) return DecodeStatus::kDamaged;
    }
    if (in.Overrun()) return DecodeStatus::kDamaged;
  }
  return DecodeStatus::kOk;
}

namespace {

// Returns a method 4 number: a unary prefix of at most (last - first) ones
// ended by a zero, each one adding 2^(first + k), then a field of as many
// bits as the prefix reached.
uint32_t FastNumber(ArjBitReader& in, int first, int last) {
  uint32_t plus = 0;
  int width = first;
  for (; width < last; ++width) {
    if (in.Bits(1) == 0) break;
    plus += 1u << width;
  }
  return plus + in.Bits(width);
}

}  // namespace

/*
 * Method 4, bits most significant first, one item after another:
 *
 *   length number n (0-7 field bits)
 *     n = 0: 8 bits, a literal byte
 *     n > 0: a match of n + 2 bytes, distance number p (9-13 field bits),
 *            distance p + 1
 */
DecodeStatus DecodeArjFastest(ArjBitReader& in, std::size_t count, std::vector<uint8_t>& out) {
  Output output(count, out);
  while (output.Left() > 0) {
    const uint32_t n = FastNumber(in, kFastLengthFirst, kFastLengthLast);
    if (n == 0) {
      output.Literal(static_cast<uint8_t>(in.Bits(8)));
    } else {
      const uint32_t p = FastNumber(in, kFastDistanceFirst, kFastDistanceLast);
      if (!output.Match(std::size_t{p} + 1, std::size_t{n} - 1 + kMinMatch))
        return DecodeStatus::kDamaged;
    }
    if (in.Overrun()) return DecodeStatus::kDamaged;
  }
  return DecodeStatus::kOk;
}

}  // namespace areaxfer
