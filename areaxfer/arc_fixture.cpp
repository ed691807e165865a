// ARC streams and archives for the tests, and the host archivers' view.
#include "areaxfer/arc_fixture.h"

#include <iterator>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {

namespace arc_fixture {
namespace {

// Builds ARC members and packed streams for tests, and reads members back by separate routes so
// that results can be compared. Entry puts a header before bytes that are already packed, so a
// caller codes its data first, with RunLengthCode or CrunchFixed, and passes the plain data too
// for the CRC and size. DecodeFirst goes through listing and decoding, RunStream drives one method
// decoder alone, and NomarchMember and ArcMember run host programs. SampleText and NoiseBytes draw
// repeatable input from a seed.
void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A small linear congruential sequence: the same bytes on every machine.
uint32_t NextRandom(uint32_t& state) {
  state = state * 1103515245u + 12345u;
  // The low bits of such a sequence repeat quickly (the lowest just alternates), so the upper 16
  // are given out.
  return state >> 16;
}

}  // namespace

std::string Entry(uint8_t method, const std::string& name, const std::string& packed,
                  const std::string& original) {
  std::string out = {'\x1A', static_cast<char>(method)};
  std::string field = name;
  // Pads a short name with zeros and cuts a longer one; 13 characters or more leave no zero in the
  // field.
  field.resize(13, '\0');
  out += field;
  PutLittle(out, static_cast<uint32_t>(packed.size()), 4);
  PutLittle(out, 0x1234, 2);  // date
  PutLittle(out, 0x5678, 2);  // time
  PutLittle(out,
            areaxfer::Crc16(
                std::span(reinterpret_cast<const uint8_t*>(original.data()), original.size())),
            2);
  // The header is thus 25 bytes for method 1 and 29 for the others.
  if (method != 1) PutLittle(out, static_cast<uint32_t>(original.size()), 4);
  return out + packed;
}

std::string RunLengthCode(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size();) {
    const char c = data[i];
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == c && run < 255) ++run;
    // Tested before the run length, because a literal marker does not become the byte a run
    // repeats: three 0x90 in a row go out as three pairs.
    if (c == '\x90') {
      out += std::string("\x90\0", 2);
      i += 1;
    } else if (run >= 3) {
      out += {c, '\x90', static_cast<char>(run)};
      i += run;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

// Extends the current string while the pair (string, byte) is known; otherwise emits its code,
// adds the pair and restarts from that byte. "AAA" gives the place of "A", then the place just
// added for "AA".
std::string CrunchFixed(const std::string& data, areaxfer::ArcCrunchHash hash) {
  using areaxfer::ArcCrunchTable;
  if (data.empty()) return "";
  ArcCrunchTable table(hash);
  std::map<std::pair<int, int>, int> places;  // (string, byte) -> its place
  // The hash decides where each single byte lands, so the starting codes are read from the fresh
  // table instead of being assumed equal to the byte values.
  for (int place = 0; place < ArcCrunchTable::kSize; ++place) {
    if (table.Used(place)) places[{ArcCrunchTable::kNoPredecessor, table.Follower(place)}] = place;
  }
  std::vector<int> codes;
  int string = places[{ArcCrunchTable::kNoPredecessor, static_cast<uint8_t>(data[0])}];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const int c = static_cast<uint8_t>(data[i]);
    const auto known = places.find({string, c});
    if (known != places.end()) {
      string = known->second;
      continue;
    }
    codes.push_back(string);
    const int place = table.Add(static_cast<uint16_t>(string), static_cast<uint8_t>(c));
    // A negative place means nothing was added; coding goes on with the strings already known.
    if (place >= 0) places[{string, c}] = place;
    string = places[{ArcCrunchTable::kNoPredecessor, c}];
  }
  codes.push_back(string);
  // Two codes in three bytes, high bits first; a last odd code in two.
  std::string out;
  // Codes 0x123, 0x456, 0x789 become the bytes 12 34 56 78 90.
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    const int a = codes[i];
    out += static_cast<char>(a >> 4);
    if (i + 1 == codes.size()) {
      out += static_cast<char>((a & 0x0F) << 4);
      break;
    }
    const int b = codes[i + 1];
    out += static_cast<char>(((a & 0x0F) << 4) | (b >> 8));
    out += static_cast<char>(b & 0xFF);
  }
  return out;
}

Decoded DecodeFirst(const std::string& archive, std::size_t limit) {
  areaxfer::MemorySource source(
      std::span(reinterpret_cast<const uint8_t*>(archive.data()), archive.size()));
  const areaxfer::MemberListing listing = areaxfer::ListArcMembers(source);
  if (listing.members.empty()) return {areaxfer::DecodeStatus::kDamaged, ""};
  std::vector<uint8_t> out;
  const areaxfer::DecodeStatus status =
      areaxfer::DecodeArcMember(source, listing.members[0], limit, out);
  return {status, std::string(out.begin(), out.end())};
}

StreamResult RunStream(
    const std::string& stream,
    const std::function<areaxfer::ArcStreamEnd(areaxfer::ArcInput&, areaxfer::ArcSink&)>& decode) {
  struct Collect final : areaxfer::ArcSink {
    std::string bytes;
    bool Put(uint8_t c) override {
      bytes.push_back(static_cast<char>(c));
      return true;
    }
  } out;
  areaxfer::MemorySource source(
      std::span(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
  areaxfer::ArcInput in(source, 0, stream.size());
  const areaxfer::ArcStreamEnd end = decode(in, out);
  return {end, out.bytes};
}

HostMember NomarchMember(const std::string& path, const std::string& name) {
  HostMember host;
  const std::string program = archive_fixture::HostProgramPath("nomarch");
  // "--": a name may start with '-'.
  const auto test = platform::testing::RunProcess(program, {"-tU", "--", path, name});
  // Both checks are needed: output that is empty, for one, holds no "failed" either.
  host.ok =
      test.out.find("\tok") != std::string::npos && test.out.find("failed") == std::string::npos;
  host.bytes = platform::testing::RunProcess(program, {"-pU", "--", path, name}).out;
  return host;
}

HostMember ArcMember(const std::string& archive, const std::string& name) {
  HostMember host;
  const std::string program = archive_fixture::HostProgramPath("arc");
  platform::testing::TempDir work;
  platform::testing::WriteHostFile(work / "IN.ARC", archive);
  platform::testing::ProcessOptions options;
  options.workingDirectory = work.path();
  const auto result = platform::testing::RunProcess(program, {"x", "IN.ARC", name}, options);
  host.bytes = platform::testing::ReadHostFile(work / name);
  // The file must exist too, or a member that was never written could pass as an empty one.
  host.ok = result.status == 0 && result.out.find("fails") == std::string::npos &&
            platform::testing::HostPathExists(work / name);
  return host;
}

std::string SampleText(std::size_t length, uint32_t seed) {
  static const char* const kWords[] = {"the ",  "board ", "sysop ",  "file ", "upload ",
                                       "area ", "DIR ",   "of ",     "and ",  "message\r\n",
                                       "PCB ",  "VBBS ",  "zmodem ", "--- ",  "\t"};
  std::string out;
  while (out.size() < length) out += kWords[NextRandom(seed) % std::size(kWords)];
  // Cuts the last word, so with one seed a shorter text is the start of a longer one.
  out.resize(length);
  return out;
}

std::string NoiseBytes(std::size_t length, uint32_t seed) {
  std::string out(length, '\0');
  for (char& c : out) c = static_cast<char>(NextRandom(seed) & 0xFF);
  return out;
}

}  // namespace arc_fixture

}  // namespace areaxfer
