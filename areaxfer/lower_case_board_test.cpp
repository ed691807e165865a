// A board copied with lower-case file names (as many tools leave a FAT
// copy): every DOS name is found without regard to case, and each folder is
// read once for the whole run, so such a board converts in about the time
// of one whose names are in upper case.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::WriteHostFile;

constexpr int kArchives = 20000;

std::string Name(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "F%05d.TXT", n);
  return name;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// One area of 20,000 listed files, all present in V:\FILES.
class LowerCaseBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabaseCfg(
        vbbs_, {vbbsfixture::MakeDbConfig(
                   {.name = "BIG", .filePath = "V:\\FILES\\", .description = "Many"})});
    std::vector<vbbsfixture::FileEntry> files;
    for (int n = 1; n <= kArchives; ++n) {
      files.push_back({.fileName = Name(n), .description = "file " + std::to_string(n)});
      WriteHostFile(Files(Name(n)), "x");
    }
    vbbsfixture::WriteDatabase(vbbs_, "BIG", files);
    WriteHostFile(vbbs_.Host("V:\\GEN\\.keep"), "");
  }

  std::string Files(const std::string& name) const { return vbbs_.root.path() + "/FILES/" + name; }

  // Runs the conversion; returns its wall time in seconds.
  double Convert() {
    platform::testing::ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    options.timeoutSeconds = 120;
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult result =
        RunProcess(vbbsfixture::kAreaxfer,
                   {"/UP=N", "/UD=Y", "/VM=V:\\VBBS", "/DL=V:\\GEN", "/TEMP=V:\\TEMP"}, options);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 0) << result.out;
    return took.count();
  }

  vbbsfixture::VBBSInstall vbbs_;
  platform::testing::TempDir work_;
};

TEST_F(LowerCaseBoard, TakesAtMostThreeTimesTheTimeOfUpperCaseNames) {
  const double upper = Convert();
  const std::string listing = ReadHostFile(vbbs_.Host("V:\\GEN\\BIG"));
  for (int n = 1; n <= kArchives; ++n) {
    ASSERT_EQ(std::rename(Files(Name(n)).c_str(), Files(Lower(Name(n))).c_str()), 0);
  }
  const double lower = Convert();
  EXPECT_EQ(ReadHostFile(vbbs_.Host("V:\\GEN\\BIG")), listing);
  // A little room for the start of a process on a loaded machine.
  EXPECT_LE(lower, 3 * upper + 0.2) << "upper case " << upper << " s, lower case " << lower << " s";
}

}  // namespace

}  // namespace areaxfer
