/*
 * Checks how the converter's settings come from defaults, from SYSMIG.INI and from switches, and
 * how the values derived from them turn out. File tests point the INIT environment variable at a
 * temporary directory, so they share process-wide state with whatever runs after them. Switch
 * tests start from fresh defaults and need no file.
 */
#include "userxfer/user_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"
#include "platform/test_support.h"
#include "userxfer/field_text.h"

namespace userxfer {

namespace {

// Applies the switches to the defaults and returns the settings.
UserConversionSettings WithSwitches(std::vector<std::string> args) {
  // Element 0 stands for the program name, as in a real argv, so the switches begin at index 1.
  args.insert(args.begin(), "userxfer");
  std::vector<char*> argv;
  // The pointers refer to the strings in args, so the vector must not grow once they are taken.
  // They stay valid for the call because args is this function's own copy.
  for (std::string& a : args) argv.push_back(a.data());
  UserConversionSettings settings;
  ApplyUserSwitches(&settings, static_cast<int>(argv.size()), argv.data());
  return settings;
}

TEST(UserSettingsTest, DefaultsWithoutSettingsFile) {
  platform::testing::TempDir empty;
  // An empty directory holds no settings file, so each value read below is a default.
  platform::SetEnv("INIT", empty.path().c_str());
  UserConversionSettings settings = ReadUserSettings();
  EXPECT_STREQ(settings.MainVBBSDir, "\\VBBS");
  EXPECT_STREQ(settings.ExpiresExtraVar, "0");
  EXPECT_STREQ(settings.DateFormat, "~");
  EXPECT_STREQ(settings.PCBuser, "USERS");
  EXPECT_STREQ(settings.Report, "USERXFER.RPT");
  EXPECT_EQ(settings.ExpiredSecurityLevel, 20);
  EXPECT_EQ(settings.HighestConference, 0);
  EXPECT_EQ(InfFilePath(settings), "USERS.INF");
  EXPECT_EQ(ExtraNumberOf(settings), 0);
}

TEST(UserSettingsTest, KeysFromTheirSectionsWithCommonFallback) {
  platform::testing::TempDir dir;
  // PCBuser stands in both COMMON and its own section, where its own must win; Report stands in
  // COMMON only and falls back to it. MainVBBSDir under USERXFER must be ignored because that key
  // belongs to ACCTKEEP.
  platform::testing::WriteHostFile(dir / "SYSMIG.INI",
                                   "[COMMON]\r\n"
                                   "MainVBBSDir=C:\\COMMONVBBS\r\n"
                                   "Report=C:\\LOGS\\CONV.RPT\r\n"
                                   "PCBuser=C:\\WRONG\\USERS\r\n"
                                   "[ACCTKEEP]\r\n"
                                   "ExpiresExtraVar=12\r\n"
                                   "DateFormat=MM/DD/YYYYXXXXX\r\n"
                                   "[USERXFER]\r\n"
                                   "PCBuser=C:\\PCB\\MAIN\\USERS\r\n"
                                   "MainVBBSDir=C:\\NOTREAD\r\n");
  platform::SetEnv("INIT", dir.path().c_str());
  UserConversionSettings settings = ReadUserSettings();
  EXPECT_STREQ(settings.MainVBBSDir, "C:\\COMMONVBBS");  // not taken from USERXFER
  EXPECT_STREQ(settings.ExpiresExtraVar, "1");           // one character from the file
  EXPECT_STREQ(settings.DateFormat, "MM/DD/YYYYXX");     // 12 characters
  EXPECT_STREQ(settings.PCBuser, "C:\\PCB\\MAIN\\USERS");
  EXPECT_STREQ(settings.Report, "C:\\LOGS\\CONV.RPT");
  EXPECT_EQ(InfFilePath(settings), "C:\\PCB\\MAIN\\USERS.INF");
  EXPECT_EQ(ExtraNumberOf(settings), 1);
  // Clears the variable so that later tests do not look in a directory that is removed when dir
  // goes out of scope.
  platform::SetEnv("INIT", "");
}

TEST(UserSwitchesTest, NamesValuesAndOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string pcbUser, extraVar, dateFormat, mainDir, report;
    int expired;
    long highest;
  };
  const std::string d = "USERS", e = "0", f = "~", m = "\\VBBS", r = "USERXFER.RPT";
  // Rows list just what differs from the defaults named above. Values are cut before they are
  // read: "/PE=1000" keeps three characters and gives 100, "/VE=123" keeps two, one more than the
  // file allows. An empty number gives 0. "/NOEXP" sets the extra field back to "0", so its place
  // relative to "/VE=3" decides the result.
  const Case cases[] = {
      {{"/pu=C:\\PCB\\MAIN\\USERS"}, "C:\\PCB\\MAIN\\USERS", e, f, m, r, 20, 0},
      {{"-PU:X"}, "X", e, f, m, r, 20, 0},
      {{"/VE=3", "/NOEXP"}, d, "0", f, m, r, 20, 0},
      {{"/NOEXP", "/VE=3"}, d, "3", f, m, r, 20, 0},
      {{"/VE=3", "/noexpire"}, d, "0", f, m, r, 20, 0},
      {{"/VE=123"}, d, "12", f, m, r, 20, 0},
      {{"/ve:-1"}, d, "-1", f, m, r, 20, 0},
      {{"/VF=dd-mmm-yyyy-long"}, d, e, "dd-mmm-yyyy-", m, r, 20, 0},
      {{"/VM:D:\\BBS\\VBBS"}, d, e, f, "D:\\BBS\\VBBS", r, 20, 0},
      {{"/rpt=none"}, d, e, f, m, "none", 20, 0},
      {{"/RPT:C:\\X.RPT"}, d, e, f, m, "C:\\X.RPT", 20, 0},
      {{"/PE=1000"}, d, e, f, m, r, 100, 0},
      {{"/pe:30x"}, d, e, f, m, r, 30, 0},
      {{"/PE="}, d, e, f, m, r, 0, 0},
      {{"/HC=120"}, d, e, f, m, r, 20, 120},
      {{"/hc:-1"}, d, e, f, m, r, 20, -1},
      {{"/HC=70000"}, d, e, f, m, r, 20, 70000},
      {{"/PU=A", "/PU=B"}, "B", e, f, m, r, 20, 0},                   // the later switch wins
      {{"PU=A", "VE=3", "/XX=1", "/PU", "/"}, d, e, f, m, r, 20, 0},  // all ignored
      {{"/PU=" + std::string(70, 'P')}, std::string(63, 'P'), e, f, m, r, 20, 0},
  };
  for (const Case& c : cases) {
    UserConversionSettings s = WithSwitches(c.args);
    std::string label = c.args.front();
    EXPECT_EQ(s.PCBuser, c.pcbUser) << label;
    EXPECT_EQ(s.ExpiresExtraVar, c.extraVar) << label;
    EXPECT_EQ(s.DateFormat, c.dateFormat) << label;
    EXPECT_EQ(s.MainVBBSDir, c.mainDir) << label;
    EXPECT_EQ(s.Report, c.report) << label;
    EXPECT_EQ(s.ExpiredSecurityLevel, c.expired) << label;
    EXPECT_EQ(s.HighestConference, c.highest) << label;
  }
}

TEST(UserSwitchesTest, LongUsersPathKeepsItsWholeInfName) {
  // 63 characters is the longest PCBuser a switch can set; the suffix is added in a std::string,
  // so the 67-character name is not cut to the field's size.
  UserConversionSettings s = WithSwitches({"/PU=" + std::string(63, 'P')});
  EXPECT_EQ(InfFilePath(s), std::string(63, 'P') + ".INF");
}

TEST(UserSwitchesTest, VbbsDateFormatStandsForYymmdd) {
  for (const char* format : {"VBBS", "vbbs", "VbBsXX"}) {
    UserConversionSettings s = WithSwitches({std::string("/VF=") + format});
    NormaliseDateFormat(&s);
    EXPECT_STREQ(s.DateFormat, "YYMMDD") << format;
  }
  UserConversionSettings s = WithSwitches({"/VF=VBB"});
  NormaliseDateFormat(&s);
  EXPECT_STREQ(s.DateFormat, "VBB");
}

TEST(ReadLeadingDecimalTest, AsTheCLibraryReadsNumbers) {
  struct Case {
    const char* text;
    long value;
  };
  // Leading blanks and a sign are accepted and reading ends at the first other character. The last
  // row expects the largest 64-bit long for a number that overflows, so it relies on long having
  // 64 bits.
  const Case cases[] = {{"12", 12}, {" \t7", 7},
                        {"+5", 5},  {"-3x", -3},
                        {"x3", 0},  {"", 0},
                        {"-", 0},   {"007", 7},
                        {"1 2", 1}, {"99999999999999999999999", 9223372036854775807L}};
  for (const Case& c : cases) EXPECT_EQ(ReadLeadingDecimal(c.text), c.value) << c.text;
}

}  // namespace

}  // namespace userxfer
