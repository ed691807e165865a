// The squeezed method's decoding tree and codes.
#include "areaxfer/arc_squeeze.h"

#include <array>

namespace areaxfer {
namespace {

// Byte values 0..255 and the end-of-stream value.
constexpr int kEndValue = 256;
// At most one node fewer than the values: 256.
constexpr int kMaxNodes = kEndValue;

// Returns the next little-endian signed 16-bit word, or false at the end.
bool ReadWord(ArcInput& in, int& word) {
  const int lo = in.Next();
  const int hi = in.Next();
  if (lo < 0 || hi < 0) return false;
  word = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
  return true;
}

}  // namespace

// Packed bytes:
//
//   +--------+---------------------------------+----------------------+
//   | count  | count x (left child, right child) | codes ...          |
//   | int16  | int16 int16 (little-endian)       | bits, low bit first|
//   +--------+---------------------------------+----------------------+
//
// A child >= 0 is the index of another node (below count); a child < 0 is
// a leaf of value -(child + 1), 256 being the end of the stream. A code
// walks from node 0 by one bit a step. With no nodes, node 0 has the end
// value on both sides.
ArcStreamEnd ArcUnsqueeze(ArcInput& in, ArcSink& out) {
  int count = 0;
  if (!ReadWord(in, count)) return ArcStreamEnd::kBad;
  if (count < 0 || count > kMaxNodes) return ArcStreamEnd::kBad;
  std::array<std::array<int16_t, 2>, kMaxNodes> nodes{};
  nodes[0] = {-(kEndValue + 1), -(kEndValue + 1)};
  for (int i = 0; i < count; ++i) {
    for (int side = 0; side < 2; ++side) {
      int child = 0;
      if (!ReadWord(in, child)) return ArcStreamEnd::kBad;
      if (child >= count || child < -(kEndValue + 1)) return ArcStreamEnd::kBad;
      nodes[i][side] = static_cast<int16_t>(child);
    }
  }
  int bits = 0;
  int left = 0;  // bits of `bits` not used yet
  for (;;) {
    int node = 0;
    while (node >= 0) {  // each step uses one bit: bounded by the input
      if (left == 0) {
        bits = in.Next();
        if (bits < 0) return ArcStreamEnd::kEnded;
        left = 8;
      }
      node = nodes[node][bits & 1];
      bits >>= 1;
      --left;
    }
    const int value = -(node + 1);
    if (value == kEndValue) return ArcStreamEnd::kEnded;
    if (!out.Put(static_cast<uint8_t>(value))) return ArcStreamEnd::kFull;
  }
}

}  // namespace areaxfer
