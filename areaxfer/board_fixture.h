// Test helpers of the runs of the real areaxfer over a whole board: VBBS on
// drive V: with the file databases FILES (six archives A1.ZIP to A6.ZIP in
// V:\FILES\) and MORE (one text file), and PCBoard on drive C: with
// conference 1, whose directory list C:\PCB\DIR.LST and download path list
// C:\PCB\DLPATH.LST already hold one entry each; DIR files go to
// C:\PCB\GEN, the scratch directory is V:\TEMP (missing before a run), and
// the PKUNZIP found first on PATH is a shell script of the test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/test_support.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace boardfixture {

using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// The record of C:\PCB\DIR.LST and the line of C:\PCB\DLPATH.LST before a run.
inline std::string OldRecord() {
  return std::string("C:\\PCB\\GEN\\OLD") + std::string(16, ' ') + "C:\\OLD\\" +
         std::string(23, ' ') + "Old area" + std::string(27, ' ') + "\x01";
}
inline const char kOldLine[] = "C:\\OLD\\\r\n";

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    vbbsfixture::WriteSysPaths(vbbs_);
    vbbsfixture::WriteDbGroupCfg(vbbs_, {vbbsfixture::MakeDbGroup('F', 'A')});
    vbbsfixture::WriteDatabaseCfg(
        vbbs_, {vbbsfixture::MakeDbConfig(
                    {.name = "FILES", .filePath = "V:\\FILES\\", .description = "Uploads"}),
                vbbsfixture::MakeDbConfig(
                    {.name = "MORE", .filePath = "V:\\FILES\\", .description = "More"})});
    const std::string date = vbbsfixture::UploadDate("JAN", 5, 95);
    std::vector<vbbsfixture::FileEntry> files;
    for (int i = 1; i <= 6; ++i) {
      const std::string name = "A" + std::to_string(i) + ".ZIP";
      files.push_back({.fileName = name,
                       .description = "archive " + std::to_string(i),
                       .fileSize = 100 * i,
                       .uploadDate = date});
      WriteHostFile(vbbs_.Host("V:\\FILES\\" + name), "PK not really an archive");
    }
    vbbsfixture::WriteDatabase(vbbs_, "FILES", files);
    vbbsfixture::WriteDatabase(vbbs_, "MORE",
                               {{.fileName = "D.TXT", .description = "text", .uploadDate = date}});

    pcb_.highestConference = 1;
    pcb_.conferenceData = pcbfixture::ConferenceData(
        {pcbfixture::MainRecord("C:\\PCB\\DIR0.LST", "C:\\PCB\\DLPATH0.LST", 'a'),
         pcbfixture::MainRecord("C:\\PCB\\DIR.LST", "C:\\PCB\\DLPATH.LST", 'b')});
    pcb_.additionalData = pcbfixture::AdditionalData("XY");
    pcb_.Write(pcbRoot_.path());
    WriteHostFile(Pcb("DIR.LST"), OldRecord());
    WriteHostFile(Pcb("DLPATH.LST"), kOldLine);
    WriteHostFile(Pcb("GEN/.keep"), "");
    Archiver("exit 0\n");
  }

  // Makes the test's PKUNZIP: a shell script of body.
  void Archiver(const std::string& body) {
    WriteHostFile(bin_ / "PKUNZIP", "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod((bin_ / "PKUNZIP").c_str(), 0755), 0);
  }

  // The options of a run in the work folder that sees both drives.
  ProcessOptions Options(const std::vector<std::string>& env = {}) const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs_, work_.path());
    const char* path = platform::GetEnv("PATH");
    options.env.insert(options.env.end(),
                       {"SYSMIG_DRIVE_C=" + pcbRoot_.path(), "SYSMIG_CONSOLE=cp437",
                        "PATH=" + bin_.path() + ":" + (path ? path : "/bin")});
    options.env.insert(options.env.end(), env.begin(), env.end());
    options.timeoutSeconds = 30;
    return options;
  }

  // The switches of a run that replaces both lists without asking, with
  // extra ones after them.
  static std::vector<std::string> Switches(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {
        "/VM=V:\\VBBS", "/PD=C:\\PCB\\PCBOARD.DAT", "/FC=1", "/DL=C:\\PCB\\GEN",
        "/UD=Y",        "/TEMP=V:\\TEMP",           "/AB=N"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Returns the host path of a file below C:\PCB.
  std::string Pcb(const std::string& relative) const { return pcbRoot_ / ("PCB/" + relative); }

  // Returns the bytes of DIR file name ("" when missing).
  std::string Dir(const std::string& name) const { return ReadHostFile(Pcb("GEN/" + name)); }

  // The DIR files of an undisturbed run, by name; the board is put back.
  std::map<std::string, std::string> CleanDirFiles() {
    const ProcessResult clean = RunProcess(vbbsfixture::kAreaxfer, Switches(), Options());
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    std::map<std::string, std::string> files = {{"FILES", Dir("FILES")}, {"MORE", Dir("MORE")}};
    for (const auto& [name, bytes] : files) std::remove(Pcb("GEN/" + name).c_str());
    WriteHostFile(Pcb("DIR.LST"), OldRecord());
    WriteHostFile(Pcb("DLPATH.LST"), kOldLine);
    return files;
  }

  // Checks what an early end left: each DIR file is missing or the start of
  // the clean one up to a whole listed file; the directory list holds whole
  // records, each naming a DIR file that exists once, and every DIR file
  // written is listed, with its download path line; the scratch directory
  // is gone.
  void ExpectWholeAndAgreeing(const std::map<std::string, std::string>& clean) const {
    std::vector<std::string> written;
    for (const auto& [name, whole] : clean) {
      if (!HostPathExists(Pcb("GEN/" + name))) continue;
      written.push_back(name);
      const std::string dir = Dir(name);
      EXPECT_EQ(whole.compare(0, dir.size(), dir), 0) << name << " differs:\n" << dir;
      const bool atFileLine =
          dir.size() == whole.size() || whole.compare(dir.size(), 31, std::string(31, ' ')) != 0;
      EXPECT_TRUE(dir.size() >= 2 && dir.compare(dir.size() - 2, 2, "\r\n") == 0 && atFileLine)
          << name << " ends inside a listed file:\n"
          << dir;
    }
    const std::string list = ReadHostFile(Pcb("DIR.LST"));
    ASSERT_EQ(list.size() % 96, 0u) << "a torn directory list record";
    std::vector<std::string> listed;
    for (std::size_t at = 0; at + 96 <= list.size(); at += 96) {
      const std::string path = list.substr(at, 30);
      if (path.rfind("C:\\PCB\\GEN\\OLD ", 0) == 0) continue;
      listed.push_back(path.substr(11, path.find(' ') - 11));
    }
    std::vector<std::string> sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    EXPECT_EQ(sortedListed, written) << "the directory list and the DIR files disagree";
    const std::string lines = ReadHostFile(Pcb("DLPATH.LST"));
    std::size_t pathLines = 0;
    for (std::size_t at = lines.find("V:\\FILES\\\r\n"); at != std::string::npos;
         at = lines.find("V:\\FILES\\\r\n", at + 1)) {
      ++pathLines;
    }
    EXPECT_EQ(pathLines, listed.size()) << lines;
    if (!lines.empty()) EXPECT_EQ(lines.substr(lines.size() - 2), "\r\n") << "a torn line";
    EXPECT_FALSE(HostPathExists(vbbs_.Host("V:\\TEMP"))) << "the scratch directory is left";
  }

  vbbsfixture::VBBSInstall vbbs_;
  TempDir pcbRoot_;
  TempDir work_;
  TempDir bin_;
  pcbfixture::Installation pcb_;
};

}  // namespace boardfixture

}  // namespace areaxfer
