// Tests of the guarded file layer: raw calls and the handle table, the retry
// policy against a file held by another handle, reports in the caller log,
// error texts and tick timers.
#include "pcboard/pcb_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pcboard/console_fixture.h"
#include "pcboard/pcb_config.h"
#include "pcboard/pcb_console.h"
#include "pcboard/pcb_startup.h"
#include "pcboard/pcb_state.h"
#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace {

using pcbfixture::ExitCalled;
using pcbfixture::ScreenRow;
using pcbfixture::ThrowOnExit;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;

// One caller log record: text padded with spaces to 62, then CR LF.
std::string Record(const std::string& text) {
  // Cutting before padding gives exactly 64 bytes for a text of any length, so a log of n records
  // is n x 64 bytes long.
  std::string record = text.substr(0, 62);
  record.resize(62, ' ');
  return record + "\r\n";
}

// Drive C: is a fresh folder; no caller log until a test names one.
class FileLayerTest : public ::testing::Test {
 protected:
  // PcbState() outlives a test, so whatever a test changes there has to be put back here or it
  // leaks into the next one.
  void SetUp() override {
    // Paths such as C:\DATA.DAT now resolve inside the temporary folder, where Host() reaches the
    // same file from outside the library.
    platform::SetEnv("SYSMIG_DRIVE_C", drive.path().c_str());
    platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
    // Value initialisation also empties the caller log name, which is what keeps reports from
    // being written until UseCallerLog runs.
    PcbState().fileSettings = PcbFileSettings{};
    platform::ClearFaults();
    // A test may leave the library through the ExitCalled exception, so the flag is not relied on
    // to be clear already.
    PcbState().reportingError = false;
    // Turns a program exit into a C++ exception, so a fatal path can be caught and its status
    // checked without ending the test process.
    platform::SetExitInterceptorForTesting(ThrowOnExit);
  }
  // The log is closed while the folder still exists: drive is a member and is destroyed after
  // TearDown has run.
  void TearDown() override {
    CloseCallerLog();
    platform::ClearFaults();
    platform::SetExitInterceptorForTesting(nullptr);
  }
  // Sets the name and nothing more. The file appears with the first record, which lets tests take
  // its absence as proof that nothing was reported.
  void UseCallerLog(const char* name) {
    CopyBounded(PcbState().fileSettings.callerLogFile, name,
                sizeof(PcbState().fileSettings.callerLogFile));
  }
  // Gives the host path of a file in the root of drive C:, to prepare or check its bytes without
  // going through the library.
  std::string Host(const std::string& name) { return drive / name; }

  // Has to be a member, not a local of SetUp: the folder must exist before SetUp reads its path
  // and last until after TearDown.
  platform::testing::TempDir drive;
};

// ------------------------------------------------------------ error texts

TEST(DosErrorTextTest, TableTextsByCode) {
  // The codes sit on both sides of the places where the answer changes, such as 36/37/38, 49/50,
  // 72/73 and 88/89. Code 37 gets the fallback text although 38 to 41 have texts of their own.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "Error 0"},
      {1, "Invalid function number"},
      {2, "File not found"},
      {5, "Access denied"},
      {13, "Invalid data"},
      {14, ""},
      {15, "Invalid drive"},
      {19, "Write protect fault"},
      {21, "Drive not ready"},
      {31, "General failure"},
      {32, "Sharing violation"},
      {36, "Sharing buffer overflow"},
      {37, "unknown error"},
      {38, "Unable to complete file operation"},
      {39, "Possible disk full condition"},
      {40, "Possible read past eof"},
      {41, "Insufficient memory for file operation"},
      {42, ""},
      {49, ""},
      {50, "Network Error"},
      {72, "Network Error"},
      {73, ""},
      {79, ""},
      {80, "File Exists"},
      {81, ""},
      {82, "Cannot make directory entry"},
      {83, "Fail on INT 24h"},
      {84, "Network Error"},
      {88, "Network Error"},
      {89, "unknown error"},
      {1000, "unknown error"},
  };
  for (const auto& c : cases) {
    // DosErrorText takes no argument and reads the code from the shared state, so the code has to
    // be stored before each call.
    PcbState().dosErrorCode = static_cast<int16_t>(c.code);
    EXPECT_STREQ(DosErrorText(), c.text) << "code " << c.code;
  }
}

// ------------------------------------------------------------------ timers

TEST(TickTimerTest, TicksLeftCountsMidnight) {
  // Worked midnight case: now 20 lies 1,572,980 below start 1,573,000, more than 65,536, so a day
  // of 1,573,040 ticks is added. That makes now 1,573,060, and 1,573,100 - 1,573,060 leaves 40. In
  // the 990 case the gap is just 10, so nothing is added and the result, 110, exceeds the 100
  // first set.
  const struct {
    uint32_t start, end, now;
    int32_t left;
  } cases[] = {
      {100, 200, 150, 50},
      {100, 200, 200, 0},
      {100, 200, 250, -50},
      // Now a little below start is not midnight: the clock is trusted.
      {1000, 1100, 990, 110},
      // Midnight passed: the count restarted at 0 after 1,573,040 ticks.
      {1573000, 1573100, 20, 40},
      {1573000, 1573100, 100, -40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TicksLeft(c.start, c.end, c.now), c.left) << c.start << " " << c.end << " " << c.now;
  }
}

TEST(TickTimerTest, WaitTicksWaitsTheTicksGivingTimeAway) {
  platform::testing::SimulatedClockScope clock;
  int pauses = 0;
  // The listener runs whenever the simulated clock moves on, so the count tells how finely the
  // wait is sliced.
  platform::SetSimulatedClockListener([&pauses](int64_t) { ++pauses; });
  // Timer 5 is neither of the two timers the library names for its own waits (3 and 4), so it can
  // run alongside WaitTicks as an independent check.
  SetTimer(5, 9);
  EXPECT_EQ(TimeLeft(5), 9);
  uint32_t start = platform::BiosTicks();
  WaitTicks(9);  // about half a second
  EXPECT_EQ(platform::BiosTicks() - start, 9u);
  EXPECT_EQ(TimeLeft(5), 0);
  // Given away in time slices of a millisecond: 9 ticks are 495 ms.
  EXPECT_EQ(clock.Elapsed(), 495);
  // 9 / 18.2 s is 494.5 ms, reached in whole milliseconds at 495. As many pauses as milliseconds
  // means that no slice was longer than one.
  EXPECT_EQ(pauses, 495);
  // A wait of zero ticks must return without giving away even one slice, so the elapsed time stays
  // as it was.
  WaitTicks(0);
  EXPECT_EQ(clock.Elapsed(), 495);
}

TEST(FileAttributeTest, FileAttributeIsTheExistenceTest) {
  platform::testing::TempDir dir;
  WriteHostFile(dir / "FILE.DAT", "x");
  // Writing a file below SUB is what creates the directory tested further down.
  WriteHostFile(dir / "SUB/INNER", "x");
  // 0x20 is the DOS archive bit of an ordinary file and 0x10 the directory bit, so a caller can
  // tell the two apart as well as test for existence.
  EXPECT_EQ(FileAttribute((dir / "FILE.DAT").c_str()), 0x20);
  // Names match without regard to case, as on DOS, even where the host's own file system
  // distinguishes case.
  EXPECT_EQ(FileAttribute((dir / "file.dat").c_str()), 0x20);
  EXPECT_EQ(FileAttribute((dir / "SUB").c_str()), 0x10);
  EXPECT_EQ(FileAttribute((dir / "MISSING").c_str()), 0xFF);
  EXPECT_EQ(FileAttribute(""), 0xFF);
}

// --------------------------------------------------------------- raw level

TEST_F(FileLayerTest, RawCallsTrackHandleNames) {
  WriteHostFile(Host("DATA.DAT"), "0123456789");
  int handle = DosOpen("C:\\DATA.DAT", kModeReadDenyNone);
  // Stops the test on failure, because the handle is used as an index into handleNames below and
  // -1 would read outside the table.
  ASSERT_GT(handle, 0);
  EXPECT_EQ(PcbState().dosErrorCode, 0);
  EXPECT_EQ(PcbState().maxHandle, handle);
  EXPECT_STREQ(PcbState().handleNames[handle], "C:\\DATA.DAT");

  int copy = DosDup(handle);
  ASSERT_GT(copy, 0);
  // maxHandle moves on with the duplicate too, not just with handles that come from an open.
  EXPECT_EQ(PcbState().maxHandle, copy);
  EXPECT_STREQ(PcbState().handleNames[copy], "C:\\DATA.DAT");

  EXPECT_EQ(DosClose(copy), 0);
  // Closing the copy clears its own entry alone. The original handle stays open, as the reads that
  // follow show.
  EXPECT_STREQ(PcbState().handleNames[copy], "");
  char bytes[4];
  EXPECT_EQ(DosRead(handle, bytes, 4), 4);
  // Seeking to offset 0 from the end returns the file length, here 10. The next seek to 8 leaves
  // two bytes, so the read of four comes back with 2.
  EXPECT_EQ(DosSeek(handle, 0, 2), 10);
  EXPECT_EQ(DosSeek(handle, 8, 0), 8);
  // A short read at the end is not a failure, only marked.
  EXPECT_EQ(DosRead(handle, bytes, 4), 2);
  EXPECT_EQ(PcbState().dosErrorCode, kErrorShortRead);
  // Action 3 is not one of the transient actions, so a short read can never set off the retry
  // loop.
  EXPECT_EQ(PcbState().dosErrorAction, 3);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(FileLayerTest, DosCloseLeavesHandlesItDoesNotOwn) {
  WriteHostFile(Host("DATA.DAT"), "abc");
  // Opened through the platform layer and not by DosOpen, so the library has no record of the
  // handle and DosClose must not touch it.
  int handle = platform::FileOpen("C:\\DATA.DAT", kModeReadDenyNone);
  ASSERT_GT(handle, 0);
  // Leaving a foreign handle alone counts as success, so a caller cannot tell from the 0 that the
  // file was closed.
  EXPECT_EQ(DosClose(handle), 0);
  char bytes[3];
  EXPECT_EQ(platform::FileRead(handle, bytes, 3), 3);  // still open
  platform::FileClose(handle);
}

TEST_F(FileLayerTest, DosCreateTruncatesAndOpensWithMode) {
  WriteHostFile(Host("OUT.DAT"), "old contents");
  int handle = DosCreate("C:\\OUT.DAT", kModeReadWriteDenyNone, 0);
  ASSERT_GT(handle, 0);
  EXPECT_STREQ(PcbState().handleNames[handle], "C:\\OUT.DAT");
  EXPECT_EQ(DosWrite(handle, "new", 3), 3);
  EXPECT_EQ(DosCommit(handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  // The new text is shorter than the old on purpose: without truncation the file would read "new
  // contents".
  EXPECT_EQ(ReadHostFile(Host("OUT.DAT")), "new");
}

TEST_F(FileLayerTest, MediumFailureComesBackAsFailOnCriticalError) {
  platform::InjectFault(platform::FaultKind::kOpen, 1, 21);  // drive not ready
  EXPECT_EQ(DosOpen("C:\\DATA.DAT", kModeReadDenyNone), -1);
  EXPECT_EQ(PcbState().dosErrorCode, kErrorFailOnInt24);
  // The raw level keeps the cause apart from the error code: 21 is stored as critical error 2,
  // because 19 + 2 = 21. The guarded calls put the two together again, so there the same fault
  // shows up as 21.
  EXPECT_EQ(PcbState().criticalErrorCode, 2);
  EXPECT_EQ(PcbState().criticalErrorAction, 4);
}

// ------------------------------------------------------ reports and retries

TEST_F(FileLayerTest, MissingFileIsReportedAtOnceIntoTheCallerLog) {
  UseCallerLog("C:\\CALLER");
  platform::testing::SimulatedClockScope clock;
  EXPECT_EQ(GuardedOpen("C:\\MISSING.DAT", kModeReadDenyNone), -1);
  // "File not found" does not count as transient, so the policy gives up after the first attempt
  // and no simulated time passes.
  EXPECT_EQ(clock.Elapsed(), 0);  // no retry wait
  // The error of the open survives the report (the log's own open succeeded).
  EXPECT_EQ(PcbState().dosErrorCode, 2);
  std::string log = ReadHostFile(Host("CALLER"));
  ASSERT_EQ(log.size(), 64u);
  // The widths add up to one record: 6 spaces of indent, 28 characters of message and 28 of
  // padding make 62, and CR LF makes 64.
  EXPECT_EQ(log, "      (C:\\MISSING.DAT) is missing!" + std::string(28, ' ') + "\r\n");
}

TEST_F(FileLayerTest, WithoutCallerLogNothingIsWritten) {
  EXPECT_EQ(GuardedOpen("C:\\MISSING.DAT", kModeReadDenyNone), -1);
  // The error is recorded whether or not there is a log to report it to, so callers can rely on it
  // in both setups.
  EXPECT_EQ(PcbState().dosErrorCode, 2);
  EXPECT_FALSE(platform::testing::HostPathExists(Host("CALLER")));
  EXPECT_FALSE(platform::PathExists("C:\\MISSING.DAT"));
}

TEST_F(FileLayerTest, ReportsOfNonRetriedFailures) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("DATA.DAT"), "0123456789");
  // Codes 19-31 are media failures; the host gives no retry for them.
  platform::InjectFault(platform::FaultKind::kOpen, 1, 21);
  EXPECT_EQ(GuardedOpen("C:\\DATA.DAT", kModeReadDenyNone), -1);
  EXPECT_EQ(PcbState().dosErrorCode, 21);
  // This open of the same file succeeds, which shows that the injected fault is used up by the one
  // call it hit.
  int handle = DosOpen("C:\\DATA.DAT", kModeReadWriteDenyNone);
  ASSERT_GT(handle, 0);
  platform::InjectFault(platform::FaultKind::kWrite, 1, 19);
  // GuardedWrite gets no path. The file name in the report comes from the entry that DosOpen
  // stored for the handle.
  EXPECT_EQ(GuardedWrite(handle, "x", 1), -1);
  // Code 5 is an ordinary DOS error, not one of the media codes 19 to 31, so it does not take the
  // detour through code 83.
  platform::InjectFault(platform::FaultKind::kRead, 1, 5);
  char bytes[4];
  EXPECT_EQ(GuardedRead(handle, bytes, 4), -1);
  DosClose(handle);
  // The last number in the brackets is the action. It is 4, 4 and 3 here, none of them transient,
  // so each failure gives one record at once.
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (21:13:1:4) Error Opening File C:\\DATA.DAT (Drive not ready)") +
                Record("      (19:11:2:4) Error Writing File C:\\DATA.DAT (Write protect fault)") +
                Record("      (5:3:1:3) Error Reading File C:\\DATA.DAT (Access denied)"));
}

TEST_F(FileLayerTest, CreateInMissingDirectoryIsPathNotFound) {
  UseCallerLog("C:\\CALLER");
  // A failed create is reported with the same operation text as a failed open, "Opening File".
  EXPECT_EQ(GuardedCreate("C:\\NODIR\\OUT.DAT", kModeReadWriteDenyNone, 0), -1);
  EXPECT_EQ(PcbState().dosErrorCode, 3);
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (3:8:2:3) Error Opening File C:\\NODIR\\OUT.DAT (Path not found)"));
}

TEST_F(FileLayerTest, ShortReadIsSuccessWithoutReport) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("DATA.DAT"), "0123456789");
  int handle = GuardedOpen("C:\\DATA.DAT", kModeReadDenyNone);
  ASSERT_GT(handle, 0);
  char bytes[100];
  EXPECT_EQ(GuardedRead(handle, bytes, sizeof(bytes)), 10);
  // The error code is set although the read succeeded, so callers have to judge by the returned
  // count. At end of file that count is 0, and -1 stays reserved for a real failure.
  EXPECT_EQ(PcbState().dosErrorCode, kErrorShortRead);
  EXPECT_EQ(GuardedRead(handle, bytes, sizeof(bytes)), 0);
  DosClose(handle);
  EXPECT_FALSE(platform::testing::HostPathExists(Host("CALLER")));
}

TEST_F(FileLayerTest, ShortWriteIsDiskFull) {
  // Linux offers this device, on which a write fails for lack of space. Hosts without it skip the
  // test.
  if (!platform::testing::HostPathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  UseCallerLog("C:\\CALLER");
  int handle = GuardedOpen("/dev/full", platform::kAccessWrite | platform::kShareDenyNone);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(GuardedWrite(handle, "0123456789", 10), -1);
  EXPECT_EQ(PcbState().dosErrorCode, kErrorShortWrite);
  DosClose(handle);
  // Code 39 is the library's own, not one DOS returned, so class and locus are 0. Action 3 keeps a
  // full disk from being retried.
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (39:0:0:3) Error Writing File /dev/full (Possible disk full condition)"));
}

TEST_F(FileLayerTest, UnownedHandleFailureIsNeverRetried) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("DATA.DAT"), "0123456789");
  int handle = platform::FileOpen("C:\\DATA.DAT", kModeReadDenyNone);
  ASSERT_GT(handle, 0);
  // A sharing violation would be retried, but there is no path to name.
  platform::InjectFault(platform::FaultKind::kRead, 1, 32);
  platform::testing::SimulatedClockScope clock;
  char bytes[4];
  EXPECT_EQ(GuardedRead(handle, bytes, 4), -1);
  EXPECT_EQ(clock.Elapsed(), 0);
  platform::FileClose(handle);
  // Action 8 replaces the 2 that a sharing violation carries on a handle the library owns, which
  // is what stops the retry. The two spaces after "File" are where the path would stand.
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (32:10:2:8) Error Reading File  (Sharing violation)"));
}

TEST_F(FileLayerTest, TransientFailureIsRetriedUntilItClears) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("DATA.DAT"), "0123456789");
  int handle = DosOpen("C:\\DATA.DAT", kModeReadDenyNone);
  ASSERT_GT(handle, 0);
  platform::InjectFault(platform::FaultKind::kRead, 1, 33);  // one lock violation
  char bytes[4];
  EXPECT_EQ(GuardedRead(handle, bytes, 4), 4);
  // Reading from the first byte shows that the failed attempt did not move the file position, so
  // repeating the read loses no data.
  EXPECT_EQ(std::string(bytes, 4), "0123");
  DosClose(handle);
  // Retried quietly: the report comes only after the eighth failure.
  EXPECT_FALSE(platform::testing::HostPathExists(Host("CALLER")));
}

TEST_F(FileLayerTest, TransientIsWhatDosSuggestsToRetry) {
  // The border lies between 2 and 3: action 0 counts as transient just like 1 and 2.
  const struct {
    uint8_t action;
    bool transient;
  } cases[] = {
      {0, true}, {1, true}, {2, true}, {3, false}, {4, false}, {kActionNoRetry, false},
  };
  for (const auto& c : cases) {
    PcbState().dosErrorAction = c.action;
    EXPECT_EQ(IsTransientFailure(), c.transient) << int{c.action};
  }
}

TEST_F(FileLayerTest, CriticalErrorIsRetriedOnlyWhenAllowed) {
  UseCallerLog("C:\\CALLER");
  CriticalErrorHandler(2, true);
  // Code 83 tells the policy to look at the recorded critical error. It then replaces the code by
  // 19 + 2 = 21 and, since a retry is allowed, sets action 2 and answers with attempt 0 + 1.
  PcbState().dosErrorCode = kErrorFailOnInt24;
  EXPECT_EQ(RetryFileOperation(0, "A:\\FILE", "Reading"), 1);
  EXPECT_EQ(PcbState().dosErrorCode, 21);
  EXPECT_EQ(PcbState().dosErrorAction, 2);

  CriticalErrorHandler(0, false);
  PcbState().dosErrorCode = kErrorFailOnInt24;
  // The handler is given just a code and the retry permission, so class and locus are set by hand
  // to make the report line predictable.
  PcbState().dosErrorClass = 11;
  PcbState().dosErrorLocus = 2;
  // With no retry allowed the action becomes 4, so the policy reports on the first failure and
  // answers -1. Critical error 0 gives code 19 + 0.
  EXPECT_EQ(RetryFileOperation(0, "A:\\FILE", "Writing"), -1);
  EXPECT_EQ(PcbState().dosErrorCode, 19);
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (19:11:2:4) Error Writing File A:\\FILE (Write protect fault)"));
}

TEST_F(FileLayerTest, BusyFileGivesUpAfterNinthAttemptWithOneReport) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("BUSY.DAT"), "data");
  // Deny-all sharing makes any further open fail with code 32 until this handle is closed, even
  // within the same process.
  int holder = platform::FileOpen("C:\\BUSY.DAT", kModeReadWriteDenyAll);
  ASSERT_GT(holder, 0);
  // A period of zero is already over when the policy first checks it, which leaves the shortest
  // path through the retries.
  PcbState().fileSettings.busyFileSeconds = 0;
  platform::testing::SimulatedClockScope clock;
  uint32_t start = platform::BiosTicks();
  EXPECT_EQ(GuardedOpen("C:\\BUSY.DAT", kModeReadDenyNone), -1);
  // Nine attempts 4 ticks apart, a one-second pause at the report and one
  // more second before giving up: 9 x 4 + 18 + 18 = 72 ticks.
  EXPECT_EQ(platform::BiosTicks() - start, 72u);
  EXPECT_EQ(PcbState().dosErrorCode, 32);
  platform::FileClose(holder);
  // A single record for all the failed attempts: those after the report stay silent, so a busy
  // file cannot flood the log.
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (32:10:2:2) Error Opening File C:\\BUSY.DAT (Sharing violation)"));
}

TEST_F(FileLayerTest, BusyFileOpensOnceItIsReleasedWithinThePeriod) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("BUSY.DAT"), "data");
  int holder = platform::FileOpen("C:\\BUSY.DAT", kModeReadWriteDenyAll);
  ASSERT_GT(holder, 0);
  PcbState().fileSettings.busyFileSeconds = 10;
  platform::testing::SimulatedClockScope clock;
  // The other program lets go of the file three seconds on.
  int64_t released = -1;
  // The release has to happen from inside GuardedOpen, which does not return until the file is
  // free. The listener runs while the retry loop waits, and the test on released makes sure the
  // handle is closed just once.
  platform::SetSimulatedClockListener([&](int64_t elapsed) {
    if (released < 0 && elapsed >= 3000) {
      platform::FileClose(holder);
      released = elapsed;
    }
  });
  int handle = GuardedOpen("C:\\BUSY.DAT", kModeReadDenyNone);
  EXPECT_GT(handle, 0);
  ASSERT_GE(released, 3000);
  // Retried once a second after the report, so it opens within the second
  // after the release.
  EXPECT_GE(clock.Elapsed(), released);
  EXPECT_LE(clock.Elapsed(), released + 1000);
  DosClose(handle);
  // The report stays in the log although the open succeeded in the end, so a record there does not
  // prove that the operation was lost.
  EXPECT_EQ(ReadHostFile(Host("CALLER")),
            Record("      (32:10:2:2) Error Opening File C:\\BUSY.DAT (Sharing violation)"));
}

TEST_F(FileLayerTest, BusyFileIsRetriedForTheWholeBusyPeriod) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("BUSY.DAT"), "data");
  int holder = platform::FileOpen("C:\\BUSY.DAT", kModeReadWriteDenyAll);
  ASSERT_GT(holder, 0);
  // Three seconds are about 54 ticks and allow one further attempt: 72 + 22 = 94. Five seconds are
  // about 91 ticks and allow three: 72 + 3 x 22 = 138. Two seconds, about 36 ticks, have run out
  // by tick 72, so they cost no more than zero.
  const struct {
    uint8_t seconds;
    uint32_t ticks;  // until the open gives up
  } cases[] = {
      // Nine waits of 4 ticks, the report's 18 and one of 18: 72 ticks; the
      // period (seconds x 18.2 ticks) starts at the report, and while it
      // lasts each further attempt costs 4 + 18 ticks.
      {0, 72},
      {2, 72},
      {3, 94},
      {5, 138},
  };
  for (const auto& c : cases) {
    PcbState().fileSettings.busyFileSeconds = c.seconds;
    // A new scope for each case, so every total starts from its own tick count while the holder
    // keeps the file locked throughout.
    platform::testing::SimulatedClockScope clock;
    uint32_t start = platform::BiosTicks();
    EXPECT_EQ(GuardedOpen("C:\\BUSY.DAT", kModeReadDenyNone), -1);
    EXPECT_EQ(platform::BiosTicks() - start, c.ticks) << int{c.seconds};
  }
  platform::FileClose(holder);
}

TEST_F(FileLayerTest, TooManyOpenFilesLogsMaxHandleAndEnds) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("DATA.DAT"), "x");
  // Opened first to have a known handle, a lower bound for the MaxHandle figure checked at the
  // end.
  int handle = DosOpen("C:\\DATA.DAT", kModeReadDenyNone);
  ASSERT_GT(handle, 0);
  platform::InjectFault(platform::FaultKind::kOpen, 1, 4);
  try {
    GuardedOpen("C:\\OTHER.DAT", kModeReadDenyNone);
    // Reached only if GuardedOpen returns. Running out of handles has to end the program instead
    // of coming back as -1.
    FAIL() << "the program went on";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.status, 99);
  }
  DosClose(handle);
  std::string log = ReadHostFile(Host("CALLER"));
  // Two records: the usual error report, then the line with the highest handle.
  ASSERT_EQ(log.size(), 128u);
  EXPECT_EQ(log.substr(0, 64),
            Record("      (4:1:1:4) Error Opening File C:\\OTHER.DAT (Too many open files)"));
  // The last handle handed out, by then the caller log's own.
  EXPECT_EQ(log.substr(64, 18), "      MaxHandle = ");
  // The number starts at 64 + 18 = 82, and stoi stops at the padding spaces behind it.
  EXPECT_GE(std::stoi(log.substr(82)), handle);
}

// -------------------------------------------------------------- caller log

TEST_F(FileLayerTest, CallerLogRecordsAreCutAndPadded) {
  UseCallerLog("C:\\CALLER");
  std::string longText(70, 'x');
  WriteCallerLog(longText.c_str(), false);
  // The indent counts towards the 62 characters, so 56 of the 70 are kept here against 62 without
  // it.
  WriteCallerLog(longText.c_str(), true);
  WriteCallerLog("", false);
  EXPECT_EQ(ReadHostFile(Host("CALLER")), std::string(62, 'x') + "\r\n" + std::string(6, ' ') +
                                              std::string(56, 'x') + "\r\n" + std::string(62, ' ') +
                                              "\r\n");
}

TEST_F(FileLayerTest, CallerLogPartialRecordIsOverwritten) {
  UseCallerLog("C:\\CALLER");
  std::string existing = Record("first") + Record("second") + "partial";
  // 64 + 64 + 7 bytes. The next record goes to the last whole multiple of 64, which is 128, so the
  // seven stray bytes are overwritten.
  ASSERT_EQ(existing.size(), 135u);
  WriteHostFile(Host("CALLER"), existing);
  WriteCallerLog("third", false);
  EXPECT_EQ(ReadHostFile(Host("CALLER")), Record("first") + Record("second") + Record("third"));

  // Only the length matters, not the contents: 130 rounds down to 128, the first 128 bytes are
  // kept and the last two are replaced.
  WriteHostFile(Host("CALLER"), std::string(130, 'a'));
  WriteCallerLog("next", false);
  std::string log = ReadHostFile(Host("CALLER"));
  ASSERT_EQ(log.size(), 192u);
  EXPECT_EQ(log.substr(0, 128), std::string(128, 'a'));
  EXPECT_EQ(log.substr(128), Record("next"));
}

TEST_F(FileLayerTest, CallerLogNameAndFlushVariants) {
  // The node number is appended, without leading zeros, when the network flag is set. The first
  // case has node 3 without the flag and must keep the plain name.
  const struct {
    bool network;
    int node;
    bool flush;
    const char* file;
  } cases[] = {
      {false, 3, false, "CALLER"},
      {true, 3, false, "CALLER3"},
      {true, 12, true, "CALLER12"},
      {false, 0, true, "CALLER"},
  };
  for (const auto& c : cases) {
    UseCallerLog("C:\\CALLER");
    PcbState().fileSettings.networkNode = c.network;
    PcbState().fileSettings.nodeNumber = static_cast<int16_t>(c.node);
    PcbState().fileSettings.callerLogFlush = c.flush;
    WriteCallerLog("entry", false);
    EXPECT_EQ(ReadHostFile(Host(c.file)), Record("entry")) << c.file;
    // The log is closed again after each record.
    EXPECT_EQ(platform::FileDelete((std::string("C:\\") + c.file).c_str()), 0);
  }
}

TEST_F(FileLayerTest, CallerLogThatCannotBeCreatedIsFatal) {
  UseCallerLog("C:\\NODIR\\CALLER");
  try {
    WriteCallerLog("entry", false);
    FAIL() << "the program went on";
  } catch (const ExitCalled& exit) {
    EXPECT_EQ(exit.status, 99);
  }
  // The message goes to the screen because the log, the usual place for reports, is the very thing
  // that failed.
  EXPECT_EQ(ScreenRow(0), "Can't create caller log: [C:\\NODIR\\CALLER]");
  EXPECT_EQ(ScreenRow(1), "Exiting to DOS!");
}

TEST_F(FileLayerTest, ExistingCallerLogThatCannotBeOpenedIsKept) {
  UseCallerLog("C:\\CALLER");
  WriteHostFile(Host("CALLER"), Record("old"));
  // The file exists but refuses to open. Falling back to creating it would truncate it and lose
  // the old records, so the program has to end instead.
  platform::InjectFault(platform::FaultKind::kOpen, 1, 5);
  EXPECT_THROW(WriteCallerLog("entry", false), ExitCalled);
  EXPECT_EQ(ReadHostFile(Host("CALLER")), Record("old"));
}

}  // namespace
