#include "areaxfer/file_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/dos_file.h"
#include "platform/test_support.h"

namespace areaxfer {

namespace {

// Reads at any offset, in any order, never past the end.
TEST(FileSource, ReadsAtOffsetsWithinTheFile) {
  platform::testing::TempDir dir;
  const std::string path = dir / "DATA.BIN";
  platform::testing::WriteHostFile(path, "0123456789");
  const int handle = platform::FileOpenRegular(path.c_str());
  ASSERT_GE(handle, 0);
  FileSource source(handle);
  EXPECT_EQ(source.Size(), 10u);
  struct Case {
    uint64_t offset;
    std::size_t count;
    std::string bytes;
  } const cases[] = {
      {6, 3, "678"}, {0, 4, "0123"},    {8, 4, "89"},        {9, 1, "9"},
      {10, 4, ""},   {1u << 31, 4, ""}, {UINT64_MAX, 4, ""}, {0, 20, "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::string out(c.count, '#');
    const std::size_t got =
        source.ReadAt(c.offset, {reinterpret_cast<uint8_t*>(out.data()), out.size()});
    EXPECT_EQ(out.substr(0, got), c.bytes);
    EXPECT_EQ(out.substr(got), std::string(c.count - got, '#'));  // nothing written past
  }
  platform::FileClose(handle);
}

// Small reads come from a block read ahead: reads inside it, across its
// end, before it, larger than it and at the file's end each give exactly
// the file's bytes there, in any order.
TEST(FileSource, ReadsThroughTheBlockGiveTheFilesBytes) {
  platform::testing::TempDir dir;
  const std::string path = dir / "DATA.BIN";
  std::string data;
  for (int i = 0; data.size() < 40000; ++i) data += std::to_string(i) + ",";
  data.resize(40000);
  platform::testing::WriteHostFile(path, data);
  const int handle = platform::FileOpenRegular(path.c_str());
  ASSERT_GE(handle, 0);
  FileSource source(handle);
  const struct {
    uint64_t offset;
    std::size_t count;
  } reads[] = {
      {100, 10},  {105, 20},  {16000, 800}, {16380, 10}, {50, 4},
      {0, 20000}, {30, 5},    {39990, 100}, {39999, 1},  {32768, 16384},
      {16384, 1}, {16383, 2}, {1, 16383},   {20000, 0},  {39000, 2000},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.count));
    std::string out(r.count, '#');
    const std::size_t got =
        source.ReadAt(r.offset, {reinterpret_cast<uint8_t*>(out.data()), out.size()});
    const std::string expected = data.substr(r.offset, r.count);
    EXPECT_EQ(got, expected.size());
    EXPECT_EQ(out.substr(0, got), expected);
  }
  platform::FileClose(handle);
}

}  // namespace

}  // namespace areaxfer
