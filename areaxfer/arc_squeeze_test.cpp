// The squeezed method's tree and codes, sound and hostile.
#include "areaxfer/arc_squeeze.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaxfer/arc_fixture.h"

namespace areaxfer {
namespace {

std::string Word(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
// A leaf child of a byte value (256: the end of the stream).
int Leaf(int value) { return -(value + 1); }

TEST(ArcUnsqueezeTest, TreesAndCodes) {
  // Node 0: 'A' on 0, node 1 on 1; node 1: 'B' on 0, the end on 1. Codes
  // A B A end are the bits 0 10 0 11, low bit first: 0x32.
  const std::string tree = Word(2) + Word(Leaf('A')) + Word(1) + Word(Leaf('B')) + Word(Leaf(256));
  std::string selfLoop = Word(1) + Word(0) + Word(0);
  selfLoop += std::string(10000, '\x55');
  struct Case {
    const char* what;
    std::string stream;
    ArcStreamEnd end;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"codes up to the end code", tree + "\x32\xFF", ArcStreamEnd::kEnded, "ABA"},
      {"the input ends before the end code", tree + "\x02", ArcStreamEnd::kEnded, "ABAAAAA"},
      {"no nodes: the first bit is the end", Word(0) + std::string(1, '\0'), ArcStreamEnd::kEnded,
       ""},
      {"no count", "\x01", ArcStreamEnd::kBad, ""},
      {"a negative count", Word(-1), ArcStreamEnd::kBad, ""},
      {"more nodes than values", Word(257) + std::string(257 * 4, '\xFF'), ArcStreamEnd::kBad, ""},
      {"a huge count", Word(0x7FFF) + tree, ArcStreamEnd::kBad, ""},
      {"nodes cut short", tree.substr(0, 7), ArcStreamEnd::kBad, ""},
      {"a child beyond the nodes", Word(1) + Word(1) + Word(Leaf(256)) + std::string(1, '\0'),
       ArcStreamEnd::kBad, ""},
      {"a leaf beyond the end value",
       Word(1) + Word(Leaf(257)) + Word(Leaf(256)) + std::string(1, '\0'), ArcStreamEnd::kBad, ""},
      {"a node that leads to itself only uses up the input", selfLoop, ArcStreamEnd::kEnded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const arc_fixture::StreamResult got = arc_fixture::RunStream(c.stream, ArcUnsqueeze);
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.bytes, c.bytes);
  }
}

TEST(ArcUnsqueezeTest, TheLargestTreeIsRead) {
  // 256 nodes: a chain where node i has byte i on 0 and node i + 1 on 1,
  // the last node the end value on 1. The code of byte 200 is 200 ones and
  // a zero.
  std::string stream = Word(256);
  for (int i = 0; i < 256; ++i) stream += Word(Leaf(i)) + Word(i == 255 ? Leaf(256) : i + 1);
  stream += std::string(25, '\xFF') + std::string(1, '\0');  // 200 ones, then a zero
  const arc_fixture::StreamResult got = arc_fixture::RunStream(stream, ArcUnsqueeze);
  EXPECT_EQ(got.end, ArcStreamEnd::kEnded);
  EXPECT_EQ(got.bytes.substr(0, 1), std::string(1, static_cast<char>(200)));
}

}  // namespace
}  // namespace areaxfer
