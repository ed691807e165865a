// Runs of the real areaxfer whose DIR folder holds a symbolic link where a
// DIR file is to be written: the link is never followed, so what it points
// to keeps its bytes (or stays missing), the DIR file is reported as not
// creatable and skipped, the other databases are converted and the run ends
// with exit code 5.
#include <gtest/gtest.h>
#include <unistd.h>  // symlink

#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ReadHostFile;
using platform::testing::WriteHostFile;

const char kNotCreated[] = "\n\n*** Error, Unable to create V:\\GEN\\UTILS ***\n\n";

// VBBS on V: with the file databases UTILS and MORE, one file each (UTILS.TXT
// and MORE.TXT); DIR files go to V:\GEN.
class PlantedLink : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    std::vector<VBBSDbConfig> databases;
    for (const std::string name : {"UTILS", "MORE"}) {
      databases.push_back(vbbsfixture::MakeDbConfig({.name = name, .filePath = "V:\\FILES\\"}));
      vbbsfixture::WriteDatabase(vbbs_, name, {{.fileName = name + ".TXT", .description = "x"}});
    }
    vbbsfixture::WriteDatabaseCfg(vbbs_, databases);
    WriteHostFile(vbbs_.Host("V:\\GEN\\.keep"), "");
  }

  // Runs areaxfer, with --dry-run when dryRun.
  platform::testing::ProcessResult Run(bool dryRun = false) {
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.env.push_back("SYSMIG_CONSOLE=cp437");
    std::vector<std::string> args = {"/UP=N", "/UD=N", "/VM=V:\\VBBS", "/DL=V:\\GEN",
                                     "/TEMP=V:\\TEMP"};
    if (dryRun) args.push_back("--dry-run");
    return platform::testing::RunProcess(vbbsfixture::kAreaxfer, args, options);
  }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir work_;
  platform::testing::TempDir outside_;  // what planted links point to
};

TEST_F(PlantedLink, ALinkInThePlaceOfADirFileIsNeverWrittenThrough) {
  const std::string kPrecious = "precious bytes\r\n";
  struct Case {
    const char* linkName;  // in V:\GEN
    bool victimExists;     // the link points to an existing file, else to none
  } const cases[] = {
      {"UTILS", true},   // the DIR file's own name
      {"utils", true},   // found without regard to case
      {"UTILS", false},  // a dangling link: nothing is made where it points
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.linkName) + (c.victimExists ? " to a file" : " to nothing"));
    const std::string victim = outside_ / "victim";
    std::remove(victim.c_str());
    if (c.victimExists) WriteHostFile(victim, kPrecious);
    const std::string link = vbbs_.Host("V:\\GEN\\") + c.linkName;
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

    // The plan says so and ends with the real run's code.
    const platform::testing::ProcessResult plan = Run(true);
    EXPECT_EQ(plan.status, 5) << plan.out;
    EXPECT_NE(plan.out.find("skip: DIR file V:\\GEN\\UTILS cannot be created (a symbolic link "
                            "stands there)"),
              std::string::npos)
        << plan.out;

    const platform::testing::ProcessResult result = Run();
    EXPECT_EQ(result.status, 5) << result.out;
    EXPECT_NE(result.out.find(kNotCreated), std::string::npos) << result.out;
    if (c.victimExists) {
      EXPECT_EQ(ReadHostFile(victim), kPrecious);
    } else {
      EXPECT_FALSE(HostPathExists(victim));
    }
    EXPECT_TRUE(platform::testing::IsHostLink(link)) << "the link stays a link";
    EXPECT_NE(ReadHostFile(vbbs_.Host("V:\\GEN\\MORE")).find("MORE.TXT"), std::string::npos);
    std::remove(link.c_str());
    std::remove(vbbs_.Host("V:\\GEN\\MORE").c_str());
  }
}

}  // namespace

}  // namespace areaxfer
