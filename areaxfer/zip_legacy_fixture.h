// Test helpers for the PKZIP 1.x decoders: ZIP archives built around packed
// data, small Shrink and Reduce packers, and the host's unzip.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "areaxfer/archive_member.h"
#include "platform/test_support.h"

namespace areaxfer::ziptest {

// One member of a built ZIP.
struct Entry {
  std::string name;
  std::string packed;      // the packed data as stored
  std::string data;        // the bytes it decodes to (CRC-32 and size)
  uint32_t method = 0;     // ZIP method number
  uint32_t flags = 0;      // general purpose flags
  uint32_t madeBy = 20;    // host system in the high byte (3: Unix)
  uint32_t external = 0;   // external attributes
  std::string localExtra;  // the local header's extra field
  bool badCrc = false;     // store a wrong CRC-32
};

// Returns the bytes of text, for a MemorySource.
std::span<const uint8_t> Bytes(const std::string& text);

// Returns decoded bytes as text.
std::string Text(const std::vector<uint8_t>& bytes);

// Returns an entry DATA.TXT of the packed bytes of data by method.
Entry PackedEntry(uint32_t method, const std::string& data, const std::string& packed);

// Returns the only member of a built archive (a test failure when the
// listing is not kOk with one member).
ArchiveMember OnlyMember(ByteSource& source);

// Returns a Stored entry of data.
Entry StoredEntry(const std::string& name, const std::string& data);

// Returns a ZIP archive of the entries after prefix (e.g. a self-extractor's
// program). Offsets in the central directory are written less offsetBias:
// prefix.size() gives the offsets an old self-extractor has, counted from
// the start of the ZIP data.
std::string BuildZip(const std::vector<Entry>& entries, const std::string& prefix = "",
                     uint32_t offsetBias = 0);

// How Shrink packs.
struct ShrinkOptions {
  // A partial clear after this many codes were defined since the last one
  // (0: only once the table is full, as PKZIP does), just after a byte's code.
  int clearEvery = 0;
};

// What a packer did, for tests that must exercise the decoder's paths.
struct PackStats {
  int grows = 0;                         // Shrink: 256,1 written
  int clears = 0;                        // Shrink: 256,2 written
  int unknownCodes = 0;                  // Shrink: codes written before the unpacker knows them
  std::set<std::pair<int, int>> copies;  // Reduce: (length, distance) written
  int extendedLengths = 0;               // Reduce: copies with a length byte
  int escapedDles = 0;                   // Reduce: DLE 0 written
  std::set<int> setSizes;                // Reduce: follower set sizes written
};

// Returns data packed by Shrink (ZIP method 1).
std::string Shrink(const std::string& data, const ShrinkOptions& options = {},
                   PackStats* stats = nullptr);

// Returns data packed by Reduce with factor 1 to 4 (ZIP methods 2 to 5).
// Follower sets are left empty for every byte whose value is a multiple of
// 7 and limited to value % 33 followers for the others. With zerosBefore,
// leading zeros are copied from before the start.
std::string Reduce(const std::string& data, int factor, bool zerosBefore = false,
                   PackStats* stats = nullptr);

// One code of a hand-made stream: its value and width in bits.
struct Code {
  uint32_t value;
  int bits;
};

// Returns the codes packed least significant bit first.
std::string PackCodes(const std::vector<Code>& codes);

// Returns unzip's result of `unzip -p` of the member name of archive (the
// bytes written to a temporary file); status -1 when unzip is missing.
platform::testing::ProcessResult UnzipMember(const std::string& archive, const std::string& name);

// Returns true when the host's unzip decodes Reduce (builds that are
// "COPYRIGHT_CLEAN" leave it out).
bool UnzipUnreduces();

// Returns the result of `unzip -p` for a member of the archive file at path.
platform::testing::ProcessResult UnzipFileMember(const std::string& path, const std::string& name);

// Returns text of about size bytes with repeats near and far, runs of one
// byte and DLE (144) bytes: input that gives a packer's every case.
std::string MixedText(std::size_t size, uint32_t seed);

}  // namespace areaxfer::ziptest
