/*
 * Checks how a date format becomes positions in an Extra field, and how a field's text becomes
 * YYMMDD. The reading tests first get a layout from PrepareExpirationFormat and then pass it on
 * with a field. The plain read and the checked conversion share some inputs so that their
 * difference shows: 13/45/95 gives 951345 from the first, but 000000 with notADate set from the
 * second.
 */
#include "userxfer/expiration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/test_support.h"
#include "userxfer/userxfer_fixture.h"

namespace userxfer {

using namespace std::string_literals;

namespace {

using userxferfixture::CaptureScreen;

// Reads the date of one 12-byte Extra field (NUL after the text).
std::string DateOf(const ExpirationLayout& layout, const std::string& text) {
  std::string field = text;
  // An empty text becomes twelve NULs, which read as zeros; a text over 12 characters would be
  // cut.
  field.resize(12, '\0');
  return ReadExpirationDate(layout, field.data(), field.size());
}

struct DateCase {
  const char* format;
  std::string field;
  const char* expected;
};

class ExpirationDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(ExpirationDateTest, ReadsTheLayout) {
  const DateCase& c = GetParam();
  ExpirationLayout layout;
  // Stops the case here on failure, since the layout would still hold its defaults and the date
  // below would mean nothing.
  ASSERT_TRUE(PrepareExpirationFormat(c.format, &layout)) << c.format;
  EXPECT_EQ(DateOf(layout, c.field), c.expected) << c.format << " " << c.field;
}

// Without DD the date moves to the first of the next month: 06/95 gives 950701, and 12/95 passes
// month 12, so it becomes January of 96. An empty field goes the same way, from month 0 to 000101.
// With YYYY only the last two digits are read, and "Mar" is not found among the capitals, so it
// counts as month 12.
INSTANTIATE_TEST_SUITE_P(
    Examples, ExpirationDateTest,
    ::testing::Values(
        DateCase{"MM/DD/YY", "12/31/95", "951231"}, DateCase{"YYYYMMDD", "19951231", "951231"},
        DateCase{"DD-MMM-YY", "31-DEC-95", "951231"}, DateCase{"DD-MMM-YY", "05-MAR-96", "960305"},
        DateCase{"DD-MMM-YY", "05-Mar-96", "961205"},  // capitals only
        DateCase{"DD-MMM-YY", "05-JAN-96", "960105"}, DateCase{"DD-MMM-YY", "05-NOV-96", "961105"},
        DateCase{"MM/YY", "06/95", "950701"}, DateCase{"MM/YY", "12/95", "960101"},
        DateCase{"MM/YY", "12/99", "000101"},  // the year stays two digits
        DateCase{"YYMMDD", "950615", "950615"}, DateCase{"MM/DD/YY", "", "000000"},
        DateCase{"MM/YY", "", "000101"}, DateCase{"mm-dd-yyyy", "07-04-1996", "960704"},
        DateCase{"MM/DD/YY", " 1/ 2/95", "950102"},   // leading blanks
        DateCase{"MM/DD/YY", "13/45/95", "951345"},   // not range-checked
        DateCase{"MM/DD/YY", "-1/05/95", "95-010"},   // "95-0105" cut to 6
        DateCase{"MM/DD/YY", "1x/2y/9z", "090102"}),  // digits up to a non-digit
    [](const ::testing::TestParamInfo<DateCase>& info) {
      // Numbers the cases because test names may not hold the slashes and dashes of the formats.
      return "Case" + std::to_string(info.index);
    });

TEST(PrepareExpirationFormatTest, FormatWithoutMonthOrYearIsRejected) {
  for (const char* format : {"DD/YY", "MM/DD", "M/D/Y", ""}) {
    // Values unlike the defaults, so that a layout reset by the failed call would be noticed.
    ExpirationLayout layout{1, 2, 3};
    bool valid = true;
    // The function must stay silent: telling the user about a bad format is left to the caller.
    EXPECT_EQ(CaptureScreen([&] { valid = PrepareExpirationFormat(format, &layout); }), "")
        << format;
    EXPECT_FALSE(valid) << format;
    EXPECT_EQ(layout.monthPos, 1) << format;  // left as it was
  }
  ExpirationLayout layout;
  ASSERT_TRUE(PrepareExpirationFormat("dd-MMM-YYYY", &layout));
  EXPECT_EQ(layout.monthPos, 3);
  EXPECT_EQ(layout.dayPos, 0);
  // Case does not matter in the format. YYYY starts at position 7, and the year position is 9
  // because the century is skipped.
  EXPECT_EQ(layout.yearPos, 9);
}

TEST(SetUpExpirationTest, FieldNumberAndFormatTogether) {
  struct Case {
    int extraNumber;
    const char* format;
    int result;
  };
  // A '~' in first place means not set even when a usable layout follows it, and 53 is the last
  // field number accepted.
  const Case cases[] = {
      {0, "MM/DD/YY", 0},  // no dates asked for
      {0, "~", 0},          {3, "MM/DD/YY", 3},
      {53, "MM/DD/YY", 53}, {3, "~", 0},          // a field but no layout
      {3, "~MM/DD/YY", 0},  {54, "MM/DD/YY", 0},  // past the record
      {-1, "MM/DD/YY", 0},  {3, "DD/YY", 0},
  };
  for (const Case& c : cases) {
    ExpirationLayout layout;
    EXPECT_EQ(SetUpExpiration(c.extraNumber, c.format, &layout), c.result)
        << c.extraNumber << " " << c.format;
  }
}

TEST(ReadExpirationDateTest, BytesPastWhatIsAvailableCountAsNul) {
  ExpirationLayout layout;
  ASSERT_TRUE(PrepareExpirationFormat("YY........MM", &layout));
  // The month stands at position 10 and three bytes are fetched to look for letters, so the third
  // already lies past the 12 available. Month 12 of 95 without a day then becomes 960101.
  EXPECT_EQ(ReadExpirationDate(layout, "95........12", 12), "960101");
  // With 11 bytes the month's characters are "1" and NUL: month 1, then 2.
  EXPECT_EQ(ReadExpirationDate(layout, "95........12", 11), "950201");
}

}  // namespace

namespace {

TEST(ConvertExpirationDateTest, DatesOutOfRangeAreWrittenAsAnEmptyFieldIs) {
  struct Case {
    const char* format;
    const char* field;
    const char* written;
    bool notADate;
  };
  // An empty field is written according to the layout: 000000 with a day, 000101 without one. So
  // 00/95 under MM/YY gives 000101 with notADate set, while a truly empty field gives the same
  // text without it. Letters that name no month still count as December and raise no warning.
  const Case cases[] = {
      {"MM/DD/YY", "12/31/95", "951231", false},
      {"MM/DD/YY", "13/45/95", "000000", true},
      {"MM/DD/YY", "04/31/95", "000000", true},
      {"MM/DD/YY", "02/29/95", "000000", true},  // 1995 is not a leap year
      {"MM/DD/YY", "02/29/96", "960229", false},
      {"MM/DD/YY", "02/29/00", "000229", false},  // 2000 is one
      {"MM/DD/YY", "02/30/95", "000000", true},
      {"MM/DD/YY", "12/00/95", "000000", true},
      {"MM/DD/YY", "00/00/00", "000000", false},
      {"MM/DD/YY", "", "000000", false},
      {"MM/DD/YY", "-1/05/95", "000000", true},
      {"MM/DD/YY", "01/05/-5", "000000", true},
      {"MM/YY", "12/99", "000101", false},
      {"MM/YY", "00/95", "000101", true},
      {"MM/YY", "", "000101", false},
      {"DD-MMM-YY", "31-XYZ-95", "951231", false},
  };
  for (const Case& c : cases) {
    ExpirationLayout layout;
    ASSERT_TRUE(PrepareExpirationFormat(c.format, &layout));
    std::string field = c.field;
    // Fills the field to its full 12 bytes, so that short texts end in NULs.
    field.resize(12, '\0');
    const ExpirationDate date = ConvertExpirationDate(layout, field.data(), field.size());
    EXPECT_EQ(date.yymmdd, c.written) << c.format << " " << c.field;
    EXPECT_EQ(date.notADate, c.notADate) << c.format << " " << c.field;
  }
}

}  // namespace

}  // namespace userxfer
