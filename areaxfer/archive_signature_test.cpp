// The self-extractor signatures: where they count, and files that are not
// plain files.
#include "areaxfer/archive_signature.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/test_support.h"

namespace areaxfer {

namespace {

using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// A file of `size` bytes of filler with `text` at `offset`.
std::string FileWith(std::size_t size, std::size_t offset, const std::string& text) {
  std::string bytes(size, '\x90');
  bytes.replace(offset, text.size(), text);
  return bytes.substr(0, size);
}

TEST(SelfExtractorTest, SignatureInTheFirst128Bytes) {
  TempDir dir;
  struct {
    const char* name;
    std::string bytes;
    int zip;
    int arj;
  } cases[] = {
      {"PKWARE at 0", FileWith(4096, 0, "PKWARE"), 0, 1},
      {"pkWare in any case", FileWith(200, 40, "pkWare Inc."), 0, 1},
      {"PKWARE wholly at 122", FileWith(128, 122, "PKWARE"), 0, 1},
      {"PKWARE cut at 123", FileWith(128, 123, "PKWARE"), 1, 1},
      {"PKWARE at 130", FileWith(300, 130, "PKWARE"), 1, 1},
      {"JSX at 0", FileWith(128, 0, "JSX"), 1, 0},
      {"jsx wholly at 125", FileWith(128, 125, "jsx"), 1, 0},
      {"JSX cut at 126", FileWith(128, 126, "JSX"), 1, 1},
      {"both", FileWith(512, 10, "PKWARE JSX"), 0, 0},
      {"NUL bytes do not stop the search", FileWith(128, 0, std::string("\0\0JSX", 5)), 1, 0},
      {"127 bytes with the signature", FileWith(127, 0, "PKWARE JSX"), -2, -2},
      {"100 bytes", FileWith(100, 0, "PKWARE"), -2, -2},
      {"empty file", "", -2, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / "TEST.EXE";
    WriteHostFile(path, c.bytes);
    EXPECT_EQ(IsZipSelfExtractor(path.c_str()), c.zip);
    EXPECT_EQ(IsArjSelfExtractor(path.c_str()), c.arj);
  }
  std::string missing = dir / "MISSING.EXE";
  EXPECT_EQ(IsZipSelfExtractor(missing.c_str()), -1);
  EXPECT_EQ(IsArjSelfExtractor(missing.c_str()), -1);
}

// A FIFO with no writer would block an ordinary open for ever; it, a
// folder and a device are no files to look into.
TEST(SelfExtractorTest, FifoFolderAndDeviceAreNotOpened) {
  TempDir dir;
  const std::string fifo = dir / "X.EXE";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "DIR.EXE";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(IsZipSelfExtractor(path.c_str()), -1);
    EXPECT_EQ(IsArjSelfExtractor(path.c_str()), -1);
  }
}

}  // namespace

}  // namespace areaxfer
