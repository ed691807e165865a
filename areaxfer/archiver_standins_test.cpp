// The archiver stand-ins of tools/archivers run on their own, as areaxfer
// runs them: exit statuses, the names they leave, and what they leave when
// the archiver is missing or fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "areaxfer/archive_fixture.h"
#include "platform/test_support.h"

namespace areaxfer {

namespace {

using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// Runs the scripts of tools/archivers as child processes, on real archives and on small ones the
// tests build, and checks the exit status and what is left in the scratch folder. The fixture's
// Run builds the arguments a program takes, and Listing reads back the names that came out. Where
// a case needs a host archiver that is not installed it is passed over, so a bare host checks less
// but does not fail. The cases of one loop share a scratch folder, so each has to leave it empty
// for the next.
const std::string kStandIns = SYSMIG_SOURCE_DIR "/tools/archivers/";
const std::string kRealArchives = SYSMIG_SOURCE_DIR "/testdata/realdata/archives/";

// GoogleTest makes a new fixture object for each test, so scratch_ starts out fresh in each one;
// within a test the loops have to empty it themselves.
class ArchiverStandInTest : public ::testing::Test {
 protected:
  // Runs the stand-in with the arguments of areaxfer's command line for
  // archive (a host path) and the scratch folder.
  ProcessResult Run(const std::string& program, const std::string& archive,
                    const std::vector<std::string>& env = {}) {
    std::vector<std::string> args;
    // PKUNZIP takes no command word and wants the folder last; the other programs take a command,
    // the archive, the folder and then the member names.
    if (program == "PKUNZIP") {
      args = {archive, "FILE_ID.DIZ", "DESC.SDI", scratch_.path()};
    } else {
      // The last arm serves PKXARC, and would also serve any program name not listed here.
      const char* command = program == "ARJ" ? "e" : program == "LHARC" ? "x" : "-e";
      args = {command, archive, scratch_.path(), "FILE_ID.DIZ", "DESC.SDI"};
    }
    ProcessOptions options;
    options.env = env;
    return RunProcess(kStandIns + program, args, options);
  }

  // The names in the scratch folder, one a line, sorted.
  std::string Listing() { return RunProcess("/bin/ls", {"-A", scratch_.path()}).out; }

  // False makes the loops skip a case and PkxarcFallsBackToArc and ScriptsArePlainPosixShell
  // report a skip.
  static bool Have(const char* tool) { return archive_fixture::HostProgramInstalled(tool); }

  TempDir scratch_;
};

TEST_F(ArchiverStandInTest, MembersLandUnderUpperCaseNames) {
  struct Case {
    const char* program;
    const char* tool;
    const char* archive;
    const char* listing;
    std::size_t dizSize;  // 0: no FILE_ID.DIZ
  } cases[] = {
      {"PKUNZIP", "unzip", "VBD_301A.ZIP", "FILE_ID.DIZ\n", 567},  // stored as File_Id.diz
      {"PKUNZIP", "unzip", "CPMREAD.ZIP", "DESC.SDI\n", 0},
      {"ARJ", "arj", "PSSA411.ARJ", "DESC.SDI\nFILE_ID.DIZ\n", 327},
      {"LHARC", "lha", "NM_112.LZH", "FILE_ID.DIZ\n", 96},  // lhasa says file_id.diz
      {"PKXARC", "nomarch", "QWKLAY13.ARC", "FILE_ID.DIZ\n", 339},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    // The check comes before the old file is written, so a skipped case puts nothing in the folder
    // that the next case would list.
    if (!Have(c.tool)) continue;
    // A member of an earlier run is overwritten.
    WriteHostFile(scratch_ / "FILE_ID.DIZ", "old");
    // Here the archive brings no FILE_ID.DIZ to replace the planted one, which would otherwise
    // show up in the listing.
    if (c.dizSize == 0) RunProcess("/bin/rm", {scratch_ / "FILE_ID.DIZ"});
    EXPECT_EQ(Run(c.program, kRealArchives + c.archive).status, 0);
    // ls -A also shows names beginning with a dot, so a hidden leftover fails the comparison too.
    EXPECT_EQ(Listing(), c.listing);
    if (c.dizSize > 0) {
      // The planted file has 3 bytes, so the size proves the member really was written over it.
      EXPECT_EQ(ReadHostFile(scratch_ / "FILE_ID.DIZ").size(), c.dizSize);
    }
    // The folder's path travels as $0 and is expanded inside quotes, so blanks in it do no harm,
    // while the * stays outside them to be expanded. With -f an empty folder is no error.
    RunProcess("/bin/sh", {"-c", "rm -f \"$0\"/*", scratch_.path()});
  }
}

// A member stored as a symbolic link, or one in a folder, is not left in
// the scratch folder; a plain top-level member beside them is.
TEST_F(ArchiverStandInTest, LinksAndFolderMembersAreNotLeft) {
  TempDir work;
  using archive_fixture::kSymlinkMode;
  const std::string target = work / "target";
  WriteHostFile(target, "linked");
  struct Case {
    const char* program;
    const char* tool;
    const char* file;
    std::string bytes;
    const char* listing;
  } cases[] = {
      {"PKUNZIP", "unzip", "LINK.ZIP",
       archive_fixture::StoredZip({{"FILE_ID.DIZ", target, kSymlinkMode}}), ""},
      {"PKUNZIP", "unzip", "FOLDER.ZIP", archive_fixture::StoredZip({{"DOCS/FILE_ID.DIZ", "x"}}),
       ""},
      {"PKUNZIP", "unzip", "BOTH.ZIP",
       archive_fixture::StoredZip({{"DOCS/DESC.SDI", "x"}, {"Desc.Sdi", "top"}}), "DESC.SDI\n"},
      {"LHARC", "lha", "LINK.LZH",
       archive_fixture::StoredLzh({{"FILE_ID.DIZ|" + target, "", kSymlinkMode}}), ""},
      {"LHARC", "lha", "FOLDER.LZH", archive_fixture::StoredLzh({{"DOCS/FILE_ID.DIZ", "x"}}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!Have(c.tool)) continue;
    WriteHostFile(work / c.file, c.bytes);
    // Dropping a member is not a failure: the status is 0 even where nothing is left.
    EXPECT_EQ(Run(c.program, work / c.file).status, 0);
    EXPECT_EQ(Listing(), c.listing);
    RunProcess("/bin/sh", {"-c", "rm -f \"$0\"/*", scratch_.path()});
  }
  // An extraction that wrote through the link would have changed this text.
  EXPECT_EQ(ReadHostFile(target), "linked");
}

TEST_F(ArchiverStandInTest, FailuresExitNonZeroAndLeaveNothing) {
  TempDir work;
  WriteHostFile(work / "DAMAGED.ZIP",
                archive_fixture::StoredZip({{"FILE_ID.DIZ", "damaged member"}}, true));
  struct Case {
    const char* program;
    const char* tool;
    std::string archive;
    // The exact status is compared: in these cases 9 goes with an archive that does not exist, 2
    // with one that is damaged or of another format.
    int status;
  } cases[] = {
      {"PKUNZIP", "unzip", work / "DAMAGED.ZIP", 2},
      {"PKUNZIP", "unzip", work / "MISSING.ZIP", 9},
      {"ARJ", "arj", kRealArchives + "X00V200.ARJ", 2},  // a ZIP, not an ARJ archive
      {"LHARC", "lha", work / "MISSING.LZH", 9},
      {"PKXARC", "nomarch", kRealArchives + "ARCH11.ZIP", 2},
  };
  // Nothing is cleaned up between these cases, since each must leave the folder empty; a leftover
  // of one also fails those after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    if (!Have(c.tool)) continue;
    EXPECT_EQ(Run(c.program, c.archive).status, c.status);
    EXPECT_EQ(Listing(), "");
  }
}

TEST_F(ArchiverStandInTest, MissingArchiverExits127AndLeavesNothing) {
  // With this folder as the whole PATH no archiver is found even on a host that has it, so this
  // test needs no Have check.
  TempDir emptyBin;
  const struct {
    const char* program;
    const char* archive;
  } cases[] = {
      {"PKUNZIP", "ARCH11.ZIP"},
      {"ARJ", "PSSA411.ARJ"},
      {"LHARC", "NM_112.LZH"},
      {"PKXARC", "QWKLAY13.ARC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    const ProcessResult result =
        Run(c.program, kRealArchives + c.archive, {"PATH=" + emptyBin.path()});
    // 127 is the status a shell gives for a command it cannot find.
    EXPECT_EQ(result.status, 127);
    EXPECT_NE(result.out.find("not installed"), std::string::npos) << result.out;
    EXPECT_EQ(Listing(), "");
  }
}

TEST_F(ArchiverStandInTest, PkxarcFallsBackToArc) {
  if (!Have("arc")) GTEST_SKIP() << "arc not installed";
  TempDir bin;  // arc alone, no nomarch
  // The link is made with the test's own PATH, where arc can still be found. It is an ASSERT
  // because without the link the run below would fail for another reason.
  ASSERT_EQ(
      RunProcess("/bin/sh", {"-c", "ln -s \"$(command -v arc)\" \"$0/arc\"", bin.path()}).status,
      0);
  EXPECT_EQ(Run("PKXARC", kRealArchives + "QWKLAY13.ARC", {"PATH=" + bin.path()}).status, 0);
  EXPECT_EQ(Listing(), "FILE_ID.DIZ\n");
}

TEST_F(ArchiverStandInTest, WrongCommandIsRefused) {
  const struct {
    const char* program;
    std::vector<std::string> args;
  } cases[] = {
      {"ARJ", {"a", kRealArchives + "PSSA411.ARJ", "DIR", "FILE_ID.DIZ"}},
      {"LHARC", {"a", kRealArchives + "NM_112.LZH", "DIR", "FILE_ID.DIZ"}},
      {"PKXARC", {"-a", kRealArchives + "QWKLAY13.ARC", "DIR", "FILE_ID.DIZ"}},
      {"PKUNZIP", {kRealArchives + "ARCH11.ZIP"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    // Run would put in the right command word, so the program is started directly. No Have check
    // is made: the refusal must come whether or not the archiver is installed.
    const ProcessResult result = RunProcess(kStandIns + c.program, c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find("usage"), std::string::npos) << result.out;
  }
}

TEST_F(ArchiverStandInTest, ScriptsArePlainPosixShell) {
  const std::vector<std::string> scripts = {kStandIns + "PKUNZIP", kStandIns + "ARJ",
                                            kStandIns + "LHARC", kStandIns + "PKXARC",
                                            kStandIns + "standin.sh"};
  for (const std::string& script : scripts) {
    // sh -n reads a script without running it, so this finds syntax errors only.
    const ProcessResult result = RunProcess("/bin/sh", {"-n", script});
    EXPECT_EQ(result.status, 0) << script << "\n" << result.out << result.err;
  }
  // The skip stands after the loop, so the syntax check is made on hosts without shellcheck too.
  if (!Have("shellcheck")) GTEST_SKIP() << "shellcheck not installed";
  std::vector<std::string> args = {"-s", "sh", "-x"};
  args.insert(args.end(), scripts.begin(), scripts.end());
  ProcessOptions options;
  // With -x shellcheck follows the files a script sources, and it looks up relative names from the
  // working directory.
  options.workingDirectory = kStandIns;
  const ProcessResult result =
      RunProcess(archive_fixture::HostProgramPath("shellcheck"), args, options);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

}  // namespace

}  // namespace areaxfer
