// Shrink: streams from a small packer, checked by unzip, decoded whole and
// cut; and hand-made streams that cannot be right.
#include "areaxfer/zip_shrink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "areaxfer/zip_directory.h"
#include "areaxfer/zip_legacy.h"
#include "areaxfer/zip_legacy_fixture.h"

namespace areaxfer {
namespace {

using ziptest::Bytes;
using ziptest::OnlyMember;
using ziptest::Text;

using ziptest::Code;

ziptest::Entry ShrunkEntry(const std::string& data, const std::string& packed) {
  return ziptest::PackedEntry(kZipShrunk, data, packed);
}

// Packed streams that widen their codes to 13 bits, clear the table when it
// is full or much earlier, and use codes before the unpacker has them:
// unzip and the decoder both give the data back, whole and cut anywhere.
TEST(ZipShrinkTest, PackedStreamsMatchUnzip) {
  const bool haveUnzip = archive_fixture::HostProgramInstalled("unzip");
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  struct {
    const char* name;
    std::string data;
    ziptest::ShrinkOptions options;
    int minGrows, minClears, minUnknown;
  } cases[] = {
      {"one byte", "A", {}, 0, 0, 0},
      {"a run: codes used before they are known", std::string(5000, 'x'), {}, 0, 0, 50},
      {"all 256 bytes twice", allBytes + allBytes, {}, 0, 0, 0},
      {"text that fills the table, 13 bits", ziptest::MixedText(300000, 1), {}, 4, 1, 1},
      {"a partial clear every 40 codes", ziptest::MixedText(20000, 2), {40}, 1, 20, 1},
      {"a partial clear after every code", ziptest::MixedText(3000, 3), {1}, 0, 100, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ziptest::PackStats stats;
    const std::string packed = ziptest::Shrink(c.data, c.options, &stats);
    EXPECT_GE(stats.grows, c.minGrows);
    EXPECT_GE(stats.clears, c.minClears);
    EXPECT_GE(stats.unknownCodes, c.minUnknown);
    const std::string zip = ziptest::BuildZip({ShrunkEntry(c.data, packed)});
    if (haveUnzip) {
      const platform::testing::ProcessResult unzip = ziptest::UnzipMember(zip, "DATA.TXT");
      EXPECT_EQ(unzip.status, 0) << unzip.err;
      EXPECT_TRUE(unzip.out == c.data) << "unzip gives other bytes";
    }
    MemorySource source(Bytes(zip));
    const ArchiveMember member = OnlyMember(source);
    std::vector<uint8_t> out;
    ASSERT_EQ(DecodeZipMember(source, member, c.data.size(), out), DecodeStatus::kOk);
    EXPECT_TRUE(Text(out) == c.data);
    for (std::size_t cut : {std::size_t{1}, c.data.size() / 3, c.data.size() - 1}) {
      if (cut == 0 || cut >= c.data.size()) continue;
      ASSERT_EQ(UnshrinkMember(source, member, cut, out), DecodeStatus::kOk) << cut;
      EXPECT_TRUE(Text(out) == c.data.substr(0, cut)) << cut;
    }
  }
}

// Which codes a partial clear frees, on hand-made streams: only codes up to
// the one defined last are looked at, a prefix marked by an earlier clear
// counts, and a string may run through the code being defined. The
// expected bytes are unzip's, and it is asked again when installed.
TEST(ZipShrinkTest, PartialClearsAsUnzip) {
  const uint32_t k = 256;  // 256 then 2: a partial clear
  const std::vector<uint32_t> lastClearFreesPrefix = {97,  257, 257, 98, k, 2, 257, 258, 257, 259,
                                                      259, 260, 263, 97, k, 2, 98,  k,   2};
  struct {
    const char* name;
    std::vector<uint32_t> codes;
    std::string expected;
  } cases[] = {
      {"a leaf's prefix stays", {'A', 'B', 257, 'C', k, 2, 'D', 257, 258}, "ABABCDABCD"},
      {"a clear right after a clear frees nothing",
       {'A', 'B', 257, 'C', k, 2, k, 2, 'D', 257},
       "ABABCDAB"},
      {"a prefix whose leaves went is freed by the next clear",
       {'A', 'B', 257, 'C', k, 2, 'D', k, 2, 'E', 257, 258},
       "ABABCDEDEED"},
      {"codes past the one defined last stay",
       [&] {
         auto codes = lastClearFreesPrefix;
         codes.insert(codes.end(), {258, 258, 259});
         return codes;
       }(),
       "aaaaabaabaaaaabaabbaaaabbabbababb"},
      {"a string that runs through the code being defined",
       [&] {
         auto codes = lastClearFreesPrefix;
         codes.push_back(263);
         return codes;
       }(),
       "aaaaabaabaaaaabaabbaaaabbabbbb"},
      {"a mark left past the cursor keeps a leaf",
       {97, 99, 257, 258, 97,  k,  2,  98, 97, 261, 261, 98, k,  2,   257, 261,
        97, 99, k,   2,   257, 98, 97, 99, k,  2,   97,  97, 98, 259, 261},
       "acaccaabaaaaabbbaaacbbbacaabaaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Code> codes;
    for (uint32_t code : c.codes) codes.push_back({code, 9});
    const std::string zip = ziptest::BuildZip({ShrunkEntry(c.expected, ziptest::PackCodes(codes))});
    if (archive_fixture::HostProgramInstalled("unzip")) {
      const platform::testing::ProcessResult unzip = ziptest::UnzipMember(zip, "DATA.TXT");
      EXPECT_EQ(unzip.status, 0) << unzip.err;
      EXPECT_EQ(unzip.out, c.expected);
    }
    MemorySource source(Bytes(zip));
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeZipMember(source, OnlyMember(source), 2048, out), DecodeStatus::kOk);
    EXPECT_EQ(Text(out), c.expected);
  }
}

// unzip skips a code after 256 other than 1 and 2; so does the decoder.
TEST(ZipShrinkTest, OtherCodesAfter256AreSkipped) {
  for (uint32_t after : {0u, 3u, 255u}) {
    const std::vector<Code> codes = {{'A', 9}, {256, 9}, {after, 9}, {'B', 9}, {257, 9}};
    const std::string zip = ziptest::BuildZip({ShrunkEntry("ABAB", ziptest::PackCodes(codes))});
    MemorySource source(Bytes(zip));
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeZipMember(source, OnlyMember(source), 2048, out), DecodeStatus::kOk) << after;
    EXPECT_EQ(Text(out), "ABAB");
    if (archive_fixture::HostProgramInstalled("unzip")) {
      EXPECT_EQ(ziptest::UnzipMember(zip, "DATA.TXT").out, "ABAB");
    }
  }
}

// Streams that cannot be right end as kDamaged, and unzip refuses them too.
TEST(ZipShrinkTest, BadStreamsAreDamaged) {
  const bool haveUnzip = archive_fixture::HostProgramInstalled("unzip");
  auto nine = [](uint32_t value) { return Code{value, 9}; };
  std::vector<Code> fiveGrows;
  for (int bits = 9; bits <= 13; ++bits) {
    fiveGrows.push_back({256, bits});
    fiveGrows.push_back({1, bits});
  }
  fiveGrows.push_back({'A', 14});
  struct {
    const char* name;
    std::vector<Code> codes;
    std::string data;  // what the member claims to hold
  } cases[] = {
      {"codes widened past 13 bits", fiveGrows, "A"},
      {"a string code first", {nine(257), nine('A')}, "AAA"},
      {"a code never defined", {nine('A'), nine('B'), nine(300)}, "ABAB"},
      {"a code past the next free one", {nine('A'), nine('B'), nine(259)}, "ABAB"},
      {"a code freed by a clear", {nine('A'), nine('B'), nine(256), nine(2), nine(258)}, "ABAB"},
      {"a table run full without a clear", {}, std::string(8000, 'A')},
      {"the data ends early", {nine('A'), nine('B')}, "ABC"},
      {"the data ends inside 256,1", {nine('A'), nine(256)}, "AB"},
      // 257 = AB, 258 = BA; the clear frees both (neither is a prefix); A
      // then defines 257 as 257 plus A: a string that never ends.
      {"a code made its own prefix by a clear",
       {nine('A'), nine('B'), nine(257), nine(256), nine(2), nine('A'), nine(257)},
       "ABABAABAB"},
  };
  // The last case: every code a new byte pair until all 7935 string codes
  // are defined, then one more code that needs a free one.
  std::vector<Code>& full = cases[std::size(cases) - 1].codes;
  for (int i = 0; i < 8192 - 257 + 2; ++i) full.push_back({static_cast<uint32_t>(i * 7 % 256), 13});
  full.insert(full.begin(),
              {{256, 9}, {1, 9}, {256, 10}, {1, 10}, {256, 11}, {1, 11}, {256, 12}, {1, 12}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = ziptest::BuildZip({ShrunkEntry(c.data, ziptest::PackCodes(c.codes))});
    MemorySource source(Bytes(zip));
    const ArchiveMember member = OnlyMember(source);
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeZipMember(source, member, 2048, out), DecodeStatus::kDamaged);
    EXPECT_LE(out.size(), c.data.size());
    if (haveUnzip) {
      const platform::testing::ProcessResult unzip = ziptest::UnzipMember(zip, "DATA.TXT");
      EXPECT_TRUE(unzip.status != 0 || unzip.out != c.data) << unzip.out;
    }
  }
}

}  // namespace
}  // namespace areaxfer
