// A run by a map through the real program: each database into the
// conference of its first matching rule, under its DIR file name, the two
// questions asked for each conference in turn (or answered by --answer),
// every bad map refused before anything is written, the dry-run plan
// conference by conference, and a starting map that, given its
// conferences, does what one run per conference does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "areaxfer/conference_update.h"
#include "platform/test_support.h"
#include "platform/undo_command.h"
#include "testing/pcb_fixture.h"
#include "testing/program_fixture.h"
#include "testing/vbbs_fixture.h"

namespace areaxfer {

namespace {

using platform::testing::FolderTree;
using platform::testing::HostPathExists;
using platform::testing::ProcessOptions;
using platform::testing::ProcessResult;
using platform::testing::ReadHostFile;
using platform::testing::RunProcess;
using platform::testing::TempDir;
using platform::testing::WriteHostFile;

// The board's file databases in DATABASE.CFG order (MSGS is a message
// database), with their descriptions.
const std::vector<std::pair<std::string, std::string>> kDatabases = {
    {"UTILB", "Utilities, second shelf"},
    {"GAMES", "Games"},
    {"UTILA", "Utilities, first shelf"},
    {"OTHER", "Everything else"},
};

// What conferences 1 and 2 hold before a run.
const std::string kOldRecord1 = std::string(95, '1') + '\x01';
const std::string kOldRecord2 = std::string(95, '2') + '\x01';
const char kOldLines1[] = "C:\\OLD1\\\r\n";
const char kOldLines2[] = "C:\\OLD2\\\r\n";

// Returns the directory list record of database name in DIR file dirName.
std::string Record(const std::string& name, const std::string& dirName) {
  std::string description;
  for (const auto& [database, text] : kDatabases) {
    if (database == name) description = text;
  }
  char field[34] = {};
  description.copy(field, sizeof field);
  const DirListRecord record = FormatDirListRecord(("C:\\PCB\\GEN\\" + dirName).c_str(),
                                                   ("V:\\FILES\\" + name + "\\").c_str(), field, 1);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Returns the download path line of database name.
std::string Line(const std::string& name) { return "V:\\FILES\\" + name + "\\\r\n"; }

// A board on two drives: VBBS on V: with the databases above, two files
// each, and PCBoard on C: with conferences 0 to 2, whose conferences 1 and
// 2 have a directory list and a download path list already (conference 0
// has none yet).
struct MapBoard {
  MapBoard() {
    vbbsfixture::WriteSysPaths(vbbs);
    std::vector<VBBSDbConfig> configs;
    for (const auto& [name, description] : kDatabases) {
      configs.push_back(vbbsfixture::MakeDbConfig(
          {.name = name, .filePath = "V:\\FILES\\" + name + "\\", .description = description}));
      vbbsfixture::WriteDatabase(
          vbbs, name,
          {{.fileName = name + "1.ZIP", .description = "first of " + name, .fileSize = 10},
           {.fileName = name + "2.ZIP", .description = "second of " + name, .fileSize = 20}});
    }
    configs.insert(configs.begin() + 2, vbbsfixture::MakeDbConfig({.name = "MSGS", .group = 'M'}));
    vbbsfixture::WriteDatabaseCfg(vbbs, configs);
    vbbsfixture::WriteDbGroupCfg(
        vbbs, {vbbsfixture::MakeDbGroup('F', 'A'), vbbsfixture::MakeDbGroup('M', 'M')});

    pcbfixture::Installation pcb;
    pcb.highestConference = 2;
    pcb.conferenceData = pcbfixture::ConferenceData({
        pcbfixture::MainRecord("C:\\PCB\\DIR0.LST", "C:\\PCB\\DLPATH0.LST", 'a'),
        pcbfixture::MainRecord("C:\\PCB\\DIR1.LST", "C:\\PCB\\DLPATH1.LST", 'b'),
        pcbfixture::MainRecord("C:\\PCB\\DIR2.LST", "C:\\PCB\\DLPATH2.LST", 'c'),
    });
    pcb.Write(pcbRoot.path());
    WriteHostFile(pcbRoot / "PCB/DIR1.LST", kOldRecord1);
    WriteHostFile(pcbRoot / "PCB/DLPATH1.LST", kOldLines1);
    WriteHostFile(pcbRoot / "PCB/DIR2.LST", kOldRecord2);
    WriteHostFile(pcbRoot / "PCB/DLPATH2.LST", kOldLines2);
    WriteHostFile(pcbRoot / "PCB/GEN/README", "");
    WriteHostFile(pcbRoot / "WORK/README", "");
  }

  // Writes the map file WORK/AREAS.MAP.
  void WriteMap(const std::string& text) const { WriteHostFile(pcbRoot / "WORK/AREAS.MAP", text); }

  // Runs areaxfer in WORK with the board's switches, args after them, and
  // keys as its input.
  ProcessResult Run(const std::vector<std::string>& args, const std::string& keys = "") const {
    ProcessOptions options = vbbsfixture::ProgramOptions(vbbs, pcbRoot / "WORK");
    options.input = keys;
    options.env.insert(options.env.end(),
                       {"SYSMIG_DRIVE_C=" + pcbRoot.path(), "SYSMIG_CONSOLE=cp437", "LC_ALL=C"});
    options.timeoutSeconds = 30;
    std::vector<std::string> all = {"/VM=V:\\VBBS", "/PD=C:\\PCB\\PCBOARD.DAT", "/DL=C:\\PCB\\GEN",
                                    "/UD=N"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(vbbsfixture::kAreaxfer, all, options);
  }

  // Returns a file of the PCBoard drive ("PCB/DIR1.LST").
  std::string File(const std::string& relative) const { return ReadHostFile(pcbRoot / relative); }

  // Returns every file below C:\PCB, by its path.
  std::map<std::string, std::string> Pcb() const { return FolderTree(pcbRoot / "PCB"); }

  vbbsfixture::VBBSInstall vbbs;
  TempDir pcbRoot;
};

// UTILB and UTILA to conference 1 by a wildcard, GAMES to 2 as PLAY, and no
// rule for OTHER.
const char kMap[] =
    "# the test board\r\n"
    "UTIL*   1\r\n"
    "\r\n"
    "games   2   PLAY   # renamed\r\n";

TEST(MapRun, EachDatabaseGoesToItsConferenceUnderItsDirName) {
  MapBoard board;
  board.WriteMap(kMap);
  const ProcessResult result = board.Run({"--map", "AREAS.MAP", "--answer=A"});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out.find("Exists,"), std::string::npos) << "--answer asks nothing";

  // In each conference, the order of DATABASE.CFG.
  EXPECT_EQ(board.File("PCB/DIR1.LST"),
            kOldRecord1 + Record("UTILB", "UTILB") + Record("UTILA", "UTILA"));
  EXPECT_EQ(board.File("PCB/DLPATH1.LST"), kOldLines1 + Line("UTILB") + Line("UTILA"));
  EXPECT_EQ(board.File("PCB/DIR2.LST"), kOldRecord2 + Record("GAMES", "PLAY"));
  EXPECT_EQ(board.File("PCB/DLPATH2.LST"), kOldLines2 + Line("GAMES"));
  EXPECT_FALSE(HostPathExists(board.pcbRoot / "PCB/DIR0.LST"));

  EXPECT_NE(board.File("PCB/GEN/PLAY").find("GAMES2.ZIP"), std::string::npos);
  for (const char* name : {"UTILA", "UTILB"}) {
    EXPECT_NE(board.File(std::string("PCB/GEN/") + name).find(std::string(name) + "1.ZIP"),
              std::string::npos)
        << name;
  }
  for (const char* absent : {"PCB/GEN/GAMES", "PCB/GEN/OTHER"}) {
    EXPECT_FALSE(HostPathExists(board.pcbRoot / absent)) << absent;
  }
  EXPECT_NE(result.err.find("areaxfer: OTHER: no rule of the map AREAS.MAP matches it"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("summary: 3 databases converted, 2 skipped (1 not a file database, "
                            "1 no rule in the map)"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("summary: conference 1: C:\\PCB\\DIR1.LST: 2 records written, "
                            "C:\\PCB\\DLPATH1.LST: 2 lines appended\n"
                            "areaxfer: summary: conference 2: C:\\PCB\\DIR2.LST: 1 record "
                            "written, C:\\PCB\\DLPATH2.LST: 1 line appended"),
            std::string::npos)
      << result.err;
}

// Returns the question about a conference file, as printed.
std::string Question(const char* file, const char* what, int conference) {
  return std::string("File \"C:\\PCB\\") + file + "\" Exists,\nThis your " + what +
         " for conference " + std::to_string(conference) + ".\n";
}

TEST(MapRun, AnswersDecideForEachConference) {
  const std::string q1 = Question("DIR1.LST", "file directory configuration", 1);
  const std::string q2 = Question("DLPATH1.LST", "file Download path", 1);
  const std::string q3 = Question("DIR2.LST", "file directory configuration", 2);
  const std::string q4 = Question("DLPATH2.LST", "file Download path", 2);
  const std::string dir1 = Record("UTILB", "UTILB") + Record("UTILA", "UTILA");
  const std::string lines1 = Line("UTILB") + Line("UTILA");
  const std::string dir2 = Record("GAMES", "PLAY");
  struct Case {
    std::vector<std::string> args;
    std::string keys;
    int status;
    std::vector<std::string> questions;  // in this order
    std::string dirList1, dlPath1, dirList2, dlPath2;
  } cases[] = {
      // Conference 1: O and A; conference 2: S and O.
      {{}, "OASO", 0, {q1, q2, q3, q4}, dir1, kOldLines1 + lines1, kOldRecord2, Line("GAMES")},
      {{},
       "aaaa",
       0,
       {q1, q2, q3, q4},
       kOldRecord1 + dir1,
       kOldLines1 + lines1,
       kOldRecord2 + dir2,
       kOldLines2 + Line("GAMES")},
      // X at the second conference: nothing written, not even the download
      // path list that O was answered for.
      {{}, "OOX", 2, {q1, q2, q3}, kOldRecord1, kOldLines1, kOldRecord2, kOldLines2},
      {{"--answer=O"}, "", 0, {}, dir1, lines1, dir2, Line("GAMES")},
      {{"--answer=s"}, "", 0, {}, kOldRecord1, kOldLines1, kOldRecord2, kOldLines2},
      {{"--answer=A", "/AB=N"},
       "",
       0,
       {},
       kOldRecord1 + dir1,
       kOldLines1 + lines1,
       kOldRecord2 + dir2,
       kOldLines2 + Line("GAMES")},
      {{"/AB=N"}, "", 0, {}, dir1, lines1, dir2, Line("GAMES")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys + (c.args.empty() ? "" : " " + c.args.front()));
    MapBoard board;
    board.WriteMap(kMap);
    std::vector<std::string> args = {"--map", "AREAS.MAP"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = board.Run(args, c.keys);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    std::size_t at = 0;
    for (const std::string& question : c.questions) {
      at = result.out.find(question, at);
      EXPECT_NE(at, std::string::npos) << question << result.out;
    }
    std::size_t asked = 0;
    for (std::size_t p = result.out.find("Exists,"); p != std::string::npos;
         p = result.out.find("Exists,", p + 1)) {
      ++asked;
    }
    EXPECT_EQ(asked, c.questions.size()) << result.out;
    EXPECT_EQ(board.File("PCB/DIR1.LST"), c.dirList1);
    EXPECT_EQ(board.File("PCB/DLPATH1.LST"), c.dlPath1);
    EXPECT_EQ(board.File("PCB/DIR2.LST"), c.dirList2);
    EXPECT_EQ(board.File("PCB/DLPATH2.LST"), c.dlPath2);
    EXPECT_EQ(HostPathExists(board.pcbRoot / "PCB/GEN/PLAY"), c.status == 0);
  }
}

TEST(MapRun, BadMapsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* map;  // nullptr: no map file
    std::vector<std::string> args;
    const char* says;  // part of the error line
  } cases[] = {
      {nullptr, {"--map", "MISSING.MAP"}, "the map MISSING.MAP cannot be read"},
      {"UTIL* 1\r\nUTIL*\r\n", {}, "the map AREAS.MAP, line 2: \"UTIL*\" is not a rule"},
      {"UTIL* 1\n\nGAMES two\n", {}, "line 3: conference \"two\" is not a number"},
      {"GAMES 1 CON\n", {}, "line 1: DIR file name \"CON\" is not a plain DOS file name"},
      {"# no rule at all\n", {}, "the map AREAS.MAP has no rule"},
      {"UTIL* 1\nGAMES 7\n", {}, "names conference 7, which C:\\PCB\\PCBOARD.DAT does not have"},
      // Two rules give one DIR file name; one rule gives it to two databases;
      // a DIRNAME takes another database's own name.
      {"UTILA 1 SAME\nGAMES 2 same\n",
       {},
       "gives the DIR file name SAME to GAMES (line 2) and to UTILA (line 1)"},
      {"UTIL* 1 TOOLS\n", {}, "gives the DIR file name TOOLS to UTILB (line 1) and to UTILA"},
      {"GAMES 2 UTILA\n* 1\n", {}, "gives the DIR file name UTILA to GAMES (line 1) and to UTILA"},
      {kMap, {"--answer=X"}, "--answer takes O (overwrite), A (append) or S (skip)"},
      {kMap, {"--write-map", "NEW.MAP"}, "--map and --write-map cannot be used together"},
      {kMap, {"--answer=A", "--map"}, "--map needs a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    MapBoard board;
    if (c.map != nullptr) board.WriteMap(c.map);
    const auto before = FolderTree(board.pcbRoot.path());
    // A map that were taken would convert without a question and end with 0.
    std::vector<std::string> args = {"--map", "AREAS.MAP", "--answer=A"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = board.Run(args);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(FolderTree(board.pcbRoot.path()), before);
  }
}

// Returns the lines of text that begin with one of prefixes, in order,
// leaving out the lines indented by more than two blanks.
std::vector<std::string> LinesStarting(const std::string& text,
                                       const std::vector<std::string>& prefixes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    const bool indented = line.rfind("   ", 0) == 0;
    for (const std::string& prefix : prefixes) {
      if (!indented && line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    at = end + 1;
  }
  return lines;
}

TEST(MapRun, DryRunPlansConferenceByConference) {
  MapBoard board;
  board.WriteMap(kMap);
  const auto before = FolderTree(board.pcbRoot.path());
  const ProcessResult plan = board.Run({"--map", "AREAS.MAP", "--dry-run"});
  EXPECT_EQ(FolderTree(board.pcbRoot.path()), before);
  EXPECT_EQ(plan.status, 0) << plan.out << plan.err;
  EXPECT_EQ(LinesStarting(plan.out, {"Map ", "Conference", "  ", "No rule", "Total"}),
            (std::vector<std::string>{
                "Map AREAS.MAP: 2 rules, 2 conferences (FileConfNo is not used)",
                "Conference 1:",
                "  directory list C:\\PCB\\DIR1.LST exists: the run asks O (overwrite), A "
                "(append), S (skip) or X (end)",
                "  download path list C:\\PCB\\DLPATH1.LST exists: the run asks O, A, S or X",
                "  UTILB     DIR file C:\\PCB\\GEN\\UTILB, download path V:\\FILES\\UTILB\\ (map "
                "line 2)",
                "  UTILA     DIR file C:\\PCB\\GEN\\UTILA, download path V:\\FILES\\UTILA\\ (map "
                "line 2)",
                "Conference 2:",
                "  directory list C:\\PCB\\DIR2.LST exists: the run asks O (overwrite), A "
                "(append), S (skip) or X (end)",
                "  download path list C:\\PCB\\DLPATH2.LST exists: the run asks O, A, S or X",
                "  GAMES     DIR file C:\\PCB\\GEN\\PLAY, download path V:\\FILES\\GAMES\\ (map "
                "line 4)",
                "No rule matches, not converted: OTHER",
                "  UTILB     convert: Utilities, second shelf",
                "  GAMES     convert: Games",
                "  MSGS      skip: not a file database (type M)",
                "  UTILA     convert: Utilities, first shelf",
                "  OTHER     skip: no rule of the map matches it",
                "Total: 3 databases to convert, 2 skipped (1 not a file database, 1 no rule in "
                "the map); 6 files listed",
                "Conference 1: Would add 2 records to C:\\PCB\\DIR1.LST and 2 lines to "
                "C:\\PCB\\DLPATH1.LST",
                "Conference 2: Would add 1 record to C:\\PCB\\DIR2.LST and 1 line to "
                "C:\\PCB\\DLPATH2.LST",
            }))
      << plan.out;
  EXPECT_NE(plan.out.find("DIR file C:\\PCB\\GEN\\PLAY is new\n"
                          "            download path V:\\FILES\\GAMES\\\n"
                          "            conference 2 (map line 4)\n"),
            std::string::npos)
      << plan.out;

  // What --answer would do; the real run's exit code is the plan's.
  const ProcessResult answered = board.Run({"--map", "AREAS.MAP", "--dry-run", "--answer=S"});
  EXPECT_NE(answered.out.find("  directory list C:\\PCB\\DIR2.LST exists: left as it is "
                              "(--answer=S)\n"),
            std::string::npos)
      << answered.out;
  EXPECT_EQ(FolderTree(board.pcbRoot.path()), before);
  EXPECT_EQ(board.Run({"--map", "AREAS.MAP", "--answer=S"}).status, plan.status);
}

// Returns text with the first "from" replaced by "to".
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A starting map, given its conferences, converts the board as one run per
// conference does; it never replaces a map.
TEST(MapRun, StartingMapThenMapIsTheRunsOneConferenceAtATime) {
  MapBoard mapped;
  const ProcessResult written = mapped.Run({"/FC=1", "--write-map", "AREAS.MAP"});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  const std::string map = mapped.File("WORK/AREAS.MAP");
  EXPECT_EQ(LinesStarting(map, {"UTIL", "GAMES", "OTHER", "MSGS"}),
            (std::vector<std::string>{
                "UTILB    1      # Utilities, second shelf", "GAMES    1      # Games",
                "UTILA    1      # Utilities, first shelf", "OTHER    1      # Everything else"}));
  const auto beforeRun = mapped.Pcb();
  const ProcessResult again = mapped.Run({"--write-map", "AREAS.MAP"});
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("AREAS.MAP exists already"), std::string::npos) << again.err;
  EXPECT_EQ(mapped.File("WORK/AREAS.MAP"), map);
  EXPECT_EQ(mapped.Pcb(), beforeRun) << "--write-map writes the map only";

  mapped.WriteMap(Replaced(map, "GAMES    1", "GAMES    2"));
  const ProcessResult run = mapped.Run({"--map", "AREAS.MAP", "--answer=A"});
  ASSERT_EQ(run.status, 0) << run.err;

  MapBoard oneByOne;
  for (const auto& [name, conference] : std::vector<std::pair<std::string, std::string>>{
           {"UTILB", "1"}, {"GAMES", "2"}, {"UTILA", "1"}, {"OTHER", "1"}}) {
    const ProcessResult one = oneByOne.Run({"/DIR=" + name, "/FC=" + conference}, "AA");
    ASSERT_EQ(one.status, 0) << one.out << one.err;
  }
  EXPECT_EQ(mapped.Pcb(), oneByOne.Pcb());
  EXPECT_EQ(mapped.File("PCB/DIR2.LST"), kOldRecord2 + Record("GAMES", "GAMES"));
}

// A map run is one run for the journal: one --undo puts back every
// conference's lists (appended to, or made anew after O) and removes the
// DIR files and lists the run made; the run before it stays.
TEST(MapRun, OneUndoPutsBackEveryConference) {
  struct Case {
    const char* what;
    const char* answer;
  } const cases[] = {{"append", "--answer=A"}, {"overwrite", "--answer=O"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapBoard board;
    board.WriteMap("UTIL* 1\n* 0\n");
    const auto before = platform::testing::BoardTree(board.pcbRoot.path());
    const ProcessResult run = board.Run({"--map", "AREAS.MAP", c.answer});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_NE(platform::testing::BoardTree(board.pcbRoot.path()), before);
    EXPECT_TRUE(HostPathExists(board.pcbRoot / "PCB/DIR0.LST"));

    const ProcessResult undo = board.Run({"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(platform::testing::BoardTree(board.pcbRoot.path()), before);
    EXPECT_EQ(board.Run({"--undo"}).status, platform::kExitNothingToUndo);
  }
}

}  // namespace

}  // namespace areaxfer
