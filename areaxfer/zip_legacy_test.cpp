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

namespace fs = std::filesystem;
using ziptest::UnzipFileMember;

constexpr std::size_t kDizLimit = 2048;

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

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
      const DecodeStatus cutStatus = DecodeZipMember(source, member, kDizLimit, cut);
      const DecodeStatus wholeStatus = DecodeZipMember(source, member, kZipMaxOutput, whole);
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

}  // namespace
}  // namespace areaxfer
