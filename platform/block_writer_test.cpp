// Tests of the block writer: blocks written whole and in order, what a
// short or failed write leaves in the file for each way of writing, and no
// file at all.
#include "platform/block_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing::ReadHostFile;
using testing::TempDir;

constexpr std::size_t kRecord = 100;

// Every file this process writes is limited to limitBytes while the object
// lives: a write past it lands what fits and then fails, as on a full disk.
class DiskSizeScope {
 public:
  explicit DiskSizeScope(long limitBytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(limitBytes);
    savedHandler_ = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~DiskSizeScope() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, savedHandler_);
  }

 private:
  struct rlimit saved_;
  void (*savedHandler_)(int);
};

class BlockWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writer_->handle = FileCreate(path_.c_str());
    ASSERT_GT(writer_->handle, 0);
  }
  void TearDown() override {
    ClearFaults();
    if (writer_->handle > 0) FileClose(writer_->handle);
  }
  // Appends count records, the i-th filled with the letter 'A' + i % 26,
  // writing the block as whole records whenever the next one does not fit.
  // Returns the bytes appended.
  std::string AppendRecords(int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
      const std::string record(kRecord, static_cast<char>('A' + i % 26));
      if (!BlockFits(*writer_, kRecord)) {
        EXPECT_TRUE(FlushWholeRecords(*writer_, kRecord));
      }
      AppendToBlock(*writer_, record.data(), record.size());
      all += record;
    }
    return all;
  }
  std::string FileBytes() { return ReadHostFile(path_); }

  TempDir temp_;
  std::string path_ = temp_ / "USERS";
  std::unique_ptr<BlockWriter> writer_ = std::make_unique<BlockWriter>();
};

TEST_F(BlockWriterTest, BlocksReachTheFileWholeAndInOrder) {
  const int records = static_cast<int>(2 * kBlockSize / kRecord) + 7;  // over two blocks
  const std::string all = AppendRecords(records);
  EXPECT_EQ(FileBytes().size(), 2 * (kBlockSize / kRecord) * kRecord);  // whole records only
  EXPECT_TRUE(FlushWholeRecords(*writer_, kRecord));
  EXPECT_EQ(FileBytes(), all);
  EXPECT_EQ(writer_->written, static_cast<int64_t>(all.size()));
  EXPECT_EQ(writer_->used, 0u);

  // An empty block costs no write: the armed fault meets the next real one.
  InjectFault(FaultKind::kWrite, 1, 29);
  EXPECT_EQ(FlushBlock(*writer_), 0u);
  EXPECT_TRUE(FlushWholeRecords(*writer_, kRecord));
  AppendToBlock(*writer_, "x", 1);
  EXPECT_EQ(FlushBlock(*writer_), 0u);  // that write failed
  EXPECT_EQ(FileBytes(), all);
}

TEST_F(BlockWriterTest, AShortWriteIsCutBackToTheLastWholeRecordOnlyWhenAsked) {
  const long kLimit = 250;  // two records and half of the third
  AppendRecords(4);
  {
    DiskSizeScope disk(kLimit);
    EXPECT_FALSE(FlushWholeRecords(*writer_, kRecord));
  }
  EXPECT_EQ(FileBytes(), std::string(kRecord, 'A') + std::string(kRecord, 'B'));
  EXPECT_EQ(writer_->written, 200);
  EXPECT_EQ(writer_->used, 0u);

  // Text is not cut back: what landed stays, and the count tells how much.
  const std::string text(400, 't');
  AppendToBlock(*writer_, text.data(), text.size());
  {
    DiskSizeScope disk(kLimit);
    EXPECT_EQ(FlushBlock(*writer_), 50u);
  }
  EXPECT_EQ(FileBytes().size(), 250u);
  EXPECT_EQ(writer_->written, 250);
}

TEST_F(BlockWriterTest, AFailedWriteLeavesWhatWasWholeBefore) {
  AppendRecords(3);
  ASSERT_TRUE(FlushWholeRecords(*writer_, kRecord));
  AppendRecords(2);
  InjectFault(FaultKind::kWrite, 1, 29);
  EXPECT_FALSE(FlushWholeRecords(*writer_, kRecord));
  EXPECT_EQ(FileBytes().size(), 3 * kRecord);

  // A record larger than a block goes by itself, and is cut off again when
  // its write fails.
  const std::string big(kBlockSize + 10, 'Z');
  EXPECT_TRUE(WriteWholeRecord(*writer_, big.data(), big.size()));
  EXPECT_EQ(FileBytes().size(), 3 * kRecord + big.size());
  InjectFault(FaultKind::kWrite, 1, 29);
  EXPECT_FALSE(WriteWholeRecord(*writer_, big.data(), big.size()));
  EXPECT_EQ(FileBytes().size(), 3 * kRecord + big.size());
  {
    DiskSizeScope disk(static_cast<long>(3 * kRecord + big.size() + 5));
    EXPECT_FALSE(WriteWholeRecord(*writer_, big.data(), big.size()));
  }
  EXPECT_EQ(FileBytes().size(), 3 * kRecord + big.size());
  EXPECT_EQ(writer_->written, static_cast<int64_t>(3 * kRecord + big.size()));
}

// Lines are cut back to the last line end that landed, on a full disk and
// after a failed write alike; the next block goes on from there.
TEST_F(BlockWriterTest, AShortWriteOfLinesKeepsTheWholeLines) {
  const std::string lines = "first line\r\nsecond\r\nthird, cut\r\n";
  struct Case {
    const char* what;
    long limit;  // the disk's size, or -1 for a write that fails
    std::string kept;
  } const cases[] = {
      {"cut in the second line", 15, "first line\r\n"},
      {"cut before the first line end", 5, ""},
      {"cut just after a line end", 20, "first line\r\nsecond\r\n"},
      {"a failed write", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FileTruncate(writer_->handle, 0), 0);
    writer_->written = 0;
    AppendToBlock(*writer_, lines.data(), lines.size());
    if (c.limit < 0) {
      InjectFault(FaultKind::kWrite, 1, 29);
      EXPECT_FALSE(FlushWholeLines(*writer_));
    } else {
      DiskSizeScope disk(c.limit);
      EXPECT_FALSE(FlushWholeLines(*writer_));
    }
    EXPECT_EQ(FileBytes(), c.kept);
    EXPECT_EQ(writer_->written, static_cast<int64_t>(c.kept.size()));
    AppendToBlock(*writer_, "next\r\n", 6);
    EXPECT_TRUE(FlushWholeLines(*writer_));
    EXPECT_EQ(FileBytes(), c.kept + "next\r\n");
  }
}

TEST(BlockWriterWithoutFileTest, BytesAreDroppedAsIfWritten) {
  for (int handle : {0, -1}) {
    auto writer = std::make_unique<BlockWriter>();
    writer->handle = handle;
    InjectFault(FaultKind::kWrite, 1, 29, true);  // no write is tried
    AppendToBlock(*writer, "abc", 3);
    EXPECT_EQ(FlushBlock(*writer), 3u) << handle;
    AppendToBlock(*writer, "abc", 3);
    EXPECT_TRUE(FlushWholeRecords(*writer, 3)) << handle;
    EXPECT_TRUE(WriteWholeRecord(*writer, "abc", 3)) << handle;
    AppendToBlock(*writer, "abc", 3);
    DiscardBlock(*writer);
    EXPECT_EQ(writer->used, 0u);
    EXPECT_EQ(writer->written, 0) << handle;
    ClearFaults();
  }
}

}  // namespace
}  // namespace platform
