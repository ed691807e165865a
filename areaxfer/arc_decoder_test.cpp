// The ARC reader against the host archivers: every member of the real
// archives, archives the host's `arc` makes, and streams of the methods no
// real archive here holds; then damaged and hostile archives.
#include "areaxfer/arc_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "areaxfer/arc_crunch.h"
#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

using platform::testing::ProcessOptions;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

const std::string kRealData = SYSMIG_SOURCE_DIR "/testdata/realdata/";
constexpr std::size_t kDizLimit = 2048;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Returns one member of an archive: its header for method, the packed bytes,
// and the CRC-16 and size of original.
std::string Entry(uint8_t method, const std::string& name, const std::string& packed,
                  const std::string& original) {
  std::string out = {'\x1A', static_cast<char>(method)};
  std::string field = name;
  field.resize(13, '\0');
  out += field;
  PutLittle(out, static_cast<uint32_t>(packed.size()), 4);
  PutLittle(out, 0x1234, 2);  // date
  PutLittle(out, 0x5678, 2);  // time
  PutLittle(out, Crc16(Bytes(original)), 2);
  if (method != 1) PutLittle(out, static_cast<uint32_t>(original.size()), 4);
  return out + packed;
}

const std::string kEnd("\x1A\0", 2);

// A member as a host archiver gives it.
struct HostMember {
  bool ok = false;    // extracted with a good CRC
  std::string bytes;  // what it wrote
};

// Returns the member name of archivePath as `nomarch -p` writes it, and
// whether `nomarch -t` finds its CRC good.
HostMember Nomarch(const std::string& archivePath, const std::string& name) {
  HostMember host;
  const auto test = RunProcess("/usr/bin/nomarch", {"-tU", "--", archivePath, name});
  host.ok =
      test.out.find("\tok") != std::string::npos && test.out.find("failed") == std::string::npos;
  host.bytes = RunProcess("/usr/bin/nomarch", {"-pU", "--", archivePath, name}).out;
  return host;
}

// Returns the member name of the archive bytes as `arc x` extracts it into a
// folder, and whether arc found it whole.
HostMember ArcExtract(const std::string& archive, const std::string& name) {
  HostMember host;
  const std::string program = archive_fixture::HostProgramPath("arc");
  TempDir work;
  WriteHostFile(work / "IN.ARC", archive);
  ProcessOptions options;
  options.workingDirectory = work.path();
  const auto result = RunProcess(program, {"x", "IN.ARC", name}, options);
  host.bytes = ReadHostFile(work / name);
  host.ok = result.status == 0 && platform::testing::HostPathExists(work / name);
  return host;
}

// Returns the names `nomarch -l` lists, in order.
std::vector<std::string> NomarchNames(const std::string& archivePath, int* status) {
  const auto result = RunProcess("/usr/bin/nomarch", {"-lU", archivePath});
  *status = result.status;
  std::vector<std::string> names;
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find_first_of(" \t");
    if (!line.empty()) names.push_back(line.substr(0, tab));
  }
  return names;
}

// Succeeds when ours and theirs hold the same bytes; else says where they
// part.
testing::AssertionResult SameBytes(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return testing::AssertionSuccess();
  const auto diff = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  return testing::AssertionFailure()
         << ours.size() << " bytes against " << theirs.size() << ", first difference at offset "
         << (diff.first - ours.begin());
}

struct Decoded {
  DecodeStatus status;
  std::string bytes;
};

Decoded Decode(ByteSource& source, const ArchiveMember& member, std::size_t limit) {
  std::vector<uint8_t> out = {'x'};
  const DecodeStatus status = DecodeArcMember(source, member, limit, out);
  return {status, Text(out)};
}

// Returns the listing of archive bytes.
MemberListing List(const std::string& archive) {
  MemorySource source(std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()));
  return ListArcMembers(source);
}

// Returns the single member of an archive of one entry, decoded up to limit.
Decoded DecodeOnly(const std::string& archive, std::size_t limit = kMaxArcOutput) {
  MemorySource source(std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()));
  const MemberListing listing = ListArcMembers(source);
  EXPECT_EQ(listing.members.size(), 1u);
  if (listing.members.empty()) return {DecodeStatus::kDamaged, ""};
  return Decode(source, listing.members[0], limit);
}

// Returns the real archives whose first header is an ARC one, whatever
// their names say.
std::vector<std::string> RealArcArchives() {
  std::vector<std::string> paths;
  for (const char* folder : {"archives", "old-archives"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kRealData + folder)) {
      const std::string bytes = ReadHostFile(entry.path().string());
      if (bytes.size() >= 2 && bytes[0] == '\x1A' && static_cast<uint8_t>(bytes[1]) <= 9)
        paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ArcRealArchivesTest, EveryMemberDecodesAsNomarchExtractsIt) {
  if (!archive_fixture::HostProgramInstalled("nomarch")) GTEST_SKIP() << "nomarch not installed";
  const std::vector<std::string> paths = RealArcArchives();
  ASSERT_GE(paths.size(), 30u);
  std::set<uint32_t> methods;
  int damagedMembers = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string archive = ReadHostFile(path);
    MemorySource source(
        std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()));
    const MemberListing listing = ListArcMembers(source);
    int nomarchStatus = 0;
    const std::vector<std::string> names = NomarchNames(path, &nomarchStatus);
    std::vector<std::string> ours;
    for (const ArchiveMember& m : listing.members) ours.push_back(m.name);
    EXPECT_EQ(ours, names);
    EXPECT_EQ(listing.status, nomarchStatus == 0 ? DecodeStatus::kOk : DecodeStatus::kDamaged);
    int matched = 0;
    for (const ArchiveMember& member : listing.members) {
      SCOPED_TRACE(member.name);
      methods.insert(member.method);
      EXPECT_TRUE(member.regularFile);
      const HostMember host = Nomarch(path, member.name);
      const Decoded whole = Decode(source, member, kMaxArcOutput);
      const Decoded head = Decode(source, member, kDizLimit);
      if (host.ok) {
        EXPECT_EQ(whole.status, DecodeStatus::kOk);
        EXPECT_TRUE(SameBytes(whole.bytes, host.bytes));
        EXPECT_EQ(head.status, DecodeStatus::kOk);
        EXPECT_TRUE(SameBytes(head.bytes, host.bytes.substr(0, kDizLimit)));
        matched += whole.status == DecodeStatus::kOk && whole.bytes == host.bytes &&
                   head.status == DecodeStatus::kOk &&
                   head.bytes == host.bytes.substr(0, kDizLimit);
      } else {
        // Damaged as found: both sides refuse it.
        ++damagedMembers;
        EXPECT_EQ(whole.status, DecodeStatus::kDamaged);
        if (member.size <= kDizLimit) {
          EXPECT_EQ(head.status, DecodeStatus::kDamaged);
        }
        matched += whole.status == DecodeStatus::kDamaged;
      }
    }
    std::cout << std::filesystem::path(path).filename().string() << ": " << matched << "/"
              << listing.members.size() << " members match nomarch\n";
  }
  // The real archives hold stored, packed, squeezed, old-crunched,
  // crunched and squashed members, and one member damaged as found.
  EXPECT_EQ(methods, (std::set<uint32_t>{2, 3, 4, 6, 8, 9}));
  EXPECT_EQ(damagedMembers, 1);
}

}  // namespace
}  // namespace areaxfer
