// The file databases: the DATABASE.CFG walk, group types, and the records
// and long descriptions of one database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/fault.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"
#include "vbbsdata/vbbsdata.h"

namespace {

using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;
using vbbsfixture::Bytes;
using vbbsfixture::CatchExit;
using vbbsfixture::ExitResult;
using vbbsfixture::FileEntry;
using vbbsfixture::MakeDbConfig;
using vbbsfixture::MakeDbGroup;

// The readers are free functions that remember an open file, a walk position and an access mode
// between calls, so the order of calls inside a test matters. Tests that turn keep open on
// therefore end a round with CloseVBBSDb(0).
class VBBSDatabaseTest : public vbbsfixture::VBBSTest {
 protected:
  // Writes database FILES with files named A.ZIP, B.ZIP, ... (count of them).
  void WriteFiles(int count) {
    // Names are built as 'A' + i, so a count up to 26 stays within the capital letters. Each
    // description is filled in because ReadAllNames takes an empty description for the end of the
    // database.
    std::vector<FileEntry> entries;
    for (int i = 0; i < count; ++i) {
      std::string letter(1, static_cast<char>('A' + i));
      entries.push_back({.fileName = letter + ".ZIP", .description = "File " + letter});
    }
    vbbsfixture::WriteDatabase(vbbs, "FILES", entries);
  }

  // Returns the names of the records from first to the all-zero record.
  std::vector<std::string> ReadAllNames(const char* dbName) {
    std::vector<std::string> names;
    // The first call opens the sequence and each next call moves it on by one record. The name is
    // copied into a string before the next call, so the list does not depend on what the returned
    // pointer shows later.
    const VBBSFileRecord* record = GetVBBSDbFirstFileRecord(dbName);
    while (record->description[0] != '\0') {
      names.push_back(VBBSFieldText(record->fileName));
      record = GetVBBSDbNextFileRecord();
    }
    return names;
  }
};

// What ReadAllNames gives after WriteFiles(3).
const std::vector<std::string> kABC = {"A.ZIP", "B.ZIP", "C.ZIP"};

// --- DATABASE.CFG ---

TEST_F(VBBSDatabaseTest, TheWalkEndsWithAZeroEntryAndStartsAgain) {
  // The name fills its field with 8 characters and leaves no room for a NUL, so reading it as a
  // plain C string would run on into the next field.
  VBBSDbConfig last = MakeDbConfig(
      {.name = "EIGHTCHR", .filePath = "C:\\FILES\\", .description = "Third", .cdRom = 1});
  last.reserved2[0] = 0x7F;  // reserved bytes come back as they are
  vbbsfixture::WriteDatabaseCfg(vbbs, {MakeDbConfig({.name = "ONE", .group = 'A'}),
                                       MakeDbConfig({.name = "TWO", .group = 'B'}), last});
  // Both rounds expect the same entries: keeping the file open may change how the walk finds its
  // place, but not what it returns.
  for (int16_t keepOpen : {0, 1}) {
    SCOPED_TRACE(keepOpen);
    SetVBBSAccessMode(keepOpen, kVBBSReadOnly);
    EXPECT_EQ(VBBSFieldText(GetNextVBBSDbConfig()->name), "ONE");
    EXPECT_EQ(GetNextVBBSDbConfig()->group, 'B');
    const VBBSDbConfig* third = GetNextVBBSDbConfig();
    EXPECT_EQ(Bytes(*third), Bytes(last));
    EXPECT_EQ(VBBSFieldText(third->name), "EIGHTCHR");  // no NUL: 8 characters, no more
    // Unary plus hands over a promoted copy, so EXPECT_EQ binds its reference to a temporary and
    // not to the record's own field.
    EXPECT_EQ(+third->cdRom, 1);
    // The fourth call finds no entry after the third and returns one made of zero bytes only. That
    // same call rewinds the walk, which is why the fifth gives ONE again.
    EXPECT_EQ(Bytes(*GetNextVBBSDbConfig()), std::string(sizeof(VBBSDbConfig), '\0'));
    EXPECT_EQ(VBBSFieldText(GetNextVBBSDbConfig()->name), "ONE");
    // Run to the end so the next round starts at the first entry.
    while (GetNextVBBSDbConfig()->name[0] != '\0') {
    }
    // Closes the file that the second round kept open, so that no handle outlives the test body.
    CloseVBBSDb(0);
  }
}

// With no entries, each call is an end and a fresh start at once, so a second call gives zeros
// again and does not fail.
TEST_F(VBBSDatabaseTest, AnEmptyConfigurationGivesZeroEntriesOnly) {
  vbbsfixture::WriteDatabaseCfg(vbbs, {});
  EXPECT_EQ(GetNextVBBSDbConfig()->name[0], '\0');
  EXPECT_EQ(Bytes(*GetNextVBBSDbConfig()), std::string(sizeof(VBBSDbConfig), '\0'));
}

TEST_F(VBBSDatabaseTest, ConfigurationFailures) {
  std::string two = Bytes(
      std::vector<VBBSDbConfig>{MakeDbConfig({.name = "ONE"}), MakeDbConfig({.name = "TWO"})});
  // Two whole entries and 50 stray bytes. The third read gets some bytes but fewer than an entry,
  // which is an error; only a read that gets nothing at all counts as the end.
  vbbsfixture::WriteMainFile(vbbs, "DATABASE.CFG", two + std::string(50, 'x'));
  GetNextVBBSDbConfig();
  GetNextVBBSDbConfig();
  ExitResult partial = CatchExit([] { GetNextVBBSDbConfig(); });
  // The status is the low byte of the error number: -99 + 256 = 157. The same sum turns -20 into
  // 236 and -101 into 155 further down, while 90 and 98 stay as they are.
  EXPECT_EQ(partial.status, 157);
  EXPECT_EQ(partial.out, "\n *** Error -99, Reading from: V:\\VBBS\\DATABASE.CFG   *** \n");

  // CatchExit brings control back into the test after an exit, so the readers' state lives on in
  // this process. The main directory is set again before the next case uses them.
  SetVBBSMainDir(vbbs.mainDir.c_str());
  platform::FileDelete((vbbs.mainDir + "\\DATABASE.CFG").c_str());
  vbbsfixture::ExpectOpenFailure(CatchExit([] { GetNextVBBSDbConfig(); }),
                                 "V:\\VBBS\\DATABASE.CFG");
}

TEST_F(VBBSDatabaseTest, KeptOpenFileIsReadByTheNextReaderWhateverItIs) {
  // The current handle is one slot: a user read after a kept-open walk,
  // without CloseVBBSDb(0) in between, reads DATABASE.CFG.
  VBBSDbConfig entry = MakeDbConfig({.name = "ONLY", .description = "Only one"});
  // The filler after the one entry makes the file longer than a user record, so the misdirected
  // user read below gets a full record and does not stop at a short one.
  std::string cfg = Bytes(entry) + std::string(2 * sizeof(VBBSUserRecord), 'u');
  vbbsfixture::WriteMainFile(vbbs, "DATABASE.CFG", cfg);
  vbbsfixture::WriteUserFile(vbbs, {vbbsfixture::MakeUser({.alias = "SYSOP"})});
  SetVBBSAccessMode(1, kVBBSReadOnly);
  GetNextVBBSDbConfig();
  const VBBSUserRecord* user = GetVBBSUser(1);
  // User 1 comes from offset 0 although the walk had already moved past the first entry: the user
  // reader seeks by user number and does not go on from the current position.
  EXPECT_EQ(Bytes(*user), cfg.substr(0, sizeof(VBBSUserRecord)));
  // After CloseVBBSDb(0) the user file is read.
  CloseVBBSDb(0);
  EXPECT_EQ(VBBSFieldText(GetVBBSUser(1)->alias), "SYSOP");
}

// --- DBGROUP.CFG ---

TEST_F(VBBSDatabaseTest, GroupTypes) {
  // MakeDbGroup takes the type first and the group letter second, so group A has type F here and
  // group B has type M.
  std::string twoGroups =
      Bytes(std::vector<VBBSDbGroup>{MakeDbGroup('F', 'A'), MakeDbGroup('M', 'B')});
  // More than 64 KiB of entries, the one sought at the very end.
  std::vector<VBBSDbGroup> many(600, MakeDbGroup('M', 'x'));
  // The entry sought is number 599 counted from 0, behind 599 entries of group x, so the lookup
  // has to go on past its first block.
  many.back() = MakeDbGroup('F', 'z');
  struct Case {
    const char* what;
    std::string bytes;
    char group;
    char type;
  } cases[] = {
      {"first entry", twoGroups, 'A', 'F'},
      {"second entry", twoGroups, 'B', 'M'},
      {"no such group", twoGroups, 'C', '\0'},
      {"the first of two equal groups wins",
       Bytes(std::vector<VBBSDbGroup>{MakeDbGroup('X', 'A'), MakeDbGroup('F', 'A')}), 'A', 'X'},
      {"a partial entry is not searched", twoGroups.substr(0, 200), 'B', '\0'},
      {"the whole entry before a partial one is", twoGroups.substr(0, 200), 'A', 'F'},
      {"a file shorter than one entry", twoGroups.substr(0, 100), 'A', '\0'},
      {"an empty file", "", 'A', '\0'},
      {"beyond 64 KiB", Bytes(many), 'z', 'F'},
  };
  // The file is written anew for every case and GetDBType sees the new content each time. A result
  // of '\0' means that no whole entry carries the group.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vbbsfixture::WriteMainFile(vbbs, "DBGROUP.CFG", c.bytes);
    EXPECT_EQ(GetDBType(c.group), c.type);
  }
}

TEST_F(VBBSDatabaseTest, AGroupLookupReadsNoFurtherThanItsEntry) {
  // Three blocks' worth of entries; from the second block on every read
  // fails. An entry in the first block is found, one beyond is not read.
  std::vector<VBBSDbGroup> many(600, MakeDbGroup('M', 'x'));
  many.front() = MakeDbGroup('F', 'a');
  many.back() = MakeDbGroup('F', 'z');
  vbbsfixture::WriteMainFile(vbbs, "DBGROUP.CFG", Bytes(many));
  char type = 0;
  // Runs one lookup with reads failing from the second on. The type is set back to 0 first, so a
  // lookup that exits cannot leave the previous answer behind and look like a hit.
  const auto lookUp = [&type](char group) {
    type = 0;
    platform::InjectFault(platform::FaultKind::kRead, 2, 30, true);
    ExitResult result = CatchExit([&type, group] { type = GetDBType(group); });
    // Reached after an exit too, because CatchExit returns in both cases. Faults left active would
    // also hit the reads of later lookups.
    platform::ClearFaults();
    return result;
  };
  EXPECT_FALSE(lookUp('a').exited);
  EXPECT_EQ(type, 'F');
  // Group x first appears as the second entry, still within the first block, so one read is
  // enough.
  EXPECT_FALSE(lookUp('x').exited);
  EXPECT_EQ(type, 'M');
  // Only the last entry has group z. The search must ask for a second block, and the failed read
  // ends the program instead of being reported as "no such group".
  const ExitResult beyond = lookUp('z');
  EXPECT_EQ(beyond.status, 236);
  EXPECT_EQ(beyond.out, "\n *** Error -20, Reading DBGroup configuration  *** \n");
}

// GetDBType reads through a handle of its own. If it took over the current slot, the next record
// call would lose its place in FILES.DAT and B.ZIP would not follow.
TEST_F(VBBSDatabaseTest, GroupTypesLeaveTheKeptOpenFileAlone) {
  WriteFiles(2);
  vbbsfixture::WriteDbGroupCfg(vbbs, {MakeDbGroup('F', 'A')});
  SetVBBSAccessMode(1, kVBBSReadOnly);
  GetVBBSDbFirstFileRecord("FILES");
  EXPECT_EQ(GetDBType('A'), 'F');
  EXPECT_EQ(VBBSFieldText(GetVBBSDbNextFileRecord()->fileName), "B.ZIP");
  CloseVBBSDb(0);
}

// The test writes no DBGROUP.CFG. A missing file ends the program, unlike an empty one, which only
// gives type '\0'.
TEST_F(VBBSDatabaseTest, MissingGroupFile) {
  ExitResult result = CatchExit([] { GetDBType('A'); });
  EXPECT_EQ(result.status, 157);
  EXPECT_EQ(result.out, "\n *** Error -99, GetDBType: Opening File:  V:\\VBBS\\DBGROUP.CFG *** \n");
}

// --- Records: first, next, count ---

TEST_F(VBBSDatabaseTest, RecordsInOrderThenTheZeroRecord) {
  WriteFiles(3);
  for (int16_t keepOpen : {0, 1}) {
    SCOPED_TRACE(keepOpen);
    SetVBBSAccessMode(keepOpen, kVBBSReadOnly);
    EXPECT_EQ(ReadAllNames("FILES"), kABC);
    CloseVBBSDb(0);
  }
  // The count works without a sequence being open and does not include the zero record that ends
  // one.
  EXPECT_EQ(GetVBBSDbRecordCount("FILES"), 3);
}

TEST_F(VBBSDatabaseTest, RecordFieldsComeBackWhole) {
  // The offset and the length both lie above 65535, so a field cut to 16 bits would show: 70000
  // would come back as 4464 and 65540 as 4.
  FileEntry entry{.fileName = "PROG.ZIP",
                  .description = "A program",
                  .fileSize = 123456789,
                  .uploadDate = vbbsfixture::UploadDate("jan", 5, 95),
                  .status = 2,
                  .binOffset = 70000,
                  .binLength = 65540};
  vbbsfixture::WriteDatabase(vbbs, "FILES", {entry});
  VBBSFileRecord expected = vbbsfixture::MakeFileRecord(entry);
  const VBBSFileRecord* record = GetVBBSDbFirstFileRecord("FILES");
  EXPECT_EQ(Bytes(*record), Bytes(expected));
  EXPECT_EQ(+record->fileSize, 123456789);
  EXPECT_EQ(+record->status, 2);
  EXPECT_EQ(+record->binOffset, 70000);
  EXPECT_EQ(+record->binLength, 65540);
  // The date parts have no NUL between them to rely on, so each is taken by position and width.
  // Day 5 is stored with a leading zero, as "05".
  EXPECT_EQ(std::string(record->uploadDate + kVBBSDateMonthAt, 3), "jan");
  EXPECT_EQ(std::string(record->uploadDate + kVBBSDateDayAt, 2), "05");
  EXPECT_EQ(std::string(record->uploadDate + kVBBSDateYearAt, 2), "95");
}

// The count is the file size divided by the record size, rounded down. A part of a record does not
// count and is no error here, whereas reading up to it ends the program.
TEST_F(VBBSDatabaseTest, RecordCounts) {
  struct Case {
    const char* what;
    std::size_t bytes;
    int32_t count;
  } cases[] = {{"empty", 0, 0},
               {"one record and a part", 1000, 1},
               {"exactly two", 2 * sizeof(VBBSFileRecord), 2},
               {"one byte short of two", 2 * sizeof(VBBSFileRecord) - 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHostFile(vbbs.DatabaseFile("FILES.DAT"), std::string(c.bytes, 'r'));
    EXPECT_EQ(GetVBBSDbRecordCount("FILES"), c.count);
  }
  // A database that does not exist counts as 0 records, with no exit and nothing written to either
  // output stream. First, by contrast, ends the program for the same name.
  ExitResult missing = CatchExit([] { EXPECT_EQ(GetVBBSDbRecordCount("NONE"), 0); });
  EXPECT_FALSE(missing.exited);
  EXPECT_EQ(missing.out + missing.err, "");
}

// First already returns the zero record and with it closes the sequence, so a following Next is
// out of order and exits with 90.
TEST_F(VBBSDatabaseTest, AnEmptyDatabase) {
  WriteFiles(0);
  EXPECT_EQ(Bytes(*GetVBBSDbFirstFileRecord("FILES")), std::string(sizeof(VBBSFileRecord), '\0'));
  ExitResult next = CatchExit([] { GetVBBSDbNextFileRecord(); });
  EXPECT_EQ(next.status, 90);
}

// Next is legal only while a sequence is open: not before First, and not after the zero record was
// handed out. The walk through DATABASE.CFG differs, as it starts over after its end.
TEST_F(VBBSDatabaseTest, NextOutOfSequence) {
  const char* line = "\n *** Error 90, GetVBBSDbNextFileRecord called out of sequence  *** \n";
  ExitResult before = CatchExit([] { GetVBBSDbNextFileRecord(); });
  EXPECT_EQ(before.status, 90);
  EXPECT_EQ(before.out, line);

  WriteFiles(1);
  // With one record, First gives A.ZIP and the first Next gives the zero record. The sequence is
  // over at that point, so the second Next exits.
  GetVBBSDbFirstFileRecord("FILES");
  EXPECT_EQ(GetVBBSDbNextFileRecord()->fileName[0], '\0');  // the end
  ExitResult after = CatchExit([] { GetVBBSDbNextFileRecord(); });
  EXPECT_EQ(after.status, 90);
  EXPECT_EQ(after.out, line);
}

using VBBSDatabaseDeathTest = vbbsfixture::VBBSTest;

// Here the exit is a real one, in the child process of a death test, where CatchExit would only
// have caught it. The empty pattern accepts whatever is on stderr.
TEST_F(VBBSDatabaseDeathTest, NextOutOfSequenceEndsTheProgramWith90) {
  EXPECT_EXIT(GetVBBSDbNextFileRecord(), ::testing::ExitedWithCode(90), "");
}

TEST_F(VBBSDatabaseTest, ARecordCutShortEndsTheProgram) {
  // The file is 1000 bytes long: one whole record and a remainder too short for a second. First
  // succeeds, and Next must report the cut record and not take it for the end.
  WriteHostFile(vbbs.DatabaseFile("FILES.DAT"),
                Bytes(vbbsfixture::MakeFileRecord({.fileName = "ONE.ZIP", .description = "x"})) +
                    std::string(1000 - sizeof(VBBSFileRecord), 'p'));
  for (int16_t keepOpen : {0, 1}) {
    SCOPED_TRACE(keepOpen);
    SetVBBSAccessMode(keepOpen, kVBBSReadOnly);
    EXPECT_EQ(VBBSFieldText(GetVBBSDbFirstFileRecord("FILES")->fileName), "ONE.ZIP");
    ExitResult result = CatchExit([] { GetVBBSDbNextFileRecord(); });
    EXPECT_EQ(result.status, 157);
    EXPECT_EQ(result.out, "\n *** Error -99, Reading from: V:\\VBBS\\DB\\FILES.DAT   *** \n");
    // The second round starts again after a caught exit, so the main directory is set anew before
    // First is called once more.
    SetVBBSMainDir(vbbs.mainDir.c_str());
  }
}

TEST_F(VBBSDatabaseTest, AMissingDatabase) {
  vbbsfixture::ExpectOpenFailure(CatchExit([] { GetVBBSDbFirstFileRecord("NONE"); }),
                                 "V:\\VBBS\\DB\\NONE.DAT");
}

TEST_F(VBBSDatabaseTest, DatabasePathWithOrWithoutBackslash) {
  WriteFiles(3);
  for (std::string dir : {vbbs.databaseDir, vbbs.databaseDir + "\\"}) {
    SCOPED_TRACE(dir);
    vbbsfixture::WriteSysPaths(vbbs, vbbs.dataDir, dir);
    // The order matters: the paths file is written first and the main directory set after it, so
    // that the reads below go to the directory just written.
    SetVBBSMainDir(vbbs.mainDir.c_str());
    EXPECT_EQ(ReadAllNames("FILES"), kABC);
  }
}

TEST_F(VBBSDatabaseTest, UnusablePathsEndTheProgramWithTheReadersMessage) {
  // A writable array, because the name parameter is not const: a search cuts the caller's text at
  // its first space.
  char name[] = "A.ZIP";
  VBBSFileRecord record{};
  struct Case {
    const char* what;
    std::function<void(const char* db)> call;
    std::string message;
  } cases[] = {
      {"first", [](const char* db) { GetVBBSDbFirstFileRecord(db); },
       "Bad filename or path in GetVBBSDbFirstFileRecord"},
      {"count", [](const char* db) { GetVBBSDbRecordCount(db); },
       "Bad filename or path in GetVBBSDbFileRecord"},
      {"long description",
       [](const char* db) {
         char d[4];
         GetVBBSDbBinRecord(db, d, 4, 0);
       },
       "Bad filename or path in GetVBBSDbBinRecord"},
      {"search", [&](const char* db) { GetVBBSDbFileRecord(db, name); },
       "Bad filename or path in GetVBBSDbFileRecord"},
      {"put", [&](const char* db) { PutVBBSDbFileRecord(db, name, record, 4); },
       "Bad filename or path in PutVBBSDbFileRecord"},
  };
  // "V:\VBBS\DB\" is 11 characters: a name of 49 makes the path 64 with ".DAT".
  const std::string tooLong(49, 'N');
  for (const Case& c : cases) {
    // Three ways to be unusable: an empty name, a name that starts with a space, and a path that
    // is too long. Every entry point refuses them before opening anything, with its own message.
    for (const std::string& db : {std::string(""), std::string(" LEAD"), tooLong}) {
      SCOPED_TRACE(std::string(c.what) + " with \"" + db + "\"");
      ExitResult result = CatchExit([&] { c.call(db.c_str()); });
      EXPECT_EQ(result.status, 157);
      EXPECT_EQ(result.out, "\n *** Error -99, " + c.message + "  *** \n");
      SetVBBSMainDir(vbbs.mainDir.c_str());
    }
  }
}

TEST_F(VBBSDatabaseTest, AnUnterminatedDatabasePathIsRefusedNotOverrun) {
  VBBSPaths paths = vbbsfixture::MakePaths(vbbs.dataDir, "");
  // Fills the whole field and leaves no NUL in it. The path must be read within the field's size
  // and then refused like any other bad path.
  std::memset(paths.databasePath, 'D', sizeof paths.databasePath);
  vbbsfixture::WriteMainFile(vbbs, "SYSPATHS.CFG", Bytes(paths));
  SetVBBSMainDir(vbbs.mainDir.c_str());
  ExitResult result = CatchExit([] { GetVBBSDbFirstFileRecord("FILES"); });
  EXPECT_EQ(result.status, 157);
  EXPECT_EQ(result.out,
            "\n *** Error -99, Bad filename or path in GetVBBSDbFirstFileRecord  *** \n");
}

// --- Long descriptions ---

TEST_F(VBBSDatabaseTest, LongDescriptions) {
  // The length counts one byte more than is read. Length 10 at offset 3 copies the 9 bytes from
  // '3' to 'b', and lengths 1 and 0 copy nothing.
  WriteFiles(1);
  WriteHostFile(vbbs.DatabaseFile("FILES.BIN"), std::string("0123456789abcdefghij"));
  struct Case {
    const char* what;
    uint16_t length;
    int32_t offset;
    std::string read;
  } cases[] = {
      {"length 10 reads 9 bytes", 10, 3, "3456789ab"},
      {"length 1 reads nothing", 1, 0, ""},
      {"length 0 reads nothing", 0, 0, ""},
      {"the last byte of the file", 2, 19, "j"},
      {"an offset at the end gives an empty text", 50, 20, std::string(49, '\0')},
      {"an offset past the end gives an empty text", 50, 1000, std::string(49, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char dest[64];
    // The '#' filling shows which bytes were written. No NUL is put after the text, so a caller
    // that wants a C string must clear its buffer beforehand.
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(GetVBBSDbBinRecord("FILES", dest, c.length, c.offset), 0);
    // Everything behind the bytes read must still be '#'. For length 10 that leaves 64 - 9 = 55
    // untouched bytes.
    std::string expected = c.read + std::string(sizeof dest - c.read.size(), '#');
    EXPECT_EQ(std::string(dest, sizeof dest), expected);
  }
}

TEST_F(VBBSDatabaseTest, LongDescriptionBetweenKeptOpenRecords) {
  vbbsfixture::WriteDatabase(
      vbbs, "FILES",
      {{.fileName = "A.ZIP", .description = "a", .longDescription = "Long A"},
       {.fileName = "B.ZIP", .description = "b", .longDescription = "Long B"}});
  SetVBBSAccessMode(1, kVBBSReadOnly);
  std::vector<std::string> longTexts;
  const VBBSFileRecord* record = GetVBBSDbFirstFileRecord("FILES");
  while (record->description[0] != '\0') {
    // A copy is taken before the .BIN is read, so the length and offset passed on do not depend on
    // the record pointer during that call.
    VBBSFileRecord copy = *record;
    // Cleared because the read adds no terminator; the zeros behind the text end the string for
    // push_back.
    char text[64] = {};
    GetVBBSDbBinRecord("FILES", text, static_cast<uint16_t>(copy.binLength), copy.binOffset);
    longTexts.push_back(text);
    // Next must still go on in FILES.DAT although the .BIN was read in between, so the long
    // description may not disturb the kept-open handle.
    record = GetVBBSDbNextFileRecord();
  }
  CloseVBBSDb(0);
  EXPECT_EQ(longTexts, (std::vector<std::string>{"Long A", "Long B"}));
}

TEST_F(VBBSDatabaseTest, LongDescriptionFailures) {
  WriteFiles(1);
  WriteHostFile(vbbs.DatabaseFile("FILES.BIN"), "short");
  char dest[64];
  // The file has 5 bytes. Length 20 asks for 19 from offset 2, where only 3 are left, and a text
  // that breaks off is an error. An offset with nothing behind it gives an empty text instead.
  ExitResult cut = CatchExit([&] { GetVBBSDbBinRecord("FILES", dest, 20, 2); });
  EXPECT_EQ(cut.status, 157);
  // The .BIN is not opened through OpenVBBSFile, so it is not named.
  EXPECT_EQ(cut.out, "\n *** Error -99, Reading File: Unknown   *** \n");

  ExitResult before = CatchExit([&] { GetVBBSDbBinRecord("FILES", dest, 20, -1); });
  EXPECT_EQ(before.status, 159);

  platform::FileDelete((vbbs.databaseDir + "\\FILES.BIN").c_str());
  ExitResult missing = CatchExit([&] { GetVBBSDbBinRecord("FILES", dest, 20, 0); });
  EXPECT_EQ(missing.status, 155);
  EXPECT_EQ(missing.out, "\n *** Error -101, Opening File:  V:\\VBBS\\DB\\FILES.BIN *** \n");
  // rfind with position 0 tests for a prefix. The rest of the line is the system's error text,
  // which is left open.
  EXPECT_EQ(missing.err.rfind("\nError Opening .BIN file\n: ", 0), 0u) << missing.err;
}

TEST_F(VBBSDatabaseDeathTest, AMissingLongDescriptionFileEndsWith155) {
  char dest[8];
  // The death test sees only stderr, so the pattern covers the text written there, from start to
  // end; the "Error -101" line goes to stdout.
  EXPECT_EXIT(GetVBBSDbBinRecord("NONE", dest, 4, 0), ::testing::ExitedWithCode(155),
              "^\nError Opening .BIN file\n: .+\n$");
}

// --- Search by name ---

TEST_F(VBBSDatabaseTest, SearchIgnoresCaseAndCutsAtTheFirstSpace) {
  vbbsfixture::WriteDatabase(vbbs, "FILES",
                             {{.fileName = "A.ZIP", .description = "a"},
                              {.fileName = "FOO.ZIP  old", .description = "foo"},
                              {.fileName = "C.ZIP", .description = "c"}});
  // Both names are cut at their first space and then compared without regard to case, as
  // CompareFilePaths does: "foo.zip extra" becomes "foo.zip" and "FOO.ZIP  old" becomes "FOO.ZIP",
  // which are equal.
  char name[] = "foo.zip extra";
  const VBBSFileRecord* found = GetVBBSDbFileRecord("FILES", name);
  EXPECT_EQ(VBBSFieldText(found->description), "foo");
  EXPECT_STREQ(name, "foo.zip");                         // the caller's name is cut
  EXPECT_EQ(VBBSFieldText(found->fileName), "FOO.ZIP");  // and so is the record's
  // The sequence goes on after the record found.
  EXPECT_EQ(VBBSFieldText(GetVBBSDbNextFileRecord()->fileName), "C.ZIP");
}

TEST_F(VBBSDatabaseTest, SearchThatFindsNothing) {
  WriteFiles(3);
  char name[] = "NONE.ZIP";
  EXPECT_EQ(Bytes(*GetVBBSDbFileRecord("FILES", name)), std::string(sizeof(VBBSFileRecord), '\0'));
  // The failed search ran to the end of the file and so closed the sequence, just as reading
  // through to the zero record does.
  EXPECT_EQ(CatchExit([] { GetVBBSDbNextFileRecord(); }).status, 90);
}

TEST_F(VBBSDatabaseTest, KeptOpenSearchGoesOnFromTheCurrentPosition) {
  vbbsfixture::WriteDatabase(vbbs, "FILES",
                             {{.fileName = "SAME.ZIP", .description = "first"},
                              {.fileName = "B.ZIP", .description = "b"},
                              {.fileName = "SAME.ZIP", .description = "second"}});
  // With the file kept open, the first search stops behind record 0. The second passes B.ZIP and
  // finds record 2, and the third finds nothing more.
  SetVBBSAccessMode(1, kVBBSReadOnly);
  char name[] = "SAME.ZIP";
  EXPECT_EQ(VBBSFieldText(GetVBBSDbFileRecord("FILES", name)->description), "first");
  EXPECT_EQ(VBBSFieldText(GetVBBSDbFileRecord("FILES", name)->description), "second");
  EXPECT_EQ(GetVBBSDbFileRecord("FILES", name)->description[0], '\0');
  CloseVBBSDb(0);
  // With keep open off, every search starts at the first record.
  SetVBBSAccessMode(0, kVBBSReadOnly);
  EXPECT_EQ(VBBSFieldText(GetVBBSDbFileRecord("FILES", name)->description), "first");
  EXPECT_EQ(VBBSFieldText(GetVBBSDbFileRecord("FILES", name)->description), "first");
}

// The guard keeps the .DAT open while it lives (a search goes on where the
// last one stopped), closes it at its end and puts back the mode before it:
// with keep open off every search starts again at the first record, with
// keep open on the next search opens the file afresh.
TEST_F(VBBSDatabaseTest, KeepFilesOpenGuardClosesAndPutsBackTheModeBefore) {
  vbbsfixture::WriteDatabase(vbbs, "FILES",
                             {{.fileName = "SAME.ZIP", .description = "first"},
                              {.fileName = "SAME.ZIP", .description = "second"}});
  const auto search = [] {
    // The array is made anew for each search, since the search may write into it.
    char name[] = "SAME.ZIP";
    return VBBSFieldText(GetVBBSDbFileRecord("FILES", name)->description);
  };
  struct Case {
    int16_t keepOpenBefore;
    std::vector<std::string> afterGuard;  // two searches after the guard ended
  } const cases[] = {
      {0, {"first", "first"}},
      {1, {"first", "second"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keepOpenBefore);
    SetVBBSAccessMode(c.keepOpenBefore, kVBBSReadOnly);
    {
      // The inner block sets the guard's lifetime: both searches inside share one open file,
      // whatever the mode was before.
      const KeepVBBSFilesOpen keepOpen(kVBBSReadOnly);
      EXPECT_EQ(search(), "first");
      EXPECT_EQ(search(), "second");
    }
    // Finding "first" again shows that the guard closed the file. Only the second search tells the
    // modes apart: it starts over with keep open off and goes on with it on.
    EXPECT_EQ(search(), c.afterGuard[0]);
    EXPECT_EQ(search(), c.afterGuard[1]);
    CloseVBBSDb(0);
  }
}

TEST_F(VBBSDatabaseTest, GarbageNamesAreComparedWithinTheirField) {
  VBBSFileRecord full = vbbsfixture::MakeFileRecord({.description = "full"});
  std::memset(full.fileName, 'Q', sizeof full.fileName);  // no NUL, no blank
  WriteHostFile(vbbs.DatabaseFile("FILES.DAT"), Bytes(full));
  // As long as the field and all lower case, so it matches only if the comparison stops at the
  // field's last byte. One byte further would bring in the start of the next field.
  std::string longName(sizeof full.fileName, 'q');
  std::vector<char> name(longName.begin(), longName.end());
  name.push_back('\0');
  EXPECT_EQ(VBBSFieldText(GetVBBSDbFileRecord("FILES", name.data())->description), "full");
}

// Bytes of every value, in a fixed pseudo-random order.
std::string Garbage(std::size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same bytes on every
    // run and a failure can be repeated. Seed 7 becomes 3429651764, whose bits 16 to 23 make the
    // first byte 108.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

TEST_F(VBBSDatabaseTest, GarbageInEveryFieldIsReadWithoutHarm) {
  // Five records and a partial one of noise; nothing is interpreted but the
  // name compared by the search, which stays inside its field.
  std::string dat = Garbage(5 * sizeof(VBBSFileRecord), 7);
  WriteHostFile(vbbs.DatabaseFile("FILES.DAT"), dat);
  WriteHostFile(vbbs.DatabaseFile("FILES.BIN"), Garbage(300, 8));
  vbbsfixture::WriteMainFile(vbbs, "DATABASE.CFG", Garbage(4 * sizeof(VBBSDbConfig), 9));
  // Three entries and 5 stray bytes, so a lookup that finds no match also runs into a partial
  // entry.
  vbbsfixture::WriteMainFile(vbbs, "DBGROUP.CFG", Garbage(3 * sizeof(VBBSDbGroup) + 5, 10));

  for (int i = 0; i < 6; ++i) GetNextVBBSDbConfig();  // four entries, the end, the first again
  // Goes through all 256 values of a char, the negative ones included, so group letters outside
  // ASCII are looked up as well.
  for (int group = -128; group < 128; ++group) GetDBType(static_cast<char>(group));

  SetVBBSAccessMode(1, kVBBSReadOnly);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const VBBSFileRecord* record =
        i == 0 ? GetVBBSDbFirstFileRecord("FILES") : GetVBBSDbNextFileRecord();
    EXPECT_EQ(Bytes(*record), dat.substr(i * sizeof(VBBSFileRecord), sizeof(VBBSFileRecord)));
    // A long description at a garbage place ends the program at worst, and
    // never writes more than length - 1 bytes.
    VBBSFileRecord copy = *record;
    auto length = static_cast<uint16_t>(copy.binLength);
    // Longer than any 16-bit length can ask for, so bytes written too far still land inside the
    // buffer and show up as a changed '#'.
    std::string dest(70000, '#');
    ExitResult bin =
        CatchExit([&] { GetVBBSDbBinRecord("FILES", dest.data(), length, copy.binOffset); });
    // Lengths 0 and 1 ask for nothing. They are handled apart because length - 1 would wrap to a
    // huge number for 0 in unsigned arithmetic.
    std::size_t wanted = length >= 2 ? length - 1u : 0u;
    EXPECT_EQ(dest.find_first_not_of('#', wanted), std::string::npos);
    if (bin.exited) {  // take up the sequence again where it was
      SetVBBSAccessMode(1, kVBBSReadOnly);
      GetVBBSDbFirstFileRecord("FILES");
      // First stands at record 0, so i further calls lead back to record i. For i = 2 that is
      // First and two calls of Next, and the outer loop then goes on with record 3.
      for (int j = 0; j < i; ++j) GetVBBSDbNextFileRecord();
    }
  }
  EXPECT_EQ(Bytes(*GetVBBSDbNextFileRecord()), std::string(sizeof(VBBSFileRecord), '\0'));
  CloseVBBSDb(0);

  char name[] = "NOT.THERE";
  // The file was closed above, so this search opens it afresh and compares the name with all five
  // noise records before it gives up.
  EXPECT_EQ(GetVBBSDbFileRecord("FILES", name)->fileName[0], '\0');
}

// --- Put ---

class VBBSPutTest : public VBBSDatabaseTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because WriteFiles needs the directories in vbbs.
    VBBSDatabaseTest::SetUp();
    WriteFiles(3);
  }
  std::string DatFile() { return ReadHostFile(vbbs.DatabaseFile("FILES.DAT")); }
  // Returns the file as it is expected after record index was replaced.
  std::string WithRecord(const std::string& before, int index, const VBBSFileRecord& record) {
    std::string after = before;
    // Replaces one record's worth of bytes with as many new ones, so the length stays the same and
    // comparing whole files also shows writes to neighbouring records.
    after.replace(index * sizeof(VBBSFileRecord), sizeof(VBBSFileRecord), Bytes(record));
    return after;
  }
  VBBSFileRecord replacement =
      vbbsfixture::MakeFileRecord({.fileName = "B.ZIP", .description = "Replaced", .fileSize = 9});
};

TEST_F(VBBSPutTest, ReplacingTheRecordReadLast) {
  // Modes 1 and 3 both write to the place of the record read last. First and Next leave that at
  // index 1, and the caller's "b.zip" matches the stored name without regard to case.
  for (int16_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    WriteFiles(3);
    std::string before = DatFile();
    GetVBBSDbFirstFileRecord("FILES");
    GetVBBSDbNextFileRecord();  // B.ZIP
    char name[] = "b.zip";
    EXPECT_EQ(PutVBBSDbFileRecord("FILES", name, replacement, mode), 0);
    EXPECT_EQ(DatFile(), WithRecord(before, 1, replacement));
  }
}

TEST_F(VBBSPutTest, ReplacingARecordThatChangedMeanwhile) {
  std::string before = DatFile();
  GetVBBSDbFirstFileRecord("FILES");  // A.ZIP, then another program rewrites the file
  // The file is rewritten behind the reader's back, so the place remembered for A.ZIP now holds
  // OTHER.ZIP.
  WriteFiles(0);
  vbbsfixture::WriteDatabase(vbbs, "FILES", {{.fileName = "OTHER.ZIP", .description = "o"}});
  std::string changed = DatFile();
  char name[] = "A.ZIP";
  // The stored name is checked against the caller's before anything is written. They differ, so
  // the result is -1 and the file stays as the other program left it.
  EXPECT_EQ(PutVBBSDbFileRecord("FILES", name, replacement, 1), -1);
  EXPECT_EQ(DatFile(), changed);
}

TEST_F(VBBSPutTest, FindingAndReplacing) {
  std::string before = DatFile();
  char name[] = "C.ZIP";
  VBBSFileRecord record =
      vbbsfixture::MakeFileRecord({.fileName = "C.ZIP", .description = "New C"});
  // Mode 2 looks for the record itself, so no First or Next is needed beforehand. C.ZIP is found
  // at index 2 and replaced there.
  EXPECT_EQ(PutVBBSDbFileRecord("FILES", name, record, 2), 0);
  EXPECT_EQ(DatFile(), WithRecord(before, 2, record));

  char missing[] = "NONE.ZIP";
  // A name that is not found gives -2, apart from the -1 for a record that changed, and nothing is
  // appended in its place.
  EXPECT_EQ(PutVBBSDbFileRecord("FILES", missing, record, 2), -2);
  EXPECT_EQ(DatFile(), WithRecord(before, 2, record));
}

TEST_F(VBBSPutTest, FindingWithKeepOpenLeavesNoHandleBehind) {
  SetVBBSAccessMode(1, kVBBSReadOnly);
  char name[] = "A.ZIP";
  VBBSFileRecord record = vbbsfixture::MakeFileRecord({.fileName = "A.ZIP", .description = "New"});
  EXPECT_EQ(PutVBBSDbFileRecord("FILES", name, record, 2), 0);
  // No current handle is left: the next first call opens the file afresh.
  EXPECT_EQ(VBBSFieldText(GetVBBSDbFirstFileRecord("FILES")->description), "New");
  CloseVBBSDb(0);
}

TEST_F(VBBSPutTest, Appending) {
  std::string before = DatFile();
  char name[] = "D.ZIP";
  VBBSFileRecord record = vbbsfixture::MakeFileRecord({.fileName = "D.ZIP", .description = "d"});
  // Mode 4 puts the record behind the last one, whatever its name, and leaves the existing bytes
  // as they were.
  EXPECT_EQ(PutVBBSDbFileRecord("FILES", name, record, 4), 0);
  EXPECT_EQ(DatFile(), before + Bytes(record));
  EXPECT_EQ(GetVBBSDbRecordCount("FILES"), 4);

  vbbsfixture::ExpectOpenFailure(CatchExit([&] { PutVBBSDbFileRecord("NONE", name, record, 4); }),
                                 "V:\\VBBS\\DB\\NONE.DAT");
  // Appending needs an existing database. The failed open must not create an empty file on its
  // way.
  EXPECT_FALSE(platform::testing::HostPathExists(vbbs.DatabaseFile("NONE.DAT")));
}

TEST_F(VBBSPutTest, IllegalCalls) {
  std::string before = DatFile();
  char name[] = "A.ZIP";
  // Mode 1 relies on the place of an earlier read. None took place in this test, so the remembered
  // offset is still -1 and the call is refused.
  ExitResult noRecord = CatchExit([&] { PutVBBSDbFileRecord("FILES", name, replacement, 1); });
  EXPECT_EQ(noRecord.status, 157);
  EXPECT_EQ(noRecord.out, "\n *** Error -99, Put failed, Offset -1L  *** \n");

  // The values just outside 1 to 4, and a negative one. They exit with 98 and, as the last check
  // shows, leave the file untouched.
  for (int16_t mode : {0, 5, -1}) {
    SCOPED_TRACE(mode);
    ExitResult result = CatchExit([&] { PutVBBSDbFileRecord("FILES", name, replacement, mode); });
    EXPECT_EQ(result.status, 98);
    EXPECT_EQ(result.out, "\n *** Error 98, Illegal call to PutVBBSDbFileRecord  *** \n");
  }
  EXPECT_EQ(DatFile(), before);
}

TEST_F(VBBSDatabaseDeathTest, Mode5EndsTheProgramWith98) {
  char name[] = "A.ZIP";
  EXPECT_EXIT(PutVBBSDbFileRecord("FILES", name, VBBSFileRecord{}, 5),
              ::testing::ExitedWithCode(98), "");
}

}  // namespace
