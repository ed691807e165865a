// ZIP archives and PKZIP 1.x packers for the decoder tests, written from the
// formats' documented layouts.
#include "areaxfer/zip_legacy_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <span>

#include "areaxfer/archive_checksums.h"
#include "areaxfer/archive_fixture.h"
#include "areaxfer/zip_directory.h"

namespace areaxfer::ziptest {
namespace {

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint32_t CrcOf(const std::string& data) {
  return Crc32(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

// Bits packed least significant first, as PKZIP 1.x reads them.
class BitWriter {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ == 0) bytes_.push_back('\0');
      if ((value >> i) & 1) bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
      used_ = (used_ + 1) % 8;
    }
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  int used_ = 0;
};

// Fields shared by the local header and the central entry: version needed,
// flags, method, time, date, CRC-32, sizes, name length.
void PutShared(std::string& out, const Entry& entry) {
  Put16(out, entry.method == 0 ? 10 : 10 + entry.method);  // version needed
  Put16(out, entry.flags);
  Put16(out, entry.method);
  Put16(out, 0x6000);  // 12:00
  Put16(out, 0x2121);  // 1996-09-01
  Put32(out, CrcOf(entry.data) ^ (entry.badCrc ? 0xA5A5A5A5u : 0));
  Put32(out, static_cast<uint32_t>(entry.packed.size()));
  Put32(out, static_cast<uint32_t>(entry.data.size()));
  Put16(out, static_cast<uint32_t>(entry.name.size()));
}

}  // namespace

std::string PackCodes(const std::vector<Code>& codes) {
  BitWriter bits;
  for (const Code& code : codes) bits.Put(code.value, code.bits);
  return bits.bytes();
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

Entry PackedEntry(uint32_t method, const std::string& data, const std::string& packed) {
  Entry entry;
  entry.name = "DATA.TXT";
  entry.method = method;
  entry.data = data;
  entry.packed = packed;
  return entry;
}

ArchiveMember OnlyMember(ByteSource& source) {
  const MemberListing listing = ListZipMembers(source);
  EXPECT_EQ(listing.status, DecodeStatus::kOk);
  EXPECT_EQ(listing.members.size(), 1u);
  return listing.members.empty() ? ArchiveMember{} : listing.members[0];
}

Entry StoredEntry(const std::string& name, const std::string& data) {
  Entry entry;
  entry.name = name;
  entry.packed = data;
  entry.data = data;
  return entry;
}

std::string BuildZip(const std::vector<Entry>& entries, const std::string& prefix,
                     uint32_t offsetBias) {
  std::string out = prefix;
  std::string central;
  for (const Entry& entry : entries) {
    const uint32_t offset = static_cast<uint32_t>(out.size()) - offsetBias;
    Put32(out, 0x04034b50);
    PutShared(out, entry);
    Put16(out, static_cast<uint32_t>(entry.localExtra.size()));
    out += entry.name + entry.localExtra + entry.packed;

    Put32(central, 0x02014b50);
    Put16(central, entry.madeBy);
    PutShared(central, entry);
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, entry.external);
    Put32(central, offset);
    central += entry.name;
  }
  const uint32_t centralOffset = static_cast<uint32_t>(out.size()) - offsetBias;
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put16(out, static_cast<uint32_t>(entries.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

// Greedy LZW over a table that the unpacker rebuilds: after each code but
// the first, the lowest free code becomes the previous code's string plus
// this code's first byte. Codes widen (256,1) just before one needs it; a
// partial clear (256,2) looks at the codes up to the one defined last: it
// marks their prefixes, then frees those unmarked and unmarks the others.
std::string Shrink(const std::string& data, const ShrinkOptions& options, PackStats* stats) {
  constexpr int kCodes = 8192;
  PackStats local;
  PackStats& s = stats != nullptr ? *stats : local;
  BitWriter bits;
  if (data.empty()) return "";
  std::array<int, kCodes> prefix{};
  std::array<bool, kCodes> taken{};
  std::array<int, kCodes> last{};
  std::array<bool, kCodes> marked{};         // prefixes seen by a clear, until one reaches them
  std::map<std::pair<int, int>, int> child;  // (prefix code, byte) -> code
  int size = 9;
  auto emit = [&](int code) {
    while (code >= (1 << size)) {
      bits.Put(256, size);
      bits.Put(1, size);
      ++size;
      ++s.grows;
    }
    bits.Put(code, size);
  };
  auto lowestFree = [&] {
    for (int code = 257; code < kCodes; ++code) {
      if (!taken[code]) return code;
    }
    return kCodes;
  };
  int definedSinceClear = 0;
  int cursor = 256;  // the code defined last; a clear frees only up to it
  int w = static_cast<uint8_t>(data[0]);
  std::size_t i = 1;
  int pendingUnknown = -1;  // the code defined last, until the unpacker has it
  while (true) {
    for (; i < data.size(); ++i) {
      const auto found = child.find({w, static_cast<uint8_t>(data[i])});
      if (found == child.end()) break;
      w = found->second;
    }
    if (w == pendingUnknown) ++s.unknownCodes;
    emit(w);
    if (i == data.size()) break;
    const int c = static_cast<uint8_t>(data[i]);
    const bool full = lowestFree() == kCodes;
    const bool due = options.clearEvery > 0 && definedSinceClear >= options.clearEvery;
    // Early clears come after a byte's code: unzip's table differs from this
    // one when a clear frees the previous code and a later one marks it.
    if (full || (due && w < 256)) {
      bits.Put(256, size);
      bits.Put(2, size);
      ++s.clears;
      for (int code = 257; code <= cursor; ++code) marked[prefix[code]] = true;
      for (int code = 257; code <= cursor; ++code) {
        if (marked[code]) {
          marked[code] = false;
        } else {
          taken[code] = false;
          child.erase({prefix[code], last[code]});
        }
      }
      cursor = 256;
      definedSinceClear = 0;
    }
    const int free = lowestFree();
    pendingUnknown = -1;
    if (free < kCodes) {
      taken[free] = true;
      prefix[free] = w;
      last[free] = c;
      child[{w, c}] = free;
      pendingUnknown = free;
      cursor = free;
      ++definedSinceClear;
    }
    w = c;
    ++i;
  }
  return bits.bytes();
}

// The copies first: the longest earlier match of at least 3 bytes within
// the factor's reach (a copy of 3 from within 256 bytes would give V = 0,
// which means a DLE byte, so it needs 4), coded DLE V [length byte] D-1
// low byte; a DLE in the data becomes DLE 0. Then every byte of that stream
// is coded by the follower set of the byte before it in the stream.
std::string Reduce(const std::string& data, int factor, bool zerosBefore, PackStats* stats) {
  PackStats local;
  PackStats& s = stats != nullptr ? *stats : local;
  const int lengthMask = 0xFF >> factor;
  const int maxDistance = (1 << factor) * 256;
  const int maxLength = lengthMask + 255 + 3;
  auto at = [&](long index) { return index < 0 ? '\0' : data[index]; };
  std::string stream;
  for (std::size_t i = 0; i < data.size();) {
    int bestLength = 0, bestDistance = 0;
    for (int distance = 1; distance <= maxDistance; ++distance) {
      const long from = static_cast<long>(i) - distance;
      if (from < 0 && !zerosBefore) break;
      int length = 0;
      while (length < maxLength && i + length < data.size() &&
             at(from + length) == data[i + length]) {
        ++length;
      }
      const int needed = distance <= 256 ? 4 : 3;
      if (length >= needed && length > bestLength) {
        bestLength = length;
        bestDistance = distance;
      }
    }
    if (bestLength == 0) {
      stream.push_back(data[i]);
      if (static_cast<uint8_t>(data[i]) == 144) {
        stream.push_back('\0');
        ++s.escapedDles;
      }
      ++i;
      continue;
    }
    const int code = bestLength - 3;
    const int high = (bestDistance - 1) >> 8;
    stream.push_back(static_cast<char>(144));
    stream.push_back(static_cast<char>((high << (8 - factor)) | std::min(code, lengthMask)));
    if (code >= lengthMask) {
      stream.push_back(static_cast<char>(code - lengthMask));
      ++s.extendedLengths;
    }
    stream.push_back(static_cast<char>((bestDistance - 1) & 0xFF));
    s.copies.insert({bestLength, bestDistance});
    i += bestLength;
  }

  // Follower sets: the most frequent followers of each byte in the stream.
  std::array<std::array<int, 256>, 256> counts{};
  uint8_t last = 0;
  for (char c : stream) {
    ++counts[last][static_cast<uint8_t>(c)];
    last = static_cast<uint8_t>(c);
  }
  std::array<std::vector<int>, 256> sets;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte % 7 == 0) continue;
    std::vector<int> followers;
    for (int next = 0; next < 256; ++next) {
      if (counts[byte][next] > 0) followers.push_back(next);
    }
    std::stable_sort(followers.begin(), followers.end(),
                     [&](int a, int b) { return counts[byte][a] > counts[byte][b]; });
    followers.resize(std::min<std::size_t>(followers.size(), byte % 33));
    sets[byte] = followers;
  }
  BitWriter bits;
  for (int byte = 255; byte >= 0; --byte) {
    bits.Put(static_cast<uint32_t>(sets[byte].size()), 6);
    for (int follower : sets[byte]) bits.Put(follower, 8);
    if (!sets[byte].empty()) s.setSizes.insert(static_cast<int>(sets[byte].size()));
  }
  last = 0;
  for (char c : stream) {
    const uint8_t byte = static_cast<uint8_t>(c);
    const std::vector<int>& set = sets[last];
    const auto found = std::find(set.begin(), set.end(), byte);
    if (set.empty()) {
      bits.Put(byte, 8);
    } else if (found == set.end()) {
      bits.Put(1, 1);
      bits.Put(byte, 8);
    } else {
      int indexBits = 1;
      while ((1u << indexBits) < set.size()) ++indexBits;
      bits.Put(0, 1);
      bits.Put(static_cast<uint32_t>(found - set.begin()), indexBits);
    }
    last = byte;
  }
  return bits.bytes();
}

platform::testing::ProcessResult UnzipMember(const std::string& archive, const std::string& name) {
  platform::testing::TempDir work;
  const std::string path = work / "TEST.ZIP";
  platform::testing::WriteHostFile(path, archive);
  return UnzipFileMember(path, name);
}

platform::testing::ProcessResult UnzipFileMember(const std::string& path, const std::string& name) {
  const std::string unzip = archive_fixture::HostProgramPath("unzip");
  if (unzip.empty()) return {};
  // unzip takes member names as wildcard patterns: a bracket makes each
  // wildcard character literal.
  std::string pattern;
  for (char c : name) {
    if (c == '*' || c == '?' || c == '[') {
      pattern += std::string("[") + c + "]";
    } else {
      pattern += c;
    }
  }
  return platform::testing::RunProcess(unzip, {"-p", path, pattern});
}

bool UnzipUnreduces() {
  const std::string unzip = archive_fixture::HostProgramPath("unzip");
  if (unzip.empty()) return false;
  const platform::testing::ProcessResult version = platform::testing::RunProcess(unzip, {"-v"});
  return version.status == 0 && version.out.find("COPYRIGHT_CLEAN") == std::string::npos;
}

std::string MixedText(std::size_t size, uint32_t seed) {
  static const char* const kWords[] = {"board ",      "file ",    "upload ",  "sysop ", "the ",
                                       "conference ", "PCBoard ", "message ", "\r\n"};
  std::string text;
  uint32_t state = seed;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  while (text.size() < size) {
    const uint32_t pick = next() % 16;
    if (pick < 9) {
      text += kWords[pick];
    } else if (pick < 11) {
      text.append(3 + next() % 400, static_cast<char>('A' + next() % 26));  // a run
    } else if (pick < 12) {
      text.push_back(static_cast<char>(144));
    } else if (pick < 14 && text.size() > 600) {
      const std::size_t from = text.size() - 1 - next() % std::min<std::size_t>(text.size(), 4000);
      text += text.substr(from, 5 + next() % 300);  // a repeat, near or far
    } else {
      text.push_back(static_cast<char>(next() % 256));
    }
  }
  text.resize(size);
  return text;
}

}  // namespace areaxfer::ziptest
