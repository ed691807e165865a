#include "userxfer/userxfer_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/system.h"
#include "platform/test_support.h"
#include "settings/option_documents.h"
#include "userxfer/conversion_settings.h"
#include "userxfer/usage.h"

namespace userxfer {

namespace {

// Every option of the table has its line in --help and its entry in the
// manual page, and every settings key is set in the commented sample
// settings file, read there as written.
TEST(UserxferOptionTable, EveryOptionIsInHelpManualPageAndSample) {
  const std::string manPage = platform::testing::ReadHostFile(SYSMIG_SOURCE_DIR "/man/userxfer.1");
  EXPECT_THAT(options::UndocumentedOptions(userxfer::UserxferOptions(), UsageText(), manPage,
                                           SYSMIG_SOURCE_DIR "/examples/SYSMIG.INI"),
              ::testing::IsEmpty());
}

// The table's defaults are those a fresh UserConversionSettings holds: a
// run without a settings file and a run on fresh settings agree.
TEST(UserxferOptionTable, DefaultsAreThoseOfFreshSettings) {
  platform::testing::TempDir empty;
  platform::SetEnv("INIT", "");
  UserConversionSettings read;
  for (char* field :
       {read.MainVBBSDir, read.ExpiresExtraVar, read.DateFormat, read.PCBuser, read.Report}) {
    std::strcpy(field, "x");
  }
  read.ExpiredSecurityLevel = -1;
  read.HighestConference = -1;
  options::ReadTableSettings(userxfer::UserxferOptions(), &read, (empty / "NONE.INI").c_str());
  const UserConversionSettings fresh;
  EXPECT_STREQ(read.MainVBBSDir, fresh.MainVBBSDir);
  EXPECT_STREQ(read.ExpiresExtraVar, fresh.ExpiresExtraVar);
  EXPECT_STREQ(read.DateFormat, fresh.DateFormat);
  EXPECT_STREQ(read.PCBuser, fresh.PCBuser);
  EXPECT_STREQ(read.Report, fresh.Report);
  EXPECT_EQ(read.ExpiredSecurityLevel, fresh.ExpiredSecurityLevel);
  EXPECT_EQ(read.HighestConference, fresh.HighestConference);
}

}  // namespace

}  // namespace userxfer
