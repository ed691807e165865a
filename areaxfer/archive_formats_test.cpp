// The table of archive formats: which row serves a file, the archiver's
// command line, the built-in readers over any byte source, and FILE_ID.DIZ
// through a decoder's listing.
#include "areaxfer/archive_formats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "areaxfer/arc_decoder.h"
#include "areaxfer/archive_fixture.h"
#include "areaxfer/archive_reader.h"
#include "areaxfer/arj_decoder.h"
#include "areaxfer/lzh_decoder.h"
#include "platform/test_support.h"

namespace areaxfer {

namespace {

using areaxfer::ArchiveMember;
using areaxfer::ByteSource;
using areaxfer::DecodeStatus;
using areaxfer::MemberListing;
using areaxfer::MemorySource;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// 128 bytes of filler with text at offset 20, as a self-extractor's head.
std::string ExeHead(const std::string& text, std::size_t size = 128) {
  std::string bytes(size, '\x90');
  bytes.replace(20, text.size(), text);
  return bytes.substr(0, size);
}

TEST(ArchiveFormats, RowChosenByExtensionAndSelfExtractorSignature) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* program;  // nullptr: no row serves the file
    BuiltInReader read;
  } const cases[] = {
      {"A.ZIP", "", "PKUNZIP", ReadZipArchiveDiz},
      {"b.zip", "", "PKUNZIP", ReadZipArchiveDiz},
      {"C.ARJ", "", "ARJ", ReadDizWith<ListArjMembers, DecodeArjMember>},
      {"D.LZH", "", "LHARC", ReadDizWith<ListLzhMembers, DecodeLzhMember>},
      {"E.Arc", "", "PKXARC", ReadDizWith<ListArcMembers, DecodeArcMember>},
      {"F.ark", "", "PKXARC", ReadDizWith<ListArcMembers, DecodeArcMember>},
      {"ZIP.EXE", ExeHead("PKWARE"), "PKUNZIP", ReadZipArchiveDiz},
      {"ARJ.EXE", ExeHead("jsx"), "ARJ", ReadDizWith<ListArjMembers, DecodeArjMember>},
      {"BOTH.EXE", ExeHead("JSX PKWARE"), "PKUNZIP", ReadZipArchiveDiz},
      {"PLAIN.EXE", ExeHead("MZ"), nullptr, nullptr},
      {"SHORT.EXE", ExeHead("PKWARE", 100), nullptr, nullptr},
      {"README.TXT", "", nullptr, nullptr},
      {"NOEXT", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    WriteHostFile(path, c.bytes);
    const ArchiveFormatRow* row = FindArchiveFormat(path.c_str());
    // The same row when the file is already open (the signature read from it).
    MemorySource open(Bytes(c.bytes));
    EXPECT_EQ(FindArchiveFormat(path.c_str(), open), row);
    if (c.program == nullptr) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->program, c.program);
    EXPECT_EQ(row->read, c.read);
  }
  // The extension is the file name's, never a folder's.
  EXPECT_EQ(FindArchiveFormat("C:\\UP.ZIP\\README"), nullptr);
  EXPECT_EQ(FindArchiveFormat("C:README"), nullptr);
  // A missing .EXE has no signature.
  EXPECT_EQ(FindArchiveFormat((dir / "GONE.EXE").c_str()), nullptr);
}

TEST(ArchiveFormats, CommandLinesOfTheDosArchivers) {
  struct Case {
    const char* path;
    std::vector<std::string> arguments;
  } const cases[] = {
      {"X.ZIP", {"ARC", "FILE_ID.DIZ", "DESC.SDI", "DIR"}},
      {"X.ARJ", {"e", "ARC", "DIR", "FILE_ID.DIZ", "DESC.SDI"}},
      {"X.LZH", {"x", "ARC", "DIR", "FILE_ID.DIZ", "DESC.SDI"}},
      {"X.ARC", {"-e", "ARC", "DIR", "FILE_ID.DIZ", "DESC.SDI"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ArchiveFormatRow* row = FindArchiveFormat(c.path);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ArchiverArguments(*row, "ARC", "DIR"), c.arguments);
  }
  // Rows of one program share its command line.
  for (const ArchiveFormatRow& row : ArchiveFormats()) {
    for (const ArchiveFormatRow& other : ArchiveFormats()) {
      if (std::string(row.program) == other.program) {
        EXPECT_EQ(ArchiverArguments(row, "A", "F"), ArchiverArguments(other, "A", "F"));
      }
    }
  }
}

// A byte source whose reads fail from an offset on, as a disk error would.
class FailingSource final : public ByteSource {
 public:
  FailingSource(std::span<const uint8_t> bytes, uint64_t failFrom)
      : memory_(bytes), failFrom_(failFrom) {}
  uint64_t Size() const override { return memory_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    if (offset >= failFrom_) return 0;
    return memory_.ReadAt(offset, out.first(std::min<uint64_t>(out.size(), failFrom_ - offset)));
  }

 private:
  MemorySource memory_;
  uint64_t failFrom_;
};

// The libarchive readers take any byte source, and a read that fails
// before the end is no archive without a member: not even where the reads
// stop at a header, as an archive that ends there would.
TEST(ArchiveFormats, BuiltInReadersReadAnyByteSource) {
  const archive_fixture::Member readme = {"README.TXT", std::string(40000, 'r')};
  const std::string zip = archive_fixture::StoredZip({readme, {"file_id.diz", "Zipped\r\n"}});
  const std::string lzh = archive_fixture::StoredLzh({readme, {"FILE_ID.DIZ", "Lha\r\n"}});
  // Where the second LHA header begins: before the end byte of the first
  // member alone.
  const std::size_t lzhSecondHeader = archive_fixture::StoredLzh({readme}).size() - 1;
  struct Case {
    const char* name;
    BuiltInReader read;
    const std::string& archive;
    std::string text;
    std::size_t failFrom;
  } const cases[] = {
      {"ZIP", ReadZipDiz, zip, "Zipped\r\n", zip.size() / 2},
      {"LZH", ReadLzhDiz, lzh, "Lha\r\n", lzhSecondHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[2048];
    MemorySource memory(Bytes(c.archive));
    const MemberRead read = c.read(memory, std::span<char>(buffer));
    ASSERT_EQ(read.outcome, ReadOutcome::kMember);
    EXPECT_EQ(std::string(buffer, read.length), c.text);

    FailingSource failing(Bytes(c.archive), c.failFrom);
    EXPECT_EQ(c.read(failing, std::span<char>(buffer)).outcome, ReadOutcome::kUndecodable);
  }
}

// --- FILE_ID.DIZ through a decoder's listing ----------------------------------

// A made-up format for the helper: entries of a kind byte ('F' file, 'D'
// folder, 'L' link), a name length byte, the name, a 16-bit little-endian
// size and the data. A header cut short ends the listing as damaged.
struct FakeEntry {
  char kind;
  std::string name;
  std::string data;
  uint16_t size = 0;  // 0: the data's size
};

std::string FakeArchive(const std::vector<FakeEntry>& entries, const std::string& tail = "") {
  std::string bytes;
  for (const FakeEntry& e : entries) {
    const uint16_t size = e.size != 0 ? e.size : static_cast<uint16_t>(e.data.size());
    bytes += e.kind;
    bytes += static_cast<char>(e.name.size());
    bytes += e.name;
    bytes += static_cast<char>(size & 0xFF);
    bytes += static_cast<char>(size >> 8);
    bytes += e.data;
  }
  return bytes + tail;
}

MemberListing ListFake(ByteSource& source) {
  MemberListing listing;
  uint64_t at = 0;
  while (at < source.Size()) {
    uint8_t head[2];
    if (source.ReadAt(at, head) != 2) return listing;
    ArchiveMember member;
    member.regularFile = head[0] == 'F';
    member.name.resize(head[1]);
    auto* name = reinterpret_cast<uint8_t*>(member.name.data());
    uint8_t size[2];
    if (source.ReadAt(at + 2, {name, head[1]}) != head[1] ||
        source.ReadAt(at + 2 + head[1], size) != 2) {
      return listing;
    }
    member.size = member.packedSize = size[0] | size[1] << 8;
    member.dataOffset = at + 4 + head[1];
    at = member.dataOffset + member.size;
    listing.members.push_back(member);
  }
  listing.status = DecodeStatus::kOk;
  return listing;
}

std::size_t lastLimit = 0;  // the limit the fake decoder was given last

DecodeStatus DecodeFake(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                        std::vector<uint8_t>& out) {
  lastLimit = limit;
  out.resize(std::min<uint64_t>(member.size, limit));
  return source.ReadAt(member.dataOffset, out) == out.size() ? DecodeStatus::kOk
                                                             : DecodeStatus::kDamaged;
}

TEST(ReadDizThrough, TakesTheFirstTopLevelRegularFileIdDiz) {
  struct Case {
    const char* name;
    std::string archive;
    ReadOutcome outcome;
    std::string text;
  } const cases[] = {
      {"among other members",
       FakeArchive({{'F', "README.TXT", "read me"}, {'F', "file_id.diz", "Hello"}}),
       ReadOutcome::kMember, "Hello"},
      {"the first of two", FakeArchive({{'F', "FILE_ID.DIZ", "one"}, {'F', "FILE_ID.DIZ", "two"}}),
       ReadOutcome::kMember, "one"},
      {"a folder and a link of the name are passed over",
       FakeArchive(
           {{'D', "FILE_ID.DIZ", ""}, {'L', "FILE_ID.DIZ", "/etc"}, {'F', "FILE_ID.DIZ", "real"}}),
       ReadOutcome::kMember, "real"},
      {"in folders only",
       FakeArchive({{'F', "DOCS/FILE_ID.DIZ", "a"},
                    {'F', "DOCS\\FILE_ID.DIZ", "b"},
                    {'F', "C:FILE_ID.DIZ", "c"},
                    {'F', "FILE_ID.DIZ.BAK", "d"}}),
       ReadOutcome::kNoMember, ""},
      {"no members at all", "", ReadOutcome::kNoMember, ""},
      {"listing broken off before one", FakeArchive({{'F', "README.TXT", "x"}}, "F\x0B"),
       ReadOutcome::kUndecodable, ""},
      {"listing broken off after one", FakeArchive({{'F', "FILE_ID.DIZ", "ok"}}, "F\x0B"),
       ReadOutcome::kMember, "ok"},
      {"member data cut short", FakeArchive({{'F', "FILE_ID.DIZ", "abc", 10}}),
       ReadOutcome::kUndecodable, ""},
      {"cut to the buffer", FakeArchive({{'F', "FILE_ID.DIZ", std::string(3000, 'z')}}),
       ReadOutcome::kMember, std::string(2048, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource source(Bytes(c.archive));
    // Guard bytes after the 2048 the reader may fill.
    std::vector<char> buffer(2048 + 16, '#');
    lastLimit = 0;
    const BuiltInReader read = ReadDizWith<ListFake, DecodeFake>;
    const MemberRead result = read(source, std::span<char>(buffer).first(2048));
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(std::string(buffer.data(), result.length), c.text);
    EXPECT_EQ(std::string(buffer.end() - 16, buffer.end()), std::string(16, '#'));
    if (!c.text.empty()) {
      EXPECT_EQ(lastLimit, 2048u);
    }
  }
}

}  // namespace

}  // namespace areaxfer
