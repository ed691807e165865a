// Archives for tests, written from their formats or by the host archivers.
#include "areaxfer/archive_fixture.h"

#include <zlib.h>

#include <cstdint>

#include "platform/system.h"
#include "platform/test_support.h"

namespace areaxfer {

namespace archive_fixture {
namespace {

void Put16(std::string* out, uint32_t value) {
  out->push_back(static_cast<char>(value & 0xFF));
  out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string* out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
  }
  return ~crc;
}

uint16_t Crc16(const std::string& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
  }
  return crc;
}

constexpr uint32_t kDosTime = 0x6000;  // 12:00:00
constexpr uint32_t kDosDate = 0x2121;  // 1996-09-01

// The fields that a ZIP local header and a central directory entry share:
// version needed 10, flags 0, method 0 (stored), time, date, CRC-32, packed
// and original size, name length, extra length 0.
void PutZipEntryFields(std::string* out, uint32_t crc, uint32_t size, const std::string& name) {
  Put16(out, 10);  // version needed
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, crc);
  Put32(out, size);
  Put32(out, size);
  Put16(out, static_cast<uint32_t>(name.size()));
  Put16(out, 0);
}

}  // namespace

// ZIP: per member a local header (signature 04034b50h, version 10, flags 0,
// method 0, time, date, CRC-32, sizes, name length, extra length 0, name)
// and the data; then the central directory (02014b50h, the same fields and
// the local header's offset) and the end record (06054b50h, entry counts,
// directory size and offset).
std::string StoredZip(const std::vector<Member>& members, bool badCrc) {
  std::string out;
  std::string central;
  for (const Member& member : members) {
    const uint32_t crc = Crc32(member.data) ^ (badCrc ? 0x5A5A5A5Au : 0);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t size = static_cast<uint32_t>(member.data.size());
    Put32(&out, 0x04034b50);
    PutZipEntryFields(&out, crc, size, member.name);
    out += member.name;
    out += member.data;

    Put32(&central, 0x02014b50);
    // made by: 2.0 on MS-DOS, or on Unix (3) when the member has a mode
    Put16(&central, member.unixMode != 0 ? 0x0314 : 20);
    PutZipEntryFields(&central, crc, size, member.name);
    Put16(&central, 0);                      // comment
    Put16(&central, 0);                      // disk
    Put16(&central, 0);                      // internal attributes
    Put32(&central, member.unixMode << 16);  // external attributes: the Unix mode
    Put32(&central, offset);
    central += member.name;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  out += central;
  Put32(&out, 0x06054b50);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, static_cast<uint32_t>(members.size()));
  Put16(&out, static_cast<uint32_t>(members.size()));
  Put32(&out, static_cast<uint32_t>(central.size()));
  Put32(&out, centralOffset);
  Put16(&out, 0);
  return out;
}

// LHA level 0, per member:
//   0  header size (bytes from offset 2 to the end of the header)
//   1  header checksum (sum of those bytes, low 8 bits)
//   2  method "-lh0-"
//   7  packed size, 11 original size (32-bit)
//  15  DOS time, 17 DOS date
//  19  attribute 20h, 20 level 0
//  21  name length, 22 name, then CRC-16 of the data
//      and, with a Unix mode, the extension: 'U', version 0, mtime (32
//      bits), mode, uid and gid (16 bits each)
// followed by the data; a zero byte ends the archive.
std::string StoredLzh(const std::vector<Member>& members) {
  std::string out;
  for (const Member& member : members) {
    std::string name = member.name;
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    std::string body = "-lh0-";
    Put32(&body, static_cast<uint32_t>(member.data.size()));
    Put32(&body, static_cast<uint32_t>(member.data.size()));
    Put16(&body, kDosTime);
    Put16(&body, kDosDate);
    body.push_back(0x20);
    body.push_back(0);
    body.push_back(static_cast<char>(name.size()));
    body += name;
    Put16(&body, Crc16(member.data));
    if (member.unixMode != 0) {
      body += "U";
      body.push_back(0);
      Put32(&body, 0x32000000);
      Put16(&body, member.unixMode);
      Put16(&body, 0);
      Put16(&body, 0);
    }
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    out.push_back(static_cast<char>(body.size()));
    out.push_back(static_cast<char>(sum & 0xFF));
    out += body;
    out += member.data;
  }
  out.push_back('\0');
  return out;
}

// ZIP64: the local header (version 45, method 8, sizes 0xFFFFFFFF and the
// ZIP64 extra field 0001h with both sizes), the deflate stream, the central
// entry (extra field with both sizes) and the end record. The stream is one
// block of 1 MiB zeros ended by a full flush (so each copy decodes alone),
// repeated, then the final empty block.
std::string ZerosZip64(const std::string& name, uint64_t size) {
  constexpr uint64_t kChunk = 1 << 20;
  const std::string zeros(kChunk, '\0');
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string block(deflateBound(&stream, kChunk) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  stream.avail_in = kChunk;
  stream.next_out = reinterpret_cast<Bytef*>(block.data());
  stream.avail_out = static_cast<uInt>(block.size());
  deflate(&stream, Z_FULL_FLUSH);
  block.resize(block.size() - stream.avail_out);
  std::string last(64, '\0');
  stream.next_out = reinterpret_cast<Bytef*>(last.data());
  stream.avail_out = static_cast<uInt>(last.size());
  deflate(&stream, Z_FINISH);
  last.resize(last.size() - stream.avail_out);
  deflateEnd(&stream);

  const uint64_t chunks = size / kChunk;  // size is taken in whole MiB
  std::string data;
  data.reserve(block.size() * chunks + last.size());
  uLong crc = crc32(0, nullptr, 0);
  const uLong chunkCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kChunk);
  for (uint64_t i = 0; i < chunks; ++i) {
    data += block;
    crc = crc32_combine(crc, chunkCrc, kChunk);
  }
  data += last;
  const uint64_t original = chunks * kChunk;

  auto put64 = [](std::string* out, uint64_t value) {
    Put32(out, static_cast<uint32_t>(value));
    Put32(out, static_cast<uint32_t>(value >> 32));
  };
  auto fields = [&](std::string* out) {
    Put16(out, 45);  // version needed: ZIP64
    Put16(out, 0);
    Put16(out, 8);  // deflated
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, static_cast<uint32_t>(crc));
    Put32(out, 0xFFFFFFFF);
    Put32(out, 0xFFFFFFFF);
    Put16(out, static_cast<uint32_t>(name.size()));
    Put16(out, 20);  // extra: 0001h, 16 bytes
  };
  auto extra = [&](std::string* out) {
    Put16(out, 1);
    Put16(out, 16);
    put64(out, original);
    put64(out, data.size());
  };
  std::string out;
  Put32(&out, 0x04034b50);
  fields(&out);
  out += name;
  extra(&out);
  out += data;
  const uint32_t centralOffset = static_cast<uint32_t>(out.size());
  std::string central;
  Put32(&central, 0x02014b50);
  Put16(&central, 45);
  fields(&central);
  Put16(&central, 0);
  Put16(&central, 0);
  Put16(&central, 0);
  Put32(&central, 0);
  Put32(&central, 0);  // local header at 0
  central += name;
  extra(&central);
  out += central;
  Put32(&out, 0x06054b50);
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, 1);
  Put16(&out, 1);
  Put32(&out, static_cast<uint32_t>(central.size()));
  Put32(&out, centralOffset);
  Put16(&out, 0);
  return out;
}

std::string ToolArchive(const char* tool, const std::vector<Member>& members,
                        const std::vector<std::string>& switches) {
  const std::string program = HostProgramPath(tool);
  if (program.empty()) return "";
  platform::testing::TempDir work;
  const std::string tag = tool;
  const std::string archive = work / ("out." + tag);
  std::vector<std::string> args = {"a", archive};
  if (tag == "arj") args.push_back("-y");
  args.insert(args.end(), switches.begin(), switches.end());
  for (const Member& member : members) {
    platform::testing::WriteHostFile(work / member.name, member.data);
    args.push_back(member.name);
  }
  platform::testing::ProcessOptions options;
  options.workingDirectory = work.path();
  const platform::testing::ProcessResult result =
      platform::testing::RunProcess(program, args, options);
  if (result.status != 0) return "";
  return platform::testing::ReadHostFile(archive);
}

bool HostProgramInstalled(const char* name) { return !HostProgramPath(name).empty(); }

std::string HostProgramPath(const char* name) { return platform::FindProgram(name, {}); }

std::string SelfExtractor(const std::string& signature, const std::string& archive) {
  std::string stub(128, '\0');
  stub[0] = 'M';
  stub[1] = 'Z';
  stub.replace(30, signature.size(), signature);
  return stub + archive;
}

}  // namespace archive_fixture

}  // namespace areaxfer
