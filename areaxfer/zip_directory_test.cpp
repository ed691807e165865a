// The ZIP directory: what each member's fields say, self-extractors'
// shifted offsets, archives left to other readers, and hostile headers.
#include "areaxfer/zip_directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "areaxfer/zip_legacy.h"
#include "areaxfer/zip_legacy_fixture.h"

namespace areaxfer {
namespace {

using ziptest::Bytes;

using ziptest::Entry;

MemberListing List(const std::string& zip) {
  MemorySource source(Bytes(zip));
  return ListZipMembers(source);
}

void Put16(std::string& bytes, std::size_t at, uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, std::size_t at, uint32_t value) {
  Put16(bytes, at, value & 0xFFFF);
  Put16(bytes, at + 2, value >> 16);
}

// Three small members: the archive most hostile cases start from.
std::string ThreeMembers() {
  return ziptest::BuildZip({ziptest::StoredEntry("FILE_ID.DIZ", "A fine upload\r\n"),
                            ziptest::StoredEntry("README", "read me"),
                            ziptest::StoredEntry("EMPTY", "")});
}

std::size_t EndRecord(const std::string& zip) { return zip.rfind("PK\x05\x06"); }

std::size_t CentralDirectory(const std::string& zip) { return zip.find("PK\x01\x02"); }

// Each field as the directory gives it, the data offset past the local
// header's own extra field, and which entries are regular files.
TEST(ZipDirectoryTest, FieldsAndFileTypes) {
  auto entry = [](const char* name, uint32_t madeBy, uint32_t external) {
    Entry e = ziptest::StoredEntry(name, "data");
    e.madeBy = madeBy;
    e.external = external;
    return e;
  };
  struct {
    Entry entry;
    bool regular;
  } cases[] = {
      {entry("PLAIN.TXT", 20, 0x20), true},
      {entry("FOLDER/", 20, 0), false},
      {entry("DOSDIR", 20, 0x10), false},
      {entry("LABEL", 20, 0x08), false},
      {entry("READONLY", 20, 0x01), true},
      {entry("link", 0x0314, 0120777u << 16), false},
      {entry("unixdir", 0x0314, 040755u << 16), false},
      {entry("fifo", 0x0314, 010644u << 16), false},
      {entry("unixfile", 0x0314, 0100644u << 16), true},
      {entry("modeless", 0x0314, 0), true},
      {entry("notunix", 0x0B14, 0120777u << 16), true},  // the mode counts on Unix only
  };
  std::vector<Entry> entries;
  for (const auto& c : cases) entries.push_back(c.entry);
  entries[0].localExtra = std::string(7, 'x');
  entries[1].flags = kZipEncrypted | kZipImplode8kWindow | kZipImplode3Trees | 0x0800;
  entries[1].method = kZipImploded;
  entries[2].data = "other";  // a CRC that is not of the packed bytes
  const std::string zip = ziptest::BuildZip(entries, "", 0);
  const MemberListing listing = List(zip);
  ASSERT_EQ(listing.status, DecodeStatus::kOk);
  ASSERT_EQ(listing.members.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const ArchiveMember& member = listing.members[i];
    SCOPED_TRACE(member.name);
    EXPECT_EQ(member.name, cases[i].entry.name);
    EXPECT_EQ(member.regularFile, cases[i].regular);
    EXPECT_EQ(member.method, entries[i].method);
    EXPECT_EQ(member.flags, entries[i].flags);
    EXPECT_EQ(member.packedSize, 4u);
    EXPECT_EQ(member.size, entries[i].data.size());
    EXPECT_EQ(zip.substr(member.dataOffset, 4), "data");
  }
  EXPECT_EQ(listing.members[0].dataOffset, 30u + 9 + 7);
  EXPECT_EQ(listing.members[2].checksum, Crc32(Bytes("other")));
}

// A self-extractor's program before the ZIP: whether the directory counts
// offsets from the start of the file or of the ZIP data, every member is
// found and decodes.
TEST(ZipDirectoryTest, SelfExtractorOffsets) {
  const std::vector<Entry> entries = {ziptest::StoredEntry("FILE_ID.DIZ", "the description"),
                                      ziptest::StoredEntry("PROG.EXE", "MZ program")};
  const std::string stub = archive_fixture::SelfExtractor("PKWARE", "");
  for (uint32_t bias : {0u, static_cast<uint32_t>(stub.size())}) {
    SCOPED_TRACE(bias);
    const std::string exe = ziptest::BuildZip(entries, stub, bias);
    MemorySource source(Bytes(exe));
    const MemberListing listing = ListZipMembers(source);
    ASSERT_EQ(listing.status, DecodeStatus::kOk);
    ASSERT_EQ(listing.members.size(), 2u);
    std::vector<uint8_t> out;
    ASSERT_EQ(DecodeZipMember(source, listing.members[0], 2048, out), DecodeStatus::kOk);
    EXPECT_EQ(std::string(out.begin(), out.end()), "the description");
    if (archive_fixture::HostProgramInstalled("unzip")) {
      EXPECT_EQ(ziptest::UnzipMember(exe, "FILE_ID.DIZ").out, "the description");
    }
  }
  // Bytes appended after the directory move the end record but not the
  // directory: the offsets as written are used.
  std::string zip = ziptest::BuildZip(entries);
  const std::size_t end = EndRecord(zip);
  zip.insert(end, "trailing junk");
  Put32(zip, EndRecord(zip) + 16, static_cast<uint32_t>(CentralDirectory(zip)));
  const MemberListing listing = List(zip);
  EXPECT_EQ(listing.status, DecodeStatus::kOk);
  EXPECT_EQ(listing.members.size(), 2u);
}

// The end record is looked for in the last 22 + 65535 bytes: a full-length
// comment still finds it; the last of two signatures counts.
TEST(ZipDirectoryTest, EndRecordSearch) {
  std::string zip = ThreeMembers();
  Put16(zip, EndRecord(zip) + 20, 65535);
  const std::string longComment = zip + std::string(65535, 'c');
  EXPECT_EQ(List(longComment).status, DecodeStatus::kOk);
  EXPECT_EQ(List(longComment).members.size(), 3u);
  EXPECT_EQ(List(longComment + "x").status, DecodeStatus::kDamaged);
  // A comment holding an end record of an empty archive hides the real one.
  std::string fake = ThreeMembers();
  fake += std::string("PK\x05\x06", 4) + std::string(18, '\0');
  EXPECT_EQ(List(fake).status, DecodeStatus::kOk);
  EXPECT_TRUE(List(fake).members.empty());
  EXPECT_EQ(List("").status, DecodeStatus::kDamaged);
  EXPECT_EQ(List(std::string("PK\x05\x06", 4)).status, DecodeStatus::kDamaged);
}

// ZIP64 and split archives are left to other readers.
TEST(ZipDirectoryTest, Zip64AndSplitArchivesAreUnsupported) {
  EXPECT_EQ(List(archive_fixture::ZerosZip64("ZEROS", 1 << 20)).status, DecodeStatus::kUnsupported);
  const std::string zip = ThreeMembers();
  const std::size_t end = EndRecord(zip);
  struct {
    const char* name;
    std::size_t at;
    uint32_t value;
    bool wide;
  } cases[] = {
      {"disk 1", end + 4, 1, false},
      {"directory on disk 1", end + 6, 1, false},
      {"entries on this disk differ", end + 8, 2, false},
      {"entry count FFFFh", end + 10, 0xFFFF, false},
      {"directory offset FFFFFFFFh", end + 16, 0xFFFFFFFF, true},
      {"a member's size FFFFFFFFh", CentralDirectory(zip) + 24, 0xFFFFFFFF, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = zip;
    c.wide ? Put32(bad, c.at, c.value) : Put16(bad, c.at, c.value);
    EXPECT_EQ(List(bad).status, DecodeStatus::kUnsupported);
  }
  std::string locator = zip;
  locator.insert(end, std::string("PK\x06\x07", 4) + std::string(16, '\0'));
  EXPECT_EQ(List(locator).status, DecodeStatus::kUnsupported);
}

// Headers that cannot be right: the listing ends as kDamaged and keeps the
// members read before.
TEST(ZipDirectoryTest, HostileHeaders) {
  const std::string zip = ThreeMembers();
  const std::size_t end = EndRecord(zip), central = CentralDirectory(zip);
  const std::size_t second = zip.find("PK\x01\x02", central + 4);
  const std::size_t secondLocal = zip.find("PK\x03\x04", 4);
  struct {
    const char* name;
    std::size_t at;
    uint32_t value;
    bool wide;
    std::size_t kept;
  } cases[] = {
      {"more entries than the directory can hold", end + 8, 4, false, 0},
      {"a huge entry count", end + 8, 65534, false, 0},
      {"a directory larger than the file", end + 12, 0x7FFFFFFF, true, 0},
      {"a name running past the directory", second + 28, 0xFFFF, false, 1},
      {"a comment running past the directory", second + 32, 200, false, 1},
      {"a local header past the end", second + 42, 0x7FFFFFF0, true, 1},
      {"a local header inside the directory", second + 42, static_cast<uint32_t>(central), true, 1},
      {"packed data past the end", second + 20, 0x00FFFFFF, true, 1},
      {"a local header without its signature", secondLocal, 0x04034b51, true, 1},
      {"local name length past the end", secondLocal + 26, 0xFFFF, false, 1},
      {"a directory entry without its signature", second, 0x02014b51, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bad = zip;
    c.wide ? Put32(bad, c.at, c.value) : Put16(bad, c.at, c.value);
    if (c.value == 4 || c.value == 65534) Put16(bad, c.at + 2, c.value);  // both counts
    const MemberListing listing = List(bad);
    EXPECT_EQ(listing.status, DecodeStatus::kDamaged);
    EXPECT_EQ(listing.members.size(), c.kept);
  }
}

// Cut at every length, or with any one byte changed, the archive lists
// without a crash or a read past its end; what is listed stays inside it.
TEST(ZipDirectoryTest, TruncatedAndCorruptedEverywhere) {
  const std::string zip = ThreeMembers();
  for (std::size_t length = 0; length < zip.size(); ++length) {
    const MemberListing listing = List(zip.substr(0, length));
    EXPECT_NE(listing.status, DecodeStatus::kOk) << length;
    EXPECT_TRUE(listing.members.empty()) << length;
  }
  for (std::size_t at = 0; at < zip.size(); ++at) {
    for (int change : {0x01, 0x80, 0xFF}) {
      std::string bad = zip;
      bad[at] = static_cast<char>(bad[at] ^ change);
      MemorySource source(Bytes(bad));
      const MemberListing listing = ListZipMembers(source);
      for (const ArchiveMember& member : listing.members) {
        EXPECT_LE(member.dataOffset + member.packedSize, bad.size()) << at;
        std::vector<uint8_t> out;
        DecodeZipMember(source, member, 2048, out);
        EXPECT_LE(out.size(), member.size);
      }
    }
  }
}

}  // namespace
}  // namespace areaxfer
