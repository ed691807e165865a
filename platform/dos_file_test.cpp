// Tests of the DOS file services: sharing, errors, case-blind create, faults.
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/fault.h"
#include "platform/test_support.h"

namespace platform {
namespace {

using testing::ReadHostFile;
using testing::TempDir;
using testing::WriteHostFile;

class DosFileTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearFaults(); }
  std::string Path(const std::string& name) { return temp_ / name; }
  TempDir temp_;
};

TEST_F(DosFileTest, ReadWriteSeekAndLength) {
  int handle = FileCreate(Path("A.DAT").c_str());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(FileWrite(handle, "hello world", 11), 11);
  EXPECT_EQ(FileLength(handle), 11);
  EXPECT_EQ(FileSeek(handle, 6, 0), 6);
  char buffer[16] = {};
  EXPECT_EQ(FileRead(handle, buffer, sizeof(buffer)), 5);
  EXPECT_STREQ(buffer, "world");
  EXPECT_EQ(FileRead(handle, buffer, sizeof(buffer)), 0);
  int copy = FileDup(handle);
  ASSERT_GT(copy, 0);
  EXPECT_EQ(FileCommit(copy), 0);
  EXPECT_EQ(FileClose(copy), 0);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(FileClose(handle), -1);
  EXPECT_EQ(LastDosError().code, 6);
}

TEST_F(DosFileTest, TruncateCutsBackAndAppendingGoesOnAtTheNewEnd) {
  int handle = FileOpenAppend(Path("LIST.LST").c_str());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(FileWrite(handle, "whole;torn", 10), 10);
  EXPECT_EQ(FileTruncate(handle, 6), 0);
  EXPECT_EQ(FileLength(handle), 6);
  EXPECT_EQ(FileWrite(handle, "next;", 5), 5);
  EXPECT_EQ(FileTruncate(handle, -1), -1);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(ReadHostFile(Path("LIST.LST")), "whole;next;");
  EXPECT_EQ(FileTruncate(handle, 0), -1);  // closed
}

TEST_F(DosFileTest, TruncateCutsTheFileAndMovesThePosition) {
  int handle = FileCreate(Path("A.DAT").c_str());
  ASSERT_GT(handle, 0);
  ASSERT_EQ(FileWrite(handle, "whole record, torn rec", 22), 22);
  EXPECT_EQ(FileTruncate(handle, 13), 0);
  EXPECT_EQ(FileSeek(handle, 0, 1), 13);
  EXPECT_EQ(FileWrite(handle, " next", 5), 5);
  EXPECT_EQ(FileTruncate(handle, -1), -1);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(ReadHostFile(Path("A.DAT")), "whole record, next");
  EXPECT_EQ(FileTruncate(handle, 0), -1);  // closed
}

// A link planted where a file is to be created is refused, whatever the
// case of its name and whether or not it points anywhere; only the call made
// for links kept on purpose follows it.
TEST_F(DosFileTest, CreateNeverWritesThroughALinkInTheFilesPlace) {
  WriteHostFile(Path("victim"), "precious");
  ASSERT_EQ(symlink(Path("victim").c_str(), Path("OUT.DAT").c_str()), 0);
  ASSERT_EQ(symlink(Path("missing").c_str(), Path("dangling").c_str()), 0);
  for (const char* name : {"OUT.DAT", "out.dat", "DANGLING"}) {
    EXPECT_EQ(FileCreate(Path(name).c_str(), kShareDenyAll), -1) << name;
    EXPECT_EQ(LastDosError().code, 5) << name;
  }
  EXPECT_EQ(ReadHostFile(Path("victim")), "precious");
  EXPECT_FALSE(testing::HostPathExists(Path("missing")));

  int handle = FileCreateThroughLink(Path("out.dat").c_str());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(FileWrite(handle, "new", 3), 3);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_EQ(ReadHostFile(Path("victim")), "new");
  handle = FileCreateThroughLink(Path("dangling").c_str());
  ASSERT_GT(handle, 0);
  EXPECT_EQ(FileClose(handle), 0);
  EXPECT_TRUE(testing::HostPathExists(Path("missing")));
}

// Only regular files are opened: a FIFO in a file's place is refused at
// once (no open waits for its other end), as are a folder and, for
// reading, a device.
TEST_F(DosFileTest, EveryOpenRefusesWhatIsNotARegularFile) {
  ASSERT_EQ(mkfifo(Path("FIFO").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(Path("FOLDER").c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::function<int(const char*)> open;
  } const cases[] = {
      {"FileOpen read", [](const char* p) { return FileOpen(p, kAccessRead | kShareDenyNone); }},
      {"FileOpen write", [](const char* p) { return FileOpen(p, kAccessWrite); }},
      {"FileOpenRegular", [](const char* p) { return FileOpenRegular(p); }},
      {"FileCreate", [](const char* p) { return FileCreate(p, kShareDenyAll); }},
      {"FileCreateThroughLink", [](const char* p) { return FileCreateThroughLink(p); }},
      {"FileOpenAppend", [](const char* p) { return FileOpenAppend(p); }},
      {"FileOpenList",
       [](const char* p) {
         bool created = false;
         return FileOpenList(p, &created);
       }},
  };
  for (const Case& c : cases) {
    for (const char* name : {"FIFO", "fifo", "FOLDER"}) {
      SCOPED_TRACE(std::string(c.what) + " " + name);
      EXPECT_EQ(c.open(Path(name).c_str()), -1);
      EXPECT_EQ(LastDosError().code, 5);
    }
  }
  EXPECT_EQ(FileOpen("/dev/zero", kAccessRead), -1);
  EXPECT_EQ(LastDosError().code, 5);
  struct stat info;
  ASSERT_EQ(lstat(Path("FIFO").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// A file the run replaces is a new file of the old one's mode: another name
// of the old one keeps its bytes, and a file another program holds is left
// as it is.
TEST_F(DosFileTest, CreateReplacesAFileByANewOne) {
  WriteHostFile(Path("USERS"), "old users");
  ASSERT_EQ(chmod(Path("USERS").c_str(), 0600), 0);
  ASSERT_EQ(link(Path("USERS").c_str(), Path("ELSEWHERE").c_str()), 0);
  struct stat before;
  ASSERT_EQ(stat(Path("USERS").c_str(), &before), 0);
  const int handle = FileCreate(Path("users").c_str(), kShareDenyAll);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(FileWrite(handle, "new", 3), 3);
  EXPECT_EQ(FileClose(handle), 0);
  struct stat after;
  ASSERT_EQ(stat(Path("USERS").c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadHostFile(Path("USERS")), "new");
  EXPECT_EQ(ReadHostFile(Path("ELSEWHERE")), "old users");
  EXPECT_FALSE(testing::HostPathExists(Path("users")));  // the name keeps its case

  const int holder = FileOpen(Path("USERS").c_str(), kAccessReadWrite | kShareDenyAll);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(FileCreate(Path("USERS").c_str(), kShareDenyAll), -1);
  EXPECT_EQ(LastDosError().code, 32);
  // The holder's own handle counts as the lock.
  const int replaced = FileCreate(Path("USERS").c_str(), kShareDenyAll, holder);
  EXPECT_GT(replaced, 0);
  EXPECT_EQ(FileClose(replaced), 0);
  EXPECT_EQ(FileClose(holder), 0);
  EXPECT_EQ(ReadHostFile(Path("USERS")), "");
}

// A list is opened through a link to a regular file and made when missing;
// a link that points nowhere is never followed; the list stays locked while
// open, and another process learns who holds it.
TEST_F(DosFileTest, ListsOpenThroughLinksAndNameTheirHolder) {
  WriteHostFile(Path("real/DIR.LST"), "records");
  ASSERT_EQ(symlink(Path("real/DIR.LST").c_str(), Path("DIR.LST").c_str()), 0);
  ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("DLPATH.LST").c_str()), 0);
  bool created = true;
  const int list = FileOpenList(Path("dir.lst").c_str(), &created);
  ASSERT_GT(list, 0);
  EXPECT_FALSE(created);
  EXPECT_EQ(FileLength(list), 7);
  EXPECT_EQ(FileOpenList(Path("DLPATH.LST").c_str(), &created), -1);
  EXPECT_EQ(LastDosError().code, 5);
  EXPECT_FALSE(testing::HostPathExists(Path("nowhere")));
  const int made = FileOpenList(Path("NEW.LST").c_str(), &created);
  ASSERT_GT(made, 0);
  EXPECT_TRUE(created);
  EXPECT_EQ(FileOpenList(Path("NEW.LST").c_str(), &created), -1);
  EXPECT_EQ(LastDosError().code, 32);

  const pid_t child = fork();
  if (child == 0) _exit(FileLockHolder(Path("real/DIR.LST").c_str()) == getppid() ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FileLockHolder(Path("NONE.LST").c_str()), 0);
  EXPECT_EQ(FileClose(list), 0);
  EXPECT_EQ(FileClose(made), 0);
}

TEST_F(DosFileTest, FailuresCarryDosErrors) {
  struct Case {
    std::string path;
    int code;
    int action;
  } cases[] = {
      {Path("MISSING.DAT"), 2, 3},
      {Path("NODIR/MISSING.DAT"), 3, 3},
      {"Q:\\X.DAT", 15, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileOpen(c.path.c_str(), kAccessRead | kShareDenyNone), -1) << c.path;
    EXPECT_EQ(LastDosError().code, c.code) << c.path;
    EXPECT_EQ(LastDosError().action, c.action) << c.path;
  }
  // A directory cannot be opened as a file.
  EXPECT_EQ(FileOpen(temp_.path().c_str(), kAccessRead), -1);
  EXPECT_EQ(LastDosError().code, 5);
}

TEST_F(DosFileTest, SharingConflictsAreRetryableViolations) {
  WriteHostFile(Path("SHARED.DAT"), "data");
  int reader = FileOpen(Path("SHARED.DAT").c_str(), kAccessRead | kShareDenyNone);
  int second = FileOpen(Path("shared.dat").c_str(), kAccessRead | kShareDenyNone);
  ASSERT_GT(reader, 0);
  ASSERT_GT(second, 0);  // deny-none opens live side by side
  EXPECT_EQ(FileOpen(Path("SHARED.DAT").c_str(), kAccessReadWrite | kShareDenyAll), -1);
  EXPECT_EQ(LastDosError().code, 32);
  EXPECT_EQ(LastDosError().action, 2);
  // Creating over a file in use must not clobber it.
  EXPECT_EQ(FileCreate(Path("SHARED.DAT").c_str(), kShareDenyAll), -1);
  EXPECT_EQ(ReadHostFile(Path("SHARED.DAT")), "data");
  FileClose(reader);
  FileClose(second);
  int exclusive = FileOpen(Path("SHARED.DAT").c_str(), kAccessReadWrite | kShareDenyAll);
  ASSERT_GT(exclusive, 0);
  EXPECT_EQ(FileOpen(Path("SHARED.DAT").c_str(), kAccessRead | kShareDenyNone), -1);
  EXPECT_EQ(LastDosError().code, 32);
  FileClose(exclusive);
}

TEST_F(DosFileTest, CreateReplacesAFileOfOtherCase) {
  WriteHostFile(Path("users.inf"), "old contents");
  int handle = FileCreate(Path("USERS.INF").c_str());
  ASSERT_GT(handle, 0);
  FileWrite(handle, "new", 3);
  FileClose(handle);
  EXPECT_EQ(ReadHostFile(Path("users.inf")), "new");
  EXPECT_FALSE(testing::HostPathExists(Path("USERS.INF")) &&
               ReadHostFile(Path("USERS.INF")) != "new");
}

TEST_F(DosFileTest, AppendDirectoriesAndDelete) {
  ASSERT_EQ(DirMake(Path("SUB").c_str()), 0);
  EXPECT_TRUE(IsDirectory(Path("sub").c_str()));
  EXPECT_EQ(DirMake(Path("SUB").c_str()), -1);
  for (const char* piece : {"one\r\n", "two\r\n"}) {
    int handle = FileOpenAppend(Path("SUB/LIST.LST").c_str());
    ASSERT_GT(handle, 0);
    FileWrite(handle, piece, 5);
    FileClose(handle);
  }
  EXPECT_EQ(ReadHostFile(Path("SUB/LIST.LST")), "one\r\ntwo\r\n");
  EXPECT_TRUE(PathExists(Path("sub/list.lst").c_str()));
  EXPECT_EQ(DirRemove(Path("SUB").c_str()), -1);  // not empty
  EXPECT_EQ(FileDelete(Path("SUB/list.lst").c_str()), 0);
  EXPECT_EQ(DirRemove(Path("SUB").c_str()), 0);
  EXPECT_FALSE(PathExists(Path("SUB").c_str()));
}

// Only regular files open, links to them included; a FIFO without a writer
// is refused at once instead of waited on, and so are folders and devices.
TEST_F(DosFileTest, OpenRegularRefusesEverythingButFiles) {
  WriteHostFile(Path("PLAIN.ZIP"), "PK");
  ASSERT_EQ(symlink(Path("PLAIN.ZIP").c_str(), Path("LINK.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo(Path("FIFO.ZIP").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", Path("ZERO.ZIP").c_str()), 0);
  ASSERT_EQ(mkdir(Path("DIR.ZIP").c_str(), 0700), 0);
  for (const char* name : {"PLAIN.ZIP", "LINK.ZIP"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(IsRegularFile(Path(name).c_str()));
    const int handle = FileOpenRegular(Path(name).c_str());
    ASSERT_GT(handle, 0);
    char bytes[4];
    EXPECT_EQ(FileRead(handle, bytes, sizeof bytes), 2);
    EXPECT_EQ(FileClose(handle), 0);
  }
  for (const char* name : {"FIFO.ZIP", "ZERO.ZIP", "DIR.ZIP", "MISSING.ZIP"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsRegularFile(Path(name).c_str()));
    EXPECT_EQ(FileOpenRegular(Path(name).c_str()), -1);
  }
  EXPECT_EQ(LastDosError().code, 2);  // the missing one
}

TEST_F(DosFileTest, InjectedFaultsFailTheNthCall) {
  WriteHostFile(Path("F.DAT"), "abc");
  InjectFault(FaultKind::kRead, 2, 31);
  int handle = FileOpen(Path("F.DAT").c_str(), kAccessRead);
  char buffer[4];
  EXPECT_EQ(FileRead(handle, buffer, 1), 1);
  EXPECT_EQ(FileRead(handle, buffer, 1), -1);
  EXPECT_EQ(LastDosError().code, 31);
  EXPECT_EQ(FileRead(handle, buffer, 1), 1);  // once only
  InjectFault(FaultKind::kOpen, 1, 32, true);
  EXPECT_EQ(FileOpen(Path("F.DAT").c_str(), kAccessRead), -1);
  EXPECT_EQ(FileOpen(Path("F.DAT").c_str(), kAccessRead), -1);  // sticky
  EXPECT_EQ(LastDosError().action, 2);
  FileClose(handle);
}

}  // namespace
}  // namespace platform
