// The LZW methods: the old crunching (made here, as no host archiver
// writes it any more) against the host archivers, and code streams no
// encoder would write.
#include "areaxfer/arc_crunch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaxfer/arc_decoder.h"
#include "areaxfer/arc_fixture.h"
#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {
namespace {

// Checks both LZW decoders against streams with known answers. One test crunches data with the
// fixture's encoder, wraps it in an archive entry and decodes it here and, where installed, with
// arc and nomarch, so that a mistake shared by encoder and decoder would still show. The other two
// hand packed codes straight to a decoder, with no header or checksum around them, and compare
// both how the stream ended and the bytes put out before that.
TEST(ArcOldCrunchTest, MadeStreamsDecodeAsTheHostArchiversExtractThem) {
  const bool haveNomarch = archive_fixture::HostProgramInstalled("nomarch");
  const bool haveArc = archive_fixture::HostProgramInstalled("arc");
  struct Case {
    const char* what;
    std::string data;
  };
  // A 0x90 byte marks a run in the run-length coding, so a literal one needs its own form. A run's
  // count is one byte, so the runs of 300 and 1000 cannot be written with a single count.
  const std::vector<Case> cases = {
      {"one byte", "A"},
      {"a string made of itself (the code not in the table yet)", "ABABABABABABAAAAAAAAAAAAB"},
      {"text", arc_fixture::SampleText(3000)},
      {"runs and 0x90 bytes", std::string(300, 'x') + "\x90\x90\x90" + std::string(7, '\x90') +
                                  "y" + std::string(1000, '\0')},
      // Noise fills the 4096 strings: the rest is coded with a full table.
      {"a full table", arc_fixture::NoiseBytes(6000) + arc_fixture::SampleText(20000)},
  };
  // runs tells whether the data is run-length coded before it is crunched. It must agree with
  // DecodeArcMember, which sends methods 6 and 7 through the run-length sink but method 5 straight
  // to the output.
  struct Method {
    uint8_t number;
    ArcCrunchHash hash;
    bool runs;
  };
  for (const Method method :
       {Method{5, ArcCrunchHash::kOld, false}, Method{6, ArcCrunchHash::kOld, true},
        Method{7, ArcCrunchHash::kNew, true}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(method.number));
      const std::string input = method.runs ? arc_fixture::RunLengthCode(c.data) : c.data;
      const std::string archive =
          arc_fixture::Entry(method.number, "T.TXT", arc_fixture::CrunchFixed(input, method.hash),
                             c.data) +
          arc_fixture::kEnd;
      const arc_fixture::Decoded ours = arc_fixture::DecodeFirst(archive);
      EXPECT_EQ(ours.status, DecodeStatus::kOk);
      EXPECT_TRUE(ours.bytes == c.data);
      if (haveArc) {
        const arc_fixture::HostMember host = arc_fixture::ArcMember(archive, "T.TXT");
        EXPECT_TRUE(host.ok);
        EXPECT_TRUE(host.bytes == c.data) << "arc: " << host.bytes.size() << " bytes";
      }
      // nomarch does not read method 7 (arc does).
      if (haveNomarch && method.number != 7) {
        platform::testing::TempDir work;
        platform::testing::WriteHostFile(work / "IN.ARC", archive);
        const arc_fixture::HostMember host = arc_fixture::NomarchMember(work / "IN.ARC", "T.TXT");
        EXPECT_TRUE(host.ok);
        EXPECT_TRUE(host.bytes == c.data) << "nomarch: " << host.bytes.size() << " bytes";
      }
    }
  }
}

// Returns codes packed as the dynamic LZW writes them: low bits first,
// width bits each; kNewGroup starts the next group of width bytes, as the
// writer does after a clear code.
constexpr int kNewGroup = -1;
std::string PackCodes(const std::vector<int>& codes, int width) {
  std::string out;
  uint64_t bits = 0;
  for (const int code : codes) {
    if (code == kNewGroup) {
      const uint64_t group = 8 * static_cast<uint64_t>(width);
      // Rounds up to a whole group; a position already on a boundary stays. At width 9 a group is
      // 72 bits, so after three codes bits goes from 27 to 72, where the decoder's next read of
      // nine bytes starts.
      bits = (bits + group - 1) / group * group;
      continue;
    }
    for (int i = 0; i < width; ++i, ++bits) {
      // A code can straddle bytes, so the size is checked at each bit. Growing also zeroes the
      // bytes a kNewGroup skipped.
      if (bits / 8 >= out.size()) out.resize(bits / 8 + 1, '\0');
      if ((code >> i) & 1) out[bits / 8] = static_cast<char>(out[bits / 8] | (1 << (bits % 8)));
    }
  }
  out.resize((bits + 7) / 8, '\0');
  return out;
}

TEST(ArcDynamicCrunchTest, CodeStreamsEndAsTheirCodesAllow) {
  struct Case {
    const char* what;
    std::string stream;  // the packed bytes, the method 8 bits byte first
    ArcStreamEnd end;
    std::string bytes;
  };
  const std::string b12 = "\x0C";
  // After 'A' the next free code is 257. In the first case 'B' makes 257 = AB and reading 257
  // makes 258 = BA, giving A, B, AB, BA. In the second, 257 is read while still free and gives AA,
  // then 258 gives AAA. After a clear, 'C' fills place 256, so 'D' makes 257 = CD.
  const std::vector<Case> cases = {
      {"bytes and the strings they make", b12 + PackCodes({'A', 'B', 257, 258}, 9),
       ArcStreamEnd::kEnded, "ABABBA"},
      {"the next free code: the last string and its first byte",
       b12 + PackCodes({'A', 257, 258}, 9), ArcStreamEnd::kEnded, "AAAAAA"},
      {"a code beyond the next free one", b12 + PackCodes({'A', 'B', 259}, 9), ArcStreamEnd::kBad,
       "AB"},
      {"a first code that is no byte", b12 + PackCodes({300}, 9), ArcStreamEnd::kBad, ""},
      {"a first code that is the clear code", b12 + PackCodes({256}, 9), ArcStreamEnd::kBad, ""},
      {"a clear code: the next group starts afresh",
       b12 + PackCodes({'A', 'B', 256, kNewGroup, 'C', 'D', 257}, 9), ArcStreamEnd::kEnded,
       "ABCDCD"},
      {"a clear code right after a clear code", b12 + PackCodes({'A', 256, kNewGroup, 256}, 9),
       ArcStreamEnd::kBad, "A"},
      {"a largest code size above 12", "\x0D" + PackCodes({'A'}, 9), ArcStreamEnd::kBad, ""},
      {"a largest code size below 9", "\x08" + PackCodes({'A'}, 9), ArcStreamEnd::kBad, ""},
      {"no bytes at all", "", ArcStreamEnd::kEnded, ""},
      {"a last byte too short for a code", b12 + PackCodes({'A'}, 9).substr(0, 1),
       ArcStreamEnd::kEnded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const arc_fixture::StreamResult got = arc_fixture::RunStream(
        c.stream, [](ArcInput& in, ArcSink& out) { return ArcUncrunchDynamic(in, out, 12, true); });
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.bytes, c.bytes);
  }
}

TEST(ArcOldCrunchTest, CodeStreamsEndAsTheirCodesAllow) {
  const ArcCrunchTable table(ArcCrunchHash::kOld);
  // A new table has 256 of its 4096 places taken, so both scans end inside it. The hash chooses
  // the places, so the code of 'A' has to be searched for.
  int unused = 0;
  while (table.Used(unused)) ++unused;
  int placeOfA = 0;
  while (!table.Used(placeOfA) || table.Follower(placeOfA) != 'A') ++placeOfA;
  // Codes a and b in three bytes.
  const auto pair = [](int a, int b) {
    // For example, 0x123 and 0x456 become the bytes 12 34 56.
    return std::string{static_cast<char>(a >> 4), static_cast<char>(((a & 15) << 4) | (b >> 8)),
                       static_cast<char>(b & 0xFF)};
  };
  struct Case {
    const char* what;
    std::string stream;
    ArcStreamEnd end;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a first code of no string", pair(unused, placeOfA), ArcStreamEnd::kBad, ""},
      {"an unknown code: the last string and its first byte", pair(placeOfA, unused),
       ArcStreamEnd::kEnded, "AAA"},
      {"a last half code is padding", pair(placeOfA, placeOfA) + std::string(1, '\0'),
       ArcStreamEnd::kEnded, "AA"},
      {"no bytes at all", "", ArcStreamEnd::kEnded, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const arc_fixture::StreamResult got = arc_fixture::RunStream(
        c.stream,
        [](ArcInput& in, ArcSink& out) { return ArcUncrunchFixed(in, out, ArcCrunchHash::kOld); });
    EXPECT_EQ(got.end, c.end);
    EXPECT_EQ(got.bytes, c.bytes);
  }
}

}  // namespace
}  // namespace areaxfer
