// FILE_ID.DIZ descriptions through the real areaxfer program: real uploads
// of every kind in one file database, the scratch directory's life, and
// what happens without archivers or with hostile file names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

const std::string kRealArchives = SYSMIG_SOURCE_DIR "/testdata/realdata/archives/";
const char* const kVbbsText = "The VBBS description";

// One file of the database FILES: its name, the archive put there under
// that name ("" for none) and the start of the description expected on its
// DIR line.
struct Listed {
  std::string fileName;
  std::string archive;
  std::string expected;
};

// A VBBS installation on drive V: with one file database FILES in
// V:\FILES\, DIR files written to V:\GEN, scratch directory V:\TEMP.
class DizRunTest : public ::testing::Test {
 protected:
  DizRunTest() {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabaseCfg(
        vbbs_, {vbbsfixture::MakeDbConfig(
                   {.name = "FILES", .filePath = "V:\\FILES\\", .description = "Uploads"})});
    WriteHostFile(vbbs_.Host("V:\\GEN\\.keep"), "");
    WriteHostFile(vbbs_.Host("V:\\FILES\\.keep"), "");
  }

  void List(const std::vector<Listed>& files) {
    std::vector<vbbsfixture::FileEntry> entries;
    for (const Listed& file : files) {
      entries.push_back({.fileName = file.fileName,
                         .description = kVbbsText,
                         .fileSize = 1234,
                         .uploadDate = vbbsfixture::UploadDate("JAN", 5, 95)});
      if (!file.archive.empty()) {
        WriteHostFile(vbbs_.Host("V:\\FILES\\" + file.fileName),
                      ReadHostFile(kRealArchives + file.archive));
      }
    }
    vbbsfixture::WriteDatabase(vbbs_, "FILES", entries);
  }

  ProcessResult Run(const std::vector<std::string>& switches, const std::string& path = "") {
    std::vector<std::string> args = {"/UP=N", "/VM=V:\\VBBS", "/DL=V:\\GEN", "/TEMP=V:\\TEMP"};
    args.insert(args.end(), switches.begin(), switches.end());
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    if (!path.empty()) options.env.push_back("PATH=" + path);
    return RunProcess(vbbsfixture::kAreaxfer, args, options);
  }

  // Returns the description column (34-77, blanks cut) of the DIR line of
  // fileName and of its continuation lines; empty when it is not listed.
  std::vector<std::string> DescriptionLines(const std::string& fileName) {
    const std::string dir = ReadHostFile(vbbs_.Host("V:\\GEN\\FILES"));
    std::string name = fileName.substr(0, 12);
    name.resize(12, ' ');
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < dir.size()) {
      std::size_t end = dir.find("\r\n", start);
      if (end == std::string::npos) end = dir.size();
      const std::string line = dir.substr(start, end - start);
      start = end + 2;
      const bool fileLine = line.compare(0, 12, name) == 0;
      const bool continuation =
          !lines.empty() && line.compare(0, 32, std::string(31, ' ') + "|") == 0;
      if (!fileLine && !continuation) {
        if (!lines.empty()) break;
        continue;
      }
      std::string text = line.size() > 33 ? line.substr(33) : "";
      text.erase(text.find_last_not_of(' ') + 1);
      lines.push_back(text);
    }
    return lines;
  }

  std::string Description(const std::string& fileName) {
    const std::vector<std::string> lines = DescriptionLines(fileName);
    return lines.empty() ? "(not listed)" : lines[0];
  }

  void ExpectDescriptions(const std::vector<Listed>& files) {
    for (const Listed& file : files) {
      EXPECT_EQ(Description(file.fileName).substr(0, file.expected.size()), file.expected)
          << file.fileName;
    }
  }

  bool ScratchExists() { return HostPathExists(vbbs_.Host("V:\\TEMP")); }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir work_;
};

TEST_F(DizRunTest, EveryKindOfUploadGivesItsOwnDescription) {
  for (const char* tool : {"unzip", "arj", "lha", "nomarch"}) {
    if (!archive_fixture::HostProgramInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  const std::vector<Listed> files = {
      {"ARCH11.ZIP", "ARCH11.ZIP", "Automatic Read Command Help v"},
      {"BBSLIST1.ZIP", "BBSLIST1.ZIP", "[PPE] BBS LIST v1.0 (Pza)"},
      {"ZN3MSGS.ZIP", "ZN3MSGS.ZIP", "This is a collection of all"},
      {"VBD_301A.ZIP", "VBD_301A.ZIP", "VBoard is a new advanced"},
      {"nm_112.lzh", "NM_112.LZH", "NMail 1.12 for DOS."},
      {"PSSA411.ARJ", "PSSA411.ARJ", "Sapphire BBS."},
      {"QWKLAY13.ARC", "QWKLAY13.ARC", "QWK File Layout 1.3"},
      {"CPMREAD.ZIP", "CPMREAD.ZIP", kVbbsText},  // DESC.SDI only
      {"X00V200.ARJ", "X00V200.ARJ", kVbbsText},  // a ZIP named .ARJ
      {"README.TXT", "ARCH11.ZIP", kVbbsText},    // no archiver for .TXT
      {"GONE.ZIP", "", kVbbsText},                // not on the disk
  };
  List(files);
  const ProcessResult r = Run({});
  ASSERT_EQ(r.status, 0) << r.out;
  ExpectDescriptions(files);
  // Made for the run, emptied after every archive and removed at the end.
  EXPECT_FALSE(ScratchExists());
}

// A FILE_ID.DIZ of 3000 bytes in lines of 40 characters: the listing keeps
// the first 2047 bytes, 48 whole lines and 31 characters of the 49th.
TEST_F(DizRunTest, LongFileIdDizIsCutAt2047Bytes) {
  if (!archive_fixture::HostProgramInstalled("unzip")) GTEST_SKIP() << "unzip is not installed";
  std::string diz;
  std::vector<std::string> expected;
  for (int i = 1; diz.size() < 3000; ++i) {
    std::string line = "LINE" + std::to_string(100 + i).substr(1) + " " + std::string(33, 'x');
    diz += line + "\r\n";
    if (expected.size() < 48) expected.push_back(line);
  }
  diz.resize(3000);
  expected.push_back(std::string("LINE49 ") + std::string(24, 'x'));
  WriteHostFile(vbbs_.Host("V:\\FILES\\BIG.ZIP"),
                archive_fixture::StoredZip({{"FILE_ID.DIZ", diz}}));
  List({{"BIG.ZIP", "", ""}});
  ASSERT_EQ(Run({}).status, 0);
  EXPECT_EQ(DescriptionLines("BIG.ZIP"), expected);
}

// The database still names drive E:, but its files now lie on V:, the drive
// of MainVBBSDir.
TEST_F(DizRunTest, ArchivesAreLookedForOnTheDriveOfMainVBBSDir) {
  if (!archive_fixture::HostProgramInstalled("unzip")) GTEST_SKIP() << "unzip is not installed";
  vbbsfixture::WriteDatabaseCfg(
      vbbs_, {vbbsfixture::MakeDbConfig(
                 {.name = "FILES", .filePath = "E:\\FILES\\", .description = "Uploads"})});
  const std::vector<Listed> files = {{"ARCH11.ZIP", "ARCH11.ZIP", "Automatic Read Command Help v"}};
  List(files);
  ASSERT_EQ(Run({}).status, 0);
  ExpectDescriptions(files);
}

TEST_F(DizRunTest, ExistingScratchDirectoryIsKept) {
  WriteHostFile(vbbs_.Host("V:\\TEMP\\MINE.TXT"), "mine");
  List({{"ARCH11.ZIP", "ARCH11.ZIP", ""}});
  ASSERT_EQ(Run({}).status, 0);
  EXPECT_EQ(ReadHostFile(vbbs_.Host("V:\\TEMP\\MINE.TXT")), "mine");
  EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\TEMP\\XFERTMP")));
  EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\TEMP\\FILE_ID.DIZ")));
}

TEST_F(DizRunTest, UseDizOffNeitherMakesTheScratchDirectoryNorRunsArchivers) {
  const std::vector<Listed> files = {{"ARCH11.ZIP", "ARCH11.ZIP", kVbbsText}};
  List(files);
  TempDir spy;  // a PKUNZIP of our own that would leave a trace
  WriteHostFile(spy / "PKUNZIP", "#!/bin/sh\ntouch '" + (spy / "ran") + "'\n");
  ASSERT_EQ(RunProcess("/bin/chmod", {"+x", spy / "PKUNZIP"}).status, 0);
  ASSERT_EQ(Run({"/UD=N", "/TEMP=V:\\NO\\SUCH"}, spy.path() + ":/usr/bin:/bin").status, 0);
  ExpectDescriptions(files);
  EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\NO")));
  EXPECT_FALSE(HostPathExists(spy / "ran"));
}

TEST_F(DizRunTest, ScratchDirectoryThatCannotBeMadeEndsTheRunWithCode8) {
  List({{"ARCH11.ZIP", "ARCH11.ZIP", ""}});
  const ProcessResult r = Run({"/TEMP=V:\\NO\\SUCH"});
  EXPECT_EQ(r.status, 8);
  EXPECT_NE(r.out.find("\n *** Error 8, TEMP directory could not be created V:\\NO\\SUCH *** \n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\GEN\\FILES")));
}

// ZIP and LHA archives are read inside the program; ARJ and ARC need the
// host archiver.
TEST_F(DizRunTest, WithoutHostArchiversOnlyZipAndLhaGiveTheirDescriptions) {
  const std::vector<Listed> files = {{"ARCH11.ZIP", "ARCH11.ZIP", "Automatic Read Command Help v"},
                                     {"NM_112.LZH", "NM_112.LZH", "NMail 1.12 for DOS."},
                                     {"PSSA411.ARJ", "PSSA411.ARJ", kVbbsText},
                                     {"QWKLAY13.ARC", "QWKLAY13.ARC", kVbbsText}};
  List(files);
  TempDir emptyBin;
  const ProcessResult r = Run({}, emptyBin.path());
  ASSERT_EQ(r.status, 0) << r.out;
  ExpectDescriptions(files);
  EXPECT_FALSE(ScratchExists());
}

TEST_F(DizRunTest, HostileFileNamesRunNothing) {
  if (!archive_fixture::HostProgramInstalled("unzip")) GTEST_SKIP() << "unzip is not installed";
  const std::vector<Listed> files = {
      {"$(touch$IFS'PWNED').ZIP", "ARCH11.ZIP", "Automatic Read Command Help v"},
      {"`touch`;PWNED|.ZIP", "BBSLIST1.ZIP", "[PPE] BBS LIST v1.0 (Pza)"},
      {"..\\OTHER\\ARCH11.ZIP", "", kVbbsText},  // a folder in the name
  };
  WriteHostFile(vbbs_.Host("V:\\OTHER\\ARCH11.ZIP"), ReadHostFile(kRealArchives + "ARCH11.ZIP"));
  List(files);
  ASSERT_EQ(Run({}).status, 0);
  ExpectDescriptions(files);
  EXPECT_FALSE(HostPathExists(work_ / "PWNED"));
  EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\FILES\\PWNED")));
}

// Uploads a hostile uploader makes, in a TEMP a hostile local user made
// beforehand: the run ends normally, lists the VBBS description for each,
// never shows the linked file, and leaves TEMP as it found it.
TEST_F(DizRunTest, HostileUploadsAndTempChangeNothingOutside) {
  const std::string secret = work_ / "shadow";
  WriteHostFile(secret, "root:$6$secret-hash:19000:0:99999:7:::\n");
  const std::string temp = vbbs_.Host("V:\\TEMP");
  std::filesystem::create_directories(temp);
  std::filesystem::create_symlink(secret, temp + "/file_id.diz");
  std::filesystem::create_symlink(secret, temp + "/FILE_ID.DIZ");
  std::filesystem::create_symlink(work_ / "victim", temp + "/XFERTMP");
  WriteHostFile(temp + "/Desc.Sdi", "mine");

  using archive_fixture::kSymlinkMode;
  WriteHostFile(vbbs_.Host("V:\\FILES\\LINK.ZIP"),
                archive_fixture::StoredZip({{"FILE_ID.DIZ", secret, kSymlinkMode}}));
  WriteHostFile(vbbs_.Host("V:\\FILES\\LINK.LZH"),
                archive_fixture::StoredLzh({{"FILE_ID.DIZ|" + secret, "", kSymlinkMode}}));
  WriteHostFile(vbbs_.Host("V:\\FILES\\BLANK.ZIP"),
                archive_fixture::StoredZip({{"FILE_ID.DIZ", "   \r\n\0\0\0\x1A"}}));
  WriteHostFile(vbbs_.Host("V:\\FILES\\BOMB.ZIP"),
                archive_fixture::ZerosZip64("FILE_ID.DIZ", uint64_t{4} << 30));
  ASSERT_EQ(mkfifo(vbbs_.Host("V:\\FILES\\X.EXE").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(vbbs_.Host("V:\\FILES\\PIPE.ZIP").c_str(), 0600), 0);
  const std::vector<Listed> files = {
      {"LINK.ZIP", "", kVbbsText},
      {"LINK.LZH", "", kVbbsText},
      {"BLANK.ZIP", "", kVbbsText},
      {"BOMB.ZIP", "", kVbbsText},
      {"X.EXE", "", kVbbsText},
      {"PIPE.ZIP", "", kVbbsText},
      {"ARCH11.ZIP", "ARCH11.ZIP", "Automatic Read Command Help v"},
  };
  List(files);
  const ProcessResult r = Run({});
  ASSERT_EQ(r.status, 0) << r.out;
  ExpectDescriptions(files);
  EXPECT_EQ(ReadHostFile(vbbs_.Host("V:\\GEN\\FILES")).find("secret-hash"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temp)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Desc.Sdi", "FILE_ID.DIZ", "XFERTMP", "file_id.diz"}));
  EXPECT_TRUE(std::filesystem::is_symlink(temp + "/XFERTMP"));
  EXPECT_FALSE(HostPathExists(work_ / "victim"));
  EXPECT_EQ(ReadHostFile(temp + "/Desc.Sdi"), "mine");
  EXPECT_EQ(ReadHostFile(secret), "root:$6$secret-hash:19000:0:99999:7:::\n");
}

}  // namespace

}  // namespace areaxfer
