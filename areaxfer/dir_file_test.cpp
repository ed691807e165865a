/*
 * Runs the database conversion against fixture databases on a mapped drive V: and compares the DIR
 * files, conference lists, console text and exit codes with expected bytes. The helpers at the top
 * spell out the DIR layout by hand instead of calling the writer, so a change in the writer cannot
 * change the expectation with it. A test sets fields of settings, writes the database list and the
 * databases, then calls Convert, which runs ConvertFileDatabases in this process on the fixture's
 * own run state. ListedConversion adds the two conference lists; Program starts the real
 * executable instead and passes the settings as switches.
 */
#include "areaxfer/dir_file.h"

// Fixture records are written with designated initializers naming only the
// fields a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
using ::testing::HasSubstr;
using ::testing::Not;
using vbbsfixture::FileEntry;
using vbbsfixture::MakeDbConfig;
using vbbsfixture::MakeDbGroup;
using vbbsfixture::UploadDate;

// --- hand-written pieces of DIR files -------------------------------------

const std::string kCrLf = "\r\n";

// The heading of a DIR file for a description of 32 characters or fewer.
std::string Heading(const std::string& description) {
  // The three box rows are 66 columns wide: 1 + 64 + 1 for the borders, 2 + 32 + 31 + 1 for the
  // text row. "New uploads" has 11 characters and so gets 21 blanks in front. The subtraction is
  // unsigned: a description over 32 characters would wrap it to a huge count and make std::string
  // throw.
  return kCrLf +                                                // empty line
         "\xC9" + std::string(64, '\xCD') + "\xBB" + kCrLf +    // top border
         "\xBA " + std::string(32 - description.size(), ' ') +  // right-aligned
         description + std::string(31, ' ') + "\xBA" + kCrLf +  // in 32 columns
         "\xC8" + std::string(64, '\xCD') + "\xBC" + kCrLf +    // bottom border
         kCrLf;                                                 // empty line
}

// Takes at most 44 characters; a longer text would wrap the unsigned subtraction.
std::string Pad44(const std::string& text) { return text + std::string(44 - text.size(), ' '); }

// A file line from its columns as they stand: name (12), size (8), date (8)
// and the description line (padded here to 44).
std::string FileLine(const std::string& name12, const std::string& size8, const std::string& date8,
                     const std::string& description) {
  // 12 + 1 + 8 + 2 + 8 + 2 puts the description after 33 columns, and its 44 columns end the line
  // at 77 before the line end. The caller pads name, size and date itself, so their alignment is
  // checked as well.
  return name12 + " " + size8 + "  " + date8 + "  " + Pad44(description) + kCrLf;
}

std::string Continuation(const std::string& text) {
  // 31 blanks and the two characters of the mark make 33 columns, so the text stands right under
  // the description of the file line.
  return std::string(31, ' ') + "| " + Pad44(text) + kCrLf;
}

// --- whole conversions ------------------------------------------------------

class Conversion : public ::testing::Test {
 protected:
  // Gives a run that converts every file database not on CD-ROM and touches no conference list; a
  // test changes only what it is about.
  void SetUp() override {
    vbbsfixture::MapDrive(vbbs);
    vbbsfixture::WriteSysPaths(vbbs);
    // Group A has type letter F, the only type the conversion takes; group B is a message group,
    // there to be passed over.
    vbbsfixture::WriteDbGroupCfg(vbbs, {MakeDbGroup('F', 'A'), MakeDbGroup('M', 'B')});
    // Writing a file into the folder makes the folder exist; the conversion does not create it.
    WriteHostFile(vbbs.Host("V:\\PCB\\GEN\\.keep"), "");
    // Zeroed first, so DriveFilter and DirFilter are empty and let each database through. It has
    // to stay ahead of the copies below, which it would wipe.
    std::memset(&settings, 0, sizeof settings);
    std::strcpy(settings.MainVBBSDir, "V:\\VBBS");
    std::strcpy(settings.UseDIZ, "N");
    std::strcpy(settings.UpdatePCBDir, "N");
    std::strcpy(settings.DirListPath, "V:\\PCB\\GEN");
    std::strcpy(settings.SkipCDs, "Y");
    // The database loop looks at this flag, not at the SkipCDs text, so a test that changes one
    // has to change both.
    settings.skipCdFlag = true;
    // High enough to stay out of the way. The zero left by the clearing would end the run with
    // code 9 at the first file database, since 0 databases counted already reach a limit of 0.
    settings.limit = 32767;
    settings.sortValue = 1;
  }

  // Runs the conversion; returns what it showed on the console and keeps
  // the exit code its end asks for in exitCode.
  std::string Convert() {
    // The library reads from the fixture's directory whatever settings.MainVBBSDir says; that
    // setting only lends its drive to download paths without one.
    SetVBBSMainDir(vbbs.mainDir.c_str());
    ::testing::internal::CaptureStdout();
    exitCode = ConvertFileDatabases(*run).exitCode;
    // Text still held in the console's buffer would otherwise miss the capture.
    platform::ConsoleFlush();
    return ::testing::internal::GetCapturedStdout();
  }

  // The DIR file written for a database ("" when there is none).
  std::string Dir(const std::string& name) const {
    return ReadHostFile(vbbs.Host("V:\\PCB\\GEN\\" + name));
  }
  // Tells a missing DIR file from an empty one, which Dir cannot: it gives "" for both.
  bool HasDir(const std::string& name) const {
    return platform::testing::HostPathExists(vbbs.Host("V:\\PCB\\GEN\\" + name));
  }

  // The order of the entries matters: the conversion takes them in this order, which decides who
  // is first at a DIR name and who stands beyond the limit.
  void Databases(const std::vector<vbbsfixture::DbConfigFields>& entries) {
    std::vector<VBBSDbConfig> configs;
    for (const auto& e : entries) configs.push_back(MakeDbConfig(e));
    vbbsfixture::WriteDatabaseCfg(vbbs, configs);
  }

  vbbsfixture::VBBSInstall vbbs;
  int exitCode = 0;
  // Has to be declared before settings and loadBuffer: members are initialised in declaration
  // order, and both references bind to parts of this object.
  std::unique_ptr<AreaxferRun> run = std::make_unique<AreaxferRun>();
  ConverterSettings& settings = run->settings;
  char (&loadBuffer)[kDescriptionBufferSize] = run->loadBuffer;
};

// Covers the whole path of a record: the status test (HIDDEN.ZIP has status 1 and is left out),
// month names in any case, the capitalised first letter, a digit left as it is, and the filling of
// lines.
TEST_F(Conversion, WritesTheDirFileByteForByte) {
  Databases({{.name = "UPLOADS", .filePath = "V:\\FILES\\UP\\", .description = "New uploads"}});
  vbbsfixture::WriteDatabase(
      vbbs, "UPLOADS",
      {{.fileName = "GAME.ZIP",
        .description = "a fine game",
        .fileSize = 12345,
        .uploadDate = UploadDate("MAR", 7, 95)},
       {.fileName = "TOOL.ARJ",
        .description = "Disk tool",
        .fileSize = 999,
        .uploadDate = UploadDate("nov", 30, 94),
        .longDescription = "that repairs, sorts and checks every floppy in the drawer, "
                           "fast and without fuss"},
       {.fileName = "HIDDEN.ZIP", .description = "Not listed", .status = 1},
       {.fileName = "9LIVES.TXT",
        .description = "9 lives of a cat",
        .fileSize = 7,
        .uploadDate = UploadDate("Dec", 1, 93)}});
  const std::string screen = Convert();

  // The first line of TOOL.ARJ stops at 40 characters because " every" would make it 46. The next
  // one is exactly 44 long, the full width, and "fuss" goes to a line of its own.
  EXPECT_EQ(
      Dir("UPLOADS"),
      Heading("New uploads") + FileLine("GAME.ZIP    ", "   12345", "03-07-95", "A fine game") +
          FileLine("TOOL.ARJ    ", "     999", "11-30-94",
                   "Disk tool that repairs, sorts and checks") +
          Continuation("every floppy in the drawer, fast and without") + Continuation("fuss") +
          FileLine("9LIVES.TXT  ", "       7", "12-01-93", "9 lives of a cat"));

  // Not a terminal: the database line and the closing 100% line, no
  // per-record progress.
  EXPECT_EQ(screen,
            "Converting "
            "UPLOADS "  // name in 8
            "    "
            "New uploads                     "  // description in 32
            "100%              \n");            // 100%, 14 blanks
}

// The CD-ROM field is compared with exactly 1, so OTHER with the value 2 is converted even while
// CDs are skipped.
TEST_F(Conversion, SelectsFileDatabasesOnly) {
  Databases({{.name = "FILES", .group = 'A'},
             {.name = "MSGS", .group = 'B'},  // type letter 'M'
             {.name = "LOST", .group = 'Z'},  // group not found
             {.name = "CDROM", .group = 'A', .cdRom = 1},
             {.name = "OTHER", .group = 'A', .cdRom = 2}});
  // Each database gets its data file, also the ones to be left out, so a missing DIR file can only
  // come from the selection.
  for (const char* name : {"FILES", "MSGS", "LOST", "CDROM", "OTHER"}) {
    vbbsfixture::WriteDatabase(vbbs, name, {});
  }
  const std::string screen = Convert();
  EXPECT_TRUE(HasDir("FILES"));
  EXPECT_TRUE(HasDir("OTHER"));
  EXPECT_FALSE(HasDir("MSGS"));
  EXPECT_FALSE(HasDir("LOST"));
  EXPECT_FALSE(HasDir("CDROM"));
  // A database without records still gives a DIR file, holding the heading alone.
  EXPECT_EQ(Dir("FILES"), Heading(""));

  std::strcpy(settings.SkipCDs, "N");
  settings.skipCdFlag = false;
  // A second run in the same fixture works because the first one read the database list to its
  // end, and because ConvertFileDatabases starts with fresh progress: otherwise FILES would count
  // as written already.
  Convert();
  EXPECT_TRUE(HasDir("CDROM"));
}

// FILES1 lets FILES through, as the first five characters agree, but not FILESX, where the sixth
// differs. FILE matches nothing here: over the length of each name it is too short. A filter that
// starts with ALL in either case takes everything.
TEST_F(Conversion, NameFilter) {
  Databases({{.name = "FILES"}, {.name = "FILESX"}, {.name = "GAMES"}});
  for (const char* name : {"FILES", "FILESX", "GAMES"}) vbbsfixture::WriteDatabase(vbbs, name, {});
  struct Case {
    const char* filter;
    std::vector<std::string> converted;
  } const cases[] = {
      {"", {"FILES", "FILESX", "GAMES"}},
      {"ALL", {"FILES", "FILESX", "GAMES"}},
      {"all", {"FILES", "FILESX", "GAMES"}},
      {"ALLFILES", {"FILES", "FILESX", "GAMES"}},
      {"files", {"FILES"}},
      {"FILES1", {"FILES"}},  // compared over the database name's length
      {"FILE", {}},
      {"GAMES", {"GAMES"}},
  };
  for (const auto& c : cases) {
    for (const char* name : {"FILES", "FILESX", "GAMES"}) {
      // Removes what the case before wrote; a leftover DIR file would look like one converted now.
      platform::FileDelete(("V:\\PCB\\GEN\\" + std::string(name)).c_str());
    }
    std::strcpy(settings.DirFilter, c.filter);
    Convert();
    std::vector<std::string> converted;
    for (const char* name : {"FILES", "FILESX", "GAMES"}) {
      if (HasDir(name)) converted.push_back(name);
    }
    EXPECT_EQ(converted, c.converted) << "DirFilter " << c.filter;
  }
}

// One character of the filter is compared with the drive letter of the database's path, as it
// stands. An empty filter lets paths of any drive through.
TEST_F(Conversion, DriveFilter) {
  Databases({{.name = "UPPER", .filePath = "D:\\FILES\\"},
             {.name = "LOWER", .filePath = "d:\\files\\"},
             {.name = "NODRIVE", .filePath = "\\FILES\\"}});
  for (const char* name : {"UPPER", "LOWER", "NODRIVE"}) vbbsfixture::WriteDatabase(vbbs, name, {});
  struct Case {
    const char* filter;
    const char* mainDir;
    std::vector<std::string> converted;
  } const cases[] = {
      {"D", "V:\\VBBS", {"UPPER"}},
      {"d", "V:\\VBBS", {"LOWER"}},    // upper and lower case differ
      {"V", "V:\\VBBS", {"NODRIVE"}},  // the main directory's drive stands in
      {"V", "\\VBBS", {}},             // no drive anywhere: left out
      {"", "V:\\VBBS", {"UPPER", "LOWER", "NODRIVE"}},
  };
  for (const auto& c : cases) {
    for (const char* name : {"UPPER", "LOWER", "NODRIVE"}) {
      platform::FileDelete(("V:\\PCB\\GEN\\" + std::string(name)).c_str());
    }
    std::strcpy(settings.DriveFilter, c.filter);
    // Changes only the drive lent to NODRIVE. The databases are still found, because Convert hands
    // the library the fixture's own directory.
    std::strcpy(settings.MainVBBSDir, c.mainDir);
    Convert();
    std::vector<std::string> converted;
    for (const char* name : {"UPPER", "LOWER", "NODRIVE"}) {
      if (HasDir(name)) converted.push_back(name);
    }
    EXPECT_EQ(converted, c.converted) << "DriveFilter " << c.filter << ", " << c.mainDir;
  }
}

// A record is left out as unused only when name and short description are both blank; a blank
// description alone is listed with an empty line. The all-zero slot looks like the end of the
// file, but it lies within the record count, so the loop has to read on past it.
TEST_F(Conversion, EmptyDescriptionsNoLongerEndTheListing) {
  Databases({{.name = "FILES", .description = "Files"}});
  vbbsfixture::WriteDatabase(
      vbbs, "FILES",
      {{.fileName = "FIRST.ZIP", .description = "First", .uploadDate = UploadDate("JAN", 1, 95)},
       {.fileName = "NODESC.ZIP", .description = "", .uploadDate = UploadDate("JAN", 2, 95)},
       {},                                       // an unused slot: all zero
       {.fileName = "", .description = "    "},  // unused as well
       {.fileName = "LONGONLY.ZIP",
        .description = "",
        .uploadDate = UploadDate("JAN", 3, 95),
        .longDescription = "only a long description"},
       {.fileName = "BLANKS.ZIP", .description = "     ", .uploadDate = UploadDate("JAN", 4, 95)},
       {.fileName = "LAST.ZIP", .description = "Last", .uploadDate = UploadDate("JAN", 5, 95)}});
  Convert();
  // The whole file is compared, so a line too many for an unused slot shows as well as a missing
  // one. LONGONLY.ZIP starts with its long description at once: a joining blank in front would
  // have kept the "o" small.
  EXPECT_EQ(Dir("FILES"),
            Heading("Files") + FileLine("FIRST.ZIP   ", "       0", "01-01-95", "First") +
                FileLine("NODESC.ZIP  ", "       0", "01-02-95", "") +
                FileLine("LONGONLY.ZIP", "       0", "01-03-95", "Only a long description") +
                FileLine("BLANKS.ZIP  ", "       0", "01-04-95", "") +
                FileLine("LAST.ZIP    ", "       0", "01-05-95", "Last"));
}

// Only ASCII letters are capitalised: the first character of HIGH.ZIP is above 127 and stays. In
// BLANK.ZIP the first character is the blank, so the "s" behind it stays small.
TEST_F(Conversion, FirstLetterAndEmptyLinesInsideTheDescription) {
  Databases({{.name = "FILES", .description = "Files"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES",
                             {{.fileName = "HIGH.ZIP",
                               .description = "\x82t\xE9 files",
                               .uploadDate = UploadDate("JAN", 1, 95)},
                              {.fileName = "BLANK.ZIP",
                               .description = " starts with a blank",
                               .uploadDate = UploadDate("JAN", 1, 95)},
                              {.fileName = "GAP.ZIP",
                               .description = "before",
                               .uploadDate = UploadDate("JAN", 1, 95),
                               .longDescription = std::string(100, ' ') + "after the gap"}});
  Convert();
  const std::string dir = Dir("FILES");
  // The date in front ties the match to the file line, so the same text in a continuation line
  // would not do.
  EXPECT_THAT(dir, HasSubstr("01-01-95  " + Pad44("\x82t\xE9 files")));
  EXPECT_THAT(dir, HasSubstr("01-01-95  " + Pad44(" starts with a blank")));
  // The blanks fill whole lines; the text after them is still listed.
  EXPECT_THAT(dir, HasSubstr("01-01-95  " + Pad44("Before") + "\r\n"));
  EXPECT_THAT(dir, HasSubstr("after the gap"));
  // WriteListedFile ends a file's listing at the first empty line it is given. The 100 blanks must
  // therefore be passed over while the lines are cut, neither written as a blank line nor taken
  // for the end.
  EXPECT_THAT(dir, Not(HasSubstr("| " + std::string(44, ' ') + "\r\n")));
}

TEST_F(Conversion, AtMost59ContinuationLinesPerFile) {
  // Words of 23 letters stand one to a line: 80 of them would make 79
  // continuation lines.
  std::string words;
  // Two words and a blank need 47 columns, more than 44. With their blanks the words make 1920
  // characters, which still fit the description buffer, so the limit on lines does the cutting
  // here and not the buffer.
  for (int i = 0; i < 80; ++i) words += std::string(23, static_cast<char>('a' + i % 26)) + " ";
  Databases({{.name = "FILES", .description = "Files"}});
  vbbsfixture::WriteDatabase(
      vbbs, "FILES",
      {{.fileName = "MANY.ZIP", .description = "Many", .longDescription = words},
       {.fileName = "NEXT.ZIP", .description = "Next"}});
  Convert();
  const std::string dir = Dir("FILES");
  std::size_t continuations = 0;
  // The mark can be counted this way because neither the heading nor the file lines of this test
  // hold one.
  for (std::size_t at = dir.find("| "); at != std::string::npos; at = dir.find("| ", at + 1)) {
    ++continuations;
  }
  EXPECT_EQ(continuations, 59u);
  // The lines cut off from one file must not disturb the listing of the next.
  EXPECT_THAT(dir, HasSubstr("NEXT.ZIP"));
}

TEST_F(Conversion, LongDescriptionThatDoesNotFitIsCut) {
  // binLength claims 60000 bytes: only what fits in 2047 characters is read.
  const std::string longText(3000, 'L');
  Databases({{.name = "FILES", .description = "Files"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES",
                             {{.fileName = "BIG.ZIP",
                               .description = "Big",
                               .longDescription = longText,
                               .binLength = 60000}});
  // Cleared so that the count below rests on what this run reads.
  std::memset(loadBuffer, 0, sizeof loadBuffer);
  Convert();
  const std::string dir = Dir("FILES");
  std::size_t ls = 0;
  // No other text in this DIR file has a capital L, so the count is the length of the long
  // description that was kept. About 47 lines of 44 hold it, fewer than the 60 a file may have, so
  // no line is lost to that limit.
  for (char c : dir) ls += c == 'L';
  EXPECT_EQ(ls, 2047u - 4u);  // "Big", a blank, then the long description
}

// A conversion that updates conference 1's lists V:\PCB\DIR.LST and
// V:\PCB\DLPATH.LST, both empty before.
class ListedConversion : public Conversion {
 protected:
  // The base SetUp has to run first: it clears settings and sets UpdatePCBDir to N, which would
  // undo the Y set here.
  void SetUp() override {
    Conversion::SetUp();
    std::strcpy(settings.UpdatePCBDir, "Y");
    std::strcpy(run->conference.dirListFile, "V:\\PCB\\DIR.LST");
    std::strcpy(run->conference.dlPathListFile, "V:\\PCB\\DLPATH.LST");
    run->conference.downloadPaths = true;
    // Both lists start empty, so whatever a test finds in them was written by its own run.
    WriteHostFile(vbbs.Host("V:\\PCB\\DIR.LST"), "");
    WriteHostFile(vbbs.Host("V:\\PCB\\DLPATH.LST"), "");
  }

  // The DIR file paths of the directory list records, in order.
  std::vector<std::string> ListedDirFiles() const {
    // The list is a binary file of fixed-size records without separators, so it is cut by size.
    const std::string list = ReadHostFile(vbbs.Host("V:\\PCB\\DIR.LST"));
    // A remainder means a record was written in part; the loop below would pass over it without a
    // word.
    EXPECT_EQ(list.size() % sizeof(DirListRecord), 0u);
    std::vector<std::string> paths;
    for (std::size_t at = 0; at + sizeof(DirListRecord) <= list.size();
         at += sizeof(DirListRecord)) {
      // Reads the path from the record's first byte, so it relies on dirFilePath being the first
      // field.
      std::string path = list.substr(at, sizeof DirListRecord::dirFilePath);
      // The field is padded with blanks. For an all-blank one find_last_not_of gives npos, and
      // npos + 1 is 0, so the path comes out empty.
      paths.push_back(path.substr(0, path.find_last_not_of(' ') + 1));
    }
    return paths;
  }

  // The download path lines, in order.
  std::string DownloadPaths() const { return ReadHostFile(vbbs.Host("V:\\PCB\\DLPATH.LST")); }

  // Checks the end of a run in which some database was skipped.
  void ExpectEndedWith5After(const std::string& text) {
    // Each failure overwrites failureText, so the text to pass is that of the last database that
    // failed, not the first.
    EXPECT_EQ(exitCode, 5);
    EXPECT_TRUE(run->progress.failed);
    EXPECT_EQ(std::string(run->progress.failureText), text) << "shown after the closing box";
  }
};

// A refused name stops only its own database. FILES stands last to show that the run goes on and
// that only the converted database reaches the two lists.
TEST_F(ListedConversion, UnsafeDatabaseNamesAreReportedSkippedAndUnlisted) {
  Databases({{.name = "..\\OUT", .filePath = "V:\\A\\"},
             {.name = "A/B", .filePath = "V:\\B\\"},
             {.name = "*", .filePath = "V:\\C\\"},
             {.name = ".", .filePath = "V:\\D\\"},
             {.name = "CON", .filePath = "V:\\E\\"},
             {.name = "FILES", .filePath = "V:\\F\\"}});
  // The other databases need no data file: they are skipped before any record is read.
  vbbsfixture::WriteDatabase(vbbs, "FILES", {});
  const std::string screen = Convert();
  for (const char* name : {"..\\OUT", "A/B", "*", ".", "CON"}) {
    EXPECT_THAT(screen, HasSubstr(std::string("\n\n*** Error, Unable to create V:\\PCB\\GEN\\") +
                                  name + " ***\n\n"));
  }
  // Where "..\OUT" would have landed, one folder above the DIR files.
  EXPECT_FALSE(platform::testing::HostPathExists(vbbs.Host("V:\\PCB\\OUT")));
  EXPECT_FALSE(HasDir("*"));
  EXPECT_FALSE(HasDir("CON"));
  EXPECT_TRUE(HasDir("FILES"));
  EXPECT_EQ(ListedDirFiles(), std::vector<std::string>{"V:\\PCB\\GEN\\FILES"});
  EXPECT_EQ(DownloadPaths(), "V:\\F\\\r\n");
  ExpectEndedWith5After("\n\n*** Error, Unable to create V:\\PCB\\GEN\\CON ***\n\n");
}

// The lists are written only after the DIR file has been created, so a failed creation leaves no
// entry that points to nothing.
TEST_F(ListedConversion, DirFileThatCannotBeCreatedIsReportedSkippedAndUnlisted) {
  Databases({{.name = "FILES", .filePath = "V:\\F\\", .description = "Files"},
             {.name = "MORE", .filePath = "V:\\M\\"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES", {});
  vbbsfixture::WriteDatabase(vbbs, "MORE", {});
  // This failure is not a sharing violation, so the text is "Unable to create" and not the one
  // about another program.
  WriteHostFile(vbbs.Host("V:\\PCB\\GEN\\FILES\\.keep"), "");  // a directory in the way
  const std::string screen = Convert();
  // The database line is printed before the attempt and has no line end: "Files" is filled with 27
  // blanks to its 32 columns, and the error text brings its own empty lines.
  EXPECT_THAT(screen, HasSubstr("Converting FILES       Files" + std::string(27, ' ') +
                                "\n\n*** Error, Unable to create V:\\PCB\\GEN\\FILES ***\n\n"));
  EXPECT_EQ(Dir("MORE"), Heading(""));
  EXPECT_EQ(ListedDirFiles(), std::vector<std::string>{"V:\\PCB\\GEN\\MORE"});
  EXPECT_EQ(DownloadPaths(), "V:\\M\\\r\n");
  ExpectEndedWith5After("\n\n*** Error, Unable to create V:\\PCB\\GEN\\FILES ***\n\n");
}

// With every DIR file refused the lists stay empty, and the run still goes through to its end
// before it gives code 5.
TEST_F(ListedConversion, DirListPathThatDoesNotExistListsNothing) {
  std::strcpy(settings.DirListPath, "V:\\NO\\SUCH");
  Databases({{.name = "FILES", .filePath = "V:\\F\\"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES", {});
  const std::string screen = Convert();
  EXPECT_THAT(screen, HasSubstr("*** Error, Unable to create V:\\NO\\SUCH\\FILES ***"));
  EXPECT_TRUE(ListedDirFiles().empty());
  EXPECT_EQ(DownloadPaths(), "");
  EXPECT_EQ(exitCode, 5);
}

// The host compares file names without regard to case, and the DIR file
// name ends at the first blank: "utils" and "UTILS", "NEW A" and "NEW B"
// would write one file twice.
TEST_F(ListedConversion, ADirFileNameUsedAlreadyInTheRunIsReportedSkippedAndUnlisted) {
  // The first database of each pair takes the name, the second is turned away before its DIR file
  // is opened. Otherwise it would overwrite the first one's listing.
  Databases({{.name = "utils", .filePath = "V:\\U1\\", .description = "First"},
             {.name = "UTILS", .filePath = "V:\\U2\\", .description = "Second"},
             {.name = "NEW A", .filePath = "V:\\N1\\", .description = "Third"},
             {.name = "NEW B", .filePath = "V:\\N2\\", .description = "Fourth"}});
  // The later two are never read; the library reads "NEW A" from NEW.DAT.
  vbbsfixture::WriteDatabase(vbbs, "utils", {{.fileName = "ONE.ZIP", .description = "one"}});
  vbbsfixture::WriteDatabase(vbbs, "NEW", {{.fileName = "THREE.ZIP", .description = "three"}});
  const std::string screen = Convert();
  EXPECT_THAT(screen, HasSubstr("\n\n*** Error, V:\\PCB\\GEN\\UTILS was already written in this "
                                "run ***\n\n"));
  EXPECT_THAT(screen, HasSubstr("\n\n*** Error, V:\\PCB\\GEN\\NEW was already written in this "
                                "run ***\n\n"));
  EXPECT_THAT(Dir("utils"), HasSubstr("ONE.ZIP"));
  EXPECT_THAT(Dir("utils"), HasSubstr("First"));
  EXPECT_THAT(Dir("NEW"), HasSubstr("THREE.ZIP"));
  EXPECT_THAT(Dir("NEW"), HasSubstr("Third"));
  // The record keeps the database's own spelling, "utils"; letter case is ignored only in the
  // comparison of used names.
  EXPECT_EQ(ListedDirFiles(),
            (std::vector<std::string>{"V:\\PCB\\GEN\\utils", "V:\\PCB\\GEN\\NEW"}));
  EXPECT_EQ(DownloadPaths(), "V:\\U1\\\r\nV:\\N1\\\r\n");
  ExpectEndedWith5After("\n\n*** Error, V:\\PCB\\GEN\\NEW was already written in this run ***\n\n");
}

// Another program holds the DIR file (as a second run writing it does): it is
// left as it is, and its database is reported, skipped and not listed.
TEST_F(ListedConversion, ALockedDirFileIsLeftAloneAndUnlisted) {
  Databases({{.name = "FILES", .filePath = "V:\\F\\"}, {.name = "MORE", .filePath = "V:\\M\\"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES", {{.fileName = "A.ZIP", .description = "a"}});
  vbbsfixture::WriteDatabase(vbbs, "MORE", {});
  WriteHostFile(vbbs.Host("V:\\PCB\\GEN\\FILES"), "being written");
  // Held open during the whole conversion, refusing every other opener, as the converter's own
  // handle does.
  const int holder = platform::FileOpen("V:\\PCB\\GEN\\FILES",
                                        platform::kAccessReadWrite | platform::kShareDenyAll);
  // Without the lock the run would simply overwrite the file, and the checks below would say
  // nothing about locking.
  ASSERT_GT(holder, 0);
  const std::string screen = Convert();
  // Released before the file is read back below.
  platform::FileClose(holder);
  EXPECT_THAT(screen, HasSubstr("\n\n*** Error, V:\\PCB\\GEN\\FILES is being written by another "
                                "program ***\n\n"));
  // The old content is whole: the refused opening neither emptied nor changed the file.
  EXPECT_EQ(Dir("FILES"), "being written");
  EXPECT_EQ(ListedDirFiles(), std::vector<std::string>{"V:\\PCB\\GEN\\MORE"});
  EXPECT_EQ(DownloadPaths(), "V:\\M\\\r\n");
  ExpectEndedWith5After(
      "\n\n*** Error, V:\\PCB\\GEN\\FILES is being written by another program ***\n\n");
}

// The limit is tested before the name filter. With a limit of 2, ONE and TWO are counted though
// the filter drops them, and THREE finds 2 >= 2 and ends the run. With 3 it finds 2 < 3 and is
// converted.
TEST_F(Conversion, LimitEndsTheRunAtTheFirstDatabaseBeyondIt) {
  Databases({{.name = "ONE"}, {.name = "TWO"}, {.name = "THREE"}});
  for (const char* name : {"ONE", "TWO", "THREE"}) vbbsfixture::WriteDatabase(vbbs, name, {});
  settings.limit = 2;
  std::strcpy(settings.DirFilter, "THREE");  // the third still counts
  Convert();
  EXPECT_EQ(exitCode, 9);
  EXPECT_FALSE(HasDir("THREE"));
  vbbsfixture::ResetVBBSLibrary();  // the early end left the database list half read
  settings.limit = 3;
  Convert();
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(HasDir("THREE"));
  EXPECT_FALSE(HasDir("ONE"));
}

// A failed write costs only its own DIR file: ConvertDatabase learns of it from DirClose, notes
// the failure and lets the loop go on. Code 5 comes after the last database.
TEST_F(Conversion, WriteFailureIsReportedAndEndsWithCode5) {
  Databases({{.name = "FILES", .description = "Files"}, {.name = "MORE"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES", {{.fileName = "A.ZIP", .description = "A"}});
  vbbsfixture::WriteDatabase(vbbs, "MORE", {{.fileName = "B.ZIP", .description = "B"}});
  // FILES uses the single fault up, so MORE is written without one.
  platform::InjectFault(platform::FaultKind::kWrite, 1, 39);  // disk full, once
  const std::string shown = Convert();
  EXPECT_EQ(exitCode, 5);
  EXPECT_THAT(shown, HasSubstr("Unable to write V:\\PCB\\GEN\\FILES"));
  // The later database was still converted.
  EXPECT_THAT(Dir("MORE"), HasSubstr("B.ZIP"));
}

}  // namespace

// Unlike a DIR file that cannot be created, a refused record does not skip the database: the files
// are listed and only the exit code and the noted text tell of it.
TEST_F(Conversion, RefusedDirectoryListRecordEndsTheRunWithCode5) {
  // "V:\PCB\GEN\LONGERNAME.DIR\FILES" is 31 characters: too long for the record.
  WriteHostFile(vbbs.Host("V:\\PCB\\GEN\\LONGERNAME.DIR\\.keep"), "");
  std::strcpy(settings.DirListPath, "V:\\PCB\\GEN\\LONGERNAME.DIR");
  // The length of the path is checked only when the directory list is to be updated.
  std::strcpy(settings.UpdatePCBDir, "Y");
  Databases({{.name = "FILES", .description = "Files"}});
  vbbsfixture::WriteDatabase(vbbs, "FILES", {{.fileName = "A.ZIP", .description = "A"}});
  Convert();
  EXPECT_EQ(exitCode, 5);
  // The DIR file itself is still written.
  EXPECT_THAT(ReadHostFile(vbbs.Host("V:\\PCB\\GEN\\LONGERNAME.DIR\\FILES")), HasSubstr("A.ZIP"));
}

// --- through the real program -------------------------------------------------

class Program : public Conversion {
 protected:
  // Starts a process of its own, which knows nothing of the fixture's run and settings: changing
  // those has no effect here, so a test passes switches. keys is the standard input, there before
  // the program looks for a key.
  platform::testing::ProcessResult Run(const std::vector<std::string>& switches,
                                       const std::string& keys = "") {
    std::vector<std::string> args = {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=V:\\PCB\\GEN"};
    // Placed behind the defaults so that a test can replace one: the archive test adds /UD=Y after
    // the /UD=N above and relies on the later one winning.
    args.insert(args.end(), switches.begin(), switches.end());
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, work.path());
    options.input = keys;
    // Box characters then come out as single code page 437 bytes, the form kClosingRow is written
    // in.
    options.env.push_back("SYSMIG_CONSOLE=cp437");
    return platform::testing::RunProcess(vbbsfixture::kAreaxfer, args, options);
  }

  platform::testing::TempDir work;  // no SYSMIG.INI here: the defaults apply
};

// A row of the closing box; finding it shows that an early end still closes the screen properly.
const char kClosingRow[] =
    "\xBA           VBBS To PCBoard file database conversion             \xBA";

TEST_F(Program, EscapeEndsTheRunWithCode3AndKeepsWhatWasWritten) {
  Databases({{.name = "FILES", .description = "Files"}, {.name = "MORE"}});
  vbbsfixture::WriteDatabase(
      vbbs, "FILES",
      {{.fileName = "A.ZIP", .description = "A"}, {.fileName = "B.ZIP", .description = "B"}});
  vbbsfixture::WriteDatabase(vbbs, "MORE", {});
  // ShowProgress reads every waiting key in one go, so ESC is found behind the "x". Without
  // FILE_ID.DIZ extraction keys are looked for at record 1 and then at every 16th, so with two
  // records there is just this one chance.
  const auto result = Run({}, "x\x1B");  // another key first: dropped
  EXPECT_EQ(result.status, 3);
  EXPECT_THAT(result.out, HasSubstr(std::string(kClosingRow)));
  EXPECT_THAT(result.out, HasSubstr("\n\n*** Conversion aborted by user ***\n\n"));
  // The key is seen at the first record, before anything was listed.
  EXPECT_EQ(Dir("FILES").substr(0, Heading("Files").size()), Heading("Files"));
  EXPECT_THAT(Dir("FILES"), Not(HasSubstr("B.ZIP")));
  EXPECT_FALSE(HasDir("MORE"));
}

TEST_F(Program, LimitEndsTheRunWithCode9AfterTheClosingBox) {
  Databases({{.name = "ONE"}, {.name = "TWO"}});
  vbbsfixture::WriteDatabase(vbbs, "ONE", {});
  vbbsfixture::WriteDatabase(vbbs, "TWO", {});
  auto result = Run({"/FL=1"});
  EXPECT_EQ(result.status, 9);
  EXPECT_THAT(result.out, HasSubstr(std::string(kClosingRow)));
  EXPECT_TRUE(HasDir("ONE"));
  EXPECT_FALSE(HasDir("TWO"));

  // With a limit of 0 the first file database is already beyond it, so no database line appears at
  // all.
  result = Run({"/FL=0"});
  EXPECT_EQ(result.status, 9);
  EXPECT_THAT(result.out, Not(HasSubstr("Converting")));

  result = Run({"/FL=2"});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(HasDir("TWO"));
}

TEST_F(Program, ProgressStandsInColumn56OfTheDatabaseLineOnATerminal) {
  Databases({{.name = "FILES", .description = "Files"}});
  vbbsfixture::WriteDatabase(
      vbbs, "FILES",
      {{.fileName = "A.ZIP", .description = "A"}, {.fileName = "B.ZIP", .description = "B"}});
  platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, work.path());
  options.env.push_back("SYSMIG_CONSOLE=cp437");
  const auto result = platform::testing::RunInTerminal(
      vbbsfixture::kAreaxfer, {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=V:\\PCB\\GEN"}, options, "");
  EXPECT_EQ(result.status, 0) << result.out;
  // The first record's progress, then the closing 100% line, each placed
  // at column 56 of the row that holds "Converting".
  const std::size_t line = result.out.find("Converting FILES");
  ASSERT_NE(line, std::string::npos) << result.out;
  const std::string after = result.out.substr(line);
  // Record 1 of 2 gives 50 percent; the name is right-aligned in 12 columns after two blanks,
  // which makes 9 blanks before "A.ZIP". Record 2 shows no progress of its own, as it is neither
  // the first nor a 16th.
  const std::size_t first = after.find(" 50%         A.ZIP");
  const std::size_t last = after.find("100%              ");
  ASSERT_NE(first, std::string::npos) << after;
  ASSERT_NE(last, std::string::npos) << after;
  EXPECT_LT(first, last);
  const std::size_t placed = after.find(";56H");
  // The cursor call counts columns from 0 and uses 55; the terminal sequence counts from 1. If the
  // sequence is missing, find gives npos, the largest value, and the comparison fails as well.
  EXPECT_LT(placed, first);
  EXPECT_NE(after.find(";56H", first), std::string::npos);
}

TEST_F(Program, ArchiveDescriptionsKeepTheirLinesOrAreReflowed) {
  // The archives are unpacked by the host's own program, so the test is skipped where that is not
  // installed.
  if (!archive_fixture::HostProgramInstalled("unzip")) GTEST_SKIP() << "unzip is not installed";
  std::string manyLines;
  for (int i = 1; i <= 70; ++i) manyLines += "line " + std::to_string(i) + "\r\n";
  WriteHostFile(
      vbbs.Host("V:\\FILES\\LINES.ZIP"),
      archive_fixture::StoredZip({{"FILE_ID.DIZ", "  lower first\r\n\r\n   \r\nsecond\r\n\x1A"}}));
  WriteHostFile(
      vbbs.Host("V:\\FILES\\WIDE.ZIP"),
      archive_fixture::StoredZip({{"FILE_ID.DIZ", "short\r\n" + std::string(20, 'w') + " " +
                                                      std::string(30, 'v') + "\r\n"}}));
  WriteHostFile(vbbs.Host("V:\\FILES\\MANY.ZIP"),
                archive_fixture::StoredZip({{"FILE_ID.DIZ", manyLines}}));
  Databases({{.name = "FILES", .filePath = "V:\\FILES\\", .description = "Files"}});
  // "not used" would show up in the DIR file if an archive's text were not taken. NOZIP.TXT has no
  // file on the drive and falls back to its own description.
  vbbsfixture::WriteDatabase(
      vbbs, "FILES",
      {{.fileName = "LINES.ZIP", .description = "not used", .uploadDate = UploadDate("JAN", 1, 95)},
       {.fileName = "WIDE.ZIP", .description = "not used", .uploadDate = UploadDate("JAN", 1, 95)},
       {.fileName = "MANY.ZIP", .description = "not used", .uploadDate = UploadDate("JAN", 1, 95)},
       {.fileName = "NOZIP.TXT",
        .description = "own text",
        .uploadDate = UploadDate("JAN", 1, 95)}});
  const auto result = Run({"/UD=Y", "/TEMP=V:\\TEMP"});
  EXPECT_EQ(result.status, 0);

  std::string many;
  for (int i = 2; i <= 60; ++i) many += Continuation("line " + std::to_string(i));
  EXPECT_EQ(Dir("FILES"),
            Heading("Files") +
                // Lines of 44 or fewer stand as they are; blank lines and the
                // final Ctrl-Z are passed over; a leading blank keeps the
                // first letter as it is.
                FileLine("LINES.ZIP   ", "       0", "01-01-95", "  lower first") +
                Continuation("second") +
                // A line of 51 characters: the text is filled as running text.
                FileLine("WIDE.ZIP    ", "       0", "01-01-95", "Short " + std::string(20, 'w')) +
                Continuation(std::string(30, 'v')) +
                // 70 lines: the file line and 59 continuation lines.
                FileLine("MANY.ZIP    ", "       0", "01-01-95", "Line 1") + many +
                FileLine("NOZIP.TXT   ", "       0", "01-01-95", "Own text"));
}

}  // namespace areaxfer
