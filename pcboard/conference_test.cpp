// Conference records: offsets in both files, the bound, short files, the
// record length of the header, and opening and closing.
#include "pcboard/conference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pcboard/pcb_config.h"
#include "pcboard/pcb_file.h"
#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/pcb_fixture.h"

namespace {

using pcbfixture::AdditionalData;
using pcbfixture::ConferenceData;
using pcbfixture::Installation;
using pcbfixture::MainRecord;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;

std::string Bytes(const ConferenceRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Main records whose bytes differ from conference to conference.
std::vector<std::string> Records(int count) {
  std::vector<std::string> records;
  for (int n = 0; n < count; ++n) {
    std::string tag = std::to_string(n);
    records.push_back(MainRecord("C:\\PCB\\DIR" + tag + ".LST", "C:\\PCB\\DLPATH" + tag + ".LST",
                                 static_cast<char>('a' + n)));
  }
  return records;
}

class ConferenceFiles : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetEnv("SYSMIG_DRIVE_C", root_.path().c_str()); }
  void TearDown() override {
    CloseConferenceFiles();
    platform::SetEnv("SYSMIG_DRIVE_C", "");
  }

  // Writes the installation and loads its PCBOARD.DAT.
  void Install(const Installation& installation) {
    installation.Write(root_.path());
    PcbState().pcboardDatPath = "C:\\PCB\\PCBOARD.DAT";
    LoadPcboardDat();
  }

  // Opens the files, reads conference n and closes them. Returns the result.
  int ReadOne(uint16_t n) {
    EXPECT_EQ(OpenConferenceFiles(), 0);
    int result = ReadConferenceRecord(n, record_);
    CloseConferenceFiles();
    return result;
  }

  TempDir root_;
  ConferenceRecord record_;
};

TEST_F(ConferenceFiles, Version150RecordIsMainPlusAdditionalBytes) {
  Installation pcb;
  pcb.highestConference = 2;
  pcb.conferenceData = ConferenceData(Records(3));
  pcb.additionalData = AdditionalData("XYZ");
  Install(pcb);

  ASSERT_EQ(OpenConferenceFiles(), 0);
  EXPECT_TRUE(PcbState().addFileOpen);
  const std::string expected[] = {
      Records(3)[0] + std::string(127, 'X'),  // offset 2 and offset 0
      Records(3)[1] + std::string(127, 'Y'),  // offset 550 and offset 256
      Records(3)[2] + std::string(127, 'Z'),  // offset 1098 and offset 512
  };
  for (int n : {2, 0, 1}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(ReadConferenceRecord(static_cast<uint16_t>(n), record_), 0);
    EXPECT_EQ(Bytes(record_), expected[n]);
  }
  EXPECT_STREQ(record_.DirListFile, "C:\\PCB\\DIR1.LST");
  EXPECT_STREQ(record_.DlPathListFile, "C:\\PCB\\DLPATH1.LST");
}

TEST_F(ConferenceFiles, RecordsBeyondTheBufferedBlockInAnyOrder) {
  Installation pcb;
  pcb.version = "14.5";
  pcb.highestConference = 9;
  pcb.conferenceData = ConferenceData(Records(10));  // 5482 bytes
  Install(pcb);
  ASSERT_EQ(OpenConferenceFiles(), 0);
  for (int n : {9, 0, 5, 4, 8, 1, 1}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(ReadConferenceRecord(static_cast<uint16_t>(n), record_), 0);
    EXPECT_EQ(Bytes(record_), Records(10)[n] + std::string(127, '\0'));
  }
}

TEST_F(ConferenceFiles, NumbersAgainstHighestConferenceAndFileEnd) {
  struct Case {
    int highest;
    uint16_t n;
    int expected;
  } cases[] = {
      {2, 0, 0},       {2, 2, 0},     {2, 3, 1},  // above the bound: nothing read
      {5, 5, -1},                                 // within the bound, beyond the end of the file
      {5, 6, 1},       {2, 65535, 1},             // -1 given by a caller
      {-1, 0, 0},                                 // a negative bound is 65535
      {-1, 65535, -1}, {0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.highest) + " / " + std::to_string(c.n));
    Installation pcb;
    pcb.highestConference = c.highest;
    pcb.conferenceData = ConferenceData(Records(3));
    pcb.additionalData = AdditionalData("XYZ");
    Install(pcb);
    std::memset(&record_, 0x55, sizeof record_);
    EXPECT_EQ(ReadOne(c.n), c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(Bytes(record_), std::string(675, '\0'));
    }
  }
}

TEST_F(ConferenceFiles, Version145NeverUsesTheAdditionalFile) {
  Installation pcb;
  pcb.version = "14.5";
  pcb.highestConference = 1;
  pcb.conferenceData = ConferenceData(Records(2));
  pcb.additionalData = AdditionalData("XY");
  Install(pcb);
  EXPECT_EQ(ReadOne(1), 0);
  EXPECT_FALSE(PcbState().addFileOpen);
  EXPECT_EQ(Bytes(record_), Records(2)[1] + std::string(127, '\0'));
}

TEST_F(ConferenceFiles, MissingAdditionalFileLeavesItsPartZero) {
  Installation pcb;
  pcb.highestConference = 1;
  pcb.conferenceData = ConferenceData(Records(2));
  Install(pcb);
  EXPECT_EQ(ReadOne(1), 0);
  EXPECT_FALSE(PcbState().addFileOpen);
  EXPECT_EQ(Bytes(record_), Records(2)[1] + std::string(127, '\0'));
}

TEST_F(ConferenceFiles, ShortFilesGiveMinusOne) {
  Installation pcb;
  pcb.highestConference = 2;
  // Conference 1 ends 100 bytes into its record.
  pcb.conferenceData = ConferenceData(Records(2)).substr(0, 2 + 548 + 100);
  pcb.additionalData = AdditionalData("XYZ");
  Install(pcb);
  EXPECT_EQ(ReadOne(0), 0);
  EXPECT_EQ(ReadOne(1), -1);

  // The additional file ends in the middle of conference 1's 127 bytes.
  pcb.conferenceData = ConferenceData(Records(3));
  pcb.additionalData = AdditionalData("X") + std::string(100, 'Y');
  Install(pcb);
  EXPECT_EQ(ReadOne(0), 0);
  EXPECT_EQ(ReadOne(1), -1);

  // An empty conference data file.
  platform::testing::WriteHostFile(root_ / "PCB/CNAMES.@@@", "");
  EXPECT_EQ(ReadOne(0), -1);
}

TEST_F(ConferenceFiles, HeaderRecordLengthSpacesTheRecords) {
  struct Case {
    uint16_t headerLength;
    uint16_t stride;
  } cases[] = {
      {548, 548},   {600, 600},  // longer records: only their first 548 bytes are kept
      {2048, 2048}, {100, 548},  // shorter than a record: the standard length
      {0, 548},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerLength);
    std::string data = ConferenceData(Records(3), c.stride);
    data[0] = static_cast<char>(c.headerLength & 0xFF);
    data[1] = static_cast<char>(c.headerLength >> 8);
    Installation pcb;
    pcb.version = "14.5";
    pcb.highestConference = 2;
    pcb.conferenceData = data;
    Install(pcb);
    ASSERT_EQ(ReadOne(2), 0);
    EXPECT_EQ(Bytes(record_), Records(3)[2] + std::string(127, '\0'));
  }
}

TEST_F(ConferenceFiles, MissingConferenceFileIsReportedAndFails) {
  Installation pcb;
  pcb.extraLines = {{30, "C:\\PCB\\CALLER"}};
  Install(pcb);
  EXPECT_EQ(OpenConferenceFiles(), -1);
  CloseConferenceFiles();
  std::string log = ReadHostFile(root_ / "PCB/CALLER");
  EXPECT_NE(log.find("      (C:\\PCB\\CNAMES.@@@) is missing!"), std::string::npos) << log;
}

TEST_F(ConferenceFiles, ClosingTwiceIsHarmlessAndFilesReopen) {
  Installation pcb;
  pcb.highestConference = 1;
  pcb.conferenceData = ConferenceData(Records(2));
  pcb.additionalData = AdditionalData("XY");
  Install(pcb);
  ASSERT_EQ(OpenConferenceFiles(), 0);
  CloseConferenceFiles();
  CloseConferenceFiles();
  EXPECT_EQ(ReadOne(1), 0);
  EXPECT_EQ(Bytes(record_), Records(2)[1] + std::string(127, 'Y'));
}

// ---- A conference data file locked by another program --------------------

// The conference data file held with deny-all sharing, as another program
// would, until a given moment of the simulated clock.
class LockedConferenceFile : public ConferenceFiles {
 protected:
  // Holds the conference data file; it is let go once the program has
  // paused for releaseMs (never for -1).
  void LockUntil(int64_t releaseMs) {
    holder_ = platform::FileOpen("C:\\PCB\\CNAMES.@@@", kModeReadWriteDenyAll);
    ASSERT_GT(holder_, 0);
    platform::SetSimulatedClockListener([this, releaseMs](int64_t elapsed) {
      if (holder_ > 0 && releaseMs >= 0 && elapsed >= releaseMs) Release();
    });
  }
  void Release() {
    platform::FileClose(holder_);
    holder_ = -1;
  }
  void TearDown() override {
    platform::SetSimulatedClockListener({});
    if (holder_ > 0) Release();
    ConferenceFiles::TearDown();
  }

  void InstallWithBusySeconds(int seconds) {
    Installation pcb;
    pcb.highestConference = 1;
    pcb.conferenceData = ConferenceData(Records(2));
    pcb.additionalData = AdditionalData("XY");
    pcb.extraLines = {{30, "C:\\PCB\\CALLER"}, {92, std::to_string(seconds)}};
    Install(pcb);
  }

  platform::testing::SimulatedClockScope clock_;
  int holder_ = -1;
};

// One caller log record: the indented report cut to 62 characters, CR LF.
const std::string kBusyRecord =
    std::string("      (32:10:2:2) Error Opening File C:\\PCB\\CNAMES.@@@ (Sharing violation)")
        .substr(0, 62) +
    "\r\n";

TEST_F(LockedConferenceFile, OpenGivesUpAfterTheBusyPeriodWithOneReport) {
  InstallWithBusySeconds(0);
  LockUntil(-1);
  uint32_t start = platform::BiosTicks();
  EXPECT_EQ(OpenConferenceFiles(), -1);
  // Nine attempts 4 ticks apart, the report's pause and a last second.
  EXPECT_EQ(platform::BiosTicks() - start, 72u);
  EXPECT_EQ(ReadHostFile(root_ / "PCB/CALLER"), kBusyRecord);
}

TEST_F(LockedConferenceFile, OpenWaitsForTheFileWithinTheBusyPeriod) {
  InstallWithBusySeconds(10);
  LockUntil(2500);
  ASSERT_EQ(OpenConferenceFiles(), 0);
  EXPECT_EQ(holder_, -1);
  // Opened at the first attempt after the holder let go, at most a second on.
  EXPECT_GE(clock_.Elapsed(), 2500);
  EXPECT_LT(clock_.Elapsed(), 3500);
  EXPECT_EQ(ReadConferenceRecord(1, record_), 0);
  EXPECT_EQ(Bytes(record_), Records(2)[1] + std::string(127, 'Y'));
  EXPECT_EQ(ReadHostFile(root_ / "PCB/CALLER"), kBusyRecord);
}

}  // namespace
