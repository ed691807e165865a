// LHA archives through liblhasa. The library reads a stream: it is given
// one over a window of the ByteSource, so every byte it asks for lies
// inside the window and the window inside the source. Listing walks the
// whole source; decoding a member walks only its own header and data.
#include "areaxfer/lzh_decoder.h"

#include <lhasa.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "areaxfer/archive_checksums.h"

namespace areaxfer {
namespace {

// The most bytes handed to liblhasa by one read call.
constexpr std::size_t kMaxReadCall = std::size_t{1} << 16;
// The bytes taken from liblhasa by one lha_reader_read call.
constexpr std::size_t kDecodeChunk = std::size_t{1} << 14;
// The most output reserved up front; more grows only as bytes come out.
constexpr std::size_t kReserveBound = std::size_t{1} << 20;
// The byte DOS and CP/M tools pad files with after the last header.
constexpr uint8_t kEofPad = 0x1A;

// The bytes [position, end) of a source, read front to back. end never
// exceeds source.Size(), so no more than the source is ever read.
struct Window {
  ByteSource* source;
  uint64_t position;
  uint64_t end;
};

int WindowRead(void* handle, void* buf, std::size_t length) {
  Window& window = *static_cast<Window*>(handle);
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<uint64_t>({length, window.end - window.position, kMaxReadCall}));
  if (wanted == 0) return 0;
  const std::size_t got = window.source->ReadAt(
      window.position, std::span<uint8_t>(static_cast<uint8_t*>(buf), wanted));
  window.position += std::min(got, wanted);
  return static_cast<int>(std::min(got, wanted));
}

int WindowSkip(void* handle, std::size_t bytes) {
  Window& window = *static_cast<Window*>(handle);
  if (bytes > window.end - window.position) return 0;
  window.position += bytes;
  return 1;
}

const LHAInputStreamType kWindowStream = {WindowRead, WindowSkip, nullptr};

struct StreamFree {
  void operator()(LHAInputStream* stream) const { lha_input_stream_free(stream); }
};
struct ReaderFree {
  void operator()(LHAReader* reader) const { lha_reader_free(reader); }
};

// A liblhasa reader over a window; the stream outlives the reader.
class WindowReader {
 public:
  explicit WindowReader(Window* window)
      : stream_(lha_input_stream_new(&kWindowStream, window)),
        reader_(stream_ ? lha_reader_new(stream_.get()) : nullptr) {
    // Folders come once, where their header stands, never again as "fake"
    // entries at the end of their contents.
    if (reader_) lha_reader_set_dir_policy(reader_.get(), LHA_READER_DIR_PLAIN);
  }
  // Returns the reader, or nullptr when liblhasa could not make one.
  LHAReader* get() const { return reader_.get(); }

 private:
  std::unique_ptr<LHAInputStream, StreamFree> stream_;  // declared first: freed last
  std::unique_ptr<LHAReader, ReaderFree> reader_;
};

struct MethodName {
  const char* name;
  uint32_t number;
};

constexpr std::array<MethodName, 15> kMethods = {{
    {"-lh0-", 0},
    {"-lh1-", 1},
    {"-lh2-", 2},
    {"-lh3-", 3},
    {"-lh4-", 4},
    {"-lh5-", 5},
    {"-lh6-", 6},
    {"-lh7-", 7},
    {"-lhd-", kLzhMethodFolder},
    {"-lzs-", kLzhMethodLzs},
    {"-lz4-", kLzhMethodLz4},
    {"-lz5-", kLzhMethodLz5},
    {"-pm0-", kLzhMethodPm0},
    {"-pm1-", kLzhMethodPm1},
    {"-pm2-", kLzhMethodPm2},
}};

// Unix file type bits of the permissions extension.
constexpr unsigned kUnixTypeMask = 0170000;
constexpr unsigned kUnixRegular = 0100000;

// Returns true when the header stands for a file's bytes: not a folder, not
// a symbolic link, and no other Unix file type (a type of 0, permissions
// only, counts as a file).
bool IsRegularFile(const LHAFileHeader& header) {
  if (std::strcmp(header.compress_method, LHA_COMPRESS_TYPE_DIR) == 0) return false;
  if (header.symlink_target != nullptr) return false;
  if (LHA_FILE_HAVE_EXTRA(&header, LHA_FILE_UNIX_PERMS)) {
    const unsigned type = header.unix_perms & kUnixTypeMask;
    if (type != 0 && type != kUnixRegular) return false;
  }
  return true;
}

// Returns the member the header describes, its data starting at dataOffset.
ArchiveMember MemberOf(const LHAFileHeader& header, uint64_t dataOffset) {
  ArchiveMember member;
  if (header.path != nullptr) member.name = header.path;
  if (header.filename != nullptr) member.name += header.filename;
  member.regularFile = IsRegularFile(header);
  member.method = LzhMethodNumber(header.compress_method);
  member.flags = static_cast<uint32_t>(std::min<std::size_t>(header.raw_data_len, UINT32_MAX));
  member.dataOffset = dataOffset;
  member.packedSize = header.compressed_length;
  member.size = header.length;
  member.checksum = header.crc;
  return member;
}

// Returns true when the bytes from offset on end an archive: nothing, a
// zero byte (the end mark), or only ^Z padding.
bool CleanEnd(ByteSource& source, uint64_t offset) {
  const uint64_t size = source.Size();
  if (offset >= size) return true;
  std::array<uint8_t, 4096> block;
  bool first = true;
  while (offset < size) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<uint64_t>(block.size(), size - offset));
    const std::size_t got = source.ReadAt(offset, std::span<uint8_t>(block.data(), wanted));
    if (got == 0) return false;
    if (first && block[0] == 0) return true;
    first = false;
    for (std::size_t i = 0; i < got; ++i) {
      if (block[i] != kEofPad) return false;
    }
    offset += got;
  }
  return true;
}

}  // namespace

uint32_t LzhMethodNumber(const char* name) {
  for (const MethodName& method : kMethods) {
    if (std::strncmp(name, method.name, 5) == 0) return method.number;
  }
  return kLzhMethodOther;
}

// An LHA archive is a run of member headers, each followed by the member's
// packed bytes, ended by a zero byte (or the end of the file). liblhasa
// parses the headers; the levels it reads (all little-endian):
//
//   level 0                 level 1                 level 2
//   +0  header size (1)     +0  header size (1)     +0  header size (2),
//   +1  header sum (1)      +1  header sum (1)          whole header
//   +2  method "-lh5-" (5)  +2  method (5)          +2  method (5)
//   +7  packed size (4)     +7  packed size (4),    +7  packed size (4)
//   +11 size (4)                ext. headers too    +11 size (4)
//   +15 DOS time, date (4)  +11 size (4)            +15 Unix time (4)
//   +19 attribute (1)       +15 DOS time, date (4)  +19 reserved (1)
//   +20 level 0 (1)         +19 0x20 (1)            +20 level 2 (1)
//   +21 name length n (1)   +20 level 1 (1)         +21 CRC-16 of data (2)
//   +22 name, '\' paths (n) +21 name length n (1)   +23 OS id (1)
//   +22+n CRC-16 (2)        +22 name (n)            +24 first ext. size (2)
//   [+24+n Unix extension]  +22+n CRC-16 (2)        +26 extended headers
//                           +24+n OS id (1)
//                           +25+n first ext. size (2)
//                           extended headers
//
// An extended header: its type (1), its fields, the size of the next one
// (2, 0 ends the chain); the size counts all three. Types: 01h file name,
// 02h folder path (FFh between its parts), 50h Unix permissions (with the
// file type bits: folder, link), 54h Unix link. Level 3 is level 2 with
// 4-byte sizes. A member's header ends where its packed bytes start.
MemberListing ListLzhMembers(ByteSource& source) {
  MemberListing listing;
  Window window{&source, 0, source.Size()};
  WindowReader reader(&window);
  if (reader.get() == nullptr) return listing;
  uint64_t next = 0;  // where the header after the last listed member starts
  // Each header takes input (a header is never empty) and liblhasa gives
  // at most one repeat per folder or link, so the loop ends with the source.
  while (const LHAFileHeader* header = lha_reader_next_file(reader.get())) {
    // A folder or link given again by liblhasa to finish it: not a header.
    if (lha_reader_current_is_fake(reader.get())) continue;
    const uint64_t dataOffset = window.position;
    if (header->compressed_length > window.end - dataOffset || header->raw_data_len > dataOffset) {
      return listing;  // the packed bytes run past the end
    }
    listing.members.push_back(MemberOf(*header, dataOffset));
    next = dataOffset + header->compressed_length;
  }
  if (CleanEnd(source, next)) listing.status = DecodeStatus::kOk;
  return listing;
}

DecodeStatus DecodeLzhMember(ByteSource& source, const ArchiveMember& member, std::size_t limit,
                             std::vector<uint8_t>& out) {
  out.clear();
  const uint64_t size = source.Size();
  if (member.flags == 0 || member.flags > member.dataOffset || member.dataOffset > size ||
      member.packedSize > size - member.dataOffset) {
    return DecodeStatus::kDamaged;
  }
  // liblhasa starts a stream only at a header of a method it knows: the
  // others are refused before their header is read.
  if (!member.regularFile || member.method == kLzhMethodOther) return DecodeStatus::kUnsupported;
  // The member's header and packed bytes only.
  Window window{&source, member.dataOffset - member.flags, member.dataOffset + member.packedSize};
  WindowReader reader(&window);
  if (reader.get() == nullptr) return DecodeStatus::kDamaged;
  const LHAFileHeader* header = lha_reader_next_file(reader.get());
  if (header == nullptr || window.position != member.dataOffset ||
      header->compressed_length != member.packedSize || header->length != member.size ||
      header->crc != member.checksum) {
    return DecodeStatus::kDamaged;
  }
  if (!IsRegularFile(*header)) return DecodeStatus::kUnsupported;
  char method[6];
  std::memcpy(method, header->compress_method, sizeof method);
  method[5] = '\0';
  if (lha_decoder_for_name(method) == nullptr) return DecodeStatus::kUnsupported;

  const std::size_t cap = std::min(limit, kLzhOutputCap);
  out.reserve(static_cast<std::size_t>(std::min<uint64_t>({cap, member.size, kReserveBound})));
  std::array<uint8_t, kDecodeChunk> chunk;
  // Each round gives at least one byte, and no more than cap in all.
  while (out.size() < cap) {
    const std::size_t wanted = std::min(chunk.size(), cap - out.size());
    const std::size_t got = lha_reader_read(reader.get(), chunk.data(), wanted);
    if (got == 0) break;
    out.insert(out.end(), chunk.begin(),
               chunk.begin() + static_cast<std::ptrdiff_t>(std::min(got, wanted)));
  }
  if (out.size() > member.size) return DecodeStatus::kDamaged;
  if (out.size() == member.size) {
    return Crc16(out) == member.checksum ? DecodeStatus::kOk : DecodeStatus::kDamaged;
  }
  // Cut by the limit: nothing to check. Short of both: the stream broke.
  return out.size() == cap ? DecodeStatus::kOk : DecodeStatus::kDamaged;
}

}  // namespace areaxfer
