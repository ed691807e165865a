// The conference update: the directory list record bytes, the preparation
// with its questions and decisions (run in a child process fed with keys),
// and appending to a real directory list and download path list.
#include "areaxfer/conference_update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using pcbfixture::ConferenceData;
using pcbfixture::Installation;
using pcbfixture::MainRecord;
using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// The preparation reads keys from its input and may end the whole process (the PCBoard library
// exits with 99 by itself), so it runs in this child program and the tests judge its exit status,
// its output and the files it leaves.
const char kProbe[] = SYSMIG_BINARY_DIR "/areaxfer/conference_update_probe";
// The real lists stay in the source tree and are just read; each fixture writes copies of them
// below its own temporary directory, where the runs may change them.
const char kRealDirList[] = SYSMIG_SOURCE_DIR "/testdata/realdata/pcboard/DIR.LST";
const char kRealDlPath[] = SYSMIG_SOURCE_DIR "/testdata/realdata/pcboard/DLPATH.LST";

// Takes the record's memory as it lies. That equals the bytes on disk because the struct has no
// padding, which the header's static_asserts on size and offsets hold. The length is passed so
// that a sort value of 0, a NUL byte, stays in the string.
std::string Bytes(const DirListRecord& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// ---- The 96-byte record --------------------------------------------------

TEST(DirListRecordBytes, FieldsArePaddedCutAndEndInTheSortByte) {
  // The third row checks the cutting: its DIR path has 31 characters and loses the final T, its
  // download path has 32 and loses a D and the closing backslash. The fourth row checks that bytes
  // above 0x7F pass through unchanged; its text is 14 bytes, hence the 35 - 14 blanks.
  struct Case {
    const char* dirFile;
    const char* downloadPath;
    const char* description;  // a 34-byte field
    uint8_t sortValue;
    // A std::string and not a char pointer, because the second row ends in a NUL sort byte that a
    // C string comparison would drop.
    std::string expected;
  } cases[] = {
      {"C:\\PCB\\GEN\\FILES", "D:\\VBBS\\FILES\\", "Utilities for DOS", 1,
       std::string("C:\\PCB\\GEN\\FILES              ")  // DIR file, 30
           + "D:\\VBBS\\FILES\\                "         // download path, 30
           + "Utilities for DOS                  "       // description, 35
           + "\x01"},                                    // sort value
      {"", "", "", 0,
       std::string(30, ' ') + std::string(30, ' ') + std::string(35, ' ') + std::string(1, '\0')},
      {"C:\\PCB\\GEN\\ABCDEFGHIJKLMNOPQRST", "D:\\A\\BBBBBBBBBBCCCCCCCCCCDDDDDD\\",
       "Sorted by date", 3,
       std::string("C:\\PCB\\GEN\\ABCDEFGHIJKLMNOPQRS")  // cut to 30
           + "D:\\A\\BBBBBBBBBBCCCCCCCCCCDDDDD"          // cut to 30
           + "Sorted by date                     " + "\x03"},
      {"X", "Y", "\xB3 CP437 \xDB text", 4,
       std::string("X") + std::string(29, ' ') + "Y" + std::string(29, ' ') +
           "\xB3 CP437 \xDB text" + std::string(35 - 14, ' ') + "\x04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dirFile);
    // The rest of the zero-filled field ends a short text, as FormatDirListRecord reads up to the
    // first NUL. A text of 34 bytes or more would fill the field and leave no terminator.
    char field[34] = {};
    std::memcpy(field, c.description, std::min(std::strlen(c.description), sizeof field));
    EXPECT_EQ(Bytes(FormatDirListRecord(c.dirFile, c.downloadPath, field, c.sortValue)),
              c.expected);
  }
}

TEST(DirListRecordBytes, FullDescriptionFieldTakesItsOwn34BytesOnly) {
  // The 34 bytes of the field are followed in memory by other data.
  char config[40];
  // 34 digits, the five letters of OTHER and the literal's NUL make exactly 40 bytes, so no NUL
  // stands between the field and what follows it.
  std::memcpy(config, "0123456789012345678901234567890123OTHER", 40);
  DirListRecord record = FormatDirListRecord("A", "B", config, 1);
  // The record's description is 35 bytes but its text is at most 34, so the last byte must be a
  // blank. An O in that place would mean the formatter had read past the field.
  EXPECT_EQ(std::string(record.description, 35), "0123456789012345678901234567890123 ");
}

// ---- The preparation, in a child process ---------------------------------
// The conference update probe runs the preparation with the settings in
// CONFTEST_* and writes one record and line per database.

std::string NewRecords(uint8_t sort = 1) {
  // The paths and texts must match the databases table in the probe. The expected bytes come from
  // FormatDirListRecord itself, so comparing with them shows which records were written and where;
  // the layout is proved by the DirListRecordBytes tests. The array initializers fill the rest of
  // the 34 bytes with NULs.
  char files[34] = "All kinds of files";
  char games[34] = "Games";
  return Bytes(FormatDirListRecord("C:\\PCB\\GEN\\FILES", "D:\\VBBS\\FILES\\", files, sort)) +
         Bytes(FormatDirListRecord("C:\\PCB\\GEN\\GAMES", "D:\\VBBS\\GAMES\\", games, sort));
}
// The download paths of the probe's two databases, in the same order as its records, each with its
// closing backslash and CR LF.
const char kNewLines[] = "D:\\VBBS\\FILES\\\r\nD:\\VBBS\\GAMES\\\r\n";

// Compared as one block, so any change to the wording or the blank lines of the question shows up
// here. Conference 1 is the probe's default.
const char kFirstQuestion[] =
    "\n\nFile \"C:\\PCB\\DIR.LST\" Exists,\n"
    "This your file directory configuration for conference 1.\n"
    "\nEnter one of the following options:\n"
    "\n\n  O  -  overwrite the file with new converted data\n"
    "\n  A  -  append the converted data to the end of the existing data\n"
    "\n  S  -  skip updating the PCBoard conference file configuration and continue\n"
    "\n  X  -  exit the directory conversion program completely\n"
    "\n\nEnter your choice (O,A,S,X) :\n";
// Differs from the first question in the file name, in the line naming its purpose and in what S
// skips: here just the download path list.
const char kSecondQuestion[] =
    "\n\nFile \"C:\\PCB\\DLPATH.LST\" Exists,\n"
    "This your file Download path for conference 1.\n"
    "\nEnter one of the following options:\n"
    "\n\n  O  -  overwrite the file with new converted data\n"
    "\n  A  -  append the converted data to the end of the existing data\n"
    "\n  S  -  skip updating the DLPATH file and continue\n"
    "\n  X  -  exit the directory conversion program completely\n"
    "\n\nEnter your choice (O,A,S,X) :\n";
const char kAborted[] = "\n\n*** Directory conversion was aborted ***\n\n";
// Shown when the conference cannot be used. Despite the word ERROR the run goes on and ends with
// 0, just without the conference update.
const char kNoConference[] = "\n\n*** ERROR, Unable to get PCBoard configuration info ***\n\n";

// A board with conferences 0 and 1 on drive C:, the real directory list and
// download path list as conference 1's files, and a working directory
// without PCBOARD.DAT.
class ConferenceBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    // The highest conference number, not a count: 1 goes with the two records below, for
    // conferences 0 and 1.
    pcb_.highestConference = 1;
    pcb_.conferenceData = ConferenceData({
        MainRecord("C:\\PCB\\DIR0.LST", "C:\\PCB\\DLPATH0.LST", 'a'),
        MainRecord("C:\\PCB\\DIR.LST", "C:\\PCB\\DLPATH.LST", 'b'),
    });
    pcb_.additionalData = pcbfixture::AdditionalData("XY");
    // Written so that the WORK directory exists when a child is started in it. A PCBOARD.DAT there
    // would be used in place of the board's own, as PcboardDatInWorkingDirectoryWins shows.
    WriteHostFile(root_ / "WORK/README", "");
  }

  // Also puts the list back to its real contents, which the tests that loop over cases need
  // because the previous run may have changed it.
  void WithRealDirList() { WriteHostFile(DirList(), realDirList_); }
  void WithRealDlPath() { WriteHostFile(DlPath(), realDlPath_); }

  // Runs the child with the keys as its input and extra environment entries.
  ProcessResult Run(const std::string& keys, std::vector<std::string> env = {}) {
    // The board is written at the start of the run, so a test changes pcb_ first and calls Run
    // afterwards.
    pcb_.Write(root_.path());
    ProcessOptions options;
    options.workingDirectory = root_ / "WORK";
    // The child gets these keys and then the end of input. A question reached with no key left
    // counts as an abort, so a test must give one key for each question it expects to pass.
    options.input = keys;
    options.env = {"SYSMIG_DRIVE_C=" + root_.path(), "SYSMIG_CONSOLE=cp437",
                   "CONFTEST_PCBDAT=C:\\PCB\\PCBOARD.DAT"};
    // Appended after the defaults because a test may name a variable again:
    // MissingPcboardDatEndsWithCode4 passes a second CONFTEST_PCBDAT and expects that one to
    // count.
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.timeoutSeconds = 30;
    return platform::testing::RunProcess(kProbe, {}, options);
  }

  std::string DirList() const { return root_ / "PCB/DIR.LST"; }
  std::string DlPath() const { return root_ / "PCB/DLPATH.LST"; }

  TempDir root_;
  Installation pcb_;
  // Kept in memory as the reference that the list is compared with after a run; const, so that no
  // test can shift its own expectation.
  const std::string realDirList_ = ReadHostFile(kRealDirList);
  const std::string realDlPath_ = ReadHostFile(kRealDlPath);
};

// The append tests expect old contents plus new ones, which gives a well-formed list just when the
// old one ends on a boundary: 602 records of 96 bytes are 57792 bytes, and the last path line is
// closed by CR LF.
TEST_F(ConferenceBoard, RealDataFilesHoldWholeRecordsAndLines) {
  ASSERT_EQ(realDirList_.size(), 602u * 96u);
  ASSERT_EQ(realDlPath_.substr(realDlPath_.size() - 2), "\r\n");
}

// The first key answers for the directory list, the second for the download path list, and the two
// decisions are independent. With SA, DIR.LST keeps its 57792 bytes while DLPATH.LST still gains
// two lines.
TEST_F(ConferenceBoard, AnswersDecideAboutBothFiles) {
  struct Case {
    const char* keys;
    bool replaceDirList;  // else appended
    bool skipDirList;     // no records at all
    const char* dlPath;   // "append", "replace" or "keep"
  } cases[] = {
      {"AA", false, false, "append"}, {"aa", false, false, "append"},
      {"OO", true, false, "replace"}, {"oo", true, false, "replace"},
      {"OA", true, false, "append"},  {"AO", false, false, "replace"},
      {"SA", false, true, "append"},  // S at the first stops the records only
      {"sO", false, true, "replace"}, {"AS", false, false, "keep"},
      {"SS", false, true, "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The lists are restored for each case, since the one before has appended to them or replaced
    // them.
    WithRealDirList();
    WithRealDlPath();
    ProcessResult result = Run(c.keys);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find(kFirstQuestion), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(kSecondQuestion), std::string::npos) << result.out;

    std::string dirList = ReadHostFile(DirList());
    if (c.skipDirList) {
      EXPECT_EQ(dirList, realDirList_);
      // S at the first question turns UpdatePCBDir to N, and the probe writes records just while
      // it is Y. The path lines hang on downloadPaths instead, so they can still be written.
      EXPECT_NE(result.out.find("[UpdatePCBDir=N "), std::string::npos);
    } else {
      // After A the list is 57792 + 192 bytes long, after O just the 192 bytes of the two new
      // records.
      EXPECT_EQ(dirList, (c.replaceDirList ? "" : realDirList_) + NewRecords());
    }
    std::string dlPath = ReadHostFile(DlPath());
    std::string how = c.dlPath;
    std::string expected = how == "append"    ? realDlPath_ + kNewLines
                           : how == "replace" ? std::string(kNewLines)
                                              : realDlPath_;
    EXPECT_EQ(dlPath, expected);
  }
}

TEST_F(ConferenceBoard, BannerComesBeforeTheSecondQuestion) {
  WithRealDirList();
  WithRealDlPath();
  ProcessResult result = Run("AA");
  std::size_t first = result.out.find(kFirstQuestion);
  // The search starts at the first question, so a banner shown earlier does not count. A banner
  // not found gives npos, the largest value, and fails the comparison below.
  std::size_t banner = result.out.find("VBBS To PCBoard file database conversion", first);
  std::size_t second = result.out.find(kSecondQuestion);
  ASSERT_NE(first, std::string::npos) << result.out;
  EXPECT_LT(banner, second);
}

// The single keys and the empty input abort at the first question. AX, O with Enter and S with
// Escape pass the first and abort at the second, which shows that an answer already given has
// changed nothing on disk yet.
TEST_F(ConferenceBoard, AnyOtherAnswerAbortsWithCode2) {
  const char* answers[] = {"X", "x", "\r", "\n", "\x1B", "Q", "", "AX", "O\r", "S\x1B"};
  for (const char* keys : answers) {
    // PrintToString escapes control characters, so that Enter and Escape are readable in a failure
    // message.
    SCOPED_TRACE(::testing::PrintToString(std::string(keys)));
    WithRealDirList();
    WithRealDlPath();
    ProcessResult result = Run(keys);
    EXPECT_EQ(result.status, 2) << result.out;
    EXPECT_NE(result.out.find(kAborted), std::string::npos) << result.out;
    // The probe prints this line once the preparation has let it go on, so its absence shows that
    // no database was reached.
    EXPECT_EQ(result.out.find("[UpdatePCBDir"), std::string::npos);
    // The closing box comes before the message.
    EXPECT_LT(result.out.rfind("VBBS To PCBoard file database conversion"),
              result.out.find(kAborted));
    // Holds even after O at the first question, because the directory list is emptied by the first
    // record and not by the answer.
    EXPECT_EQ(ReadHostFile(DirList()), realDirList_);
    EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
  }
}

// With questions off, existing files are treated as if O had been answered. The two lists are
// emptied at different times: the download path list before the conversion, the directory list
// when the first record is written.
TEST_F(ConferenceBoard, NeverAskingOverwritesBoth) {
  WithRealDirList();
  WithRealDlPath();
  ProcessResult result = Run("", {"CONFTEST_ASK=N"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out.find("Enter your choice"), std::string::npos);
  // The download path list is gone before the conversion starts.
  EXPECT_NE(result.out.find("[UpdatePCBDir=Y DownloadPaths=1 DlPathPresent=0]"), std::string::npos)
      << result.out;
  EXPECT_EQ(ReadHostFile(DirList()), NewRecords());
  EXPECT_EQ(ReadHostFile(DlPath()), kNewLines);
}

// O just marks the directory list for replacement by the next record. With no database written
// there is no such record, and the board keeps its old list.
TEST_F(ConferenceBoard, OverwriteWithoutAnyDatabaseLeavesTheDirectoryList) {
  WithRealDirList();
  WithRealDlPath();
  ProcessResult result = Run("OA", {"CONFTEST_DATABASES=0"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(ReadHostFile(DirList()), realDirList_);
  EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
}

// Without an existing directory list nothing is asked, and an existing download path list is
// neither changed nor asked about, although the two new databases are recorded in DIR.LST.
TEST_F(ConferenceBoard, MissingDirectoryListIsCreatedAndDownloadPathsLeftAlone) {
  WithRealDlPath();
  ProcessResult result = Run("");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(result.out.find("Enter your choice"), std::string::npos);
  EXPECT_EQ(ReadHostFile(DirList()), NewRecords());
  EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
}

// The reverse case: with the directory list there and no download path list, one key is enough and
// the path list is made by the first line written.
TEST_F(ConferenceBoard, MissingDownloadPathListIsCreatedWithoutSecondQuestion) {
  WithRealDirList();
  ProcessResult result = Run("A");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(kFirstQuestion), std::string::npos);
  // The search minds case, so DlPathPresent in the probe's own status line does not match.
  EXPECT_EQ(result.out.find("DLPATH"), std::string::npos);
  EXPECT_EQ(ReadHostFile(DirList()), realDirList_ + NewRecords());
  EXPECT_EQ(ReadHostFile(DlPath()), kNewLines);
}

TEST_F(ConferenceBoard, SortValueEndsEveryRecord) {
  ProcessResult result = Run("", {"CONFTEST_SORT=3"});
  EXPECT_EQ(result.status, 0) << result.out;
  std::string dirList = ReadHostFile(DirList());
  // Two records of 96 bytes. The sort byte is the last of each, at 95 and 95 + 96 = 191; the size
  // is asserted first so that these indexes are valid.
  ASSERT_EQ(dirList.size(), 192u);
  EXPECT_EQ(dirList[95], '\x03');
  EXPECT_EQ(dirList[191], '\x03');
}

TEST_F(ConferenceBoard, UnknownSortValueIsRefusedBeforeAnythingIsWritten) {
  WithRealDirList();
  WithRealDlPath();
  // 5 is one above the highest value PCBoard knows. With questions off both lists would otherwise
  // be overwritten, so finding them unchanged shows that the check comes before any change.
  ProcessResult result = Run("OO", {"CONFTEST_SORT=5", "CONFTEST_ASK=N"});
  EXPECT_EQ(result.status, 5) << result.out;
  EXPECT_NE(result.out.find("DirSortOrder 5 is not a PCBoard sort order (0 to 4)"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(ReadHostFile(DirList()), realDirList_);
  EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
}

// A conference that cannot be used does not stop the run: the exit code stays 0, the update is
// switched off as after S, and here the download path lines are off as well.
TEST_F(ConferenceBoard, UnusableConferenceGoesOnWithoutUpdates) {
  struct Case {
    const char* name;
    int conference;
    bool removeConferenceFile;
  } cases[] = {
      {"conference 5 of 2", 5, false},
      {"conference -1", -1, false},
      {"no conference data file", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithRealDirList();
    WithRealDlPath();
    // pcb_ lives through the whole loop, so an entry set for one case would carry over to the
    // next.
    pcb_.extraLines.clear();
    // Entry 31 names the conference data file. It is pointed at a name under which the board has
    // no file, so the record cannot be read.
    if (c.removeConferenceFile) pcb_.extraLines[31] = "C:\\PCB\\NOCONF";
    ProcessResult result = Run("OO", {"CONFTEST_CONFERENCE=" + std::to_string(c.conference)});
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_NE(result.out.find(kNoConference), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("[UpdatePCBDir=N DownloadPaths=0"), std::string::npos);
    EXPECT_EQ(ReadHostFile(DirList()), realDirList_);
    EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
  }
}

TEST_F(ConferenceBoard, ConferenceWithoutDirectoryListGoesOnWithoutUpdates) {
  // Conference 1 has a download path list, X, but no directory list. The empty directory list name
  // alone is enough to make the conference unusable.
  pcb_.conferenceData = ConferenceData({MainRecord("", "", 'a'), MainRecord("", "X", 'b')});
  ProcessResult result = Run("");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find(kNoConference), std::string::npos) << result.out;
}

TEST_F(ConferenceBoard, MissingPcboardDatEndsWithCode4) {
  ProcessResult result = Run("", {"CONFTEST_PCBDAT=C:\\PCB\\NOPE.DAT"});
  EXPECT_EQ(result.status, 4) << result.out;
  EXPECT_NE(result.out.find("\n\n*** Unable to open C:\\PCB\\NOPE.DAT ***\n\n"), std::string::npos)
      << result.out;
}

TEST_F(ConferenceBoard, WrongVersionOfPcboardDatEndsWithCode99) {
  // 14.0 is refused here, while other tests go on with 14.5 and 15.0. The 99 comes from the
  // PCBoard library ending the process, not from a RunEnd the probe could show.
  pcb_.version = "14.0";
  ProcessResult result = Run("");
  EXPECT_EQ(result.status, 99) << result.out;
  EXPECT_NE(result.out.find("Wrong version of PCBOARD.DAT file"), std::string::npos) << result.out;
}

TEST_F(ConferenceBoard, PcboardDatInWorkingDirectoryWins) {
  // The working directory's PCBOARD.DAT names conference files whose
  // conference 0 uses LOCAL.LST; the configured one stays unused but must exist.
  WriteHostFile(root_ / "WORK/PCBOARD.DAT",
                pcbfixture::DatText("14.5", {{31, "C:\\LOCAL\\CNAMES"}, {108, "0"}}));
  WriteHostFile(root_ / "LOCAL/CNAMES.@@@",
                ConferenceData({MainRecord("C:\\LOCAL\\LOCAL.LST", "C:\\LOCAL\\LOCAL.PTH", 'z')}));
  ProcessResult result = Run("", {"CONFTEST_CONFERENCE=0"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(ReadHostFile(root_ / "LOCAL/LOCAL.LST"), NewRecords());
  // DIR0.LST is conference 0's list on the board. It would have been made here if the configured
  // PCBOARD.DAT had been the one loaded.
  EXPECT_FALSE(HostPathExists(root_ / "PCB/DIR0.LST"));

  // The working directory still has a usable PCBOARD.DAT, yet the run ends with 4, because the
  // configured path is checked for existence before the configuration is loaded.
  result = Run("", {"CONFTEST_CONFERENCE=0", "CONFTEST_PCBDAT=C:\\PCB\\NOPE.DAT"});
  EXPECT_EQ(result.status, 4) << result.out;
}

TEST_F(ConferenceBoard, UnwritableFilesEndWithCode5) {
  struct Case {
    const char* dirList;
    const char* dlPath;
    const char* expected;
  } cases[] = {
      {"C:\\NODIR\\DIR.LST", "C:\\PCB\\DLPATH.LST",
       "\n\n*** Error, Unable to open or create C:\\NODIR\\DIR.LST ***\n\n"},
      {"C:\\PCB\\DIR.LST", "C:\\NODIR\\DLPATH.LST",
       "\n\n*** Error, Unable to open or create C:\\NODIR\\DLPATH.LST ***\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The second case needs an existing DIR.LST: without one the download path list would be left
    // alone and its unusable path never tried.
    WithRealDirList();
    pcb_.conferenceData =
        ConferenceData({MainRecord("", "", 'a'), MainRecord(c.dirList, c.dlPath, 'b')});
    ProcessResult result = Run("", {"CONFTEST_ASK=N"});
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
  }
}

TEST_F(ConferenceBoard, PathShownInQuestionCannotDriveTheTerminal) {
  // ESC [2J is the terminal sequence that clears the screen. A path comes from the board's data,
  // so it must be shown with its control characters replaced; here ESC becomes a question mark.
  pcb_.conferenceData = ConferenceData(
      {MainRecord("", "", 'a'), MainRecord("C:\\PCB\\D\x1B[2J.LST", "C:\\PCB\\DLPATH.LST", 'b')});
  // The file has to exist, even if empty, or the question that shows its name would not be asked.
  WriteHostFile(root_ / "PCB/D\x1B[2J.LST", "");
  ProcessResult result = Run("X");
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.out.find("File \"C:\\PCB\\D?[2J.LST\" Exists,"), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("\x1B[2J"), std::string::npos);
}

// A failed write is reported as such, with the path, and leaves the list
// as it was before the record or line.
TEST_F(ConferenceBoard, FailedWritesEndWithCode5AndKeepTheListsWhole) {
  // The probe writes record, line, record, line. When write 1 fails nothing is added; when write 2
  // fails the first record is already in DIR.LST and stays, and the second database is not
  // reached.
  struct Case {
    const char* fault;  // which file write fails: the first is the first record
    const char* expected;
    std::size_t recordsAdded;  // whole records the directory list gained
  } cases[] = {
      {"write:1:29", "\n\n*** Error, Unable to write C:\\PCB\\DIR.LST ***\n\n", 0},
      {"write:2:29", "\n\n*** Error, Unable to write C:\\PCB\\DLPATH.LST ***\n\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    WithRealDirList();
    WithRealDlPath();
    ProcessResult result = Run("AA", {std::string("SYSMIG_FAULT=") + c.fault});
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find(c.expected), std::string::npos) << result.out;
    // A refused record returns 1 and the probe goes on, while a failed write returns -1 and ends
    // it with 5. This keeps the two apart.
    EXPECT_EQ(result.out.find("[refused]"), std::string::npos);
    EXPECT_EQ(ReadHostFile(DirList()), realDirList_ + NewRecords().substr(0, 96 * c.recordsAdded));
    EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
  }
}

// ---- Through the real program ---------------------------------------------

// A VBBS installation on drive V: with the file databases FILES and GAMES,
// converted by areaxfer into conference 1 of the board on drive C:.
class ConferenceRun : public ConferenceBoard {
 protected:
  void SetUp() override {
    ConferenceBoard::SetUp();
    vbbsfixture::WriteSysPaths(vbbs_);
    auto path = [](const std::string& text) { return text + std::string(32 - text.size(), ' '); };
    vbbsfixture::WriteDatabaseCfg(
        vbbs_,
        {vbbsfixture::MakeDbConfig({.name = "FILES",
                                    .filePath = path("V:\\VBBS\\FILES\\"),
                                    .description = "All kinds of files"}),
         vbbsfixture::MakeDbConfig(
             {.name = "GAMES", .filePath = path("V:\\VBBS\\GAMES\\"), .description = "Games"})});
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabase(vbbs_, "FILES",
                               {{.fileName = "A.ZIP", .description = "An archive"}});
    vbbsfixture::WriteDatabase(vbbs_, "GAMES", {{.fileName = "B.ZIP", .description = "A game"}});
    // Makes the GEN directory that /DL names, where the converted DIR files go.
    WriteHostFile(root_ / "PCB/GEN/README", "");
  }

  ProcessResult RunProgram(const std::string& keys, std::vector<std::string> args = {}) {
    pcb_.Write(root_.path());
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, root_ / "WORK");
    options.input = keys;
    options.env.insert(options.env.end(),
                       {"SYSMIG_DRIVE_C=" + root_.path(), "SYSMIG_CONSOLE=cp437"});
    std::vector<std::string> all = {"/VM=V:\\VBBS", "/PD=C:\\PCB\\PCBOARD.DAT", "/DL=C:\\PCB\\GEN",
                                    "/UD=N", "/FC=1"};
    // Later switches override earlier ones, so a test can replace a default: the case without
    // PCBOARD.DAT passes a second /PD.
    all.insert(all.end(), args.begin(), args.end());
    return platform::testing::RunProcess(vbbsfixture::kAreaxfer, all, options);
  }

  // Runs the program on a terminal; at the first question about an existing
  // file types keys and sends signalNumber (0 for none).
  ProcessResult RunToTheQuestion(const std::string& keys, int signalNumber) {
    pcb_.Write(root_.path());
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, root_ / "WORK");
    options.env.insert(options.env.end(),
                       {"SYSMIG_DRIVE_C=" + root_.path(), "SYSMIG_CONSOLE=cp437"});
    // Keys and signal are held back until the question is on the screen, so that they arrive while
    // the program waits for an answer and not during its start.
    return platform::testing::RunInTerminalOnCue(
        vbbsfixture::kAreaxfer,
        {"/VM=V:\\VBBS", "/PD=C:\\PCB\\PCBOARD.DAT", "/DL=C:\\PCB\\GEN", "/UD=N", "/FC=1"}, options,
        "Enter your choice (O,A,S,X) :", keys, signalNumber);
  }

  // The records the run writes for FILES and GAMES.
  static std::string RunRecords(uint8_t sort = 1) {
    // The same records as NewRecords but with the download paths on drive V:, where this
    // installation keeps its databases.
    char files[34] = "All kinds of files";
    char games[34] = "Games";
    return Bytes(FormatDirListRecord("C:\\PCB\\GEN\\FILES", "V:\\VBBS\\FILES\\", files, sort)) +
           Bytes(FormatDirListRecord("C:\\PCB\\GEN\\GAMES", "V:\\VBBS\\GAMES\\", games, sort));
  }
  static constexpr char kRunLines[] = "V:\\VBBS\\FILES\\\r\nV:\\VBBS\\GAMES\\\r\n";

  vbbsfixture::VBBSInstall vbbs_;
};

// Ctrl-C at a question answers X; SIGTERM and SIGHUP end the run the same
// way with their own code. Nothing is converted or listed.
TEST_F(ConferenceRun, InterruptAtAQuestionAbortsAsX) {
  // The status after a signal is 128 plus its number: 128 + 15 = 143 for SIGTERM and 128 + 1 = 129
  // for SIGHUP. Ctrl-C is typed as the character 0x03 on the terminal and ends with 2, the same as
  // X.
  struct Case {
    const char* name;
    std::string keys;
    int signalNumber;
    int status;
  } const cases[] = {{"Ctrl-C", "\x03", 0, 2},
                     {"X", "X", 0, 2},
                     {"SIGTERM", "", SIGTERM, 143},
                     {"SIGHUP", "", SIGHUP, 129}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithRealDirList();
    WithRealDlPath();
    const ProcessResult result = RunToTheQuestion(c.keys, c.signalNumber);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find("*** Directory conversion was aborted ***"), std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("Converting"), std::string::npos);
    EXPECT_EQ(ReadHostFile(DirList()), realDirList_);
    EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_);
    // The DIR file of the first database would be here if the conversion had begun.
    EXPECT_FALSE(HostPathExists(root_ / "PCB/GEN/FILES"));
  }
}

TEST_F(ConferenceRun, AppendsOneRecordAndOneLinePerConvertedDatabase) {
  WithRealDirList();
  WithRealDlPath();
  ProcessResult result = RunProgram("AA");
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(ReadHostFile(DirList()), realDirList_ + RunRecords());
  EXPECT_EQ(ReadHostFile(DlPath()), realDlPath_ + kRunLines);
  EXPECT_TRUE(HostPathExists(root_ / "PCB/GEN/FILES"));
}

TEST_F(ConferenceRun, ReplacesBothWithoutQuestionsAndUsesTheSortSwitch) {
  WithRealDirList();
  WithRealDlPath();
  ProcessResult result = RunProgram("", {"/AB=N", "/DS=4"});
  ASSERT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(ReadHostFile(DirList()), RunRecords(4));
  EXPECT_EQ(ReadHostFile(DlPath()), kRunLines);
}

TEST_F(ConferenceRun, ExitCodesOfTheConferenceUpdate) {
  struct Case {
    const char* name;
    const char* keys;
    std::vector<std::string> args;
    const char* version;
    const char* dlPathList;
    int status;
    const char* message;
    // False for the unwritable download path list: that failure comes after the first record, when
    // /AB=N has already replaced the directory list. The other cases end during the preparation.
    bool dirListKept = true;  // the run ended before the first record
  } cases[] = {
      {"answer X",
       "AX",
       {},
       "15.0",
       "C:\\PCB\\DLPATH.LST",
       2,
       "*** Directory conversion was aborted ***"},
      {"no PCBOARD.DAT",
       "",
       {"/PD=C:\\PCB\\MISSING.DAT"},
       "15.0",
       "C:\\PCB\\DLPATH.LST",
       4,
       "*** Unable to open C:\\PCB\\MISSING.DAT ***"},
      {"download path list unwritable",
       "",
       {"/AB=N"},
       "14.5",
       "C:\\NODIR\\DLPATH.LST",
       5,
       "*** Error, Unable to open or create C:\\NODIR\\DLPATH.LST ***",
       false},
      {"wrong PCBOARD.DAT version",
       "",
       {},
       "16.0",
       "C:\\PCB\\DLPATH.LST",
       99,
       "Wrong version of PCBOARD.DAT file"},
      {"sort value unknown to PCBoard",
       "",
       {"/DS=7"},
       "15.0",
       "C:\\PCB\\DLPATH.LST",
       5,
       "DirSortOrder 7 is not a PCBoard sort order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WithRealDirList();
    WithRealDlPath();
    // Version and conference data are set anew for each case, before RunProgram writes the board.
    pcb_.version = c.version;
    pcb_.conferenceData = ConferenceData(
        {MainRecord("", "", 'a'), MainRecord("C:\\PCB\\DIR.LST", c.dlPathList, 'b')});
    ProcessResult result = RunProgram(c.keys, c.args);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find(c.message), std::string::npos) << result.out;
    if (c.dirListKept) {
      EXPECT_EQ(ReadHostFile(DirList()), realDirList_);
    }
  }
}

// ---- Refused records ------------------------------------------------------

// Refused before any file is touched (no directory list is known here, so a
// write attempt would end the test program).
TEST(DirListRecordRefusal, OverlongDirPathOrUnknownSortWritesNothing) {
  char description[34] = "Files";
  // 11 characters of directory and 20 letters make 31, one more than the record's field.
  // FormatDirListRecord would cut such a path, but a cut path names another file, so
  // WriteDirListRecord refuses it.
  std::string longPath = "C:\\PCB\\GEN\\" + std::string(20, 'A');  // 31 characters
  ConferenceUpdate update;
  // The answer must be 1, refused, and not -1, which would mean that opening or writing the list
  // had been tried.
  EXPECT_EQ(WriteDirListRecord(update, longPath.c_str(), "D:\\F\\", description, 1), 1);
  EXPECT_EQ(WriteDirListRecord(update, "C:\\PCB\\GEN\\FILES", "D:\\F\\", description, 5), 1);
}

}  // namespace

}  // namespace areaxfer
