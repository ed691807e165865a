// AREAXFER over a database that grows while it is converted, as on a
// running board: another program appends records to the .DAT file during
// the run. Every record listed is listed whole and in file order, and the
// run either ends normally or, when it met a record still being written,
// with the library's read error; it never writes a torn line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaxfer/dir_file.h"
#include "platform/test_support.h"
#include "testing/live_files_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;

const char kReadError[] = "\n *** Error -99, Reading from: V:\\VBBS\\DB\\FILES.DAT   *** \n";

VBBSFileRecord FileRecord(int n) {
  return vbbsfixture::MakeFileRecord(
      {.fileName = "F" + std::to_string(n) + ".ZIP",
       .description = "File number " + std::to_string(n),
       .fileSize = n,
       .uploadDate = vbbsfixture::UploadDate("JUN", 1 + n % 28, 96)});
}

std::string RecordBytes(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) bytes += vbbsfixture::Bytes(FileRecord(n));
  return bytes;
}

// The DIR file line of record n.
std::string Line(int n) {
  const VBBSFileRecord record = FileRecord(n);
  char line[kDirLineMax];
  const std::string description = "File number " + std::to_string(n);
  return std::string(line, FormatFileLine(line, record, description.c_str()));
}

class LiveDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDatabaseCfg(
        vbbs_, {vbbsfixture::MakeDbConfig({.name = "FILES", .description = "Growing"})});
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    platform::testing::WriteHostFile(vbbs_.DatabaseFile("FILES.BIN"), "");
    platform::testing::WriteHostFile(vbbs_.Host("V:\\GEN\\README"), "");
  }

  ProcessResult Run() {
    return platform::testing::RunProcess(vbbsfixture::kAreaxfer,
                                         {"/VM=V:\\VBBS", "/DL=V:\\GEN", "/UD=N", "/UP=N"},
                                         vbbsfixture::ProgramOptions(vbbs_, vbbs_.Host("V:\\GEN")));
  }

  // Checks that the DIR file lists records 1, 2, ... k in order, each line
  // whole, for some k of at least least; returns k. A run that ended early
  // may have left the file empty (nothing of it written yet).
  int ListedRecords(int least) {
    const std::string dir = ReadHostFile(vbbs_.Host("V:\\GEN\\FILES"));
    if (dir.empty() && least == 0) return 0;
    char heading[400];
    char description[34] = "Growing";
    const std::string head(heading, FormatDirHeading(heading, description));
    EXPECT_EQ(dir.compare(0, head.size(), head), 0);
    std::size_t at = head.size();
    int n = 0;
    while (at < dir.size()) {
      const std::string line = Line(n + 1);
      if (dir.compare(at, line.size(), line) != 0) {
        ADD_FAILURE() << "line of record " << n + 1
                      << " torn or out of order: " << dir.substr(at, line.size());
        break;
      }
      at += line.size();
      ++n;
    }
    EXPECT_GE(n, least);
    return n;
  }

  vbbsfixture::VBBSInstall vbbs_;
};

// Another program appends records one write at a time while the run reads.
TEST_F(LiveDatabase, RecordsAppendedDuringTheRunAreListedWholeOrNotAtAll) {
  constexpr int kAtStart = 20000;
  constexpr int kAppended = 5000;
  const std::string dat = vbbs_.DatabaseFile("FILES.DAT");
  platform::testing::WriteHostFile(dat, RecordBytes(1, kAtStart));

  livefiles::BoardAppender board(
      dat, vbbs_.Host("V:\\GEN\\FILES"), [](int n) { return vbbsfixture::Bytes(FileRecord(n)); },
      kAtStart + 1, kAtStart + kAppended);
  ProcessResult result = Run();
  board.Stop();

  if (result.status == 0) {
    const int listed = ListedRecords(kAtStart);
    EXPECT_LE(listed, kAtStart + kAppended);
  } else {
    // A record still being written was met: the read error, never a torn record.
    EXPECT_EQ(result.status, 157);
    EXPECT_NE(result.out.find(kReadError), std::string::npos) << result.out;
    ListedRecords(0);
  }
}

// A record that is still being written at the end of the file.
TEST_F(LiveDatabase, PartlyWrittenLastRecordEndsWithTheReadErrorAndNoTornLine) {
  platform::testing::WriteHostFile(vbbs_.DatabaseFile("FILES.DAT"),
                                   RecordBytes(1, 3) + RecordBytes(4, 4).substr(0, 300));
  ProcessResult result = Run();
  EXPECT_EQ(result.status, 157);
  EXPECT_NE(result.out.find(kReadError), std::string::npos) << result.out;
  ListedRecords(0);
}

}  // namespace

}  // namespace areaxfer
