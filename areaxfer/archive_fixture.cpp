// Archives for tests, written from their formats or by the host archivers.
#include "areaxfer/archive_fixture.h"

#include <cstdint>

#include "platform/system.h"
#include "platform/test_support.h"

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
  Put16(out, 10);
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
    Put16(&central, 20);  // made by
    PutZipEntryFields(&central, crc, size, member.name);
    Put16(&central, 0);  // comment
    Put16(&central, 0);  // disk
    Put16(&central, 0);  // internal attributes
    Put32(&central, 0);  // external attributes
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

std::string ToolArchive(const char* tool, const std::vector<Member>& members) {
  const std::string program = HostProgramPath(tool);
  if (program.empty()) return "";
  platform::testing::TempDir work;
  const std::string tag = tool;
  const std::string archive = work / ("out." + tag);
  std::vector<std::string> args = {"a", archive};
  if (tag == "arj") args.push_back("-y");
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
