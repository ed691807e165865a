// Failed file calls under PCBoard's configuration and conference readers:
// what is retried, what lands in the caller log, what ends the program with
// 99, and what only gives a failed result, with the files of a small
// installation on drive C: and its caller log C:\PCB\CALLER.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pcboard/conference.h"
#include "pcboard/console_fixture.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_console.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"
#include "platform/fault.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/pcb_fixture.h"

namespace {

using pcbfixture::ConferenceData;
using pcbfixture::ExitCalled;
using pcbfixture::Installation;
using pcbfixture::MainRecord;
using pcbfixture::ScreenRow;
using pcbfixture::ThrowOnExit;
using platform::FaultKind;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;

// Returns the caller log's records, each without its CR LF and trailing
// blanks; a record that is not 64 bytes ending in CR LF fails the test.
std::vector<std::string> Records(const std::string& log) {
  std::vector<std::string> records;
  EXPECT_EQ(log.size() % 64, 0u) << log;
  for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
    EXPECT_EQ(log.substr(at + 62, 2), "\r\n");
    std::string text = log.substr(at, 62);
    records.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return records;
}

// Conference records whose bytes tell them apart, of recordLength bytes.
std::string Conferences(int count, uint16_t recordLength) {
  std::vector<std::string> records;
  for (int n = 0; n < count; ++n) {
    const std::string tag = std::to_string(n);
    records.push_back(MainRecord("C:\\PCB\\DIR" + tag + ".LST", "C:\\PCB\\DLPATH" + tag + ".LST",
                                 static_cast<char>('a' + n)));
  }
  return ConferenceData(records, recordLength);
}

class PcbFaultPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetEnv("SYSMIG_DRIVE_C", root_.path().c_str());
    platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
    platform::ClearFaults();
    PcbState().reportingError = false;
    platform::SetExitInterceptorForTesting(ThrowOnExit);
    pcb_.highestConference = 5;
    pcb_.extraLines = {{30, "C:\\PCB\\CALLER"}};
    pcb_.conferenceData = Conferences(6, 600);
    pcb_.additionalData = pcbfixture::AdditionalData("ABCDEF");
    PcbState().pcboardDatPath = "C:\\PCB\\PCBOARD.DAT";
  }
  void TearDown() override {
    CloseConferenceFiles();
    CloseCallerLog();
    platform::ClearFaults();
    platform::SetExitInterceptorForTesting(nullptr);
    platform::SetEnv("SYSMIG_DRIVE_C", "");
  }

  // Loads PCBOARD.DAT; returns the exit status when it ended the program,
  // else -1.
  int Load() {
    try {
      LoadPcboardDat();
    } catch (const ExitCalled& exit) {
      return exit.status;
    }
    return -1;
  }

  std::vector<std::string> CallerLog() const { return Records(ReadHostFile(root_ / "PCB/CALLER")); }

  TempDir root_;
  Installation pcb_;
};

// ---- PCBOARD.DAT ----------------------------------------------------------

TEST_F(PcbFaultPaths, PcboardDatThatCannotBeOpenedEndsWith99) {
  struct Case {
    const char* name;
    int dosError;
    bool sticky;
    int status;  // -1: loaded
  } cases[] = {
      // The first open is tried once without retries, then the guarded open.
      {"access denied once", 5, false, -1},
      {"sharing violation once", 32, false, -1},
      {"access denied from then on", 5, true, 99},
      {"file not found from then on", 2, true, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pcb_.Write(root_.path());
    std::remove((root_ / "PCB/CALLER").c_str());
    PcbState().config = PcbConfig{};  // as at program start
    PcbState().fileSettings = PcbFileSettings{};
    platform::ClearFaults();
    platform::InjectFault(FaultKind::kOpen, 1, c.dosError, c.sticky);
    ASSERT_EQ(Load(), c.status);
    if (c.status == 99) {
      EXPECT_EQ(ScreenRow(0), "Unable to open PCBOARD.DAT");
    } else {
      EXPECT_STREQ(PcbState().config.ConferenceDataFile, "C:\\PCB\\CNAMES");
    }
    // No caller log is known before PCBOARD.DAT is read.
    EXPECT_FALSE(platform::testing::HostPathExists(root_ / "PCB/CALLER"));
  }
}

// A file of more than one buffer (2048 bytes): the second block's read
// fails. The lines read before it are kept, the failure goes into the caller
// log named by them (a record keeps 56 characters of the indented text),
// and the load goes on with the lines after it.
TEST_F(PcbFaultPaths, PcboardDatReadFailureInTheMiddleIsLoggedAndLoadGoesOn) {
  for (int line = 40; line < 90; ++line) pcb_.extraLines[line] = std::string(60, 'x');
  pcb_.Write(root_.path());
  ASSERT_GT(ReadHostFile(root_ / "PCB/PCBOARD.DAT").size(), 2048u + 1000u);
  struct Case {
    const char* name;
    bool sticky;
    std::size_t leastRecords;
  } cases[] = {{"once", false, 1}, {"from then on", true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((root_ / "PCB/CALLER").c_str());
    platform::ClearFaults();
    platform::InjectFault(FaultKind::kRead, 2, 30, c.sticky);  // read fault
    ASSERT_EQ(Load(), -1);
    EXPECT_STREQ(PcbState().config.CallerLogFile, "C:\\PCB\\CALLER");
    EXPECT_STREQ(PcbState().config.ConferenceDataFile, "C:\\PCB\\CNAMES");
    const std::vector<std::string> records = CallerLog();
    ASSERT_GE(records.size(), c.leastRecords);
    if (!c.sticky) {
      EXPECT_EQ(records.size(), 1u);
    }
    for (const std::string& record : records) {
      EXPECT_EQ(record.substr(0, 10), "      (30:") << record;
      EXPECT_NE(record.find(") Error Reading File C:\\PCB\\PCBOARD.DAT (Read"), std::string::npos)
          << record;
    }
  }
}

// ---- Conference files -----------------------------------------------------

// Reads conference n with a fault armed after the files are open; returns
// the result of ReadConferenceRecord.
struct ConferenceFault {
  const char* name;
  FaultKind kind;
  int nth;
  int dosError;
  uint16_t conference;
  const char* logged;  // the caller log's record text, nullptr for none
};

TEST_F(PcbFaultPaths, FailedConferenceReadsFailTheRecord) {
  pcb_.Write(root_.path());
  ASSERT_EQ(Load(), -1);
  const ConferenceFault cases[] = {
      // Conference 5 lies beyond the first buffered block of CNAMES.@@@.
      {"main record read", FaultKind::kRead, 1, 30, 5,
       ") Error Reading File C:\\PCB\\CNAMES.@@@ (Read"},
      {"main record seek", FaultKind::kSeek, 1, 25, 5, nullptr},
      // Conference 0 lies in the block read when the file was opened, so
      // the first read is the additional file's.
      {"additional record read", FaultKind::kRead, 1, 30, 0,
       ") Error Reading File C:\\PCB\\CNAMES.ADD (Read"},
  };
  for (const ConferenceFault& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((root_ / "PCB/CALLER").c_str());
    platform::ClearFaults();
    ASSERT_EQ(OpenConferenceFiles(), 0);
    platform::InjectFault(c.kind, c.nth, c.dosError);
    ConferenceRecord record;
    EXPECT_NE(ReadConferenceRecord(c.conference, record), 0);
    CloseConferenceFiles();
    const std::vector<std::string> records = CallerLog();
    if (c.logged == nullptr) {
      EXPECT_TRUE(records.empty());
    } else {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_NE(records[0].find(c.logged), std::string::npos) << records[0];
    }
  }
}

// The record length at the head of the conference data file spaces the
// records; when it cannot be read, no record may be read at a guessed place
// (which would hand over another conference's paths): the open fails, after
// the report.
TEST_F(PcbFaultPaths, UnreadableRecordLengthFailsTheOpen) {
  pcb_.Write(root_.path());
  ASSERT_EQ(Load(), -1);
  ConferenceRecord expected;
  ASSERT_EQ(OpenConferenceFiles(), 0);
  ASSERT_EQ(ReadConferenceRecord(1, expected), 0);
  CloseConferenceFiles();
  ASSERT_EQ(std::string(expected.DirListFile), "C:\\PCB\\DIR1.LST");

  platform::InjectFault(FaultKind::kRead, 1, 30);  // the first read of CNAMES.@@@
  EXPECT_EQ(OpenConferenceFiles(), -1);
  CloseConferenceFiles();
  const std::vector<std::string> records = CallerLog();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find(") Error Reading File C:\\PCB\\CNAMES.@@@ (Read"), std::string::npos);
}

// ---- The caller log itself ------------------------------------------------

// A caller log on a full disk: the report is lost without a second report,
// and the failed call still just fails.
TEST_F(PcbFaultPaths, CallerLogOnFullDiskIsNotReportedAgain) {
  platform::SetEnv("SYSMIG_DRIVE_D", "/dev");
  pcb_.extraLines = {{30, "D:\\FULL"}};
  pcb_.Write(root_.path());
  ASSERT_EQ(Load(), -1);
  EXPECT_EQ(GuardedOpen("C:\\PCB\\MISSING.DAT", kModeReadDenyNone), -1);
  EXPECT_FALSE(PcbState().reportingError);
  EXPECT_EQ(PcbState().dosErrorCode, 2);  // the open's own failure is what the caller sees
  platform::SetEnv("SYSMIG_DRIVE_D", "");
}

}  // namespace
