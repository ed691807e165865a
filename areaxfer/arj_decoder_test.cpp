// The ARJ reader against the host's arj: every member of the real archives
// and of archives it packs with each method, byte for byte; then headers
// built by hand for the flags, file types and damage it must refuse.
#include "areaxfer/arj_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::testing::ProcessOptions;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

constexpr std::size_t kDizLimit = 2048;
const std::string kTestData = SYSMIG_SOURCE_DIR "/testdata/realdata/";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

// A source that counts reads outside a permitted range.
class FencedSource final : public ByteSource {
 public:
  explicit FencedSource(const std::string& bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset < low || offset + out.size() > high) ++strayReads;
    return MemorySource(std::span(reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()))
        .ReadAt(offset, out);
  }
  uint64_t low = 0, high = UINT64_MAX;
  int strayReads = 0;

 private:
  const std::string& bytes_;
};

// The host's arj extraction of archive: every member's bytes by stored name
// (missing for one that arj could not extract whole).
struct HostExtraction {
  std::map<std::string, std::string> files;
  std::string log;
};

HostExtraction ExtractWithHost(const std::string& archive) {
  TempDir work;
  WriteHostFile(work / "IN.ARJ", archive);
  const auto result = RunProcess(archive_fixture::HostProgramPath("arj"),
                                 {"x", "-y", work / "IN.ARJ", work / "out/"});
  HostExtraction host;
  host.log = result.out + result.err;
  std::vector<std::string> failed;
  for (const auto& entry : fs::recursive_directory_iterator(work / "out")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = fs::relative(entry.path(), work / "out").generic_string();
    host.files[name] = ReadHostFile(entry.path().string());
  }
  // A member the host extracted with a CRC error does not count as extracted.
  std::size_t at = 0;
  while ((at = host.log.find("Extracting ", at)) != std::string::npos) {
    const std::size_t lineEnd = host.log.find('\n', at);
    const std::string line = host.log.substr(at, lineEnd - at);
    const std::size_t nameEnd = line.find(' ', 11);
    const std::size_t last = line.find_last_not_of(" \r");
    if (last == std::string::npos || last < 1 || line.compare(last - 1, 2, "OK") != 0)
      host.files.erase(line.substr(11, nameEnd - 11));
    at = lineEnd == std::string::npos ? host.log.size() : lineEnd;
  }
  return host;
}

// The name of a member as the host writes it below its output folder.
std::string HostName(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

struct Comparison {
  int regular = 0;
  int matched = 0;
};

// Decodes every regular member of archive up to kDizLimit and whole,
// compares both with the host's bytes, and checks that no decode reads
// outside its member's packed bytes.
Comparison CompareWithHost(const std::string& archive) {
  Comparison result;
  const HostExtraction host = ExtractWithHost(archive);
  FencedSource source(archive);
  const MemberListing listing = ListArjMembers(source);
  EXPECT_EQ(listing.status, DecodeStatus::kOk);
  for (const ArchiveMember& member : listing.members) {
    if (!member.regularFile) continue;
    SCOPED_TRACE(member.name);
    ++result.regular;
    const auto found = host.files.find(HostName(member.name));
    source.low = member.dataOffset;
    source.high = member.dataOffset + member.packedSize;
    std::vector<uint8_t> prefix, whole;
    const DecodeStatus first = DecodeArjMember(source, member, kDizLimit, prefix);
    const DecodeStatus second = DecodeArjMember(source, member, SIZE_MAX, whole);
    EXPECT_EQ(source.strayReads, 0);
    if (found == host.files.end()) {
      EXPECT_EQ(second, DecodeStatus::kDamaged) << "the host could not extract it";
      continue;
    }
    EXPECT_EQ(first, DecodeStatus::kOk);
    EXPECT_EQ(Text(prefix), found->second.substr(0, kDizLimit));
    EXPECT_EQ(second, DecodeStatus::kOk);
    EXPECT_EQ(whole.size(), member.size);
    const bool same = Text(whole) == found->second;
    EXPECT_TRUE(same);
    if (first == DecodeStatus::kOk && second == DecodeStatus::kOk && same &&
        Text(prefix) == found->second.substr(0, kDizLimit))
      ++result.matched;
  }
  source.low = 0;
  source.high = UINT64_MAX;
  return result;
}

// Returns true when the file's bytes hold an ARJ archive at its start.
bool StartsAsArj(const std::string& bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0x60 &&
         static_cast<uint8_t>(bytes[1]) == 0xEA;
}

TEST(ArjDifferentialTest, EveryMemberOfTheRealArchivesMatchesTheHost) {
  if (!archive_fixture::HostProgramInstalled("arj")) GTEST_SKIP() << "arj is not installed";
  int archives = 0;
  for (const char* folder : {"archives", "old-archives"}) {
    for (const auto& entry : fs::directory_iterator(kTestData + folder)) {
      const std::string bytes = ReadHostFile(entry.path().string());
      if (!StartsAsArj(bytes)) continue;
      SCOPED_TRACE(entry.path().filename().string());
      ++archives;
      const Comparison c = CompareWithHost(bytes);
      std::printf("%s: %d of %d members matched the host\n",
                  entry.path().filename().string().c_str(), c.matched, c.regular);
      EXPECT_GT(c.regular, 0);
      EXPECT_EQ(c.matched, c.regular);
    }
  }
  EXPECT_EQ(archives, 2);
}

TEST(ArjDifferentialTest, RealArchivesListAsTheirDocumentationSays) {
  struct Case {
    const char* path;
    DecodeStatus status;
    std::size_t members;
  } cases[] = {
      {"archives/PSSA411.ARJ", DecodeStatus::kOk, 83},
      {"old-archives/MSX099B1.ARJ", DecodeStatus::kOk, 15},
      {"archives/X00V200.ARJ", DecodeStatus::kDamaged, 0},  // a ZIP under an ARJ name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string bytes = ReadHostFile(kTestData + c.path);
    ASSERT_FALSE(bytes.empty());
    FencedSource source(bytes);
    const MemberListing listing = ListArjMembers(source);
    EXPECT_EQ(listing.status, c.status);
    EXPECT_EQ(listing.members.size(), c.members);
  }
  const std::string pssa = ReadHostFile(kTestData + "archives/PSSA411.ARJ");
  FencedSource source(pssa);
  const MemberListing listing = ListArjMembers(source);
  int diz = 0;
  for (const ArchiveMember& member : listing.members) {
    if (member.name != "FILE_ID.DIZ") continue;
    ++diz;
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeArjMember(source, member, kDizLimit, out), DecodeStatus::kOk);
    EXPECT_EQ(out.size(), 327u);
  }
  EXPECT_EQ(diz, 1);
}

// Texts the host packs with each method.
std::string RepetitiveText() {
  std::string text;
  while (text.size() < 40000) text += "The quick brown fox jumps over the lazy dog. ";
  return text;
}

std::string MixedText(std::size_t size, uint32_t seed) {
  static const char* words[] = {"board", "sysop", "upload", "conference", "PCBoard", "VBBS",
                                "\r\n",  "the",   "a",      "file",       "z",       "\t"};
  std::string text;
  uint32_t state = seed;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    const uint32_t pick = state >> 16;
    if (pick % 7 == 0) {
      text += static_cast<char>(pick >> 3);  // any byte value now and then
    } else {
      text += words[pick % 12];
      text += ' ';
    }
  }
  text.resize(size);
  return text;
}

// Returns the archive the host's arj packs of files with method (-mN).
std::string HostArchive(const std::vector<std::pair<std::string, std::string>>& files, int method) {
  TempDir work;
  std::vector<std::string> args = {"a", "-y", "-m" + std::to_string(method), work / "OUT.ARJ"};
  for (const auto& [name, data] : files) {
    WriteHostFile(work / name, data);
    args.push_back(name);
  }
  ProcessOptions options;
  options.workingDirectory = work.path();
  const auto result = RunProcess(archive_fixture::HostProgramPath("arj"), args, options);
  EXPECT_EQ(result.status, 0) << result.out;
  return ReadHostFile(work / "OUT.ARJ");
}

TEST(ArjDifferentialTest, EveryMethodOfTheHostDecodes) {
  if (!archive_fixture::HostProgramInstalled("arj")) GTEST_SKIP() << "arj is not installed";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"TINY.TXT", "abc"},
      {"REPEAT.TXT", RepetitiveText()},
      {"MIXED.TXT", MixedText(100 * 1024, 7)},
      // Several blocks of methods 1-3 and many wraps of the window.
      {"LARGE.TXT", MixedText(700 * 1024, 99)},
      {"EMPTY.TXT", ""},
  };
  for (int method = 0; method <= 4; ++method) {
    SCOPED_TRACE("method " + std::to_string(method));
    const std::string archive = HostArchive(files, method);
    ASSERT_FALSE(archive.empty());
    const Comparison c = CompareWithHost(archive);
    EXPECT_EQ(c.regular, 5);
    EXPECT_EQ(c.matched, 5);
    FencedSource source(archive);
    const MemberListing listing = ListArjMembers(source);
    for (const ArchiveMember& member : listing.members) {
      SCOPED_TRACE(member.name);
      // What the host stores must be what it was given, and packed by the
      // method asked for wherever that pays.
      std::vector<uint8_t> out;
      EXPECT_EQ(DecodeArjMember(source, member, SIZE_MAX, out), DecodeStatus::kOk);
      for (const auto& [name, data] : files) {
        if (name == member.name) {
          EXPECT_EQ(Text(out), data);
        }
      }
      if (member.size > 1000) {
        EXPECT_EQ(member.method, static_cast<uint32_t>(method));
      }
    }
  }
}

// A member whose packed bytes were hit fails its CRC on both sides; the
// members around it still match.
TEST(ArjDifferentialTest, DamagedMemberFailsOnBothSides) {
  if (!archive_fixture::HostProgramInstalled("arj")) GTEST_SKIP() << "arj is not installed";
  for (int method : {1, 4}) {
    SCOPED_TRACE(method);
    std::string archive = HostArchive({{"A.TXT", MixedText(5000, 1)},
                                       {"B.TXT", MixedText(5000, 2)},
                                       {"C.TXT", MixedText(5000, 3)}},
                                      method);
    FencedSource source(archive);
    const MemberListing listing = ListArjMembers(source);
    ASSERT_EQ(listing.members.size(), 3u);
    const ArchiveMember& b = listing.members[1];
    archive[b.dataOffset + b.packedSize / 2] ^= 0x5A;
    EXPECT_EQ(ExtractWithHost(archive).files.count("B.TXT"), 0u) << "the host sees the damage";
    const Comparison c = CompareWithHost(archive);
    EXPECT_EQ(c.regular, 3);
    EXPECT_EQ(c.matched, 2);
  }
}

// Truncating a packed archive anywhere must give a shorter listing or
// damage, and decoding what is listed must stay inside the input.
TEST(ArjHostileTest, TruncatedAtEveryOffset) {
  if (!archive_fixture::HostProgramInstalled("arj")) GTEST_SKIP() << "arj is not installed";
  for (int method : {1, 4}) {
    const std::string archive = HostArchive(
        {{"A.TXT", MixedText(3000, 3)}, {"FILE_ID.DIZ", RepetitiveText().substr(0, 900)}}, method);
    ASSERT_FALSE(archive.empty());
    for (std::size_t cut = 0; cut < archive.size(); ++cut) {
      const std::string part = archive.substr(0, cut);
      FencedSource source(part);
      const MemberListing listing = ListArjMembers(source);
      ASSERT_NE(listing.status, DecodeStatus::kOk) << cut;
      // Both members only when just the end header is cut.
      ASSERT_LE(listing.members.size(), cut + 4 >= archive.size() ? 2u : 1u) << cut;
      for (const ArchiveMember& member : listing.members) {
        std::vector<uint8_t> out;
        EXPECT_EQ(DecodeArjMember(source, member, kDizLimit, out), DecodeStatus::kOk);
        EXPECT_LE(out.size(), kDizLimit);
      }
      EXPECT_EQ(source.strayReads, 0);
    }
  }
}

// Every byte of a packed member flipped in turn: the decode ends, stays in
// its bytes, and reports damage (or, rarely, bytes that still pass the CRC).
TEST(ArjHostileTest, FlippedBytesOfAPackedMember) {
  if (!archive_fixture::HostProgramInstalled("arj")) GTEST_SKIP() << "arj is not installed";
  for (int method : {1, 4}) {
    SCOPED_TRACE(method);
    const std::string text = MixedText(4000, 5);
    std::string archive = HostArchive({{"A.TXT", text}}, method);
    FencedSource clean(archive);
    const MemberListing listing = ListArjMembers(clean);
    ASSERT_EQ(listing.members.size(), 1u);
    const ArchiveMember member = listing.members[0];
    int damaged = 0;
    for (uint64_t at = member.dataOffset; at < member.dataOffset + member.packedSize; ++at) {
      std::string bad = archive;
      bad[at] = static_cast<char>(bad[at] ^ 0x5A);
      FencedSource source(bad);
      source.low = member.dataOffset;
      source.high = member.dataOffset + member.packedSize;
      std::vector<uint8_t> out;
      const DecodeStatus status = DecodeArjMember(source, member, SIZE_MAX, out);
      EXPECT_EQ(source.strayReads, 0);
      EXPECT_LE(out.size(), member.size);
      if (status == DecodeStatus::kDamaged) {
        ++damaged;
      } else {
        EXPECT_EQ(Crc32(out), member.checksum);
      }
    }
    EXPECT_GT(damaged, static_cast<int>(member.packedSize * 9 / 10));
  }
}

// A member or archive header built by hand, with correct CRCs unless told.
struct HeaderSpec {
  std::string name = "A.TXT";
  uint8_t flags = 0;
  uint8_t method = 0;
  uint8_t fileType = 0;
  std::string data;            // the packed bytes
  uint32_t size = UINT32_MAX;  // original size; UINT32_MAX: data.size()
  uint32_t crc = 0;            // 0: the CRC of data
  std::vector<std::string> extended;
  bool badHeaderCrc = false;
  bool badExtendedCrc = false;
  uint32_t packed = UINT32_MAX;  // UINT32_MAX: data.size()
};

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out += static_cast<char>(value >> (8 * k));
}

uint32_t CrcOf(const std::string& s) { return Crc32(Bytes(s)); }

std::string Header(const HeaderSpec& h) {
  std::string basic;
  basic += static_cast<char>(30);
  basic += '\x0B';  // archiver version
  basic += '\x01';  // version needed
  basic += '\x00';  // MS-DOS
  basic += static_cast<char>(h.flags);
  basic += static_cast<char>(h.method);
  basic += static_cast<char>(h.fileType);
  basic += '\0';
  PutLe(basic, 0x21A4C000, 4);  // date-time
  PutLe(basic, h.packed == UINT32_MAX ? h.data.size() : h.packed, 4);
  PutLe(basic, h.size == UINT32_MAX ? h.data.size() : h.size, 4);
  PutLe(basic, h.crc == 0 ? CrcOf(h.data) : h.crc, 4);
  PutLe(basic, 0, 2);
  PutLe(basic, 0x20, 2);
  PutLe(basic, 0, 2);
  basic += h.name + '\0' + "" + '\0';
  std::string out = "\x60\xEA";
  PutLe(out, basic.size(), 2);
  out += basic;
  PutLe(out, CrcOf(basic) ^ (h.badHeaderCrc ? 1 : 0), 4);
  for (const std::string& ext : h.extended) {
    PutLe(out, ext.size(), 2);
    out += ext;
    PutLe(out, CrcOf(ext) ^ (h.badExtendedCrc ? 1 : 0), 4);
  }
  PutLe(out, 0, 2);
  return out + h.data;
}

std::string MainHeader() {
  HeaderSpec main;
  main.name = "HAND.ARJ";
  main.fileType = 2;
  return Header(main);
}

const std::string kEnd("\x60\xEA\x00\x00", 4);

std::string Archive(const std::vector<HeaderSpec>& members) {
  std::string out = MainHeader();
  for (const HeaderSpec& m : members) out += Header(m);
  return out + kEnd;
}

TEST(ArjHeaderTest, FieldsFileTypesAndExtendedHeaders) {
  HeaderSpec file;
  file.data = "hello";
  file.extended = {"some extended data", "x"};
  HeaderSpec text = file;
  text.name = "B.TXT";
  text.fileType = 1;
  HeaderSpec folder;
  folder.name = "SUB";
  folder.fileType = 3;
  HeaderSpec label = folder;
  label.fileType = 4;
  HeaderSpec chapter = folder;
  chapter.fileType = 5;
  HeaderSpec special = folder;
  special.fileType = 6;
  const std::string archive = Archive({file, text, folder, label, chapter, special});
  FencedSource source(archive);
  const MemberListing listing = ListArjMembers(source);
  ASSERT_EQ(listing.status, DecodeStatus::kOk);
  ASSERT_EQ(listing.members.size(), 6u);
  const bool regular[] = {true, true, false, false, false, false};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(listing.members[i].regularFile, regular[i]) << i;
  const ArchiveMember& a = listing.members[1];
  EXPECT_EQ(a.name, "B.TXT");
  EXPECT_EQ(a.size, 5u);
  EXPECT_EQ(a.packedSize, 5u);
  EXPECT_EQ(a.checksum, CrcOf("hello"));
  EXPECT_EQ(archive.substr(a.dataOffset, 5), "hello");
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeArjMember(source, a, SIZE_MAX, out), DecodeStatus::kOk);
  EXPECT_EQ(Text(out), "hello");
  EXPECT_EQ(DecodeArjMember(source, a, 3, out), DecodeStatus::kOk);
  EXPECT_EQ(Text(out), "hel");
}

TEST(ArjHeaderTest, FlagsAndMethodsRefused) {
  struct Case {
    const char* what;
    uint8_t flags;
    uint8_t method;
    uint32_t crc;
    DecodeStatus status;
  } cases[] = {
      {"plain", 0, 0, 0, DecodeStatus::kOk},
      {"path translated and backup flags do not matter", 0x30, 0, 0, DecodeStatus::kOk},
      {"garbled", kArjGarbled, 0, 0, DecodeStatus::kUnsupported},
      {"continued in the next volume", kArjVolume, 0, 0, DecodeStatus::kUnsupported},
      {"continued from the last volume", kArjContinuation, 0, 0, DecodeStatus::kUnsupported},
      {"method 5", 0, 5, 0, DecodeStatus::kUnsupported},
      {"method 255", 0, 255, 0, DecodeStatus::kUnsupported},
      {"wrong CRC", 0, 0, 0x12345678, DecodeStatus::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HeaderSpec m;
    m.data = "member bytes";
    m.flags = c.flags;
    m.method = c.method;
    m.crc = c.crc;
    const std::string archive = Archive({m});
    FencedSource source(archive);
    const MemberListing listing = ListArjMembers(source);
    ASSERT_EQ(listing.status, DecodeStatus::kOk);
    ASSERT_EQ(listing.members.size(), 1u);
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_EQ(DecodeArjMember(source, listing.members[0], SIZE_MAX, out), c.status);
    if (c.status == DecodeStatus::kUnsupported) {
      EXPECT_TRUE(out.empty());
    }
    // A wrong CRC cannot be seen when the limit cuts the member.
    EXPECT_EQ(DecodeArjMember(source, listing.members[0], 4, out) == DecodeStatus::kOk,
              c.status != DecodeStatus::kUnsupported);
  }
}

TEST(ArjHeaderTest, DamagedHeadersKeepWhatCameBefore) {
  HeaderSpec good;
  good.data = "first";
  HeaderSpec badCrc;
  badCrc.badHeaderCrc = true;
  HeaderSpec badExtended;
  badExtended.extended = {"ext"};
  badExtended.badExtendedCrc = true;
  HeaderSpec pastEnd;
  pastEnd.data = "xy";
  pastEnd.packed = 1000;
  HeaderSpec noName;
  noName.name = std::string(40, 'N');
  struct Case {
    const char* what;
    std::string archive;
    std::size_t members;
  } cases[] = {
      {"header CRC", Archive({good, badCrc, good}), 1},
      {"extended header CRC", Archive({good, badExtended, good}), 1},
      {"packed size past the end", MainHeader() + Header(good) + Header(pastEnd), 1},
      {"no end header", MainHeader() + Header(good), 1},
      {"garbage after a member", MainHeader() + Header(good) + "PK\x03\x04", 1},
      {"header size over 2600",
       MainHeader() + Header(good) + std::string("\x60\xEA\x29\x0A", 4) + std::string(2700, 0), 1},
      {"not an archive", std::string("PK\x03\x04") + std::string(100, 'x'), 0},
      {"empty", "", 0},
      {"an end header only", kEnd + kEnd, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FencedSource source(c.archive);
    const MemberListing listing = ListArjMembers(source);
    EXPECT_EQ(listing.status, DecodeStatus::kDamaged);
    EXPECT_EQ(listing.members.size(), c.members);
  }
}

// The listing holds at most kArjMaxMembers members; past that it stops
// with what it has, as a feature not handled rather than damage.
TEST(ArjHeaderTest, MemberCountBounded) {
  HeaderSpec m;
  m.name = "M";
  m.data = "d";
  const std::string one = Header(m);
  for (std::size_t count : {kArjMaxMembers, kArjMaxMembers + 1}) {
    std::string archive = MainHeader();
    for (std::size_t k = 0; k < count; ++k) archive += one;
    archive += kEnd;
    FencedSource source(archive);
    const MemberListing listing = ListArjMembers(source);
    EXPECT_EQ(listing.status,
              count > kArjMaxMembers ? DecodeStatus::kUnsupported : DecodeStatus::kOk);
    EXPECT_EQ(listing.members.size(), kArjMaxMembers);
  }
}

// Names and comments must end inside the header; the first header size
// must cover the fixed fields and stay inside it.
TEST(ArjHeaderTest, BasicHeaderLayoutChecked) {
  HeaderSpec good;
  good.data = "abc";
  const std::string member = Header(good);
  // Rewrites the basic header of member with body changed by edit.
  auto edited = [&](auto edit) {
    std::string basic = member.substr(4, static_cast<uint8_t>(member[2]));
    edit(basic);
    std::string out = "\x60\xEA";
    PutLe(out, basic.size(), 2);
    out += basic;
    PutLe(out, CrcOf(basic), 4);
    return MainHeader() + out + "\0\0abc"s + kEnd;
  };
  struct Case {
    const char* what;
    std::string archive;
    DecodeStatus status;
  } cases[] = {
      {"as built", edited([](std::string&) {}), DecodeStatus::kOk},
      {"extra data after the fixed fields", edited([](std::string& b) {
         b[0] = 34;
         b.insert(30, "\x01\x02\x03\x04", 4);
       }),
       DecodeStatus::kOk},
      {"first header size 29", edited([](std::string& b) { b[0] = 29; }), DecodeStatus::kDamaged},
      {"first header size past the header", edited([](std::string& b) { b[0] = '\xFF'; }),
       DecodeStatus::kDamaged},
      {"no comment end", edited([](std::string& b) { b.pop_back(); }), DecodeStatus::kDamaged},
      {"no name end", edited([](std::string& b) { b.resize(32); }), DecodeStatus::kDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FencedSource source(c.archive);
    const MemberListing listing = ListArjMembers(source);
    EXPECT_EQ(listing.status, c.status);
    if (c.status == DecodeStatus::kOk) {
      ASSERT_EQ(listing.members.size(), 1u);
      std::vector<uint8_t> out;
      EXPECT_EQ(DecodeArjMember(source, listing.members[0], SIZE_MAX, out), DecodeStatus::kOk);
      EXPECT_EQ(Text(out), "abc");
    }
  }
}

TEST(ArjHeaderTest, SelfExtractorSearch) {
  HeaderSpec m;
  m.data = "inside";
  const std::string archive = Archive({m});
  // A stub holding the id with a header whose CRC does not match, and the
  // id with a size out of range, before the archive.
  std::string decoys = "MZ"s + std::string(60, '\x90') + "\x60\xEA\x10\x00"s +
                       std::string(20, '\x01') + "\x60\xEA\xFF\xFF"s + std::string(40, '\x90');
  struct Case {
    const char* what;
    std::string bytes;
    int64_t start;
  } cases[] = {
      {"plain archive", archive, 0},
      {"after decoys", decoys + archive, static_cast<int64_t>(decoys.size())},
      {"at the window's last byte", std::string(kArjSearchWindow - 1, '\x90') + archive,
       static_cast<int64_t>(kArjSearchWindow - 1)},
      {"past the window", std::string(kArjSearchWindow, '\x90') + archive, -1},
      {"decoys only", decoys, -1},
      {"an id at the very end", std::string("\x90\x60\xEA", 3), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FencedSource source(c.bytes);
    EXPECT_EQ(FindArjStart(source), c.start);
    const MemberListing listing = ListArjMembers(source);
    EXPECT_EQ(listing.status, c.start >= 0 ? DecodeStatus::kOk : DecodeStatus::kDamaged);
    if (c.start < 0) continue;
    ASSERT_EQ(listing.members.size(), 1u);
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeArjMember(source, listing.members[0], SIZE_MAX, out), DecodeStatus::kOk);
    EXPECT_EQ(Text(out), "inside");
  }
}

// Sizes from headers cannot make a decode read outside the packed bytes or
// the source, or produce more than asked.
TEST(ArjHeaderTest, SizesOutOfRange) {
  const std::string archive = Archive({});
  FencedSource source(archive);
  struct Case {
    const char* what;
    uint64_t offset, packed, size;
    uint32_t method;
  } cases[] = {
      {"stored, packed past the source", 4, 1000, 1000, 0},
      {"offset past the source", 5000, 1, 1, 1},
      {"offset and size wrap", UINT64_MAX - 2, 10, 10, 4},
      {"stored, size above packed", 4, 8, 9, 0},
      {"stored, size below packed", 4, 8, 7, 0},
      {"huge size, method 1", 4, 8, 0xFFFFFFFF, 1},
      {"huge size, method 4", 4, 8, 0xFFFFFFFF, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveMember member;
    member.dataOffset = c.offset;
    member.packedSize = c.packed;
    member.size = c.size;
    member.method = c.method;
    source.low = c.offset;
    source.high = c.offset + c.packed;
    std::vector<uint8_t> out;
    EXPECT_EQ(DecodeArjMember(source, member, SIZE_MAX, out), DecodeStatus::kDamaged);
    EXPECT_EQ(source.strayReads, 0);
  }
}

}  // namespace
}  // namespace areaxfer
