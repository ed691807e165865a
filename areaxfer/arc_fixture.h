// Test helpers for the ARC reader: archives built from streams made here
// (the methods the host archivers no longer write), and a member as the
// host's nomarch or arc extracts it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "areaxfer/arc_crunch.h"
#include "areaxfer/arc_decoder.h"

namespace areaxfer {

namespace arc_fixture {

// Returns one ARC member: the header for method (method 1 without the
// original size), packed as its bytes, and the CRC-16 and size of original.
std::string Entry(uint8_t method, const std::string& name, const std::string& packed,
                  const std::string& original);

// The end marker of an ARC archive.
inline const std::string kEnd("\x1A\0", 2);

// Returns data run-length coded as ARC does: runs of 3 to 255 bytes as the
// byte, 0x90 and the count; 0x90 itself as 0x90 0.
std::string RunLengthCode(const std::string& data);

// Returns data crunched into fixed 12-bit codes over the old string table
// with hash (no run-length coding of its own).
std::string CrunchFixed(const std::string& data, areaxfer::ArcCrunchHash hash);

// A decoded member and how its decode ended.
struct Decoded {
  areaxfer::DecodeStatus status;
  std::string bytes;
};

// Returns the first member of archive decoded up to limit (kDamaged and no
// bytes when none is listed).
Decoded DecodeFirst(const std::string& archive, std::size_t limit = areaxfer::kMaxArcOutput);

// What a method decoder gave for a stream, and how it ended.
struct StreamResult {
  areaxfer::ArcStreamEnd end;
  std::string bytes;
};

// Returns what decode gives (taking every byte) over stream as a member's
// packed bytes.
StreamResult RunStream(
    const std::string& stream,
    const std::function<areaxfer::ArcStreamEnd(areaxfer::ArcInput&, areaxfer::ArcSink&)>& decode);

// A member as a host archiver gives it.
struct HostMember {
  bool ok = false;    // extracted, its CRC good
  std::string bytes;  // what it wrote
};

// Returns member name of the archive file at path as `nomarch -p` writes it,
// ok when `nomarch -t` finds its CRC good.
HostMember NomarchMember(const std::string& path, const std::string& name);

// Returns member name of the archive bytes as `arc x` extracts it into a
// folder, ok when arc reported no error.
HostMember ArcMember(const std::string& archive, const std::string& name);

// Returns text of length bytes that crunches well (words from a small list,
// chosen by a fixed sequence).
std::string SampleText(std::size_t length, uint32_t seed = 1);

// Returns length bytes of a fixed pseudo-random sequence.
std::string NoiseBytes(std::size_t length, uint32_t seed = 1);

}  // namespace arc_fixture

}  // namespace areaxfer
