// ZIP members of PKZIP 1.x decoded inside the program, against the host's
// unzip: the real archives member by member, and the dispatch, limits and
// checks around the methods.
#include "areaxfer/zip_legacy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "areaxfer/zip_directory.h"
#include "areaxfer/zip_legacy_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

using ziptest::Bytes;
using ziptest::Text;

namespace fs = std::filesystem;
using ziptest::UnzipFileMember;

constexpr std::size_t kDizLimit = 2048;

// Every file of the real archive folders that starts as a ZIP does.
std::vector<std::string> RealZipArchives() {
  std::vector<std::string> paths;
  for (const char* folder : {"archives", "old-archives"}) {
    for (const auto& file :
         fs::directory_iterator(std::string(SYSMIG_SOURCE_DIR "/testdata/realdata/") + folder)) {
      if (platform::testing::ReadHostFile(file.path()).starts_with("PK\x03\x04")) {
        paths.push_back(file.path());
      }
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// A source that fails the test when a read leaves the window allowed.
class WindowSource final : public ByteSource {
 public:
  explicit WindowSource(ByteSource& inner) : inner_(inner) {}
  void Allow(uint64_t begin, uint64_t end) {
    begin_ = begin;
    end_ = end;
  }
  uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    EXPECT_GE(offset, begin_);
    EXPECT_LE(offset + out.size(), end_);
    EXPECT_LE(offset + out.size(), inner_.Size());
    return inner_.ReadAt(offset, out);
  }

 private:
  ByteSource& inner_;
  uint64_t begin_ = 0, end_ = 0;
};

// A stored member of size zero bytes without the memory: bytes made up as read.
class ZerosSource final : public ByteSource {
 public:
  explicit ZerosSource(uint64_t size) : size_(size) {}
  uint64_t Size() const override { return size_; }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset >= size_) return 0;
    const std::size_t n = std::min<uint64_t>(out.size(), size_ - offset);
    std::fill_n(out.begin(), n, 0);
    return n;
  }

 private:
  uint64_t size_;
};

bool Handled(uint32_t method) { return method <= kZipReducedLast; }

// Returns per central directory entry of the archive at path the Implode
// window and tree count zipinfo reports, e.g. "8K 3" ("" for other methods).
std::vector<std::string> ZipinfoImplodeSettings(const std::string& path) {
  const platform::testing::ProcessResult info =
      platform::testing::RunProcess(archive_fixture::HostProgramPath("unzip"), {"-Z", "-v", path});
  std::vector<std::string> settings;
  std::istringstream lines(info.out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(' ', line.find(':') + 1);
    const std::string value = start == std::string::npos ? "" : line.substr(start);
    if (line.starts_with("Central directory entry #")) {
      settings.emplace_back();
    } else if (line.find("sliding dictionary (implosion)") != std::string::npos) {
      settings.back() = value;
    } else if (line.find("Shannon-Fano trees (implosion)") != std::string::npos) {
      settings.back() += " " + value;
    }
  }
  return settings;
}

// Every Stored and Shrunk member of the real ZIPs, cut at 2048 bytes and
// whole, is what unzip -p gives; Imploded members are listed with their
// method and Implode's flag bits (they come from the directory as stored).
TEST(ZipLegacyTest, RealArchivesMatchUnzip) {
  if (!archive_fixture::HostProgramInstalled("unzip")) GTEST_SKIP() << "no unzip";
  int archives = 0, compared = 0;
  for (const std::string& path : RealZipArchives()) {
    SCOPED_TRACE(path);
    const std::string bytes = platform::testing::ReadHostFile(path);
    MemorySource source(Bytes(bytes));
    const MemberListing listing = ListZipMembers(source);
    ASSERT_EQ(listing.status, DecodeStatus::kOk);
    ASSERT_FALSE(listing.members.empty());
    ++archives;
    const std::vector<std::string> implode = ZipinfoImplodeSettings(path);
    ASSERT_EQ(implode.size(), listing.members.size());
    int matched = 0, handled = 0;
    for (std::size_t i = 0; i < listing.members.size(); ++i) {
      const ArchiveMember& member = listing.members[i];
      SCOPED_TRACE(member.name);
      if (member.method == kZipImploded) {
        const std::string flags =
            std::string((member.flags & kZipImplode8kWindow) != 0 ? "8K" : "4K") +
            ((member.flags & kZipImplode3Trees) != 0 ? " 3" : " 2");
        EXPECT_EQ(flags, implode[i]);
      }
      if (!Handled(member.method) || !member.regularFile) continue;
      ++handled;
      const platform::testing::ProcessResult unzip = UnzipFileMember(path, member.name);
      std::vector<uint8_t> cut, whole;
      WindowSource window(source);
      window.Allow(member.dataOffset, member.dataOffset + member.packedSize);
      const DecodeStatus cutStatus = DecodeZipMember(window, member, kDizLimit, cut);
      const DecodeStatus wholeStatus = DecodeZipMember(window, member, kZipMaxOutput, whole);
      if (unzip.status != 0) {
        EXPECT_EQ(wholeStatus, DecodeStatus::kDamaged) << unzip.err;
        continue;
      }
      ASSERT_EQ(cutStatus, DecodeStatus::kOk);
      EXPECT_EQ(Text(cut), unzip.out.substr(0, kDizLimit));
      ASSERT_EQ(wholeStatus, DecodeStatus::kOk);
      EXPECT_EQ(whole.size(), member.size);
      if (Text(whole) == unzip.out) ++matched;
    }
    EXPECT_EQ(matched, handled);
    compared += matched;
    std::printf("%s: %d of %d Stored/Shrunk members match unzip (%zu members)\n",
                fs::path(path).filename().c_str(), matched, handled, listing.members.size());
  }
  EXPECT_EQ(archives, 24);
  EXPECT_EQ(compared, 40);
}

// What each method and flag leads to, and the CRC checked only when the
// member was decoded whole.
TEST(ZipLegacyTest, MethodsFlagsAndChecksum) {
  auto with = [](uint32_t method, uint32_t flags, bool badCrc) {
    ziptest::Entry entry = ziptest::StoredEntry("FILE_ID.DIZ", "twelve bytes");
    entry.method = method;
    entry.flags = flags;
    entry.badCrc = badCrc;
    return entry;
  };
  struct {
    const char* name;
    ziptest::Entry entry;
    std::size_t limit;
    DecodeStatus status;
    std::string out;
  } cases[] = {
      {"stored", with(kZipStored, 0, false), 2048, DecodeStatus::kOk, "twelve bytes"},
      {"stored, cut", with(kZipStored, 0, false), 6, DecodeStatus::kOk, "twelve"},
      {"stored, limit 0", with(kZipStored, 0, false), 0, DecodeStatus::kOk, ""},
      {"bad CRC", with(kZipStored, 0, true), 2048, DecodeStatus::kDamaged, "twelve bytes"},
      {"bad CRC, cut before the end", with(kZipStored, 0, true), 11, DecodeStatus::kOk,
       "twelve byte"},
      {"bad CRC, limit the size", with(kZipStored, 0, true), 12, DecodeStatus::kDamaged,
       "twelve bytes"},
      {"encrypted", with(kZipStored, kZipEncrypted, false), 2048, DecodeStatus::kUnsupported, ""},
      {"imploded", with(kZipImploded, 0, false), 2048, DecodeStatus::kUnsupported, ""},
      {"tokenized (7)", with(7, 0, false), 2048, DecodeStatus::kUnsupported, ""},
      {"deflated", with(8, 0, false), 2048, DecodeStatus::kUnsupported, ""},
      {"data descriptor flag only", with(kZipStored, 0x0008, false), 2048, DecodeStatus::kOk,
       "twelve bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string zip = ziptest::BuildZip({c.entry});
    MemorySource source(Bytes(zip));
    const MemberListing listing = ListZipMembers(source);
    ASSERT_EQ(listing.members.size(), 1u);
    std::vector<uint8_t> out = {'x'};
    EXPECT_EQ(DecodeZipMember(source, listing.members[0], c.limit, out), c.status);
    if (c.status != DecodeStatus::kUnsupported) {
      EXPECT_EQ(Text(out), c.out);
    }
  }
  // A stored member whose packed size is not its size.
  ziptest::Entry uneven = ziptest::StoredEntry("A", "abc");
  uneven.data = "abcd";
  const std::string zip = ziptest::BuildZip({uneven});
  MemorySource source(Bytes(zip));
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeZipMember(source, ListZipMembers(source).members.at(0), 2048, out),
            DecodeStatus::kDamaged);
}

// Whatever limit the caller gives, no more than kZipMaxOutput bytes come
// out (and that is kOk: the member was cut). A member past the end of the
// source is damaged.
TEST(ZipLegacyTest, OutputCapAndMembersPastTheEnd) {
  const uint64_t size = kZipMaxOutput + 4096;
  ZerosSource source(size + 100);
  ArchiveMember member;
  member.dataOffset = 100;
  member.packedSize = size;
  member.size = size;
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeZipMember(source, member, SIZE_MAX, out), DecodeStatus::kOk);
  EXPECT_EQ(out.size(), kZipMaxOutput);

  const std::string zip = ziptest::BuildZip({ziptest::StoredEntry("A", "abcdef")});
  MemorySource memory(Bytes(zip));
  for (uint32_t method : {kZipStored, kZipShrunk, kZipReducedFirst}) {
    ArchiveMember past = ListZipMembers(memory).members.at(0);
    past.method = method;
    past.dataOffset = zip.size() - 2;
    EXPECT_EQ(DecodeZipMember(memory, past, 2048, out), DecodeStatus::kDamaged) << method;
    past.dataOffset = UINT64_MAX - 1;
    EXPECT_EQ(DecodeZipMember(memory, past, 2048, out), DecodeStatus::kDamaged) << method;
  }
}

}  // namespace
}  // namespace areaxfer
