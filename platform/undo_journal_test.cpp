#include "platform/undo_journal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/test_support.h"

namespace platform {
namespace {

using testing::FolderTree;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ReadHostFile;
using testing::TempDir;
using testing::WriteHostFile;

// A board folder with a list appended to, a file replaced and one created,
// and the journal beside it (outside the tree compared).
class UndoJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteHostFile(board("DIR.LST"), std::string(96, 'L'));
    WriteHostFile(board("DIR1"), "old listing, edited by hand\r\n");
    WriteHostFile(board("USERS"), std::string(400, 'U'));
  }
  std::string board(const std::string& name) const { return dir_ / ("board/" + name); }
  std::string journal() const { return dir_ / "SYSMIG.UNDO"; }

  // A run as the programs make one: every change announced first.
  void Run(UndoJournal& run, const std::string& tag) {
    std::string error;
    ASSERT_TRUE(run.Begin(journal(), "areaxfer", &error)) << error;
    ASSERT_TRUE(run.WillAppend(board("DIR.LST")));
    WriteHostFile(board("DIR.LST"), ReadHostFile(board("DIR.LST")) + std::string(96, 'N'));
    ASSERT_TRUE(run.WillReplace(board("DIR1")));
    WriteHostFile(board("DIR1"), "new listing " + tag + "\r\n");
    ASSERT_TRUE(run.WillCreate(board("DIR2")));
    WriteHostFile(board("DIR2"), "made by the run\r\n");
  }

  TempDir dir_;
};

TEST_F(UndoJournalTest, UndoGivesBackEveryByteAndNoFileMore) {
  const auto before = FolderTree(dir_ / "board");
  {
    UndoJournal run;
    Run(run, "1");
    ASSERT_TRUE(run.Finish());
  }
  EXPECT_NE(FolderTree(dir_ / "board"), before);

  const UndoOutcome undo = UndoLastRun(journal(), "areaxfer", false, false);
  EXPECT_EQ(undo.status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(undo.lines.size(), 3u);
  EXPECT_EQ(FolderTree(dir_ / "board"), before);

  // The entry is marked: nothing is left to undo, and another program's
  // journal entries are never taken.
  EXPECT_EQ(UndoLastRun(journal(), "areaxfer", false, false).status,
            UndoOutcome::Status::kNothingToUndo);
  EXPECT_EQ(UndoLastRun(journal(), "userxfer", false, false).status,
            UndoOutcome::Status::kNothingToUndo);
}

TEST_F(UndoJournalTest, TwoRunsAreUndoneLastFirst) {
  const auto before = FolderTree(dir_ / "board");
  {
    UndoJournal first;
    Run(first, "1");
    ASSERT_TRUE(first.Finish());
  }
  const auto afterFirst = FolderTree(dir_ / "board");
  {
    UndoJournal second;
    Run(second, "2");
    ASSERT_TRUE(second.Finish());
  }
  ASSERT_EQ(UndoLastRun(journal(), "areaxfer", false, false).status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(FolderTree(dir_ / "board"), afterFirst);
  ASSERT_EQ(UndoLastRun(journal(), "areaxfer", false, false).status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(FolderTree(dir_ / "board"), before);
}

TEST_F(UndoJournalTest, AFileChangedSinceTheRunStopsTheUndoUnlessForced) {
  const auto before = FolderTree(dir_ / "board");
  {
    UndoJournal run;
    Run(run, "1");
    ASSERT_TRUE(run.Finish());
  }
  WriteHostFile(board("DIR2"), "edited after the run\r\n");
  const auto edited = FolderTree(dir_ / "board");

  const UndoOutcome refused = UndoLastRun(journal(), "areaxfer", false, false);
  EXPECT_EQ(refused.status, UndoOutcome::Status::kChanged);
  ASSERT_EQ(refused.lines.size(), 1u);
  EXPECT_THAT(refused.lines[0], HasSubstr(board("DIR2")));
  EXPECT_EQ(FolderTree(dir_ / "board"), edited);

  EXPECT_EQ(UndoLastRun(journal(), "areaxfer", true, false).status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(FolderTree(dir_ / "board"), before);
}

TEST_F(UndoJournalTest, ADryRunSaysWhatItWouldDoAndChangesNothing) {
  {
    UndoJournal run;
    Run(run, "1");
    ASSERT_TRUE(run.Finish());
  }
  const auto after = FolderTree(dir_.path());
  const UndoOutcome dry = UndoLastRun(journal(), "areaxfer", false, true);
  EXPECT_EQ(dry.status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(dry.lines.size(), 3u);
  EXPECT_EQ(FolderTree(dir_.path()), after);
  EXPECT_EQ(UndoLastRun(journal(), "areaxfer", false, false).status, UndoOutcome::Status::kUndone);
}

// A run that never finished (SIGKILL, a power cut) has no final states, and
// one killed between a note and its change left the file in place: both
// are still undone.
TEST_F(UndoJournalTest, ARunThatNeverFinishedIsUndone) {
  const auto before = FolderTree(dir_ / "board");
  {
    UndoJournal run;
    Run(run, "1");
  }
  EXPECT_EQ(UndoLastRun(journal(), "areaxfer", false, false).status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(FolderTree(dir_ / "board"), before);
}

// A replaced file gets a new inode, so a hard link's other name keeps the
// old bytes; a list kept as a symbolic link stays one and is restored
// through it.
TEST_F(UndoJournalTest, HardLinksKeepTheirBytesAndLinksStayLinks) {
  ASSERT_EQ(link(board("USERS").c_str(), (dir_ / "elsewhere").c_str()), 0);
  WriteHostFile(dir_ / "real/DLPATH.LST", "C:\\FILES\\\r\n");
  ASSERT_EQ(symlink((dir_ / "real/DLPATH.LST").c_str(), board("DLPATH.LST").c_str()), 0);
  const auto before = FolderTree(dir_.path());
  {
    UndoJournal run;
    std::string error;
    ASSERT_TRUE(run.Begin(journal(), "userxfer", &error)) << error;
    ASSERT_TRUE(run.WillReplace(board("USERS")));
    WriteHostFile(board("USERS"), "new users");
    ASSERT_TRUE(run.WillReplace(board("DLPATH.LST")));
    EXPECT_TRUE(testing::IsHostLink(board("DLPATH.LST")));
    WriteHostFile(board("DLPATH.LST"), "overwritten through the link\r\n");
    ASSERT_TRUE(run.Finish());
  }
  EXPECT_EQ(ReadHostFile(dir_ / "elsewhere"), std::string(400, 'U'));
  EXPECT_EQ(ReadHostFile(dir_ / "real/DLPATH.LST"), "overwritten through the link\r\n");

  ASSERT_EQ(UndoLastRun(journal(), "userxfer", false, false).status, UndoOutcome::Status::kUndone);
  auto after = FolderTree(dir_.path());
  after.erase("SYSMIG.UNDO");
  for (auto it = after.begin(); it != after.end();) {
    it = it->first.rfind("SYSMIG.UNDO/", 0) == 0 ? after.erase(it) : std::next(it);
  }
  EXPECT_EQ(after, before);
  EXPECT_TRUE(testing::IsHostLink(board("DLPATH.LST")));
}

TEST_F(UndoJournalTest, AJournalThatCannotBeWrittenIsRefusedWithItsName) {
  WriteHostFile(dir_ / "blocked", "a file where the journal folder goes");
  UndoJournal run;
  std::string error;
  EXPECT_FALSE(run.Begin(dir_ / "blocked", "areaxfer", &error));
  EXPECT_THAT(error, HasSubstr(dir_ / "blocked"));
  EXPECT_FALSE(run.active());
  EXPECT_FALSE(run.WillCreate(board("DIR2")));

  // A link planted where the journal goes is not followed.
  ASSERT_EQ(symlink((dir_ / "board").c_str(), (dir_ / "planted").c_str()), 0);
  EXPECT_FALSE(run.Begin(dir_ / "planted", "areaxfer", &error));
  struct stat info;
  EXPECT_NE(lstat(board("MANIFEST").c_str(), &info), 0);
}

// A run that changed nothing (ended at a question, or every file it meant
// to create never made) leaves no entry, and no journal folder it made;
// a folder that was there stays.
TEST_F(UndoJournalTest, ARunThatChangedNothingLeavesNoEntry) {
  for (bool folderThere : {false, true}) {
    SCOPED_TRACE(folderThere ? "journal folder there" : "journal folder made by the run");
    if (folderThere) ASSERT_EQ(mkdir(journal().c_str(), 0700), 0);
    UndoJournal run;
    std::string error;
    ASSERT_TRUE(run.Begin(journal(), "userxfer", &error)) << error;
    ASSERT_TRUE(run.WillCreate(board("USERXFER.RPT.NEW")));
    ASSERT_TRUE(run.WillAppend(board("DIR.LST")));  // noted, never grown
    ASSERT_TRUE(run.Finish());
    EXPECT_FALSE(run.kept());
    EXPECT_FALSE(run.active());
    EXPECT_FALSE(run.Finish());  // once only
    struct stat info;
    EXPECT_EQ(lstat(journal().c_str(), &info) == 0, folderThere);
    if (folderThere) EXPECT_EQ(FolderTree(journal()).size(), 0u);
    EXPECT_EQ(UndoLastRun(journal(), "userxfer", false, false).status,
              UndoOutcome::Status::kNothingToUndo);
    rmdir(journal().c_str());
  }
}

// A note cut short (a full disk, a power cut) names no path for sure: undo
// never acts on a path of a torn last line.
TEST_F(UndoJournalTest, ATornLastNoteIsNotActedOn) {
  const std::string entry = journal() + "/20260101-000000-areaxfer-0000000001";
  const std::string dir1 = board("DIR1");
  ASSERT_EQ(mkdir(journal().c_str(), 0700), 0);
  ASSERT_EQ(mkdir(entry.c_str(), 0700), 0);
  // "create .../DIR1" cut before its line break would remove DIR1.
  WriteHostFile(entry + "/MANIFEST", "sysmig undo journal 1\nprogram areaxfer\nappend 96 " +
                                         board("DIR.LST") + "\ncreate " + dir1);
  WriteHostFile(board("DIR.LST"), std::string(192, 'L'));
  const UndoOutcome undo = UndoLastRun(journal(), "areaxfer", false, false);
  EXPECT_EQ(undo.status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(ReadHostFile(dir1), "old listing, edited by hand\r\n");
  EXPECT_EQ(ReadHostFile(board("DIR.LST")), std::string(96, 'L'));
}

TEST_F(UndoJournalTest, ChangesAreNotedUnderTheHostPathsOfDosPaths) {
  setenv("SYSMIG_DRIVE_Q", board("").c_str(), 1);
  {
    UndoJournal none;
    EXPECT_TRUE(NoteChange(none, UndoChange::kReplace, "Q:\\DIR1"));  // no journal: nothing to note
    UndoJournal run;
    std::string error;
    ASSERT_TRUE(run.Begin(journal(), "areaxfer", &error)) << error;
    EXPECT_TRUE(NoteChange(run, UndoChange::kReplace, "q:\\dir1"));  // found without regard to case
    EXPECT_FALSE(testing::HostPathExists(board("DIR1")));            // moved into the entry
    EXPECT_TRUE(NoteChange(run, UndoChange::kAppend, "Q:\\DIR.LST"));
    EXPECT_TRUE(NoteChange(run, UndoChange::kCreate, "Q:\\NEW"));
    EXPECT_TRUE(NoteChange(run, UndoChange::kCreate, "Z:\\UNMAPPED"));  // fails on its own
    WriteHostFile(board("DIR1"), "new listing\r\n");
    ASSERT_TRUE(run.Finish());
    EXPECT_TRUE(run.kept());
  }
  unsetenv("SYSMIG_DRIVE_Q");
  EXPECT_EQ(UndoLastRun(journal(), "areaxfer", false, false).status, UndoOutcome::Status::kUndone);
  EXPECT_EQ(ReadHostFile(board("DIR1")), "old listing, edited by hand\r\n");
}

TEST(UndoJournalNothingTest, NoJournalMeansNothingToUndo) {
  TempDir dir;
  const UndoOutcome undo = UndoLastRun(dir / "SYSMIG.UNDO", "areaxfer", false, false);
  EXPECT_EQ(undo.status, UndoOutcome::Status::kNothingToUndo);
  EXPECT_THAT(undo.lines, IsEmpty());
}

TEST(UndoJournalDigestTest, DigestsDifferForAnyChangedByte) {
  EXPECT_EQ(JournalDigest(""), "cbf29ce484222325");
  EXPECT_NE(JournalDigest("USERS"), JournalDigest("USERT"));
  EXPECT_EQ(JournalDigest("USERS").size(), 16u);
}

// One byte changed anywhere in a large file, in a word's low or high byte,
// in the last whole chunk or the bytes after it, changes the digest; and
// the digest Finish keeps of a file read in blocks is that of its bytes.
TEST_F(UndoJournalTest, TheDigestOfAFileSeesEveryChangedByte) {
  std::string bytes;
  for (int i = 0; i < 100003; ++i) bytes += static_cast<char>('a' + i % 23);
  const std::string digest = JournalDigest(bytes);
  for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{65535}, std::size_t{65536},
                         std::size_t{99999}, bytes.size() - 1}) {
    std::string changed = bytes;
    changed[at] ^= 0x40;
    EXPECT_NE(JournalDigest(changed), digest) << at;
  }
  UndoJournal run;
  std::string error;
  ASSERT_TRUE(run.Begin(journal(), "areaxfer", &error)) << error;
  ASSERT_TRUE(run.WillCreate(board("BIG")));
  WriteHostFile(board("BIG"), bytes);
  ASSERT_TRUE(run.Finish());
  const std::string manifest = ReadHostFile(run.entryPath() + "/MANIFEST");
  EXPECT_THAT(manifest, HasSubstr("final 100003 " + digest + " " + board("BIG") + "\n"));
}

}  // namespace
}  // namespace platform
