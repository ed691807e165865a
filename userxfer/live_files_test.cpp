// USERXFER over a user file that grows while it is converted, as on a
// running board: new users are appended to USERFILE.DAT during the run.
// USERS then holds users 1, 2, ... k in order, every record whole, and the
// run ends normally or, when it met a user still being written, with the
// library's read error.
#include <gtest/gtest.h>

#include <string>

#include "platform/test_support.h"
#include "testing/live_files_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace userxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;

const char kReadError[] = "\n *** Error -99, Reading from: V:\\VBBS\\DATA\\USERFILE.DAT   *** \n";
constexpr std::size_t kUsersRecord = 400;

std::string RealName(int n) { return "MEMBER " + std::to_string(n); }

std::string UserBytes(int first, int last) {
  std::string bytes;
  for (int n = first; n <= last; ++n) {
    bytes += vbbsfixture::Bytes(vbbsfixture::MakeUser(
        {.alias = "U" + std::to_string(n), .realName = RealName(n), .securityLevel = 10}));
  }
  return bytes;
}

class LiveUserFile : public ::testing::Test {
 protected:
  void SetUp() override { vbbsfixture::WriteSysPaths(vbbs_); }

  ProcessResult Run() {
    return platform::testing::RunProcess(vbbsfixture::kUserxfer, {"/VM=V:\\VBBS", "/Rpt=NONE"},
                                         vbbsfixture::ProgramOptions(vbbs_, work_.path()));
  }

  // Checks that USERS holds users 1, 2, ... k in order, each record whole;
  // returns k.
  int ConvertedUsers() {
    const std::string users = ReadHostFile(work_ / "USERS");
    EXPECT_EQ(users.size() % kUsersRecord, 0u) << "a torn USERS record";
    const int count = static_cast<int>(users.size() / kUsersRecord);
    for (int n = 1; n <= count; ++n) {
      std::string name = users.substr((n - 1) * kUsersRecord, 25);
      name.erase(name.find_last_not_of(std::string(" \0", 2)) + 1);
      if (name != RealName(n)) {
        ADD_FAILURE() << "record " << n << " holds " << name;
        break;
      }
    }
    return count;
  }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir work_;
};

TEST_F(LiveUserFile, UsersAppendedDuringTheRunAreConvertedWholeOrNotAtAll) {
  constexpr int kAtStart = 6000;
  constexpr int kAppended = 3000;
  const std::string file = vbbs_.DataFile("USERFILE.DAT");
  platform::testing::WriteHostFile(file, UserBytes(1, kAtStart));

  livefiles::BoardAppender board(
      file, work_ / "USERS", [](int n) { return UserBytes(n, n); }, kAtStart + 1,
      kAtStart + kAppended);
  ProcessResult result = Run();
  board.Stop();

  if (result.status == 0) {
    const int converted = ConvertedUsers();
    EXPECT_GE(converted, kAtStart);
    EXPECT_LE(converted, kAtStart + kAppended);
  } else {
    EXPECT_EQ(result.status, 157);
    EXPECT_NE(result.out.find(kReadError), std::string::npos) << result.out.substr(0, 500);
    ConvertedUsers();
  }
}

TEST_F(LiveUserFile, PartlyWrittenLastUserEndsWithTheReadErrorAndNoTornRecord) {
  platform::testing::WriteHostFile(vbbs_.DataFile("USERFILE.DAT"),
                                   UserBytes(1, 3) + UserBytes(4, 4).substr(0, 500));
  ProcessResult result = Run();
  EXPECT_EQ(result.status, 157);
  EXPECT_NE(result.out.find(kReadError), std::string::npos) << result.out;
  EXPECT_EQ(ConvertedUsers(), 3);
}

}  // namespace

}  // namespace userxfer
