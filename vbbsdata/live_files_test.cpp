// Files that grow while the library reads them, as on a running board:
// records appended to a database's .DAT file, users to USERFILE.DAT and
// databases to DATABASE.CFG between two reads. Every record comes back
// whole, in file order, and the new ones are read too; a record that is
// still being written when the reader reaches it ends the program with the
// read error, never as a torn record.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"
#include "vbbsdata/vbbsdata.h"

namespace {

using vbbsfixture::Bytes;
using vbbsfixture::CatchExit;
using vbbsfixture::ExitResult;

// Appends bytes to a host file, as another program writing it does.
void Append(const std::string& hostPath, const std::string& bytes) {
  std::ofstream out(hostPath, std::ios::binary | std::ios::app);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

VBBSFileRecord FileRecord(int n) {
  const std::string name = "FILE" + std::to_string(n) + ".ZIP";
  return vbbsfixture::MakeFileRecord(
      {.fileName = name, .description = "Number " + std::to_string(n)});
}

std::vector<VBBSFileRecord> FileRecords(int first, int last) {
  std::vector<VBBSFileRecord> records;
  for (int n = first; n <= last; ++n) records.push_back(FileRecord(n));
  return records;
}

VBBSUserRecord User(int n) {
  return vbbsfixture::MakeUser({.alias = "USER" + std::to_string(n), .securityLevel = 10});
}

std::vector<VBBSUserRecord> Users(int first, int last) {
  std::vector<VBBSUserRecord> users;
  for (int n = first; n <= last; ++n) users.push_back(User(n));
  return users;
}

using LiveFiles = vbbsfixture::VBBSTest;

// How the other program writes while the records are read.
struct Growth {
  const char* name;
  int readBefore;       // records read before the file grows
  int appended;         // whole records appended
  std::size_t partial;  // bytes of one more record appended after them
};

const Growth kGrowths[] = {
    {"after the first record", 1, 2, 0},
    {"after the last record, before the end was seen", 3, 2, 0},
    {"one record and a part", 2, 1, 100},
};

TEST_F(LiveFiles, RecordsAppendedToADatabaseWhileItIsRead) {
  for (const Growth& g : kGrowths) {
    SCOPED_TRACE(g.name);
    SetVBBSMainDir(vbbs.mainDir.c_str());
    const std::string dat = vbbs.DatabaseFile("FILES.DAT");
    platform::testing::WriteHostFile(dat, Bytes(FileRecords(1, 3)));
    platform::testing::WriteHostFile(vbbs.DatabaseFile("FILES.BIN"), "");
    SetVBBSAccessMode(1, kVBBSReadOnly);  // the .DAT file stays open, as in a conversion

    const VBBSFileRecord* record = GetVBBSDbFirstFileRecord("FILES");
    int n = 1;
    for (; n < g.readBefore; ++n) {
      ASSERT_EQ(Bytes(*record), Bytes(FileRecord(n)));
      record = GetVBBSDbNextFileRecord();
    }
    ASSERT_EQ(Bytes(*record), Bytes(FileRecord(n)));
    Append(dat, Bytes(FileRecords(4, 3 + g.appended)) +
                    Bytes(FileRecord(4 + g.appended)).substr(0, g.partial));

    for (++n; n <= 3 + g.appended; ++n) {
      ASSERT_EQ(Bytes(*GetVBBSDbNextFileRecord()), Bytes(FileRecord(n))) << n;
    }
    if (g.partial == 0) {
      EXPECT_EQ(Bytes(*GetVBBSDbNextFileRecord()), std::string(sizeof(VBBSFileRecord), '\0'));
    } else {
      ExitResult result = CatchExit([] { GetVBBSDbNextFileRecord(); });
      EXPECT_EQ(result.status, 157);
      EXPECT_EQ(result.out, "\n *** Error -99, Reading from: V:\\VBBS\\DB\\FILES.DAT   *** \n");
    }
    CloseVBBSDb(0);
  }
}

TEST_F(LiveFiles, UsersAppendedWhileTheUserFileIsRead) {
  for (const Growth& g : kGrowths) {
    SCOPED_TRACE(g.name);
    SetVBBSMainDir(vbbs.mainDir.c_str());
    const std::string file = vbbs.DataFile("USERFILE.DAT");
    vbbsfixture::WriteUserFile(vbbs, Users(1, 3));
    SetVBBSAccessMode(1, kVBBSReadOnly);  // open once for the whole scan, as the converter does

    int n = 1;
    for (; n <= g.readBefore; ++n)
      ASSERT_EQ(Bytes(*GetVBBSUser(static_cast<int16_t>(n))), Bytes(User(n)));
    Append(file,
           Bytes(Users(4, 3 + g.appended)) + Bytes(User(4 + g.appended)).substr(0, g.partial));

    for (; n <= 3 + g.appended; ++n) {
      ASSERT_EQ(Bytes(*GetVBBSUser(static_cast<int16_t>(n))), Bytes(User(n))) << n;
    }
    if (g.partial == 0) {
      EXPECT_EQ(Bytes(*GetVBBSUser(static_cast<int16_t>(n))),
                std::string(sizeof(VBBSUserRecord), '\0'));
    } else {
      ExitResult result = CatchExit([n] { GetVBBSUser(static_cast<int16_t>(n)); });
      EXPECT_EQ(result.status, 157);
      EXPECT_EQ(result.out,
                "\n *** Error -99, Reading from: V:\\VBBS\\DATA\\USERFILE.DAT   *** \n");
    }
    CloseVBBSDb(0);
  }
}

TEST_F(LiveFiles, DatabaseAddedToTheConfigurationDuringTheWalk) {
  auto entry = [](const std::string& name) {
    return vbbsfixture::MakeDbConfig({.name = name, .description = name + " files"});
  };
  vbbsfixture::WriteDatabaseCfg(vbbs, {entry("ONE"), entry("TWO")});
  SetVBBSAccessMode(0, kVBBSReadOnly);  // reopened for every entry, as in a conversion
  EXPECT_EQ(Bytes(*GetNextVBBSDbConfig()), Bytes(entry("ONE")));
  Append(vbbs.MainFile("DATABASE.CFG"), Bytes(entry("THREE")));
  EXPECT_EQ(Bytes(*GetNextVBBSDbConfig()), Bytes(entry("TWO")));
  EXPECT_EQ(Bytes(*GetNextVBBSDbConfig()), Bytes(entry("THREE")));
  EXPECT_EQ(Bytes(*GetNextVBBSDbConfig()), std::string(sizeof(VBBSDbConfig), '\0'));
}

}  // namespace
