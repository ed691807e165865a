// FILE_ID.DIZ extraction: the built-in readers and operators' own archivers, on real DOS-era
// uploads and on archives built here, hostile ones among them.
#include "areaxfer/archive_description.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "areaxfer/archive_formats.h"
#include "areaxfer/archive_reader.h"
#include "areaxfer/file_source.h"
#include "platform/dos_file.h"
#include "platform/system.h"
#include "platform/test_support.h"

namespace areaxfer {

namespace {

using archive_fixture::Member;
using platform::testing::HostPathExists;
using platform::testing::ReadHostFile;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

const std::string kRealArchives = SYSMIG_SOURCE_DIR "/testdata/realdata/archives/";

std::string RealArchive(const std::string& name) { return ReadHostFile(kRealArchives + name); }

// The host archiver the test's own DOS archiver of an extension runs.
const char* HostTool(const std::string& name) {
  std::string ext = name.substr(name.rfind('.') + 1);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (ext == "ARJ") return "arj";
  if (ext == "LZH") return "lha";
  if (ext == "ARC") return "nomarch";
  return "unzip";
}

// Drive C: (and D:) in a fresh folder, the scratch directory C:\TEMP, the
// files under C:\FILES.
class ArchiveDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetEnv("SYSMIG_DRIVE_C", (root_ / "C").c_str());
    platform::SetEnv("SYSMIG_DRIVE_D", (root_ / "D").c_str());
    WriteHostFile(root_ / "C/FILES/.keep", "");
    WriteHostFile(root_ / "D/.keep", "");
    savedPath_ = platform::GetEnv("PATH") ? platform::GetEnv("PATH") : "";
    std::memset(&settings_, 0, sizeof settings_);
    std::strcpy(settings_.MainVBBSDir, "C:\\VBBS");
    std::strcpy(settings_.UseDIZ, "Y");
    std::strcpy(settings_.TEMP, "C:\\TEMP");
  }

  void TearDown() override {
    RemoveScratchDirectory();
    platform::SetEnv("PATH", savedPath_.c_str());
    platform::SetEnv("SYSMIG_DRIVE_C", "");
    platform::SetEnv("SYSMIG_DRIVE_D", "");
  }

  // Puts bytes into C:\FILES\<name>; returns its DOS path.
  std::string PutFile(const std::string& name, const std::string& bytes) {
    WriteHostFile(root_ / ("C/FILES/" + name), bytes);
    return "C:\\FILES\\" + name;
  }

  int16_t Extract(const std::string& dosPath) {
    std::memset(buffer_, 0x55, sizeof buffer_);
    return ExtractArchiveDescription(dosPath.c_str(), buffer_);
  }

  std::string Text(int16_t count) const {
    return count > 0 ? std::string(buffer_, static_cast<std::size_t>(count)) : "";
  }

  // Returns the names in C:\TEMP, sorted.
  std::vector<std::string> TempEntries() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/TEMP", error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Returns the host path of the private folder inside C:\TEMP ("" when
  // there is none, or more than one entry).
  std::string PrivateFolder() {
    std::vector<std::string> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "C/TEMP", error)) {
      entries.push_back(entry.path().string());
    }
    return entries.size() == 1 && std::filesystem::is_directory(entries[0]) ? entries[0] : "";
  }

  // True when C:\TEMP holds only the private folder and that is empty.
  bool ScratchEmpty() {
    const std::string folder = PrivateFolder();
    return !folder.empty() && std::filesystem::is_empty(folder);
  }

  // Puts an operator's own PKUNZIP, ARJ, LHARC and PKXARC on PATH, small
  // scripts over the host's unzip, arj, lha and nomarch: the built-in
  // reader is not used. Each asks its archiver for the members of
  // FILE_ID.DIZ's length through a link of a plain name to the archive, in
  // a work folder under TMPDIR, and when the archiver worked moves a plain
  // file of the name in any case into the scratch folder of its command
  // line.
  void UseOwnArchivers() {
    const struct {
      const char* name;
      const char* extract;  // $w/archive.<ext> into $w/x
      const char* good;     // the statuses of a run that worked
    } programs[] = {
        {"PKUNZIP", "unzip -qq -o -C \"$w/archive.zip\" FILE_ID.DIZ -d \"$w/x\"", "0|1|11"},
        {"ARJ", "arj e -p -y \"$w/archive.arj\" \"$w/x/\" '???????????'", "0|1"},
        {"LHARC", "lha -xqfw=\"$w/x\" \"$w/archive.lzh\" '???????????'", "0"},
        {"PKXARC", "(cd \"$w/x\" && nomarch -U \"$w/archive.arc\" '???????????')", "0"},
    };
    for (const auto& program : programs) {
      const std::string name = program.name;
      std::string ext = name == "PKUNZIP" ? "zip"
                        : name == "ARJ"   ? "arj"
                        : name == "LHARC" ? "lzh"
                                          : "arc";
      WriteHostFile(own_ / name,
                    "#!/bin/sh\n"
                    "case ${0##*/} in PKUNZIP) a=$1 d=$4 ;; *) a=$2 d=$3 ;; esac\n"
                    "case $a in /*) ;; *) a=$PWD/$a ;; esac\n"
                    "w=$(mktemp -d \"${TMPDIR:-/tmp}/own.XXXXXX\") || exit 2\n"
                    "trap 'rm -rf \"$w\"' EXIT\n"
                    "ln -s -- \"$a\" \"$w/archive." +
                        ext + "\" && mkdir \"$w/x\" || exit 2\n" + program.extract +
                        " </dev/null\n"
                        "case $? in " +
                        program.good +
                        ") ;; *) exit 2 ;; esac\n"
                        "for f in \"$w\"/x/*; do\n"
                        "  n=$(printf '%s' \"${f##*/}\" | tr a-z A-Z)\n"
                        "  if [ \"$n\" = FILE_ID.DIZ ] && [ -f \"$f\" ] && [ ! -L \"$f\" ]; then\n"
                        "    mv -f -- \"$f\" \"$d/FILE_ID.DIZ\"\n"
                        "  fi\n"
                        "done\n");
      ASSERT_EQ(platform::testing::RunProcess("/bin/chmod", {"+x", own_ / name}).status, 0);
    }
    platform::SetEnv("PATH", (own_.path() + ":" + savedPath_).c_str());
  }

  bool ScratchExists() { return HostPathExists(root_ / "C/TEMP"); }

  // Puts an executable shell script name into bin_, a folder put in front
  // of PATH.
  void FakeProgram(const std::string& name, const std::string& body) {
    WriteHostFile(bin_ / name, "#!/bin/sh\n" + body);
    ASSERT_EQ(platform::testing::RunProcess("/bin/chmod", {"+x", bin_ / name}).status, 0);
    platform::SetEnv("PATH", (bin_.path() + ":" + savedPath_).c_str());
  }

  // Puts the four DOS archivers into bin_: each appends its name and its
  // arguments, one a line, to log() and writes its name as FILE_ID.DIZ into
  // the scratch folder of its command line.
  void FakeDosArchivers() {
    for (const char* name : {"PKUNZIP", "ARJ", "LHARC", "PKXARC"}) {
      FakeProgram(name, "printf '%s\\n' \"${0##*/}\" \"$@\" >> '" + log() +
                            "'\ncase ${0##*/} in PKUNZIP) dir=$4 ;; *) dir=$3 ;; esac\n"
                            "printf '%s' \"${0##*/}\" > \"$dir/FILE_ID.DIZ\"\n");
    }
  }

  std::string log() const { return bin_ / "log"; }

  TempDir root_;
  TempDir bin_;
  TempDir own_;  // the operator's own archivers of UseOwnArchivers
  ConverterSettings settings_;
  char buffer_[2048 + 16];
  std::string savedPath_;
};

struct RealCase {
  const char* file;
  int16_t result;
  const char* start;                // the description's first bytes
  const char* source = nullptr;     // the real upload, when file is a copy
  const char* signature = nullptr;  // behind a self-extractor stub with it
};

TEST_F(ArchiveDescriptionTest, RealUploadsGiveTheirFileIdDiz) {
  const RealCase cases[] = {
      {"ARCH11.ZIP", 168, "Automatic Read Command Help v 1.1"},  // Implode, Deflate
      {"BBSLIST1.ZIP", 27, "[PPE] BBS LIST v1.0 (Pza)\r\n"},     // beside an empty member
      {"ZN3MSGS.ZIP", 291, "This is a collection of all"},       // Shrink, Implode
      {"VBD_301A.ZIP", 567, "VBoard is a new advanced"},         // member File_Id.diz
      {"NM_112.LZH", 96, "NMail 1.12 for DOS."},                 // lhasa lower-cases it
      {"PSSA411.ARJ", 327, "Sapphire BBS.  Easy to install."},   // with DESC.SDI
      {"QWKLAY13.ARC", 339, "QWK File Layout 1.3"},
      {"CPMREAD.ZIP", -7, ""},  // DESC.SDI only
      {"X00V200.ARJ", -7, ""},  // a ZIP named .ARJ: ARJ cannot read it
      {"ZN3SFX.EXE", 291, "This is a collection of all", "ZN3MSGS.ZIP", "PKWARE"},
      {"PSSASFX.EXE", 327, "Sapphire BBS.  Easy to install.", "PSSA411.ARJ", "JSX"},
  };
  SetUpScratchDirectory(settings_);
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.file);
    const char* source = c.source != nullptr ? c.source : c.file;
    const std::string bytes = c.signature != nullptr
                                  ? archive_fixture::SelfExtractor(c.signature, RealArchive(source))
                                  : RealArchive(source);
    const int16_t result = Extract(PutFile(c.file, bytes));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Text(result).substr(0, std::strlen(c.start)), c.start);
    EXPECT_TRUE(ScratchEmpty());
  }
}

TEST_F(ArchiveDescriptionTest, TextIsTakenByteForByteUpTo2048Bytes) {
  const std::string lines = "  Indented line\r\n\r\nSecond \xB0\xB1\xB2 line\r\n\x1A";
  std::string big(3000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 50) big[i] = '\n';
  struct Case {
    const char* name;
    std::string diz;
    std::string expected;
  } cases[] = {
      {"LINES.ZIP", lines, lines},
      {"BIG.ZIP", big, big.substr(0, 2048)},
  };
  SetUpScratchDirectory(settings_);
  for (bool own : {false, true}) {
    if (own) UseOwnArchivers();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (own ? " (own archiver)" : " (built-in)"));
      const std::string path = PutFile(
          c.name, archive_fixture::StoredZip({{"README.TXT", "x"}, {"FILE_ID.DIZ", c.diz}}));
      const int16_t result = Extract(path);
      EXPECT_EQ(result, static_cast<int16_t>(c.expected.size()));
      EXPECT_EQ(Text(result), c.expected);
      EXPECT_TRUE(ScratchEmpty());
    }
  }
}

// Only the top level counts: a FILE_ID.DIZ in a folder describes something
// the upload carries, not the upload.
TEST_F(ArchiveDescriptionTest, MembersAreFoundInAnyCaseAtTheTopLevelOnly) {
  const std::string diz = "Found\r\n";
  struct Case {
    const char* file;
    const char* tool;  // the host program the archive needs
    std::function<std::string()> build;
    bool found;
  } cases[] = {
      {"LOWER.ZIP", "unzip",
       [&] {
         return archive_fixture::StoredZip({{"file_id.diz", diz}});
       },
       true},
      {"FOLDER.ZIP", "unzip",
       [&] {
         return archive_fixture::StoredZip({{"DOCS/FILE_ID.DIZ", diz}});
       },
       false},
      {"UPPER.LZH", "lha",
       [&] {
         return archive_fixture::StoredLzh({{"FILE_ID.DIZ", diz}});
       },
       true},
      {"MIXED.LZH", "lha",
       [&] {
         return archive_fixture::StoredLzh({{"File_Id.Diz", diz}});
       },
       true},
      {"FOLDER.LZH", "lha",
       [&] {
         return archive_fixture::StoredLzh({{"DOCS/FILE_ID.DIZ", diz}});
       },
       false},
      {"MIXED.ARJ", "arj",
       [&] {
         return archive_fixture::ToolArchive("arj", {{"File_Id.diz", diz}});
       },
       true},
      {"LOWER.ARC", "arc",
       [&] {
         return archive_fixture::ToolArchive("arc", {{"file_id.diz", diz}});
       },
       true},
  };
  SetUpScratchDirectory(settings_);
  for (bool own : {false, true}) {
    if (own) UseOwnArchivers();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (own ? " (own archiver)" : " (built-in)"));
      if (!archive_fixture::HostProgramInstalled(c.tool) ||
          (own && !archive_fixture::HostProgramInstalled(HostTool(c.file)))) {
        continue;
      }
      const std::string bytes = c.build();
      ASSERT_FALSE(bytes.empty());
      const int16_t result = Extract(PutFile(c.file, bytes));
      EXPECT_EQ(result, c.found ? static_cast<int16_t>(diz.size()) : -7);
      EXPECT_EQ(Text(result), c.found ? diz : "");
      EXPECT_TRUE(ScratchEmpty());
    }
  }
}

// An ARJ archive with FILE_ID.DIZ in a folder and at the top: the top one
// is taken.
TEST_F(ArchiveDescriptionTest, ArjTakesTheTopLevelMember) {
  if (!archive_fixture::HostProgramInstalled("arj")) GTEST_SKIP() << "arj not installed";
  // The top one first: without -p arj takes the last match, the folder's.
  const std::string arj = archive_fixture::ToolArchive(
      "arj", {{"FILE_ID.DIZ", "top\r\n"}, {"DOCS/FILE_ID.DIZ", "folder\r\n"}});
  ASSERT_FALSE(arj.empty());
  SetUpScratchDirectory(settings_);
  EXPECT_EQ(Text(Extract(PutFile("BOTH.ARJ", arj))), "top\r\n");
}

// Which archiver runs, told by the fake DOS archivers: each writes its own
// name as the description.
TEST_F(ArchiveDescriptionTest, ArchiverIsChosenByExtensionAndSignature) {
  std::string lateSignature(200, '\0');
  lateSignature.replace(130, 6, "PKWARE");
  struct Case {
    const char* name;
    std::string bytes;
    const char* program;  // nullptr: none runs, -8
  } cases[] = {
      {"GAME.ZIP", "x", "PKUNZIP"},
      {"GAME.Zip", "x", "PKUNZIP"},
      {"game.zip", "x", "PKUNZIP"},
      {"GAME.ARJ", "x", "ARJ"},
      {"game.arj", "x", "ARJ"},
      {"GAME.LZH", "x", "LHARC"},
      {"GAME.lzh", "x", "LHARC"},
      {"GAME.ARC", "x", "PKXARC"},
      {"Game.Arc", "x", "PKXARC"},
      {"README.TXT", "x", nullptr},
      {"GAME", "x", nullptr},
      {"GAME.ZI", "x", nullptr},
      {"GAME.ZIP.BAK", "x", nullptr},
      {"ZIPSFX.EXE", archive_fixture::SelfExtractor("PKWARE", "x"), "PKUNZIP"},
      {"LOWER.exe", archive_fixture::SelfExtractor("pkware", "x"), "PKUNZIP"},
      {"ARJSFX.EXE", archive_fixture::SelfExtractor("JSX", "x"), "ARJ"},
      {"BOTH.EXE", archive_fixture::SelfExtractor("JSX PKWARE", "x"), "PKUNZIP"},  // ZIP first
      {"PLAIN.EXE", archive_fixture::SelfExtractor("NOTHING", "x"), nullptr},
      {"LATE.EXE", lateSignature, nullptr},  // after the first 128 bytes
      {"SHORT.EXE", "MZ PKWARE JSX", nullptr},
  };
  FakeDosArchivers();
  SetUpScratchDirectory(settings_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHostFile(log(), "");
    const int16_t result = Extract(PutFile(c.name, c.bytes));
    if (c.program == nullptr) {
      EXPECT_EQ(result, -8);
      EXPECT_EQ(ReadHostFile(log()), "");
    } else {
      EXPECT_EQ(Text(result), c.program);
      EXPECT_EQ(ReadHostFile(log()).substr(0, std::strlen(c.program) + 1),
                std::string(c.program) + "\n");
    }
    EXPECT_TRUE(ScratchEmpty());
  }
}

TEST_F(ArchiveDescriptionTest, MissingArchiveIsLookedForOnTheDriveOfMainVBBSDir) {
  std::strcpy(settings_.MainVBBSDir, "D:\\VBBS");
  SetUpScratchDirectory(settings_);
  WriteHostFile(root_ / "D/FILES/GAME.ZIP", RealArchive("ARCH11.ZIP"));
  EXPECT_EQ(Extract("E:\\FILES\\GAME.ZIP"), 168);  // E: is not even mapped
  EXPECT_EQ(Extract("C:\\FILES\\GAME.ZIP"), 168);
  EXPECT_EQ(Extract("C:\\FILES\\OTHER.ZIP"), -9);
  EXPECT_EQ(Extract("D:\\FILES"), -9);  // a directory is no archive
  EXPECT_TRUE(ScratchEmpty());

  std::strcpy(settings_.MainVBBSDir, "\\VBBS");  // no drive: no second try
  SetUpScratchDirectory(settings_);
  EXPECT_EQ(Extract("E:\\FILES\\GAME.ZIP"), -9);
}

// Failures on both roads leave the private folder empty, and whatever
// else TEMP holds is never touched, whatever its name.
TEST_F(ArchiveDescriptionTest, FailuresLeaveTheScratchDirectoryEmpty) {
  WriteHostFile(root_ / "C/TEMP/FILE_ID.DIZ", "mine");
  WriteHostFile(root_ / "C/TEMP/XFERTMP", "mine too");
  SetUpScratchDirectory(settings_);
  const std::string damaged = archive_fixture::StoredZip({{"FILE_ID.DIZ", "damaged"}}, true);
  for (bool own : {false, true}) {
    SCOPED_TRACE(own ? "own archiver" : "built-in");
    if (own) UseOwnArchivers();
    EXPECT_EQ(Extract(PutFile("NODIZ.ZIP", archive_fixture::StoredZip({{"DESC.SDI", "d"}}))), -7);
    EXPECT_EQ(Extract(PutFile("DAMAGED.ZIP", damaged)), -7);  // a damaged member is not used
    EXPECT_EQ(Extract(PutFile("JUNK.ZIP", std::string(500, 'j'))), -7);  // no archive at all
    EXPECT_EQ(Extract(PutFile("JUNK.LZH", std::string(500, 'j'))), -7);
  }
  EXPECT_EQ(ReadHostFile(root_ / "C/TEMP/FILE_ID.DIZ"), "mine");
  EXPECT_EQ(ReadHostFile(root_ / "C/TEMP/XFERTMP"), "mine too");
  std::filesystem::remove(root_ / "C/TEMP/FILE_ID.DIZ");
  std::filesystem::remove(root_ / "C/TEMP/XFERTMP");
  EXPECT_TRUE(ScratchEmpty());
}

// Without any host archiver every format is still read, each by its
// built-in reader.
TEST_F(ArchiveDescriptionTest, WithoutHostArchiversEveryFormatIsStillRead) {
  SetUpScratchDirectory(settings_);
  TempDir emptyBin;
  platform::SetEnv("PATH", emptyBin.path().c_str());
  EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), 168);
  EXPECT_EQ(Extract(PutFile("GAME.LZH", RealArchive("NM_112.LZH"))), 96);
  EXPECT_EQ(Extract(PutFile("GAME.ARJ", RealArchive("PSSA411.ARJ"))), 327);
  EXPECT_EQ(Extract(PutFile("GAME.ARC", RealArchive("QWKLAY13.ARC"))), 339);
  EXPECT_EQ(Extract(PutFile("GAME.ARK", RealArchive("QWKLAY13.ARC"))), 339);
  EXPECT_EQ(Extract(PutFile("SHRUNK.ZIP", RealArchive("ZN3MSGS.ZIP"))), 291);
  EXPECT_EQ(Extract(PutFile("ARJSFX.EXE",
                            archive_fixture::SelfExtractor("JSX", RealArchive("PSSA411.ARJ")))),
            327);
  EXPECT_TRUE(ScratchEmpty());
}

// An operator's own archiver of the DOS name on PATH is run instead of the
// built-in reader, with the fixed command line and its output in XFERTMP.
TEST_F(ArchiveDescriptionTest, OwnArchiverOnPathGetsTheCommandLine) {
  FakeDosArchivers();
  SetUpScratchDirectory(settings_);
  const std::string files = root_ / "C/FILES";
  const std::string temp = PrivateFolder();
  ASSERT_NE(temp, "");
  struct Case {
    const char* file;
    std::string expected;
  } cases[] = {
      {"A.ZIP", "PKUNZIP\n" + files + "/A.ZIP\nFILE_ID.DIZ\nDESC.SDI\n" + temp + "\n"},
      {"A.ARJ", "ARJ\ne\n" + files + "/A.ARJ\n" + temp + "\nFILE_ID.DIZ\nDESC.SDI\n"},
      {"A.LZH", "LHARC\nx\n" + files + "/A.LZH\n" + temp + "\nFILE_ID.DIZ\nDESC.SDI\n"},
      {"A.ARC", "PKXARC\n-e\n" + files + "/A.ARC\n" + temp + "\nFILE_ID.DIZ\nDESC.SDI\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteHostFile(log(), "");
    EXPECT_GT(Extract(PutFile(c.file, "whatever")), 0);
    EXPECT_EQ(ReadHostFile(log()), c.expected);
    EXPECT_TRUE(ScratchEmpty());
  }
}

TEST_F(ArchiveDescriptionTest, ArchiverOutputGoesToXfertmp) {
  SetUpScratchDirectory(settings_);
  const std::string temp = PrivateFolder();
  FakeProgram("PKUNZIP", "output=$(readlink /proc/$$/fd/1)\necho \"$output\" > '" + log() +
                             "'\necho screen output\n" + "cp \"$4/XFERTMP\" \"$4/FILE_ID.DIZ\"\n");
  const int16_t result = Extract(PutFile("GAME.ZIP", "x"));
  EXPECT_EQ(ReadHostFile(log()), temp + "/XFERTMP\n");
  EXPECT_EQ(Text(result), "screen output\n");
  EXPECT_TRUE(ScratchEmpty());
}

TEST_F(ArchiveDescriptionTest, LowerCaseHostProgramIsNotTakenForTheDosArchiver) {
  FakeProgram("pkunzip", "printf wrong > \"$4/FILE_ID.DIZ\"\n");
  SetUpScratchDirectory(settings_);
  EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), 168);
}

// File names are outside input: whatever they hold, no command runs and the
// archive is still read.
TEST_F(ArchiveDescriptionTest, ShellMetacharactersInNamesRunNothing) {
  const RealCase cases[] = {
      {"$(touch PWNED).ZIP", 168, "", "ARCH11.ZIP"},
      {"-d.ZIP", 168, "", "ARCH11.ZIP"},  // not taken for an option
      {"new\nline.ZIP", 168, "", "ARCH11.ZIP"},
      {"`touch PWNED`.ARJ", 327, "", "PSSA411.ARJ"},
      {"a b 'c' \"d\" !x.ARJ", 327, "", "PSSA411.ARJ"},
      {"a;touch PWNED;b.LZH", 96, "", "NM_112.LZH"},
      {"x|touch PWNED&>y.ARC", 339, "", "QWKLAY13.ARC"},
  };
  SetUpScratchDirectory(settings_);
  for (bool own : {false, true}) {
    if (own) UseOwnArchivers();
    for (const RealCase& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (own ? " (own archiver)" : " (built-in)"));
      if (own && !archive_fixture::HostProgramInstalled(HostTool(c.source))) continue;
      EXPECT_EQ(Extract(PutFile(c.file, RealArchive(c.source))), c.result);
      EXPECT_TRUE(ScratchEmpty());
    }
  }
  EXPECT_FALSE(HostPathExists("PWNED"));
  EXPECT_FALSE(HostPathExists(root_ / "C/FILES/PWNED"));
  EXPECT_FALSE(HostPathExists(root_ / "C/TEMP/PWNED"));
}

// Archivers expand wildcards in archive names: a name holding them must
// still reach that archive and no other one that the pattern matches.
TEST_F(ArchiveDescriptionTest, WildcardsInNamesReachOnlyThatArchive) {
  struct Case {
    const char* file;
    const char* source;
    const char* sibling;  // matched by file as a pattern
    const char* siblingSource;
    int16_t result;
  } cases[] = {
      {"*?[x]!.ZIP", "ARCH11.ZIP", "aax!.ZIP", "BBSLIST1.ZIP", 168},
      {"[a]*.ARJ", "PSSA411.ARJ", "ab.ARJ", "X00V200.ARJ", 327},
      {"?.LZH", "NM_112.LZH", "b.LZH", "ARCH11.ZIP", 96},
      {"*.ARC", "QWKLAY13.ARC", "c.ARC", "ARCH11.ZIP", 339},
  };
  SetUpScratchDirectory(settings_);
  // The built-in reader sees no patterns at all; an operator's archiver
  // gets the name as one argument, to do with as it may.
  UseOwnArchivers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!archive_fixture::HostProgramInstalled(HostTool(c.source))) continue;
    PutFile(c.sibling, RealArchive(c.siblingSource));
    EXPECT_EQ(Extract(PutFile(c.file, RealArchive(c.source))), c.result);
    EXPECT_TRUE(ScratchEmpty());
  }
}

TEST_F(ArchiveDescriptionTest, ListedFileNameWithAFolderIsNotHandedToAnArchiver) {
  SetUpScratchDirectory(settings_);
  PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"));
  WriteHostFile(root_ / "C/OTHER/GAME.ZIP", RealArchive("ARCH11.ZIP"));
  char buffer[2048];
  struct Case {
    const char* directory;
    const char* fileName;
    DizOutcome outcome;
    std::size_t length;
  } cases[] = {
      // fields padded with blanks
      {"C:\\FILES\\                      ", "GAME.ZIP    ", DizOutcome::kRead, 168},
      {"C:\\FILES", "GAME.ZIP", DizOutcome::kRead, 168},
      {"C:\\FILES", "..\\OTHER\\GAME.ZIP", DizOutcome::kNoArchiver, 0},
      {"C:\\FILES", "../OTHER/GAME.ZIP", DizOutcome::kNoArchiver, 0},
      {"C:\\FILES", "C:\\OTHER\\GAME.ZIP", DizOutcome::kNoArchiver, 0},
      {"C:\\FILES", "C:GAME.ZIP", DizOutcome::kNoArchiver, 0},
      {"C:\\FILES", " GAME.ZIP", DizOutcome::kNoArchiver, 0},
      // only the name before the blank counts
      {"C:\\FILES", "GAME.ZIP ..\\X", DizOutcome::kRead, 168},
      {"C:\\FILES", "", DizOutcome::kNoArchiver, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const DizResult result = ExtractFileDescription(c.directory, c.fileName, buffer);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.length, c.length);
  }
}

TEST_F(ArchiveDescriptionTest, ScratchDirectoryMadeWhenMissingAndRemovedAtTheEnd) {
  SetUpScratchDirectory(settings_);
  EXPECT_TRUE(ScratchExists());
  RemoveScratchDirectory();
  EXPECT_FALSE(ScratchExists());
}

TEST_F(ArchiveDescriptionTest, ExistingScratchDirectoryStays) {
  WriteHostFile(root_ / "C/TEMP/keep.me", "x");
  SetUpScratchDirectory(settings_);
  EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), 168);
  EXPECT_EQ(Extract(PutFile("GAME.ARJ", RealArchive("PSSA411.ARJ"))), 327);
  RemoveScratchDirectory();
  EXPECT_EQ(ReadHostFile(root_ / "C/TEMP/keep.me"), "x");
  EXPECT_EQ(TempEntries(), std::vector<std::string>{"keep.me"});

  // A file in place of the directory is left alone too.
  std::strcpy(settings_.TEMP, "C:\\FILES\\GAME.ZIP");
  SetUpScratchDirectory(settings_);
  RemoveScratchDirectory();
  EXPECT_TRUE(HostPathExists(root_ / "C/FILES/GAME.ZIP"));
}

TEST_F(ArchiveDescriptionTest, UseDizOffLeavesTheScratchDirectoryAlone) {
  FakeDosArchivers();
  const std::string path = PutFile("GAME.ZIP", "x");
  for (const char* value : {"N", "n", "", "x"}) {
    SCOPED_TRACE(value);
    std::strcpy(settings_.UseDIZ, value);
    SetUpScratchDirectory(settings_);
    EXPECT_FALSE(ScratchExists());
    // Nothing to extract into: no archiver runs.
    EXPECT_EQ(Extract(path), -7);
    EXPECT_EQ(ReadHostFile(log()), "");
    RemoveScratchDirectory();
  }
  std::strcpy(settings_.UseDIZ, "ye");
  SetUpScratchDirectory(settings_);
  EXPECT_TRUE(ScratchExists());
}

TEST_F(ArchiveDescriptionTest, ScratchDirectoryWithABlankIsUsedWhole) {
  std::strcpy(settings_.TEMP, "C:\\MY TEMP");
  SetUpScratchDirectory(settings_);
  ASSERT_TRUE(HostPathExists(root_ / "C/MY TEMP"));
  EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), 168);
  RemoveScratchDirectory();
  EXPECT_FALSE(HostPathExists(root_ / "C/MY TEMP"));
}

TEST_F(ArchiveDescriptionTest, ScratchDirectoryThatCannotBeMadeEndsWithCode8) {
  std::strcpy(settings_.TEMP, "C:\\NO\\SUCH\\TEMP");  // one level only is made
  EXPECT_EXIT(SetUpScratchDirectory(settings_), ::testing::ExitedWithCode(8), "");
  EXPECT_FALSE(HostPathExists(root_ / "C/NO"));
}

}  // namespace

namespace {

// The archives every road is tried on: the real uploads and archives built
// here, each with the name it is listed under.
struct RoadCase {
  std::string name;
  std::string bytes;
};

// The real uploads of both sets: archives of the 1980s and 1990s, some
// damaged, most without FILE_ID.DIZ.
const std::string kOldArchives = SYSMIG_SOURCE_DIR "/testdata/realdata/old-archives/";

std::vector<RoadCase> RoadCases() {
  std::vector<RoadCase> cases;
  for (const std::string& folder : {kRealArchives, kOldArchives}) {
    std::error_code error;
    std::vector<std::string> real;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      real.push_back(entry.path().filename().string());
    }
    std::sort(real.begin(), real.end());
    for (const std::string& name : real) cases.push_back({name, ReadHostFile(folder + name)});
  }
  cases.push_back(
      {"ZIPSFX.EXE", archive_fixture::SelfExtractor("PKWARE", RealArchive("ARCH11.ZIP"))});
  cases.push_back(
      {"ARJSFX.EXE", archive_fixture::SelfExtractor("JSX", RealArchive("PSSA411.ARJ"))});
  cases.push_back({"QWKLAY13.ARK", RealArchive("QWKLAY13.ARC")});
  cases.push_back({"STORED.ZIP", archive_fixture::StoredZip(
                                     {{"README.TXT", "x"}, {"file_id.diz", "Stored\r\n\x1A"}})});
  cases.push_back(
      {"BIG.ZIP", archive_fixture::StoredZip({{"FILE_ID.DIZ", std::string(3000, 'b')}})});
  cases.push_back({"BLANK.ZIP", archive_fixture::StoredZip({{"FILE_ID.DIZ", " \r\n\t\x1A"}})});
  cases.push_back({"FOLDER.ZIP", archive_fixture::StoredZip({{"DOCS/FILE_ID.DIZ", "inner"}})});
  cases.push_back({"DAMAGED.ZIP", archive_fixture::StoredZip({{"FILE_ID.DIZ", "crc"}}, true)});
  cases.push_back({"STORED.LZH",
                   archive_fixture::StoredLzh({{"README.TXT", "x"}, {"File_Id.Diz", "Lha\r\n"}})});
  cases.push_back({"FOLDER.LZH", archive_fixture::StoredLzh({{"DOCS/FILE_ID.DIZ", "inner"}})});
  // Every method the host's arj packs, and what its arc packs, with a
  // FILE_ID.DIZ longer than the buffer among other members.
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "Line " + std::to_string(i) + " of the text\r\n";
  const std::vector<archive_fixture::Member> members = {
      {"README.TXT", std::string(5000, 'r')}, {"File_Id.Diz", text}, {"DESC.SDI", "sdi"}};
  for (const char* method : {"-m0", "-m1", "-m2", "-m3", "-m4"}) {
    cases.push_back({std::string("PACKED") + method + ".ARJ",
                     archive_fixture::ToolArchive("arj", members, {method})});
  }
  cases.push_back({"PACKED.ARC", archive_fixture::ToolArchive("arc", members)});
  return cases;
}

// The host archivers by name, found before a test empties PATH.
using HostTools = std::map<std::string, std::string>;

// The first 2048 bytes of the FILE_ID.DIZ the host archiver of the row
// extracts from the archive at hostPath (top level, any case, a regular
// file), or "(none)" when it extracts none or fails. Each is asked for the
// members of the name's length, then the one of the name is picked, as the
// DOS archivers' road gave it.
std::string HostArchiverDiz(const HostTools& tools, const ArchiveFormatRow& row,
                            const std::string& hostPath) {
  TempDir out;
  const std::string program = row.program;
  const std::string loose(kDizMemberName.size(), '?');
  std::string tool;
  std::vector<std::string> args;
  std::vector<int> good = {0};
  platform::testing::ProcessOptions options;
  if (program == "PKUNZIP") {
    tool = "unzip";
    args = {"-qq", "-o", "-C", hostPath, "FILE_ID.DIZ", "-d", out.path()};
    good = {0, 1, 11};  // done, warnings, or no member matched
  } else if (program == "ARJ") {
    tool = "arj";
    args = {"e", "-p", "-y", hostPath, out.path() + "/", loose};
    good = {0, 1};  // done, or no member matched
  } else if (program == "LHARC") {
    tool = "lha";
    args = {"-xqfw=" + out.path(), hostPath, loose};
  } else {
    tool = "nomarch";
    args = {"-U", hostPath, loose};
    options.workingDirectory = out.path();
  }
  const platform::testing::ProcessResult r =
      platform::testing::RunProcess(tools.at(tool), args, options);
  if (std::find(good.begin(), good.end(), r.status) == good.end()) return "(none)";
  for (const auto& entry : std::filesystem::directory_iterator(out.path())) {
    if (!IsDizName(entry.path().filename().string()) || !entry.is_regular_file() ||
        entry.is_symlink()) {
      continue;
    }
    return ReadHostFile(entry.path().string()).substr(0, 2048);
  }
  return "(none)";
}

// The host archiver a row's reference comes from.
const char* HostArchiverOf(const ArchiveFormatRow& row) {
  const std::string program = row.program;
  return program == "PKUNZIP" ? "unzip"
         : program == "ARJ"   ? "arj"
         : program == "LHARC" ? "lha"
                              : "nomarch";
}

}  // namespace

// The bytes the description code is given are those the host archivers
// give, for every real archive of both sets and the archives built here:
// the same FILE_ID.DIZ up to 2048 bytes, or none on both sides (a damaged
// member fails on both). A FILE_ID.DIZ with nothing that shows is none for
// the listing either way.
TEST_F(ArchiveDescriptionTest, BuiltInReaderAgreesWithTheHostArchivers) {
  HostTools tools;
  for (const char* tool : {"unzip", "lha", "arj", "nomarch", "arc"}) {
    if (!archive_fixture::HostProgramInstalled(tool)) GTEST_SKIP() << tool << " not installed";
    tools[tool] = archive_fixture::HostProgramPath(tool);
  }
  const std::vector<RoadCase> cases = RoadCases();
  SetUpScratchDirectory(settings_);
  TempDir emptyBin;  // no operator's archiver: the built-in road
  platform::SetEnv("PATH", emptyBin.path().c_str());
  int compared = 0;
  std::map<std::string, int> described;  // by program, the archives with a description
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const std::string path = PutFile(c.name, c.bytes);
    const ArchiveFormatRow* row = FindArchiveFormat(path.c_str());
    ASSERT_NE(row, nullptr);
    std::string host = HostArchiverDiz(tools, *row, root_ / ("C/FILES/" + c.name));
    const bool shows = std::any_of(host.begin(), host.end() - std::min<std::size_t>(host.size(), 1),
                                   [](char byte) {
                                     const auto b = static_cast<unsigned char>(byte);
                                     return (b > 0x20 && b < 0x7F) || (b >= 0x80 && b < 0xFF);
                                   });
    if (host != "(none)" && !shows) host = "(none)";
    const int16_t builtIn = Extract(path);
    EXPECT_EQ(builtIn > 0 ? Text(builtIn) : "(none)", host) << HostArchiverOf(*row);
    EXPECT_TRUE(ScratchEmpty());
    if (builtIn > 0) ++described[row->program];
    ++compared;
  }
  std::printf("built-in reader and host archivers agree on %d archives; with a description:",
              compared);
  for (const auto& [program, count] : described) std::printf(" %s %d", program.c_str(), count);
  std::printf("\n");
  EXPECT_GE(compared, 80);
  EXPECT_EQ(described,
            (std::map<std::string, int>{{"ARJ", 7}, {"LHARC", 2}, {"PKUNZIP", 7}, {"PKXARC", 3}}));
}

// A FILE_ID.DIZ stored as a symbolic link (zip -y, LHa for UNIX) or as a
// folder is never read on any road: the file it points to stays out of the
// listing. A plain member of the name beside it is still taken.
TEST_F(ArchiveDescriptionTest, LinkMembersAreNeverRead) {
  const std::string secret = root_ / "SECRET";
  WriteHostFile(secret, "root:$6$hash:19000:0:99999:7:::\n");
  using archive_fixture::kSymlinkMode;
  struct Case {
    const char* file;
    std::string bytes;
    const char* expected;  // nullptr: -7
  } cases[] = {
      {"LINK.ZIP", archive_fixture::StoredZip({{"FILE_ID.DIZ", secret, kSymlinkMode}}), nullptr},
      {"RELLINK.ZIP", archive_fixture::StoredZip({{"file_id.diz", "../../SECRET", kSymlinkMode}}),
       nullptr},
      {"FOLDER.ZIP", archive_fixture::StoredZip({{"FILE_ID.DIZ/", "", 040755}}), nullptr},
      {"BESIDE.ZIP",
       archive_fixture::StoredZip(
           {{"FILE_ID.DIZ", secret, kSymlinkMode}, {"File_Id.Diz", "Plain\r\n"}}),
       "Plain\r\n"},
      {"LINK.LZH", archive_fixture::StoredLzh({{"FILE_ID.DIZ|" + secret, "", kSymlinkMode}}),
       nullptr},
      {"BESIDE.LZH",
       archive_fixture::StoredLzh(
           {{"FILE_ID.DIZ|" + secret, "", kSymlinkMode}, {"file_id.diz", "Plain\r\n", 0100644}}),
       "Plain\r\n"},
  };
  SetUpScratchDirectory(settings_);
  for (bool own : {false, true}) {
    if (own) UseOwnArchivers();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (own ? " (own archiver)" : " (built-in)"));
      if (own && !archive_fixture::HostProgramInstalled(HostTool(c.file))) continue;
      const int16_t result = Extract(PutFile(c.file, c.bytes));
      if (c.expected == nullptr) {
        EXPECT_EQ(result, -7);
      } else {
        EXPECT_EQ(Text(result), c.expected);
      }
      EXPECT_TRUE(ScratchEmpty());
    }
  }
  EXPECT_EQ(ReadHostFile(secret), "root:$6$hash:19000:0:99999:7:::\n");
}

// An operator's own archiver is trusted for what it leaves, not for its
// status: a plain FILE_ID.DIZ (any case) in the scratch folder is
// the description, whatever the status; without one the VBBS text stays.
// Each real upload goes through the test's own archivers as through the
// built-in reader.
TEST_F(ArchiveDescriptionTest, OwnArchiversAreReadByWhatTheyLeave) {
  const struct {
    const char* file;
    int16_t result;
  } uploads[] = {
      {"VBD_301A.ZIP", 567},                       // stored as File_Id.diz
      {"CPMREAD.ZIP", -7},                         // DESC.SDI only
      {"PSSA411.ARJ", 327},  {"NM_112.LZH", 96},   // lhasa says file_id.diz
      {"QWKLAY13.ARC", 339}, {"X00V200.ARJ", -7},  // a ZIP: arj fails on it
  };
  SetUpScratchDirectory(settings_);
  UseOwnArchivers();
  for (const auto& c : uploads) {
    SCOPED_TRACE(c.file);
    if (!archive_fixture::HostProgramInstalled(HostTool(c.file))) continue;
    EXPECT_EQ(Extract(PutFile(c.file, RealArchive(c.file))), c.result);
    EXPECT_TRUE(ScratchEmpty());
  }
  const struct {
    const char* script;  // the body of PKUNZIP; $4 is the scratch folder
    int16_t result;
  } programs[] = {
      {"printf 'Left' > \"$4/FILE_ID.DIZ\"\nexit 2\n", 4},
      {"printf 'Left' > \"$4/FILE_ID.DIZ\"\nkill -KILL $$\n", 4},
      {"exit 0\n", -7},
      {"printf 'Lower' > \"$4/file_id.diz\"\n", 5},  // a DOS name: any case
      {"mkdir \"$4/FILE_ID.DIZ\"\n", -7},            // a folder of the name
      {"printf 'x' > \"$4/DESC.SDI\"\n", -7},        // only deleted, never read
  };
  for (const auto& c : programs) {
    SCOPED_TRACE(c.script);
    FakeProgram("PKUNZIP", c.script);
    EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), c.result);
    EXPECT_TRUE(ScratchEmpty());
  }
}

// After an outside archiver, a FILE_ID.DIZ that is a link or a FIFO is not
// opened.
TEST_F(ArchiveDescriptionTest, ScratchMemberThatIsNoPlainFileIsNotOpened) {
  const std::string secret = root_ / "SECRET";
  WriteHostFile(secret, "secret");
  FakeProgram("PKUNZIP", "ln -s '" + secret + "' \"$4/FILE_ID.DIZ\"\n");
  FakeProgram("ARJ", "mkfifo \"$3/FILE_ID.DIZ\"\n");
  FakeProgram("LHARC", "ln -s '" + secret + "' \"$3/file_id.diz\"\n");
  SetUpScratchDirectory(settings_);
  EXPECT_EQ(Extract(PutFile("LINK.ZIP", "x")), -7);
  EXPECT_EQ(Extract(PutFile("FIFO.ARJ", "x")), -7);
  EXPECT_EQ(Extract(PutFile("LOWER.LZH", "x")), -7);
  EXPECT_TRUE(ScratchEmpty());
  EXPECT_EQ(ReadHostFile(secret), "secret");
}

// 4 GiB of zeros in 4 MB: the built-in reader decodes a few blocks of it,
// an operator's unzip is stopped by the file-size limit; nothing large is
// left and zeros describe nothing.
TEST_F(ArchiveDescriptionTest, Zip64BombOfZerosWritesNothingLarge) {
  const std::string bomb = archive_fixture::ZerosZip64("FILE_ID.DIZ", uint64_t{4} << 30);
  ASSERT_LT(bomb.size(), 8u << 20);
  const std::string path = PutFile("BOMB.ZIP", bomb);
  SetUpScratchDirectory(settings_);
  {
    const int handle = platform::FileOpenRegular(path.c_str());
    char buffer[2048];
    std::memset(buffer, 'x', sizeof buffer);
    FileSource source(handle);
    const MemberRead read = ReadZipDiz(source, buffer);
    platform::FileClose(handle);
    EXPECT_EQ(read.outcome, ReadOutcome::kMember);
    EXPECT_EQ(read.length, 2048u);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(2048, '\0'));
  }
  EXPECT_EQ(Extract(path), -7);
  // Without a central directory (a streamed ZIP) members before FILE_ID.DIZ
  // could only be passed over by decoding them, gigabytes for a bomb: such
  // an archive cannot be read, by libarchive nor by the program's own
  // listing (unzip refuses it as well).
  std::string streamed = archive_fixture::StoredZip({{"FILE_ID.DIZ", "Streamed\r\n"}});
  streamed.resize(streamed.find("PK\x01\x02"));
  const std::string streamedPath = PutFile("STREAMED.ZIP", streamed);
  {
    const int handle = platform::FileOpenRegular(streamedPath.c_str());
    char buffer[2048];
    FileSource source(handle);
    EXPECT_EQ(ReadZipDiz(source, buffer).outcome, ReadOutcome::kUndecodable);
    platform::FileClose(handle);
  }
  EXPECT_EQ(Extract(streamedPath), -7);
  if (archive_fixture::HostProgramInstalled("unzip")) {
    // An operator's unzip stops at the limit; what it wrote is gone.
    UseOwnArchivers();
    FakeProgram("PKUNZIP", "'" + (own_ / "PKUNZIP") +
                               "' \"$@\"\nstatus=$?\n"
                               "du -sk \"$4\" > '" +
                               log() + "'\nexit $status\n");
    EXPECT_EQ(Extract(path), -7);
    EXPECT_LE(std::stol(ReadHostFile(log())), 5 * 1024);  // kilobytes
  }
  EXPECT_TRUE(ScratchEmpty());
}

// A TEMP made beforehand by someone else, holding links to files outside
// and files whose names the scratch files have in some case: every road
// runs, and afterwards TEMP holds exactly what it held, links included, and
// the files outside are untouched.
TEST_F(ArchiveDescriptionTest, PreMadeTempWithLinksAndLookAlikesIsLeftAlone) {
  const std::string outside = root_ / "OUTSIDE";
  const std::string temp = root_ / "C/TEMP";
  WriteHostFile(outside + "/secret", "secret");
  WriteHostFile(outside + "/victim", "victim");
  std::filesystem::create_directories(temp);
  std::filesystem::create_symlink(outside + "/secret", temp + "/file_id.diz");
  std::filesystem::create_symlink(outside + "/victim", temp + "/XFERTMP");
  std::filesystem::create_symlink(outside + "/victim", temp + "/xfertmp");
  std::filesystem::create_symlink(outside, temp + "/DESC.SDI");
  for (const char* name : {"FILE_ID.DIZ", "Desc.Sdi", "XferTmp", "File_Id.Diz"}) {
    WriteHostFile(temp + "/" + name, std::string("mine: ") + name);
  }
  const auto snapshot = [&] {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(temp)) {
      const std::string name = entry.path().filename().string();
      entries[name] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry).string()
                                         : ReadHostFile(entry.path().string());
    }
    return entries;
  };
  const auto before = snapshot();
  // An operator's archivers' work folders must land in the private folder:
  // a TMPDIR that does not exist would make the test's own ones fail.
  const char* savedTmp = platform::GetEnv("TMPDIR");
  const std::string savedTmpdir = savedTmp != nullptr ? savedTmp : "";
  platform::SetEnv("TMPDIR", (root_ / "NO-TMPDIR").c_str());

  SetUpScratchDirectory(settings_);
  EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), 168);  // built-in
  UseOwnArchivers();
  EXPECT_EQ(Extract(PutFile("GAME.ZIP", RealArchive("ARCH11.ZIP"))), 168);
  if (archive_fixture::HostProgramInstalled("arj")) {
    // A name with blanks and quotes, linked in the own archiver's work folder.
    EXPECT_EQ(Extract(PutFile("a b.ARJ", RealArchive("PSSA411.ARJ"))), 327);
  }
  if (archive_fixture::HostProgramInstalled("lha")) {
    EXPECT_EQ(Extract(PutFile("GAME.LZH", RealArchive("NM_112.LZH"))), 96);
    // A name in mixed case, picked from the own archiver's work folder.
    EXPECT_EQ(Extract(PutFile("MIXED.LZH", archive_fixture::StoredLzh({{"File_Id.Diz", "Mixed"}}))),
              5);
  }
  FakeDosArchivers();
  EXPECT_EQ(Text(Extract(PutFile("GAME.ARC", "x"))), "PKXARC");
  RemoveScratchDirectory();

  platform::SetEnv("TMPDIR", savedTmpdir.c_str());
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(ReadHostFile(outside + "/secret"), "secret");
  EXPECT_EQ(ReadHostFile(outside + "/victim"), "victim");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_FALSE(HostPathExists(root_ / "NO-TMPDIR"));
}

// An archive path that is a FIFO, a folder or a device is a missing
// archive; nothing opens it (a FIFO with no writer would block for ever).
TEST_F(ArchiveDescriptionTest, ArchiveThatIsNoRegularFileIsMissing) {
  for (const char* name : {"GAME.ZIP", "X.EXE", "GAME.ARJ", "GAME.LZH"}) {
    ASSERT_EQ(mkfifo((root_ / (std::string("C/FILES/") + name)).c_str(), 0600), 0);
  }
  std::filesystem::create_directories(root_ / "C/FILES/DIR.ZIP");
  std::filesystem::create_symlink("/dev/zero", root_ / "C/FILES/ZERO.EXE");
  FakeDosArchivers();  // would leave a description if it ran
  SetUpScratchDirectory(settings_);
  for (const char* path : {"C:\\FILES\\GAME.ZIP", "C:\\FILES\\X.EXE", "C:\\FILES\\GAME.ARJ",
                           "C:\\FILES\\GAME.LZH", "C:\\FILES\\DIR.ZIP", "C:\\FILES\\ZERO.EXE"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Extract(path), -9);
  }
  EXPECT_EQ(ReadHostFile(log()), "");
}

// A FILE_ID.DIZ with nothing that shows is no description, on every road.
TEST_F(ArchiveDescriptionTest, FileIdDizWithoutPrintableCharacterCountsAsNone) {
  const struct {
    std::string diz;
    bool counts;
  } cases[] = {
      {"", false},
      {"    ", false},
      {"\r\n\r\n", false},
      {std::string(100, '\0'), false},
      {"\x1A", false},
      {" \t\x01\x1F\x7F\r\n\x1A", false},
      {"\xFF\xFF", false},  // CP437's non-breaking space
      // the listing keeps 2047 bytes of the 2048 as its text
      {std::string(2047, ' ') + std::string(100, 'x'), false},
      {"  x  ", true},
      {"\xB0\xB1\xB2", true},  // CP437 shades
      {std::string(2046, ' ') + "x", true},
  };
  SetUpScratchDirectory(settings_);
  for (bool own : {false, true}) {
    if (own) UseOwnArchivers();
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.diz.substr(0, 12)) + (own ? " (own archiver)" : ""));
      if (own && !archive_fixture::HostProgramInstalled("unzip")) continue;
      const int16_t zip =
          Extract(PutFile("DIZ.ZIP", archive_fixture::StoredZip({{"FILE_ID.DIZ", c.diz}})));
      const int16_t lzh =
          Extract(PutFile("DIZ.LZH", archive_fixture::StoredLzh({{"FILE_ID.DIZ", c.diz}})));
      const int16_t expected =
          c.counts ? static_cast<int16_t>(std::min<std::size_t>(c.diz.size(), 2048)) : -7;
      EXPECT_EQ(zip, expected);
      if (!own || archive_fixture::HostProgramInstalled("lha")) {
        EXPECT_EQ(lzh, expected);
      }
    }
  }
}

// An outside archiver that does not finish is ended with everything it
// started, and one that writes without end is cut at the file-size limit.
TEST_F(ArchiveDescriptionTest, OutsideArchiversAreBounded) {
  const std::string pids = root_ / "pids";
  FakeProgram("PKUNZIP", "sleep 600 &\necho $! > '" + pids + "'\necho $$ >> '" + pids +
                             "'\nprintf 'Late' > \"$4/FILE_ID.DIZ\"\nwait\n");
  FakeProgram("ARJ", "head -c 10000000 /dev/zero > \"$3/BIG\"\nstat -c %s \"$3/BIG\" > '" + log() +
                         "'\nprintf 'Written' > \"$3/FILE_ID.DIZ\"\n");
  SetUpScratchDirectory(settings_);
  SetArchiverTimeoutForTesting(300);
  EXPECT_EQ(Extract(PutFile("SLOW.ZIP", "x")), -7);  // out of time: not read
  SetArchiverTimeoutForTesting(0);
  // What the script started before its time was up has ended with it.
  const std::string started = ReadHostFile(pids);
  std::size_t at = 0;
  while (at < started.size()) {
    const std::size_t end = started.find('\n', at);
    const pid_t pid = std::stoi(started.substr(at, end - at));
    EXPECT_TRUE(platform::testing::ProcessEnded(pid)) << pid;
    at = end + 1;
  }
  EXPECT_EQ(Text(Extract(PutFile("HUGE.ARJ", "x"))), "Written");
  EXPECT_EQ(ReadHostFile(log()), "4194304\n");
  EXPECT_TRUE(ScratchEmpty());
}

// When the run ends while an archiver runs (a signal turned into a request,
// then the program's end) the archiver's group is ended and the private
// folder and the TEMP this run made are removed; so too at a fatal error.
TEST_F(ArchiveDescriptionTest, EveryEndRemovesTheScratchFolderAndEndsTheArchiver) {
  const std::string pids = root_ / "pids";
  FakeProgram("PKUNZIP", "sleep 600 &\necho $! > '" + pids + "'\nkill -TERM $PPID\nwait\n");
  const std::string path = PutFile("GAME.ZIP", "x");
  EXPECT_EXIT(
      {
        platform::CatchInterruptSignals();
        SetUpScratchDirectory(settings_);
        const int16_t result = Extract(path);
        platform::ExitProgram(result == -7 && platform::PendingInterrupt() == SIGTERM ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_FALSE(HostPathExists(root_ / "C/TEMP"));
  const std::string pid = ReadHostFile(pids);
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(platform::testing::ProcessEnded(std::stoi(pid))) << pid;

  EXPECT_EXIT(
      {
        SetUpScratchDirectory(settings_);
        platform::ExitProgram(99);  // as a fatal error ends the program
      },
      ::testing::ExitedWithCode(99), "");
  EXPECT_FALSE(HostPathExists(root_ / "C/TEMP"));
}

}  // namespace areaxfer
