// Reduce, factors 1 to 4: streams from a small packer checked by unzip and
// decoded whole and cut; and follower sets and codes that cannot be right.
#include "areaxfer/zip_reduce.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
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

ziptest::Entry ReducedEntry(int factor, const std::string& data, const std::string& packed) {
  return ziptest::PackedEntry(kZipReducedFirst + factor - 1, data, packed);
}

// Each factor with copies of many lengths (with and without the length
// byte) and distances (past 256 too), escaped DLEs, follower sets of one
// to 32 bytes and empty ones, and copies from before the start (zeros):
// unzip gives the data back (when it decodes Reduce at all), and so does
// the decoder, whole and cut.
TEST(ZipReduceTest, PackedStreamsMatchUnzip) {
  const bool haveUnzip = ziptest::UnzipUnreduces();
  if (!haveUnzip) std::printf("this unzip does not decode Reduce: packer and decoder only\n");
  for (int factor = 1; factor <= 4; ++factor) {
    for (bool zerosBefore : {false, true}) {
      SCOPED_TRACE("factor " + std::to_string(factor) + (zerosBefore ? ", zeros before" : ""));
      const std::string data =
          (zerosBefore ? std::string(300, '\0') : "") + ziptest::MixedText(12000, factor);
      ziptest::PackStats stats;
      const std::string packed = ziptest::Reduce(data, factor, zerosBefore, &stats);
      std::set<int> lengths, distances;
      for (const auto& [length, distance] : stats.copies) {
        lengths.insert(length);
        distances.insert(distance);
      }
      EXPECT_GE(lengths.size(), 20u);
      EXPECT_GE(distances.size(), 20u);
      EXPECT_GT(*distances.rbegin(), 256);
      EXPECT_GT(stats.extendedLengths, 0);
      EXPECT_GT(stats.escapedDles, 0);
      EXPECT_TRUE(stats.setSizes.contains(1));
      EXPECT_GE(*stats.setSizes.rbegin(), 9);  // four-bit indexes and more
      const std::string zip = ziptest::BuildZip({ReducedEntry(factor, data, packed)});
      if (haveUnzip) {
        const platform::testing::ProcessResult unzip = ziptest::UnzipMember(zip, "DATA.TXT");
        EXPECT_EQ(unzip.status, 0) << unzip.err;
        EXPECT_TRUE(unzip.out == data) << "unzip gives other bytes";
      }
      MemorySource source(Bytes(zip));
      const ArchiveMember member = OnlyMember(source);
      std::vector<uint8_t> out;
      ASSERT_EQ(DecodeZipMember(source, member, data.size(), out), DecodeStatus::kOk);
      EXPECT_TRUE(Text(out) == data);
      for (std::size_t cut : {std::size_t{1}, std::size_t{2048}, data.size() - 1}) {
        ASSERT_EQ(UnreduceMember(source, member, cut, out), DecodeStatus::kOk) << cut;
        EXPECT_TRUE(Text(out) == data.substr(0, cut)) << cut;
      }
    }
  }
}

// Follower sets and codes that cannot be right, and data that ends early.
TEST(ZipReduceTest, BadStreamsAreDamaged) {
  using ziptest::Code;
  // Follower sets all empty but the one for byte 0 (stored last).
  auto setsWithLast = [](uint32_t count, std::vector<Code> followers) {
    std::vector<Code> codes(255, Code{0, 6});
    codes.push_back({count, 6});
    codes.insert(codes.end(), followers.begin(), followers.end());
    return codes;
  };
  std::vector<Code> thirtyThree = setsWithLast(33, std::vector<Code>(33, Code{'x', 8}));
  std::vector<Code> indexPastSet = setsWithLast(3, {{'a', 8}, {'b', 8}, {'c', 8}});
  indexPastSet.push_back({0, 1});
  indexPastSet.push_back({3, 2});  // index 3 of a set of three
  std::vector<Code> cutInCopy(256, Code{0, 6});
  cutInCopy.insert(cutInCopy.end(), {{'a', 8}, {144, 8}, {5, 8}});  // DLE, V, no distance
  struct {
    const char* name;
    std::vector<Code> codes;
    std::string data;
  } cases[] = {
      {"a follower set of 33", thirtyThree, "x"},
      {"an index past the follower set", indexPastSet, "a"},
      {"follower sets cut short", std::vector<Code>(100, Code{0, 6}), "a"},
      {"data that ends inside a copy", cutInCopy, std::string(9, 'a')},
      {"data that ends before the size", setsWithLast(0, {{'a', 8}}), "aa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip =
        ziptest::BuildZip({ReducedEntry(2, c.data, ziptest::PackCodes(c.codes))});
    MemorySource source(Bytes(zip));
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeZipMember(source, OnlyMember(source), 2048, out), DecodeStatus::kDamaged);
    EXPECT_LE(out.size(), c.data.size());
  }
  // A follower set of one byte takes a one-bit index; 'q' has an empty set,
  // so after the first 'q' the next byte's 8 bits come directly.
  std::vector<Code> single = setsWithLast(1, {{'q', 8}});
  single.insert(single.end(), {{0, 1}, {0, 1}, {'q', 8}});
  const std::string zip = ziptest::BuildZip({ReducedEntry(2, "qq", ziptest::PackCodes(single))});
  MemorySource source(Bytes(zip));
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeZipMember(source, OnlyMember(source), 2048, out), DecodeStatus::kOk);
  EXPECT_EQ(Text(out), "qq");
  if (ziptest::UnzipUnreduces()) {
    EXPECT_EQ(ziptest::UnzipMember(zip, "DATA.TXT").out, "qq");
  }
}

// A method outside 2 to 5 is not Reduce.
TEST(ZipReduceTest, OtherMethodsAreUnsupported) {
  MemorySource source(Bytes(std::string(64, '\0')));
  ArchiveMember member;
  member.packedSize = 64;
  member.size = 10;
  std::vector<uint8_t> out;
  for (uint32_t method : {0u, 1u, 6u}) {
    member.method = method;
    EXPECT_EQ(UnreduceMember(source, member, 10, out), DecodeStatus::kUnsupported) << method;
  }
}

}  // namespace
}  // namespace areaxfer
