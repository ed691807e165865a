// Table tests of the text toolkit: the rules of every reader that used to
// have its own (settings numbers, PCBOARD.DAT lines and PCB switches, C
// library numbers, DIR dates).
#include "settings/text_tools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using texttools::DecimalRange;
using texttools::LeadingBlanks;

// Short names that keep the case tables below to one line per case.
constexpr LeadingBlanks kTab = LeadingBlanks::kSpaceAndTab;
constexpr LeadingBlanks kAll = LeadingBlanks::kAllWhiteSpace;

// Runs one table through three ranges, so the same kind of input shows a different end for each:
// "-99999999999" stops at -2147483647 in the symmetric range, where a longer run of digits reaches
// LONG_MIN in the long range.
TEST(ReadDecimalTest, EachRangeSaturatesItsOwnWay) {
  const DecimalRange k16 = texttools::kInt16Range;
  // The lower end is -2147483647, so "-2147483648", which would fit in an int32_t, still reads one
  // higher.
  const DecimalRange k32 = texttools::kSymmetricInt32Range;
  // The ends follow the platform's long, which is why the expected values are written as LONG_MAX
  // and LONG_MIN and not as numbers.
  const DecimalRange kLong = texttools::kLongRange;
  const struct {
    const char* text;
    DecimalRange range;
    // Decides the cases that start with a line break: "\n5" is 0 with kTab, because the reading
    // stops at the '\n', while "\n\v\f\r5" is 5 with kAll.
    LeadingBlanks blanks;
    int64_t value;
  } cases[] = {
      // Settings numbers: 16 bits, saturated at both ends.
      {"0", k16, kTab, 0},
      {"12", k16, kTab, 12},
      {" \t+12x", k16, kTab, 12},
      {"-5", k16, kTab, -5},
      {"", k16, kTab, 0},
      {"abc", k16, kTab, 0},
      {"-", k16, kTab, 0},
      {"--5", k16, kTab, 0},
      {"\n5", k16, kTab, 0},
      {"32767", k16, kTab, 32767},
      {"32768", k16, kTab, 32767},
      {"99999", k16, kTab, 32767},
      {"-32768", k16, kTab, -32768},
      {"-32769", k16, kTab, -32768},
      {"-99999", k16, kTab, -32768},
      {"99999999999999999999999", k16, kTab, 32767},
      {"007", k16, kTab, 7},
      // PCBOARD.DAT lines and the PCB switches: the magnitude within 32 bits.
      {"2400", k32, kTab, 2400},
      {" -1", k32, kTab, -1},
      {"+7", k32, kTab, 7},
      {"2147483647", k32, kTab, 2147483647},
      {"99999999999", k32, kTab, 2147483647},
      {"-2147483648", k32, kTab, -2147483647},
      {"-99999999999", k32, kTab, -2147483647},
      {"- 5", k32, kTab, 0},
      // As the C library reads numbers: every white space skipped, long range.
      {"12", kLong, kAll, 12},
      {" \t7", kLong, kAll, 7},
      {"+5", kLong, kAll, 5},
      {"-3x", kLong, kAll, -3},
      {"x3", kLong, kAll, 0},
      {"", kLong, kAll, 0},
      {"-", kLong, kAll, 0},
      {"007", kLong, kAll, 7},
      {"1 2", kLong, kAll, 1},
      {"\n\v\f\r5", kLong, kAll, 5},
      {"99999999999999999999999", kLong, kAll, LONG_MAX},
      {"-99999999999999999999999", kLong, kAll, LONG_MIN},
      {"9223372036854775807", kLong, kAll, LONG_MAX},
      {"-9223372036854775808", kLong, kAll, LONG_MIN},
  };
  for (const auto& c : cases) {
    // The message quotes the text and the range, since the same text occurs under more than one
    // range.
    EXPECT_EQ(texttools::ReadDecimal(c.text, c.range, c.blanks), c.value)
        << '"' << c.text << "\" in [" << c.range.lowest << ", " << c.range.highest << "]";
  }
}

TEST(ReadDecimalTest, ReadsNoFurtherThanTheText) {
  // A field of a record: the number ends with the field, not at a NUL.
  const char date[] = "  12345";
  // The view holds "  12", so the '3' that follows in the array must not turn the result into 123.
  EXPECT_EQ(texttools::ReadDecimal(std::string_view(date, 4), texttools::kInt16Range), 12);
  // The view holds blanks only. Skipping them must stop at its end, which leaves no digits and
  // gives 0, although digits come next in the array.
  EXPECT_EQ(texttools::ReadDecimal(std::string_view(date, 2), texttools::kInt16Range), 0);
}

// Covers what ReadDecimal accepts silently: it reads "12x" as 12 and "" as 0, and this check is
// what tells such texts from real numbers. Blanks are allowed in front only, so "12 " and "5\n"
// are not whole.
TEST(IsWholeDecimalTest, TheNumberAndNothingElse) {
  const struct {
    const char* text;
    LeadingBlanks blanks;
    bool whole;
  } cases[] = {
      {"12", kTab, true},
      {" \t-12", kTab, true},
      {"+0", kTab, true},
      {"007", kTab, true},
      {"", kTab, false},
      {"-", kTab, false},
      {"+", kTab, false},
      {"12x", kTab, false},
      {"1 2", kTab, false},
      {"12 ", kTab, false},
      {"x", kTab, false},
      {"--1", kTab, false},
      {"\n5", kTab, false},
      {"\n5", kAll, true},
      {"\v\f\r 5", kAll, true},
      {" ", kAll, false},
      {"5\n", kAll, false},
      {"99999999999999999999999", kTab, true},  // saturated when read, whole all the same
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texttools::IsWholeDecimal(c.text, c.blanks), c.whole) << '"' << c.text << '"';
  }
}

TEST(FieldTextTest, UpToTheFirstNulOrTheEndOfTheField) {
  const struct {
    // A std::string, because some fields hold a NUL in the middle and a plain C string would end
    // there.
    std::string field;
    // Must not exceed the length of field, as FieldText may search the full width. It can be less,
    // as in "ABCDEF" with width 4, which reads as "ABCD".
    std::size_t width;
    std::string text;
    // The two trims part ways on "NAME  \t ": trimming spaces stops at the tab and leaves "NAME
    // \t", trimming blanks goes on to "NAME".
    std::string withoutSpaces;
    std::string withoutBlanks;
  } cases[] = {
      {std::string("ABC\0DEF", 7), 7, "ABC", "ABC", "ABC"},
      {"ABCDEF", 4, "ABCD", "ABCD", "ABCD"},  // no NUL within the width
      {std::string("\0ABC", 4), 4, "", "", ""},
      {"NAME  \t ", 8, "NAME  \t ", "NAME  \t", "NAME"},
      {"  ", 2, "  ", "", ""},
      {"", 0, "", "", ""},
  };
  for (const auto& c : cases) {
    // The view points into c.field, which lives in the table and so outlasts the checks below.
    std::string_view text = texttools::FieldText(c.field.data(), c.width);
    EXPECT_EQ(text, c.text) << c.field;
    EXPECT_EQ(texttools::TrimTrailingSpaces(text), c.withoutSpaces) << c.field;
    EXPECT_EQ(texttools::TrimTrailingBlanks(text), c.withoutBlanks) << c.field;
  }
  for (char c : std::string(" \t\n\v\f\r")) EXPECT_TRUE(texttools::IsFieldBlank(c)) << int{c};
  // 0x1F is the neighbour just below the space, and 0xFF is negative where char is signed; neither
  // may count as a blank.
  for (char c : std::string("A\x1F\x7F\xFF")) EXPECT_FALSE(texttools::IsFieldBlank(c)) << int{c};
}

TEST(CopyBoundedTest, CopiesAtMostSizeLessOneAndTerminates) {
  const struct {
    const char* source;
    std::size_t size;
    const char* copy;
  } cases[] = {
      {"ABCDEFGH", 6, "ABCDE"}, {"AB", 6, "AB"}, {"", 6, ""}, {"ABC", 1, ""}, {"ABCDE", 6, "ABCDE"},
  };
  for (const auto& c : cases) {
    char dest[8];
    // A filler other than NUL makes a missing terminator or a write too far visible in the checks
    // below.
    std::memset(dest, 'x', sizeof dest);
    texttools::CopyBounded(dest, c.source, c.size);
    EXPECT_STREQ(dest, c.copy) << c.source << " " << c.size;
    // Bytes from size on belong to the caller and must keep the filler.
    for (std::size_t i = c.size; i < sizeof dest; ++i) EXPECT_EQ(dest[i], 'x') << "past size";
  }
  // With size 0 not even the terminator may be written, so a single char is enough to show it.
  char untouched = 'x';
  texttools::CopyBounded(&untouched, "ABC", 0);
  EXPECT_EQ(untouched, 'x');
}

TEST(CopyBoundedTest, ATextViewEndsAtItsEndOrAtANul) {
  const struct {
    // Held as a std::string so that "AB\0CD" keeps its five characters and the NUL lies within the
    // view.
    std::string source;
    std::size_t size;
    const char* copy;
  } cases[] = {
      {"ABCDEFGH", 6, "ABCDE"},
      {"AB", 6, "AB"},
      {"", 6, ""},
      {"ABC", 1, ""},
      {std::string("AB\0CD", 5), 6, "AB"},  // a NUL ends the text as in the C string form
  };
  for (const auto& c : cases) {
    char dest[8];
    std::memset(dest, 'x', sizeof dest);
    texttools::CopyBounded(dest, std::string_view(c.source), c.size);
    EXPECT_STREQ(dest, c.copy) << c.source << " " << c.size;
    // Stricter than the check for the C string form: it starts right after the terminator, so "AB"
    // with size 6 must leave bytes 3 to 7 alone. The copy does not pad the rest of dest.
    for (std::size_t i = std::strlen(c.copy) + 1; i < sizeof dest; ++i) EXPECT_EQ(dest[i], 'x');
  }
  char untouched = 'x';
  texttools::CopyBounded(&untouched, std::string_view("ABC"), 0);
  EXPECT_EQ(untouched, 'x');
}

TEST(PutFieldTest, CutToTheWidthAndPadded) {
  const auto kAsGiven = texttools::FieldLetters::kAsGiven;
  const auto kUpper = texttools::FieldLetters::kUpperCase;
  const struct {
    std::string text;
    std::size_t width;
    char pad;
    texttools::FieldLetters letters;
    // A std::string, since a field padded with '\0' has NULs that belong to the expected value.
    std::string field;
  } cases[] = {
      {"John", 6, ' ', kAsGiven, "John  "},
      {"john smith", 6, ' ', kUpper, "JOHN S"},  // cut to the width
      {"", 3, ' ', kAsGiven, "   "},
      {"abc", 5, '\0', kAsGiven, std::string("abc\0\0", 5)},
      {"a\x84-z", 5, '.', kUpper, "A\x84-Z."},  // ASCII letters only
      {"exact", 5, ' ', kUpper, "EXACT"},
      {"abc", 0, ' ', kAsGiven, ""},
  };
  for (const auto& c : cases) {
    // Must be longer than the widest case, because the byte at dest[c.width] is inspected too.
    char dest[12];
    std::memset(dest, '#', sizeof dest);
    texttools::PutField(dest, c.width, c.text, c.pad, c.letters);
    // Compared by width and not as a C string, as the field has no terminator.
    EXPECT_EQ(std::string(dest, c.width), c.field) << c.text;
    EXPECT_EQ(dest[c.width], '#') << "no terminator after " << c.text;
  }
}

TEST(NoCaseTest, AsciiLettersOnly) {
  EXPECT_EQ(texttools::UpperAscii('a'), 'A');
  EXPECT_EQ(texttools::UpperAscii('z'), 'Z');
  EXPECT_EQ(texttools::UpperAscii('A'), 'A');
  // '{' and '`' stand directly after 'z' and before 'a' in ASCII, so they catch a letter range
  // that is off by one.
  EXPECT_EQ(texttools::UpperAscii('{'), '{');
  EXPECT_EQ(texttools::UpperAscii('`'), '`');
  EXPECT_EQ(texttools::UpperAscii('\x84'), '\x84');  // CP437 a-umlaut stays
  const struct {
    const char* a;
    const char* b;
    bool equal;
    // Differs from equal where b is a shorter beginning of a: "FILES.ZIP" starts with "files", and
    // any text starts with "". The order matters, as "FILE" does not start with "FILES".
    bool startsWith;
  } cases[] = {
      {"PKWARE", "pkware", true, true},
      {"MainVBBSDir", "MAINVBBSDIR", true, true},
      {"FILES.ZIP", "files", false, true},
      {"FILE", "FILES", false, false},
      {"\x84x", "\x8Ex", false, false},  // no case outside ASCII
      {"", "", true, true},
      {"ABC", "", false, true},
      {"A-B", "a-b", true, true},
      {"A_B", "a-b", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texttools::EqualNoCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(texttools::StartsWithNoCase(c.a, c.b), c.startsWith) << c.a << " " << c.b;
  }
}

TEST(FindNoCaseTest, FirstPlaceWithoutRegardToCase) {
  const std::size_t kNone = std::string_view::npos;
  const struct {
    // A std::string, because the signature cases have NULs ahead of the match: in "MZ\0\0pkWARE"
    // the pattern is found at 4, past both of them.
    std::string text;
    const char* pattern;
    // The first match counts even where matches overlap: "DD-MMM-YY" holds "MM" at 3 and at 4, and
    // 3 is expected. A pattern longer than the text gives npos.
    std::size_t position;
  } cases[] = {
      // Date formats.
      {"MM/DD/YY", "MM", 0},
      {"mm/dd/yy", "DD", 3},
      {"DD-MMM-YY", "MM", 3},
      {"YYYYMMDD", "YYYY", 0},
      {"YYYYMMDD", "YY", 0},
      {"MM/YY", "DD", kNone},
      {"", "MM", kNone},
      {"M", "MM", kNone},
      {"xYy", "YY", 1},
      // Signatures in the head of a file, NUL bytes and all.
      {std::string("MZ\0\0pkWARE", 10), "PKWARE", 4},
      {std::string("\0JSX", 4), "JSX", 1},
      {"PKWAR", "PKWARE", kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texttools::FindNoCase(c.text, c.pattern), c.position) << c.text << " " << c.pattern;
  }
}

TEST(MonthTest, AbbreviationsBothWays) {
  // Spelled out here again so that the library's own table is checked against an independent list.
  const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 1; month <= 12; ++month) {
    EXPECT_STREQ(texttools::MonthAbbreviation(month), names[month - 1]);
  }
  // 0 and 13 are the nearest numbers outside the table on either side.
  EXPECT_EQ(texttools::MonthAbbreviation(0), nullptr);
  EXPECT_EQ(texttools::MonthAbbreviation(13), nullptr);
  const auto kAny = texttools::MonthLetters::kAnyCase;
  const auto kUpper = texttools::MonthLetters::kUpperCase;
  const struct {
    const char* text;
    texttools::MonthLetters letters;
    // 0 stands for no month. Only three characters are looked at, so "SEPT" gives 9 and "Dec 05"
    // gives 12, while "JA" is too short and gives 0.
    int month;
  } cases[] = {
      {"JAN", kAny, 1},   {"jan", kAny, 1},    {"Dec 05", kAny, 12}, {"SEPT", kAny, 9},
      {"JA", kAny, 0},    {"XYZ", kAny, 0},    {"", kAny, 0},        {"NOV", kUpper, 11},
      {"Nov", kUpper, 0}, {"DEC", kUpper, 12}, {"dec", kUpper, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texttools::MonthFromAbbreviation(c.text, c.letters), c.month) << c.text;
  }
}

}  // namespace
