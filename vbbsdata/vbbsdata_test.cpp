// The common layer: set-up, guarded open/read/write/seek, the error line and
// exit status, the system paths and the main configuration.
#include "vbbsdata/vbbsdata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"

namespace {

using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
using vbbsfixture::CatchExit;
using vbbsfixture::ExitResult;

// Tests of this fixture work on an installation whose main directory is V:\VBBS, as the expected
// error lines show. Calls that may end the program run inside CatchExit, which hands back whether
// they exited, the exit status and the captured text, so one test can go through several failures.
// The exact error text is compared, blanks included, because it is the one report a caller of the
// library gets.
class VBBSAccessTest : public vbbsfixture::VBBSTest {
 protected:
  // Writes a file of the main directory and returns its DOS path.
  std::string MainFile(const std::string& name, const std::string& bytes) {
    vbbsfixture::WriteMainFile(vbbs, name, bytes);
    // The name is joined by a backslash, so "TEN.DAT" gives "V:\VBBS\TEN.DAT", the same spelling
    // the error lines must repeat.
    return vbbs.mainDir + "\\" + name;
  }
};

// --- SetVBBSMainDir and the system paths ---

TEST_F(VBBSAccessTest, MainDirLoadsAndKeepsTheSystemPaths) {
  // The first path ends in a backslash and the second does not; both must come back exactly as
  // stored, since reading the record neither adds nor strips one.
  vbbsfixture::WriteSysPaths(vbbs, "C:\\VBBS\\DATA\\", "D:\\FILES");
  EXPECT_EQ(SetVBBSMainDir(vbbs.mainDir.c_str()), 0);
  // The record is stored: a changed file is not read again.
  vbbsfixture::WriteSysPaths(vbbs, "X:\\OTHER", "Y:\\OTHER");
  const VBBSPaths* paths = GetVBBSPaths();
  EXPECT_EQ(VBBSFieldText(paths->dataPath), "C:\\VBBS\\DATA\\");
  EXPECT_EQ(VBBSFieldText(paths->databasePath), "D:\\FILES");

  // A second main directory reads its own SYSPATHS.CFG.
  vbbsfixture::VBBSInstall other('W');
  vbbsfixture::MapDrive(other);
  vbbsfixture::WriteSysPaths(other, "W:\\U", "W:\\D");
  // Calling set-up again replaces the stored record. Without that, the paths of the first
  // directory would still be returned here.
  SetVBBSMainDir(other.mainDir.c_str());
  EXPECT_EQ(VBBSFieldText(GetVBBSPaths()->databasePath), "W:\\D");
}

// The record is 360 bytes. A file of 360 or 400 bytes gives the same paths, and one of 0 bytes
// counts as end of file and not as a short read, so it leaves an all-zero record.
TEST_F(VBBSAccessTest, SysPathsFileSizes) {
  VBBSPaths record = vbbsfixture::MakePaths("V:\\DATA", "V:\\DB");
  std::string whole = vbbsfixture::Bytes(record);
  struct Case {
    const char* what;
    std::string bytes;
    std::string dataPath;
    std::string databasePath;
  } cases[] = {
      {"exactly one record", whole, "V:\\DATA", "V:\\DB"},
      {"bytes after the record are ignored", whole + std::string(40, 'Z'), "V:\\DATA", "V:\\DB"},
      {"an empty file gives empty paths", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vbbsfixture::WriteMainFile(vbbs, "SYSPATHS.CFG", c.bytes);
    ExitResult result = CatchExit([&] { SetVBBSMainDir(vbbs.mainDir.c_str()); });
    // An unexpected exit must stop the test here, because the paths looked at next would not be
    // those of this case.
    ASSERT_FALSE(result.exited) << result.out;
    const VBBSPaths* paths = GetVBBSPaths();
    EXPECT_EQ(VBBSFieldText(paths->dataPath), c.dataPath);
    EXPECT_EQ(VBBSFieldText(paths->databasePath), c.databasePath);
    if (c.bytes.empty()) {
      // Comparing all the bytes is stricter than the two field checks above: a field with a NUL in
      // front and leftover bytes behind it would also read as empty text.
      EXPECT_EQ(vbbsfixture::Bytes(*paths), std::string(sizeof(VBBSPaths), '\0'));
    }
  }
}

TEST_F(VBBSAccessTest, SysPathsFailures) {
  // A short file ends the program naming the file it read.
  vbbsfixture::WriteMainFile(vbbs, "SYSPATHS.CFG", std::string(100, 'x'));
  // 100 bytes are more than none and fewer than 360, so this is a short read. The status is the
  // low 8 bits of -99: 256 - 99 = 157.
  ExitResult shortFile = CatchExit([&] { SetVBBSMainDir(vbbs.mainDir.c_str()); });
  EXPECT_TRUE(shortFile.exited);
  EXPECT_EQ(shortFile.status, 157);
  EXPECT_EQ(shortFile.out, "\n *** Error -99, Reading from: V:\\VBBS\\SYSPATHS.CFG   *** \n");

  // A missing file: the system's reason on the error output, the path on
  // the error line.
  platform::FileDelete((vbbs.mainDir + "\\SYSPATHS.CFG").c_str());
  vbbsfixture::ExpectOpenFailure(CatchExit([&] { SetVBBSMainDir(vbbs.mainDir.c_str()); }),
                                 "V:\\VBBS\\SYSPATHS.CFG");
}

// The longest path accepted is 63 characters: 3 for the drive, 47 for the name and 13 for
// "\SYSPATHS.CFG". A name of 48 makes 64 and is refused before any file is opened, with status 256
// - 11 = 245.
TEST_F(VBBSAccessTest, PathsOfSixtyFourCharactersAreRefused) {
  // "V:\" + name + "\SYSPATHS.CFG" is 63 characters for a name of 47.
  for (std::size_t length : {47u, 48u, 120u}) {
    SCOPED_TRACE(length);
    std::string mainDir = "V:\\" + std::string(length, 'M');
    // The "../" leaves the VBBS directory, so the long directory lies in the root of the drive.
    // The file is written for the refused lengths too, which shows that the length and not a
    // missing file causes the error.
    vbbsfixture::WriteMainFile(vbbs, "../" + std::string(length, 'M') + "/SYSPATHS.CFG",
                               vbbsfixture::Bytes(vbbsfixture::MakePaths("D", "B")));
    ExitResult result = CatchExit([&] { SetVBBSMainDir(mainDir.c_str()); });
    if (length == 47) {
      EXPECT_FALSE(result.exited) << result.out;
      EXPECT_EQ(VBBSFieldText(GetVBBSPaths()->databasePath), "B");
    } else {
      EXPECT_EQ(result.status, 245);
      EXPECT_EQ(result.out, "\n *** Error -11, Bad filename or path in GetVBBSPaths  *** \n");
    }
  }
}

// --- The guarded file operations ---

TEST_F(VBBSAccessTest, ReadReturnsCountOrZeroAtTheEnd) {
  std::string path = MainFile("TEN.DAT", "0123456789");
  int16_t handle = OpenVBBSFile(path.c_str(), kVBBSReadOnly);
  char buffer[8] = {};
  // Two reads of 5 use up the 10 bytes exactly, so the third starts at the end and returns 0. Had
  // a read found some bytes but fewer than asked for, it would have ended the program.
  EXPECT_EQ(ReadVBBSFile(handle, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "01234");
  EXPECT_EQ(ReadVBBSFile(handle, buffer, 5), 5);
  EXPECT_EQ(ReadVBBSFile(handle, buffer, 5), 0);  // end of file is no error
  CloseVBBSDb(0);
}

// The library remembers one path, that of the file opened last. An operation on an older handle
// still fails with the same code, but its line says "Unknown" instead of naming the wrong file.
TEST_F(VBBSAccessTest, FailuresNameTheLastOpenedFileOnly) {
  std::string first = MainFile("FIRST.DAT", "0123456789");
  std::string second = MainFile("SECOND.DAT", "abc");
  char buffer[16];
  struct Case {
    const char* what;
    // The handles are passed in because the loop opens both files anew for each case; a case uses
    // one of them and leaves the other unnamed.
    std::function<void(int16_t firstHandle, int16_t secondHandle)> call;
    int status;
    std::string out;
  } cases[] = {
      {"short read of the last opened file",
       [&](int16_t, int16_t h) { ReadVBBSFile(h, buffer, 4); }, 157,
       "\n *** Error -99, Reading from: V:\\VBBS\\SECOND.DAT   *** \n"},
      {"short read of another file", [&](int16_t h, int16_t) { ReadVBBSFile(h, buffer, 11); }, 157,
       "\n *** Error -99, Reading File: Unknown   *** \n"},
      {"write to a read-only file", [&](int16_t, int16_t h) { WriteVBBSFile(h, "x", 1); }, 157,
       "\n *** Error -99, Writing to: V:\\VBBS\\SECOND.DAT  *** \n"},
      {"write to another file", [&](int16_t h, int16_t) { WriteVBBSFile(h, "x", 1); }, 157,
       "\n *** Error -99, Writing to: Unknown  *** \n"},
      {"seek before the start", [&](int16_t, int16_t h) { SeekVBBSFile(h, -5, 0); }, 159,
       "\n *** Error -97, Seeking record in: V:\\VBBS\\SECOND.DAT  *** \n"},
      {"seek in another file", [&](int16_t h, int16_t) { SeekVBBSFile(h, -5, 0); }, 159,
       "\n *** Error -97, Seeking record in: Unknown  *** \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int16_t firstHandle = OpenVBBSFile(first.c_str(), kVBBSReadOnly);
    // The order of the two opens matters: the second file has to be opened last to be the one that
    // is named. It holds 3 bytes, so asking for 4 is short, just as 11 is for the 10 bytes of the
    // first.
    int16_t secondHandle = OpenVBBSFile(second.c_str(), kVBBSReadOnly);
    ExitResult result = CatchExit([&] { c.call(firstHandle, secondHandle); });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // The platform call closes this handle without touching the library's current handle, which
    // CloseVBBSDb would clear.
    platform::FileClose(firstHandle);
  }
}

TEST_F(VBBSAccessTest, ALongPathOpenedDirectlyIsNamedWhole) {
  // The path comes to 78 characters, 8 for "V:\VBBS\" and 70 for the name. The limit of 63 holds
  // for paths the library builds itself, not for one handed to OpenVBBSFile, and the error line
  // must not cut it.
  std::string name(70, 'L');
  std::string path = MainFile(name, "abc");
  int16_t handle = OpenVBBSFile(path.c_str(), kVBBSReadOnly);
  char buffer[8];
  ExitResult result = CatchExit([&] { ReadVBBSFile(handle, buffer, 8); });
  EXPECT_EQ(result.out, "\n *** Error -99, Reading from: V:\\VBBS\\" + name + "   *** \n");
}

TEST_F(VBBSAccessTest, AClosedHandleIsNoLongerNamed) {
  std::string path = MainFile("ONE.DAT", "0123456789");
  int16_t handle = OpenVBBSFile(path.c_str(), kVBBSReadOnly);
  CloseVBBSDb(0);
  char buffer[4];
  // The file has 10 bytes, so a read of 4 would succeed on an open handle; the failure comes from
  // the closed handle alone. Closing also drops the remembered path, hence "Unknown".
  ExitResult result = CatchExit([&] { ReadVBBSFile(handle, buffer, 4); });
  EXPECT_EQ(result.out, "\n *** Error -99, Reading File: Unknown   *** \n");
}

TEST_F(VBBSAccessTest, OpenModes) {
  std::string path = MainFile("MODES.DAT", "abcdef");
  int16_t handle = OpenVBBSFile(path.c_str(), kVBBSReadWrite);
  // Read-write mode starts at the beginning and keeps the contents: "XY" replaces "ab", the
  // position is then 2, and the next read gets "cdef".
  EXPECT_EQ(WriteVBBSFile(handle, "XY", 2), 2);
  char buffer[4] = {};
  EXPECT_EQ(ReadVBBSFile(handle, buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  CloseVBBSDb(handle);
  handle = OpenVBBSFile(path.c_str(), kVBBSAppend);
  // Append mode writes behind the existing 6 bytes, so the file ends up as "XYcdef12".
  EXPECT_EQ(WriteVBBSFile(handle, "12", 2), 2);
  CloseVBBSDb(handle);
  EXPECT_EQ(ReadHostFile(vbbs.MainFile("MODES.DAT")), "XYcdef12");

  // No mode creates a file.
  for (uint16_t mode : {kVBBSReadOnly, kVBBSReadWrite, kVBBSAppend}) {
    SCOPED_TRACE(mode);
    std::string missing = vbbs.mainDir + "\\NEW.DAT";
    vbbsfixture::ExpectOpenFailure(CatchExit([&] { OpenVBBSFile(missing.c_str(), mode); }),
                                   missing);
    // The failure alone would not show that nothing was created, so the directory is checked as
    // well, once for each mode.
    EXPECT_FALSE(platform::testing::HostPathExists(vbbs.MainFile("NEW.DAT")));
  }
}

TEST_F(VBBSAccessTest, OpenFilesStayShareable) {
  std::string path = MainFile("SHARED.DAT", "abc");
  int16_t handle = OpenVBBSFile(path.c_str(), kVBBSReadWrite);
  // Another program opening with deny-none gets in while the library holds it.
  int other =
      platform::FileOpen(path.c_str(), platform::kAccessReadWrite | platform::kShareDenyNone);
  EXPECT_GT(other, 0);
  if (other > 0) platform::FileClose(other);
  CloseVBBSDb(handle);
}

TEST_F(VBBSAccessTest, CloseWithZeroClosesOnlyTheCurrentHandle) {
  CloseVBBSDb(0);  // nothing open: nothing happens
  std::string path = MainFile("CUR.DAT", "abc");
  int16_t handle = OpenVBBSFile(path.c_str(), kVBBSReadOnly);
  CloseVBBSDb(0);
  // The handle is closed: a read on it fails.
  char c;
  // The file holds 3 bytes, so reading 1 could fail only because the handle is closed.
  EXPECT_TRUE(CatchExit([&] { ReadVBBSFile(handle, &c, 1); }).exited);
  CloseVBBSDb(0);
}

// --- The error line and exit status ---

TEST_F(VBBSAccessTest, ErrorLineAndLowEightBitsOfTheCode) {
  // A negative code gives 256 plus the code, so -101 ends with 155 and -20 with 236; codes from 0
  // to 255 such as 90 pass unchanged. The printed line keeps the full signed code.
  struct Case {
    int16_t code;
    int status;
  } cases[] = {{-99, 157}, {-97, 159}, {-101, 155}, {-11, 245}, {-20, 236},
               {-1, 255},  {90, 90},   {98, 98},    {8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ExitResult result = CatchExit([&] { ReportVBBSError(c.code, "first", "second"); });
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "\n *** Error " + std::to_string(c.code) + ", first second *** \n");
    // The error line belongs on standard output; nothing may reach the error output, where a
    // failed open puts the system's reason.
    EXPECT_EQ(result.err, "");
  }
}

// These tests let a child process really end, where the fixture tests catch the exit. The empty
// pattern accepts whatever the child writes to its error output.
TEST(VBBSErrorDeathTest, TheProgramEndsWithTheCodesLowEightBits) {
  platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
  EXPECT_EXIT(ReportVBBSError(-99, "Opening File: ", "X"), ::testing::ExitedWithCode(157), "");
  EXPECT_EXIT(ReportVBBSError(-97, "", ""), ::testing::ExitedWithCode(159), "");
  EXPECT_EXIT(ReportVBBSError(90, "", ""), ::testing::ExitedWithCode(90), "");
}

TEST(VBBSErrorDeathTest, AFailedOpenExplainsItselfOnTheErrorOutput) {
  platform::UseSimulatedClock(platform::NowSeconds());  // pauses take no time
  platform::testing::TempDir dir;
  std::string missing = dir / "NOFILE.DAT";
  // The pattern is matched against the error output only, so it covers the system's reason and not
  // the error line on standard output.
  EXPECT_EXIT(OpenVBBSFile(missing.c_str(), kVBBSReadOnly), ::testing::ExitedWithCode(157),
              "^File Open Error :\n: .+\n$");
}

// The pause before the end, measured on the simulated clock: an exit hook
// writes how long the program paused.
void WritePauseTaken() {
  // The text goes to the error output because that is the stream EXPECT_EXIT compares.
  std::fprintf(stderr, "paused %lld ms\n",
               static_cast<long long>(platform::SimulatedMilliseconds()));
}

// The hook has to be added before ReportVBBSError, which does not return. The simulated clock
// moves by the pause itself, so the hook finds exactly 4000 ms without the test waiting.
TEST(VBBSErrorDeathTest, TheErrorPauseLastsFourSeconds) {
  EXPECT_EXIT(
      {
        platform::testing::SimulatedClockScope clock;
        platform::AddExitHook(WritePauseTaken);
        ReportVBBSError(-1, "", "");
      },
      ::testing::ExitedWithCode(255), "^paused 4000 ms\n$");
}

// --- Failures of the system's file services ---

TEST_F(VBBSAccessTest, FailingFileServicesEndTheProgramWithTheirCodes) {
  using platform::FaultKind;
  // All the files are present and complete, MAIN.CFG with exactly its 362 bytes, so that the
  // injected fault is the one reason for a call to fail.
  vbbsfixture::WriteDbGroupCfg(vbbs, {vbbsfixture::MakeDbGroup('F', 'A')});
  vbbsfixture::WriteDatabase(vbbs, "FILES", {{.fileName = "A.ZIP", .description = "a"}});
  vbbsfixture::WriteUserFile(vbbs, {vbbsfixture::MakeUser({.alias = "SYSOP"})});
  MainFile("MAIN.CFG", std::string(362, 'm'));
  // The name is a writable array because the parameter is a plain char pointer, which a string
  // literal cannot be passed to.
  char name[] = "A.ZIP";
  struct Case {
    const char* what;
    FaultKind kind;
    std::function<void()> call;
    int status;
    std::string out;
    // The default 1 fails the first call of the kind. The end test of the user file uses 2, which
    // lets the first seek pass and fails the one after it.
    int nth = 1;  // which call of that kind fails
  } cases[] = {
      {"end test of a database", FaultKind::kSeek, [] { GetVBBSDbFirstFileRecord("FILES"); }, 159,
       "\n *** Error -97, Seeking record in: V:\\VBBS\\DB\\FILES.DAT  *** \n"},
      {"end test of the user file", FaultKind::kSeek,
       [] {
         GetVBBSUser(1);
         GetVBBSUser(2);
       },
       159, "\n *** Error -97, Seeking record in: V:\\VBBS\\DATA\\USERFILE.DAT  *** \n", 2},
      {"group file unreadable", FaultKind::kRead, [] { GetDBType('A'); }, 236,
       "\n *** Error -20, Reading DBGroup configuration  *** \n"},
      {"group file not opened", FaultKind::kOpen, [] { GetDBType('A'); }, 157,
       "\n *** Error -99, GetDBType: Opening File:  V:\\VBBS\\DBGROUP.CFG *** \n"},
      {"main configuration not opened", FaultKind::kOpen, [] { GetVBBSMainConfig(); }, 255,
       "\n *** Error -1, Opening Main Configuration file  *** \n"},
      {"main configuration unreadable", FaultKind::kRead, [] { GetVBBSMainConfig(); }, 254,
       "\n *** Error -2, Reading Main Configuration file  *** \n"},
      {"user file seek", FaultKind::kSeek, [] { GetVBBSUser(1); }, 159,
       "\n *** Error -97, Seeking record in: V:\\VBBS\\DATA\\USERFILE.DAT  *** \n"},
      {"user file read", FaultKind::kRead, [] { GetVBBSUser(1); }, 157,
       "\n *** Error -99, Reading from: V:\\VBBS\\DATA\\USERFILE.DAT   *** \n"},
      {"appended record not written", FaultKind::kWrite,
       [&] { PutVBBSDbFileRecord("FILES", name, VBBSFileRecord{}, 4); }, 157,
       "\n *** Error -99, Writing to: V:\\VBBS\\DB\\FILES.DAT  *** \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::InjectFault(c.kind, c.nth, 5);
    ExitResult result = CatchExit(c.call);
    // The fault is cleared before the checks, so that one the call never reached cannot strike in
    // the next case.
    platform::ClearFaults();
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
  }
  // The record count is the one reader that takes a failed open quietly.
  platform::InjectFault(FaultKind::kOpen, 1, 5);
  ExitResult count = CatchExit([] { EXPECT_EQ(GetVBBSDbRecordCount("FILES"), 0); });
  platform::ClearFaults();
  EXPECT_FALSE(count.exited);
  // Both streams must stay empty: neither the error line nor the system's reason for the failed
  // open may appear.
  EXPECT_EQ(count.out + count.err, "");
}

// Under AddressSanitizer the allocator aborts instead of failing, so the
// case is only built without it.
#if defined(__SANITIZE_ADDRESS__)
#define SYSMIG_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SYSMIG_ADDRESS_SANITIZER 1
#endif
#endif
#if !defined(SYSMIG_ADDRESS_SANITIZER)
// GetDBType asks for memory by the length of the file, so a huge length makes the allocation fail
// before any entry is read. The code -19 gives status 256 - 19 = 237.
TEST_F(VBBSAccessTest, AGroupFileTooLargeForMemory) {
  // A sparse file of 1 TiB: its length is known, its block cannot be had.
  std::string path = MainFile("DBGROUP.CFG", "");
  int handle = platform::FileOpen(path.c_str(), platform::kAccessWrite);
  ASSERT_GT(handle, 0);
  ASSERT_GE(platform::FileSeek(handle, int64_t{1} << 40, 0), 0);
  // A single byte behind the seek to 2^40 sets the length to 2^40 + 1 while hardly any disk space
  // is used.
  ASSERT_EQ(platform::FileWrite(handle, "x", 1), 1);
  platform::FileClose(handle);
  ExitResult result = CatchExit([] { GetDBType('A'); });
  platform::FileDelete(path.c_str());
  EXPECT_EQ(result.status, 237);
  EXPECT_EQ(result.out, "\n *** Error -19, Short on Memory in GetDBType  *** \n");
}
#endif

// --- MAIN.CFG ---

TEST_F(VBBSAccessTest, MainConfig) {
  SetVBBSMainDir(vbbs.mainDir.c_str());
  std::string bytes(400, '\0');
  // Multiplying by 7 gives 256 different byte values before the pattern repeats, so a record read
  // from a wrong offset would not compare equal. The last 38 of the 400 bytes lie past the record
  // and must be ignored.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  MainFile("MAIN.CFG", bytes);
  EXPECT_EQ(vbbsfixture::Bytes(*GetVBBSMainConfig()), bytes.substr(0, 362));

  MainFile("MAIN.CFG", std::string(100, 'm'));
  ExitResult shortFile = CatchExit([] { GetVBBSMainConfig(); });
  EXPECT_EQ(shortFile.status, 254);
  EXPECT_EQ(shortFile.out, "\n *** Error -2, Reading Main Configuration file  *** \n");

  // Set-up is run again after the caught exit, so the next call starts with keep open off and no
  // current handle.
  SetVBBSMainDir(vbbs.mainDir.c_str());
  platform::FileDelete((vbbs.mainDir + "\\MAIN.CFG").c_str());
  ExitResult missing = CatchExit([] { GetVBBSMainConfig(); });
  EXPECT_EQ(missing.status, 255);
  EXPECT_EQ(missing.out, "\n *** Error -1, Opening Main Configuration file  *** \n");
}

// --- Record helpers ---

TEST(VBBSFieldTextTest, TextEndsAtNulOrFieldEndWithoutTrailingBlanks) {
  // Fields with a NUL inside are built with an explicit length, since a string made from the bare
  // literal would stop at that NUL. In the 9-byte case the text ends at the NUL, the blank before
  // it is removed and the two leading blanks stay.
  struct Case {
    std::string field;
    std::string text;
  } cases[] = {
      {std::string("ABC\0junk", 8), "ABC"},
      {"ABC     ", "ABC"},
      {"ABCDEFGH", "ABCDEFGH"},
      {"        ", ""},
      {std::string("  A B \0 C", 9), "  A B"},
      {std::string(8, '\0'), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VBBSFieldText(c.field.data(), c.field.size()), c.text) << c.field;
  }
}

// The offsets follow 394 + 12 * n: Extra 1 lies at 406, Extra 3 at 430 and Extra 53 at 1030. The
// numbers 0, 54 and -1 fall outside 1..53 and must give nullptr rather than an address computed by
// the formula.
TEST(VBBSUserExtraTest, ExtraFieldsFollowTheirFormula) {
  VBBSUserRecord user{};
  const char* base = reinterpret_cast<const char*>(&user);
  EXPECT_EQ(VBBSUserExtra(user, 1) - base, 406);
  EXPECT_EQ(VBBSUserExtra(user, 3) - base, 430);
  EXPECT_EQ(VBBSUserExtra(user, 53) - base, 1030);  // ends at 1042, inside the record
  EXPECT_EQ(VBBSUserExtra(user, 0), nullptr);
  EXPECT_EQ(VBBSUserExtra(user, 54), nullptr);
  EXPECT_EQ(VBBSUserExtra(user, -1), nullptr);
}

}  // namespace
