// The run-length expansion and the bounded reads of a member's bytes.
#include "areaxfer/arc_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace areaxfer {
namespace {

// Checks run-length expansion by its output, and ArcInput both by the bytes it returns and by the
// offsets it asks its source for. Expand sends coded bytes through ArcInput, ArcCopy,
// ArcRunLengthSink and ArcLimitSink in that order, while RecordingSource stands between ArcInput
// and the bytes to note the range requested. View gives a span over the string's own memory, so
// the string must stay alive and unchanged while the span is in use.
std::span<const uint8_t> View(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Returns coded expanded through an ArcRunLengthSink into at most limit bytes;
// *full tells whether the sink refused a byte.
std::string Expand(const std::string& coded, std::size_t limit = 1 << 20, bool* full = nullptr) {
  std::vector<uint8_t> out;
  // Built from the far end back, since each sink keeps a reference to what it feeds.
  ArcLimitSink sink(out, limit);
  ArcRunLengthSink runs(sink);
  MemorySource source(View(coded));
  ArcInput in(source, 0, coded.size());
  const ArcStreamEnd end = ArcCopy(in, runs);
  if (full != nullptr) *full = end == ArcStreamEnd::kFull;
  return {out.begin(), out.end()};
}

// In A 90 00 90 03 the pair 90 00 yields 0x90 but leaves 'A' as the byte to repeat, so 90 03 adds
// two more 'A'.
TEST(ArcRunLengthTest, ExpandsRunsAndLiteralMarkers) {
  struct Case {
    const char* what;
    std::string coded;
    std::string plain;
  };
  // The host archivers (nomarch, arc) give the same for each of these.
  const std::vector<Case> cases = {
      {"no marker", "AB", "AB"},
      {"a run of four", std::string("A\x90\x04", 3), "AAAA"},
      {"a count of one adds nothing", std::string("A\x90\x01", 3), "A"},
      {"marker and zero: the marker itself", std::string("\x90\0", 2), "\x90"},
      {"a run after a literal marker repeats the byte before it", std::string("A\x90\0\x90\x03", 5),
       "A\x90"
       "AA"},
      {"the longest run", std::string("B\x90\xFF", 3), std::string(255, 'B')},
      {"a run at the start repeats a zero byte", std::string("\x90\x03", 2), std::string(2, '\0')},
      {"a marker as the last byte adds nothing", std::string("AB\x90", 3), "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expand(c.coded), c.plain);
  }
}

TEST(ArcRunLengthTest, StopsInsideARunAtTheLimit) {
  bool full = false;
  // 'A' and nine repeats fill the limit; the tenth repeat is refused, and 'Z' is never reached.
  EXPECT_EQ(Expand(std::string("A\x90\xFFZ", 4), 10, &full), std::string(10, 'A'));
  EXPECT_TRUE(full);
  EXPECT_EQ(Expand(std::string("A\x90\x0A", 3), 10, &full), std::string(10, 'A'));
  EXPECT_FALSE(full) << "exactly the limit: nothing refused";
}

// A source that remembers the span of bytes asked for.
class RecordingSource final : public ByteSource {
 public:
  explicit RecordingSource(const std::string& bytes) : inner_(View(bytes)) {}
  uint64_t Size() const override { return inner_.Size(); }
  std::size_t ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    lowest = std::min(lowest, offset);
    // Counts the bytes asked for, not those returned, so a request beyond the range shows even if
    // the inner source cuts it short.
    highest = std::max<uint64_t>(highest, offset + out.size());
    return inner_.ReadAt(offset, out);
  }
  uint64_t lowest = UINT64_MAX;
  uint64_t highest = 0;

 private:
  MemorySource inner_;
};

TEST(ArcInputTest, ReadsOnlyTheMembersBytesInsideTheSource) {
  std::string bytes(3 * ArcInput::kBlockSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  struct Case {
    const char* what;
    uint64_t offset, length;
    uint64_t expectedEnd;  // where the bytes read stop
  };
  const uint64_t size = bytes.size();
  // In the wrapping case 100 + UINT64_MAX would come to 99; ArcInput first cuts the length to what
  // is left after the offset.
  const std::vector<Case> cases = {
      {"inside, over several blocks", 5, 2 * ArcInput::kBlockSize + 3,
       2 * ArcInput::kBlockSize + 8},
      {"running past the end", size - 10, 1000, size},
      {"starting past the end", size + 5, 10, size},
      {"a length that would wrap", 100, UINT64_MAX, size},
      {"nothing", 7, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingSource source(bytes);
    ArcInput in(source, c.offset, c.length);
    std::string got;
    for (int b = in.Next(); b >= 0; b = in.Next()) got.push_back(static_cast<char>(b));
    // An offset past the end is pulled back to size, where substr still gives an empty string
    // instead of throwing.
    const uint64_t start = std::min(c.offset, size);
    EXPECT_EQ(got, bytes.substr(start, c.expectedEnd - start));
    // Stays 0 when the source was never read, as with a zero length.
    if (source.highest > 0) {
      EXPECT_GE(source.lowest, start);
      EXPECT_LE(source.highest, c.expectedEnd);
    }
    EXPECT_EQ(in.Next(), -1) << "the end stays the end";
  }
}

TEST(ArcInputTest, BlockReadsAndByteReadsMix) {
  const std::string bytes = "0123456789";
  MemorySource source(View(bytes));
  // The member is "234567"; Next and Read advance the same position, so each continues where the
  // other stopped.
  ArcInput in(source, 2, 6);
  EXPECT_EQ(in.Next(), '2');
  std::vector<uint8_t> block(4);
  EXPECT_EQ(in.Read(block), 4u);
  EXPECT_EQ(std::string(block.begin(), block.end()), "3456");
  EXPECT_EQ(in.Read(block), 1u) << "short at the member's end";
  EXPECT_EQ(block[0], '7');
  EXPECT_EQ(in.Read(block), 0u);
}

}  // namespace
}  // namespace areaxfer
