#include "areaxfer/zip_implode.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

using Bytes = std::vector<uint8_t>;
using platform::testing::ProcessResult;
using platform::testing::TempDir;

constexpr std::size_t kDizLimit = 2048;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();
constexpr uint32_t kBothFlags = kImplodeFlagWindow8K | kImplodeFlagLiteralTree;

const std::string kArchiveFolders[] = {
    SYSMIG_SOURCE_DIR "/testdata/realdata/archives/",
    SYSMIG_SOURCE_DIR "/testdata/realdata/old-archives/",
};

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string ToText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

uint32_t Get16(const Bytes& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }

uint32_t Get32(const Bytes& bytes, std::size_t at) {
  return Get16(bytes, at) | (Get16(bytes, at + 2) << 16);
}

void Put16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// The members of a ZIP as its local headers give them, one after another
// from the start (the real archives have no data descriptors).
std::vector<ArchiveMember> WalkLocalHeaders(const Bytes& zip) {
  std::vector<ArchiveMember> members;
  std::size_t at = 0;
  while (at + 30 <= zip.size() && Get32(zip, at) == 0x04034b50) {
    ArchiveMember member;
    member.flags = Get16(zip, at + 6);
    member.method = Get16(zip, at + 8);
    member.checksum = Get32(zip, at + 14);
    member.packedSize = Get32(zip, at + 18);
    member.size = Get32(zip, at + 22);
    const std::size_t nameLength = Get16(zip, at + 26);
    const std::size_t extraLength = Get16(zip, at + 28);
    member.name.assign(zip.begin() + at + 30, zip.begin() + at + 30 + nameLength);
    member.dataOffset = at + 30 + nameLength + extraLength;
    at = member.dataOffset + member.packedSize;
    members.push_back(member);
  }
  return members;
}

// The sorted ZIP archives (by their signature) of both real archive folders.
std::vector<std::string> RealZipArchives() {
  std::vector<std::string> paths;
  for (const std::string& folder : kArchiveFolders) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    while (const dirent* entry = readdir(dir)) {
      const std::string path = folder + entry->d_name;
      if (platform::testing::ReadHostFile(path).rfind("PK\x03\x04", 0) == 0) paths.push_back(path);
    }
    closedir(dir);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// unzip's extraction of one member to standard output.
ProcessResult UnzipMember(const std::string& archivePath, const std::string& name) {
  std::string pattern;  // the name as a wildcard pattern that matches only it
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[') {
      pattern += std::string("[") + c + "]";
    } else {
      pattern += c;
    }
  }
  return platform::testing::RunProcess(archive_fixture::HostProgramPath("unzip"),
                                       {"-p", archivePath, pattern});
}

// Decodes member of archive with limit; the status and the bytes.
std::pair<DecodeStatus, Bytes> Decode(const Bytes& archive, const ArchiveMember& member,
                                      std::size_t limit) {
  MemorySource source(archive);
  Bytes out = {0xEE};  // must be cleared
  const DecodeStatus status = DecodeImplodedMember(source, member, limit, out);
  return {status, out};
}

// ---------------------------------------------------------------------------
// A small Implode encoder, written from the format's description, for the
// modes the real archives lack and for streams shaped to test one thing.

// One step of the stream: a literal byte, or a copy of length bytes from
// distance bytes back.
struct Token {
  uint8_t literal = 0;
  uint32_t distance = 0;  // 0: a literal
  uint32_t length = 0;
};

// Bits least significant first; codes most significant bit first.
class BitWriter {
 public:
  void Raw(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
  }
  void Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  Bytes Finish() {
    if (used_ > 0) bytes_.push_back(current_);
    used_ = 0;
    return bytes_;
  }

 private:
  void Bit(uint32_t bit) {
    current_ = static_cast<uint8_t>(current_ | (bit << used_));
    if (++used_ == 8) {
      bytes_.push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  Bytes bytes_;
  uint8_t current_ = 0;
  int used_ = 0;
};

// Huffman bit lengths (1..16, filling the code space) for the counts, every
// symbol counted at least once.
std::vector<int> CodeLengths(std::vector<uint64_t> counts) {
  for (;;) {
    using Node = std::pair<uint64_t, std::vector<std::size_t>>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
    for (std::size_t s = 0; s < counts.size(); ++s)
      queue.push({std::max<uint64_t>(counts[s], 1), {s}});
    std::vector<int> lengths(counts.size(), 0);
    while (queue.size() > 1) {
      Node a = queue.top();
      queue.pop();
      Node b = queue.top();
      queue.pop();
      for (std::size_t s : a.second) ++lengths[s];
      for (std::size_t s : b.second) ++lengths[s];
      a.second.insert(a.second.end(), b.second.begin(), b.second.end());
      queue.push({a.first + b.first, a.second});
    }
    if (*std::max_element(lengths.begin(), lengths.end()) <= 16) return lengths;
    for (uint64_t& count : counts) count = count / 2 + 1;  // flatter until it fits
  }
}

// The codes of the lengths, handed out as the format describes: the lengths
// sorted ascending (ties in symbol order), then from the last entry back each
// gets the running code, which grows by 2^(16 - length) of the entry before.
std::vector<uint32_t> ShannonFanoCodes(const std::vector<int>& lengths) {
  std::vector<std::size_t> order(lengths.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return lengths[a] < lengths[b]; });
  std::vector<uint32_t> codes(lengths.size());
  uint32_t code = 0, increment = 0;
  int lastLength = 0;
  for (std::size_t i = order.size(); i-- > 0;) {
    code += increment;
    if (lengths[order[i]] != lastLength) {
      lastLength = lengths[order[i]];
      increment = uint32_t{1} << (16 - lastLength);
    }
    codes[order[i]] = (code & 0xFFFF) >> (16 - lastLength);
  }
  return codes;
}

// The stored form of a tree: runs of up to 16 equal lengths.
Bytes StoredTree(const std::vector<int>& lengths) {
  Bytes out = {0};  // the number of runs - 1, set at the end
  for (std::size_t i = 0; i < lengths.size();) {
    std::size_t n = 1;
    while (n < 16 && i + n < lengths.size() && lengths[i + n] == lengths[i]) ++n;
    out.push_back(static_cast<uint8_t>(((n - 1) << 4) | (lengths[i] - 1)));
    i += n;
  }
  out[0] = static_cast<uint8_t>(out.size() - 2);
  return out;
}

uint32_t MinimumLength(uint32_t flags) { return (flags & kImplodeFlagLiteralTree) ? 3 : 2; }
int LowDistanceBits(uint32_t flags) { return (flags & kImplodeFlagWindow8K) ? 7 : 6; }

// Greedy matches (longest, nearest first) within the window of flags.
std::vector<Token> Tokenize(const Bytes& data, uint32_t flags) {
  const std::size_t window = std::size_t{64} << LowDistanceBits(flags);
  const std::size_t minimum = MinimumLength(flags);
  const std::size_t maximum = minimum + 63 + 255;
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < data.size();) {
    std::size_t bestLength = 0, bestDistance = 0;
    for (std::size_t d = 1; d <= std::min(i, window); ++d) {
      std::size_t n = 0;
      while (n < maximum && i + n < data.size() && data[i + n] == data[i + n - d]) ++n;
      if (n > bestLength) bestLength = n, bestDistance = d;
    }
    if (bestLength >= minimum) {
      tokens.push_back({0, static_cast<uint32_t>(bestDistance), static_cast<uint32_t>(bestLength)});
      i += bestLength;
    } else {
      tokens.push_back({data[i], 0, 0});
      ++i;
    }
  }
  return tokens;
}

// The packed data of tokens in the mode of flags: the trees, made for the
// tokens' own symbol counts, then the stream.
Bytes Implode(const std::vector<Token>& tokens, uint32_t flags) {
  const bool literalTree = (flags & kImplodeFlagLiteralTree) != 0;
  const int lowBits = LowDistanceBits(flags);
  std::vector<uint64_t> literalCounts(256), lengthCounts(64), distanceCounts(64);
  auto lengthSymbol = [&](const Token& t) {
    return std::min<uint32_t>(t.length - MinimumLength(flags), 63);
  };
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      ++literalCounts[t.literal];
    } else {
      ++lengthCounts[lengthSymbol(t)];
      ++distanceCounts[(t.distance - 1) >> lowBits];
    }
  }
  const std::vector<int> literalLengths = CodeLengths(literalCounts);
  const std::vector<int> lengthLengths = CodeLengths(lengthCounts);
  const std::vector<int> distanceLengths = CodeLengths(distanceCounts);
  const std::vector<uint32_t> literalCodes = ShannonFanoCodes(literalLengths);
  const std::vector<uint32_t> lengthCodes = ShannonFanoCodes(lengthLengths);
  const std::vector<uint32_t> distanceCodes = ShannonFanoCodes(distanceLengths);

  Bytes out;
  if (literalTree) out = StoredTree(literalLengths);
  for (const Bytes& tree : {StoredTree(lengthLengths), StoredTree(distanceLengths)}) {
    out.insert(out.end(), tree.begin(), tree.end());
  }
  BitWriter bits;
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      bits.Raw(1, 1);
      if (literalTree) {
        bits.Code(literalCodes[t.literal], literalLengths[t.literal]);
      } else {
        bits.Raw(t.literal, 8);
      }
      continue;
    }
    const uint32_t d = t.distance - 1;
    const uint32_t high = d >> lowBits;
    const uint32_t symbol = lengthSymbol(t);
    bits.Raw(0, 1);
    bits.Raw(d & ((1u << lowBits) - 1), lowBits);
    bits.Code(distanceCodes[high], distanceLengths[high]);
    bits.Code(lengthCodes[symbol], lengthLengths[symbol]);
    if (symbol == 63) bits.Raw(t.length - MinimumLength(flags) - 63, 8);
  }
  const Bytes stream = bits.Finish();
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

// What tokens give: a copy from before the start gives zeros.
Bytes Expand(const std::vector<Token>& tokens) {
  Bytes out;
  for (const Token& t : tokens) {
    if (t.distance == 0) {
      out.push_back(t.literal);
      continue;
    }
    for (uint32_t i = 0; i < t.length; ++i) {
      out.push_back(out.size() >= t.distance ? out[out.size() - t.distance] : 0);
    }
  }
  return out;
}

// A one-member ZIP "DATA.BIN" of the packed bytes; its member's fields.
struct BuiltZip {
  Bytes bytes;
  ArchiveMember member;
};

BuiltZip ImplodedZip(const Bytes& packed, const Bytes& original, uint32_t flags) {
  const std::string name = "DATA.BIN";
  const uint32_t crc = Crc32(original);
  auto fields = [&](Bytes& out) {
    Put16(out, 10);  // version needed
    Put16(out, flags);
    Put16(out, kImplodeMethod);
    Put16(out, 0x6000);  // 12:00
    Put16(out, 0x2121);  // 1996-09-01
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(packed.size()));
    Put32(out, static_cast<uint32_t>(original.size()));
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 0);  // extra length
  };
  BuiltZip zip;
  Bytes& out = zip.bytes;
  Put32(out, 0x04034b50);
  fields(out);
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), packed.begin(), packed.end());
  const uint32_t central = static_cast<uint32_t>(out.size());
  Put32(out, 0x02014b50);
  Put16(out, 10);  // made by
  fields(out);
  Put16(out, 0);  // comment length
  Put16(out, 0);  // disk
  Put16(out, 0);  // internal attributes
  Put32(out, 0);  // external attributes
  Put32(out, 0);  // local header offset
  out.insert(out.end(), name.begin(), name.end());
  const uint32_t centralSize = static_cast<uint32_t>(out.size()) - central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  Put32(out, centralSize);
  Put32(out, central);
  Put16(out, 0);
  zip.member = WalkLocalHeaders(zip.bytes).at(0);
  return zip;
}

BuiltZip ImplodedZip(const std::vector<Token>& tokens, uint32_t flags) {
  return ImplodedZip(Implode(tokens, flags), Expand(tokens), flags);
}

// Text with repeats near and far, a long run and some binary.
Bytes SampleData(std::size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ",    "file ", "board ", "sysop ", "upload ",
                                       "PCBoard", "\r\n",  "VBBS ",  "Z80 ",   "door "};
  Bytes out;
  uint32_t state = seed;
  auto next = [&] { return state = state * 1103515245u + 12345u, state >> 16; };
  while (out.size() < size) {
    const uint32_t pick = next() % 40;
    if (pick < 30) {
      const std::string word = kWords[pick % 10];
      out.insert(out.end(), word.begin(), word.end());
    } else if (pick < 37) {
      out.push_back(static_cast<uint8_t>(next()));
    } else if (pick < 39 && out.size() > 6000) {
      const std::size_t from = out.size() - 6000 + next() % 200;  // beyond a 4 KB window
      for (std::size_t i = 0; i < 40; ++i) out.push_back(out[from + i]);
    } else {
      out.insert(out.end(), 300 + next() % 400, static_cast<uint8_t>('='));
    }
  }
  out.resize(size);
  return out;
}

// Bytes of no pattern (hardly compressible).
Bytes NoiseBytes(std::size_t size, uint32_t seed) {
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>((seed = seed * 69069u + 1) >> 24);
  return out;
}

bool UnzipInstalled() { return archive_fixture::HostProgramInstalled("unzip"); }

// Checks that unzip extracts expected from the built ZIP, and the decoder
// gives it whole and its first 2048 bytes when cut there.
void ExpectUnzipAndDecoderGive(const BuiltZip& zip, const Bytes& expected) {
  TempDir dir;
  platform::testing::WriteHostFile(dir / "T.ZIP", ToText(zip.bytes));
  const ProcessResult host = UnzipMember(dir / "T.ZIP", zip.member.name);
  ASSERT_EQ(host.status, 0) << host.err;
  ASSERT_EQ(ToBytes(host.out), expected);
  const auto [wholeStatus, whole] = Decode(zip.bytes, zip.member, kNoLimit);
  EXPECT_EQ(wholeStatus, DecodeStatus::kOk);
  EXPECT_EQ(whole, expected);
  const auto [cutStatus, cut] = Decode(zip.bytes, zip.member, kDizLimit);
  EXPECT_EQ(cutStatus, DecodeStatus::kOk);
  EXPECT_EQ(cut, Bytes(expected.begin(), expected.begin() + std::min(kDizLimit, expected.size())));
}

// ---------------------------------------------------------------------------

// Every Imploded member of the real ZIPs, cut at 2048 bytes and whole, is
// byte for byte what unzip extracts.
TEST(ZipImplodeRealTest, EveryImplodedMemberMatchesUnzip) {
  if (!UnzipInstalled()) GTEST_SKIP() << "unzip is not installed";
  std::map<uint32_t, int> modes;  // members by window and tree bits
  int total = 0;
  for (const std::string& path : RealZipArchives()) {
    const Bytes archive = ToBytes(platform::testing::ReadHostFile(path));
    int imploded = 0, matched = 0;
    for (const ArchiveMember& member : WalkLocalHeaders(archive)) {
      if (member.method != kImplodeMethod) continue;
      ++imploded;
      ++modes[member.flags & kBothFlags];
      SCOPED_TRACE(BaseName(path) + ": " + member.name);
      const ProcessResult host = UnzipMember(path, member.name);
      ASSERT_EQ(host.status, 0) << host.err;
      const Bytes expected = ToBytes(host.out);
      ASSERT_EQ(expected.size(), member.size);
      const auto [cutStatus, cut] = Decode(archive, member, kDizLimit);
      EXPECT_EQ(cutStatus, DecodeStatus::kOk);
      EXPECT_EQ(cut,
                Bytes(expected.begin(), expected.begin() + std::min(kDizLimit, expected.size())));
      const auto [wholeStatus, whole] = Decode(archive, member, kNoLimit);
      EXPECT_EQ(wholeStatus, DecodeStatus::kOk);
      EXPECT_EQ(whole, expected);
      if (cutStatus == DecodeStatus::kOk && wholeStatus == DecodeStatus::kOk && whole == expected) {
        ++matched;
      }
    }
    if (imploded > 0) {
      std::cout << BaseName(path) << ": " << matched << " of " << imploded
                << " Imploded members match unzip\n";
    }
    EXPECT_EQ(matched, imploded) << path;
    total += imploded;
  }
  for (const auto& [mode, count] : modes) {
    std::cout << ((mode & kImplodeFlagWindow8K) ? "8 KB" : "4 KB") << " window, "
              << ((mode & kImplodeFlagLiteralTree) ? "3" : "2") << " trees: " << count
              << " members\n";
  }
  EXPECT_GT(total, 100);
}

// A real member damaged in a copy fails in unzip and in the decoder alike.
TEST(ZipImplodeRealTest, DamagedCopiesFailInUnzipToo) {
  if (!UnzipInstalled()) GTEST_SKIP() << "unzip is not installed";
  struct Case {
    const char* what;
    const char* archive;
    int member;
    std::size_t dataByte;  // flipped when not 0: its offset in the packed bytes
    uint32_t crcChange;
  };
  const Case cases[] = {
      {"stream byte, 4 KB, 2 trees", "archives/ARCH11.ZIP", 1, 300, 0},
      {"stream byte, 8 KB, 3 trees", "archives/ZN3MSGS.ZIP", 1, 2000, 0},
      {"stored CRC, 4 KB, 2 trees", "archives/ARCH11.ZIP", 2, 0, 0x80000000u},
      {"stored CRC, 8 KB, 3 trees", "old-archives/BEEHIVE_TEXT_BEENEW.ZIP", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes archive = ToBytes(platform::testing::ReadHostFile(
        SYSMIG_SOURCE_DIR "/testdata/realdata/" + std::string(c.archive)));
    std::vector<ArchiveMember> members = WalkLocalHeaders(archive);
    ASSERT_GT(members.size(), static_cast<std::size_t>(c.member));
    ArchiveMember member = members[c.member];
    ASSERT_EQ(member.method, kImplodeMethod);
    if (c.dataByte != 0) {
      ASSERT_LT(c.dataByte, member.packedSize);
      archive[member.dataOffset + c.dataByte] ^= 0x5A;
    }
    // The CRC in the local header, the central directory and the member.
    member.checksum ^= c.crcChange;
    for (std::size_t at = 0; at + 46 <= archive.size(); ++at) {
      const uint32_t signature = Get32(archive, at);
      const std::size_t name = signature == 0x04034b50 ? 30 : 46, crc = name == 30 ? 14 : 16;
      if ((signature != 0x04034b50 && signature != 0x02014b50) ||
          ToText(Bytes(archive.begin() + at + name,
                       archive.begin() + at + name + member.name.size())) != member.name) {
        continue;
      }
      const uint32_t value = Get32(archive, at + crc) ^ c.crcChange;
      for (int i = 0; i < 4; ++i) archive[at + crc + i] = static_cast<uint8_t>(value >> (8 * i));
    }
    TempDir dir;
    platform::testing::WriteHostFile(dir / "D.ZIP", ToText(archive));
    EXPECT_NE(UnzipMember(dir / "D.ZIP", member.name).status, 0);
    EXPECT_EQ(Decode(archive, member, kNoLimit).first, DecodeStatus::kDamaged);
  }
}

// The two modes the real archives lack (4 KB with three trees, 8 KB with
// two), and the two they have, from the test's encoder: unzip and the
// decoder agree on the data, whole and cut at 2048 bytes.
TEST(ZipImplodeEncodedTest, EveryModeMatchesUnzip) {
  if (!UnzipInstalled()) GTEST_SKIP() << "unzip is not installed";
  const Bytes data = SampleData(14000, 7);
  for (uint32_t flags : {0u, kImplodeFlagWindow8K, kImplodeFlagLiteralTree, kBothFlags}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    const BuiltZip zip = ImplodedZip(Implode(Tokenize(data, flags), flags), data, flags);
    ASSERT_LT(zip.member.packedSize, data.size());
    ExpectUnzipAndDecoderGive(zip, data);
  }
}

// Copies from before the start of the output give zeros, as in unzip; the
// longest copy (raw length byte 255), a copy overlapping itself, and the
// farthest distance of each window.
TEST(ZipImplodeEncodedTest, EdgeCopiesMatchUnzip) {
  if (!UnzipInstalled()) GTEST_SKIP() << "unzip is not installed";
  const Bytes filler = SampleData(8200, 3);
  for (uint32_t flags : {0u, kImplodeFlagWindow8K, kImplodeFlagLiteralTree, kBothFlags}) {
    SCOPED_TRACE("flags " + std::to_string(flags));
    const uint32_t window = 64u << LowDistanceBits(flags);
    const uint32_t longest = MinimumLength(flags) + 63 + 255;
    std::vector<Token> tokens = {{0, 30, 10}};  // all before the start
    for (uint8_t c : {'A', 'B', 'C'}) tokens.push_back({c, 0, 0});
    tokens.push_back({0, 8, 12});  // half before the start
    tokens.push_back({0, 1, longest});
    tokens.push_back({0, 3, MinimumLength(flags) + 63});  // length symbol 63, extra 0
    for (std::size_t i = 0; i < window; ++i) tokens.push_back({filler[i], 0, 0});
    tokens.push_back({0, window, MinimumLength(flags)});
    tokens.push_back({0, window - 1, MinimumLength(flags) + 62});
    const BuiltZip zip = ImplodedZip(tokens, flags);
    const Bytes expected = Expand(tokens);
    ASSERT_EQ(Bytes(expected.begin(), expected.begin() + 10), Bytes(10, 0));
    ExpectUnzipAndDecoderGive(zip, expected);
  }
}

// The limit cuts the output anywhere, also inside a copy; the CRC is checked
// only when the member is decoded whole.
TEST(ZipImplodeLimitTest, StopsAtTheLimitAndChecksTheCrcOnlyWhole) {
  const Bytes data = SampleData(3000, 11);
  for (uint32_t flags : {0u, kBothFlags}) {
    const std::vector<Token> tokens = Tokenize(data, flags);
    BuiltZip good = ImplodedZip(tokens, flags);
    BuiltZip bad = good;
    bad.member.checksum ^= 1;
    struct Case {
      std::size_t limit;
      DecodeStatus good, bad;
    };
    const Case cases[] = {
        {0, DecodeStatus::kOk, DecodeStatus::kOk},
        {1, DecodeStatus::kOk, DecodeStatus::kOk},
        {data.size() / 2, DecodeStatus::kOk, DecodeStatus::kOk},
        {data.size() - 1, DecodeStatus::kOk, DecodeStatus::kOk},
        {data.size(), DecodeStatus::kOk, DecodeStatus::kDamaged},
        {data.size() + 1, DecodeStatus::kOk, DecodeStatus::kDamaged},
        {kNoLimit, DecodeStatus::kOk, DecodeStatus::kDamaged},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", limit " + std::to_string(c.limit));
      const Bytes expected(data.begin(), data.begin() + std::min(c.limit, data.size()));
      const auto [goodStatus, goodOut] = Decode(good.bytes, good.member, c.limit);
      EXPECT_EQ(goodStatus, c.good);
      EXPECT_EQ(goodOut, expected);
      EXPECT_EQ(Decode(bad.bytes, bad.member, c.limit).first, c.bad);
    }
    // Every cut inside the copies of the stream, near the start.
    for (std::size_t limit = 0; limit < 600; ++limit) {
      const auto [status, out] = Decode(good.bytes, good.member, limit);
      ASSERT_EQ(status, DecodeStatus::kOk) << limit;
      ASSERT_EQ(out, Bytes(data.begin(), data.begin() + limit)) << limit;
    }
  }
}

// A member that claims 4 GiB and whose stream gives them (long copies) stops
// at the fixed cap with no limit; an empty member is whole at once.
TEST(ZipImplodeLimitTest, OutputStopsAtTheCap) {
  std::vector<Token> tokens = {{'x', 0, 0}};
  const uint32_t longest = 2 + 63 + 255;
  tokens.insert(tokens.end(), kImplodeOutputCap / longest + 10, Token{0, 1, longest});
  BuiltZip zip = ImplodedZip(tokens, 0);
  zip.member.size = 0xFFFFFFFFu;
  EXPECT_LT(zip.member.packedSize, std::size_t{1} << 20);
  const auto [status, out] = Decode(zip.bytes, zip.member, kNoLimit);
  EXPECT_EQ(status, DecodeStatus::kOk);
  EXPECT_EQ(out.size(), kImplodeOutputCap);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 'x'; }));

  ArchiveMember empty = zip.member;
  empty.size = 0;
  empty.checksum = 0;
  empty.packedSize = 0;
  EXPECT_EQ(Decode(zip.bytes, empty, kNoLimit), std::make_pair(DecodeStatus::kOk, Bytes{}));
  empty.checksum = 1;
  EXPECT_EQ(Decode(zip.bytes, empty, kNoLimit).first, DecodeStatus::kDamaged);
}

// Encrypted members and other methods are not decoded.
TEST(ZipImplodeTest, EncryptedOrOtherMethodIsUnsupported) {
  const BuiltZip zip = ImplodedZip(Tokenize(ToBytes("hello hello hello"), 0), 0);
  ArchiveMember encrypted = zip.member;
  encrypted.flags |= kImplodeFlagEncrypted;
  ArchiveMember shrunk = zip.member;
  shrunk.method = 1;
  for (const ArchiveMember& member : {encrypted, shrunk}) {
    const auto [status, out] = Decode(zip.bytes, member, kNoLimit);
    EXPECT_EQ(status, DecodeStatus::kUnsupported);
    EXPECT_TRUE(out.empty());
  }
}

// Stored trees that cannot be right are damaged: too many or too few bit
// lengths, a code space over- or underfull, or the trees cut off. The
// decodes stop after one byte, before any CRC could tell.
TEST(ZipImplodeHostileTest, BadTreesAreDamaged) {
  const Bytes good = StoredTree(std::vector<int>(64, 6));
  const Bytes stream(64, 0x55);  // what is read next when a bad tree passed
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  struct Case {
    const char* what;
    Bytes tree;
  };
  const Case cases[] = {
      {"65 lengths", {4, 0xF5, 0xF5, 0xF5, 0xF5, 0x05}},
      {"80 lengths", {4, 0xF5, 0xF5, 0xF5, 0xF5, 0xF5}},
      {"63 lengths", {3, 0xF5, 0xF5, 0xF5, 0xE5}},
      {"32 lengths filling the code space", {1, 0xF4, 0xF4}},
      {"overfull: 64 of length 5", {3, 0xF4, 0xF4, 0xF4, 0xF4}},
      {"underfull: 64 of length 7", {3, 0xF6, 0xF6, 0xF6, 0xF6}},
      {"overfull: one of length 1, 63 of 6", {4, 0x00, 0xF5, 0xF5, 0xF5, 0xE5}},
      {"underfull: one of length 7, 63 of 6", {4, 0x06, 0xF5, 0xF5, 0xF5, 0xE5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Bytes& packed : {join({c.tree, good, stream}), join({good, c.tree, stream})}) {
      const BuiltZip zip = ImplodedZip(packed, Bytes(10, 0), 0);
      EXPECT_EQ(Decode(zip.bytes, zip.member, 1).first, DecodeStatus::kDamaged);
    }
  }
  // The literal tree of 256 lengths is checked the same way.
  for (const Bytes& literal :
       {StoredTree(std::vector<int>(255, 8)), StoredTree(std::vector<int>(256, 9))}) {
    const BuiltZip zip =
        ImplodedZip(join({literal, good, good, stream}), Bytes(10, 0), kImplodeFlagLiteralTree);
    EXPECT_EQ(Decode(zip.bytes, zip.member, 1).first, DecodeStatus::kDamaged);
  }
  // Trees cut off: no bytes, runs missing, the last tree missing.
  for (const Bytes& packed : {Bytes{}, Bytes{20, 0x05, 0x05}, good, join({good, {3, 0xF5}})}) {
    const BuiltZip zip = ImplodedZip(packed, Bytes(10, 0), 0);
    EXPECT_EQ(Decode(zip.bytes, zip.member, 1).first, DecodeStatus::kDamaged);
  }
  // The same good trees with a stream decode (a check of the cases above).
  const BuiltZip zip = ImplodedZip(join({good, good, Bytes(9, 0xFF)}), Bytes(8, 0xFF), 0);
  EXPECT_EQ(Decode(zip.bytes, zip.member, 1).first, DecodeStatus::kOk);
}

// A member cut short anywhere, in the packed size or in the archive itself,
// is damaged when decoded whole; cut at 2048 bytes it gives what it has or is
// damaged, never other bytes.
TEST(ZipImplodeHostileTest, TruncatedAtEveryOffset) {
  const Bytes data = SampleData(2500, 5);
  for (uint32_t flags : {0u, kBothFlags}) {
    const BuiltZip zip = ImplodedZip(Tokenize(data, flags), flags);
    for (uint64_t cut = 0; cut < zip.member.packedSize; ++cut) {
      SCOPED_TRACE("flags " + std::to_string(flags) + ", cut at " + std::to_string(cut));
      ArchiveMember member = zip.member;
      member.packedSize = cut;
      ASSERT_EQ(Decode(zip.bytes, member, kNoLimit).first, DecodeStatus::kDamaged);
      const auto [status, out] = Decode(zip.bytes, member, kDizLimit);
      if (status == DecodeStatus::kOk) {
        ASSERT_EQ(out, Bytes(data.begin(), data.begin() + kDizLimit));
      } else {
        ASSERT_EQ(status, DecodeStatus::kDamaged);
      }
      const Bytes shortArchive(zip.bytes.begin(), zip.bytes.begin() + zip.member.dataOffset + cut);
      ASSERT_EQ(Decode(shortArchive, zip.member, kDizLimit).first, DecodeStatus::kDamaged);
    }
  }
}

// Packed bytes said to lie past the end of the archive are damaged before
// anything is read, also when offset + size overflows.
TEST(ZipImplodeHostileTest, PackedBytesPastTheEnd) {
  const BuiltZip zip = ImplodedZip(Tokenize(ToBytes("abcabcabcabc"), 0), 0);
  const uint64_t size = zip.bytes.size();
  const std::pair<uint64_t, uint64_t> cases[] = {
      {size + 1, 0},
      {size, 1},
      {zip.member.dataOffset, size},
      {zip.member.dataOffset, std::numeric_limits<uint64_t>::max()},
      {std::numeric_limits<uint64_t>::max(), 2},
  };
  for (const auto& [offset, packedSize] : cases) {
    ArchiveMember member = zip.member;
    member.dataOffset = offset;
    member.packedSize = packedSize;
    EXPECT_EQ(Decode(zip.bytes, member, kDizLimit).first, DecodeStatus::kDamaged)
        << offset << " + " << packedSize;
  }
}

// A source that records every read, to check the decoder stays inside the
// member's packed bytes; from failFrom on its reads fail (return nothing).
class RecordingSource final : public ByteSource {
 public:
  explicit RecordingSource(const Bytes& bytes) : inner_(bytes) {}
  uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    reads.push_back({offset, out.size()});
    if (offset >= failFrom) return 0;
    return inner_.ReadAt(offset, out.first(std::min<uint64_t>(out.size(), failFrom - offset)));
  }
  std::vector<std::pair<uint64_t, std::size_t>> reads;
  uint64_t failFrom = std::numeric_limits<uint64_t>::max();

 private:
  MemorySource inner_;
};

// Whatever the packed bytes (good, garbage, zeros that decode as endless
// copies), the decoder asks only for bytes of the member's own range, ends,
// and gives no more than the member's size, the limit or the cap.
TEST(ZipImplodeHostileTest, ReadsOnlyThePackedBytesAndEnds) {
  const Bytes data = SampleData(9000, 9);
  const BuiltZip good = ImplodedZip(Tokenize(data, kBothFlags), kBothFlags);
  const Bytes garbage = NoiseBytes(5000, 1);
  const Bytes zeros(20000, 0);  // a tree of 64 lengths 1: overfull
  const Bytes tree = StoredTree(std::vector<int>(64, 6));
  Bytes goodTreesThenZeros = tree;
  goodTreesThenZeros.insert(goodTreesThenZeros.end(), tree.begin(), tree.end());
  goodTreesThenZeros.insert(goodTreesThenZeros.end(), 20000, 0);  // copies till the end
  for (const Bytes& packed : {garbage, zeros, goodTreesThenZeros}) {
    for (uint32_t flags : {0u, kImplodeFlagWindow8K, kImplodeFlagLiteralTree, kBothFlags}) {
      BuiltZip zip = ImplodedZip(packed, data, flags);
      zip.member.size = 0xFFFFFFFFu;
      for (std::size_t limit : {kDizLimit, kNoLimit}) {
        RecordingSource source(zip.bytes);
        Bytes out;
        DecodeImplodedMember(source, zip.member, limit, out);
        EXPECT_LE(out.size(), std::min(limit, kImplodeOutputCap));
        for (const auto& [offset, length] : source.reads) {
          EXPECT_GE(offset, zip.member.dataOffset);
          EXPECT_LE(offset + length, zip.member.dataOffset + zip.member.packedSize);
        }
      }
    }
  }
  RecordingSource source(good.bytes);
  Bytes out;
  EXPECT_EQ(DecodeImplodedMember(source, good.member, kNoLimit, out), DecodeStatus::kOk);
  EXPECT_EQ(out, data);
  for (const auto& [offset, length] : source.reads) {
    EXPECT_GE(offset, good.member.dataOffset);
    EXPECT_LE(offset + length, good.member.dataOffset + good.member.packedSize);
  }
}

// A read error anywhere in the packed bytes (a short read, then none) ends
// the decode as damaged.
TEST(ZipImplodeHostileTest, ReadErrorsAreDamaged) {
  Bytes data = SampleData(2000, 13);
  const Bytes noise = NoiseBytes(10000, 5);
  data.insert(data.end(), noise.begin(), noise.end());
  const BuiltZip zip = ImplodedZip(Tokenize(data, 0), 0);
  ASSERT_GT(zip.member.packedSize, 4096u * 2);  // more than one read
  for (uint64_t at : {uint64_t{0}, uint64_t{1}, uint64_t{100}, uint64_t{4096}, uint64_t{5000},
                      zip.member.packedSize - 1}) {
    RecordingSource source(zip.bytes);
    source.failFrom = zip.member.dataOffset + at;
    Bytes out;
    EXPECT_EQ(DecodeImplodedMember(source, zip.member, kNoLimit, out), DecodeStatus::kDamaged)
        << at;
    EXPECT_EQ(out, Bytes(data.begin(), data.begin() + out.size())) << at;
  }
}

}  // namespace
}  // namespace areaxfer
