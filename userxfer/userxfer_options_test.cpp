#include "userxfer/userxfer_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/test_support.h"
#include "settings/option_documents.h"
#include "userxfer/conversion_settings.h"
#include "userxfer/usage.h"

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

}  // namespace
