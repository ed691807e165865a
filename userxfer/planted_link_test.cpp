// Runs of the real userxfer whose output folder holds a symbolic link where
// USERS, USERS.INF or the report is to be written: the link is never
// followed, so what it points to keeps its bytes (or stays missing), and
// the run ends as it does when that file cannot be created.
#include <gtest/gtest.h>
#include <unistd.h>  // symlink

#include <cstdio>
#include <string>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

TEST(PlantedLink, ALinkInThePlaceOfAnOutputFileIsNeverWrittenThrough) {
  const std::string kPrecious = "precious bytes\r\n";
  struct Case {
    const char* linkName;  // in the output folder
    bool victimExists;     // the link points to an existing file, else to none
    int status;            // the exit code of the run
    const char* shown;     // the create failure on the screen
    bool usersWritten;     // USERS holds the one user afterwards
  } const cases[] = {
      {"USERS", true, 9, "\n\n***  ERROR opening USERS ***\n", false},
      {"users", true, 9, "\n\n***  ERROR opening USERS ***\n", false},
      {"USERS", false, 9, "\n\n***  ERROR opening USERS ***\n", false},
      {"USERS.INF", true, 0, "\n\n***  ERROR opening USERS.INF ***\n", true},
      {"USERS.INF", false, 0, "\n\n***  ERROR opening USERS.INF ***\n", true},
      {"USERXFER.RPT", true, 0, "\n\n***  ERROR opening USERXFER.RPT ***\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.linkName) + (c.victimExists ? " to a file" : " to nothing"));
    vbbsfixture::VBBSInstall vbbs;
    vbbsfixture::WriteSysPaths(vbbs);
    vbbsfixture::WriteUserFile(vbbs, {userxferfixture::SampleVBBSUser()});
    TempDir out;
    TempDir outside;
    const std::string victim = outside / "victim";
    if (c.victimExists) WriteHostFile(victim, kPrecious);
    const std::string link = out / c.linkName;
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, out.path());
    // The plan says so and ends with the real run's code.
    const ProcessResult plan = platform::testing::RunProcess(
        vbbsfixture::kUserxfer, {"/VM=" + vbbs.mainDir, "--dry-run"}, options);
    EXPECT_EQ(plan.status, c.status) << plan.out;
    EXPECT_NE(plan.out.find("(a symbolic link stands there: cannot be created)"), std::string::npos)
        << plan.out;

    // A link to an existing USERS makes the run ask first; the answer is yes.
    options.input = "y\n";
    const ProcessResult result =
        platform::testing::RunProcess(vbbsfixture::kUserxfer, {"/VM=" + vbbs.mainDir}, options);
    EXPECT_EQ(result.status, c.status) << result.out;
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << result.out;
    if (c.victimExists) {
      EXPECT_EQ(ReadHostFile(victim), kPrecious);
    } else {
      EXPECT_FALSE(HostPathExists(victim));
    }
    EXPECT_TRUE(platform::testing::IsHostLink(link)) << "the link stays a link";
    if (c.usersWritten) {
      EXPECT_EQ(ReadHostFile(out / "USERS").size(), 400u);
    }
  }
}

}  // namespace

}  // namespace userxfer
