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
#include "areaxfer/arc_fixture.h"
#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

using arc_fixture::Entry;
using arc_fixture::kEnd;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;

// Checks the ARC member listing and decoding in three ways: against what nomarch extracts from
// real archives, against the files given to the host's arc, and against small archives built byte
// by byte with a known outcome. Most tests list an archive first and then decode the listed
// members from a MemorySource over the same bytes, often once whole and once up to a short limit.
// The last tests cut an archive at every offset and change its packed bytes one at a time,
// expecting either the original bytes or a damaged status. Tests that need a host program skip
// themselves when it is not installed.
const std::string kRealData = SYSMIG_SOURCE_DIR "/testdata/realdata/";
// The short limit for a second decode of each member. A member above 2048 bytes is cut there and
// its CRC is not checked; a smaller one is decoded whole and checked as usual.
constexpr std::size_t kDizLimit = 2048;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }

// Returns the names `nomarch -l` lists, in order.
std::vector<std::string> NomarchNames(const std::string& archivePath, int* status) {
  const auto result = RunProcess("/usr/bin/nomarch", {"-lU", archivePath});
  *status = result.status;
  std::vector<std::string> names;
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    // The name is the first field of the line. Without a blank, find_first_of gives npos and
    // substr takes the whole line.
    const std::size_t tab = line.find_first_of(" \t");
    if (!line.empty()) names.push_back(line.substr(0, tab));
  }
  return names;
}

// Succeeds when ours and theirs hold the same bytes; else says where they
// part.
testing::AssertionResult SameBytes(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return testing::AssertionSuccess();
  // The form with both ends stops at the shorter string, so inputs of unequal length are not read
  // past their end: "abc" against "abcd" reports offset 3.
  const auto diff = std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
  return testing::AssertionFailure()
         << ours.size() << " bytes against " << theirs.size() << ", first difference at offset "
         << (diff.first - ours.begin());
}

using arc_fixture::Decoded;

// Returns member decoded up to limit (out holding a byte before, which a
// decode must clear).
Decoded Decode(ByteSource& source, const ArchiveMember& member, std::size_t limit) {
  std::vector<uint8_t> out = {'x'};
  const DecodeStatus status = DecodeArcMember(source, member, limit, out);
  return {status, Text(out)};
}

// The span borrows the string's bytes, so the string must outlive it. That is why callers keep the
// archive in a named variable instead of passing a temporary.
std::span<const uint8_t> View(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Returns the listing of archive bytes.
MemberListing List(const std::string& archive) {
  // This source is gone when the call returns. The members can still be used, as they hold offsets
  // into the archive: a caller decodes them through another source over the same bytes.
  MemorySource source(View(archive));
  return ListArcMembers(source);
}

// Returns the real archives whose first header is an ARC one, whatever
// their names say.
std::vector<std::string> RealArcArchives() {
  std::vector<std::string> paths;
  for (const char* folder : {"archives", "old-archives"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kRealData + folder)) {
      const std::string bytes = ReadHostFile(entry.path().string());
      // The cast matters where char is signed: a second byte of 0xF0 would otherwise be negative
      // and pass as a method of at most 9. Method 0 passes too, which is an archive holding only
      // its end marker.
      if (bytes.size() >= 2 && bytes[0] == '\x1A' && static_cast<uint8_t>(bytes[1]) <= 9)
        paths.push_back(entry.path().string());
    }
  }
  // A directory is iterated in no set order; sorting keeps the printed tallies in the same order
  // from run to run.
  std::sort(paths.begin(), paths.end());
  return paths;
}

TEST(ArcRealArchivesTest, EveryMemberDecodesAsNomarchExtractsIt) {
  if (!archive_fixture::HostProgramInstalled("nomarch")) GTEST_SKIP() << "nomarch not installed";
  const std::vector<std::string> paths = RealArcArchives();
  // With missing or few archives the loops below would check little or nothing and still pass.
  ASSERT_GE(paths.size(), 30u);
  std::set<uint32_t> methods;
  int damagedMembers = 0;
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string archive = ReadHostFile(path);
    MemorySource source(View(archive));
    const MemberListing listing = ListArcMembers(source);
    int nomarchStatus = 0;
    const std::vector<std::string> names = NomarchNames(path, &nomarchStatus);
    std::vector<std::string> ours;
    for (const ArchiveMember& m : listing.members) ours.push_back(m.name);
    EXPECT_EQ(ours, names);
    // The two sides must agree on damage as well: a failing exit status of nomarch goes with
    // kDamaged here, while the names read before the damage are still compared above.
    EXPECT_EQ(listing.status, nomarchStatus == 0 ? DecodeStatus::kOk : DecodeStatus::kDamaged);
    int matched = 0;
    for (const ArchiveMember& member : listing.members) {
      SCOPED_TRACE(member.name);
      methods.insert(member.method);
      EXPECT_TRUE(member.regularFile);
      const arc_fixture::HostMember host = arc_fixture::NomarchMember(path, member.name);
      const Decoded whole = Decode(source, member, kMaxArcOutput);
      const Decoded head = Decode(source, member, kDizLimit);
      if (host.ok) {
        EXPECT_EQ(whole.status, DecodeStatus::kOk);
        EXPECT_TRUE(SameBytes(whole.bytes, host.bytes));
        EXPECT_EQ(head.status, DecodeStatus::kOk);
        EXPECT_TRUE(SameBytes(head.bytes, host.bytes.substr(0, kDizLimit)));
        // Adds 1 or 0 for the tally printed per archive. The tally decides nothing; the
        // expectations above do.
        matched += whole.status == DecodeStatus::kOk && whole.bytes == host.bytes &&
                   head.status == DecodeStatus::kOk &&
                   head.bytes == host.bytes.substr(0, kDizLimit);
      } else {
        // Damaged as found: both sides refuse it.
        ++damagedMembers;
        EXPECT_EQ(whole.status, DecodeStatus::kDamaged);
        // A damaged member larger than the limit may still give kOk, because the decode can stop
        // at 2048 bytes before it meets the damage or the CRC. At a size of exactly 2048 the
        // output is whole, the CRC is checked and the damage must show.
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
  // Pins the number, since the branch for a failed host extraction accepts any member both sides
  // refuse. Changing the set of real archives can mean changing this number and the set of
  // methods.
  EXPECT_EQ(damagedMembers, 1);
}

// Returns an archive made by the host's arc from members, with the given
// command ("a", or "aq" to squash); "" when arc is missing or fails.
std::string HostArc(const std::string& command,
                    const std::vector<archive_fixture::Member>& members) {
  const std::string program = archive_fixture::HostProgramPath("arc");
  if (program.empty()) return "";
  platform::testing::TempDir work;
  // The archive and the members are named without a folder, so the command works only from the
  // temporary directory set below.
  std::vector<std::string> args = {command, "OUT.ARC"};
  for (const archive_fixture::Member& member : members) {
    platform::testing::WriteHostFile(work / member.name, member.data);
    args.push_back(member.name);
  }
  platform::testing::ProcessOptions options;
  options.workingDirectory = work.path();
  if (RunProcess(program, args, options).status != 0) return "";
  return ReadHostFile(work / "OUT.ARC");
}

// Returns bytes whose bits are each set one time in four, in no order LZW
// could use: Huffman codes beat LZW on them.
std::string SkewedBytes(std::size_t length) {
  // The two noise strings must differ. A bit of the result is set only where both have it, one
  // half times one half; a string combined with itself would stay plain noise. With bits set one
  // time in four, a zero byte comes up about one time in ten, the uneven spread that Huffman codes
  // gain from.
  const std::string a = arc_fixture::NoiseBytes(length, 7);
  const std::string b = arc_fixture::NoiseBytes(length, 9);
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(a[i] & b[i]);
  return out;
}

// Returns runs of 3 to 10 of each of a series of random bytes: the runs
// pack well, LZW gains nothing more.
std::string RunsOfNoise(std::size_t runs) {
  // Two noise bytes make one run: the even one is the byte repeated, the odd one sets the length.
  const std::string noise = arc_fixture::NoiseBytes(2 * runs, 11);
  std::string out;
  // The length is 3 plus a remainder of 0 to 7, so 0xFF gives 3 + 7 = 10. Without the cast a
  // signed char would leave a negative remainder: -1 gives a length of 2, and -7 a negative one
  // that turns into a huge size.
  for (std::size_t i = 0; i < runs; ++i)
    out += std::string(3 + static_cast<uint8_t>(noise[2 * i + 1]) % 8, noise[2 * i]);
  return out;
}

TEST(ArcHostArchiveTest, EveryMethodArcWritesDecodesToTheFilesGiven) {
  if (!archive_fixture::HostProgramInstalled("arc")) GTEST_SKIP() << "arc not installed";
  // The contents differ in kind so that arc picks different methods for them; the set of methods
  // is checked at the end of the test. The empty file covers a member with no bytes to give.
  const std::vector<archive_fixture::Member> files = {
      {"NOISE.BIN", arc_fixture::NoiseBytes(3000)},
      {"TEXT.TXT", arc_fixture::SampleText(40000)},
      {"RUNS.DAT", RunsOfNoise(800)},
      {"SKEW.DAT", SkewedBytes(6000)},
      {"EMPTY.TXT", ""},
      {"FILE_ID.DIZ", "A small DIZ\r\n" + std::string(40, '*') + "\r\n"},
  };
  std::set<uint32_t> methods;
  for (const char* command : {"a", "aq"}) {
    SCOPED_TRACE(command);
    const std::string archive = HostArc(command, files);
    // HostArc returns an empty string when arc fails, so this stops the test before an empty
    // archive is listed.
    ASSERT_FALSE(archive.empty());
    platform::testing::TempDir work;
    platform::testing::WriteHostFile(work / "IN.ARC", archive);
    MemorySource source(View(archive));
    const MemberListing listing = ListArcMembers(source);
    EXPECT_EQ(listing.status, DecodeStatus::kOk);
    ASSERT_EQ(listing.members.size(), files.size());
    for (const ArchiveMember& member : listing.members) {
      SCOPED_TRACE(member.name);
      methods.insert(member.method);
      // Members are matched by name, so the order in which arc stores them does not matter.
      const auto file = std::find_if(files.begin(), files.end(),
                                     [&](const auto& f) { return f.name == member.name; });
      ASSERT_NE(file, files.end());
      const Decoded whole = Decode(source, member, kMaxArcOutput);
      EXPECT_EQ(whole.status, DecodeStatus::kOk);
      EXPECT_TRUE(SameBytes(whole.bytes, file->data));
      const Decoded head = Decode(source, member, kDizLimit);
      EXPECT_EQ(head.status, DecodeStatus::kOk);
      EXPECT_TRUE(SameBytes(head.bytes, file->data.substr(0, kDizLimit)));
      if (archive_fixture::HostProgramInstalled("nomarch")) {
        EXPECT_TRUE(
            SameBytes(whole.bytes, arc_fixture::NomarchMember(work / "IN.ARC", member.name).bytes));
      }
    }
  }
  // Collected over both commands, as squashing (method 9) has to be asked for with "aq". If arc
  // chose other methods for these files, the comparisons above could all pass with a decoder left
  // untried.
  EXPECT_EQ(methods, (std::set<uint32_t>{2, 3, 4, 8, 9}));
}

TEST(ArcListingTest, HeadersAndEndsOfArchives) {
  const std::string one = Entry(2, "ONE.TXT", "first", "first");
  const std::string two = Entry(2, "TWO.TXT", "second", "second");
  struct Case {
    const char* what;
    std::string archive;
    DecodeStatus status;
    std::vector<std::string> names;
  };
  // Status and names are checked together because members read before a failure are kept. The
  // entry for TWO.TXT is 29 + 6 = 35 bytes: cut to 20 its header is incomplete, and cut to 34 its
  // header still claims 6 packed bytes where 5 are left, so neither is listed. In the padding case
  // the method byte is 0x1A, that is 26, which is above 9. A 13-byte name leaves no room for a
  // NUL, so the search for its end must stop at the field's edge.
  const std::vector<Case> cases = {
      {"two members and the end marker",
       one + two + kEnd,
       DecodeStatus::kOk,
       {"ONE.TXT", "TWO.TXT"}},
      {"bytes after the end marker are no members",
       one + kEnd + two + "\x1A\x1A",
       DecodeStatus::kOk,
       {"ONE.TXT"}},
      {"no end marker after a whole member", one + two, DecodeStatus::kOk, {"ONE.TXT", "TWO.TXT"}},
      {"only the end marker", kEnd, DecodeStatus::kOk, {}},
      {"nothing at all", "", DecodeStatus::kDamaged, {}},
      {"a lone marker byte at the end", one + "\x1A", DecodeStatus::kDamaged, {"ONE.TXT"}},
      {"a header cut short", one + two.substr(0, 20), DecodeStatus::kDamaged, {"ONE.TXT"}},
      {"packed bytes cut short",
       one + two.substr(0, two.size() - 1),
       DecodeStatus::kDamaged,
       {"ONE.TXT"}},
      {"no marker where a header starts", one + "X" + two, DecodeStatus::kDamaged, {"ONE.TXT"}},
      {"a method above 9",
       one + Entry(10, "NEW.TXT", "x", "x") + two + kEnd,
       DecodeStatus::kDamaged,
       {"ONE.TXT"}},
      {"a marker byte as method (padding)",
       one + "\x1A\x1A\x1A\x1A",
       DecodeStatus::kDamaged,
       {"ONE.TXT"}},
      {"a name filling all 13 bytes",
       Entry(2, "ABCDEFGHIJKLM", "", "") + kEnd,
       DecodeStatus::kOk,
       {"ABCDEFGHIJKLM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MemberListing listing = List(c.archive);
    EXPECT_EQ(listing.status, c.status);
    std::vector<std::string> names;
    for (const ArchiveMember& m : listing.members) names.push_back(m.name);
    EXPECT_EQ(names, c.names);
  }
}

TEST(ArcListingTest, FieldsOfBothHeaderSizes) {
  // Method 1 headers have no original size: 4 bytes shorter.
  const std::string old = Entry(1, "OLD.TXT", "old bytes", "old bytes");
  // The count of a run includes the byte already written: R, then 0x90 and 5, is five R in all,
  // not six.
  const std::string packed = Entry(3, "RUN.TXT", std::string("R\x90\x05", 3), "RRRRR");
  const std::string archive = old + packed + kEnd;
  const MemberListing listing = List(archive);
  // The checks below index the members, so a failed listing has to end the test here and at the
  // next line.
  ASSERT_EQ(listing.status, DecodeStatus::kOk);
  ASSERT_EQ(listing.members.size(), 2u);
  const ArchiveMember& a = listing.members[0];
  EXPECT_EQ(old.size(), 25u + 9u);
  EXPECT_EQ(a.method, 1u);
  EXPECT_EQ(a.dataOffset, 25u);
  EXPECT_EQ(a.packedSize, 9u);
  // A method 1 header has no such field; the listing copies the packed size into it.
  EXPECT_EQ(a.size, 9u);
  EXPECT_EQ(a.checksum, Crc16(Bytes("old bytes")));
  EXPECT_TRUE(a.regularFile);
  const ArchiveMember& b = listing.members[1];
  EXPECT_EQ(b.method, 3u);
  // The first entry takes 25 + 9 = 34 bytes, so the second one's data starts at 34 + 29 = 63.
  // Taking the longer header for method 1 would put every later member 4 bytes off.
  EXPECT_EQ(b.dataOffset, old.size() + 29u);
  EXPECT_EQ(b.packedSize, 3u);
  EXPECT_EQ(b.size, 5u);
  EXPECT_EQ(b.checksum, Crc16(Bytes("RRRRR")));
  MemorySource source(View(archive));
  EXPECT_EQ(Decode(source, a, kDizLimit).bytes, "old bytes");
  EXPECT_EQ(Decode(source, b, kDizLimit).bytes, "RRRRR");
}

TEST(ArcListingTest, APackedSizePastTheEndIsNotListed) {
  // The packed size is the four bytes from offset 15. It is compared with the bytes left after the
  // header, so the member is refused before it is added and the list stays empty.
  std::string archive = Entry(2, "HUGE.TXT", "abc", "abc") + kEnd;
  for (int i = 15; i < 19; ++i) archive[i] = '\xFF';  // packed size 4 GiB - 1
  const MemberListing listing = List(archive);
  EXPECT_EQ(listing.status, DecodeStatus::kDamaged);
  EXPECT_TRUE(listing.members.empty());
}

TEST(ArcDecodeTest, LimitsSizesAndChecksums) {
  const std::string text = arc_fixture::SampleText(5000);
  const std::string good = Entry(2, "T.TXT", text, text);
  std::string badCrc = good;
  // Offset 23 is the low byte of the stored CRC. Flipping one bit is certain to make it differ
  // while the data stays good.
  badCrc[23] = static_cast<char>(badCrc[23] ^ 1);
  // A header whose size is less than the stream gives: the rest is not the
  // member's (a real crunched member is so).
  const std::string longer = Entry(2, "T.TXT", text + "tail", text);
  // The header states 5000 bytes and the matching CRC, but only 4000 are stored.
  const std::string shorter = Entry(2, "T.TXT", text.substr(0, 4000), text);
  struct Case {
    const char* what;
    std::string archive;
    std::size_t limit;
    DecodeStatus status;
    std::string bytes;
  };
  // The CRC is checked only once the output has the full size. At a limit of 4999 the output is
  // full but short of 5000, which counts as cut by the limit: kOk, no CRC. The short stream ends
  // by itself at 4000, which is damage, yet under a limit of 2048 the output fills first and the
  // decode is kOk. Bytes already decoded stay in the output even when the status is kDamaged.
  const std::vector<Case> cases = {
      {"whole", good, kMaxArcOutput, DecodeStatus::kOk, text},
      {"a limit above the size", good, 1u << 30, DecodeStatus::kOk, text},
      {"a limit of the size", good, text.size(), DecodeStatus::kOk, text},
      {"a limit one short of the size", good, text.size() - 1, DecodeStatus::kOk,
       text.substr(0, text.size() - 1)},
      {"a limit of nothing", good, 0, DecodeStatus::kOk, ""},
      {"a bad CRC whole", badCrc, kMaxArcOutput, DecodeStatus::kDamaged, text},
      {"a bad CRC cut by the limit is not seen", badCrc, kDizLimit, DecodeStatus::kOk,
       text.substr(0, kDizLimit)},
      {"a stream longer than the size", longer, kMaxArcOutput, DecodeStatus::kOk, text},
      {"a stream shorter than the size", shorter, kMaxArcOutput, DecodeStatus::kDamaged,
       text.substr(0, 4000)},
      {"a stream shorter than the size, cut before its end", shorter, kDizLimit, DecodeStatus::kOk,
       text.substr(0, kDizLimit)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded got = arc_fixture::DecodeFirst(c.archive, c.limit);
    EXPECT_EQ(got.status, c.status);
    EXPECT_TRUE(SameBytes(got.bytes, c.bytes));
  }
}

TEST(ArcDecodeTest, MethodsOutsideOneToNineAreUnsupported) {
  const std::string archive = Entry(2, "T.TXT", "abc", "abc");
  MemorySource source(View(archive));
  // A copy of a listed member, changed by hand below: the listing itself refuses a method above 9,
  // so such a member could not come from an archive.
  ArchiveMember member = List(archive).members.at(0);
  for (const uint32_t method : {0u, 10u, 20u, 30u, 255u}) {
    member.method = method;
    EXPECT_EQ(Decode(source, member, kDizLimit).status, DecodeStatus::kUnsupported) << method;
  }
}

TEST(ArcDecodeTest, AMemberRunningPastTheSourceStopsAtItsEnd) {
  const std::string archive = Entry(2, "T.TXT", "abc", "abc");
  MemorySource source(View(archive));
  ArchiveMember member = List(archive).members.at(0);
  // The decode stops after the 3 bytes the header gives as the size, so the end marker behind them
  // is not taken for data.
  member.packedSize = UINT64_MAX;
  const Decoded rest = Decode(source, member, kDizLimit);
  EXPECT_EQ(rest.status, DecodeStatus::kOk);
  EXPECT_EQ(rest.bytes, "abc");
  // Offset and size now add up past 64 bits: 2^64 - 2 plus 10 wraps to 8, which would look like an
  // end inside the archive. No byte can be read there, so the output falls short of the size and
  // the member is damaged.
  member.dataOffset = UINT64_MAX - 1;
  member.packedSize = 10;
  EXPECT_EQ(Decode(source, member, kDizLimit).status, DecodeStatus::kDamaged);
}

TEST(ArcDecodeTest, OutputStopsAtTheCapWhateverTheLimit) {
  // 'A' and 300000 runs of 255: about 76 MB from 600 KB, a header size of
  // 4 GiB - 1.
  std::string runs = "A";
  // Each pair repeats the last byte, so two bytes of input give some 254 of output and the cap of
  // 64 MiB is passed well before the input ends.
  for (int i = 0; i < 300000; ++i) runs += "\x90\xFF";
  // Built by hand with no header around the data, so the data starts at offset 0. The checksum is
  // left alone because an output cut at the cap is not compared with it.
  ArchiveMember member;
  member.method = 3;
  member.dataOffset = 0;
  member.packedSize = runs.size();
  member.size = 0xFFFFFFFFu;
  MemorySource source(View(runs));
  std::vector<uint8_t> out;
  EXPECT_EQ(DecodeArcMember(source, member, SIZE_MAX, out), DecodeStatus::kOk);
  EXPECT_EQ(out.size(), kMaxArcOutput);
}

// An archive of a few methods, small enough to cut at every offset.
std::string SmallMixedArchive() {
  // Covers run-length coding alone, run-length coding under crunching, and a stored member with
  // the shorter header. For method 6 the run-length coding comes first and the crunching second;
  // the decoder undoes them in the opposite order.
  const std::string text = arc_fixture::SampleText(1500);
  return Entry(3, "PACKED.TXT", arc_fixture::RunLengthCode(std::string(50, 'z') + "end"),
               std::string(50, 'z') + "end") +
         Entry(6, "OLD.TXT",
               arc_fixture::CrunchFixed(arc_fixture::RunLengthCode(text), ArcCrunchHash::kOld),
               text) +
         Entry(1, "FILE_ID.DIZ", "described", "described") + kEnd;
}

TEST(ArcHostileTest, AnArchiveCutAtEveryOffsetKeepsWhatIsWhole) {
  const std::string archive = SmallMixedArchive();
  const MemberListing full = List(archive);
  ASSERT_EQ(full.status, DecodeStatus::kOk);
  ASSERT_EQ(full.members.size(), 3u);
  // A cut exactly at the end of a member leaves a valid archive without its end marker, so those
  // offsets alone list as kOk. A cut at 0 is not among them: nothing at all counts as damaged.
  std::set<uint64_t> memberEnds;
  for (const ArchiveMember& m : full.members) memberEnds.insert(m.dataOffset + m.packedSize);
  for (std::size_t cut = 0; cut < archive.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string part = archive.substr(0, cut);
    MemorySource source(View(part));
    const MemberListing listing = ListArcMembers(source);
    EXPECT_EQ(listing.status, memberEnds.count(cut) ? DecodeStatus::kOk : DecodeStatus::kDamaged);
    // Must hold before the loop, which uses the same index in the full listing.
    ASSERT_LE(listing.members.size(), full.members.size());
    for (std::size_t i = 0; i < listing.members.size(); ++i) {
      const ArchiveMember& m = listing.members[i];
      EXPECT_EQ(m.name, full.members[i].name);
      EXPECT_LE(m.dataOffset + m.packedSize, cut);
      const Decoded got = Decode(source, m, kMaxArcOutput);
      // A member is listed only when all its packed bytes are there, so each listed one must
      // decode whole and pass its CRC.
      EXPECT_EQ(got.status, DecodeStatus::kOk);
    }
    // The full listing's members over the cut input: cut members are
    // damaged (or fine up to a limit short of the cut), never more.
    for (const ArchiveMember& m : full.members) {
      const Decoded got = Decode(source, m, kMaxArcOutput);
      // Members that end within the cut were decoded above. For the others the stream runs out
      // early or gives nothing, and as all three have a size above zero, the output is short and
      // the status kDamaged.
      if (m.dataOffset + m.packedSize > cut) {
        EXPECT_EQ(got.status, DecodeStatus::kDamaged) << m.name;
      }
    }
  }
}

TEST(ArcHostileTest, EveryChangedPackedByteEndsCleanly) {
  const std::string archive = SmallMixedArchive();
  const MemberListing full = List(archive);
  ASSERT_EQ(full.members.size(), 3u);
  for (const ArchiveMember& m : full.members) {
    MemorySource original(View(archive));
    // The reference comes from the unchanged archive; a changed stream that still decodes as kOk
    // has to give these same bytes.
    const std::string bytes = Decode(original, m, kMaxArcOutput).bytes;
    // Only packed bytes are changed, not headers, so the offset, size and CRC in m stay true for
    // every changed copy.
    for (uint64_t at = m.dataOffset; at < m.dataOffset + m.packedSize; ++at) {
      // The lowest bit, the highest bit and all bits. None of the masks is zero, so each copy
      // differs from the archive in exactly one byte.
      for (const uint8_t flip : {0x01, 0x80, 0xFF}) {
        SCOPED_TRACE(m.name + " byte " + std::to_string(at) + " ^ " + std::to_string(flip));
        std::string changed = archive;
        changed[at] = static_cast<char>(changed[at] ^ flip);
        MemorySource source(View(changed));
        const Decoded got = Decode(source, m, kMaxArcOutput);
        // The output target is never above the header's size, so even a changed run count or code
        // cannot make the output longer.
        EXPECT_LE(got.bytes.size(), m.size);
        // Good only where the change left the bytes as they were (a last
        // half byte of 12-bit codes is padding); the CRC catches the rest.
        if (got.status == DecodeStatus::kOk) {
          EXPECT_TRUE(SameBytes(got.bytes, bytes));
        }
      }
    }
  }
}

}  // namespace
}  // namespace areaxfer
