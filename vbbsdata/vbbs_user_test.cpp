// The user file: records by number, the zero record at the end, keep open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/vbbs_fixture.h"
#include "vbbsdata/vbbsdata.h"

namespace {

using platform::testing::WriteHostFile;
using vbbsfixture::Bytes;
using vbbsfixture::CatchExit;
using vbbsfixture::ExitResult;
using vbbsfixture::MakeUser;

const std::string kZeroUser(sizeof(VBBSUserRecord), '\0');

class VBBSUserTest : public vbbsfixture::VBBSTest {
 protected:
  std::vector<VBBSUserRecord> ThreeUsers() {
    return {MakeUser({.alias = "SYSOP", .securityLevel = 255}),
            MakeUser({.alias = "SECOND", .realName = "Jane Doe"}),
            MakeUser({.alias = "THIRD", .callCount = 65535})};
  }
};

TEST_F(VBBSUserTest, UsersByNumberThenZeroRecords) {
  std::vector<VBBSUserRecord> users = ThreeUsers();
  vbbsfixture::WriteUserFile(vbbs, users);
  for (int16_t keepOpen : {0, 1}) {
    SCOPED_TRACE(keepOpen);
    SetVBBSAccessMode(keepOpen, keepOpen ? kVBBSReadWrite : kVBBSReadOnly);
    EXPECT_EQ(Bytes(*GetVBBSUser(2)), Bytes(users[1]));  // from offset 1048
    EXPECT_EQ(Bytes(*GetVBBSUser(1)), Bytes(users[0]));  // from offset 0
    EXPECT_EQ(Bytes(*GetVBBSUser(3)), Bytes(users[2]));
    EXPECT_EQ(Bytes(*GetVBBSUser(4)), kZeroUser);
    EXPECT_EQ(Bytes(*GetVBBSUser(5)), kZeroUser);
    EXPECT_EQ(Bytes(*GetVBBSUser(1000)), kZeroUser);
    CloseVBBSDb(0);
  }
}

TEST_F(VBBSUserTest, EveryFieldComesBack) {
  VBBSUserRecord user = MakeUser({.alias = "ALIAS",
                                  .realName = "REAL NAME",
                                  .street = "1 MAIN ST",
                                  .city = "SPRINGFIELD",
                                  .state = "IL",
                                  .zipCode = "62701",
                                  .voicePhone = "217-555-0100",
                                  .dataPhone = "217-555-0199",
                                  .password = "SECRET",
                                  .screenLines = 24,
                                  .userDate = {12, 31, 1995},
                                  .securityLevel = -5,
                                  .lastCallDate = "951231",
                                  .callCount = 40000,
                                  .uploadCount = 7,
                                  .uploadKBytes = 100000,
                                  .downloadCount = 8,
                                  .downloadKBytes = -1,
                                  .messagesLeft1 = 11,
                                  .messagesLeft2 = 12,
                                  .messagesRead = 13,
                                  .extras = {{1, "12/31/95"}, {3, "THREE"}}});
  vbbsfixture::WriteUserFile(vbbs, {user});
  const VBBSUserRecord* read = GetVBBSUser(1);
  EXPECT_EQ(VBBSFieldText(read->alias), "ALIAS");
  EXPECT_EQ(VBBSFieldText(read->realName), "REAL NAME");
  EXPECT_EQ(VBBSFieldText(read->street), "1 MAIN ST");
  EXPECT_EQ(VBBSFieldText(read->city), "SPRINGFIELD");
  EXPECT_EQ(VBBSFieldText(read->state), "IL");
  EXPECT_EQ(VBBSFieldText(read->zipCode), "62701");
  EXPECT_EQ(VBBSFieldText(read->voicePhone), "217-555-0100");
  EXPECT_EQ(VBBSFieldText(read->dataPhone), "217-555-0199");
  EXPECT_EQ(VBBSFieldText(read->password), "SECRET");
  EXPECT_EQ(read->screenLines, 24);
  EXPECT_EQ(+read->userDate[0], 12);
  EXPECT_EQ(+read->userDate[1], 31);
  EXPECT_EQ(+read->userDate[2], 1995);
  EXPECT_EQ(+read->securityLevel, -5);
  EXPECT_EQ(VBBSFieldText(read->lastCallDate), "951231");
  EXPECT_EQ(+read->callCount, 40000);
  EXPECT_EQ(+read->uploadCount, 7);
  EXPECT_EQ(+read->uploadKBytes, 100000);
  EXPECT_EQ(+read->downloadCount, 8);
  EXPECT_EQ(+read->downloadKBytes, -1);
  EXPECT_EQ(+read->messagesLeft1, 11);
  EXPECT_EQ(+read->messagesLeft2, 12);
  EXPECT_EQ(+read->messagesRead, 13);
  EXPECT_EQ(VBBSFieldText(VBBSUserExtra(*read, 1), kVBBSExtraSize), "12/31/95");
  EXPECT_EQ(VBBSFieldText(VBBSUserExtra(*read, 2), kVBBSExtraSize), "");
  EXPECT_EQ(VBBSFieldText(VBBSUserExtra(*read, 3), kVBBSExtraSize), "THREE");
  // Multi-byte numbers are little-endian in the file.
  std::string bytes = Bytes(user);
  EXPECT_EQ(bytes.substr(385, 2), "\x40\x9c");                          // callCount 40000
  EXPECT_EQ(bytes.substr(826, 4), std::string("\xa0\x86\x01\x00", 4));  // uploadKBytes 100000
}

TEST_F(VBBSUserTest, ARecordWithAZeroFirstByteIsReturnedAsItIs) {
  std::vector<VBBSUserRecord> users = ThreeUsers();
  users[1].alias[0] = '\0';
  vbbsfixture::WriteUserFile(vbbs, users);
  EXPECT_EQ(Bytes(*GetVBBSUser(2)), Bytes(users[1]));
  EXPECT_EQ(VBBSFieldText(GetVBBSUser(3)->alias), "THIRD");
}

TEST_F(VBBSUserTest, AnEmptyUserFile) {
  vbbsfixture::WriteUserFile(vbbs, {});
  EXPECT_EQ(Bytes(*GetVBBSUser(1)), kZeroUser);
}

TEST_F(VBBSUserTest, AFileEndingInsideARecord) {
  WriteHostFile(vbbs.DataFile("USERFILE.DAT"), Bytes(ThreeUsers()) + std::string(100, 'u'));
  EXPECT_EQ(VBBSFieldText(GetVBBSUser(3)->alias), "THIRD");
  ExitResult result = CatchExit([] { GetVBBSUser(4); });
  EXPECT_EQ(result.status, 157);
  EXPECT_EQ(result.out, "\n *** Error -99, Reading from: V:\\VBBS\\DATA\\USERFILE.DAT   *** \n");
}

TEST_F(VBBSUserTest, KeepOpenHoldsTheFileAfterTheZeroRecord) {
  vbbsfixture::WriteUserFile(vbbs, ThreeUsers());
  SetVBBSAccessMode(1, kVBBSReadWrite);
  EXPECT_EQ(Bytes(*GetVBBSUser(4)), kZeroUser);
  // The file is gone from its folder, but the kept handle still reads it.
  platform::FileDelete((vbbs.dataDir + "\\USERFILE.DAT").c_str());
  EXPECT_EQ(VBBSFieldText(GetVBBSUser(2)->alias), "SECOND");
  CloseVBBSDb(0);
  vbbsfixture::ExpectOpenFailure(CatchExit([] { GetVBBSUser(1); }), "V:\\VBBS\\DATA\\USERFILE.DAT");
}

TEST_F(VBBSUserTest, WithoutKeepOpenEveryCallOpensTheFile) {
  vbbsfixture::WriteUserFile(vbbs, ThreeUsers());
  // A new main directory turns keep open off again.
  SetVBBSAccessMode(1, kVBBSReadWrite);
  SetVBBSMainDir(vbbs.mainDir.c_str());
  EXPECT_EQ(VBBSFieldText(GetVBBSUser(1)->alias), "SYSOP");
  vbbsfixture::WriteUserFile(vbbs, {MakeUser({.alias = "NEWER"})});
  EXPECT_EQ(VBBSFieldText(GetVBBSUser(1)->alias), "NEWER");
  // Nothing is held open: once the file is gone, the next call cannot open it.
  platform::FileDelete((vbbs.dataDir + "\\USERFILE.DAT").c_str());
  vbbsfixture::ExpectOpenFailure(CatchExit([] { GetVBBSUser(1); }), "V:\\VBBS\\DATA\\USERFILE.DAT");
}

TEST_F(VBBSUserTest, Failures) {
  vbbsfixture::WriteUserFile(vbbs, ThreeUsers());
  ExitResult zero = CatchExit([] { GetVBBSUser(0); });  // before the start of the file
  EXPECT_EQ(zero.status, 159);
  EXPECT_EQ(zero.out, "\n *** Error -97, Seeking record in: V:\\VBBS\\DATA\\USERFILE.DAT  *** \n");

  platform::FileDelete((vbbs.dataDir + "\\USERFILE.DAT").c_str());
  vbbsfixture::ExpectOpenFailure(CatchExit([] { GetVBBSUser(1); }), "V:\\VBBS\\DATA\\USERFILE.DAT");

  // A data directory too long for the library's paths.
  vbbsfixture::WriteSysPaths(vbbs, "V:\\" + std::string(60, 'D'), vbbs.databaseDir);
  SetVBBSMainDir(vbbs.mainDir.c_str());
  ExitResult tooLong = CatchExit([] { GetVBBSUser(1); });
  EXPECT_EQ(tooLong.status, 157);
  EXPECT_EQ(tooLong.out, "\n *** Error -99, Bad filename or path in GetVBBSUser  *** \n");
}

}  // namespace
