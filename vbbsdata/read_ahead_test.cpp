// The readers' blocks read ahead: kept-open records and long descriptions
// are read a block at a time, come back whole and in order across block
// ends, and the files are still read again where a block ends, when the
// database changes and after CloseVBBSDb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"
#include "vbbsdata/vbbs_state.h"
#include "vbbsdata/vbbsdata.h"

namespace {

using platform::FaultKind;
using platform::testing::WriteHostFile;
using vbbsfixture::Bytes;
using vbbsfixture::CatchExit;
using vbbsfixture::ExitResult;
using vbbsfixture::FileEntry;

// More records than two blocks hold, so that blocks end inside records.
constexpr int kManyRecords = 300;

std::string Name(int n) { return "F" + std::to_string(n) + ".ZIP"; }

// A long description of about 400 bytes that tells its record and database.
std::string LongText(const std::string& db, int n) {
  std::string text = db + " long description " + std::to_string(n) + ":";
  while (text.size() < 400) text += " more words";
  return text;
}

std::vector<FileEntry> Entries(const std::string& db, int count) {
  std::vector<FileEntry> entries;
  for (int n = 1; n <= count; ++n) {
    entries.push_back({.fileName = Name(n),
                       .description = "File " + std::to_string(n),
                       .longDescription = LongText(db, n)});
  }
  return entries;
}

class ReadAheadTest : public vbbsfixture::VBBSTest {
 protected:
  // Reads database db from its first record to the all-zero one; returns
  // the names.
  static std::vector<std::string> Names(const char* db) {
    std::vector<std::string> names;
    for (const VBBSFileRecord* r = GetVBBSDbFirstFileRecord(db); r->description[0] != '\0';
         r = GetVBBSDbNextFileRecord()) {
      names.push_back(VBBSFieldText(r->fileName));
    }
    return names;
  }

  // Returns record n's long description of database db, read through the
  // record's binOffset and binLength.
  static std::string LongOf(const char* db, const VBBSFileRecord& record) {
    char text[512];
    std::memset(text, '#', sizeof text);
    GetVBBSDbBinRecord(db, text, static_cast<uint16_t>(record.binLength), record.binOffset);
    return std::string(text, static_cast<std::size_t>(record.binLength - 1));
  }
};

std::vector<std::string> ExpectedNames(int count) {
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) names.push_back(Name(n));
  return names;
}

TEST_F(ReadAheadTest, RecordsAcrossBlocksComeBackWholeAndInOrder) {
  vbbsfixture::WriteDatabase(vbbs, "FILES", Entries("FILES", kManyRecords));
  for (int16_t keepOpen : {1, 0}) {
    SCOPED_TRACE(keepOpen);
    SetVBBSAccessMode(keepOpen, kVBBSReadOnly);
    EXPECT_EQ(Names("FILES"), ExpectedNames(kManyRecords));
    CloseVBBSDb(0);
  }
}

TEST_F(ReadAheadTest, KeptOpenFilesAreReadABlockAtATime) {
  // 300 records of 582 bytes, 300 users of 1048 bytes and 300 long
  // descriptions of 400 bytes: a few blocks each, not a read per record.
  vbbsfixture::WriteDatabase(vbbs, "FILES", Entries("FILES", kManyRecords));
  std::vector<VBBSUserRecord> users;
  for (int n = 1; n <= kManyRecords; ++n) {
    users.push_back(vbbsfixture::MakeUser({.alias = "USER" + std::to_string(n)}));
  }
  vbbsfixture::WriteUserFile(vbbs, users);
  SetVBBSAccessMode(1, kVBBSReadOnly);
  struct Case {
    const char* what;
    FaultKind kind;
    int most;  // calls of that kind the reading may make
  } cases[] = {{"reads", FaultKind::kRead, 20},
               {"seeks", FaultKind::kSeek, 20},
               {"opens", FaultKind::kOpen, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every call after the most allowed fails and ends the program.
    platform::InjectFault(c.kind, c.most + 1, 5, true);
    ExitResult result = CatchExit([] {
      int listed = 0;
      for (const VBBSFileRecord* r = GetVBBSDbFirstFileRecord("FILES"); r->description[0] != '\0';
           r = GetVBBSDbNextFileRecord()) {
        const VBBSFileRecord record = *r;
        EXPECT_EQ(LongOf("FILES", record), LongText("FILES", ++listed));
      }
      EXPECT_EQ(listed, kManyRecords);
      CloseVBBSDb(0);
      int16_t n = 1;
      while (GetVBBSUser(n)->alias[0] != '\0') ++n;
      EXPECT_EQ(n, kManyRecords + 1);
      CloseVBBSDb(0);
    });
    platform::ClearFaults();
    EXPECT_FALSE(result.exited) << result.out;
  }
}

TEST_F(ReadAheadTest, ARecordCutShortBehindABlockIsNeverReturnedTorn) {
  // A block holds 112 whole records: record 113 ends the second block read,
  // and the 100 bytes after it are a record still being written.
  const std::string whole =
      Bytes(vbbsfixture::MakeFileRecord({.fileName = "X.ZIP", .description = "x"}));
  std::string dat;
  for (int n = 0; n < 113; ++n) dat += whole;
  WriteHostFile(vbbs.DatabaseFile("FILES.DAT"), dat + whole.substr(0, 100));
  SetVBBSAccessMode(1, kVBBSReadOnly);
  const VBBSFileRecord* record = GetVBBSDbFirstFileRecord("FILES");
  for (int n = 2; n <= 113; ++n) record = GetVBBSDbNextFileRecord();
  EXPECT_EQ(Bytes(*record), whole);
  ExitResult result = CatchExit([] { GetVBBSDbNextFileRecord(); });
  EXPECT_EQ(result.status, 157);
  EXPECT_EQ(result.out, "\n *** Error -99, Reading from: V:\\VBBS\\DB\\FILES.DAT   *** \n");
}

TEST_F(ReadAheadTest, TheKeptOpenFileGoesOnWhereTheReadersLeftIt) {
  const VBBSFileRecord slot{};
  const VBBSFileRecord a = vbbsfixture::MakeFileRecord({.fileName = "A.ZIP", .description = "a"});
  const VBBSFileRecord b = vbbsfixture::MakeFileRecord({.fileName = "B.ZIP", .description = "b"});
  const VBBSFileRecord c = vbbsfixture::MakeFileRecord({.fileName = "C.ZIP", .description = "c"});
  const std::string dat = vbbs.DatabaseFile("FILES.DAT");
  WriteHostFile(dat, Bytes(a) + Bytes(slot) + Bytes(b));
  SetVBBSAccessMode(1, kVBBSReadOnly);

  // After an all-zero record inside the file, the first-record reader takes
  // the record after it, as the next-record reader would.
  EXPECT_EQ(Bytes(*GetVBBSDbFirstFileRecord("FILES")), Bytes(a));
  EXPECT_EQ(Bytes(*GetVBBSDbNextFileRecord()), Bytes(slot));
  EXPECT_EQ(Bytes(*GetVBBSDbFirstFileRecord("FILES")), Bytes(b));
  // At the end the sequence is over; a record appended since is read at the
  // position where the end was met.
  EXPECT_EQ(Bytes(*GetVBBSDbNextFileRecord()), Bytes(slot));
  EXPECT_EQ(CatchExit([] { GetVBBSDbNextFileRecord(); }).status, 90);
  SetVBBSAccessMode(1, kVBBSReadOnly);
  WriteHostFile(dat, Bytes(a) + Bytes(slot) + Bytes(b));
  EXPECT_EQ(Bytes(*GetVBBSDbFirstFileRecord("FILES")), Bytes(a));
  GetVBBSDbNextFileRecord();
  GetVBBSDbNextFileRecord();
  EXPECT_EQ(Bytes(*GetVBBSDbNextFileRecord()), Bytes(slot));  // the end
  std::string grown = Bytes(a) + Bytes(slot) + Bytes(b) + Bytes(c);
  WriteHostFile(dat, grown);
  EXPECT_EQ(Bytes(*GetVBBSDbFirstFileRecord("FILES")), Bytes(c));
  CloseVBBSDb(0);
}

TEST_F(ReadAheadTest, DirectReadsOfTheKeptOpenFileStartWhereTheReadersLeftIt) {
  vbbsfixture::WriteDatabase(vbbs, "FILES", Entries("FILES", 3));
  SetVBBSAccessMode(1, kVBBSReadOnly);
  GetVBBSDbFirstFileRecord("FILES");
  GetVBBSDbNextFileRecord();
  // The block holds all three records; the handle's own reads go on with
  // the third, not where the block ended.
  const int16_t handle = VBBSState().currentHandle;
  VBBSFileRecord third{};
  ASSERT_EQ(ReadVBBSFile(handle, &third, sizeof third), sizeof third);
  EXPECT_EQ(VBBSFieldText(third.fileName), Name(3));
  EXPECT_EQ(ReadVBBSFile(handle, &third, sizeof third), 0);  // the end
  // The record readers still go on after the record they read last.
  EXPECT_EQ(VBBSFieldText(GetVBBSDbNextFileRecord()->fileName), Name(3));
  CloseVBBSDb(0);
}

TEST_F(ReadAheadTest, LongDescriptionsInAnyOrderAcrossBlocks) {
  vbbsfixture::WriteDatabase(vbbs, "FILES", Entries("FILES", kManyRecords));
  std::vector<VBBSFileRecord> records;
  SetVBBSAccessMode(1, kVBBSReadOnly);
  for (const VBBSFileRecord* r = GetVBBSDbFirstFileRecord("FILES"); r->description[0] != '\0';
       r = GetVBBSDbNextFileRecord()) {
    records.push_back(*r);
  }
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kManyRecords));
  // Backwards, then every seventh: no block is ever read from the front only.
  for (int n = kManyRecords; n >= 1; --n) {
    ASSERT_EQ(LongOf("FILES", records[n - 1]), LongText("FILES", n)) << n;
  }
  for (int n = 1; n <= kManyRecords; n += 7) {
    ASSERT_EQ(LongOf("FILES", records[n - 1]), LongText("FILES", n)) << n;
  }
  CloseVBBSDb(0);
}

TEST_F(ReadAheadTest, TheLongDescriptionFileIsReadAgainWhenItsDatabaseChangesOrCloses) {
  vbbsfixture::WriteDatabase(vbbs, "ONE", Entries("ONE", 2));
  vbbsfixture::WriteDatabase(vbbs, "TWO", Entries("TWO", 2));
  // Both .BIN files hold their texts at the same offsets.
  const VBBSFileRecord first = *GetVBBSDbFirstFileRecord("ONE");
  const std::string bin = vbbs.DatabaseFile("ONE.BIN");
  struct Case {
    const char* what;
    int16_t keepOpen;
    bool close;  // CloseVBBSDb(0) before the file is replaced
  } cases[] = {{"kept open, then closed", 1, true}, {"not kept open", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vbbsfixture::WriteDatabase(vbbs, "ONE", Entries("ONE", 2));
    SetVBBSAccessMode(c.keepOpen, kVBBSReadOnly);
    EXPECT_EQ(LongOf("ONE", first), LongText("ONE", 1));
    EXPECT_EQ(LongOf("TWO", first), LongText("TWO", 1));
    EXPECT_EQ(LongOf("ONE", first), LongText("ONE", 1));
    if (c.close) CloseVBBSDb(0);
    // Replaced under another inode, as a board packing its files does.
    const std::string replaced = LongText("NEW", 1);
    WriteHostFile(bin + ".NEW", replaced + '\0');
    ASSERT_EQ(std::rename((bin + ".NEW").c_str(), bin.c_str()), 0);
    EXPECT_EQ(LongOf("ONE", first).substr(0, replaced.size()), replaced);
    CloseVBBSDb(0);
  }
}

TEST_F(ReadAheadTest, ANewMainDirectoryClosesTheLongDescriptionFile) {
  vbbsfixture::WriteDatabase(vbbs, "ONE", Entries("ONE", 1));
  const VBBSFileRecord first = *GetVBBSDbFirstFileRecord("ONE");
  SetVBBSAccessMode(1, kVBBSReadOnly);
  EXPECT_EQ(LongOf("ONE", first), LongText("ONE", 1));
  SetVBBSMainDir(vbbs.mainDir.c_str());
  // Opened again: a failing open now shows the file was closed.
  SetVBBSAccessMode(1, kVBBSReadOnly);
  platform::InjectFault(FaultKind::kOpen, 1, 5);
  ExitResult result = CatchExit([&] { LongOf("ONE", first); });
  platform::ClearFaults();
  EXPECT_EQ(result.status, 155);
}

}  // namespace
