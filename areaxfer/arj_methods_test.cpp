// ARJ's compressed methods on bit streams written by hand: the smallest
// valid ones, every table and match fault a hostile upload can hold, and a
// stream whose symbols take no bits at all, which must stop at the cap.
#include "areaxfer/arj_methods.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/arj_decoder.h"

namespace areaxfer {
namespace {

// Writes bits most significant first.
class BitWriter {
 public:
  BitWriter& Put(uint32_t value, int count) {
    for (int k = count - 1; k >= 0; --k) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((value >> k) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::size_t used_ = 0;
};

// A method 1-3 block whose three codes are each a single symbol (no bits a
// symbol): blockSize symbols of literal/length symbol c, distance symbol d.
void SingleSymbolBlock(BitWriter& w, uint32_t blockSize, uint32_t c, uint32_t d) {
  w.Put(blockSize, 16).Put(0, 5).Put(0, 5).Put(0, 9).Put(c, 9).Put(0, 5).Put(d, 5);
}

struct Decoded {
  DecodeStatus status;
  std::string text;
};

// Decodes stream as a member of method with the given size and the CRC of
// expected (any CRC when expected is empty and size is not 0).
Decoded Decode(const std::vector<uint8_t>& stream, uint32_t method, uint64_t size,
               const std::string& expected, std::size_t limit = SIZE_MAX) {
  MemorySource source(stream);
  ArchiveMember member;
  member.method = method;
  member.packedSize = stream.size();
  member.size = size;
  member.checksum =
      Crc32(std::span(reinterpret_cast<const uint8_t*>(expected.data()), expected.size()));
  std::vector<uint8_t> out;
  const DecodeStatus status = DecodeArjMember(source, member, limit, out);
  return {status, std::string(out.begin(), out.end())};
}

TEST(ArjLzhTest, SmallestStreams) {
  // One literal, then a match of 3 at distance 1; a match of 256 reaching
  // over bytes it writes itself; and a match cut at the member's size.
  BitWriter aaaa;
  SingleSymbolBlock(aaaa, 1, 'A', 0);
  SingleSymbolBlock(aaaa, 1, 256, 0);
  BitWriter long256;
  SingleSymbolBlock(long256, 2, 'z', 0);
  SingleSymbolBlock(long256, 1, 509, 0);
  // Distance symbol 2 is 2^1 + 1 more bit + 1: distance 3 with the bit 0.
  BitWriter distance3;
  SingleSymbolBlock(distance3, 1, 'a', 0);
  SingleSymbolBlock(distance3, 1, 'b', 0);
  SingleSymbolBlock(distance3, 1, 'c', 0);
  SingleSymbolBlock(distance3, 1, 256, 2);
  distance3.Put(0, 1);
  struct Case {
    const char* what;
    const BitWriter& stream;
    uint64_t size;
    std::string expected;
  } cases[] = {
      {"literal and match", aaaa, 4, "AAAA"},
      {"match cut at the size", aaaa, 2, "AA"},
      {"longest match", long256, 258, std::string(258, 'z')},
      {"distance with extra bits", distance3, 6, "abcabc"},
      {"nothing to decode", aaaa, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(c.stream.bytes(), 1, c.size, c.expected);
    EXPECT_EQ(d.status, DecodeStatus::kOk);
    EXPECT_EQ(d.text, c.expected);
  }
}

TEST(ArjLzhTest, DamagedStreams) {
  struct Case {
    const char* what;
    BitWriter stream;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what) -> BitWriter& {
    return cases.emplace_back(Case{what, {}}).stream;
  };
  // The length code: count and single symbol past its 19 symbols.
  add("length-code count 20").Put(1, 16).Put(20, 5);
  add("length-code single symbol 19").Put(1, 16).Put(0, 5).Put(19, 5);
  // Lengths 1, 1, 1 claim more codes than exist; 1 alone leaves some out.
  add("oversubscribed length code").Put(1, 16).Put(3, 5).Put(1, 3).Put(1, 3).Put(1, 3).Put(0, 2);
  add("incomplete length code").Put(1, 16).Put(1, 5).Put(1, 3);
  // 7 followed by ten ones: a code length of 17.
  add("code length 17").Put(1, 16).Put(1, 5).Put(7, 3).Put(0x3FF, 10).Put(0, 1);
  add("length code of no symbols").Put(1, 16).Put(3, 5).Put(0, 3).Put(0, 3).Put(0, 3).Put(0, 2);
  add("literal count 511").Put(1, 16).Put(0, 5).Put(3, 5).Put(511, 9);
  add("literal single symbol 510").Put(1, 16).Put(0, 5).Put(3, 5).Put(0, 9).Put(510, 9);
  // Length-code symbol 2: a run of 20 + 9 bits of unused literals.
  add("literal zero run past 510")
      .Put(1, 16)
      .Put(0, 5)
      .Put(2, 5)
      .Put(510, 9)
      .Put(511, 9)
      .Put(0, 5)
      .Put(0, 5);
  add("distance count 18").Put(1, 16).Put(0, 5).Put(3, 5).Put(0, 9).Put('a', 9).Put(18, 5);
  add("distance single symbol 17")
      .Put(1, 16)
      .Put(0, 5)
      .Put(3, 5)
      .Put(0, 9)
      .Put('a', 9)
      .Put(0, 5)
      .Put(17, 5);
  SingleSymbolBlock(add("match before the first byte"), 1, 256, 0);
  BitWriter& far = add("distance past the bytes produced");
  SingleSymbolBlock(far, 2, 'q', 0);
  SingleSymbolBlock(far, 1, 256, 2);
  far.Put(1, 1);  // distance 4 after 2 bytes
  BitWriter& cut = add("stream ends early");
  SingleSymbolBlock(cut, 1, 'q', 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 10 bytes wanted: every stream above fails before them.
    const Decoded d = Decode(c.stream.bytes(), 1, 10, "");
    EXPECT_EQ(d.status, DecodeStatus::kDamaged);
    EXPECT_LE(d.text.size(), 10u);
  }
}

// Symbols of no bits make 256 bytes each out of nothing: a member that
// claims 4 GiB stops at the cap, or at the limit, and a damaged stream past
// the cap's reach is never looked at.
TEST(ArjLzhTest, ZeroBitSymbolsStopAtTheCap) {
  BitWriter w;
  SingleSymbolBlock(w, 1, 'A', 0);
  for (int block = 0; block < 5; ++block) SingleSymbolBlock(w, 0, 509, 0);  // 0: 65536 symbols
  const Decoded capped = Decode(w.bytes(), 1, 0xFFFFFFFF, "");
  EXPECT_EQ(capped.status, DecodeStatus::kOk);
  EXPECT_EQ(capped.text.size(), kArjMaxOutput);
  EXPECT_EQ(capped.text.find_first_not_of('A'), std::string::npos);
  const Decoded limited = Decode(w.bytes(), 1, 0xFFFFFFFF, "", 2048);
  EXPECT_EQ(limited.status, DecodeStatus::kOk);
  EXPECT_EQ(limited.text, std::string(2048, 'A'));
  // Three such blocks end under the cap: a 4 GiB member is damaged there,
  // and whole up to a limit before it.
  BitWriter three;
  SingleSymbolBlock(three, 1, 'A', 0);
  for (int block = 0; block < 3; ++block) SingleSymbolBlock(three, 0, 509, 0);
  EXPECT_EQ(Decode(three.bytes(), 1, 0xFFFFFFFF, "").status, DecodeStatus::kDamaged);
  const Decoded upToLimit = Decode(three.bytes(), 1, 0xFFFFFFFF, "", 48 << 20);
  EXPECT_EQ(upToLimit.status, DecodeStatus::kOk);
  EXPECT_EQ(upToLimit.text.size(), std::size_t{48} << 20);
}

// Method 4: a length number (unary prefix over 0-7 field bits; 0 = literal)
// and a distance number (prefix over 9-13 field bits).
TEST(ArjFastestTest, Streams) {
  struct Case {
    const char* what;
    BitWriter stream;
    uint64_t size;
    std::string expected;
    DecodeStatus status;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, uint64_t size, std::string expected,
                 DecodeStatus status) -> BitWriter& {
    return cases.emplace_back(Case{what, {}, size, std::move(expected), status}).stream;
  };
  // Literal x; length number 1 ("1", "0", field "0"): 3 bytes; distance 1.
  add("literal and match", 4, "xxxx", DecodeStatus::kOk)
      .Put(0, 1)
      .Put('x', 8)
      .Put(0b100, 3)
      .Put(0, 1)
      .Put(0, 9);
  // Length number 7 + 127 = 254 (all seven ones, 7 field bits of ones):
  // 256 bytes; distance number 1 + field: distance 2.
  std::string alternating;
  for (int k = 0; k < 258; ++k) alternating += k % 2 ? 'b' : 'a';
  add("longest match", 258, alternating, DecodeStatus::kOk)
      .Put(0, 1)
      .Put('a', 8)
      .Put(0, 1)
      .Put('b', 8)
      .Put(0x7F, 7)
      .Put(0x7F, 7)
      .Put(0, 1)
      .Put(1, 9);
  add("match first", 3, "", DecodeStatus::kDamaged).Put(0b100, 3).Put(0, 1).Put(0, 9);
  // Distance number with all four prefix ones: 512+1024+2048+4096 + 13 bits.
  add("farthest distance before the first byte", 5, "", DecodeStatus::kDamaged)
      .Put(0, 1)
      .Put('x', 8)
      .Put(0b100, 3)
      .Put(0xF, 4)
      .Put(0x1FFF, 13);
  add("stream ends early", 5, "", DecodeStatus::kDamaged).Put(0, 1).Put('x', 8);
  add("all ones", 5, "", DecodeStatus::kDamaged).Put(0xFFFFFFFF, 32);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(c.stream.bytes(), 4, c.size, c.expected);
    EXPECT_EQ(d.status, c.status);
    if (c.status == DecodeStatus::kOk) {
      EXPECT_EQ(d.text, c.expected);
    }
  }
}

// The bit reader stays inside its range and says when it was asked for more.
TEST(ArjBitReaderTest, RangeAndOverrun) {
  const std::vector<uint8_t> bytes = {0xFF, 0xA5, 0x3C, 0xFF};
  MemorySource source(bytes);
  ArjBitReader in(source, 1, 2);  // 0xA5 0x3C only
  EXPECT_EQ(in.Peek(4), 0xAu);
  EXPECT_EQ(in.Bits(12), 0xA53u);
  EXPECT_FALSE(in.Overrun());
  EXPECT_EQ(in.Bits(4), 0xCu);
  EXPECT_FALSE(in.Overrun());
  EXPECT_EQ(in.Bits(16), 0u);  // zeros past the range, not the 0xFF after it
  EXPECT_TRUE(in.Overrun());
}

}  // namespace
}  // namespace areaxfer
