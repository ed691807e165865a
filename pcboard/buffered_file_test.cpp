// Tests of buffered files: lines and records across block boundaries, seeks
// inside the buffered block, writing, and buffers when memory is short.
#include "pcboard/buffered_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pcboard/pcb_config.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_state.h"
#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace {

using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
using Line = std::pair<int, std::string>;

// Both lists are read where they lie in the source tree. The same path serves ReadHostFile, which
// supplies the expected bytes, and OpenBufferedFile, which only ever opens them for reading here.
const char* const kDirList = SYSMIG_SOURCE_DIR "/testdata/realdata/pcboard/DIR.LST";
const char* const kDlPathList = SYSMIG_SOURCE_DIR "/testdata/realdata/pcboard/DLPATH.LST";

// PcbState() and the injected faults outlive a single test, so the fixture resets what these tests
// change, both before and after. bufferBytesInUse is not reset: a test that left a buffer
// allocated would shrink the buffers of a later test that sets a memory limit.
class BufferedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drive C: becomes the temporary directory, so "C:\\X" opened through DOS and Host("X")
    // written or read directly are the same file.
    platform::SetEnv("SYSMIG_DRIVE_C", drive.path().c_str());
    PcbState().config = PcbConfig{};
    PcbState().fileSettings = PcbFileSettings{};
    platform::ClearFaults();
    PcbState().fileBufferMemory = 0;
  }
  void TearDown() override {
    platform::ClearFaults();
    PcbState().fileBufferMemory = 0;
  }
  std::string Host(const std::string& name) { return drive / name; }

  // Returns every result and text of ReadBufferedLine up to the first -1.
  std::vector<Line> ReadLines(const char* path, int size) {
    BufferedFile file{};
    // EXPECT, since ASSERT needs a function returning void. If the open fails, the first read
    // returns -1 and the list stays empty.
    EXPECT_EQ(OpenBufferedFile(path, kModeReadDenyNone, file), 0) << path;
    std::vector<Line> lines;
    std::vector<char> text(static_cast<std::size_t>(size));
    for (;;) {
      int result = ReadBufferedLine(text.data(), size, file);
      if (result < 0) break;
      // The text is taken up to its first zero byte. A line holding 01 FF 00 Z is therefore listed
      // as 01 FF, which is what the "binary bytes kept" case expects.
      lines.emplace_back(result, text.data());
    }
    EXPECT_EQ(CloseBufferedFile(file), 0);
    return lines;
  }

  platform::testing::TempDir drive;
};

// Splits text at CR LF, as the lines a reader should see (no last empty one).
std::vector<Line> CrLfLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  // Text ending in CR LF leaves start equal to the size, so no empty last line is added. Only CR
  // LF pairs split here, while the reader also stops at a lone CR or an end-of-file character, so
  // the input must be free of those.
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // 1 is the result ReadBufferedLine gives for text without a CR: "A\r\nB" becomes {0, "A"},
      // {1, "B"}.
      lines.emplace_back(1, text.substr(start));
      break;
    }
    lines.emplace_back(0, text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// --------------------------------------------------------------- line reads

TEST_F(BufferedFileTest, LineEndsAndEndOfFile) {
  // size counts the terminating zero, so size 4 leaves room for 3 characters. With "ABC\r\nD" the
  // text fills the room exactly and returns 1 before its CR is consumed; the next call finds that
  // CR at once and returns 0 with an empty line, and then "D" comes as the last line.
  const struct {
    const char* name;
    std::string content;
    int size;
    std::vector<Line> lines;
  } cases[] = {
      {"cr lf, last line without", "A\r\nB", 80, {{0, "A"}, {1, "B"}}},
      {"empty line", "A\r\n\r\nB", 80, {{0, "A"}, {0, ""}, {1, "B"}}},
      {"end-of-file character",
       std::string("A\r\n\x1A"
                   "B\r\n"),
       80,
       {{0, "A"}}},
      {"end-of-file character inside a line",
       std::string("AB\x1A"
                   "CD\r\n"),
       80,
       {{1, "AB"}}},
      {"lone cr ends a line", "A\rB\r", 80, {{0, "A"}, {0, "B"}}},
      {"lone lf does not", "A\nB\r\n", 80, {{0, "A\nB"}}},
      {"empty file", "", 80, {}},
      {"only cr lf", "\r\n", 80, {{0, ""}}},
      {"long line in pieces", "ABCDEFG\r\nH", 4, {{1, "ABC"}, {1, "DEF"}, {0, "G"}, {1, "H"}}},
      {"line of exactly size - 1", "ABC\r\nD", 4, {{1, "ABC"}, {0, ""}, {1, "D"}}},
      {"binary bytes kept",
       std::string("\x01\xFF\x00Z\r\n", 6),
       80,
       {{0, std::string("\x01\xFF")}}},
  };
  for (const auto& c : cases) {
    WriteHostFile(Host("LINES.TXT"), c.content);
    EXPECT_EQ(ReadLines("C:\\LINES.TXT", c.size), c.lines) << c.name;
  }
}

TEST_F(BufferedFileTest, LinesAcrossBlockBoundaries) {
  // The CR ends block 0 and its LF starts block 1; a long line spans blocks.
  std::string first(2047, 'a');
  // Block 1 starts with the pending LF and "next\r\n", 7 bytes, so 2041 of the b's lie in it and
  // the other 959 in block 2. The line is put together from two deliveries.
  std::string spanning(3000, 'b');
  WriteHostFile(Host("LINES.TXT"), first + "\r\nnext\r\n" + spanning + "\r\nlast");
  EXPECT_EQ(ReadLines("C:\\LINES.TXT", 4096),
            (std::vector<Line>{{0, first}, {0, "next"}, {0, spanning}, {1, "last"}}));
}

TEST_F(BufferedFileTest, LinesDoNotDependOnWhereBlocksEnd) {
  // A line feed after CR LF is passed over like the LF of the CR LF; the
  // same holds when the CR is the last byte of a block, whatever its size.
  const struct {
    // After a CR the reader passes over one LF, and at the start of the next call one more. In
    // "\r\n\n\nB" the third LF is thus ordinary text and the line is "\nB".
    const char* name;
    std::string tail;
    std::vector<Line> lines;
  } cases[] = {
      {"cr lf lf", "\r\n\nB\r\n", {{0, "B"}}},
      {"cr lf lf lf", "\r\n\n\nB", {{1, "\nB"}}},
      {"cr lf cr lf", "\r\n\r\nB", {{0, ""}, {1, "B"}}},
      {"cr then end of file", "\r", {}},
  };
  // A limit of 0 means none and gives 2048 bytes; 64 and 128 halve the buffer down to just that
  // size. This holds because ReadLines closes its file before the next one is opened.
  for (std::size_t memory : {std::size_t{0}, std::size_t{64}, std::size_t{128}}) {
    PcbState().fileBufferMemory = memory;
    // The CR falls on the last byte of the first block.
    const std::string first((memory == 0 ? 2048 : memory) - 1, 'a');
    for (const auto& c : cases) {
      WriteHostFile(Host("LINES.TXT"), first + c.tail);
      std::vector<Line> expected{{0, first}};
      expected.insert(expected.end(), c.lines.begin(), c.lines.end());
      EXPECT_EQ(ReadLines("C:\\LINES.TXT", 4096), expected) << c.name << ", memory " << memory;
    }
  }
}

TEST_F(BufferedFileTest, FailedReadEndsTheLineRead) {
  WriteHostFile(Host("LINES.TXT"), "A\r\nB\r\n");
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\LINES.TXT", kModeReadDenyNone, file), 0);
  // The fault hits one read with code 5. It lacks the fourth argument that keeps a fault going, so
  // the second call below can succeed.
  platform::InjectFault(platform::FaultKind::kRead, 1, 5);
  char line[80];
  // Refill fails before it marks end of file and leaves position and fill at 0, so the record
  // stays usable and the next call starts again at offset 0.
  EXPECT_EQ(ReadBufferedLine(line, sizeof(line), file), -1);
  EXPECT_EQ(PcbState().dosErrorCode, 5);
  // The next call reads again.
  EXPECT_EQ(ReadBufferedLine(line, sizeof(line), file), 0);
  EXPECT_STREQ(line, "A");
  CloseBufferedFile(file);
}

TEST_F(BufferedFileTest, EndOfFileCharacterKeepsPositionsRight) {
  // The mark is at offset 8, so the block is cut from 13 bytes to 8 and end of file is flagged
  // with the first refill, while both lines are still to be delivered.
  WriteHostFile(Host("LINES.TXT"), std::string("AB\r\nCD\r\n\x1A"
                                               "junk"));
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\LINES.TXT", kModeReadDenyNone, file), 0);
  char line[80];
  EXPECT_EQ(ReadBufferedLine(line, sizeof(line), file), 0);
  // A move by 0 from the current position reports where reading stands: 4, after "AB" and its CR
  // LF, not the DOS position at the end of the block.
  EXPECT_EQ(SeekBufferedFile(file, 0, 1), 4);
  EXPECT_EQ(SeekBufferedFile(file, 4, 0), 4);
  EXPECT_EQ(ReadBufferedLine(line, sizeof(line), file), 0);
  EXPECT_STREQ(line, "CD");
  EXPECT_EQ(ReadBufferedLine(line, sizeof(line), file), -1);
  // Offset 1 is inside the buffered block, so the end-of-file flag stays set. Reading still works,
  // because the flag is looked at only once the buffered bytes are used up.
  EXPECT_EQ(SeekBufferedFile(file, 1, 0), 1);
  EXPECT_EQ(ReadBufferedLine(line, sizeof(line), file), 0);
  EXPECT_STREQ(line, "B");
  CloseBufferedFile(file);
}

TEST_F(BufferedFileTest, RealDownloadPathListLineByLine) {
  std::string host = ReadHostFile(kDlPathList);
  std::vector<Line> expected = CrLfLines(host);
  // Fixes the size of the sample, so that a wrong or empty file cannot pass by matching itself.
  ASSERT_EQ(expected.size(), 602u);
  // Full buffers, then the smallest buffer, which splits many CR LF pairs.
  for (std::size_t memory : {std::size_t{0}, std::size_t{64}}) {
    PcbState().fileBufferMemory = memory;
    EXPECT_EQ(ReadLines(kDlPathList, 2048), expected) << "memory " << memory;
  }
}

// ------------------------------------------------------------- record reads

TEST_F(BufferedFileTest, RealDirectoryListRecordByRecord) {
  std::string host = ReadHostFile(kDirList);
  ASSERT_EQ(host.size(), 602u * 96);
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile(kDirList, kModeReadDenyNone, file), 0);
  char record[96];
  for (std::size_t n = 0; n < 602; ++n) {
    // 96 does not divide 2048, so some records span two blocks: record 21 covers 2016 to 2111 and
    // takes 32 bytes from the first block and 64 from the second.
    ASSERT_EQ(ReadBufferedBytes(record, 96, file), 96) << n;
    ASSERT_EQ(std::string(record, 96), host.substr(n * 96, 96)) << n;
  }
  // The last block came short, so end of file is known: nothing more.
  EXPECT_EQ(ReadBufferedBytes(record, 96, file), 0);
  // Records reached by seeking, some straddling a block boundary.
  for (int32_t n : {21, 0, 600, 42, 43, 601}) {
    // Only the step from 42 to 43 stays in the buffer: the block read at 4032 reaches 6079 and
    // record 43 starts at 4128. The other seeks go through DOS, which empties the buffer and
    // clears the end-of-file flag.
    EXPECT_EQ(SeekBufferedFile(file, n * 96, 0), n * 96);
    ASSERT_EQ(ReadBufferedBytes(record, 96, file), 96) << n;
    EXPECT_EQ(std::string(record, 96), host.substr(static_cast<std::size_t>(n) * 96, 96)) << n;
  }
  // After a seek to the end a refill brings no byte at all.
  EXPECT_EQ(SeekBufferedFile(file, 602 * 96, 0), 602 * 96);
  // -1 here, but 0 after the sequential loop: the seek cleared the end-of-file flag, so a refill
  // is tried and brings nothing, whereas a flag already set ends the read without one.
  EXPECT_EQ(ReadBufferedBytes(record, 96, file), -1);
  EXPECT_EQ(CloseBufferedFile(file), 0);
}

TEST_F(BufferedFileTest, ShortTailThenNothing) {
  WriteHostFile(Host("DATA.DAT"), std::string(100, 'x'));
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, file), 0);
  char bytes[96];
  EXPECT_EQ(ReadBufferedBytes(bytes, 96, file), 96);
  // The single refill got 100 bytes of 2048 and flagged end of file, so this call stops at the
  // flag and returns the 4 bytes left over.
  EXPECT_EQ(ReadBufferedBytes(bytes, 96, file), 4);
  EXPECT_EQ(ReadBufferedBytes(bytes, 96, file), 0);
  CloseBufferedFile(file);
}

// -------------------------------------------------------------------- seeks

TEST_F(BufferedFileTest, SeekInsideBufferedBlockCostsNoDosCall) {
  std::string host = ReadHostFile(kDirList);
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile(kDirList, kModeReadDenyNone, file), 0);
  char bytes[96];
  ASSERT_EQ(ReadBufferedBytes(bytes, 96, file), 96);  // block 0-2047 buffered
  // From here every DOS seek and read fails.
  platform::InjectFault(platform::FaultKind::kSeek, 1, 25, true);
  platform::InjectFault(platform::FaultKind::kRead, 1, 30, true);
  EXPECT_EQ(SeekBufferedFile(file, 1000, 0), 1000);
  ASSERT_EQ(ReadBufferedBytes(bytes, 96, file), 96);
  EXPECT_EQ(std::string(bytes, 96), host.substr(1000, 96));
  // Relative to the logical position: 1000 plus the 96 bytes just read plus 100 is 1196.
  EXPECT_EQ(SeekBufferedFile(file, 100, 1), 1196);
  ASSERT_EQ(ReadBufferedBytes(bytes, 10, file), 10);
  EXPECT_EQ(std::string(bytes, 10), host.substr(1196, 10));
  EXPECT_EQ(SeekBufferedFile(file, 0, 0), 0);
  ASSERT_EQ(ReadBufferedBytes(bytes, 5, file), 5);
  EXPECT_EQ(std::string(bytes, 5), host.substr(0, 5));
  // Outside the block a DOS seek is needed: it fails, end of file is marked.
  EXPECT_EQ(SeekBufferedFile(file, 2048, 0), -1);
  EXPECT_EQ(ReadBufferedBytes(bytes, 5, file), 0);
  platform::ClearFaults();
  // A seek that succeeds clears the end-of-file flag, so the file can be read again after the
  // failure.
  EXPECT_EQ(SeekBufferedFile(file, 5000, 0), 5000);
  ASSERT_EQ(ReadBufferedBytes(bytes, 96, file), 96);
  EXPECT_EQ(std::string(bytes, 96), host.substr(5000, 96));
  CloseBufferedFile(file);
}

TEST_F(BufferedFileTest, SeekFromCurrentAndFromEnd) {
  std::string host = ReadHostFile(kDirList);
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile(kDirList, kModeReadDenyNone, file), 0);
  char bytes[96];
  ASSERT_EQ(ReadBufferedBytes(bytes, 96, file), 96);
  // Backwards and beyond the block go through DOS from the logical position.
  EXPECT_EQ(SeekBufferedFile(file, -50, 1), 46);
  ASSERT_EQ(ReadBufferedBytes(bytes, 10, file), 10);
  EXPECT_EQ(std::string(bytes, 10), host.substr(46, 10));
  // Position 56 plus 3000 is 3056; only 2038 buffered bytes remain, so this too needs DOS.
  EXPECT_EQ(SeekBufferedFile(file, 3000, 1), 3056);
  ASSERT_EQ(ReadBufferedBytes(bytes, 10, file), 10);
  EXPECT_EQ(std::string(bytes, 10), host.substr(3056, 10));
  EXPECT_EQ(SeekBufferedFile(file, -96, 2), static_cast<int32_t>(host.size() - 96));
  ASSERT_EQ(ReadBufferedBytes(bytes, 96, file), 96);
  EXPECT_EQ(std::string(bytes, 96), host.substr(host.size() - 96));
  EXPECT_EQ(SeekBufferedFile(file, -1, 0), -1);
  CloseBufferedFile(file);
}

// ------------------------------------------------------------------ writing

TEST_F(BufferedFileTest, WritesInWholeBuffersAndOnClose) {
  std::string data;
  // The pattern repeats every 26 bytes, which does not divide 2048, so a block written at the
  // wrong multiple of the buffer size would show up.
  for (int i = 0; i < 5000; ++i) data += static_cast<char>('a' + i % 26);
  BufferedFile file{};
  // Created because write access was asked and the file does not exist.
  ASSERT_EQ(OpenBufferedFile("C:\\OUT.DAT", kModeReadWriteDenyNone, file), 0);
  for (std::size_t done = 0; done < data.size(); done += 700) {
    std::string part = data.substr(done, 700);
    ASSERT_EQ(WriteBufferedBytes(file, static_cast<unsigned>(part.size()), part.data()), 0);
  }
  // Only two full buffers, 4096 bytes, have reached the file. The other 904 wait in the buffer
  // until the close. The third write crosses the first boundary and is split into 648 and 52
  // bytes.
  EXPECT_EQ(ReadHostFile(Host("OUT.DAT")), data.substr(0, 4096));
  EXPECT_EQ(CloseBufferedFile(file), 0);
  EXPECT_EQ(ReadHostFile(Host("OUT.DAT")), data);
}

TEST_F(BufferedFileTest, FlushSeekAndRewindWriteDirtyBytes) {
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\OUT.DAT", kModeReadWriteDenyNone, file), 0);
  ASSERT_EQ(WriteBufferedBytes(file, 3, "abc"), 0);
  EXPECT_EQ(FlushBufferedFile(file), 0);
  EXPECT_EQ(ReadHostFile(Host("OUT.DAT")), "abc");
  ASSERT_EQ(WriteBufferedBytes(file, 3, "def"), 0);
  // The seek must write "def" before it moves, since the buffer is about to be reused for input.
  EXPECT_EQ(SeekBufferedFile(file, 1, 0), 1);
  EXPECT_EQ(ReadHostFile(Host("OUT.DAT")), "abcdef");
  char bytes[8] = {};
  EXPECT_EQ(ReadBufferedBytes(bytes, 8, file), 5);
  EXPECT_EQ(std::string(bytes, 5), "bcdef");
  // The read stopped at offset 6 with its block used up, so the byte is appended there and the
  // file becomes 7 bytes long.
  ASSERT_EQ(WriteBufferedBytes(file, 1, "!"), 0);
  RewindBufferedFile(file);
  EXPECT_EQ(PcbState().dosErrorCode, 0);
  EXPECT_EQ(ReadBufferedBytes(bytes, 8, file), 7);
  EXPECT_EQ(std::string(bytes, 7), "abcdef!");
  EXPECT_EQ(CloseBufferedFile(file), 0);
}

TEST_F(BufferedFileTest, WriteAfterReadGoesWhereReadingStopped) {
  WriteHostFile(Host("DATA.DAT"), "0123456789");
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadWriteDenyNone, file), 0);
  char bytes[3];
  ASSERT_EQ(ReadBufferedBytes(bytes, 3, file), 3);
  // The refill took all 10 bytes, so DOS stands at 10 while only 3 were delivered. The write first
  // seeks back to 3; without that, "ab" would land at the end of the file.
  ASSERT_EQ(WriteBufferedBytes(file, 2, "ab"), 0);
  EXPECT_EQ(CloseBufferedFile(file), 0);
  EXPECT_EQ(ReadHostFile(Host("DATA.DAT")), "012ab56789");
}

TEST_F(BufferedFileTest, WriteToReadOnlyFileIsRefused) {
  WriteHostFile(Host("DATA.DAT"), "0123");
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, file), 0);
  // The refusal comes before the buffer is touched, so the close has nothing to write.
  EXPECT_EQ(WriteBufferedBytes(file, 2, "ab"), -1);
  EXPECT_EQ(CloseBufferedFile(file), 0);
  EXPECT_EQ(ReadHostFile(Host("DATA.DAT")), "0123");
}

TEST_F(BufferedFileTest, FailedWriteOnCloseIsReported) {
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\OUT.DAT", kModeReadWriteDenyNone, file), 0);
  ASSERT_EQ(WriteBufferedBytes(file, 3, "abc"), 0);
  // The 3 bytes are still in the buffer, so the first DOS write is the one made by the close.
  platform::InjectFault(platform::FaultKind::kWrite, 1, 5);
  EXPECT_EQ(CloseBufferedFile(file), -1);
  // The record is cleared even though the write failed, so the return value is the caller's only
  // sign from the record that bytes were lost.
  EXPECT_EQ(file.handle, 0);
  EXPECT_EQ(file.buffer, nullptr);
}

// ------------------------------------------------------- open and close

TEST_F(BufferedFileTest, CloseIsHarmlessOnClosedRecords) {
  BufferedFile never{};
  EXPECT_EQ(CloseBufferedFile(never), 0);

  BufferedFile missing{};
  EXPECT_EQ(OpenBufferedFile("C:\\MISSING.DAT", kModeReadDenyNone, missing), -1);
  // A failed open leaves -1 and a closed record holds 0; the close acts only on a handle above 0.
  EXPECT_EQ(missing.handle, -1);
  EXPECT_EQ(CloseBufferedFile(missing), 0);

  WriteHostFile(Host("DATA.DAT"), "x");
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, file), 0);
  int handle = file.handle;
  // The close acts only if the table and the record hold the same buffer, so an outdated record
  // cannot close a handle that has since been given another buffer.
  EXPECT_EQ(PcbState().fileBuffers[handle], file.buffer);
  EXPECT_EQ(CloseBufferedFile(file), 0);
  EXPECT_EQ(PcbState().fileBuffers[handle], nullptr);
  EXPECT_STREQ(PcbState().handleNames[handle], "");
  EXPECT_EQ(CloseBufferedFile(file), 0);
}

TEST_F(BufferedFileTest, BufferHalvesWhenMemoryIsShort) {
  WriteHostFile(Host("DATA.DAT"), std::string(300, 'x'));
  PcbState().fileBufferMemory = 1000;
  BufferedFile first{}, second{}, third{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, first), 0);
  // 2048 and 1024 exceed the limit of 1000, 512 fits. For the second file 512 + 512 = 1024 is too
  // much, so it gets 256.
  EXPECT_EQ(first.capacity, 512);
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, second), 0);
  EXPECT_EQ(second.capacity, 256);
  // A small buffer still reads the whole file.
  char bytes[300];
  EXPECT_EQ(ReadBufferedBytes(bytes, 300, second), 300);
  CloseBufferedFile(first);

  // Not even 64 bytes left: no buffer, the handle is closed, nothing reported.
  PcbState().fileBufferMemory = 256 + 63;
  EXPECT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, third), -1);
  EXPECT_EQ(PcbState().dosErrorCode, kErrorNoBufferMemory);
  // The handle is 0 here, not -1 as when the file cannot be opened, so dosErrorCode tells the two
  // failures apart.
  EXPECT_EQ(third.handle, 0);
  EXPECT_EQ(third.buffer, nullptr);
  EXPECT_STREQ(PcbState().handleNames[PcbState().maxHandle], "");
  CloseBufferedFile(second);
}

TEST_F(BufferedFileTest, FreeFileBuffersReleasesEveryBuffer) {
  WriteHostFile(Host("DATA.DAT"), "x");
  BufferedFile file{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, file), 0);
  // Kept for the DosClose at the end: once the table entry is gone, CloseBufferedFile would skip
  // this handle. The record still holds the old buffer pointer and must not be used for reading or
  // writing.
  int handle = file.handle;
  FreeFileBuffers();
  EXPECT_EQ(PcbState().fileBuffers[handle], nullptr);
  // The whole memory is free again.
  PcbState().fileBufferMemory = 2048;
  BufferedFile again{};
  ASSERT_EQ(OpenBufferedFile("C:\\DATA.DAT", kModeReadDenyNone, again), 0);
  // A full 2048 bytes under a limit of exactly 2048 is possible only if the count of bytes in use
  // went back to 0.
  EXPECT_EQ(again.capacity, 2048);
  CloseBufferedFile(again);
  DosClose(handle);
}

}  // namespace
