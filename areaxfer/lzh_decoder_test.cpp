// LHA archives through liblhasa: the real DOS and CP/M archives member by
// member against the host's lha, archives of every header level and of the
// methods the real ones lack written here, and hostile archives.
#include "areaxfer/lzh_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

constexpr std::size_t kDizLimit = 2048;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A source over bytes that remembers the lowest and highest offset read.
class TrackingSource final : public ByteSource {
 public:
  explicit TrackingSource(const std::string& bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (out.empty()) return 0;
    low = std::min(low, offset);
    high = std::max(high, offset + out.size());
    MemorySource memory({reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()});
    return memory.ReadAt(offset, out);
  }
  uint64_t low = UINT64_MAX;  // lowest offset asked for
  uint64_t high = 0;          // one past the highest byte asked for

 private:
  std::string bytes_;
};

// Decodes member and checks the decode read only its header and data.
DecodeStatus DecodeTracked(TrackingSource& source, const ArchiveMember& member, std::size_t limit,
                           std::vector<uint8_t>& out) {
  source.low = UINT64_MAX;
  source.high = 0;
  const DecodeStatus status = DecodeLzhMember(source, member, limit, out);
  if (source.high != 0) {
    EXPECT_GE(source.low, member.dataOffset - member.flags) << member.name;
    EXPECT_LE(source.high, member.dataOffset + member.packedSize) << member.name;
  }
  EXPECT_LE(source.high, source.Size());
  return status;
}

// ---- Archives written here, from the header layouts ----

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint16_t Crc(const std::string& data) { return Crc16(Bytes(data)); }

// One member of a written archive.
struct Entry {
  int level = 0;  // header level 0 to 3
  std::string method = "-lh0-";
  std::string name;          // file name (level 0/1: folders joined by '\')
  std::string path;          // level 1/2: folder extended header, '/' between parts
  std::string packed;        // the packed bytes
  uint32_t size = 0;         // decoded size
  uint16_t crc = 0;          // CRC-16 of the decoded bytes
  uint32_t unixMode = 0;     // level 1/2: Unix permissions extension when not 0
  std::string extra;         // raw extended headers appended as they are
  int64_t packedField = -1;  // the packed size written, when not the real one
};

// Returns an entry of stored bytes.
Entry Stored(const std::string& name, const std::string& data, int level = 0) {
  Entry entry;
  entry.level = level;
  entry.name = name;
  entry.packed = data;
  entry.size = static_cast<uint32_t>(data.size());
  entry.crc = Crc(data);
  return entry;
}

// Returns an extended header of type with data, before its next-size field.
std::string Extended(uint8_t type, const std::string& data) {
  return std::string(1, static_cast<char>(type)) + data;
}

// Writes value in width (2 or 4) bytes.
void PutSize(std::string& out, uint32_t value, int width) {
  if (width == 4) {
    Put32(out, value);
  } else {
    Put16(out, value);
  }
}

// Returns the chain of extended headers of entry, each preceded by its size
// (4 bytes at level 3, else 2), which counts the size field of the next,
// ended by a zero size.
std::string ExtendedChain(const Entry& entry) {
  const int width = entry.level == 3 ? 4 : 2;
  std::vector<std::string> parts;
  if (entry.level >= 2) parts.push_back(Extended(0x01, entry.name));
  if (!entry.path.empty()) {
    std::string path = entry.path;
    std::replace(path.begin(), path.end(), '/', '\xFF');
    parts.push_back(Extended(0x02, path));
  }
  if (entry.unixMode != 0) {
    std::string mode;
    Put16(mode, entry.unixMode);
    parts.push_back(Extended(0x50, mode));
  }
  std::string chain;
  for (const std::string& part : parts) {
    PutSize(chain, static_cast<uint32_t>(part.size() + width), width);
    chain += part;
  }
  chain += entry.extra;
  PutSize(chain, 0, width);
  return chain;
}

// Returns the header of entry at its level, extended headers included.
std::string Header(const Entry& entry) {
  const std::string chain = ExtendedChain(entry);  // starts with the first size
  const uint32_t packedField = entry.packedField >= 0 ? static_cast<uint32_t>(entry.packedField)
                                                      : static_cast<uint32_t>(entry.packed.size());
  std::string out;
  if (entry.level >= 2) {
    std::string body = entry.method;
    Put32(body, packedField);
    Put32(body, entry.size);
    Put32(body, 0x30000000);  // Unix time
    body.push_back(0x20);
    body.push_back(static_cast<char>(entry.level));
    Put16(body, entry.crc);
    body.push_back('U');
    if (entry.level == 3) {
      Put16(out, 4);  // the width of the sizes
      Put32(body, static_cast<uint32_t>(2 + body.size() + 4 + chain.size()));
      return out + body + chain;
    }
    body += chain;
    Put16(out, static_cast<uint32_t>(body.size() + 2));
    return out + body;
  }
  std::string body = entry.method;
  const uint32_t extSize = entry.level == 1 ? static_cast<uint32_t>(chain.size() - 2) : 0;
  Put32(body, entry.packedField >= 0 ? packedField : packedField + extSize);
  Put32(body, entry.size);
  Put32(body, 0x21216000);  // DOS time and date
  body.push_back(0x20);
  body.push_back(static_cast<char>(entry.level));
  body.push_back(static_cast<char>(entry.name.size()));
  body += entry.name;
  Put16(body, entry.crc);
  if (entry.level == 1) {
    body.push_back('M');
    body += chain.substr(0, 2);  // the first extended header's size
  }
  unsigned sum = 0;
  for (unsigned char c : body) sum += c;
  out.push_back(static_cast<char>(body.size()));
  out.push_back(static_cast<char>(sum & 0xFF));
  out += body;
  if (entry.level == 1) out += chain.substr(2);  // the extended headers
  return out;
}

// Returns an archive of entries ended by the zero byte.
std::string Archive(const std::vector<Entry>& entries) {
  std::string out;
  for (const Entry& entry : entries) out += Header(entry) + entry.packed;
  return out + std::string(1, '\0');
}

// Bits written most significant first, the last byte padded with zeros.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int bit = bits - 1; bit >= 0; --bit) {
      current_ = static_cast<uint8_t>((current_ << 1) | ((value >> bit) & 1));
      if (++filled_ == 8) Flush();
    }
  }
  std::string Finish() {
    while (filled_ != 0) Put(0, 1);
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(current_));
    current_ = 0;
    filled_ = 0;
  }
  std::string out_;
  uint8_t current_ = 0;
  int filled_ = 0;
};

// One byte value, repeated.
struct Repeat {
  uint32_t count;  // 1 to 65535
  uint8_t byte;
};

// -lh5-, -lh6-, -lh7-: each run is a block whose three code tables hold a
// single code (a table size of zero, then the one value), so every symbol of
// the block is that literal and takes no bits. offsetBits is the width of
// the offset table's size field: 4 for -lh5-, 5 for -lh6- and -lh7-.
std::string SingleCodeBlocks(const std::vector<Repeat>& runs, int offsetBits) {
  BitWriter bits;
  for (const Repeat& run : runs) {
    bits.Put(run.count, 16);
    bits.Put(0, 5);  // code-length code: none, then the value 0
    bits.Put(0, 5);
    bits.Put(0, 9);  // literal/length code: one value
    bits.Put(run.byte, 9);
    bits.Put(0, offsetBits);  // offset code: one value 0
    bits.Put(0, offsetBits);
  }
  return bits.Finish();
}

// -lzs-: each literal is a 1 bit and the byte.
std::string LzsLiterals(const std::string& data) {
  BitWriter bits;
  for (unsigned char c : data) {
    bits.Put(1, 1);
    bits.Put(c, 8);
  }
  return bits.Finish();
}

// -lz5-: a flag byte (bit set: literal, lowest bit first) before each eight
// literals.
std::string Lz5Literals(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 8) {
    const std::size_t n = std::min<std::size_t>(8, data.size() - i);
    out.push_back(static_cast<char>((1u << n) - 1));
    out += data.substr(i, n);
  }
  return out;
}

std::string Expand(const std::vector<Repeat>& runs) {
  std::string out;
  for (const Repeat& run : runs) out += std::string(run.count, static_cast<char>(run.byte));
  return out;
}

Entry Packed(const std::string& method, const std::string& name, const std::string& data,
             const std::string& packed, int level = 1) {
  Entry entry = Stored(name, data, level);
  entry.method = method;
  entry.packed = packed;
  return entry;
}

// ---- The host's lha ----

struct HostMember {
  bool ok = false;   // `lha t` found no error
  std::string data;  // what `lha p` printed
};

// Returns the host's view of the member name of the archive at path.
HostMember HostExtract(const std::string& lha, const std::string& path, const std::string& name) {
  HostMember member;
  member.ok = RunProcess(lha, {"-tq", path, name}).status == 0;
  member.data = RunProcess(lha, {"-pq", path, name}).out;
  return member;
}

// Returns true when bytes start as an LHA archive: a method "-l??-" or
// "-pm?-" at offset 2.
bool LooksLikeLzh(const std::string& bytes) {
  if (bytes.size() < 7) return false;
  const std::string method = bytes.substr(2, 5);
  return method[0] == '-' && method[4] == '-' &&
         (method.compare(1, 1, "l") == 0 || method.compare(1, 2, "pm") == 0);
}

// Compares every member of the archive in the host file at path with the
// host's lha, first 2048 bytes and whole; returns how many matched.
int CompareWithHost(const std::string& lha, const std::string& path, const MemberListing& listing,
                    TrackingSource& source) {
  std::map<std::string, int> seen;
  for (const ArchiveMember& member : listing.members) ++seen[member.name];
  int matched = 0;
  for (const ArchiveMember& member : listing.members) {
    SCOPED_TRACE(path + " " + member.name);
    if (!member.regularFile) continue;
    if (seen[member.name] > 1) {
      ADD_FAILURE() << "the host cannot tell apart two members of one name";
      continue;
    }
    const HostMember host = HostExtract(lha, path, member.name);
    std::vector<uint8_t> head, whole;
    const DecodeStatus headStatus = DecodeTracked(source, member, kDizLimit, head);
    const DecodeStatus wholeStatus = DecodeTracked(source, member, SIZE_MAX, whole);
    if (!host.ok) {
      EXPECT_EQ(wholeStatus, DecodeStatus::kDamaged) << "the host finds it damaged";
      if (wholeStatus == DecodeStatus::kDamaged) ++matched;
      continue;
    }
    const bool same =
        wholeStatus == DecodeStatus::kOk && Text(whole) == host.data && whole.size() == member.size;
    EXPECT_TRUE(same) << "decoded " << whole.size() << " bytes, the host " << host.data.size();
    EXPECT_EQ(headStatus, DecodeStatus::kOk);
    EXPECT_EQ(Text(head), host.data.substr(0, kDizLimit));
    if (same && Text(head) == host.data.substr(0, kDizLimit)) ++matched;
  }
  return matched;
}

std::string HostLha() {
  return archive_fixture::HostProgramInstalled("lha") ? archive_fixture::HostProgramPath("lha")
                                                      : "";
}

// ---- The real archives ----

// Every LHA archive among the real ones (picked by its header, whatever its
// name), each member against the host's lha; the damaged member of
// SFXSRC.LZH fails on both sides. Archives whose headers neither side reads
// (old CP/M headers without the CRC field) list nothing on both sides.
TEST(LzhDecoderTest, RealArchivesMatchTheHostMemberByMember) {
  const std::string lha = HostLha();
  if (lha.empty()) GTEST_SKIP() << "no host lha";
  int archives = 0;
  for (const char* folder : {"/testdata/realdata/archives", "/testdata/realdata/old-archives"}) {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(SYSMIG_SOURCE_DIR + std::string(folder))) {
      paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      const std::string bytes = ReadHostFile(path.string());
      if (!LooksLikeLzh(bytes)) continue;
      ++archives;
      SCOPED_TRACE(path.filename().string());
      TrackingSource source(bytes);
      const MemberListing listing = ListLzhMembers(source);
      const std::string hostList = RunProcess(lha, {"-l", path.string()}).out;
      const std::string hostCount = std::to_string(listing.members.size()) + " file";
      EXPECT_NE(hostList.find(hostCount), std::string::npos) << hostList;
      if (listing.members.empty()) {
        EXPECT_EQ(listing.status, DecodeStatus::kDamaged);
      } else {
        EXPECT_EQ(listing.status, DecodeStatus::kOk);
      }
      const int matched = CompareWithHost(lha, path.string(), listing, source);
      std::cout << path.filename().string() << ": " << matched << " of " << listing.members.size()
                << " members match the host\n";
      EXPECT_EQ(matched, static_cast<int>(listing.members.size()));
    }
  }
  EXPECT_EQ(archives, 13);
}

// The member of SFXSRC.LZH whose CRC fails: damaged when read whole, but its
// first 2048 bytes decode (a cut member has nothing to check).
TEST(LzhDecoderTest, DamagedRealMemberIsDamagedOnlyWhenReadWhole) {
  TrackingSource source(ReadHostFile(
      SYSMIG_SOURCE_DIR "/testdata/realdata/old-archives/ENTERPRS_C128_UTIL_SFXSRC.LZH"));
  const MemberListing listing = ListLzhMembers(source);
  ASSERT_EQ(listing.status, DecodeStatus::kOk);
  const auto update = std::find_if(listing.members.begin(), listing.members.end(),
                                   [](const ArchiveMember& m) { return m.name == "update.a"; });
  ASSERT_NE(update, listing.members.end());
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeTracked(source, *update, SIZE_MAX, out), DecodeStatus::kDamaged);
  EXPECT_LT(out.size(), update->size);
  EXPECT_EQ(DecodeTracked(source, *update, kDizLimit, out), DecodeStatus::kOk);
  EXPECT_EQ(out.size(), kDizLimit);
}

// The FILE_ID.DIZ of a real DOS upload, with level-1 headers and -lh5-.
TEST(LzhDecoderTest, RealFileIdDiz) {
  TrackingSource source(ReadHostFile(SYSMIG_SOURCE_DIR "/testdata/realdata/archives/NM_112.LZH"));
  const MemberListing listing = ListLzhMembers(source);
  ASSERT_EQ(listing.members.size(), 5u);
  const ArchiveMember& diz = listing.members[4];
  EXPECT_EQ(diz.name, "file_id.diz");
  EXPECT_EQ(diz.method, 5u);
  EXPECT_EQ(diz.size, 96u);
  EXPECT_EQ(diz.packedSize, 94u);
  EXPECT_EQ(diz.checksum, 0x09F5u);
  std::vector<uint8_t> out;
  ASSERT_EQ(DecodeTracked(source, diz, kDizLimit, out), DecodeStatus::kOk);
  EXPECT_EQ(Text(out).substr(0, 19), "NMail 1.12 for DOS.");
}

// ---- Archives written here ----

// Each method the real archives lack, written by a tiny encoder here, gives
// back the bytes it was made from, as the host's lha does.
TEST(LzhDecoderTest, WrittenMethodsMatchTheirDataAndTheHost) {
  const std::vector<Repeat> runs = {{3000, 'A'}, {1, '\n'}, {65535, 0}, {700, 0xE9}};
  const std::string text = "FILE_ID.DIZ text, written literal by literal.\r\n";
  const std::vector<Entry> entries = {
      Packed("-lh5-", "LH5.BIN", Expand(runs), SingleCodeBlocks(runs, 4)),
      Packed("-lh6-", "LH6.BIN", Expand(runs), SingleCodeBlocks(runs, 5), 2),
      Packed("-lh7-", "LH7.BIN", Expand(runs), SingleCodeBlocks(runs, 5), 0),
      Packed("-lzs-", "LZS.TXT", text, LzsLiterals(text)),
      Packed("-lz5-", "LZ5.TXT", text, Lz5Literals(text)),
      Packed("-lz4-", "LZ4.TXT", text, text),
      Packed("-pm0-", "PM0.TXT", text, text, 2),
      Stored("LH0.TXT", text, 1),
  };
  const std::string archive = Archive(entries);
  TrackingSource source(archive);
  const MemberListing listing = ListLzhMembers(source);
  ASSERT_EQ(listing.status, DecodeStatus::kOk);
  ASSERT_EQ(listing.members.size(), entries.size());
  const std::vector<uint32_t> methods = {
      5, 6, 7, kLzhMethodLzs, kLzhMethodLz5, kLzhMethodLz4, kLzhMethodPm0, 0};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].method);
    const ArchiveMember& member = listing.members[i];
    EXPECT_EQ(member.method, methods[i]);
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeTracked(source, member, SIZE_MAX, out), DecodeStatus::kOk);
    EXPECT_EQ(Text(out), Text(Bytes(i < 3 ? Expand(runs) : text)));
    EXPECT_EQ(DecodeTracked(source, member, kDizLimit, out), DecodeStatus::kOk);
    EXPECT_EQ(Text(out), (i < 3 ? Expand(runs) : text).substr(0, kDizLimit));
  }
  const std::string lha = HostLha();
  if (lha.empty()) GTEST_SKIP() << "no host lha";
  TempDir dir;
  WriteHostFile(dir / "WRITTEN.LZH", archive);
  EXPECT_EQ(CompareWithHost(lha, dir / "WRITTEN.LZH", listing, source),
            static_cast<int>(entries.size()));
}

// What a header says, mapped to a member: names with their folders at every
// level, folders and links not regular, the header length in flags and the
// packed bytes exactly at dataOffset.
TEST(LzhDecoderTest, HeadersMapToMembers) {
  struct Case {
    const char* what;
    Entry entry;
    std::string name;
    bool regular;
    uint32_t method;
  };
  Entry folder = Stored("", "", 2);
  folder.method = "-lhd-";
  folder.path = "DOCS/";
  folder.unixMode = 040755;
  Entry link = Stored("LINK|../TARGET", "", 2);
  link.method = "-lhd-";
  link.unixMode = 0120777;
  Entry device = Stored("TTY", "", 2);
  device.unixMode = 020666;
  Entry unixFile = Stored("run.sh", "#!/bin/sh\n", 2);
  unixFile.unixMode = 0100755;
  Entry permsOnly = Stored("PERMS.TXT", "rw", 1);
  permsOnly.unixMode = 0644;
  Entry inFolder1 = Stored("FILE_ID.DIZ", "level 1 in a folder", 1);
  inFolder1.path = "SUB/DIR/";
  Entry inFolder2 = Stored("FILE_ID.DIZ", "level 2 in a folder", 2);
  inFolder2.path = "SUB/";
  Entry inFolder3 = Stored("File_Id.Diz", "level 3 in a folder", 3);
  inFolder3.path = "A/B/";
  const std::vector<Case> cases = {
      {"level 0", Stored("FILE_ID.DIZ", "plain", 0), "file_id.diz", true, 0},
      {"level 0 with a DOS path", Stored("SUB\\README", "x", 0), "sub/readme", true, 0},
      {"level 0 mixed case is kept", Stored("File_Id.Diz", "x", 0), "File_Id.Diz", true, 0},
      {"level 1 MS-DOS in a folder", inFolder1, "sub/dir/file_id.diz", true, 0},
      {"level 2 in a folder", inFolder2, "SUB/FILE_ID.DIZ", true, 0},
      {"level 3 in a folder", inFolder3, "A/B/File_Id.Diz", true, 0},
      {"level 2 folder", folder, "DOCS/", false, kLzhMethodFolder},
      {"level 2 symbolic link", link, "LINK", false, kLzhMethodFolder},
      {"level 2 device", device, "TTY", false, 0},
      {"level 2 Unix file", unixFile, "run.sh", true, 0},
      {"permissions without a type", permsOnly, "perms.txt", true, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const Entry trailer = Stored("AFTER.TXT", "after", 0);
    const std::string archive = Archive({test.entry, trailer});
    TrackingSource source(archive);
    const MemberListing listing = ListLzhMembers(source);
    ASSERT_EQ(listing.status, DecodeStatus::kOk);
    ASSERT_EQ(listing.members.size(), 2u);
    const ArchiveMember& member = listing.members[0];
    EXPECT_EQ(member.name, test.name);
    EXPECT_EQ(member.regularFile, test.regular);
    EXPECT_EQ(member.method, test.method);
    EXPECT_EQ(member.size, test.entry.size);
    EXPECT_EQ(member.checksum, test.entry.crc);
    EXPECT_EQ(member.packedSize, test.entry.packed.size());
    EXPECT_EQ(member.flags, Header(test.entry).size());
    EXPECT_EQ(member.dataOffset, Header(test.entry).size());
    EXPECT_EQ(archive.substr(member.dataOffset, member.packedSize), test.entry.packed);
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeTracked(source, member, SIZE_MAX, out),
              test.regular ? DecodeStatus::kOk : DecodeStatus::kUnsupported);
    EXPECT_EQ(listing.members[1].name, "after.txt");
    EXPECT_EQ(DecodeTracked(source, listing.members[1], SIZE_MAX, out), DecodeStatus::kOk);
    EXPECT_EQ(Text(out), "after");
  }
}

// Members liblhasa has no decoder for, and a link under an unknown method
// (liblhasa will not start a stream at such a header): listed between
// others, refused as unsupported, never as damage.
TEST(LzhDecoderTest, MethodsWithoutDecoderAreUnsupported) {
  Entry oddLink = Stored("LINK|TARGET", "", 2);
  oddLink.method = "-?hd-";
  oddLink.unixMode = 0120777;
  const std::vector<Entry> entries = {
      Stored("A.TXT", "alpha", 0),
      Packed("-lh3-", "LH3.BIN", "three", "packed"),
      oddLink,
      Packed("-xyz-", "XYZ.BIN", "unknown", "??", 2),
      Stored("B.TXT", "bravo", 1),
  };
  const std::vector<std::pair<uint32_t, DecodeStatus>> expected = {
      {0, DecodeStatus::kOk},
      {3, DecodeStatus::kUnsupported},
      {kLzhMethodOther, DecodeStatus::kUnsupported},
      {kLzhMethodOther, DecodeStatus::kUnsupported},
      {0, DecodeStatus::kOk},
  };
  TrackingSource source(Archive(entries));
  const MemberListing listing = ListLzhMembers(source);
  EXPECT_EQ(listing.status, DecodeStatus::kOk);
  ASSERT_EQ(listing.members.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(listing.members[i].name);
    EXPECT_EQ(listing.members[i].method, expected[i].first);
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeTracked(source, listing.members[i], SIZE_MAX, out), expected[i].second);
  }
}

// The limit against the size, on a good member and on one whose CRC is
// wrong: only a member read whole is checked.
TEST(LzhDecoderTest, LimitCutsAndTheCrcIsCheckedWhenWhole) {
  struct Case {
    std::size_t limit;
    bool badCrc;
    DecodeStatus status;
    std::size_t bytes;
  };
  const std::string data(3000, 'd');
  const std::vector<Case> cases = {
      {0, false, DecodeStatus::kOk, 0},           {1, false, DecodeStatus::kOk, 1},
      {2999, false, DecodeStatus::kOk, 2999},     {3000, false, DecodeStatus::kOk, 3000},
      {SIZE_MAX, false, DecodeStatus::kOk, 3000}, {2999, true, DecodeStatus::kOk, 2999},
      {3000, true, DecodeStatus::kDamaged, 3000}, {5000, true, DecodeStatus::kDamaged, 3000},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << test.limit << (test.badCrc ? " bad CRC" : ""));
    for (const char* method : {"-lh0-", "-lh5-"}) {
      SCOPED_TRACE(method);
      Entry entry = std::string(method) == "-lh0-"
                        ? Stored("A.TXT", data, 1)
                        : Packed(method, "A.TXT", data, SingleCodeBlocks({{3000, 'd'}}, 4));
      if (test.badCrc) entry.crc ^= 0x0101;
      TrackingSource source(Archive({entry}));
      const MemberListing listing = ListLzhMembers(source);
      ASSERT_EQ(listing.members.size(), 1u);
      std::vector<uint8_t> out(7, 'x');  // cleared first
      EXPECT_EQ(DecodeTracked(source, listing.members[0], test.limit, out), test.status);
      EXPECT_EQ(Text(out), data.substr(0, test.bytes));
    }
  }
  // An empty member is whole at any limit, its CRC that of no bytes.
  TrackingSource empty(Archive({Stored("EMPTY", "", 0)}));
  const MemberListing listing = ListLzhMembers(empty);
  ASSERT_EQ(listing.members.size(), 1u);
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeTracked(empty, listing.members[0], 0, out), DecodeStatus::kOk);
}

// A member passed in that the archive no longer holds where it says: a
// header that does not match, offsets past the end or before the start.
TEST(LzhDecoderTest, MemberThatDoesNotMatchItsHeaderIsDamaged) {
  const std::string archive = Archive({Stored("A.TXT", "alpha", 0), Stored("B.TXT", "bravo", 1)});
  TrackingSource source(archive);
  const MemberListing listing = ListLzhMembers(source);
  ASSERT_EQ(listing.members.size(), 2u);
  const ArchiveMember good = listing.members[1];
  struct Case {
    const char* what;
    void (*change)(ArchiveMember&);
  };
  const std::vector<Case> cases = {
      {"no header length", [](ArchiveMember& m) { m.flags = 0; }},
      {"header before the start",
       [](ArchiveMember& m) { m.flags = static_cast<uint32_t>(m.dataOffset + 1); }},
      {"header length off by one", [](ArchiveMember& m) { m.flags -= 1; }},
      {"data past the end", [](ArchiveMember& m) { m.packedSize = UINT64_MAX - 3; }},
      {"offset past the end", [](ArchiveMember& m) { m.dataOffset = UINT64_MAX; }},
      {"another size", [](ArchiveMember& m) { m.size += 1; }},
      {"another CRC", [](ArchiveMember& m) { m.checksum ^= 1; }},
      {"the previous member's header", [](ArchiveMember& m) { m.dataOffset -= 10; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    ArchiveMember member = good;
    test.change(member);
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeLzhMember(source, member, SIZE_MAX, out), DecodeStatus::kDamaged);
    EXPECT_TRUE(out.empty());
    EXPECT_LE(source.high, source.Size());
  }
}

// Where a listing ends: a zero byte, the end of the input, ^Z padding of
// DOS and CP/M tools are clean ends; anything else after the last header is
// damage, the members before it kept.
TEST(LzhDecoderTest, ListingEnds) {
  const std::string members = Archive({Stored("A.TXT", "alpha", 0), Stored("B.TXT", "bravo", 1)});
  const std::string body = members.substr(0, members.size() - 1);  // without the zero byte
  struct Case {
    const char* what;
    std::string bytes;
    DecodeStatus status;
    std::size_t count;
  };
  const std::vector<Case> cases = {
      {"zero byte", members, DecodeStatus::kOk, 2},
      {"zero byte and junk", members + "junk", DecodeStatus::kOk, 2},
      {"end of input", body, DecodeStatus::kOk, 2},
      {"^Z padding", body + std::string(100, '\x1A'), DecodeStatus::kOk, 2},
      {"^Z then junk", body + std::string(100, '\x1A') + "x", DecodeStatus::kDamaged, 2},
      {"junk", body + "not a header at all", DecodeStatus::kDamaged, 2},
      {"empty input", "", DecodeStatus::kOk, 0},
      {"not an archive", "PK\x03\x04 a ZIP, say", DecodeStatus::kDamaged, 0},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TrackingSource source(test.bytes);
    const MemberListing listing = ListLzhMembers(source);
    EXPECT_EQ(listing.status, test.status);
    EXPECT_EQ(listing.members.size(), test.count);
    EXPECT_LE(source.high, source.Size());
  }
}

// ---- Hostile archives ----

// Every prefix of a small archive of all three header levels and a packed
// method: no read past the prefix, a listing no longer than the whole one,
// each member listed from the prefix decoded or refused cleanly.
TEST(LzhDecoderTest, TruncatedAtEveryOffset) {
  Entry folder = Stored("", "", 2);
  folder.method = "-lhd-";
  folder.path = "DIR/";
  const std::vector<Repeat> runs = {{500, 'r'}, {20, 's'}};
  const std::string archive =
      Archive({Stored("A.TXT", "alpha alpha", 0), folder,
               Packed("-lh5-", "B.BIN", Expand(runs), SingleCodeBlocks(runs, 4), 1),
               Packed("-lzs-", "C.TXT", "charlie", LzsLiterals("charlie"), 2)});
  for (std::size_t length = 0; length < archive.size(); ++length) {
    SCOPED_TRACE(testing::Message() << "first " << length << " bytes");
    TrackingSource source(archive.substr(0, length));
    const MemberListing listing = ListLzhMembers(source);
    EXPECT_LE(source.high, length);
    EXPECT_LE(listing.members.size(), 4u);
    for (const ArchiveMember& member : listing.members) {
      EXPECT_LE(member.dataOffset + member.packedSize, length);
      std::vector<uint8_t> out;
      const DecodeStatus status = DecodeTracked(source, member, SIZE_MAX, out);
      EXPECT_EQ(status, member.regularFile ? DecodeStatus::kOk : DecodeStatus::kUnsupported);
      EXPECT_EQ(out.size(), member.regularFile ? member.size : 0);
    }
    // A prefix that cuts a header or packed data is damage.
    uint64_t end = 0;
    for (const ArchiveMember& member : listing.members) end = member.dataOffset + member.packedSize;
    if (end != length) {
      EXPECT_EQ(listing.status, DecodeStatus::kDamaged);
    }
  }
}

// Headers whose lengths point past the input or ask for huge amounts: the
// listing refuses them without reading past the input, and a decode of a
// huge size stops at the limit or at the end of the packed bytes.
TEST(LzhDecoderTest, HostileLengths) {
  Entry longName = Stored("SHORT.TXT", "x", 0);
  std::string nameTooLong = Archive({longName});
  nameTooLong[21] = '\xF0';  // name length past the header and the input
  nameTooLong.resize(40);

  Entry hugePacked = Stored("HUGE.TXT", "tiny", 1);
  hugePacked.packedField = 0xFFFFFFF0;

  Entry hugeExtended = Stored("EXT.TXT", "data", 2);
  std::string level2 = Header(hugeExtended);
  // The first extended header claims 65535 bytes: past the header and the input.
  level2[24] = '\xFF';
  level2[25] = '\xFF';
  level2 += "data";

  // Level 1 extended headers chained far past the input.
  Entry chained = Stored("CHAIN.TXT", "data", 1);
  chained.extra = std::string("\xFF\xFF", 2);
  std::string level1Chain = Header(chained) + "data";

  // A level-3 header (4-byte sizes) whose first extended header claims
  // 4 GiB.
  Entry level3Entry = Stored("L3.TXT", "data", 3);
  level3Entry.extra = std::string("\xF0\xFF\xFF\xFF\x3F", 5);  // the next size, its type
  const std::string level3 = Header(level3Entry) + "data";

  const std::vector<std::pair<const char*, std::string>> cases = {
      {"name length past the end", nameTooLong},
      {"packed size past the end", Archive({hugePacked})},
      {"level 2 extended header past the end", level2},
      {"level 1 extended header chain past the end", level1Chain},
      {"level 3 header of 4 GiB", level3},
      {"header size past the end", std::string("\xFF\x00-lh0-", 7)},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    TrackingSource source(bytes);
    const MemberListing listing = ListLzhMembers(source);
    EXPECT_EQ(listing.status, DecodeStatus::kDamaged);
    EXPECT_TRUE(listing.members.empty());
    EXPECT_LE(source.high, source.Size());
  }
}

// A size far beyond the packed bytes: a stored member ends where its bytes
// do (damaged), a packed one that would give 4 GiB from a few kilobytes
// stops at the limit, and never goes beyond the fixed cap.
TEST(LzhDecoderTest, HugeSizesStopAtTheLimitAndTheCap) {
  Entry stored = Stored("BIG.TXT", "only this", 0);
  stored.size = 0xFFFFFFFF;
  // 1100 blocks of 65535 zeros: about 72 MB from 7 KB.
  const std::vector<Repeat> runs(1100, Repeat{65535, 0});
  Entry bomb = Packed("-lh5-", "BOMB.BIN", "", SingleCodeBlocks(runs, 4));
  bomb.size = 0xFFFFFFFF;
  TrackingSource source(Archive({stored, bomb}));
  const MemberListing listing = ListLzhMembers(source);
  ASSERT_EQ(listing.members.size(), 2u);
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeTracked(source, listing.members[0], SIZE_MAX, out), DecodeStatus::kDamaged);
  EXPECT_EQ(Text(out), "only this");
  EXPECT_EQ(DecodeTracked(source, listing.members[0], 4, out), DecodeStatus::kOk);
  EXPECT_EQ(Text(out), "only");
  EXPECT_EQ(DecodeTracked(source, listing.members[1], kDizLimit, out), DecodeStatus::kOk);
  EXPECT_EQ(out, std::vector<uint8_t>(kDizLimit, 0));
  EXPECT_EQ(DecodeTracked(source, listing.members[1], SIZE_MAX, out), DecodeStatus::kOk);
  EXPECT_EQ(out.size(), kLzhOutputCap);
}

// Packed streams that cannot be right end as damage, never as a hang: all
// zeros (blocks of no symbols), all ones, and random bytes, under every
// method, for a member that claims 1 MiB.
TEST(LzhDecoderTest, BrokenStreamsEndAsDamage) {
  std::string noise;
  uint32_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 24));
  }
  for (const char* method : {"-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lzs-",
                             "-lz5-", "-pm1-", "-pm2-"}) {
    for (const std::string& packed : {std::string(64, '\0'), std::string(64, '\xFF'), noise}) {
      SCOPED_TRACE(testing::Message() << method << " over " << packed.size() << " bytes");
      Entry entry = Packed(method, "BAD.BIN", "", packed);
      entry.size = 1 << 20;
      entry.crc = 0x1234;
      TrackingSource source(Archive({entry}));
      const MemberListing listing = ListLzhMembers(source);
      ASSERT_EQ(listing.members.size(), 1u);
      std::vector<uint8_t> out;
      const DecodeStatus status = DecodeTracked(source, listing.members[0], SIZE_MAX, out);
      EXPECT_NE(status, DecodeStatus::kOk);
      EXPECT_LE(out.size(), entry.size);
    }
  }
}

}  // namespace
}  // namespace areaxfer
