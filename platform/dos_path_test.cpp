// Tests of DOS path mapping: drive letters, current drive, case-blind lookup.
#include "platform/dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/dos_file.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing::TempDir;
using testing::WriteHostFile;

// Runs a test inside a folder with drive mappings, restoring both afterwards.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char buffer[PATH_MAX];
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    savedCwd_ = buffer;
    root_ = std::string(realpath(temp_.path().c_str(), buffer));
    WriteHostFile(root_ + "/c/VBBS/Database.CFG", "x");
    WriteHostFile(root_ + "/c/pcb/gen/DIR1", "x");
    WriteHostFile(root_ + "/d/files/a.zip", "x");
    setenv("SYSMIG_DRIVE_C", (root_ + "/c").c_str(), 1);
    setenv("SYSMIG_DRIVE_D", (root_ + "/d/").c_str(), 1);
    unsetenv("SYSMIG_DRIVE_E");
  }
  void TearDown() override {
    ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
    unsetenv("SYSMIG_DRIVE_C");
    unsetenv("SYSMIG_DRIVE_D");
  }
  std::string Map(const char* dos, int expectedCode = 0) {
    std::string host;
    EXPECT_EQ(MapDosPath(dos, &host), expectedCode) << dos;
    return host;
  }

  TempDir temp_;
  std::string root_;
  std::string savedCwd_;
};

TEST_F(DosPathTest, DriveLettersSeparatorsAndCase) {
  ASSERT_EQ(chdir(root_.c_str()), 0);  // outside every drive
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\VBBS\\DATABASE.CFG", root_ + "/c/VBBS/Database.CFG"},
      {"c:/vbbs/database.cfg", root_ + "/c/VBBS/Database.CFG"},
      {"C:\\PCB/GEN\\dir1", root_ + "/c/pcb/gen/DIR1"},
      {"D:\\FILES\\A.ZIP", root_ + "/d/files/a.zip"},
      {"d:files\\A.ZIP", root_ + "/d/files/a.zip"},      // other drive: from its root
      {"C:\\VBBS\\NEW.DAT", root_ + "/c/VBBS/NEW.DAT"},  // a new name keeps its case
      {"C:\\NOWHERE\\X.DAT", root_ + "/c/NOWHERE/X.DAT"},
      {"C:\\VBBS\\..\\PCB\\.\\GEN", root_ + "/c/pcb/gen"},
      {"C:\\..\\..", root_ + "/c"},  // never above the drive's root
  };
  for (const Case& c : cases) EXPECT_EQ(Map(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, MissingDriveAndEmptyPathFail) {
  Map("E:\\VBBS", 15);
  Map("e:x", 15);
  Map("", 3);
}

TEST_F(DosPathTest, PathsWithoutDriveUseTheCurrentDrive) {
  ASSERT_EQ(chdir((root_ + "/c/pcb").c_str()), 0);
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(Map("\\VBBS\\database.cfg"), root_ + "/c/VBBS/Database.CFG");
  EXPECT_EQ(Map("GEN\\DIR1"), root_ + "/c/pcb/gen/DIR1");
  EXPECT_EQ(Map("C:GEN"), root_ + "/c/pcb/gen");  // the current drive: relative
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(CurrentDrive(), 0);
  // Off every drive the host file system is the drive, with "\" as its root.
  EXPECT_EQ(Map((root_ + "\\c\\VBBS").c_str()), root_ + "/c/VBBS");
  EXPECT_EQ(Map("c/vbbs"), root_ + "/c/VBBS");
}

TEST_F(DosPathTest, CurrentDriveIsTheLongestMatch) {
  setenv("SYSMIG_DRIVE_F", (root_ + "/c/pcb").c_str(), 1);
  ASSERT_EQ(chdir((root_ + "/c/pcb/gen").c_str()), 0);
  EXPECT_EQ(CurrentDrive(), 'F');
  EXPECT_EQ(Map("\\GEN"), root_ + "/c/pcb/gen");
  unsetenv("SYSMIG_DRIVE_F");
}

// The folder read for a case-blind lookup is kept for the run, and read
// again when a name is made or removed in it, by this run or by another
// program.
TEST_F(DosPathTest, NamesMadeOrRemovedAfterAFolderWasReadAreFound) {
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(Map("C:\\VBBS\\database.cfg"), root_ + "/c/VBBS/Database.CFG");  // read once
  const int made = FileCreate("C:\\VBBS\\Made.Dat");
  ASSERT_GT(made, 0);
  FileClose(made);
  EXPECT_EQ(Map("C:\\VBBS\\MADE.DAT"), root_ + "/c/VBBS/Made.Dat");
  ASSERT_EQ(FileDelete("C:\\VBBS\\made.dat"), 0);
  EXPECT_EQ(Map("C:\\VBBS\\MADE.DAT"), root_ + "/c/VBBS/MADE.DAT");  // gone: the given case
  // Another program's new name: the folder's time has moved on.
  struct timespec later[2] = {{0, UTIME_OMIT}, {4000000000, 0}};
  WriteHostFile(root_ + "/c/VBBS/Other.Dat", "x");
  ASSERT_EQ(utimensat(AT_FDCWD, (root_ + "/c/VBBS").c_str(), later, 0), 0);
  EXPECT_EQ(Map("C:\\VBBS\\OTHER.DAT"), root_ + "/c/VBBS/Other.Dat");
}

}  // namespace
}  // namespace platform
